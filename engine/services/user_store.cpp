/*
 * Keeps the list of users and the slots that point into it, and stores both as one JSON text in
 * the local or the cloud key store. Initialise restores that text or creates a guest; after that
 * Save writes changes back, and Load brings the users in memory in line with the stored list.
 * m_storedList remembers the text last read from or written to the store, and Save hands it over
 * as the condition for its write. Merges run through handler objects that StartMergeUser creates,
 * MergeComplete marks as finished and Update frees, so Update has to keep being called.
 */
#include "engine/services/user_store.h"

#include "engine/platform/cloud_key_store.h"
#include "engine/platform/local_key_file.h"
#include "engine/platform/platform_log.h"
#include "engine/services/authentication_service.h"
#include "engine/services/service_manager.h"
#include "engine/services/user.h"

#include <json/json.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <sstream>

namespace Plinth
{
UserStore::UserStore(const char* folder, bool useLocalKeyStoreOnly, const char* localUserStorePath)
    : m_folder(folder != nullptr ? folder : ""), m_useLocalKeyStoreOnly(useLocalKeyStoreOnly),
      m_localUserStorePath(localUserStorePath != nullptr ? localUserStorePath : "LocalUsers")
{
    // Slot 0 exists from the start; Initialise, ParseList and Load index it without a check.
    m_slots.emplace_back(new UserHandle(0));
    m_deviceIdentifier = MakeLocalGUID();
}

UserStore::~UserStore() = default;

bool UserStore::ReadValue(const char* key, std::string& out) const
{
    if (m_useLocalKeyStoreOnly)
        return LocalKeyStore::GetValue(key, out);
    return CloudKeyStore::GetInstance()->GetValue(key, out);
}

bool UserStore::WriteValue(const char* key, const std::string& value) const
{
    if (m_useLocalKeyStoreOnly)
        return LocalKeyStore::SetValue(key, value.c_str());
    return CloudKeyStore::GetInstance()->SetValue(key, value.c_str());
}

std::string UserStore::MakeLocalGUID()
{
    std::random_device source;
    unsigned char bytes[16];
    for (unsigned char& byte : bytes)
        byte = static_cast<unsigned char>(source() & 0xFF);
    // A version 4 identifier: random but for the version and variant bits.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    // The masks keep the random low bits: a byte 6 of 0xAB becomes 0x4B, and a byte 8 of 0xFF
    // becomes 0xBF. The text takes 32 hex digits, 4 dashes and the terminator, hence 37
    // characters.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                  bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

// Reads the whole list or nothing: the out parameters are written only after the last check has
// passed, so on false the caller's values are untouched. An empty user array counts as a failure,
// which lets callers take the first user without checking.
bool UserStore::ParseEntries(const std::string& text, std::vector<ListEntry>& entries, std::string& slotGUID)
{
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors) || !root.isObject())
        return false;
    const Json::Value& users = root["users"];
    if (!users.isArray() || users.empty())
        return false;
    std::vector<ListEntry> read;
    for (const Json::Value& entry : users)
    {
        if (!entry.isObject() || !entry["localGUID"].isString() || entry["localGUID"].asString().empty())
            return false;
        ListEntry item;
        item.localGUID = entry["localGUID"].asString();
        // Users are looked up by this id, so two entries sharing one would be ambiguous; a single
        // duplicate rejects the whole list.
        for (const ListEntry& earlier : read)
        {
            if (item.localGUID == earlier.localGUID)
                return false;
        }
        item.displayName = entry.get("displayName", "").asString();
        item.guest = entry.get("isGuest", false).asBool();
        if (entry["aerieId"].isString())
            item.id = entry["aerieId"].asString();
        read.push_back(std::move(item));
    }
    slotGUID.clear();
    // Only the first slot is read back, though MakeListText writes them all. A missing or non-text
    // slot leaves the id empty, and the callers then fall back to the first user.
    const Json::Value& slots = root["slots"];
    if (slots.isArray() && !slots.empty() && slots[0].isString())
        slotGUID = slots[0].asString();
    entries = std::move(read);
    return true;
}

bool UserStore::ParseList(const std::string& text)
{
    std::vector<ListEntry> entries;
    std::string slotGUID;
    if (!ParseEntries(text, entries, slotGUID))
        return false;
    std::vector<std::unique_ptr<User>> restored;
    for (const ListEntry& entry : entries)
    {
        auto user = std::make_unique<User>(entry.localGUID.c_str(), entry.displayName.c_str(), entry.guest);
        if (!entry.id.empty())
            user->SetId(entry.id.c_str());
        restored.push_back(std::move(user));
    }
    // Replaced only once every user is built. The slot is then set directly, without its change
    // events, unlike in Load.
    m_users = std::move(restored);
    User* slotUser = m_users.front().get();
    if (User* named = GetUser(slotGUID.c_str()))
        slotUser = named;
    m_slots[0]->m_user = slotUser;
    // The text is kept exactly as read rather than written out anew, since Save's condition
    // concerns what the store holds, formatting included.
    m_storedList = text;
    return true;
}

std::string UserStore::MakeListText() const
{
    Json::Value root(Json::objectValue);
    Json::Value& users = root["users"];
    users = Json::Value(Json::arrayValue);
    for (const auto& user : m_users)
    {
        Json::Value entry(Json::objectValue);
        entry["localGUID"] = user->GetLocalGUID();
        entry["displayName"] = user->GetDisplayName();
        entry["isGuest"] = user->IsGuest();
        entry["aerieId"] = user->GetId();
        users.append(entry);
    }
    Json::Value& slots = root["slots"];
    slots = Json::Value(Json::arrayValue);
    for (const auto& slot : m_slots)
        slots.append(slot->GetUser() != nullptr ? slot->GetUser()->GetLocalGUID() : "");
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, root);
}

// Writes without a condition, replacing whatever is stored, where Save gives way to a list changed
// elsewhere. After a failed write m_storedList keeps its earlier value.
void UserStore::SaveList() const
{
    const std::string text = MakeListText();
    if (WriteValue(c_listKey, text))
        m_storedList = text;
    else
        PlatformLog("User store: the user list could not be written");
}

void UserStore::Initialise()
{
    if (m_initialised)
        return;
    m_initialised = true;
    std::string text;
    const char* key = c_listKey;
    bool found = ReadValue(c_listKey, text);
    if (!found)
    {
        key = c_oldListKey;
        found = ReadValue(c_oldListKey, text);
    }
    if (found && ParseList(text))
    {
        // Announced only now, when the list is complete and slot 0 is set, so a listener can
        // already look up any user.
        for (const auto& user : m_users)
            ServiceManager::GetInstance()->OnUserCreated(user.get());
        // A list found under the old key is written under the current one, which is read first
        // next time.
        if (key == c_oldListKey)
            SaveList();
        return;
    }
    // ClearStore leaves empty texts behind; those are no damage, so nothing is set aside for them.
    if (found && !text.empty())
    {
        // Keep the damaged list where nothing overwrites it, so its accounts can still be recovered.
        PlatformLog((std::string("User store: the user list \"") + key +
                     "\" cannot be read; kept aside under \"" + c_unreadableListKey +
                     "\", a new guest replaces it")
                        .c_str());
        WriteValue(c_unreadableListKey, text);
    }
    m_users.clear();
    m_users.push_back(std::make_unique<User>(MakeLocalGUID().c_str(), "Guest", true));
    m_slots[0]->m_user = m_users.back().get();
    SaveList();
    PlatformLog((std::string("User store: created the guest ") + m_users.back()->GetLocalGUID()).c_str());
    ServiceManager::GetInstance()->OnUserCreated(m_users.back().get());
}

// Listeners of the first event still find the old user in the handle, those of the second the new
// one. Nothing is saved here; SetSlotUser does that itself.
void UserStore::ChangeSlotUser(UserHandle& handle, User* user)
{
    if (handle.m_user == user)
        return;
    handle.OnPreChange.Dispatch(&handle);
    handle.m_user = user;
    handle.OnChange.Dispatch(&handle);
}

void UserStore::Load()
{
    std::string text;
    // With nothing stored, the users in memory stay as they are.
    if (!ReadValue(c_listKey, text) && !ReadValue(c_oldListKey, text))
        return;
    std::vector<ListEntry> entries;
    std::string slotGUID;
    if (!ParseEntries(text, entries, slotGUID))
    {
        if (!text.empty())
            PlatformLog("User store: the reloaded user list cannot be read; the users are kept");
        return;
    }
    m_storedList = text;

    // Users still listed keep their objects; the list's order is kept.
    std::vector<std::unique_ptr<User>> kept;
    std::vector<User*> created;
    for (const ListEntry& entry : entries)
    {
        // Entries already matched were moved out and left null pointers in m_users, hence the null
        // test. No outside code may be called until m_users is replaced below, because GetUser
        // does not expect nulls.
        auto existing = std::find_if(m_users.begin(), m_users.end(), [&entry](const std::unique_ptr<User>& user)
                                     { return user != nullptr && entry.localGUID == user->GetLocalGUID(); });
        // A user still listed takes only the online id from the store; its display name and guest
        // flag stay as they are in memory. With A and B in memory and B and C stored, B is kept, C
        // is created and A goes.
        if (existing != m_users.end())
        {
            (*existing)->SetId(entry.id.c_str());
            kept.push_back(std::move(*existing));
        }
        else
        {
            kept.push_back(std::make_unique<User>(entry.localGUID.c_str(), entry.displayName.c_str(), entry.guest));
            kept.back()->SetId(entry.id.c_str());
            created.push_back(kept.back().get());
        }
    }
    std::vector<std::unique_ptr<User>> gone;
    for (auto& user : m_users)
    {
        if (user != nullptr)
            gone.push_back(std::move(user));
    }
    // The new list must be in place before the created users are announced and the slot's user is
    // looked up.
    m_users = std::move(kept);
    for (User* user : created)
        ServiceManager::GetInstance()->OnUserCreated(user);

    User* slotUser = m_users.front().get();
    if (User* named = GetUser(slotGUID.c_str()))
        slotUser = named;
    // The slot moves on before the dropped users are reported, so it no longer points at one of
    // them. They stay alive through the reports and are freed on return.
    ChangeSlotUser(*m_slots[0], slotUser);
    for (auto& user : gone)
        ServiceManager::GetInstance()->OnUserDestroyed(user.get());
}

void UserStore::Save()
{
    // The write depends on the store still holding m_storedList. When it fails, the stored list
    // wins: Load adopts it, and users it does not name are dropped.
    const std::string text = MakeListText();
    const bool written = m_useLocalKeyStoreOnly
                             ? LocalKeyStore::SetValueIf(c_listKey, text.c_str(), m_storedList.c_str())
                             : CloudKeyStore::GetInstance()->SetValueIf(c_listKey, text.c_str(), m_storedList.c_str());
    if (written)
        m_storedList = text;
    else
        Load();
}

void UserStore::ClearStore()
{
    // Slots are emptied first, while their users still exist for the listeners. The users then
    // leave m_users before they are reported, so GetUser no longer finds them, yet each object
    // lives until the function ends.
    for (auto& slot : m_slots)
        ChangeSlotUser(*slot, nullptr);
    std::vector<std::unique_ptr<User>> gone;
    gone.swap(m_users);
    for (auto& user : gone)
        ServiceManager::GetInstance()->OnUserDestroyed(user.get());
    // Both keys are blanked, or the old list could be read again in place of the cleared one.
    for (const char* key : {c_listKey, c_oldListKey})
        WriteValue(key, "");
    LocalKeyStore::SetValue(m_localUserStorePath.c_str(), "");
    m_storedList.clear();
    m_deviceIdentifier = MakeLocalGUID();
    PlatformLog("User store: the account changed; every user is forgotten");
}

UserHandle* UserStore::GetUserSlotHandle(int slot) const
{
    if (slot < 0 || slot >= GetUserSlotCount())
        return nullptr;
    return m_slots[slot].get();
}

User* UserStore::GetUser(const char* localGUID) const
{
    if (localGUID == nullptr || localGUID[0] == '\0')
        return nullptr;
    for (const auto& user : m_users)
    {
        if (std::strcmp(user->GetLocalGUID(), localGUID) == 0)
            return user.get();
    }
    return nullptr;
}

void UserStore::SetSlotUser(int slot, User* user)
{
    UserHandle* handle = GetUserSlotHandle(slot);
    if (handle == nullptr || handle->m_user == user)
        return;
    handle->OnPreChange.Dispatch(handle);
    handle->m_user = user;
    // Saved between the two events, so listeners of the change run after the write was tried.
    SaveList();
    handle->OnChange.Dispatch(handle);
}

void UserStore::StartMergeUser(User* guest, User* member)
{
    // The handler is stored before any hook runs, as the merge may finish within this very call.
    // It is held by pointer, so the reference below survives growth of m_merges.
    m_merges.push_back(std::make_unique<MergeResultHandler>(
        guest, member, MergeResultHandler::ResultDelegate(this, &UserStore::MergeComplete)));
    const MergeResultHandler& handler = *m_merges.back();
    const char* reason = nullptr;
    const bool merge = m_shouldMerge.IsEmpty() || m_shouldMerge(member, guest, reason);
    if (merge)
    {
        // A pre-merge hook takes the decision over: with one set, nothing here starts the merge,
        // and the hook has the handler to do it with.
        if (!m_preMerge.IsEmpty())
            m_preMerge(handler);
        else
            handler.DoMerge();
        return;
    }
    // This one reason is passed on as null, as if none had been given.
    if (reason != nullptr && std::strcmp(reason, "source user is null") == 0)
        reason = nullptr;
    handler.DoNotMerge(reason);
}

void UserStore::MergeComplete(const MergeResultHandler& handler, User* user, MergeResult result)
{
    if (auto* authentication = ServiceManager::GetInstance()->GetServiceAggregate<IAuthenticationService>())
        authentication->CallMergeCompleteCallbacks(user, result, MergeCause_UserStore);
    OnMergeComplete.Dispatch(user, result);
    // The handler is only noted here, because it may still be running the code that called this;
    // Update frees it later. The ids are copied, so no user pointer is kept.
    m_finishedMerges.emplace_back(handler.GetGuestGUID(), handler.GetMemberGUID());
}

void UserStore::Update()
{
    if (m_finishedMerges.empty())
        return;
    for (const auto& finished : m_finishedMerges)
    {
        // One merge per report: two merges of the same users each report once.
        const auto found = std::find_if(m_merges.begin(), m_merges.end(),
                                        [&finished](const std::unique_ptr<MergeResultHandler>& merge) {
                                            return merge->GetGuestGUID() == finished.first &&
                                                   merge->GetMemberGUID() == finished.second;
                                        });
        if (found != m_merges.end())
            m_merges.erase(found);
    }
    m_finishedMerges.clear();
}
} // namespace Plinth
