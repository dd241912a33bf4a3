// Header lines come straight off the network: whatever bytes arrive, splitting them and reading a
// Content-Length from them must neither crash nor read outside the line.
#include "engine/platform/http_request.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* line = reinterpret_cast<const char*>(data);
    std::string name;
    std::string value;
    if (Plinth::Http::SplitHeaderLine(line, size, name, value))
    {
        if (name.empty() || std::memchr(value.data(), '\n', value.size()) != nullptr ||
            std::memchr(value.data(), '\r', value.size()) != nullptr)
            std::abort();
        Plinth::HttpResponse response;
        response.AddHeader((name + ": " + value).c_str());
        if (response.GetNumHeaders() != 1)
            std::abort();
    }
    // The response's own reading of a raw line, as a C string.
    const std::string text(line, size);
    Plinth::HttpResponse raw;
    raw.AddHeader(text.c_str());
    return 0;
}
