/*
 * Keeps the player's product friends together with medal totals summed from each friend's "medals"
 * cloud object. A regular update() asks the cloud service for those objects once the refresh
 * interval has passed or a refresh was requested. The answer arrives in a callback, which rebuilds
 * the friend list, then sums the medals and announces the change. Services are looked up at each
 * use, and a step that lacks one ends early.
 */
#include "game/economy/friend_data_manager.h"

#include "engine/services/cloud_object.h"
#include "engine/services/leaderboard_interfaces.h"
#include "engine/services/service_interfaces.h"
#include "engine/services/service_manager.h"
#include "engine/core/value_handles.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <strings.h>

namespace
{
const char* const c_medalsObject = "medals";

// The reliable server time; 0 while the time service does not vouch for it, or without one.
uint64_t ReliableServerTime()
{
    const Plinth::ITimeService* time =
        Plinth::ServiceManager::GetInstance()->GetService<Plinth::ITimeService>(static_cast<const char*>(nullptr));
    return time != nullptr && time->IsReliable() ? time->GetTime() : 0;
}

Plinth::ICloudService* CloudService()
{
    return Plinth::ServiceManager::GetInstance()->GetService<Plinth::ICloudService>(static_cast<const char*>(nullptr));
}

Plinth::IFriendsService* FriendsService()
{
    return Plinth::ServiceManager::GetInstance()->GetService<Plinth::IFriendsService>(
        static_cast<const char*>(nullptr));
}

// Lets a friend without an id, name or picture stay in the list with an empty text.
const char* TextOrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

// A friend's object is outside data: only whole numbers count, and a total stops at the limits of
// its 32 bits instead of wrapping.
void AddMedals(const Plinth::SmartConstValue& value, int32_t& total)
{
    if (!value.IsNumber() || value.GetPtr() == nullptr)
        return;
    // Infinity equals its own floor, so the finite test is needed beside the whole-number one; 2.5
    // fails the latter and adds nothing. The clamp comes before the cast because casting a double
    // beyond the integer's range is undefined. The sum is made in 64 bits: 2147483647 plus 5 gives
    // 2147483652, which is stored as 2147483647.
    const double number = value.GetPtr()->AsDouble(0.0);
    if (!std::isfinite(number) || number != std::floor(number))
        return;
    const double bounded = std::clamp(number, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX));
    const int64_t sum = static_cast<int64_t>(total) + static_cast<int64_t>(bounded);
    total = static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}
} // namespace

void FriendDataManager::update()
{
    // With no reliable time this is 0. After a refresh at 1000 the difference then wraps to just
    // under 2^64 and one request goes out; that stores 0, so the next difference is 0 and the
    // requests do not repeat.
    const uint64_t now = ReliableServerTime();
    // Unsigned, so a clock that went back also counts as due.
    if (now - static_cast<uint64_t>(static_cast<int64_t>(m_lastRefresh)) >= c_refreshSeconds)
        m_refreshNeeded = true;
    if (!m_refreshNeeded)
        return;
    // Returning here leaves the request flag set, so a later update tries again once the service
    // and the user exist.
    Plinth::ICloudService* cloud = CloudService();
    Plinth::User* user = Plinth::ServiceManager::GetDefaultUser();
    if (cloud == nullptr || user == nullptr)
        return;
    // Cleared first: a service that answers inside the call may already ask for the next one.
    m_refreshNeeded = false;
    // Counted from the request, not the answer: a failed answer is not retried until the interval
    // passes or the list is cleared.
    m_lastRefresh = static_cast<int32_t>(now);
    cloud->UpdateProductFriendsObjects(
        user, c_medalsObject,
        Plinth::Delegate2<void, Plinth::User*, const char*>(this, &FriendDataManager::CloudObjectsUpdatedCallback));
}

void FriendDataManager::clearAndRefreshFriendsList()
{
    // The list stays empty until a later update has sent the request and its answer has come back;
    // listeners are not told of the clearing.
    m_friends.clear();
    m_medalObjects.clear();
    m_refreshNeeded = true;
}

void FriendDataManager::CloudObjectsUpdatedCallback(Plinth::User*, const char* error)
{
    // "invalid tokens", in upper or lower case, is treated like success. Other errors keep the
    // present list and totals.
    if (error != nullptr && strcasecmp(error, "invalid tokens") != 0)
        return;
    if (FriendsService() == nullptr)
        return;
    // The list comes first, since the totals are written into its entries.
    refreshFriendsList();
    refreshFriendsCloudObjects();
}

void FriendDataManager::refreshFriendsList()
{
    Plinth::IFriendsService* friendsService = FriendsService();
    Plinth::ICloudService* cloud = CloudService();
    Plinth::User* user = Plinth::ServiceManager::GetDefaultUser();
    if (friendsService == nullptr || cloud == nullptr || user == nullptr)
        return;
    // Cleared only after the checks above, so a missing service or user keeps the old list, while
    // a null friend list empties it.
    m_friends.clear();
    m_medalObjects.clear();
    const Plinth::IFriends* friends = friendsService->GetFriendList(user);
    const int count = friends != nullptr ? friends->GetProductFriendCount() : 0;
    for (int i = 0; i < count; ++i)
    {
        Plinth::IPlayer* player = friends->GetProductFriend(i);
        if (player == nullptr)
            continue;
        FriendData data;
        data.player = player;
        data.onlineId = TextOrEmpty(player->GetId("aerieId"));
        data.displayName = TextOrEmpty(player->GetDisplayName());
        data.picturePath = TextOrEmpty(player->GetProfileImage());
        // May be null; the friend is still listed, and both later passes skip the entry.
        data.medals = cloud->GetFriendObject(user, player, c_medalsObject);
        m_friends.push_back(std::move(data));
    }
    updateFriendsCloudObjects();
}

void FriendDataManager::updateFriendsCloudObjects()
{
    m_medalObjects.clear();
    for (const FriendData& data : m_friends)
    {
        // Nulls are left out, so positions here need not match those in the friend list.
        if (data.medals != nullptr)
            m_medalObjects.push_back(data.medals);
    }
}

void FriendDataManager::refreshFriendsCloudObjects()
{
    for (FriendData& data : m_friends)
    {
        if (data.medals == nullptr)
            continue;
        // Zeroed first, so summing the same entry again does not double its totals.
        data.bronze = data.silver = data.gold = 0;
        const Plinth::SmartConstValue table = data.medals->GetValue();
        const int events = table.IsObject() ? table.GetMemberCount() : 0;
        for (int i = 0; i < events; ++i)
        {
            const Plinth::SmartConstValue event = table.GetMemberAt(static_cast<unsigned>(i));
            if (event.IsObject())
            {
                AddMedals(event["b"], data.bronze);
                AddMedals(event["s"], data.silver);
                AddMedals(event["g"], data.gold);
                continue;
            }
            // Tables written by older builds keep each medal as a member of its own, "key.b".
            const std::string name = table.GetMemberName(static_cast<unsigned>(i)).AsString("");
            // For "FrGe.b" the dot is at 4 and the size is 6, so the name passes and the medal is
            // 'b'; ".b" and "FrGe.bb" are skipped. Searching from the end allows dots within the
            // key. If the table also holds "FrGe" as an object, that object supplies the counts,
            // and adding this member would count them twice.
            const size_t dot = name.rfind('.');
            if (dot == std::string::npos || dot == 0 || dot + 2 != name.size() ||
                table[name.substr(0, dot).c_str()].IsObject())
                continue;
            const char medal = name[dot + 1];
            if (medal == 'b')
                AddMedals(event, data.bronze);
            else if (medal == 's')
                AddMedals(event, data.silver);
            else if (medal == 'g')
                AddMedals(event, data.gold);
        }
    }
    // Sent after the last total is in, so listeners do not see half-summed friends; it is sent
    // even when nothing differs.
    m_changed.Dispatch();
}
