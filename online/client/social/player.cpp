// Player records and the per-user pools that share them.

#include "online/client/social/player.h"

#include "online/client/client.h"
#include "online/client/social/profile_pictures.h"
#include "online/client/user/user.h"

namespace Aerie
{

namespace
{

// Building a std::string from a null pointer is undefined, so null becomes the empty text before
// it is stored.
const char* Text(const char* text)
{
    return text ? text : "";
}

// The caller makes sure that the value is an object.
IValue* Member(IValue& object, const char* name)
{
    return object.HasMember(name) ? object.GetMember(name) : nullptr;
}

} // namespace

Player::Player(Client* owner) : m_owner(owner) {}

Player::Player(Client* owner, const char* aerieId, const char* displayName) : m_owner(owner)
{
    if (aerieId)
        m_ids["aerieId"] = aerieId;
    if (displayName)
        m_displayName = displayName;
}

Player::~Player()
{
    for (IPlayerListener* listener : m_listeners)
        listener->Release();
}

void Player::AddListener(IPlayerListener* listener)
{
    // The set refuses duplicates, and only a real insertion takes a reference. However often a
    // listener is added, one removal or the destructor balances it.
    if (listener && m_listeners.insert(listener).second)
        listener->AddRef();
}

void Player::RemoveListener(IPlayerListener* listener)
{
    if (listener && m_listeners.erase(listener) > 0)
        listener->Release();
}

const char* Player::GetId(const char* provider) const
{
    // The lookup builds a std::string key from the pointer, so null has to be turned away first.
    if (!provider)
        return nullptr;
    const auto found = m_ids.find(provider);
    return found == m_ids.end() ? nullptr : found->second.c_str();
}

const char* Player::GetLinkedProvider(uint32_t index) const
{
    return index < m_linkedProviders.size() ? m_linkedProviders[index].c_str() : nullptr;
}

const char* Player::GetProviderFirstName(const char* provider) const
{
    if (!provider)
        return nullptr;
    const auto found = m_names.find(provider);
    return found == m_names.end() ? nullptr : found->second.first.c_str();
}

const char* Player::GetProviderLastName(const char* provider) const
{
    if (!provider)
        return nullptr;
    const auto found = m_names.find(provider);
    return found == m_names.end() ? nullptr : found->second.second.c_str();
}

void Player::ReadFromJson(IValue& object)
{
    if (!object.IsObject())
        return;
    if (IValue* id = Member(object, "aerieId"); id && id->IsString())
        m_ids["aerieId"] = Text(id->AsString());
    if (IValue* name = Member(object, "displayName"); name && name->IsString())
        m_displayName = Text(name->AsString());
    if (IValue* image = Member(object, "profileImage"); image && image->IsString())
        m_profileImageUrl = Text(image->AsString());
    // Only the list of names starts afresh. m_ids is not cleared, so an id read earlier stays
    // until another value for the same provider overwrites it.
    m_linkedProviders.clear();
    if (IValue* linked = Member(object, "linkedProviders"); linked && linked->IsObject())
    {
        for (uint32_t i = 0; i < linked->Size(); ++i)
        {
            IValue* provider = linked->GetMemberName(i);
            IValue* id = linked->GetMemberAt(i);
            if (!provider || !provider->IsString() || !id || !id->IsString())
                continue;
            m_linkedProviders.emplace_back(Text(provider->AsString()));
            m_ids[m_linkedProviders.back()] = Text(id->AsString());
        }
    }
    if (IValue* details = Member(object, "provDetails"); details && details->IsObject())
    {
        for (uint32_t i = 0; i < details->Size(); ++i)
        {
            IValue* provider = details->GetMemberName(i);
            IValue* entry = details->GetMemberAt(i);
            if (!provider || !entry || !entry->IsObject())
                continue;
            IValue* first = Member(*entry, "firstName");
            IValue* last = Member(*entry, "lastName");
            // Both names are replaced together: an entry with only "firstName": "Ann" stores
            // {"Ann", ""}, even if a last name was held before.
            m_names[Text(provider->AsString())] = {first ? Text(first->AsString("")) : "",
                                                   last ? Text(last->AsString("")) : ""};
        }
    }
    if (IValue* plays = Member(object, "pF"); plays && plays->IsNumber())
        m_playsProduct = plays->AsInt() != 0;
}

void Player::SetDisplayName(const char* name)
{
    if (name && *name)
        m_displayName = name;
}

void Player::MergeFrom(const Player& other)
{
    // Ids that only this record has are kept; for a provider known to both, the other record wins.
    for (const auto& [provider, id] : other.m_ids)
        m_ids[provider] = id;
    m_displayName = other.m_displayName;
}

void Player::SetId(const char* provider, const char* id)
{
    if (provider && id)
        m_ids[provider] = id;
}

const char* Player::GetProfileImage()
{
    // The path is asked for once and then kept until OnProfileImageLoaded clears it. The returned
    // pointer refers to that member, so it should not be held across a load.
    if (m_picturePath.empty())
    {
        ProfilePictureCache* cache = m_owner ? m_owner->GetProfilePictureCache() : nullptr;
        if (cache)
            m_picturePath = cache->GetPlayerPicturePath(this);
    }
    return m_picturePath.empty() ? nullptr : m_picturePath.c_str();
}

bool Player::HasDownloadedProfileImage()
{
    ProfilePictureCache* cache = m_owner ? m_owner->GetProfilePictureCache() : nullptr;
    return cache && cache->IsPlayerPictureFresh(this);
}

void Player::TellPictureUpdated()
{
    // A listener may add or remove listeners during its call, which could invalidate an iterator
    // into m_listeners. The copy avoids that, and its references keep each listener alive until it
    // has been called.
    std::vector<StrongPtr<IPlayerListener>> listeners;
    for (IPlayerListener* listener : m_listeners)
        listeners.emplace_back(listener);
    // A listener may also let go of the last outside reference to this player; this one holds it
    // until the loop ends.
    StrongPtr<Player> keep(this);
    for (const StrongPtr<IPlayerListener>& listener : listeners)
        listener->OnProfileImageUpdated(this);
}

void Player::LoadProfileImage(bool force)
{
    if (m_loadingPicture)
        return;
    // Without an address there is nothing to fetch, but the listeners are told all the same, so a
    // host waiting for the call is not left hanging.
    if (m_profileImageUrl.empty())
    {
        m_loadingPicture = false;
        TellPictureUpdated();
        return;
    }
    if (!force && HasDownloadedProfileImage())
    {
        TellPictureUpdated();
        return;
    }
    ProfilePictureCache* cache = m_owner ? m_owner->GetProfilePictureCache() : nullptr;
    if (!cache)
        return;
    // Set before the request goes out: if the callback ran within the call, setting it afterwards
    // would leave the player loading for good.
    m_loadingPicture = true;
    StrongPtr<Player> keep(this);
    // The callback owns a reference through keep, so the player outlives the request even if
    // everyone else drops it.
    cache->GetPlayerPicture(this, "aerie", false, force, nullptr,
                            [keep](int32_t status, const char*, uint32_t) { keep->OnProfileImageLoaded(status); });
}

void Player::OnProfileImageLoaded(int32_t status)
{
    // Cleared ahead of the status check and the listeners, so every outcome ends the loading state
    // and a listener can start another load at once.
    m_loadingPicture = false;
    if (status == 2)
        return;
    // Dropped before the listeners hear of it, so a GetProfileImage call from one of them asks the
    // cache for the path again.
    m_picturePath.clear();
    TellPictureUpdated();
}

PlayerPool::~PlayerPool()
{
    for (auto& [provider, index] : m_indexes)
    {
        // Each entry has its own reference, so a player filed under three providers is released
        // three times.
        for (auto& [id, player] : index)
            player->Release();
    }
}

Player* PlayerPool::GetPlayer(const char* provider, const char* id) const
{
    if (!provider || !id)
        return nullptr;
    const auto index = m_indexes.find(provider);
    if (index == m_indexes.end())
        return nullptr;
    const auto found = index->second.find(id);
    if (found == index->second.end())
        return nullptr;
    found->second->AddRef();
    return found->second;
}

void PlayerPool::AddPlayer(Player* player)
{
    if (!player)
        return;
    if (const char* aerieId = player->GetId("aerieId"))
    {
        StrongPtr<Player> pooled = StrongPtr<Player>::Adopt(GetPlayer("aerieId", aerieId));
        if (pooled)
        {
            // Adding the pooled record itself again changes nothing. Another record with the same
            // aerieId only passes on its ids and name, and callers holding the pooled one see
            // them.
            if (pooled.Get() != player)
                pooled->MergeFrom(*player);
            return;
        }
    }
    for (const auto& [provider, id] : player->GetIds())
    {
        // A missing entry is created here as a null pointer, which the check below tells apart
        // from one that has to be released.
        Player*& slot = m_indexes[provider][id];
        // Taken before the old entry is released, because both may be the same player: a record
        // without an aerieId added twice could otherwise reach zero and be destroyed while in use.
        player->AddRef();
        if (slot)
            slot->Release();
        slot = player;
    }
}

void PlayerPool::Purge()
{
    const int32_t indexes = static_cast<int32_t>(m_indexes.size());
    for (auto& [provider, index] : m_indexes)
    {
        for (auto it = index.begin(); it != index.end();)
        {
            if (it->second->GetRefCount() <= indexes)
            {
                // Released while the iterator still points at the entry; erase then returns the
                // next one to look at.
                it->second->Release();
                it = index.erase(it);
            }
            else
                ++it;
        }
    }
}

size_t PlayerPool::GetIndexedCount() const
{
    // Counts entries, not players: one player with two provider ids counts as two.
    size_t count = 0;
    for (const auto& [provider, index] : m_indexes)
        count += index.size();
    return count;
}

PlayerPoolSystem::~PlayerPoolSystem()
{
    for (auto& [key, entry] : m_pools)
    {
        entry.second->Release();
        entry.first->Release();
    }
}

PlayerPool* PlayerPoolSystem::GetPlayerPool(User* user)
{
    if (!user)
        return nullptr;
    auto found = m_pools.find(user);
    if (found == m_pools.end())
    {
        // The map is keyed by address. Holding the user keeps that address from being reused by
        // another user, who would then get this pool.
        user->AddRef();
        PlayerPool* pool = new PlayerPool();
        pool->AddRef();
        found = m_pools.emplace(user, std::make_pair(user, pool)).first;
    }
    // This reference is the caller's; the one taken when the pool was made belongs to the map.
    found->second.second->AddRef();
    return found->second.second;
}

void PlayerPoolSystem::UpdateUserPlayer(User* user)
{
    // Looks up without creating, so a user whose pool was never asked for is left alone, as is a
    // null user.
    const auto found = user ? m_pools.find(user) : m_pools.end();
    if (found == m_pools.end())
        return;
    const char* aerieId = user->GetAerieId();
    StrongPtr<Player> player = StrongPtr<Player>::Adopt(found->second.second->GetPlayer("aerieId", aerieId));
    // An empty or null name is ignored there, so the pooled record keeps the name it had.
    if (player)
        player->SetDisplayName(user->GetDisplayName());
}

} // namespace Aerie
