// Feeds any bytes to the readers of ad content: the link of an ad's HTML, the store id of a URL and
// a link's query parameters. A found link lies inside the scanned part; an id is 1 to 19 digits.

#include "engine/services/providers/mopub/mopub_links.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Plinth::MoPubLinks;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string url;
    if (GetURLFromHTMLContent(text, url) &&
        (url.size() > c_maxHtmlScan || text.substr(0, c_maxHtmlScan).find(url) == std::string::npos))
        __builtin_trap();
    std::string id;
    if (GetAppStoreIDFromURL(text, id))
    {
        if (id.empty() || id.size() > 19)
            __builtin_trap();
        for (char c : id)
            if (c < '0' || c > '9')
                __builtin_trap();
    }
    std::map<std::string, std::string> parameters;
    ReadQueryParameters(text, true, parameters);
    ReadQueryParameters(text, false, parameters);
    return 0;
}
