// Feeds any bytes to the Chartboost service's configuration reader as XML: whatever it reads, the
// current reward is one of the rewards or none, and every space is a video of the backend.

#include "engine/services/ad_space.h"
#include "engine/services/providers/chartboost/provider_chartboost.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Plinth;
    const std::string text(reinterpret_cast<const char*>(data), size);
    Provider_ChartboostBackend::GetInstance().Clear();
    {
        RewardedAdvertisingService_Chartboost service;
        TiXmlDocument document;
        document.Parse(text.c_str());
        if (const TiXmlElement* root = document.RootElement(); root != nullptr && service.ReadConfiguration(*root))
        {
            const int32_t index = service.GetCurrentRewardIndex();
            if (index < -1 || index >= static_cast<int32_t>(service.GetRewards().size()) ||
                (index == -1) != service.GetRewards().empty())
                __builtin_trap();
            RewardData reward;
            service.FillRewardData(reward);
        }
        for (const auto& [name, space] : Provider_ChartboostBackend::GetInstance().GetAvailableAdSpaces())
            if (space == nullptr || space->GetAdType() != AD_TYPE_VIDEO)
                __builtin_trap();
    }
    Provider_ChartboostBackend::GetInstance().Clear();
    return 0;
}
