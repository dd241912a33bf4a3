/*
 * Reads a reward or sponsor offer from JSON, fetches its images and tells two delegates what came
 * of it. ReadState must come first, because DownloadImage looks up the addresses it stored.
 * DownloadImage names the file, marks its path as downloading and hands a RewardImageRequest to
 * the download manager. The request is settled once, by its completion or by its timeout, and both
 * lead to OnImageDownloaded. That method records the outcome, goes on from the icon to the small
 * image and calls the delegates. The path states tie these steps together: they decide whether a
 * later DownloadImage may start.
 */
#include "online/client/social/reward.h"

#include <cstdio>

#include "online/client/client.h"
#include "online/client/crypto/digest.h"
#include "online/client/download_manager.h"
#include "online/client/json/json_value.h"
#include "online/client/net/server_time.h"

namespace Aerie
{

namespace
{

IValue* FindMember(IValue& object, const char* name)
{
    if (!object.IsObject() || !object.HasMember(name))
        return nullptr;
    return object.GetMember(name);
}

// Read whatever the member's type, as the value readers give it; a member that is absent keeps
// the default.
std::string TextMember(IValue& object, const char* name)
{
    // Strings are copied by length, so a zero byte inside one does not cut it short. Other types
    // go through AsString, where null becomes an empty text.
    IValue* member = FindMember(object, name);
    if (member == nullptr)
        return {};
    if (member->IsString())
    {
        uint32_t length = 0;
        const char* bytes = member->AsSizedString(&length);
        return std::string(bytes, length);
    }
    const char* text = member->AsString(nullptr);
    return text != nullptr ? text : "";
}

bool ServerNow(Client* client, uint32_t& now)
{
    ServerTime* clock = client != nullptr ? client->GetServerTimeSystem() : nullptr;
    return clock != nullptr && clock->GetServerTime(now);
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Requests

RewardImageRequest::RewardImageRequest(Reward* reward, int32_t size, const std::string& keyPath,
                                       uint32_t deadline)
    : m_reward(reward), m_size(size), m_keyPath(keyPath), m_deadline(deadline)
{
}

void RewardImageRequest::OnDownloaded(bool success, const char* path)
{
    // A request that timed out was already counted as a failure; its record may have moved on.
    if (m_settled)
        return;
    // Set before the record is told, so a second outcome arriving from inside its delegates is
    // ignored.
    m_settled = true;
    StrongPtr<Reward> reward(m_reward.Get());
    if (reward)
        reward->OnImageDownloaded(this, success, success ? path : nullptr);
}

void RewardImageRequest::CheckTimeout(uint32_t now)
{
    // The deadline itself counts as reached: with a deadline of 100, a check at 99 waits and one
    // at 100 settles.
    if (m_settled || !m_reward || m_deadline > now)
        return;
    m_settled = true;
    // The request refers to its record only weakly, so a strong pointer keeps the record alive
    // while its delegates run.
    StrongPtr<Reward> reward(m_reward.Get());
    reward->OnImageDownloaded(this, false, nullptr);
}

// ---------------------------------------------------------------------------------------------------
// The record

Reward::Reward(Client* client, int32_t type) : m_owner(client), m_type(type), m_metaData(new JsonValue()) {}

Reward::~Reward() = default;

// Positions follow the order in which the names were read. The returned pointer belongs to the
// list and ends when ReadState next takes in a rewards object; past the end, count is left
// untouched.
const char* Reward::GetRewardAt(uint32_t index, int32_t* count) const
{
    if (index >= m_amountList.size())
        return nullptr;
    if (count != nullptr)
        *count = m_amountList[index].second;
    return m_amountList[index].first.c_str();
}

bool Reward::GetRewardAmount(const char* name, int32_t* count) const
{
    if (name == nullptr)
        return false;
    const auto found = m_amounts.find(name);
    if (found == m_amounts.end())
        return false;
    if (count != nullptr)
        *count = found->second;
    return true;
}

const char* Reward::GetImageFilePath(int32_t size) const
{
    const auto found = m_imagePaths.find(size);
    return found != m_imagePaths.end() ? found->second.c_str() : nullptr;
}

const char* Reward::GetImageUrl(int32_t size) const
{
    const auto found = m_imageUrls.find(size);
    return found != m_imageUrls.end() ? found->second.c_str() : nullptr;
}

// Returns a copy because settling a request removes it from m_pending, which would upset a caller
// walking the list itself while it calls CheckTimeout.
std::vector<StrongPtr<RewardImageRequest>> Reward::GetPendingRequests() const
{
    return std::vector<StrongPtr<RewardImageRequest>>(m_pending.begin(), m_pending.end());
}

int32_t Reward::GetPathState(const std::string& path) const
{
    const auto found = m_pathStates.find(path);
    return found != m_pathStates.end() ? found->second : 0;
}

// A repeated read merges in part. The provider, the ids, the times and the confirmed flag are
// reset when absent, while image addresses, download time, amounts and metadata keep their earlier
// values.
void Reward::ReadState(IValue& element)
{
    if (!element.IsObject())
        return;
    m_provider = TextMember(element, "provider");
    m_id = TextMember(element, "id");
    m_providerMemberId = TextMember(element, "providerMemberId");
    if (IValue* image = FindMember(element, "image"); image != nullptr && image->IsObject())
    {
        if (IValue* time = FindMember(*image, "downloadTime"))
            m_downloadTime = time->AsInt(m_downloadTime);
        // Indexed by the REWARDIMAGE values, so the order must match that enum: 0 icon, 1 small, 2
        // big.
        const char* const sizes[] = {"icon", "small", "big"};
        for (int32_t size = REWARDIMAGE_ICON; size <= REWARDIMAGE_BIG; ++size)
        {
            IValue* url = FindMember(*image, sizes[size]);
            if (url != nullptr && url->IsString())
                m_imageUrls[size] = TextMember(*image, sizes[size]);
        }
    }
    if (IValue* amounts = FindMember(element, "rewards"); amounts != nullptr && amounts->IsObject())
    {
        m_amounts.clear();
        m_amountList.clear();
        for (uint32_t i = 0; i < amounts->Size(); ++i)
        {
            IValue* key = amounts->GetMemberName(i);
            IValue* value = amounts->GetMemberAt(i);
            if (key == nullptr || value == nullptr || !value->IsNumber())
                continue;
            uint32_t length = 0;
            const char* bytes = key->AsSizedString(&length);
            if (length == 0)
                continue;
            std::string name(bytes, length);
            const int32_t amount = value->AsInt();
            // A repeated key keeps one amount, in the place it first had.
            if (m_amounts.emplace(name, amount).second)
                m_amountList.emplace_back(name, amount);
            else
                m_amounts[name] = amount;
        }
    }
    if (IValue* metaData = FindMember(element, "metaData"))
        m_metaData = metaData;
    IValue* confirmed = FindMember(element, "confirmed");
    m_confirmed = confirmed != nullptr && confirmed->AsBool(false);
    IValue* created = FindMember(element, "creationUTC");
    m_creationTime = created != nullptr ? created->AsUInt(0) : 0;
    IValue* expires = FindMember(element, "expireUTC");
    m_expiryTime = expires != nullptr ? expires->AsUInt(0) : 0;
    m_needsCheck = true;
}

std::string Reward::ImageDestination(const std::string& url)
{
    const size_t dot = url.rfind('.');
    const size_t slash = url.rfind('/');
    if (dot == std::string::npos || slash == std::string::npos || dot < slash)
        return {};
    // Takes everything after the dot, so a query such as .png?x=1 fails the comparison below, as
    // does upper case.
    const std::string extension = url.substr(dot);
    // The extension is the only part of the name taken from outside, and only these four pass.
    if (extension != ".jpg" && extension != ".jpeg" && extension != ".png" && extension != ".tga")
        return {};
    Sha1 sha1;
    sha1.Init();
    sha1.Update(url.data(), static_cast<uint32_t>(url.size()));
    uint8_t digest[Sha1::c_digestSize];
    sha1.Final(digest);
    std::string name = "sponsors/";
    // Two digits and the terminator. The padded format keeps leading zeros, so byte 10 becomes 0a
    // and the 20 digest bytes always give 40 characters.
    char hex[3];
    for (uint8_t byte : digest)
    {
        std::snprintf(hex, sizeof(hex), "%02x", byte);
        name += hex;
    }
    return name + extension;
}

void Reward::DownloadImage(int32_t size)
{
    DownloadManager* downloads = m_owner != nullptr ? m_owner->GetDownloadManager() : nullptr;
    if (downloads == nullptr)
        return;
    // A report may end the instance's hold on this record.
    StrongPtr<Reward> keep(this);
    const char* url = GetImageUrl(size);
    if (url == nullptr)
    {
        // A sponsor is confirmed by its small image, so having no address for it means the offer
        // cannot be confirmed. A missing icon or big address ends quietly.
        if (size == REWARDIMAGE_SMALL && IsSponsor())
            Report(REWARDREPORT_CANCEL);
        return;
    }
    const std::string destination = ImageDestination(url);
    if (destination.empty())
    {
        Report(REWARDREPORT_CANCEL);
        return;
    }
    const std::string keyPath = std::string(GetDownloadFolderName()) + destination;
    const int32_t state = GetPathState(keyPath);
    uint32_t now = 0;
    // A path that is downloading (1) or has failed (2) is not asked for again. A finished one (3)
    // is let through, so a small image sharing the icon's address still gets its own entry in
    // m_imagePaths.
    if ((state != 0 && state != 3) || !ServerNow(m_owner, now))
        return;
    StrongPtr<RewardImageRequest> request(
        new RewardImageRequest(this, size, keyPath, now + static_cast<uint32_t>(m_downloadTime)));
    // Both records must be in place before Download. If the completion ran first, state 1 would
    // then overwrite its outcome and block later requests for this path.
    m_pending.push_back(request);
    m_pathStates[keyPath] = 1;
    // The manager may answer from its own record before this returns.
    downloads->Download(
        url, [request](bool success, const char* path) { request->OnDownloaded(success, path); },
        destination.c_str(), false, false);
}

void Reward::OnImageDownloaded(RewardImageRequest* request, bool success, const char* path)
{
    StrongPtr<Reward> keep(this);
    // Removing the request from m_pending may drop its last other reference, yet its size and key
    // path are still read below.
    StrongPtr<RewardImageRequest> held(request);
    m_pending.remove_if([request](const StrongPtr<RewardImageRequest>& pending)
                        { return pending.Get() == request; });
    const int32_t size = request->GetSize();
    const bool stored = success && path != nullptr && *path != '\0';
    const int32_t outcome = stored ? 3 : 2;
    // The manager stores under the key path; should the two ever differ, the key path is what
    // the next request asks about.
    m_pathStates[request->GetKeyPath()] = outcome;
    if (path != nullptr && request->GetKeyPath() != path)
        m_pathStates[path] = outcome;
    if (stored)
    {
        m_imagePaths[size] = path;
        if (size == REWARDIMAGE_SMALL)
        {
            // The report is made before the flag is set, so a sponsor already confirmed, by the
            // service or by an earlier download, is not reported again.
            if (IsSponsor() && !m_confirmed)
                Report(REWARDREPORT_CONFIRM);
            m_confirmed = true;
        }
        else if (size == REWARDIMAGE_ICON)
        {
            // If the manager answers at once, the small image is handled entirely inside this
            // call, and its delegate runs before the icon's.
            DownloadImage(REWARDIMAGE_SMALL);
        }
    }
    else if ((size == REWARDIMAGE_ICON || size == REWARDIMAGE_SMALL) && IsSponsor() && !m_confirmed)
    {
        Report(REWARDREPORT_CANCEL);
    }
    if (!m_imageDelegate.IsEmpty())
    {
        // Called through a copy, because the delegate may call Disconnect or set another one while
        // it runs.
        const ImageDelegate delegate = m_imageDelegate;
        delegate(this, size, stored ? path : nullptr);
    }
}

void Reward::Report(int32_t report)
{
    if (m_stateDelegate.IsEmpty())
        return;
    StrongPtr<Reward> keep(this);
    const StateDelegate delegate = m_stateDelegate;
    delegate(this, report);
}

// Downloads under way still update the path states and image paths afterwards, but nobody is told.
void Reward::Disconnect()
{
    m_imageDelegate.Reset();
    m_stateDelegate.Reset();
}

} // namespace Aerie
