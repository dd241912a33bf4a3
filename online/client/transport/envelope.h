#pragma once

// The request envelope and the bodies of service calls: the JSON text of a call, compressed after
// an 8-byte size header, zero-padded to whole blocks and encrypted with the wire cipher; a reply
// comes back in the same layout, or as plain JSON text under any other content type.

#include <cstdint>
#include <string>

namespace Aerie
{

class IValue;

// The library's API version, sent as "ver" with every call.
uint32_t GetApiVersion();

// 16 lowercase hexadecimal digits, drawn once per process; every call returns the same text.
const char* GetSessionId();

// The values of one call's envelope; the client supplies buildId, locale and server time.
struct EnvelopeFields
{
    const char* m_method = "";
    int32_t m_id = 0;
    const char* m_buildId = "";
    const char* m_locale = "en-US";
    uint32_t m_time = 0;
    // Deep-copied; null sends null.
    const IValue* m_params = nullptr;
};

// The envelope's JSON text, members in the service's order.
std::string BuildEnvelopeText(const EnvelopeFields& fields);

// The wire body of a request: C and R (little-endian), the zlib stream at level 9, zero padding to a
// multiple of 16, all encrypted. False (body empty) when compression fails: nothing is to be sent.
bool EncodeRequestBody(const char* text, uint32_t length, std::string& body);

// The largest reply a body of `compressed` zlib bytes may inflate to: deflate cannot expand beyond
// about 1032:1, so anything announcing or needing more is forged or corrupt.
uint32_t MaxInflatedSize(uint32_t compressed);

// The reply text of a body as received. The envelope content type (compared without regard to
// ASCII case) is decrypted and inflated; any other is read as plain JSON text. False for no content
// type, a body that is empty, 7 bytes or fewer or not whole blocks, C larger than the body, or a
// zlib stream that does not inflate within MaxInflatedSize.
bool DecodeReplyBody(const uint8_t* bytes, uint32_t length, const char* contentType, std::string& text);

} // namespace Aerie
