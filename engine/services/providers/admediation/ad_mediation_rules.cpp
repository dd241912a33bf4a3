// The rule language of the ad-mediation service and its built-in conditions.

#include "engine/core/maths.h"
#include "engine/services/providers/admediation/ad_mediation_service.h"
#include "engine/services/service_aggregates.h"
#include "engine/services/service_manager.h"
#include "engine/services/user.h"

#include <cmath>
#include <cstring>

namespace Plinth
{
namespace
{
enum Comparison
{
    Equal,
    NotEqual,
    Less,
    Greater,
    LessOrEqual,
    GreaterOrEqual,
};

struct ComparisonWord
{
    const char* word;
    Comparison comparison;
};

// Matched exactly, case included.
constexpr ComparisonWord c_comparisonWords[] = {
    {"=", Equal},
    {"==", Equal},
    {"is", Equal},
    {"equals", Equal},
    {"!=", NotEqual},
    {"not", NotEqual},
    {"<", Less},
    {"less than", Less},
    {">", Greater},
    {"greater than", Greater},
    {"more than", Greater},
    {"<=", LessOrEqual},
    {"=<", LessOrEqual},
    {"less than or equal to", LessOrEqual},
    {">=", GreaterOrEqual},
    {"=>", GreaterOrEqual},
    {"greater than or equal to", GreaterOrEqual},
    {"more than or equal to", GreaterOrEqual},
};

struct TimeUnit
{
    const char* word;
    uint32_t seconds;
};

// A month counts as 30 days and a year as 365, so 12 months are 31104000 seconds while 1 year is
// 31536000. Words match exactly, so "Days" is not a unit.
constexpr TimeUnit c_timeUnits[] = {
    {"sec", 1},          {"secs", 1},        {"second", 1},       {"seconds", 1},    {"min", 60},
    {"mins", 60},        {"minute", 60},     {"minutes", 60},     {"hour", 3600},    {"hours", 3600},
    {"day", 86400},      {"days", 86400},    {"week", 604800},    {"weeks", 604800}, {"month", 2592000},
    {"months", 2592000}, {"year", 31536000}, {"years", 31536000},
};

// 0 for a word that is not a unit.
uint32_t UnitSeconds(const char* word)
{
    for (const TimeUnit& unit : c_timeUnits)
    {
        if (std::strcmp(unit.word, word) == 0)
            return unit.seconds;
    }
    return 0;
}

// Leaves the output untouched when the word is unknown, so the caller has to test the return value
// before using it.
bool FindComparison(const char* word, Comparison& comparison)
{
    for (const ComparisonWord& entry : c_comparisonWords)
    {
        if (std::strcmp(entry.word, word) == 0)
        {
            comparison = entry.comparison;
            return true;
        }
    }
    return false;
}

// The left side is the event count and the right side the number from the rule: a count of 3 with
// "<" and 4 holds.
bool Compare(int32_t left, Comparison comparison, int32_t right)
{
    switch (comparison)
    {
    case Equal:
        return left == right;
    case NotEqual:
        return left != right;
    case Less:
        return left < right;
    case Greater:
        return left > right;
    case LessOrEqual:
        return left <= right;
    case GreaterOrEqual:
        return left >= right;
    }
    return false;
}

// The reliable time of the first time service; 0 without one.
uint64_t ReliableNow()
{
    uint64_t now = 0;
    ApplyReliableTime(now);
    return now;
}

const char* TextParameter(const SmartConstValue& value)
{
    return value.AsString("");
}
} // namespace

// The range checks come before the cast because converting a double outside the range of uint32_t
// is undefined. A fraction is cut off, so 3.99 gives 3 and 0.5 gives 0, and anything too large
// stays at the maximum instead of wrapping. A missing or non-numeric parameter reads as 0, so
// callers that must tell it from a real 0 check IsNumber themselves.
uint32_t AdMediationService::NumberParameter(const SmartConstValue& value)
{
    const IValue* node = value.GetPtr();
    if (node == nullptr || !node->IsNumber())
        return 0;
    const double number = node->AsDouble(0.0);
    if (std::isnan(number) || number <= 0.0)
        return 0;
    if (number >= 4294967295.0)
        return 4294967295u;
    return static_cast<uint32_t>(number);
}

// Folds the array from left to right without operator precedence: true OR false AND false is (true
// OR false) AND false, which is false. A condition runs even when the result is already decided,
// which matters because some have side effects: RANDOM advances the shared generator and
// AFTER_EVENT_COUNT may clear a counter.
bool AdMediationService::GetMediationResult(SmartConstValue rule, AdMediationState* state)
{
    if (!rule.IsArray())
        return false;
    const int count = rule.GetMemberCount();
    if (count <= 0)
        return false;
    bool result = false;
    // Starts as OR, the code 2 set in Initialise, so that false OR the first value is simply the
    // first value. A rule that opens with "AND" therefore comes out false at its first condition.
    int pending = 2;
    for (int i = 0; i < count; ++i)
    {
        const SmartConstValue element = rule[i];
        if (element.IsObject())
        {
            bool value = false;
            // Only the first member of the object is run; further members are ignored. An empty
            // object or an unregistered name counts as a false condition and evaluation goes on.
            if (element.GetMemberCount() > 0)
            {
                const AsciiString name(element.GetMemberName(0).AsString(""));
                auto found = m_conditions.find(name);
                if (found != m_conditions.end())
                    value = found->second->Run(element.GetMemberAt(0), state);
            }
            result = pending == 1 ? (result && value) : (result || value);
            continue;
        }
        // Anything that is not an object must be a known operator. An unknown word or a number
        // makes the whole rule false, whatever was reached before it. The lookup uses find because
        // indexing the map would insert the unknown word.
        auto found = m_operators.find(AsciiString(element.AsString("")));
        if (found == m_operators.end() || found->second == 0)
            return false;
        // Stays in force until another operator replaces it, so in true AND false, true the last
        // condition is joined with AND as well.
        pending = found->second;
    }
    return result;
}

void AdMediationService::RegisterConditions()
{
    struct BuiltIn
    {
        const char* name;
        bool (AdMediationService::*function)(MediationCondition*, SmartConstValue, AdMediationState*);
        unsigned int parameterCount;
    };
    // AFTER_EVENT_COUNT is registered with 0 because it accepts two, three or four parameters and
    // checks them itself.
    const BuiltIn builtIns[] = {
        {"HAS_PURCHASED_IAP", &AdMediationService::HasPurchasedIap, 1},
        {"ONCE_PER", &AdMediationService::OncePer, 2},
        {"RANDOM", &AdMediationService::Random, 1},
        {"IS_SPLIT_FEATURE_ENABLED", &AdMediationService::IsSplitFeatureEnabled, 2},
        {"AFTER_EVENT_COUNT", &AdMediationService::AfterEventCount, 0},
        {"WHEN_EVENT_COUNT", &AdMediationService::WhenEventCount, 3},
        {"EVERY_X_EVENT_COUNT", &AdMediationService::EveryXEventCount, 2},
        {"IS_USER_GUEST", &AdMediationService::IsUserGuest, 1},
    };
    for (const BuiltIn& builtIn : builtIns)
        AddMediationCondition(AsciiString(builtIn.name), MediationFunction(this, builtIn.function),
                              builtIn.parameterCount, SmartConstValue());
}

bool AdMediationService::HasPurchasedIap(MediationCondition*, SmartConstValue parameters, AdMediationState*)
{
    const SmartConstValue expected = parameters[0];
    if (!expected.IsBool())
        return false;
    const IMonetizationStatusService* status =
        ServiceManager::GetInstance()->GetService<IMonetizationStatusService>(
            static_cast<const char*>(nullptr));
    if (status == nullptr)
        return false;
    // Compares instead of returning the flag, so [false] selects users who have not paid. Without
    // a status service both [true] and [false] are false.
    return status->IsIapPaying(ServiceManager::GetDefaultUser()) == expected.AsBool(false);
}

bool AdMediationService::OncePer(MediationCondition*, SmartConstValue parameters, AdMediationState* state)
{
    const uint64_t now = ReliableNow();
    // A time of 0 means that no reliable clock is available, and the condition then refuses
    // instead of measuring from it.
    if (now == 0 || state == nullptr)
        return false;
    const uint32_t count = NumberParameter(parameters[0]);
    if (count == 0)
        return false;
    const SmartConstValue unit = parameters[1];
    // In 64 bits: a count of days past 49710 would wrap 32 bits to a few hours.
    const uint64_t interval =
        static_cast<uint64_t>(count) * (unit.IsString() ? UnitSeconds(TextParameter(unit)) : 0u);
    if (interval == 0)
        return false;
    // The end of the interval is included: with [1,"days"] the condition is false 86399 seconds
    // after the last show and true at 86400.
    return state->GetLastShownTime() + interval <= now;
}

bool AdMediationService::Random(MediationCondition*, SmartConstValue parameters, AdMediationState*)
{
    const SmartConstValue percentage = parameters[0];
    // Returns before the generator steps, so a parameter of the wrong kind uses up no draw.
    if (!percentage.IsNumber())
        return false;
    const uint64_t state = Math::g_random.Step();
    // Scales the upper 32 bits to a whole number from 0 to 98 without a modulo. Upper bits of
    // 2147483648, half the range, give 49, so a percentage of 50 holds and 49 does not. 0 never
    // holds and 100 always does.
    const uint64_t draw = ((state >> 32) * 99u) >> 32;
    return draw < NumberParameter(percentage);
}

bool AdMediationService::IsSplitFeatureEnabled(MediationCondition*, SmartConstValue parameters,
                                               AdMediationState*)
{
    if (!parameters[0].IsString() || !parameters[1].IsBool())
        return false;
    // No provider offers split tests: the feature question has no one to answer it.
    return false;
}

bool AdMediationService::AfterEventCount(MediationCondition*, SmartConstValue parameters, AdMediationState*)
{
    const SmartConstValue name = parameters[0];
    const SmartConstValue number = parameters[1];
    if (!name.IsString() || !number.IsNumber())
        return false;
    const int count = parameters.GetMemberCount();
    bool reset = false;
    // The meaning of the third parameter depends on the count. As the last of three, anything but
    // a boolean asks for a reset, so ["e",3,"x"] resets. With a fourth present, only a boolean
    // true is certain to, and ["e",3,"x",true] does not.
    if (count == 3)
    {
        const SmartConstValue flag = parameters[2];
        reset = flag.IsBool() ? flag.AsBool(false) : true;
    }
    else if (count > 3)
    {
        reset = parameters[2].AsBool(false);
    }
    const AsciiString event(TextParameter(name));
    if (GetEventCount(event) < NumberParameter(number))
        return false;
    // Clears the counter only when the condition holds, so with a count of 3 it holds at events 3
    // and 6. The counter belongs to the service, so other rules on the same event also start again
    // from 0.
    if (reset)
        m_eventCounters[event] = 0;
    return true;
}

bool AdMediationService::WhenEventCount(MediationCondition*, SmartConstValue parameters, AdMediationState*)
{
    const SmartConstValue name = parameters[0];
    const SmartConstValue word = parameters[1];
    const SmartConstValue number = parameters[2];
    if (!name.IsString() || !word.IsString() || !number.IsNumber())
        return false;
    Comparison comparison = Equal;
    // The starting value of Equal is never compared with, because an unknown word ends the
    // condition here as false.
    if (!FindComparison(TextParameter(word), comparison))
        return false;
    const int32_t count = static_cast<int32_t>(GetEventCount(AsciiString(TextParameter(name))));
    return Compare(count, comparison, static_cast<int32_t>(NumberParameter(number)));
}

bool AdMediationService::EveryXEventCount(MediationCondition*, SmartConstValue parameters, AdMediationState*)
{
    const SmartConstValue name = parameters[0];
    const SmartConstValue number = parameters[1];
    if (!name.IsString() || !number.IsNumber())
        return false;
    const uint64_t count = GetEventCount(AsciiString(TextParameter(name)));
    const uint64_t every = NumberParameter(number);
    // Zero is handled apart to avoid a division by zero, and then holds only while nothing was
    // counted. A count of 0 is a multiple of any other number, so the condition also holds before
    // the first event.
    return every == 0 ? count == 0 : count % every == 0;
}

bool AdMediationService::IsUserGuest(MediationCondition*, SmartConstValue parameters, AdMediationState*)
{
    const SmartConstValue expected = parameters[0];
    if (!expected.IsBool())
        return false;
    const User* user = ServiceManager::GetDefaultUser();
    // Without a user both [true] and [false] are false, so the two are not opposites of each
    // other.
    return user != nullptr && user->IsGuest() == expected.AsBool(false);
}
} // namespace Plinth
