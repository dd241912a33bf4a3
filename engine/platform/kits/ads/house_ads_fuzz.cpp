// Feeds any bytes to the house-ad file's reader and, as the sandbox answers, to the "ads" member's
// reader; every picture a read ad names must resolve inside the bundle or not at all.

#include "engine/platform/kits/ads/ads_sandbox.h"
#include "engine/platform/kits/sandbox/sandbox_answers.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Plinth::Kits;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<Ads::HouseAd> ads;
    std::string reason;
    Ads::SetHouseBundleFolder("/bundle");
    if (Ads::ParseHouseAds(text, ads, reason))
        for (const Ads::HouseAd& ad : ads)
        {
            const std::string path = Ads::HouseFilePath(ad.image);
            if (!path.empty() && (path.compare(0, 12, "/bundle/ads/") != 0 || path.find("/../") != std::string::npos))
                __builtin_trap();
        }
    SandboxAnswers::Get().Clear();
    if (SandboxAnswers::Get().Parse(text, reason))
    {
        Ads::AdsAnswers answers;
        if (Ads::ReadAdsAnswers(SandboxAnswers::Get().Member("ads"), answers, reason))
            for (double fill : answers.fill)
                if (!(fill >= 0.0 && fill <= 1.0) || answers.delayFrames < 0 || answers.videoFrames < 1)
                    __builtin_trap();
    }
    return 0;
}
