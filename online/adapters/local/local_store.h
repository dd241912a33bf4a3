#pragma once

// The local provider's store: for each local user (by local GUID) the cloud objects, the bank and
// the inventory, as one JSON text in the online client's form. Reading refuses a text whole when
// it is not such a store, so a damaged file never yields half a player.

#include "online/client/core/ref_counted.h"
#include "online/client/json/json_value.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Plinth
{
struct LocalUserState
{
    // By object name; each is an object tree, never null.
    std::map<std::string, Aerie::StrongPtr<Aerie::JsonValue>> objects;
    std::map<std::string, int64_t> bank;
    std::map<std::string, int64_t> inventory;

    // A deep copy: the trees are not shared.
    LocalUserState Copy() const;
};

using LocalUserStates = std::map<std::string, LocalUserState>;

namespace LocalStore
{
constexpr const char* c_fileName = "local_service.json";
constexpr const char* c_badFileName = "local_service.json.bad";

// The object names a cloud service hands out: "save", "strings", "events", "medals", "ach".
bool IsObjectName(const char* name);

// The store's numbers are the client's: 32-bit integers and doubles, so the integers it keeps
// exactly run to 2^53 - 1 either way. Values are held within that range.
constexpr int64_t c_largestInteger = (int64_t(1) << 53) - 1;
int64_t Clamp(int64_t number);
// Adds, with the sum held within the store's range.
int64_t Add(int64_t a, int64_t b);

// The integer a member holds: false for anything that is not a number, and for numbers that are
// not finite, have a fraction or lie outside the 64-bit range, which count as missing. Numbers
// inside it but past the store's range read as its edge.
bool ReadInteger(const Aerie::IValue& value, int64_t& out);
// Stores the integer (held within the store's range) as the client's 32-bit number when it fits,
// else as a double.
void WriteInteger(Aerie::IValue& value, int64_t number);

// The users of a store text. False, with the reason and `users` left alone, for text that does
// not parse or whose members have the wrong types.
bool Read(const char* text, size_t length, LocalUserStates& users, std::string& reason);
std::string Write(const LocalUserStates& users);

// A player profile (the content's "xml/player_profile.json" form, or a developer's run profile) as
// the state a player starts from: "attributes" (integers and texts) become the "save" object,
// "balances" the bank, "inventory" the items, and a "highestUnlockedLevel" n unlocks the ladder's
// entries 0 to n, given the keys of the online settings' ladder definitions ("events230"), as
// "<key>.l" in the "events" object, and "eventBest" gives entries of that ladder their stored best,
// "<key>.hs". Entries of the wrong type are left out, as the game leaves them at their defaults.
// False for text that is not a JSON object.
bool ReadProfile(const char* json, std::vector<std::string> ladderKeys, LocalUserState& out);
// The keys of the online settings' ladder definitions, in member order: the members of "events230"
// that are objects with a name or a reward. None when the settings have no such object.
std::vector<std::string> LadderKeys(Aerie::IValue& settings);
} // namespace LocalStore
} // namespace Plinth
