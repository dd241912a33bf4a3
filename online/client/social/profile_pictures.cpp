// The profile-picture cache over the plain download manager.

#include "online/client/social/profile_pictures.h"

#include <cstdio>

#include "online/client/client.h"
#include "online/client/download_manager.h"
#include "online/client/net/server_time.h"
#include "online/client/social/friend_leaderboards.h"
#include "online/client/social/player.h"
#include "online/client/user/user.h"

namespace Aerie
{

namespace
{

// Callbacks get paths with this prefix; the JSON entries and the names given to the download
// manager go without it.
const char* const c_folder = "save/ota/";

// Takes a null or non-object value and answers null, so IsCached can look up an entry and then its
// fields with no test in between.
IValue* Member(IValue* object, const char* name)
{
    if (!object || !object->IsObject() || !object->HasMember(name))
        return nullptr;
    return object->GetMember(name);
}

// The answer to one address request, holding the cache until it arrives.
class PictureAddressReply final : public RefCounted
{
public:
    PictureAddressReply(ProfilePictureCache* cache, uint32_t requestId, std::string name, PictureCallback callback)
        : m_cache(cache), m_requestId(requestId), m_name(std::move(name)), m_callback(std::move(callback))
    {
    }
    void OnReply(ServiceCall& call, IValue* error, IValue* result)
    {
        // The lifetime is read from the reply through the call, not from the result; an absent or
        // null ttl means 86400 seconds, one day.
        IValue* ttl = call.GetReplyMember("ttl");
        const uint32_t seconds = ttl && !ttl->IsNull() ? ttl->AsUInt() : 86400;
        if (error->IsNull() && result->IsString())
            m_cache->StartPictureDownload(seconds, result->AsString(""), m_name, m_requestId, m_callback);
        else if (!m_callback.IsEmpty())
            m_callback(2, nullptr, m_requestId);
    }

private:
    StrongPtr<ProfilePictureCache> m_cache;
    uint32_t m_requestId;
    std::string m_name;
    PictureCallback m_callback;
};

} // namespace

ProfilePictureCache::ProfilePictureCache(Client* owner) : m_owner(owner)
{
    if (m_owner)
    {
        m_file = m_owner->CreateJsonFile(m_owner->GetStoragePath("ProfilePics.json").c_str());
        m_file->Load();
    }
}

ProfilePictureCache::~ProfilePictureCache() = default;

// Fails without an owner, without a time system, or when that system has no time to give. Success
// therefore proves that m_owner is set, which GetUserPicture relies on.
bool ProfilePictureCache::Now(uint32_t& now) const
{
    ServerTime* time = m_owner ? m_owner->GetServerTimeSystem() : nullptr;
    return time && time->GetServerTime(now);
}

std::string ProfilePictureCache::UserPictureName(const char* provider, const char* id, int32_t width, int32_t height)
{
    // Both parts come from outside (the caller and the linked accounts): a path in either would
    // put the file anywhere.
    if (!IsPlainFileNamePart(provider) || !IsPlainFileNamePart(id) || width <= 0 || height <= 0)
        return {};
    // Two int32_t values of at most ten digits, the x and the terminator need 22 bytes, so nothing
    // is cut off. Provider sky, id s1 and 64 by 64 give profile_sky_s1_64x64.jpg.
    char size[32];
    std::snprintf(size, sizeof(size), "%dx%d", width, height);
    return std::string("profile_") + provider + "_" + id + "_" + size + ".jpg";
}

std::string ProfilePictureCache::PlayerPictureName(Player* player)
{
    const char* id = player ? player->GetId("aerieId") : nullptr;
    if (!IsPlainFileNamePart(id))
        return {};
    return std::string("profilePics/") + id;
}

// stale is only raised here, never cleared, so a caller must start it at false. It can be raised
// even when the result is false, as for a name with no entry. An unknown server time counts as not
// cached.
bool ProfilePictureCache::IsCached(const std::string& name, bool& stale)
{
    uint32_t now = 0;
    if (!m_file || !m_file->GetData().IsObject() || !Now(now))
        return false;
    IValue* entry = Member(&m_file->GetData(), name.c_str());
    IValue* downloaded = Member(entry, "downloaded");
    IValue* expiry = Member(entry, "expiry");
    // A missing expiry reads as 0. The limit itself is still fresh: an expiry of 87400 is fresh at
    // 87400 and stale at 87401.
    if (!stale && (expiry ? expiry->AsUInt() : 0) < now)
        stale = true;
    return downloaded ? downloaded->AsBool(false) : false;
}

void ProfilePictureCache::GetUserPicture(User* user, const char* provider, int32_t width, int32_t height, bool force,
                                         uint32_t* requestId, const PictureCallback& callback)
{
    // The id is written out before a callback can run, so a caller answered inside this call can
    // already match the id it receives.
    int32_t id = 0;
    NextRequestId(&id);
    const uint32_t request = static_cast<uint32_t>(id);
    if (requestId)
        *requestId = request;
    const auto tell = [&](int32_t status, const char* path) {
        if (!callback.IsEmpty())
            callback(status, path, request);
    };
    const std::string name = user ? UserPictureName(provider, user->GetLinkedAccountId(provider), width, height) : "";
    if (name.empty())
    {
        tell(2, nullptr);
        return;
    }
    bool stale = false;
    if (!force && IsCached(name, stale))
    {
        tell(1, (c_folder + name).c_str());
        // A stale picture is shown at once and then refreshed, so one request can call back twice
        // with the same id: status 1 now, then 0 or 2.
        if (!stale)
            return;
    }
    uint32_t now = 0;
    if (!Now(now))
    {
        tell(2, nullptr);
        return;
    }
    // The limit is kept per file name, so each provider, account and size has its own, and force
    // does not lift it. A request at 1000 stores 1300; one at 1299 stops here and one at 1300 goes
    // out.
    if (const auto found = m_throttle.find(name); found != m_throttle.end() && now < found->second)
        return;
    m_throttle[name] = now + 300;
    StrongPtr<PictureAddressReply> reply(new PictureAddressReply(this, request, name, callback));
    ServiceCall call("user", "getProfileImageURL");
    const char* token = user->GetAuthToken();
    // m_owner needs no test because Now has succeeded. The order is token, device id, provider,
    // width, height, build id, with an empty string for a null token.
    call.AddParams(token ? token : "", m_owner->GetDeviceId(), provider);
    call.GetParams().PushBack(width);
    call.GetParams().PushBack(height);
    call.GetParams().PushBack(m_owner->GetBuildId());
    call.Dispatch(m_owner, reply.Get(), &PictureAddressReply::OnReply, user, 0, 0);
}

// The provider and the unnamed flag play no part. Unlike GetUserPicture, this makes no address
// request and has no 300 second limit; the lifetime is a fixed seven days.
void ProfilePictureCache::GetPlayerPicture(Player* player, const char*, bool, bool force, uint32_t* requestId,
                                           const PictureCallback& callback)
{
    int32_t id = 0;
    NextRequestId(&id);
    const uint32_t request = static_cast<uint32_t>(id);
    if (requestId)
        *requestId = request;
    const std::string name = PlayerPictureName(player);
    if (name.empty())
    {
        if (!callback.IsEmpty())
            callback(2, nullptr, request);
        return;
    }
    bool stale = false;
    // The cached file lies in the download folder, as a user picture's does.
    if (!force && IsCached(name, stale) && !callback.IsEmpty())
        callback(1, (c_folder + name).c_str(), request);
    // Fetched again on every request, so the picture follows the player's record.
    StartPictureDownload(604800, player->GetProfileImageUrl(), name, request, callback);
}

void ProfilePictureCache::StartPictureDownload(uint32_t seconds, const char* address, const std::string& name,
                                               uint32_t requestId, const PictureCallback& callback)
{
    uint32_t now = 0;
    if (!Now(now) || !m_file)
        return;
    IValue& data = m_file->GetData();
    if (!data.IsObject())
        data.Parse("{}");
    IValue& entry = data[name.c_str()];
    if (!entry.IsObject())
        entry.Parse("{}");
    // The expiry moves when the download starts, not when it ends. The downloaded flag is left
    // alone, so an earlier file still counts as cached while its replacement is fetched.
    entry["expiry"] = now + seconds;
    m_file->Save();
    DownloadManager* downloads = m_owner ? m_owner->GetDownloadManager() : nullptr;
    if (!downloads)
        return;
    // The completion holds the cache, as it may run after the caller has let go. It captures name
    // and callback by value because both parameters are references.
    StrongPtr<ProfilePictureCache> keep(this);
    downloads->Download(
        address ? address : "",
        [keep, name, requestId, callback](bool success, const char* path) {
            if (success && path && *path)
            {
                keep->MarkDownloaded(name);
                if (!callback.IsEmpty())
                    callback(0, path, requestId);
            }
            else if (!callback.IsEmpty())
                callback(2, nullptr, requestId);
        },
        name.c_str(), true, false);
}

void ProfilePictureCache::MarkDownloaded(const std::string& name)
{
    if (!m_file)
        return;
    IValue& data = m_file->GetData();
    if (!data.IsObject())
        data.Parse("{}");
    IValue& entry = data[name.c_str()];
    if (!entry.IsObject())
        entry.Parse("{}");
    entry["downloaded"] = true;
    m_file->Save();
}

// The path is built from the id alone, so a non-empty result does not show that the file exists.
std::string ProfilePictureCache::GetPlayerPicturePath(Player* player) const
{
    const std::string name = PlayerPictureName(player);
    return name.empty() ? std::string() : c_folder + name;
}

bool ProfilePictureCache::IsPlayerPictureFresh(Player* player)
{
    const std::string name = PlayerPictureName(player);
    if (name.empty())
        return false;
    bool stale = false;
    return IsCached(name, stale) && !stale;
}

} // namespace Aerie
