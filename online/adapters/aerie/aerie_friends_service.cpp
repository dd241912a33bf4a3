/*
 * Shows the client's friends lists as engine lists, one per local user, made on first request and
 * kept until the service goes. Each request also starts a refresh, so the list returned may still
 * be empty or old and fills in once the client has answered. Players are wrapped through a store
 * shared by all lists.
 */
#include "online/adapters/aerie/aerie_friends_service.h"

#include "engine/services/user.h"
#include "online/adapters/aerie/provider_aerie.h"
#include "online/client/client.h"

namespace Plinth
{
class AerieFriends::Listener : public Aerie::IFriendsListener
{
public:
    explicit Listener(AerieFriends* list) : m_list(list) {}
    void OnFriendsUpdated(int32_t, Aerie::Friends*, const char*, int32_t, int32_t) override
    {
        // The status is not looked at: a failed refresh clears the flag too, so the next request
        // can try again.
        if (m_list != nullptr)
            m_list->m_refreshing = false;
    }
    void Detach() { m_list = nullptr; }

private:
    AerieFriends* m_list;
};

AerieFriends::AerieFriends(Aerie::StrongPtr<Aerie::Friends> friends, AeriePlayers& players)
    : m_friends(std::move(friends)), m_listener(new Listener(this)), m_players(players)
{
    m_friends->AddListener(m_listener.Get());
}

AerieFriends::~AerieFriends()
{
    // Detached first, so a listener the client still holds cannot reach the destroyed list.
    m_listener->Detach();
    m_friends->RemoveListener(m_listener.Get());
}

int AerieFriends::GetProductFriendCount() const
{
    return static_cast<int>(m_friends->GetFriendCount(Aerie::FriendList_Product));
}

IPlayer* AerieFriends::GetProductFriend(int index) const
{
    if (index < 0)
        return nullptr;
    // Adopt takes over the reference GetFriend returns instead of adding another, which would leak
    // the player.
    const Aerie::StrongPtr<Aerie::Player> player = Aerie::StrongPtr<Aerie::Player>::Adopt(
        m_friends->GetFriend(static_cast<uint32_t>(index), Aerie::FriendList_Product));
    return m_players.Wrap(player.Get());
}

void AerieFriends::Refresh()
{
    if (m_refreshing)
        return;
    // The client may answer inside the call (a guest, a list still fresh).
    m_refreshing = true;
    m_friends->Refresh(nullptr);
}

AerieFriendsService::~AerieFriendsService()
{
    // The lists let go of the client's before the players they show.
    m_lists.clear();
}

const AsciiString& AerieFriendsService::GetProviderName() const
{
    return AerieProviderName();
}

IFriends* AerieFriendsService::GetFriendList(User* user) const
{
    Aerie::Client* client = m_provider->GetClient();
    Aerie::FriendsSystem* system = client != nullptr ? client->GetFriendSystem() : nullptr;
    const Aerie::StrongPtr<Aerie::User> aerieUser = m_provider->AerieUserOf(user);
    if (system == nullptr || aerieUser.Get() == nullptr)
        return nullptr;
    // Creates an empty entry for a new user; if the client has no list to give, the entry stays
    // empty and the next request tries again.
    std::unique_ptr<AerieFriends>& list = m_lists[user->GetLocalGUID()];
    if (list == nullptr)
    {
        Aerie::StrongPtr<Aerie::Friends> friends =
            Aerie::StrongPtr<Aerie::Friends>::Adopt(system->GetFriends(aerieUser.Get()));
        if (friends.Get() == nullptr)
            return nullptr;
        list = std::make_unique<AerieFriends>(std::move(friends), m_players);
    }
    list->Refresh();
    return list.get();
}
} // namespace Plinth
