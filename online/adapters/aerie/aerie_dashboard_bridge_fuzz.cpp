// Feeds arbitrary navigations to the dashboard bridge's parser: it must never crash, take only
// addresses of the bridge's scheme for requests, and read a request it knows the same from the
// address a page writes for it.

#include "online/adapters/aerie/aerie_dashboard_bridge.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string url(reinterpret_cast<const char*>(data), size);
    const Plinth::AerieBridgeRequest request = Plinth::ParseAerieBridgeNavigation(url);
    std::string lower = url.substr(0, 13);
    for (char& c : lower)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    const bool bridge = lower == "aerie-bridge:";
    if ((request == Plinth::AerieBridgeRequest::None) == bridge)
        std::abort();
    const std::string address = Plinth::AerieBridgeAddress(request);
    if (request == Plinth::AerieBridgeRequest::None || request == Plinth::AerieBridgeRequest::Unknown)
    {
        if (!address.empty())
            std::abort();
        return 0;
    }
    if (Plinth::ParseAerieBridgeNavigation(address) != request)
        std::abort();
    return 0;
}
