// The friend list of a user: refreshed from "friends" "getAllFriends" at most once per ttl, kept in
// "friends.json" until its expiry, and read into the user's player pool.

#include "online/client/social/friends.h"

#include <cstring>

#include "online/client/client.h"
#include "online/client/net/server_time.h"
#include "online/client/platform/platform.h"
#include "online/client/user/user.h"

namespace Aerie
{

namespace
{

// Keeps one user's friend lists in memory and in a cache file, and tells the listeners how each
// request ended. Construction loads the file; Refresh then answers at once or sends a call, and
// OnRefreshReply sets the new times, records the expired tokens, rebuilds the lists and saves
// them. Update empties the lists once the expiry has passed. Times are server seconds, and the
// lists own references to their players, so they must be emptied through ReleaseLists.
// FriendsSystem holds one such object per user.
IValue* Member(IValue* object, const char* name)
{
    if (!object || !object->IsObject() || !object->HasMember(name))
        return nullptr;
    return object->GetMember(name);
}

} // namespace

Friends::Friends(Client* owner, User* user) : m_owner(owner), m_user(user)
{
    if (PlayerPoolSystem* pools = owner ? owner->GetPlayerPoolSystem() : nullptr)
        m_pool = StrongPtr<PlayerPool>::Adopt(pools->GetPlayerPool(user));
    // Comes after the pool is set, because reading the cached list looks its players up there.
    LoadCache();
}

Friends::~Friends()
{
    ReleaseLists();
    for (IFriendsListener* listener : m_listeners)
        listener->Release();
}

void Friends::AddListener(IFriendsListener* listener)
{
    // The set refuses a second add of the same listener, so one reference is held however often it
    // is added, and one RemoveListener gives it back.
    if (listener && m_listeners.insert(listener).second)
        listener->AddRef();
}

void Friends::RemoveListener(IFriendsListener* listener)
{
    if (listener && m_listeners.erase(listener) > 0)
        listener->Release();
}

// False without an owner or a time system, and `now` is then left untouched.
bool Friends::Now(uint32_t& now) const
{
    ServerTime* time = m_owner ? m_owner->GetServerTimeSystem() : nullptr;
    return time && time->GetServerTime(now);
}

void Friends::LoadCache()
{
    if (!m_owner || !m_user)
        return;
    m_file = m_owner->CreateJsonFile(m_owner->GetUserFilePath("friends.json", m_user->GetId()).c_str());
    // m_file is already set here, so SaveCache can write a first file even when there was none to
    // load.
    if (!m_file->Load())
        return;
    uint32_t now = 0;
    // Without server time the age of the file cannot be judged, so it is neither read nor cleared.
    if (!Now(now))
        return;
    IValue& data = m_file->GetData();
    IValue* ttl = Member(&data, "ttlUTC");
    IValue* expiry = Member(&data, "expiryUTC");
    m_ttlUtc = ttl ? ttl->AsUInt() : 0;
    m_expiryUtc = expiry ? expiry->AsUInt() : 0;
    // A missing expiry counts as 0 and drops the file; an expiry equal to now still holds.
    if (m_expiryUtc < now)
    {
        m_file->Clear();
        m_file->Save();
        return;
    }
    m_expiredTokens.clear();
    if (IValue* tokens = Member(&data, "expiredTokens"); tokens && tokens->IsArray())
    {
        for (uint32_t i = 0; i < tokens->Size(); ++i)
        {
            IValue* name = tokens->GetAt(i);
            if (name && name->IsString() && *name->AsString(""))
                m_expiredTokens.emplace_back(name->AsString(""));
        }
    }
    ReadFriends(data);
    // Set after ReadFriends, which clears the flag when it takes in a list.
    m_fromCache = true;
}

// The ttl must still run and the user's expired tokens must be those noted with the list, so a
// change among them lets the next Refresh send a call. Order does not matter, since matches are
// counted over all pairs: {a, b} against {b, a} gives 2 of 2 and passes, {a, b} against {a, c}
// gives 1 and fails.
bool Friends::IsCacheValid(uint32_t now)
{
    if (!(now < m_ttlUtc) || !m_user)
        return false;
    const uint32_t count = m_user->GetExpiredTokenCount();
    if (count != m_expiredTokens.size())
        return false;
    uint32_t equal = 0;
    for (const std::string& mine : m_expiredTokens)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            const char* theirs = m_user->GetExpiredToken(i);
            if (theirs && mine == theirs)
                ++equal;
        }
    }
    return equal == count;
}

void Friends::Tell(int32_t requestId, const char* message, int32_t ttl, int32_t expiry)
{
    // A callback may add or remove listeners, which would disturb a walk over the set itself, so a
    // copy holding references is walked. `keep` does the same for this object, should a callback
    // drop its last outside reference.
    std::vector<StrongPtr<IFriendsListener>> listeners;
    for (IFriendsListener* listener : m_listeners)
        listeners.emplace_back(listener);
    StrongPtr<Friends> keep(this);
    for (const StrongPtr<IFriendsListener>& listener : listeners)
        listener->OnFriendsUpdated(requestId, this, message, ttl, expiry);
}

void Friends::Refresh(int32_t* requestId)
{
    const auto id = [&] { return requestId ? *requestId : 0; };
    uint32_t now = 0;
    if (!m_owner || !m_user || !Now(now))
    {
        Tell(id(), "error", 0, 0);
        return;
    }
    if (!m_user->IsMember())
    {
        Tell(id(), "user is a guest", 0, 0);
        return;
    }
    if (IsCacheValid(now))
    {
        Tell(id(), m_fromCache ? "cache returned" : "too early to make request", static_cast<int32_t>(m_ttlUtc - now),
             static_cast<int32_t>(m_expiryUtc - now));
        return;
    }
    // Holds back further calls while this one is in flight; the reply sets the real time. Sent at
    // 1000, a Refresh at 1200 is answered without a call and one at 1300 sends again, as long as
    // the expired tokens stay the same.
    m_ttlUtc = now + 300;
    int32_t tag = 0;
    NextRequestId(&tag);
    if (requestId)
        *requestId = tag;
    IPlatform* platform = m_owner->GetPlatform();
    const char* device = platform ? platform->GetDeviceProperty(0) : nullptr;
    ServiceCall call("friends", "getAllFriends");
    call.AddParams(m_user->GetAuthTokenString(), device ? device : "");
    call.GetParams().PushBack(int32_t(1));
    call.GetParams().PushBack(m_owner->GetBuildId());
    // The hash of the last list read, empty before the first. When the reply says UP_TO_DATE,
    // OnRefreshReply keeps the lists it has.
    call.GetParams().PushBack(m_masterHash.c_str());
    call.Dispatch(m_owner, this, &Friends::OnRefreshReply, m_user.Get(), tag, 0);
}

void Friends::OnRefreshReply(ServiceCall& call, IValue* error, IValue* result)
{
    StrongPtr<Friends> keep(this);
    const int32_t tag = call.GetTag();
    if (error->IsString() && std::strcmp(error->AsString(""), "no aerie universe") == 0)
    {
        // Zero times let the next Refresh send at once, and Update takes an expiry of 0 as none,
        // so the lists are not dropped.
        m_ttlUtc = 0;
        m_expiryUtc = 0;
        Tell(tag, "no aerie universe", 0, 0);
        return;
    }
    IValue* ttlValue = call.GetReplyMember("ttl");
    IValue* expiryValue = call.GetReplyMember("expiry");
    const int32_t ttl = ttlValue && !ttlValue->IsNull() ? ttlValue->AsInt() : 300;
    int32_t expiry = expiryValue && !expiryValue->IsNull() ? expiryValue->AsInt() : 3600;
    // The list must not expire while refreshes are still held back: a ttl of 7200 with no expiry
    // given would leave 3600, which is raised to 7200.
    if (expiry < ttl)
        expiry = ttl;
    uint32_t now = 0;
    Now(now);
    m_ttlUtc = now + static_cast<uint32_t>(ttl);
    m_expiryUtc = now + static_cast<uint32_t>(expiry);
    // The times are already set, so a failed call also waits out its ttl before the next one; the
    // lists stay as they were.
    if (!error->IsNull())
    {
        Tell(tag, "response failed", ttl, expiry);
        return;
    }
    if (!m_user)
        return;
    JsonValue invalid;
    invalid.Parse("[]");
    ProcessTokenErrors(*result, invalid);
    IValue* meta = Member(result, "metaData");
    IValue* state = Member(meta, "dataState");
    const bool upToDate = state && state->IsString() && std::strcmp(state->AsString(""), "UP_TO_DATE") == 0;
    if (!upToDate)
    {
        ReadFriends(*result);
        SaveCache(*result, invalid);
    }
    Tell(tag, m_user->GetExpiredTokenCount() > 0 ? "invalid tokens" : nullptr, ttl, expiry);
}

// Rebuilds the expired tokens from the reply's errorHandler, whose member names are the tokens.
// The earlier list is copied before it is cleared, because ReportExpiredTokenChanges needs it at
// the end. Each name goes to the user, to m_expiredTokens for IsCacheValid, and to `invalid` for
// the file. A reply without an errorHandler leaves all three empty.
void Friends::ProcessTokenErrors(IValue& result, JsonValue& invalid)
{
    JsonValue earlier;
    earlier.Assign(*m_user->GetExpiredTokens());
    m_user->ClearExpiredTokens();
    m_expiredTokens.clear();
    IValue* handler = Member(&result, "errorHandler");
    if (handler && handler->IsObject())
    {
        for (uint32_t i = 0; i < handler->Size(); ++i)
        {
            IValue* name = handler->GetMemberName(i);
            IValue* entry = handler->GetMemberAt(i);
            IValue* flag = Member(entry, "ERROR_INVALID_TOKEN");
            if (!name || !name->IsString() || !flag || flag->IsNull() || !*name->AsString(""))
                continue;
            m_user->MarkTokenExpired(name->AsString(""));
            m_expiredTokens.emplace_back(name->AsString(""));
            invalid.PushBack(name->AsString(""));
        }
    }
    m_user->ReportExpiredTokenChanges(earlier);
}

void Friends::ReleaseLists()
{
    for (std::vector<Player*>& list : m_lists)
    {
        for (Player* player : list)
            player->Release();
        list.clear();
    }
}

void Friends::ReadFriends(IValue& object)
{
    IValue* data = Member(&object, "data");
    IValue* meta = Member(&object, "metaData");
    IValue* hash = Member(meta, "masterHash");
    // Checked before anything changes, so a malformed object leaves the earlier lists and hash in
    // place.
    if (!data || !data->IsArray() || !meta || !meta->IsObject() || !hash || !hash->IsString())
        return;
    m_masterHash = hash->AsString("");
    ReleaseLists();
    m_fromCache = false;
    for (uint32_t i = 0; i < data->Size(); ++i)
    {
        IValue* element = data->GetAt(i);
        if (!element || !element->IsObject())
            continue;
        IValue* id = Member(element, "aerieId");
        // A record without the service's id could never be found again in the pool.
        if (!id || !id->IsString())
            continue;
        StrongPtr<Player> player =
            m_pool ? StrongPtr<Player>::Adopt(m_pool->GetPlayer("aerieId", id->AsString(""))) : StrongPtr<Player>();
        if (!player)
            player = StrongPtr<Player>(new Player(m_owner));
        // Read before the player is added, since a newly made one has no id to be found by until
        // then.
        player->ReadFromJson(*element);
        if (m_pool)
            m_pool->AddPlayer(player.Get());
        const int32_t side = player->IsPlayingProduct() ? FriendList_Product : FriendList_NonProduct;
        // One reference per list: the player sits in FriendList_All and in one of the other two,
        // and ReleaseLists releases it once from each.
        player->AddRef();
        m_lists[FriendList_All].push_back(player.Get());
        player->AddRef();
        m_lists[side].push_back(player.Get());
    }
}

void Friends::SaveCache(IValue& result, const JsonValue& invalid)
{
    if (!m_file)
        return;
    JsonValue copy;
    // The reply is copied so that adding the times and tokens does not alter it; these are the
    // members LoadCache reads back.
    copy.Assign(result);
    if (!copy.IsObject())
        copy.Parse("{}");
    copy["ttlUTC"] = m_ttlUtc;
    copy["expiryUTC"] = m_expiryUtc;
    copy["expiredTokens"].Assign(invalid);
    m_file->Clear();
    m_file->Save();
    m_file->GetData().Assign(copy);
    m_file->Save();
}

void Friends::Update()
{
    uint32_t now = 0;
    // An expiry of 0 means there is nothing to expire. The line that zeroes it at the end makes
    // this happen once per expiry, until a reply sets a new one.
    if (!Now(now) || m_expiryUtc == 0 || !(m_expiryUtc < now))
        return;
    ReleaseLists();
    std::vector<StrongPtr<IFriendsListener>> listeners;
    for (IFriendsListener* listener : m_listeners)
        listeners.emplace_back(listener);
    for (const StrongPtr<IFriendsListener>& listener : listeners)
        listener->OnFriendsExpired(this);
    m_expiryUtc = 0;
}

std::vector<Player*>* Friends::List(int32_t list)
{
    return list >= 0 && list < 3 ? &m_lists[list] : nullptr;
}

const std::vector<Player*>* Friends::List(int32_t list) const
{
    return list >= 0 && list < 3 ? &m_lists[list] : nullptr;
}

uint32_t Friends::GetFriendCount(int32_t list) const
{
    const std::vector<Player*>* players = List(list);
    return players ? static_cast<uint32_t>(players->size()) : 0;
}

Player* Friends::GetPlayer(const char* provider, const char* id) const
{
    // Searches the user's whole pool, so the player found need not be a friend.
    return m_pool ? m_pool->GetPlayer(provider, id) : nullptr;
}

Player* Friends::GetFriend(uint32_t index, int32_t list) const
{
    const std::vector<Player*>* players = List(list);
    if (!players || index >= players->size())
        return nullptr;
    (*players)[index]->AddRef();
    return (*players)[index];
}

FriendsSystem::~FriendsSystem()
{
    for (auto& [user, friends] : m_friends)
        friends->Release();
}

Friends* FriendsSystem::GetFriends(User* user)
{
    if (!user)
        return nullptr;
    auto found = m_friends.find(user);
    if (found == m_friends.end())
    {
        // The map keeps one reference until the system is destroyed, and the caller gets another
        // below. The new object holds its user, so the plain pointer used as key stays valid as
        // long as the entry.
        Friends* friends = new Friends(m_owner, user);
        friends->AddRef();
        found = m_friends.emplace(user, friends).first;
    }
    found->second->AddRef();
    return found->second;
}

} // namespace Aerie
