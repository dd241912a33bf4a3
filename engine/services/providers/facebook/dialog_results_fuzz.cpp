// Feeds any bytes to the readers of the dialogs' result URLs, as the feed and requests dialogs
// report them.

#include "engine/services/providers/facebook/facebook_social_service.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The outcomes checked here are the contract of the readers: a request ends as Failed, Cancelled
// or Posted, an error on the feed gives NotPosted, and the request text stays below 254 bytes. A
// broken rule traps, which the fuzzer reports as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Plinth;
    const std::string url(reinterpret_cast<const char*>(data), size);
    // Both flags come from the first byte, which also stays in the URL: 3 sets both, and empty
    // input sets neither.
    const bool completed = size > 0 && (data[0] & 1) != 0;
    const bool error = size > 0 && (data[0] & 2) != 0;
    ISocialService::ProviderIdList ids;
    const SocialPostStatus request = RequestStatus(completed, url, error, ids);
    if (request != SocialPostStatus_Failed && request != SocialPostStatus_Cancelled && request != SocialPostStatus_Posted)
        __builtin_trap();
    const SocialPostStatus feed = FeedPostStatus(completed, url, error);
    if (error && feed != SocialPostStatus_NotPosted)
        __builtin_trap();
    std::string text;
    std::string type;
    std::string object;
    const ISocialService::Parameters map = {{url, url}};
    MakeRequestData(&map, text, type, object);
    if (text.size() >= 254)
        __builtin_trap();
    return 0;
}
