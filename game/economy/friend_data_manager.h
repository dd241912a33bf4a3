#pragma once

#include "engine/core/delegate_event.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Plinth
{
class ICloudObject;
class IPlayer;
class User;
} // namespace Plinth

// One friend who plays this game, with the totals of their daily-event medals.
struct FriendData
{
    std::string onlineId;
    std::string displayName;
    std::string picturePath;
    // Valid while the provider's friends list lives.
    Plinth::IPlayer* player = nullptr;
    Plinth::ICloudObject* medals = nullptr;
    int32_t bronze = 0;
    int32_t silver = 0;
    int32_t gold = 0;
};

// The player's friends who play this game and their medal tables ("medals" cloud objects). At most
// every ten hours of server time it asks the online service to bring the friends' tables up to date,
// and rebuilds the list and the totals when the answer comes. The request needs a cloud service and
// a default user and the rebuild a friends service; without them nothing is asked or rebuilt and
// the list stays as it is. Main thread only.
class FriendDataManager
{
public:
    static constexpr uint64_t c_refreshSeconds = 36000;

    // Every frame: starts a refresh when one is due.
    void update();
    // The player changed: the list goes at once and the next update asks again.
    void clearAndRefreshFriendsList();
    void CloudObjectsUpdatedCallback(Plinth::User* user, const char* error);

    void refreshFriendsList();
    void updateFriendsCloudObjects();
    void refreshFriendsCloudObjects();

    const std::vector<FriendData>& GetFriends() const { return m_friends; }
    const std::vector<Plinth::ICloudObject*>& GetMedalObjects() const { return m_medalObjects; }
    bool IsRefreshNeeded() const { return m_refreshNeeded; }

    // Fired after each rebuild of the totals; nothing in the game listens yet.
    Plinth::DelegateEvent<void()> m_changed;

private:
    std::vector<FriendData> m_friends;
    std::vector<Plinth::ICloudObject*> m_medalObjects;
    int32_t m_lastRefresh = 0;
    bool m_refreshNeeded = true;
};
