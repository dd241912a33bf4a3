// Feeds any bytes to the reader of the people resource's reply, which takes comments.

#include "engine/services/providers/google/google.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    const std::string name = Plinth::Google::ReadDisplayName(body);
    // The name is a member's text: it can be no longer than the reply that carried it, escapes aside.
    if (name.size() > size * 3)
        __builtin_trap();
    return 0;
}
