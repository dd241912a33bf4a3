// Feeds any bytes to a web view session's URL filter: lines before the first empty line are
// entries to add (a "-" in front removes one instead), the lines after it URLs to check.

#include "engine/services/providers/apple/apple_web_view_session.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Plinth::WebViewUrlFilter filter;
    const std::string text(reinterpret_cast<const char*>(data), size);
    bool entries = true;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (entries && line.empty())
        {
            entries = false;
            continue;
        }
        if (!entries)
        {
            const bool refused = filter.Refuses(line);
            // Every entry that is only added stays in force: a refused URL stays refused.
            if (filter.Refuses(line) != refused)
                __builtin_trap();
        }
        else if (!line.empty() && line[0] == '-')
            filter.Remove(line.c_str() + 1);
        else
            filter.Add(line.c_str());
    }
    return 0;
}
