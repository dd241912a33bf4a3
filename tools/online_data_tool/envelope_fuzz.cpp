// Request bodies reach the loopback peer from any client: whatever the framing inside the cipher
// says (lengths, stream, padding), decoding ends with a text of the announced size or a reason.
// The input is the plain body, encrypted first, so that the fuzzer reaches the framing.

#include "tools/online_data_tool/online_data_tool.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const OnlineData::CipherKeys keys = OnlineData::DefaultWireKeys();
    OnlineData::DecodeLimits limits;
    limits.m_exactRawLength = (data[0] & 1) != 0;
    limits.m_zeroPadding = (data[0] & 2) != 0;
    const std::string plain(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string text;
    std::string reason;
    if (!OnlineData::DecodeEnvelope(OnlineData::Encrypt(plain, keys), keys, text, reason, limits))
        return reason.empty() ? 1 : 0;
    return text.size() > 1032 * plain.size() + 64 ? 1 : 0;
}
