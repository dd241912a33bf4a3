// Feeds bodies as received to the reply decoder: whatever the header announces, it must neither
// read past the body nor inflate past the bound of the stream it was given.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "online/client/transport/envelope.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the content type; the rest is the body. Bodies are mostly garbage after
    // decryption, so the plain-text path gets as many inputs as the envelope path.
    static const char* const c_types[] = {"application/x-aerie", "APPLICATION/X-AERIE", "application/json", nullptr};
    const char* type = c_types[data[0] % 4];
    const uint8_t* body = data + 1;
    const uint32_t length = static_cast<uint32_t>(size - 1);
    std::string text;
    const bool ok = Aerie::DecodeReplyBody(body, length, type, text);
    if (!ok && !text.empty())
        std::abort();
    if (ok && type != nullptr && (data[0] % 4) < 2 && text.size() > Aerie::MaxInflatedSize(length))
        std::abort();
    return 0;
}
