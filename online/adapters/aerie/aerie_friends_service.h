#pragma once

// The user's friends as the online client lists them: those who play this game, each a player the
// list keeps while the service lives. Asking for a list asks the client to refresh it; the client
// answers from its cache until that is out of date. Main thread only.

#include <map>
#include <memory>
#include <string>

#include "engine/services/leaderboard_interfaces.h"
#include "engine/services/service_interfaces.h"
#include "online/adapters/aerie/aerie_players.h"
#include "online/client/core/ref_counted.h"
#include "online/client/social/friends.h"

namespace Plinth
{
class Provider_Aerie;

class AerieFriends : public IFriends
{
public:
    AerieFriends(Aerie::StrongPtr<Aerie::Friends> friends, AeriePlayers& players);
    ~AerieFriends() override;
    AerieFriends(const AerieFriends&) = delete;
    AerieFriends& operator=(const AerieFriends&) = delete;

    int GetProductFriendCount() const override;
    IPlayer* GetProductFriend(int index) const override;

    // Once the last refresh has been answered, another.
    void Refresh();

private:
    class Listener;

    Aerie::StrongPtr<Aerie::Friends> m_friends;
    Aerie::StrongPtr<Listener> m_listener;
    AeriePlayers& m_players;
    bool m_refreshing = false;
};

class AerieFriendsService : public IFriendsService
{
public:
    explicit AerieFriendsService(Provider_Aerie* provider) : m_provider(provider) {}
    ~AerieFriendsService() override;

    const AsciiString& GetProviderName() const override;
    // Null without the user's online account.
    IFriends* GetFriendList(User* user) const override;

private:
    Provider_Aerie* m_provider;
    mutable std::map<std::string, std::unique_ptr<AerieFriends>> m_lists;
    mutable AeriePlayers m_players;
};
} // namespace Plinth
