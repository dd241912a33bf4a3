/*
 * Builds and parses single calls as fixed-size records whose parameters exist twice: as text in
 * the record and as a decoded map. Text handed in goes through SetURLParameters, which copies it
 * and fills the map; a changed key goes the other way, from the map through EncodeParametersToData
 * into the text. Files store the record and BuildCallURL sends its text, so a change to the map
 * counts only once it has been encoded. Read and Write move the record through a stream field by
 * field, in the same order.
 */
#include "engine/services/providers/kontagent/analytics_call.h"

#include "engine/core/data_stream.h"
#include "engine/platform/http_url.h"
#include "engine/platform/platform_log.h"
#include "engine/services/service_interfaces.h"
#include "engine/services/service_manager.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Plinth
{
namespace
{
// The whole field is cleared before the text is copied, so no bytes of a longer earlier text stay
// in the record and its file. For the same reason the text must not point into the field itself.
template <size_t N>
void CopyField(char (&field)[N], const char* text)
{
    std::memset(field, 0, N);
    if (text == nullptr)
        return;
    // At most N - 1 bytes are taken, which leaves the last one 0: a 40-character key is cut to 32
    // in its 33-byte field.
    const size_t length = strnlen(text, N - 1);
    std::memcpy(field, text, length);
}

// A record read from a file need not be terminated: the last byte of each field is forced to 0.
template <size_t N>
void Terminate(char (&field)[N])
{
    field[N - 1] = 0;
}

// Three letters each, which with the terminator fill the record's 4-byte type field; a longer type
// would be cut there and no longer match.
const char* const c_callTypes[] = {"apa", "cpu", "pgr", "evt", "mtu", "ucc"};
} // namespace

AnalyticsCall::AnalyticsCall(const char* callType, uint32_t timestamp, const char* callbackName,
                             const char* appTargetKey, const char* urlParameters)
{
    m_data.m_timestamp = timestamp;
    CopyField(m_data.m_callType, callType);
    CopyField(m_data.m_callbackName, callbackName);
    CopyField(m_data.m_appTargetKey, appTargetKey);
    // The text is kept as it was given and only the map is built from it; the next
    // SetCallParameter writes the text anew from the map.
    SetURLParameters(urlParameters);
}

void AnalyticsCall::SetAppTargetKey(const char* key)
{
    CopyField(m_data.m_appTargetKey, key);
}

void AnalyticsCall::SetURLParameters(const char* text)
{
    CopyField(m_data.m_urlParameters, text);
    DecodeDataToParameters();
}

void AnalyticsCall::SetCallParameter(const char* key, const char* value)
{
    if (key == nullptr || key[0] == 0)
        return;
    m_parameters[AsciiString(key)] = AsciiString(value != nullptr ? value : "");
    EncodeParametersToData();
}

// Nothing checks the arguments: exactly count pairs of const char* must follow. The text is
// encoded once, after the last pair.
void AnalyticsCall::SetCallParametersByArray(int count, ...)
{
    va_list pairs;
    va_start(pairs, count);
    for (int i = 0; i < count; ++i)
    {
        // Both arguments are taken before either is tested, so a skipped pair does not shift the
        // ones behind it. A key that is skipped keeps the value the map already had for it.
        const char* key = va_arg(pairs, const char*);
        const char* value = va_arg(pairs, const char*);
        if (key != nullptr && key[0] != 0 && value != nullptr && value[0] != 0)
            m_parameters[AsciiString(key)] = AsciiString(value);
    }
    va_end(pairs);
    EncodeParametersToData();
}

// Pairs go in map order; one that does not fit whole in the record is left out of the map as well
// as the text, so what is sent now is what a reload would send.
void AnalyticsCall::EncodeParametersToData()
{
    std::string text;
    std::string key;
    std::string value;
    for (auto pair = m_parameters.begin(); pair != m_parameters.end();)
    {
        Url::Encode(pair->first._GetPtr(), key, true, true);
        Url::Encode(pair->second._GetPtr(), value, true, true);
        // Separator, key, equals sign and value: with "n=1" already there, "s=2" needs 1 + 1 + 1 +
        // 1 = 4 bytes, 7 in all.
        const size_t needed = (text.empty() ? 0 : 1) + key.size() + 1 + value.size();
        if (text.size() + needed > c_maxParameterBytes)
        {
            char line[96];
            std::snprintf(line, sizeof(line),
                          "Kontagent: parameter %.32s of a %s call does not fit and is left out",
                          pair->first._GetPtr(), m_data.m_callType);
            PlatformLog(line);
            // The loop header has no increment because erase gives the next pair. Going on rather
            // than stopping lets a shorter pair further on still use the room left.
            pair = m_parameters.erase(pair);
            continue;
        }
        if (!text.empty())
            text += '&';
        text += key;
        text += '=';
        text += value;
        ++pair;
    }
    CopyField(m_data.m_urlParameters, text.c_str());
}

void AnalyticsCall::DecodeDataToParameters()
{
    m_parameters.clear();
    const char* text = m_data.m_urlParameters;
    std::string key;
    std::string value;
    while (*text != 0)
    {
        const char* end = std::strchr(text, '&');
        const size_t length = end != nullptr ? static_cast<size_t>(end - text) : std::strlen(text);
        const std::string piece(text, length);
        const size_t equals = piece.find('=');
        // Both sides of the first '=' must hold something: "a=b=c" gives key "a" and value "b=c",
        // while "a", "a=" and "=b" are passed over. If a key comes twice, the later value stays.
        if (equals != std::string::npos && equals > 0 && equals + 1 < piece.size())
        {
            Url::Decode(piece.substr(0, equals).c_str(), key);
            Url::Decode(piece.substr(equals + 1).c_str(), value);
            // The fields are C strings: a decoded "%00" ends the text there. A value that comes to
            // nothing would be written back as "key=", which reads as no pair at all, so it is
            // left out here too and a call reads back as it was written.
            key.resize(std::strlen(key.c_str()));
            value.resize(std::strlen(value.c_str()));
            if (!key.empty() && !value.empty())
                m_parameters[AsciiString(key.c_str(), static_cast<unsigned int>(key.size()))] =
                    AsciiString(value.c_str(), static_cast<unsigned int>(value.size()));
        }
        // An empty piece, as in "a=1&&b=2", has length 0, but the '&' is still stepped over, so
        // each round moves on.
        text += length;
        if (*text == '&')
            ++text;
    }
}

// Called when a call is queued and again when its URL is built, so one queued before the server
// time was known can still get a stamp. Once set, the stamp stays, however long the call waits.
bool AnalyticsCall::ApplyTimestamp()
{
    if (m_data.m_timestamp != 0)
        return true;
    // Only the server's time will do: the device clock may be set anywhere.
    const ITimeService* time =
        ServiceManager::GetInstance()->GetService<ITimeService>(static_cast<const char*>(nullptr));
    if (time == nullptr || !time->IsReliable())
        return false;
    m_data.m_timestamp = static_cast<uint32_t>(time->GetTime());
    return m_data.m_timestamp != 0;
}

// Not const, since it may stamp the record. Key "key", type "evt", text "n=1" and time 100 give
// "key/evt/?n=1&ts=100"; without a time the "&ts=" part is missing. Key and type go in unescaped,
// which is what the two IsValid checks are for.
std::string AnalyticsCall::BuildCallURL()
{
    std::string url = m_data.m_appTargetKey;
    url += '/';
    url += m_data.m_callType;
    url += "/?";
    url += m_data.m_urlParameters;
    if (ApplyTimestamp())
    {
        char stamp[24];
        std::snprintf(stamp, sizeof(stamp), "&ts=%u", m_data.m_timestamp);
        url += stamp;
    }
    return url;
}

bool AnalyticsCall::IsValidAppTargetKey(const char* key)
{
    if (key == nullptr || key[0] == 0)
        return false;
    size_t length = 0;
    for (const char* c = key; *c != 0; ++c, ++length)
    {
        const bool allowed = (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') ||
                             (*c >= '0' && *c <= '9') || *c == '_' || *c == '-';
        // Length counts the characters before this one, so 32 pass and the 33rd fails, the same
        // limit as the record's field.
        if (!allowed || length >= 32)
            return false;
    }
    return true;
}

bool AnalyticsCall::IsValidCallType(const char* type)
{
    if (type == nullptr)
        return false;
    for (const char* known : c_callTypes)
        if (std::strcmp(type, known) == 0)
            return true;
    return false;
}

void Read(DataStreamReader& reader, AnalyticsCall::CallData& data)
{
    // The caller reuses one record for a whole chunk; without this reset, a field the reader
    // leaves untouched would keep the text of the record before.
    data = AnalyticsCall::CallData();
    reader.ReadValue(data.m_callId);
    reader.ReadValue(data.m_timestamp);
    reader.ReadBytes(data.m_callbackName, sizeof(data.m_callbackName));
    reader.ReadBytes(data.m_appTargetKey, sizeof(data.m_appTargetKey));
    reader.ReadBytes(data.m_callType, sizeof(data.m_callType));
    reader.ReadBytes(data.m_urlParameters, sizeof(data.m_urlParameters));
    Terminate(data.m_callbackName);
    Terminate(data.m_appTargetKey);
    Terminate(data.m_callType);
    Terminate(data.m_urlParameters);
}

bool Write(DataStreamWriter& writer, const AnalyticsCall::CallData& data)
{
    return writer.WriteValue(data.m_callId) && writer.WriteValue(data.m_timestamp) &&
           writer.WriteBytes(data.m_callbackName, sizeof(data.m_callbackName)) &&
           writer.WriteBytes(data.m_appTargetKey, sizeof(data.m_appTargetKey)) &&
           writer.WriteBytes(data.m_callType, sizeof(data.m_callType)) &&
           writer.WriteBytes(data.m_urlParameters, sizeof(data.m_urlParameters));
}
} // namespace Plinth
