#pragma once

// One Kontagent call: its fixed 1024-byte record (what the queue's chunk files hold), its
// parameters by key, and the path and query it is sent with. The parameter text of the record is
// always the encoded form of the map, so a call read back from a file carries what it carried
// before it was stored.

#include "engine/core/ascii_string.h"

#include <cstdint>
#include <map>
#include <string>

namespace Plinth
{
class DataStreamReader;
class DataStreamWriter;

class AnalyticsCall
{
public:
    // The byte layout of the chunk files; every text zero-terminated and zero-padded.
    struct CallData
    {
        uint32_t m_callId = 0;
        uint32_t m_timestamp = 0;
        char m_callbackName[50] = {};
        char m_appTargetKey[33] = {};
        char m_callType[4] = {};
        char m_urlParameters[929] = {};
    };
    static_assert(sizeof(CallData) == 1024, "a call record is 1024 bytes in the chunk files");

    static constexpr unsigned int c_maxParameterBytes = 928;

    AnalyticsCall(const char* callType, uint32_t timestamp, const char* callbackName,
                  const char* appTargetKey, const char* urlParameters);

    void SetAppTargetKey(const char* key);
    bool HasAppTargetKey() const { return m_data.m_appTargetKey[0] != 0; }
    void SetID(uint32_t id) { m_data.m_callId = id; }
    uint32_t GetCallID() const { return m_data.m_callId; }
    const char* GetCallbackName() const { return m_data.m_callbackName; }
    const char* GetCallType() const { return m_data.m_callType; }
    const char* GetAppTargetKey() const { return m_data.m_appTargetKey; }
    uint32_t GetTimestamp() const { return m_data.m_timestamp; }
    const CallData& GetCallDataRef() const { return m_data; }
    const std::map<AsciiString, AsciiString>& GetParameters() const { return m_parameters; }

    void Lock() { m_locked = true; }
    void Unlock() { m_locked = false; }
    bool IsLocked() const { return m_locked; }

    void SetURLParameters(const char* text);
    void SetCallParameter(const char* key, const char* value);
    // count pairs of (key, value) texts; a null or empty value leaves its key out.
    void SetCallParametersByArray(int count, ...);

    // Keeps a timestamp it has, else takes the reliable server time; false when it still has none.
    bool ApplyTimestamp();
    // "<key>/<type>/?<parameters>[&ts=<timestamp>]"
    std::string BuildCallURL();

    // Whether the record's key and type may become parts of a request path: the key of
    // [A-Za-z0-9_-]{1,32}, the type one of the six the service knows.
    static bool IsValidAppTargetKey(const char* key);
    static bool IsValidCallType(const char* type);

private:
    void EncodeParametersToData();
    void DecodeDataToParameters();

    CallData m_data;
    std::map<AsciiString, AsciiString> m_parameters;
    bool m_locked = false;
};

// Big-endian in the chunk files: the caller's streams carry the byte-order marker.
void Read(DataStreamReader& reader, AnalyticsCall::CallData& data);
bool Write(DataStreamWriter& writer, const AnalyticsCall::CallData& data);
} // namespace Plinth
