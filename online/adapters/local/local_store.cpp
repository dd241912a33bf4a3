#include "online/adapters/local/local_store.h"

#include "online/client/json/istring.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace Plinth
{
namespace
{
constexpr const char* c_objects = "objects";
constexpr const char* c_bank = "bank";
constexpr const char* c_inventory = "inventory";

// Object members by position; the client's own accessors, read-only.
struct MemberView
{
    Aerie::JsonValue& container;
    uint32_t Count() const { return container.Size(); }
    const char* Name(uint32_t i) const
    {
        Aerie::IValue* key = container.GetMemberName(i);
        return key != nullptr ? key->AsString("") : "";
    }
    Aerie::IValue* Value(uint32_t i) const { return container.GetMemberAt(i); }
};

// A member read without adding it (the client's writable access adds what is missing).
Aerie::IValue* Find(Aerie::JsonValue& container, const char* name)
{
    return container.HasMember(name) ? container.GetMember(name) : nullptr;
}

bool ReadCounts(Aerie::IValue* section, const char* what, std::map<std::string, int64_t>& out,
                std::string& reason)
{
    if (section == nullptr)
        return true;
    if (!section->IsObject())
    {
        reason = std::string("\"") + what + "\" is not an object";
        return false;
    }
    MemberView members{*static_cast<Aerie::JsonValue*>(section)};
    for (uint32_t i = 0; i < members.Count(); ++i)
    {
        Aerie::IValue* value = members.Value(i);
        if (value == nullptr || !value->IsNumber())
        {
            reason = std::string("\"") + what + "\" / \"" + members.Name(i) + "\" is not a number";
            return false;
        }
        int64_t number = 0;
        // A number that is not a whole 64-bit one reads as missing: the name reads 0.
        if (LocalStore::ReadInteger(*value, number))
            out[members.Name(i)] = number;
    }
    return true;
}
} // namespace

LocalUserState LocalUserState::Copy() const
{
    LocalUserState copy;
    for (const auto& entry : objects)
        copy.objects[entry.first] = Aerie::StrongPtr<Aerie::JsonValue>(new Aerie::JsonValue(*entry.second));
    copy.bank = bank;
    copy.inventory = inventory;
    return copy;
}

namespace LocalStore
{
bool IsObjectName(const char* name)
{
    if (name == nullptr)
        return false;
    for (const char* known : {"save", "strings", "events", "medals", "ach"})
    {
        if (std::strcmp(name, known) == 0)
            return true;
    }
    return false;
}

int64_t Clamp(int64_t number)
{
    return number > c_largestInteger    ? c_largestInteger
           : number < -c_largestInteger ? -c_largestInteger
                                        : number;
}

int64_t Add(int64_t a, int64_t b)
{
    // Both within the range, the sum cannot overflow 64 bits.
    return Clamp(Clamp(a) + Clamp(b));
}

bool ReadInteger(const Aerie::IValue& value, int64_t& out)
{
    if (!value.IsNumber())
        return false;
    // Every number of the client reads exactly as a double: its 32-bit integers and its doubles.
    const double number = value.AsDouble(0.0);
    // 2^63 itself is already outside; -2^63 is the last value inside.
    if (!std::isfinite(number) || std::floor(number) != number || number >= 9223372036854775808.0 ||
        number < -9223372036854775808.0)
        return false;
    out = Clamp(static_cast<int64_t>(number));
    return true;
}

void WriteInteger(Aerie::IValue& value, int64_t number)
{
    number = Clamp(number);
    if (number >= INT32_MIN && number <= INT32_MAX)
        value = static_cast<int32_t>(number);
    else
        value = static_cast<double>(number);
}

bool Read(const char* text, size_t length, LocalUserStates& users, std::string& reason)
{
    // The reader takes a terminated text; one with a zero byte inside is not a store.
    if (text == nullptr || std::memchr(text, 0, length) != nullptr)
    {
        reason = "the file holds a zero byte";
        return false;
    }
    const std::string terminated(text, length);
    Aerie::StrongPtr<Aerie::JsonValue> root(new Aerie::JsonValue());
    if (!root->Parse(terminated.c_str()))
    {
        reason = "the file is not JSON";
        return false;
    }
    if (!root->IsObject())
    {
        reason = "the file is not a JSON object";
        return false;
    }
    LocalUserStates read;
    MemberView guids{*root};
    for (uint32_t i = 0; i < guids.Count(); ++i)
    {
        const std::string guid = guids.Name(i);
        auto* user = static_cast<Aerie::JsonValue*>(guids.Value(i));
        if (user == nullptr || !user->IsObject())
        {
            reason = "the user \"" + guid + "\" is not an object";
            return false;
        }
        LocalUserState state;
        if (Aerie::IValue* objects = Find(*user, c_objects))
        {
            if (!objects->IsObject())
            {
                reason = "\"objects\" of \"" + guid + "\" is not an object";
                return false;
            }
            MemberView named{*static_cast<Aerie::JsonValue*>(objects)};
            for (uint32_t j = 0; j < named.Count(); ++j)
            {
                auto* object = static_cast<Aerie::JsonValue*>(named.Value(j));
                if (object == nullptr || !object->IsObject())
                {
                    reason = std::string("the object \"") + named.Name(j) + "\" of \"" + guid +
                             "\" is not an object";
                    return false;
                }
                // Only the service's object names are kept; others have no reader.
                if (IsObjectName(named.Name(j)))
                    state.objects[named.Name(j)] =
                        Aerie::StrongPtr<Aerie::JsonValue>(new Aerie::JsonValue(*object));
            }
        }
        if (!ReadCounts(Find(*user, c_bank), c_bank, state.bank, reason) ||
            !ReadCounts(Find(*user, c_inventory), c_inventory, state.inventory, reason))
        {
            reason += " (user \"" + guid + "\")";
            return false;
        }
        read[guid] = std::move(state);
    }
    users = std::move(read);
    return true;
}

std::string Write(const LocalUserStates& users)
{
    Aerie::JsonValue empty;
    empty.Parse("{}");
    Aerie::StrongPtr<Aerie::JsonValue> root(new Aerie::JsonValue());
    root->Assign(empty);
    for (const auto& user : users)
    {
        Aerie::IValue& entry = (*root)[user.first.c_str()];
        entry.Assign(empty);
        Aerie::IValue& objects = entry[c_objects];
        objects.Assign(empty);
        for (const auto& object : user.second.objects)
            objects[object.first.c_str()].Assign(*object.second);
        Aerie::IValue& bank = entry[c_bank];
        bank.Assign(empty);
        for (const auto& value : user.second.bank)
            WriteInteger(bank[value.first.c_str()], value.second);
        Aerie::IValue& inventory = entry[c_inventory];
        inventory.Assign(empty);
        for (const auto& value : user.second.inventory)
            WriteInteger(inventory[value.first.c_str()], value.second);
    }
    Aerie::StrongPtr<Aerie::IString> text = Aerie::StrongPtr<Aerie::IString>::Adopt(root->ToString());
    return text ? std::string(text->GetString(), text->GetLength()) : std::string();
}
bool ReadProfile(const char* json, std::vector<std::string> ladderKeys, LocalUserState& out)
{
    Aerie::StrongPtr<Aerie::JsonValue> root(new Aerie::JsonValue());
    if (!root->Parse(json) || !root->IsObject())
        return false;
    LocalUserState state;
    Aerie::StrongPtr<Aerie::JsonValue> save(new Aerie::JsonValue());
    save->Parse("{}");
    auto each = [&](const char* section, auto&& take)
    {
        if (!root->HasMember(section))
            return;
        Aerie::IValue* members = root->GetMember(section);
        if (!members->IsObject())
            return;
        for (uint32_t i = 0; i < members->Size(); ++i)
        {
            Aerie::IValue* key = members->GetMemberName(i);
            Aerie::IValue* value = members->GetMemberAt(i);
            if (key != nullptr && value != nullptr)
                take(key->AsString(""), *value);
        }
    };
    // Attributes are integers or texts; anything else is left out, as the game leaves it at its
    // default.
    each("attributes",
         [&](const char* name, Aerie::IValue& value)
         {
             int64_t number = 0;
             if (ReadInteger(value, number))
                 WriteInteger((*save)[name], number);
             else if (value.IsString())
                 (*save)[name] = value.AsString("");
         });
    each("balances",
         [&](const char* name, Aerie::IValue& value)
         {
             int64_t number = 0;
             if (ReadInteger(value, number) && number >= 0)
                 state.bank[name] = number;
         });
    each("inventory",
         [&](const char* name, Aerie::IValue& value)
         {
             int64_t number = 0;
             if (ReadInteger(value, number) && number >= 0)
                 state.inventory[name] = std::min<int64_t>(number, INT_MAX);
         });
    state.objects["save"] = save;

    // A highest unlocked level n unlocks the ladder's entries 0 to n: the online settings' ladder
    // definitions ("events230") in the order of their keys, each unlock stored as the ladder stores
    // it, "<key>.l" in the player's "events" object. The first entry is open to every player, so
    // it needs no record.
    int64_t highest = -1;
    if (root->HasMember("highestUnlockedLevel") &&
        ReadInteger(*root->GetMember("highestUnlockedLevel"), highest) && highest >= 0)
    {
        std::vector<std::string>& keys = ladderKeys;
        std::sort(keys.begin(), keys.end());
        Aerie::StrongPtr<Aerie::JsonValue> events(new Aerie::JsonValue());
        events->Parse("{}");
        for (size_t i = 1; i < keys.size() && static_cast<int64_t>(i) <= highest; ++i)
            WriteInteger((*events)[(keys[i] + ".l").c_str()], 1);
        if (events->Size() > 0)
            state.objects["events"] = events;
    }
    // An "eventBest" member gives ladder entries their stored best, "<key>.hs", so a profile can
    // stand just short of a rung's medal; keys the ladder does not define are left out.
    each("eventBest",
         [&](const char* key, Aerie::IValue& value)
         {
             int64_t best = 0;
             if (!ReadInteger(value, best) || best < 0 ||
                 std::find(ladderKeys.begin(), ladderKeys.end(), std::string(key)) == ladderKeys.end())
                 return;
             Aerie::StrongPtr<Aerie::JsonValue>& events = state.objects["events"];
             if (!events)
             {
                 events = Aerie::StrongPtr<Aerie::JsonValue>(new Aerie::JsonValue());
                 events->Parse("{}");
             }
             WriteInteger((*events)[(std::string(key) + ".hs").c_str()], std::min<int64_t>(best, INT_MAX));
         });
    out = std::move(state);
    return true;
}

std::vector<std::string> LadderKeys(Aerie::IValue& settings)
{
    std::vector<std::string> keys;
    if (!settings.IsObject() || !settings.HasMember("events230"))
        return keys;
    Aerie::IValue* ladder = settings.GetMember("events230");
    if (ladder == nullptr || !ladder->IsObject())
        return keys;
    for (uint32_t i = 0; i < ladder->Size(); ++i)
    {
        Aerie::IValue* key = ladder->GetMemberName(i);
        Aerie::IValue* definition = ladder->GetMemberAt(i);
        // Only what the ladder keeps: an object with a name or a reward.
        if (key != nullptr && definition != nullptr && definition->IsObject() &&
            (definition->HasMember("name") || definition->HasMember("reward")))
            keys.emplace_back(key->AsString(""));
    }
    return keys;
}
} // namespace LocalStore
} // namespace Plinth
