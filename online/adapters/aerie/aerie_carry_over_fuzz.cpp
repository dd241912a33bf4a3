// Feeds arbitrary stores and working data to the carry-over planner: input is the store's text, a
// zero byte, the working data's JSON, a zero byte, the guest's GUID (no first zero: no store). It
// must never crash; a marked guest plans nothing; a store the reader refuses is moved aside; and a
// carry's amounts take every current value to the stored one, with the store's SHA-1 as the mark.

#include "online/adapters/aerie/aerie_carry_over.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
std::string Next(const std::string& input, size_t& at, bool& found)
{
    const size_t end = input.find('\0', at);
    found = end != std::string::npos;
    const std::string piece = input.substr(at, found ? end - at : std::string::npos);
    at = found ? end + 1 : input.size();
    return piece;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Plinth;
    const std::string input(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    bool hasStore = false;
    bool more = false;
    const std::string store = Next(input, at, hasStore);
    const std::string workingText = Next(input, at, more);
    const std::string guid = Next(input, at, more);

    Aerie::StrongPtr<Aerie::JsonValue> working(new Aerie::JsonValue());
    if (!working->Parse(workingText.c_str()))
        working->Parse("{}");
    const AerieCarryOverPlan plan = PlanAerieCarryOver(hasStore ? &store : nullptr, guid, *working);

    if (HasCarryOverMark(*working) || !hasStore)
    {
        if (plan.m_step != AerieCarryOverPlan::Step::Nothing)
            std::abort();
        return 0;
    }
    LocalUserStates users;
    std::string reason;
    const bool reads = LocalStore::Read(store.data(), store.size(), users, reason);
    if (!reads)
    {
        if (plan.m_step != AerieCarryOverPlan::Step::MoveAside || plan.m_reason.empty())
            std::abort();
        return 0;
    }
    const auto found = users.find(guid);
    if (found == users.end())
    {
        if (plan.m_step != AerieCarryOverPlan::Step::Nothing)
            std::abort();
        return 0;
    }
    if (plan.m_step != AerieCarryOverPlan::Step::Carry || plan.m_mark.size() != 40)
        std::abort();
    for (const auto& [currency, amount] : found->second.bank)
    {
        const auto delta = plan.m_bank.find(currency);
        const int64_t current = LocalStore::Clamp(WorkingBalance(*working, currency));
        if (current + (delta != plan.m_bank.end() ? delta->second : 0) != LocalStore::Clamp(amount))
            std::abort();
    }
    for (const auto& [name, tree] : plan.m_objects)
    {
        if (!LocalStore::IsObjectName(name.c_str()) || tree.Get() == nullptr || !tree->IsObject())
            std::abort();
    }
    return 0;
}
