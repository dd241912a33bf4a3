#pragma once

// The signed-in player's friends on the game network, as a friends list per network id. Photos
// are written as PNG files under "<caches>/gamecenter/photos/", named by the SHA-1 of the player's
// id, so that no id names a file. Every delegate is called on the main thread.

#include "engine/platform/kits/gamekit/game_kit.h"
#include "engine/services/leaderboard_interfaces.h"
#include "engine/services/providers/gamecenter/provider_gamecenter.h"
#include "engine/services/service_interfaces.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Plinth
{
class Player_GameCenter : public IPlayer
{
public:
    static constexpr const char* c_idName = "gameCenter";

    explicit Player_GameCenter(const Kits::GameKit::Player& player) : m_player(player) {}

    // The player id under "gameCenter"; null under any other id name.
    const char* GetId(const char* idName) const override;
    const char* GetDisplayName() const override { return m_player.displayName.c_str(); }
    const char* GetProfileImage() const override { return m_photoPath.c_str(); }
    void LoadProfileImage(const Delegate2<void, IPlayer*, const char*>& completion, bool force) override;
    bool IsDownloadingProfileImage() const override { return m_downloading; }
    bool HasDownloadedProfileImage() const override { return m_downloaded; }
    unsigned int GetLinkedProviderCount() const override { return 1; }
    const char* GetLinkedProvider(unsigned int) const override { return c_idName; }
    bool IsPlayingProduct() const override { return true; }

    // Where the photo of a player id is kept.
    static std::string PhotoPath(const std::string& playerId);

private:
    Kits::GameKit::Player m_player;
    bool m_downloading = false;
    bool m_downloaded = false;
    std::string m_photoPath;
    Delegate2<void, IPlayer*, const char*> m_completion;
    GameCenter::Lifetime m_lifetime;
};

class Friends_GameCenter : public IFriends
{
public:
    Friends_GameCenter(User* user, std::string id) : m_user(user), m_id(std::move(id)) {}
    ~Friends_GameCenter() override { ClearFriends(); }

    // Loads the friends again; friends already in the list stay, new ones are added.
    void UpdateFriends(const UpdateDelegate& delegate) override;
    int GetGlobalFriendCount() const override { return static_cast<int>(m_players.size()); }
    // The network does not tell which friends play this game.
    int GetProductFriendCount() const override { return 0; }
    int GetNonProductFriendCount() const override { return 0; }
    IPlayer* GetGlobalFriend(unsigned int index) const override
    {
        return index < m_players.size() ? m_players[index].get() : nullptr;
    }
    IPlayer* GetProductFriend(int) const override { return nullptr; }
    IPlayer* GetNonProductFriend(unsigned int) const override { return nullptr; }
    IPlayer* GetFriendWithId(const char* idName, const char* id) const override;
    User* GetUser() const override { return m_user; }

    void ClearFriends() { m_players.clear(); }

private:
    User* m_user;
    std::string m_id;
    UpdateDelegate m_delegate;
    std::vector<std::unique_ptr<Player_GameCenter>> m_players;
    GameCenter::Lifetime m_lifetime;
};

class FriendsService_GameCenter : public IFriendsService
{
public:
    explicit FriendsService_GameCenter(Provider_GameCenter* provider) : m_provider(provider) {}

    const AsciiString& GetProviderName() const override { return GameCenter::ProviderName(); }
    const AsciiString& ServiceName() const override { return GetServiceName(); }
    // One list per network id, kept with the first user it was asked for; null for a user without
    // a network id.
    IFriends* GetFriendList(User* user) const override;

private:
    [[maybe_unused]] Provider_GameCenter* m_provider;
    mutable std::map<std::string, std::unique_ptr<Friends_GameCenter>> m_lists;
};
} // namespace Plinth
