// Feeds arbitrary text to the base64 decoder: it must never write past its capacity, whatever the
// text, and a capacity it reports too small must stay too small by exactly what it asked for.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "online/client/crypto/base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the capacity; the rest is the NUL-terminated text.
    const uint32_t capacity = data[0];
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<uint8_t> exact(capacity);
    const int32_t count = Aerie::Base64Decode(text.c_str(), exact.data(), capacity);
    if (count < -1 || count > static_cast<int32_t>(capacity))
        std::abort();
    std::vector<uint8_t> roomy(text.size() + 3);
    const int32_t unbounded = Aerie::Base64Decode(text.c_str(), roomy.data(), static_cast<uint32_t>(roomy.size()));
    if (unbounded < 0 || (count >= 0 && count != unbounded) || (count < 0 && unbounded <= static_cast<int32_t>(capacity)))
        std::abort();
    return 0;
}
