#include "online/client/transport/envelope.h"

#include "online/client/crypto/cipher.h"
#include "online/client/crypto/random.h"
#include "online/client/json/istring.h"
#include "online/client/json/json_value.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace Aerie
{
namespace
{
constexpr uint32_t c_headerSize = 8;
constexpr uint32_t c_inflationLimit = 64u * 1024u * 1024u;
constexpr const char* c_envelopeType = "application/x-aerie";

void PutUint32(uint8_t* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetUint32(const uint8_t* in)
{
    return static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) | (static_cast<uint32_t>(in[2]) << 16) |
           (static_cast<uint32_t>(in[3]) << 24);
}
} // namespace

uint32_t GetApiVersion()
{
    return 3411;
}

const char* GetSessionId()
{
    static const std::string s_session = [] {
        uint8_t bytes[8];
        FillRandomBytes(bytes, sizeof(bytes));
        char text[17];
        for (int i = 0; i < 8; ++i)
            std::snprintf(text + 2 * i, 3, "%02x", bytes[i]);
        return std::string(text, 16);
    }();
    return s_session.c_str();
}

std::string BuildEnvelopeText(const EnvelopeFields& fields)
{
    JsonValue envelope;
    *envelope.GetMember("method") = fields.m_method ? fields.m_method : "";
    *envelope.GetMember("id") = fields.m_id;
    *envelope.GetMember("ver") = GetApiVersion();
    *envelope.GetMember("buildId") = fields.m_buildId ? fields.m_buildId : "";
    *envelope.GetMember("locale") = fields.m_locale ? fields.m_locale : "en-US";
    *envelope.GetMember("time") = fields.m_time;
    IValue* params = envelope.GetMember("params");
    if (fields.m_params)
        params->Assign(*fields.m_params);
    *envelope.GetMember("session") = GetSessionId();
    IString* text = envelope.ToString();
    uint32_t length = 0;
    const char* bytes = text->GetSizedString(&length);
    std::string result(bytes, length);
    text->Release();
    return result;
}

bool EncodeRequestBody(const char* text, uint32_t length, std::string& body)
{
    body.clear();
    uLongf compressed = compressBound(length);
    std::string buffer(RoundUp16(static_cast<uint32_t>(compressed) + c_headerSize), '\0');
    uint8_t* out = reinterpret_cast<uint8_t*>(buffer.data());
    if (compress2(out + c_headerSize, &compressed, reinterpret_cast<const Bytef*>(text), length, 9) != Z_OK)
        return false;
    PutUint32(out, static_cast<uint32_t>(compressed));
    PutUint32(out + 4, length);
    const uint32_t padded = RoundUp16(static_cast<uint32_t>(compressed) + c_headerSize);
    // The buffer was zeroed, so the padding past the zlib stream is already zero bytes.
    buffer.resize(padded);
    GetWireCipher().EncryptBlocks(buffer.data(), padded, buffer.data());
    body = std::move(buffer);
    return true;
}

uint32_t MaxInflatedSize(uint32_t compressed)
{
    const uint64_t bound = 1032ull * compressed + 64u;
    return static_cast<uint32_t>(std::min<uint64_t>(bound, c_inflationLimit));
}

bool DecodeReplyBody(const uint8_t* bytes, uint32_t length, const char* contentType, std::string& text)
{
    text.clear();
    if (!contentType || !bytes || length == 0)
        return false;
    if (strcasecmp(contentType, c_envelopeType) != 0)
    {
        text.assign(reinterpret_cast<const char*>(bytes), length);
        return true;
    }
    if (length < c_headerSize || length % 16 != 0)
        return false;
    std::string plain(length, '\0');
    GetWireCipher().DecryptBlocks(bytes, length, plain.data());
    const uint8_t* header = reinterpret_cast<const uint8_t*>(plain.data());
    const uint32_t compressed = GetUint32(header);
    const uint32_t raw = GetUint32(header + 4);
    if (compressed > length - c_headerSize)
        return false;
    const uint32_t limit = MaxInflatedSize(compressed);
    // A header announcing more than the stream could hold is refused before anything is allocated;
    // a raw size that is zero or too small grows by doubling up to the same limit.
    if (raw > limit)
        return false;
    uLongf size = std::max<uint32_t>(raw, 64u);
    size = std::min<uLongf>(size, limit);
    for (;;)
    {
        text.resize(size);
        uLongf produced = size;
        const int status = uncompress(reinterpret_cast<Bytef*>(text.data()), &produced, header + c_headerSize, compressed);
        if (status == Z_OK)
        {
            text.resize(produced);
            return true;
        }
        if (status != Z_BUF_ERROR || size >= limit)
            break;
        size = std::min<uLongf>(size * 2, limit);
    }
    text.clear();
    return false;
}

} // namespace Aerie
