// Applies a fuzzed static-data set to the achievement, action and currency systems twice. Whatever
// the set, the systems only read it (its text is the same afterwards), every record can be looked
// up by its position and by its id, and a second application of the same set adds no record.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "online/client/json/istring.h"
#include "online/client/json/json_value.h"
#include "online/client/state/static_data_systems.h"

namespace
{

std::string Text(const Aerie::IValue& value)
{
    Aerie::StrongPtr<Aerie::IString> text = Aerie::StrongPtr<Aerie::IString>::Adopt(value.ToString());
    return std::string(text->GetString(), text->GetLength());
}

Aerie::IValue& Section(Aerie::JsonValue& set, const char* name)
{
    return set.IsObject() && set.HasMember(name) ? *set.GetMember(name) : *set.Null();
}

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 16)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    Aerie::JsonValue set;
    if (!set.Parse(input.c_str()))
        return 0;
    const std::string before = Text(set);

    // The systems keep their owner for the records and never reach it while applying.
    Aerie::StrongPtr<Aerie::AchievementSystem> achievements = new Aerie::AchievementSystem(nullptr);
    Aerie::StrongPtr<Aerie::ActionSystem> actions = new Aerie::ActionSystem(nullptr);
    Aerie::StrongPtr<Aerie::CurrencySystem> currencies = new Aerie::CurrencySystem(nullptr);
    int32_t counts[3] = {};
    for (int pass = 0; pass < 2; ++pass)
    {
        actions->ApplyStaticData(Section(set, "Actions"));
        achievements->ApplyStaticData(Section(set, "Achievements"));
        currencies->ApplyStaticData(Section(set, "Currencies"));
        const int32_t now[3] = {achievements->GetAchievementCount(),
                                static_cast<int32_t>(actions->GetActionCount()),
                                currencies->GetCurrencyCount()};
        if (pass == 1)
            Require(now[0] == counts[0] && now[1] == counts[1] && now[2] == counts[2]);
        for (int i = 0; i < 3; ++i)
            counts[i] = now[i];
    }
    Require(Text(set) == before);

    for (int32_t i = 0; i < counts[0]; ++i)
    {
        Aerie::StrongPtr<Aerie::IAchievement> byPosition =
            Aerie::StrongPtr<Aerie::IAchievement>::Adopt(achievements->GetAchievement(i));
        Aerie::StrongPtr<Aerie::IAchievement> byId =
            Aerie::StrongPtr<Aerie::IAchievement>::Adopt(achievements->GetAchievement(byPosition->GetId()));
        Require(byPosition.Get() == byId.Get());
    }
    for (int32_t i = 0; i < counts[2]; ++i)
    {
        Aerie::StrongPtr<Aerie::Currency> byPosition =
            Aerie::StrongPtr<Aerie::Currency>::Adopt(currencies->GetCurrency(i));
        Aerie::StrongPtr<Aerie::Currency> byId =
            Aerie::StrongPtr<Aerie::Currency>::Adopt(currencies->GetCurrency(byPosition->GetId()));
        Require(byPosition.Get() == byId.Get());
    }
    return 0;
}
