// Feeds any bytes to the MoPub service's readers: as the provider's XML configuration, and as the
// settings' JSON object with its "adSpaces". Every space made is registered under its alias.

#include "engine/services/json_tree_test_support.h"
#include "engine/services/providers/mopub/mopub_advertising_service.h"
#include "engine/services/providers/mopub/mopub_impl.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Plinth;
    const std::string text(reinterpret_cast<const char*>(data), size);
    MoPubImpl::Get().Clear();
    {
        MoPubAdvertisingService service;
        TiXmlDocument document;
        document.Parse(text.c_str());
        if (const TiXmlElement* root = document.RootElement())
            service.ReadConfiguration(*root);
        const SmartConstValue object = Testing::JsonTreeNode::Parse(text);
        if (object.IsObject())
            service.ReadAdSpacesSettings(object);
        for (const auto& [alias, space] : MoPubImpl::Get().GetAdSpaces())
            if (space == nullptr || !(space->GetSpaceAlias() == alias))
                __builtin_trap();
    }
    MoPubImpl::Get().Clear();
    return 0;
}
