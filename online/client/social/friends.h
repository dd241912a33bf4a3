#pragma once

// A user's friends: the "friends" service's list, cached in "friends.json" in the user's folder,
// split into those who play this product and those who do not, every friend a record of the
// user's player pool.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "online/client/core/ref_counted.h"
#include "online/client/files/json_file.h"
#include "online/client/json/json_value.h"
#include "online/client/social/player.h"
#include "online/client/transport/service_call.h"

namespace Aerie
{

class Client;
class Friends;
class User;

class IFriendsListener : public RefCounted
{
public:
    virtual void OnFriendsUpdated(int32_t requestId, Friends* friends, const char* message, int32_t ttl,
                                  int32_t expiry) = 0;
    virtual void OnFriendsExpired(Friends*) {}
};

enum FriendList : int32_t
{
    FriendList_All = 0,
    FriendList_Product = 1,
    FriendList_NonProduct = 2,
};

class Friends : public RefCounted
{
public:
    Friends(Client* owner, User* user);
    ~Friends() override;
    Friends(const Friends&) = delete;
    Friends& operator=(const Friends&) = delete;

    void AddListener(IFriendsListener* listener);
    void RemoveListener(IFriendsListener* listener);
    void SetUserData(void* data) { m_hostData = data; }
    void* GetUserData() const { return m_hostData; }

    // Drops the lists once they have expired.
    void Update();
    User* GetUser() const { return m_user.Get(); }
    // Every message of this call carries the value `requestId` holds (the new call's id when one
    // is sent).
    void Refresh(int32_t* requestId);
    uint32_t GetFriendCount(int32_t list) const;
    // With a reference added, or null.
    Player* GetPlayer(const char* provider, const char* id) const;
    Player* GetFriend(uint32_t index, int32_t list) const;

    bool IsCacheValid(uint32_t now);
    const char* GetMasterHash() const { return m_masterHash.c_str(); }
    bool IsFromCache() const { return m_fromCache; }
    uint32_t GetTtlUtc() const { return m_ttlUtc; }
    uint32_t GetExpiryUtc() const { return m_expiryUtc; }
    void OnRefreshReply(ServiceCall& call, IValue* error, IValue* result);

private:
    void LoadCache();
    bool Now(uint32_t& now) const;
    void Tell(int32_t requestId, const char* message, int32_t ttl, int32_t expiry);
    void ProcessTokenErrors(IValue& result, JsonValue& invalid);
    void ReadFriends(IValue& object);
    void SaveCache(IValue& result, const JsonValue& invalid);
    void ReleaseLists();
    std::vector<Player*>* List(int32_t list);
    const std::vector<Player*>* List(int32_t list) const;

    std::set<IFriendsListener*> m_listeners;
    void* m_hostData = nullptr;
    Client* m_owner;
    StrongPtr<User> m_user;
    StrongPtr<PlayerPool> m_pool;
    StrongPtr<EncryptedJsonFile> m_file;
    std::string m_masterHash;
    std::vector<Player*> m_lists[3];
    uint32_t m_expiryUtc = 0;
    uint32_t m_ttlUtc = 0;
    std::vector<std::string> m_expiredTokens;
    bool m_fromCache = false;
};

class FriendsSystem : public RefCounted
{
public:
    explicit FriendsSystem(Client* owner) : m_owner(owner) {}
    ~FriendsSystem() override;
    FriendsSystem(const FriendsSystem&) = delete;
    FriendsSystem& operator=(const FriendsSystem&) = delete;

    // Made (from its cache) on first request; null for a null user. With a reference added.
    Friends* GetFriends(User* user);
    void Initialise() {}

private:
    Client* m_owner;
    std::map<User*, Friends*> m_friends;
};

} // namespace Aerie
