#pragma once

// The mediation state of an ad space or a placement: its rules by mediation event name ("prepare",
// "show"), which the ad-mediation service evaluates, and the facts the rules measure (when mediation
// last ran, when the object was last shown, how often), kept in a 24-byte file on the service
// manager's storage mount. Main thread only.

#include "engine/core/ascii_string.h"
#include "engine/core/delegate.h"
#include "engine/core/value_handles.h"
#include "engine/services/service_interfaces.h"

#include <cstdint>
#include <map>
#include <string>

namespace Plinth
{
class AdSpace;
class DataStreamReader;
class DataStreamWriter;

struct AdMediationStateData
{
    uint64_t lastMediationTime = 0;
    uint64_t lastShownTime = 0;
    uint32_t shownCount = 0;
};

void Write(DataStreamWriter& writer, const AdMediationStateData& data);
void Read(DataStreamReader& reader, AdMediationStateData& data);

// Stores the first time service's time into the value when that clock is reliable; otherwise the
// value keeps what it held.
void ApplyReliableTime(uint64_t& time);

class AdMediationState
{
public:
    static constexpr int32_t c_magic = -65535;
    static constexpr unsigned int c_fileSize = 24;

    AdMediationState() = default;
    AdMediationState(const AdMediationState&) = delete;
    AdMediationState& operator=(const AdMediationState&) = delete;

    // True for a name without rules; otherwise the ad-mediation services decide, and the
    // consultation is stamped.
    bool Mediate(const AsciiString& eventName);
    void SetMediationConditions(const SmartConstValue& conditions);
    void WasShown(AdSpace* shown);
    uint64_t GetLastShownTime() const { return m_data.lastShownTime; }
    bool HasStateChanged() const { return m_changed; }
    // True when all 24 bytes replaced the file; otherwise the file keeps what it held and the
    // changed flag stays.
    bool SaveState(const std::string& fileName);
    void LoadState(const std::string& fileName);

    const AdMediationStateData& GetData() const { return m_data; }
    SmartConstValue GetRule(const AsciiString& eventName) const;

private:
    AdMediationStateData m_data;
    std::map<AsciiString, SmartConstValue> m_rules;
    bool m_changed = false;
};

class MediationCondition
{
public:
    explicit MediationCondition(const AsciiString& name) : m_name(name) {}

    // False without calling the function when a fixed parameter count is not met, or without one.
    bool Run(const SmartConstValue& parameters, AdMediationState* state);
    void SetMediationFunction(const MediationFunction& function) { m_function = function; }
    void SetAllValues(const SmartConstValue& values);
    void SetExpectedParameterCount(uint32_t count) { m_expectedParameterCount = count; }

    const AsciiString& GetName() const { return m_name; }
    const SmartValue& GetValues() const { return m_values; }
    uint32_t GetExpectedParameterCount() const { return m_expectedParameterCount; }

private:
    AsciiString m_name;
    MediationFunction m_function;
    SmartValue m_values;
    uint32_t m_expectedParameterCount = 0;
};
} // namespace Plinth
