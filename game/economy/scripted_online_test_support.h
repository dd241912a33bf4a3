/*
 * Stands in for the players, friends list and cloud objects that the game reaches through the
 * service interfaces. Lookups are answered at once from plain containers that the test fills. Two
 * kinds of request are held instead: a friends' refresh waits in the cloud service until Answer,
 * and a profile image load waits in the player until the test calls its stored completion. An
 * answer carries no data of its own, so the test sets the friends' objects or the image before
 * giving it. Writes through the interfaces change nothing, which leaves the test in sole control
 * of what the game reads.
 */
#pragma once

// For the tests of what the game asks the online service: players, a cloud service holding the
// friends' objects and a friends service, scripted by the test. Requests are held until the test
// answers them, as a service that answers a frame later would.

#include "engine/core/value_handles.h"
#include "engine/services/cloud_object.h"
#include "engine/services/leaderboard_interfaces.h"
#include "engine/services/service_interfaces.h"
#include "online/adapters/aerie_value.h"
#include "online/client/json/json_value.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace EconomyTest
{
class ScriptedPlayer : public Plinth::IPlayer
{
public:
    explicit ScriptedPlayer(std::string id) : m_id(std::move(id)) {}
    // Gives the same id whichever provider key is asked for, so the cloud service's lookup by
    // "aerieId" finds the object stored under this id.
    const char* GetId(const char*) const override { return m_id.c_str(); }
    const char* GetDisplayName() const override { return m_id.c_str(); }
    const char* GetProfileImage() const override { return image.c_str(); }
    // Counts the request and keeps its completion. A second load replaces a completion still held,
    // while the count shows both. Neither the image nor the downloading flag changes here; the
    // test sets those.
    void LoadProfileImage(const Plinth::Delegate2<void, Plinth::IPlayer*, const char*>& completion,
                          bool) override
    {
        ++requests;
        pending = completion;
    }
    bool IsDownloadingProfileImage() const override { return downloading; }
    // Follows from the image path, so a test makes the picture available just by setting a
    // non-empty one.
    bool HasDownloadedProfileImage() const override { return !image.empty(); }

    std::string image;
    bool downloading = false;
    int requests = 0;
    Plinth::Delegate2<void, Plinth::IPlayer*, const char*> pending;

private:
    std::string m_id;
};

// A friend's object: a JSON tree the test sets.
class ScriptedObject : public Plinth::ICloudObject
{
public:
    // Replaces the whole tree with the parsed text, wrapped as the value type that the game reads
    // through GetValue.
    void Set(const char* json)
    {
        Aerie::StrongPtr<Aerie::JsonValue> value(new Aerie::JsonValue());
        value->Parse(json);
        m_value = Plinth::SmartConstValue(new Plinth::AerieValue(value.Get()));
    }
    // The friend's object is another's tree as it stands (one this game wrote).
    void Share(const Plinth::SmartConstValue& value) { m_value = value; }
    Plinth::SmartConstValue GetValue() const override { return m_value; }
    // The same name that ScriptedCloud::GetFriendObject accepts.
    const char* GetObjectId() const override { return "medals"; }
    // The setters from here on ignore their arguments, and the conditional ones that report a
    // result say that nothing was stored. The tree changes through Set and Share alone.
    void ConditionalSetNewer(const char*, int64_t) override {}
    void ConditionalSetNewer(const char*, const char*) override {}
    bool ConditionalSetGreaterThan(const char*, int64_t) override { return false; }
    void ConditionalSetNewer(const char*, const char*, int64_t) override {}
    bool ConditionalSetGreaterThan(const char*, const char*, int64_t) override { return false; }
    int64_t AtomicAdd(const char*, int64_t) override { return 0; }
    bool SaveLocalChanges() override { return true; }

private:
    Plinth::SmartConstValue m_value;
};

class ScriptedFriends : public Plinth::IFriends
{
public:
    int GetProductFriendCount() const override { return static_cast<int>(players.size()); }
    Plinth::IPlayer* GetProductFriend(int index) const override
    {
        // An index outside the list, negative ones included, gives null instead of reading past
        // the vector.
        return index >= 0 && index < GetProductFriendCount() ? players[static_cast<size_t>(index)] : nullptr;
    }
    // Not owned: the test keeps the players alive for as long as the game may ask for them.
    std::vector<Plinth::IPlayer*> players;
};

class ScriptedFriendsService : public Plinth::IFriendsService
{
public:
    const Plinth::AsciiString& GetProviderName() const override { return m_name; }
    // Any user, even a null one, gets the same list. The cast is needed because the interface's
    // const method hands out a mutable pointer.
    Plinth::IFriends* GetFriendList(Plinth::User*) const override { return const_cast<ScriptedFriends*>(&friends); }
    ScriptedFriends friends;

private:
    Plinth::AsciiString m_name{"Provider_Aerie"};
};

// Holds each friends' refresh until the test answers it; the friends' objects by player id.
class ScriptedCloud : public Plinth::ICloudService
{
public:
    using Completion = Plinth::Delegate2<void, Plinth::User*, const char*>;

    const Plinth::AsciiString& GetProviderName() const override { return m_name; }
    Plinth::ICloudObject* GetUserObject(Plinth::User*, const char*) override { return nullptr; }
    Plinth::ICloudObject* GetFriendObject(Plinth::User* user, Plinth::IPlayer* player, const char* name) override
    {
        if (user == nullptr || player == nullptr || std::string(name) != "medals")
            return nullptr;
        // Looks up without inserting, so a friend for whom the test made no object gives null, as
        // one with nothing stored would.
        const auto found = objects.find(player->GetId("aerieId"));
        return found != objects.end() ? found->second.get() : nullptr;
    }
    // Neither recorded nor answered: the completion passed here is dropped, as in the two other
    // updates with empty bodies.
    void UpdateObject(Plinth::User*, Plinth::ICloudObject*,
                      const Plinth::Delegate3<void, Plinth::User*, Plinth::ICloudObject*, const char*>&) override
    {
    }
    void UpdateObjects(Plinth::User*, Plinth::ICloudObject**, unsigned int, const Completion&) override {}
    void UpdatePlayerObject(
        Plinth::User*, Plinth::IPlayer*, const char*,
        const Plinth::Delegate4<void, Plinth::User*, Plinth::IPlayer*, Plinth::ICloudObject*, const char*>&) override
    {
    }
    // Notes who asked for which object, with a null name kept as an empty string, and holds the
    // completion until Answer.
    void UpdateProductFriendsObjects(Plinth::User* user, const char* name, const Completion& completion) override
    {
        requests.push_back({user, name != nullptr ? name : ""});
        pending.push_back(completion);
    }
    void AddChangeCallback(const ChangeCallback&) override {}
    void RemoveChangeCallback(const ChangeCallback&) override {}

    // Makes the object on first use. The map holds pointers, so the returned reference stays valid
    // while more friends are added.
    ScriptedObject& Object(const std::string& id)
    {
        auto& object = objects[id];
        if (!object)
            object = std::make_unique<ScriptedObject>();
        return *object;
    }
    // Answers the oldest request held.
    void Answer(const char* error)
    {
        if (pending.empty())
            return;
        // Copied and taken off the list before it is called, so a completion that asks for another
        // refresh can add to the list without disturbing the call in progress.
        const Completion completion = pending.front();
        pending.erase(pending.begin());
        completion(requests.back().first, error);
    }

    // Keeps every refresh asked for, answered or not, so a test can count them; the completions
    // below leave their list as they are answered.
    std::vector<std::pair<Plinth::User*, std::string>> requests;
    std::vector<Completion> pending;
    std::map<std::string, std::unique_ptr<ScriptedObject>> objects;

private:
    Plinth::AsciiString m_name{"Provider_Aerie"};
};
} // namespace EconomyTest
