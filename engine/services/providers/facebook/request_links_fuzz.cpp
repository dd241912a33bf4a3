// Feeds any bytes to the reader of Facebook request-notification links.

#include "engine/services/providers/facebook/facebook_deep_link_service.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Plinth::FacebookDeepLinkService s_service(nullptr);
    // The fuzzer's bytes carry no terminator, so they are copied into a string first; a reader of
    // the C string stops at the first zero byte, even when size is larger.
    const std::string url(reinterpret_cast<const char*>(data), size);
    std::string token;
    const bool taken = s_service.ParseURL(url.c_str(), token);
    if (taken && s_service.GetCachedRequestIds().empty())
        __builtin_trap();
    if (token.find('&') != std::string::npos)
        __builtin_trap();
    return 0;
}
