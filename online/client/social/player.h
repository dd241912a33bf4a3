#pragma once

// Other people as the client knows them: the record of one player, filled from the service's
// player objects, and one pool per user that keeps a single shared record per player, found by
// any of the player's provider ids.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "online/client/core/ref_counted.h"
#include "online/client/json/ivalue.h"

namespace Aerie
{

class Client;
class Player;
class User;

class IPlayerListener : public RefCounted
{
public:
    virtual void OnProfileImageUpdated(Player* player) = 0;
};

class Player : public RefCounted
{
public:
    explicit Player(Client* owner);
    // Either text may be null (league members come with only these two).
    Player(Client* owner, const char* aerieId, const char* displayName);
    ~Player() override;
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    void AddListener(IPlayerListener* listener);
    void RemoveListener(IPlayerListener* listener);
    void SetUserData(void* data) { m_hostData = data; }
    void* GetUserData() const { return m_hostData; }

    // Null for a provider without an id (or a null provider).
    const char* GetId(const char* provider) const;
    const char* GetDisplayName() const { return m_displayName.c_str(); }
    uint32_t GetLinkedProviderCount() const { return static_cast<uint32_t>(m_linkedProviders.size()); }
    const char* GetLinkedProvider(uint32_t index) const;
    const char* GetProviderFirstName(const char* provider) const;
    const char* GetProviderLastName(const char* provider) const;
    bool IsPlayingProduct() const { return m_playsProduct; }
    const char* GetProfileImageUrl() const { return m_profileImageUrl.c_str(); }
    const std::map<std::string, std::string>& GetIds() const { return m_ids; }

    // Members absent or of another type leave their field as it was; the linked providers are
    // always listed anew.
    void ReadFromJson(IValue& object);
    // Only a non-empty name replaces the one held.
    void SetDisplayName(const char* name);
    // Every id of the other record, then its display name, even an empty one.
    void MergeFrom(const Player& other);
    void SetId(const char* provider, const char* id);

    // The local file of the player's picture (downloaded or not), or null without a picture cache.
    const char* GetProfileImage();
    // Fetches the picture (again when forced or not fresh) and tells the listeners once it is in.
    void LoadProfileImage(bool force);
    bool IsDownloadingProfileImage() const { return m_loadingPicture; }
    bool HasDownloadedProfileImage();
    void OnProfileImageLoaded(int32_t status);

private:
    void TellPictureUpdated();

    std::set<IPlayerListener*> m_listeners;
    void* m_hostData = nullptr;
    Client* m_owner;
    std::map<std::string, std::string> m_ids;
    std::map<std::string, std::pair<std::string, std::string>> m_names;
    std::vector<std::string> m_linkedProviders;
    std::string m_displayName;
    std::string m_profileImageUrl;
    bool m_playsProduct = false;
    std::string m_picturePath;
    bool m_loadingPicture = false;
};

class PlayerPool : public RefCounted
{
public:
    PlayerPool() = default;
    ~PlayerPool() override;
    PlayerPool(const PlayerPool&) = delete;
    PlayerPool& operator=(const PlayerPool&) = delete;

    // With a reference added, or null.
    Player* GetPlayer(const char* provider, const char* id) const;
    // A record whose aerieId is pooled already is merged into the pooled one, which stays.
    void AddPlayer(Player* player);
    // Lets go of the players nobody but the pool holds.
    void Purge();
    size_t GetIndexedCount() const;

private:
    // provider -> id -> player, each entry holding a reference.
    std::map<std::string, std::map<std::string, Player*>> m_indexes;
};

class PlayerPoolSystem : public RefCounted
{
public:
    explicit PlayerPoolSystem(Client* owner) : m_owner(owner) {}
    ~PlayerPoolSystem() override;
    PlayerPoolSystem(const PlayerPoolSystem&) = delete;
    PlayerPoolSystem& operator=(const PlayerPoolSystem&) = delete;

    // Null for a null user; made on first request. With a reference added.
    PlayerPool* GetPlayerPool(User* user);
    void Initialise() {}
    // The pooled record of the user takes the user's current display name.
    void UpdateUserPlayer(User* user);

private:
    Client* m_owner;
    std::map<User*, std::pair<User*, PlayerPool*>> m_pools;
};

} // namespace Aerie
