/*
 * Keeps the players' cloud objects, bank values and item counts in memory, in one map by local
 * GUID, and writes that map whole to a single JSON file on the storage mount. Initialise reads the
 * starting profile and the stored file first, then hands the services to the backend. The cloud,
 * bank and inventory services reach their data through StateOf, which gives an unknown player a
 * copy of the profile's state. Bank and inventory changes go to StoreChanged, which writes at once
 * or, inside a transaction, leaves the write to Update; cloud object setters change memory only,
 * until SaveLocalChanges or another write. A sync point event only raises a flag, which Update
 * answers by reporting a finished synchronisation.
 */
#include "online/adapters/local/provider_local.h"

#include "engine/core/event.h"
#include "engine/core/file.h"
#include "engine/core/file_manager.h"
#include "engine/core/file_system.h"
#include "engine/platform/platform_log.h"
#include "engine/services/service_manager.h"
#include "engine/services/user.h"
#include "engine/services/user_store.h"
#include "online/adapters/aerie_value.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace Plinth
{
namespace
{
constexpr const char* c_syncPoint = "syncpoint";
// The store is handed to the file layer in pieces of this size.
constexpr size_t c_writeChunk = 4096;

void Log(const std::string& line)
{
    PlatformLog(("Provider_Local: " + line).c_str());
}

// The holder's member set to the value; false when it held that value already. On one device the
// write being made is always the newest.
bool SetNewer(Aerie::IValue& holder, const char* member, int64_t value)
{
    int64_t stored = 0;
    // Clamped before the comparison because stored numbers read back clamped. A value of 2^53 is
    // stored as 2^53 - 1; compared unclamped, it would look new at each call and be reported as a
    // change again.
    value = LocalStore::Clamp(value);
    // HasMember comes first, as writable access would add the member. A missing member or one that
    // is not an integer counts as different, so even a 0 is then written.
    if (holder.HasMember(member) && LocalStore::ReadInteger(*holder.GetMember(member), stored) && stored == value)
        return false;
    LocalStore::WriteInteger(holder[member], value);
    return true;
}

// The holder's member set to the value when it is greater than the stored one (missing or not an
// integer: smaller than anything); whether it was.
bool SetGreaterThan(Aerie::IValue& holder, const char* member, int64_t value)
{
    int64_t stored = 0;
    value = LocalStore::Clamp(value);
    // With 10 stored, 10 is refused and 11 is taken. With nothing stored, even -5 is taken,
    // because the comparison counts only after a successful read.
    if (holder.HasMember(member) && LocalStore::ReadInteger(*holder.GetMember(member), stored) && value <= stored)
        return false;
    LocalStore::WriteInteger(holder[member], value);
    return true;
}

unsigned int StorageMount()
{
    // Asked again at each call, so reading, moving aside and writing use the mount the manager
    // holds at that moment.
    return ServiceManager::GetInstance()->GetStorageMount();
}

// The whole file through the file layer; false when it is missing or does not read.
bool LoadFile(const char* name, unsigned int mount, std::string& out)
{
    void* data = nullptr;
    unsigned int size = 0;
    bool owns = false;
    if (!FileManager::GetInstance()->GetFileData(name, &data, &size, mount, owns) || data == nullptr)
        return false;
    out.assign(static_cast<const char*>(data), size);
    // The bytes are already copied into the string, so the buffer can go; it is freed only when
    // the file layer passed its ownership here.
    if (owns)
        delete[] static_cast<char*>(data);
    return true;
}

// The keys of the online settings' ladder definitions, in member order; none when the settings or
// their "events230" object cannot be read.
std::vector<std::string> LadderKeys()
{
    // The file is read here and not taken from the setting service, because ReadSeed needs the
    // keys before Initialise has created that service.
    std::string text;
    if (!LoadFile(LocalSettingService::c_settingsFile, 0, text))
        return {};
    Aerie::StrongPtr<Aerie::JsonValue> settings(new Aerie::JsonValue());
    if (!settings->Parse(text.c_str()))
        return {};
    return LocalStore::LadderKeys(*settings);
}

// The arithmetic of the bank's and the inventory's "add" and "addC": a change that would make the
// value negative is refused (the value stays) or clipped to 0.
int64_t Apply(int64_t current, int64_t delta, bool clip)
{
    // Add keeps the sum within the store's range, so a huge delta cannot overflow. From 5, a delta
    // of -8 gives -3: the plain form keeps 5, the clipping form returns 0. A delta of -5 gives
    // exactly 0, which both accept.
    const int64_t next = LocalStore::Add(current, delta);
    if (next < 0)
        return clip ? 0 : current;
    return next;
}

template <typename Callbacks>
void CallAll(const Callbacks& callbacks)
{
    // A copy: a callback may add or remove callbacks.
    const Callbacks copy = callbacks;
    // Walking the copy means that a callback removed by an earlier one in this round is still
    // called, and one added now waits for the next change.
    for (const auto& callback : copy)
        callback();
}
} // namespace

const AsciiString& LocalProviderName()
{
    static const AsciiString s_name(Provider_Local::GetStaticProviderName());
    return s_name;
}

// Cloud objects.

Aerie::JsonValue& LocalCloudObject::Tree() const
{
    // The tree is looked up at each call and never kept in the object: ReadStore clears the map
    // and a run profile replaces a player's state, either of which would leave a kept reference
    // dangling. Indexing by name adds a null entry when the player has no such object yet.
    Aerie::StrongPtr<Aerie::JsonValue>& tree = m_provider->StateOf(m_guid).objects[m_name];
    if (!tree)
    {
        // The null entry is filled at once, since LocalUserState::Copy and LocalStore::Write
        // dereference each tree without a check.
        tree = new Aerie::JsonValue();
        tree->Parse("{}");
    }
    return *tree;
}

SmartConstValue LocalCloudObject::GetValue() const
{
    // Reading is enough to create: for a player without state this seeds the player, and a missing
    // object becomes an empty one in memory, which the next write stores.
    return SmartConstValue(new AerieValue(&Tree()));
}

void LocalCloudObject::Changed(int source)
{
    // The object holds a GUID and not a user pointer, so the user is looked up for each report.
    // Without a user store the callbacks receive a null user.
    m_provider->GetCloudService()->ReportChange(m_provider->FindUser(m_guid), this, source);
}

void LocalCloudObject::ConditionalSetNewer(const char* member, int64_t value)
{
    if (member == nullptr || *member == 0)
        return;
    // An equal value is neither written nor reported. A change reaches only the tree in memory
    // here; the file follows with SaveLocalChanges or any other store write.
    if (SetNewer(Tree(), member, value))
        Changed(ICloudService::ChangeSource_Remote);
}

void LocalCloudObject::ConditionalSetNewer(const char* member, const char* text)
{
    if (member == nullptr || *member == 0 || text == nullptr)
        return;
    Aerie::JsonValue& tree = Tree();
    if (tree.HasMember(member))
    {
        const Aerie::IValue& stored = *tree.GetMember(member);
        // Texts are compared by content. A stored number is not a string, so it is replaced even
        // when it would print the same.
        if (stored.IsString() && std::string(stored.AsString("")) == text)
            return;
    }
    tree[member] = text;
    Changed(ICloudService::ChangeSource_Remote);
}

bool LocalCloudObject::ConditionalSetGreaterThan(const char* member, int64_t value)
{
    if (member == nullptr || *member == 0)
        return false;
    if (!SetGreaterThan(Tree(), member, value))
        return false;
    Changed(ICloudService::ChangeSource_Remote);
    return true;
}

void LocalCloudObject::ConditionalSetNewer(const char* member, const char* field, int64_t value)
{
    if (member == nullptr || *member == 0 || field == nullptr || *field == 0)
        return;
    // Asking the member for a field makes it an object when it is not one.
    if (SetNewer(Tree()[member], field, value))
        Changed(ICloudService::ChangeSource_Remote);
}

bool LocalCloudObject::ConditionalSetGreaterThan(const char* member, const char* field, int64_t value)
{
    if (member == nullptr || *member == 0 || field == nullptr || *field == 0)
        return false;
    // A member that this access has just added has no such field yet, so the same call also sets
    // the field and reports the change; no empty member is left behind unreported.
    if (!SetGreaterThan(Tree()[member], field, value))
        return false;
    Changed(ICloudService::ChangeSource_Remote);
    return true;
}

int64_t LocalCloudObject::AtomicAdd(const char* member, int64_t delta)
{
    if (member == nullptr || *member == 0)
        return 0;
    Aerie::JsonValue& tree = Tree();
    int64_t stored = 0;
    // The result of the read can be ignored: a missing member or one that is not a whole number
    // leaves the starting 0 in place.
    if (tree.HasMember(member))
        LocalStore::ReadInteger(*tree.GetMember(member), stored);
    // Adding nothing is a plain read: the member is not created and no callback runs.
    if (delta == 0)
        return stored;
    // Unlike the bank's arithmetic there is no floor at zero: 7 with a delta of -10 becomes -3.
    // Only the store's range limits the sum.
    const int64_t sum = LocalStore::Add(stored, delta);
    LocalStore::WriteInteger(tree[member], sum);
    Changed(ICloudService::ChangeSource_Remote);
    return sum;
}

bool LocalCloudObject::SaveLocalChanges()
{
    // Writes the whole map, not just this object. Bank and inventory changes still waiting from a
    // transaction go out in the same write, which is how the three reach the file together.
    return m_provider->WriteStore();
}

// The cloud service.

ICloudObject* LocalCloudService::GetUserObject(User* user, const char* name)
{
    if (user == nullptr || !LocalStore::IsObjectName(name))
        return nullptr;
    return m_provider->ObjectOf(user, name);
}

void LocalCloudService::UpdateObject(User* user, ICloudObject* object,
                                     const Delegate3<void, User*, ICloudObject*, const char*>& completion)
{
    // The device's copy is the only one: it is always up to date.
    completion(user, object, user != nullptr ? nullptr : "invalid user");
}

void LocalCloudService::UpdateObjects(User* user, ICloudObject**, unsigned int,
                                      const Delegate2<void, User*, const char*>& completion)
{
    // The completion runs before this call returns, so a caller must be ready for it by then. The
    // object list is not looked at.
    completion(user, user != nullptr ? nullptr : "invalid user");
}

void LocalCloudService::UpdatePlayerObject(
    User* user, IPlayer* player, const char*,
    const Delegate4<void, User*, IPlayer*, ICloudObject*, const char*>& completion)
{
    completion(user, player, nullptr, "offline");
}

void LocalCloudService::UpdateProductFriendsObjects(User* user, const char*,
                                                    const Delegate2<void, User*, const char*>& completion)
{
    completion(user, "offline");
}

void LocalCloudService::AddChangeCallback(const ChangeCallback& callback)
{
    m_callbacks.push_back(callback);
}

void LocalCloudService::RemoveChangeCallback(const ChangeCallback& callback)
{
    // Removes each equal entry, so a callback added twice is gone after one removal.
    m_callbacks.erase(std::remove(m_callbacks.begin(), m_callbacks.end(), callback), m_callbacks.end());
}

void LocalCloudService::ReportChange(User* user, ICloudObject* object, int source)
{
    // Callbacks run from a copy because one of them may add or remove callbacks, which would
    // invalidate the iteration over the member.
    const std::vector<ChangeCallback> copy = m_callbacks;
    for (const ChangeCallback& callback : copy)
        callback(user, object, static_cast<ChangeSource>(source));
}

void LocalCloudService::ApplyChangeFromAnotherDevice(User* user, const char* object, const char* member,
                                                     int64_t value)
{
    LocalCloudObject* target =
        user != nullptr && LocalStore::IsObjectName(object) ? m_provider->ObjectOf(user, object) : nullptr;
    if (target == nullptr || member == nullptr || *member == 0)
        return;
    // Set without a comparison, so an equal value is reported too. The write is attempted before
    // the callbacks run, and they get ChangeSource_Local where the object's own setters give
    // ChangeSource_Remote.
    LocalStore::WriteInteger(target->Tree()[member], value);
    m_provider->WriteStore();
    ReportChange(user, target, ICloudService::ChangeSource_Local);
}

// The bank.

void LocalBankService::RemoveBankChangedCallback(const Delegate0<void>& callback)
{
    m_changed.erase(std::remove(m_changed.begin(), m_changed.end(), callback), m_changed.end());
}

int64_t LocalBankService::GetBankValue(User* user, const char* name) const
{
    LocalUserState* state = m_provider->StateOf(user);
    if (state == nullptr || name == nullptr)
        return 0;
    // Found and not indexed, so that asking for an unknown name does not add a zero entry to the
    // store.
    auto found = state->bank.find(name);
    return found != state->bank.end() ? found->second : 0;
}

int64_t LocalBankService::Modify(User* user, const char* name, long long delta, bool clip)
{
    LocalUserState* state = m_provider->StateOf(user);
    if (state == nullptr || name == nullptr || *name == 0)
        return 0;
    const int64_t current = GetBankValue(user, name);
    const int64_t next = Apply(current, delta, clip);
    // Covers a delta of 0, a refused change, a value already clipped at 0 and one already at the
    // top of the range. None of them touches the file or the callbacks, and an unknown name gets
    // no entry.
    if (next == current)
        return current;
    state->bank[name] = next;
    // The new value is in the map before this call, so both the written text and the callbacks
    // that read the bank see it.
    m_provider->StoreChanged(user);
    CallAll(m_changed);
    return next;
}

int64_t LocalBankService::ModifyBankValue(User* user, const char* name, long long delta, TransactionReason)
{
    return Modify(user, name, delta, false);
}

int64_t LocalBankService::ModifyBankValueWithClipping(User* user, const char* name, long long delta,
                                                      TransactionReason)
{
    return Modify(user, name, delta, true);
}

// The inventory.

void LocalInventoryService::RemoveInventoryChangedCallback(const Delegate0<void>& callback)
{
    m_changed.erase(std::remove(m_changed.begin(), m_changed.end(), callback), m_changed.end());
}

int LocalInventoryService::GetItemCount(User* user, const char* id) const
{
    LocalUserState* state = m_provider->StateOf(user);
    if (state == nullptr || id == nullptr)
        return 0;
    auto found = state->inventory.find(id);
    if (found == state->inventory.end())
        return 0;
    // The store reader accepts any whole number, so an entry may be negative or larger than an
    // int. Such a count reads as 0 or INT_MAX instead of wrapping in the cast.
    return static_cast<int>(std::clamp<int64_t>(found->second, 0, INT_MAX));
}

int LocalInventoryService::Modify(User* user, const char* id, int delta, bool clip)
{
    LocalUserState* state = m_provider->StateOf(user);
    if (state == nullptr || id == nullptr || *id == 0)
        return 0;
    const int64_t current = GetItemCount(user, id);
    // The sum is made in 64 bits and then capped: INT_MAX plus 1 is computed exactly, brought back
    // to INT_MAX, equals the current count and so counts as no change.
    const int64_t next = std::min<int64_t>(Apply(current, delta, clip), INT_MAX);
    if (next == current)
        return static_cast<int>(current);
    state->inventory[id] = next;
    m_provider->StoreChanged(user);
    CallAll(m_changed);
    return static_cast<int>(next);
}

int LocalInventoryService::ModifyItemCount(User* user, const char* id, int delta)
{
    return Modify(user, id, delta, false);
}

int LocalInventoryService::ModifyItemCountWithClipping(User* user, const char* id, int delta)
{
    return Modify(user, id, delta, true);
}

int LocalInventoryService::GetInventoryCount(User* user) const
{
    LocalUserState* state = m_provider->StateOf(user);
    // Counts entries, not items. An item used up keeps its entry with a count of 0 and is still
    // included.
    return state != nullptr ? static_cast<int>(state->inventory.size()) : 0;
}

const char* LocalInventoryService::GetInventoryItem(User* user, int index) const
{
    LocalUserState* state = m_provider->StateOf(user);
    if (state == nullptr || index < 0 || index >= static_cast<int>(state->inventory.size()))
        return nullptr;
    auto it = state->inventory.begin();
    // Items come in the order of their names, so adding one can shift the indexes after it. Map
    // iterators move one step at a time, which makes each lookup linear in the index.
    std::advance(it, index);
    // The text belongs to the map's key. It stays valid while the entry exists, and ends when the
    // player's state is replaced or the store is read again.
    return it->first.c_str();
}

// Settings and time.

bool LocalSettingService::Initialise()
{
    if (!IService::Initialise())
        return false;
    m_values = new Aerie::JsonValue();
    std::string text;
    if (!LoadFile(c_settingsFile, 0, text))
    {
        Log(std::string("the online settings ") + c_settingsFile + " cannot be read; there are none");
        m_values->Parse("{}");
    }
    else if (!m_values->Parse(text.c_str()) || !m_values->IsObject())
    {
        Log(std::string("the online settings ") + c_settingsFile + " are not a JSON object; there are none");
        // Parsing an empty object replaces whatever the refused text left in the tree, so the
        // settings are an object on every path from here.
        m_values->Parse("{}");
    }
    return true;
}

SmartConstValue LocalSettingService::GetValues() const
{
    // Before Initialise has made the tree, or when it stopped early, callers get an empty value.
    return m_values ? SmartConstValue(new AerieValue(m_values.Get())) : SmartConstValue();
}

uint64_t LocalTimeService::GetTime() const
{
    const std::time_t now = std::time(nullptr);
    // The clock reports failure as -1, which would turn into an enormous unsigned time; it becomes
    // 0 here.
    return now > 0 ? static_cast<uint64_t>(now) : 0;
}

// The provider.

namespace
{
std::string& RunProfile()
{
    // Held outside any provider, because the profile can be set before a provider exists. It waits
    // here until OnUserCreated uses it up.
    static std::string s_profile;
    return s_profile;
}
} // namespace

void Provider_Local::SetRunProfile(const std::string& json)
{
    RunProfile() = json;
}

Provider_Local::Provider_Local(ServiceManagerBackend* backend) : m_backend(backend) {}

Provider_Local::~Provider_Local()
{
    // The listener points at this object, so it has to be gone before the object is. The event
    // name and method match those given to AddListener.
    if (m_listening)
        EventManager::GetInstance()->RemoveListener(
            c_syncPoint, EventManager::Listener(this, &Provider_Local::OnSyncPoint));
}

bool Provider_Local::Initialise()
{
    // The seed and the store are read before any service is registered, so the first request for a
    // player finds the stored state or a complete seed to copy.
    ReadSeed();
    ReadStore();

    m_cloud = std::make_unique<LocalCloudService>(this);
    m_bank = std::make_unique<LocalBankService>(this);
    m_inventory = std::make_unique<LocalInventoryService>(this);
    m_settings = std::make_unique<LocalSettingService>();
    m_time = std::make_unique<LocalTimeService>();
    // Each service's element of the provider's file can switch it off.
    if (m_cloud->Initialise())
    {
        // The backend gets a plain pointer while the provider's unique_ptr keeps ownership, so the
        // service must not be used once the provider is gone.
        m_backend->AddService<ICloudService>(m_cloud.get());
        m_cloud->SetInitialised(true);
    }
    if (m_bank->Initialise())
    {
        m_backend->AddService<IBankService>(m_bank.get());
        m_bank->SetInitialised(true);
    }
    if (m_inventory->Initialise())
    {
        m_backend->AddService<IInventoryService>(m_inventory.get());
        m_inventory->SetInitialised(true);
    }
    if (m_settings->Initialise())
    {
        m_backend->AddService<ISettingService>(m_settings.get());
        m_settings->SetInitialised(true);
    }
    if (m_time->Initialise())
    {
        m_backend->AddService<ITimeService>(m_time.get());
        m_time->SetInitialised(true);
    }
    // Keeps a repeated Initialise from registering the listener twice.
    if (!m_listening)
    {
        EventManager::GetInstance()->AddListener(c_syncPoint,
                                                 EventManager::Listener(this, &Provider_Local::OnSyncPoint));
        m_listening = true;
    }
    return true;
}

void Provider_Local::ReadSeed()
{
    // Emptied first, so a profile that cannot be read leaves new players with nothing rather than
    // with an earlier seed. A refused profile leaves the seed untouched as well.
    m_seed = LocalUserState();
    std::string text;
    if (!LoadFile(c_profileFile, 0, text))
    {
        Log(std::string("the profile ") + c_profileFile + " cannot be read; new players start empty");
        return;
    }
    if (!StateFromProfile(text.c_str(), m_seed))
        Log(std::string("the profile ") + c_profileFile + " is not a profile; new players start empty");
}

bool Provider_Local::IsProfile(const std::string& json)
{
    Aerie::StrongPtr<Aerie::JsonValue> root(new Aerie::JsonValue());
    // Tests exactly what ReadProfile refuses: text that does not parse or is not an object.
    // Members of the wrong type do not make a profile invalid, they are just left out.
    return root->Parse(json.c_str()) && root->IsObject();
}

bool Provider_Local::StateFromProfile(const char* json, LocalUserState& out)
{
    return LocalStore::ReadProfile(json, LadderKeys(), out);
}

void Provider_Local::ReadStore()
{
    m_users.clear();
    m_writeBlocked = false;
    const unsigned int mount = StorageMount();
    // A missing file is the normal first start and is kept apart from an unreadable one, which
    // would be moved aside and might block writing.
    if (!FileManager::GetInstance()->FileExists(LocalStore::c_fileName, mount))
    {
        Log("no store yet; players start from the profile");
        return;
    }
    void* data = nullptr;
    unsigned int size = 0;
    bool owns = false;
    std::string reason;
    LocalUserStates read;
    const bool loaded =
        FileManager::GetInstance()->GetFileData(LocalStore::c_fileName, &data, &size, mount, owns) &&
        data != nullptr;
    if (!loaded)
        reason = File::DescribeLoadFailure(LocalStore::c_fileName, mount);
    // Read into a separate map, so a refused text leaves the player map empty and each player
    // starts from the seed.
    if (loaded && LocalStore::Read(static_cast<const char*>(data), size, read, reason))
    {
        m_users = std::move(read);
        Log("store read, " + std::to_string(m_users.size()) + " player(s)");
    }
    else
    {
        Log(std::string("the store ") + LocalStore::c_fileName + " is refused (" + reason +
            "); it is moved aside as " + LocalStore::c_badFileName +
            " and its players start from the profile");
        // The buffer is still alive here because a mount without a folder copies the refused bytes
        // from it. If loading failed there are no bytes, and only a rename can help.
        MoveAsideBadStore(loaded ? data : nullptr, loaded ? size : 0);
    }
    if (owns && data != nullptr)
        delete[] static_cast<char*>(data);
}

void Provider_Local::MoveAsideBadStore(const void* data, unsigned int size)
{
    // On a folder mount the file takes the other name; elsewhere its bytes are copied there. Until
    // one of them has worked, nothing writes over the refused file.
    const unsigned int mount = StorageMount();
    IFileSystem* system = mount != 0 ? FileManager::GetInstance()->FindSystem(mount) : nullptr;
    const char* root = system != nullptr ? system->GetRootDirectory() : nullptr;
    if (root != nullptr && *root != 0)
    {
        std::error_code error;
        const std::filesystem::path folder(root);
        // An earlier file under the other name is replaced, so only the latest refused store is
        // kept. The error code form reports failure without throwing.
        std::filesystem::rename(folder / LocalStore::c_fileName, folder / LocalStore::c_badFileName, error);
        if (!error)
            return;
        Log("the refused store cannot be moved aside (" + error.message() + ")");
    }
    else if (data != nullptr)
    {
        File copy(LocalStore::c_badFileName, FileOpenMode::Write, mount);
        const bool copied = copy.Open() && copy.Write(data, size);
        // Close is called first, so the copy is closed even after a failed write; it counts only
        // when both worked. The original stays in its place, and the next store write may then
        // replace it.
        if (copy.Close() && copied)
            return;
        Log("the refused store cannot be copied aside");
    }
    Log("the refused store is kept as it is; nothing is written until it is gone");
    // Each later WriteStore now returns false before opening the file. ReadStore clears the flag
    // when it next runs.
    m_writeBlocked = true;
}

bool Provider_Local::WriteStore()
{
    if (m_writeBlocked)
    {
        Log("not written: the refused store is still in the way");
        return false;
    }
    const std::string text = LocalStore::Write(m_users);
    // Cleared before the attempt, so Update does not repeat a failed write at each call. Nothing
    // is lost from memory: the next write holds the whole map again.
    m_pendingWrite = false;
    File file(LocalStore::c_fileName, FileOpenMode::Write, StorageMount());
    if (!file.Open())
    {
        Log(std::string("the store ") + LocalStore::c_fileName +
            " cannot be opened for writing; it keeps its last state");
        return false;
    }
    bool written = true;
    // A text of 10000 bytes goes out as 4096, 4096 and 1808. The loop ends at the first piece that
    // fails.
    for (size_t at = 0; written && at < text.size(); at += c_writeChunk)
        written =
            file.Write(text.data() + at, static_cast<unsigned int>(std::min(c_writeChunk, text.size() - at)));
    // A stream with a failed write does not replace the file when it closes.
    const bool closed = file.Close();
    if (!written || !closed)
    {
        Log(std::string("the store ") + LocalStore::c_fileName +
            (written ? " was not replaced" : " could not be written") + "; it keeps its last state");
        return false;
    }
    return true;
}

void Provider_Local::StoreChanged(User* user)
{
    // Inside a transaction only the flag is set, so a half-finished group of changes does not
    // reach the file from here. Update or an explicit save writes it later.
    if (user != nullptr && user->IsInTransaction())
        m_pendingWrite = true;
    else
        WriteStore();
}

void Provider_Local::OnUserCreated(User* user)
{
    if (user == nullptr)
        return;
    const std::string guid = user->GetLocalGUID();
    std::string& profile = RunProfile();
    if (!profile.empty())
    {
        // The developer's profile replaces the state of the first player the provider meets.
        LocalUserState state;
        if (StateFromProfile(profile.c_str(), state))
        {
            m_users[guid] = std::move(state);
            Log(std::string("the run profile replaces the state of ") + user->GetDisplayName());
        }
        else
        {
            Log("the run profile is not a profile; it is not used");
        }
        // Cleared whether or not it was usable, so it is tried on one player only and those after
        // it take the normal path.
        profile.clear();
        WriteStore();
        return;
    }
    // Looked up directly because StateOf would add the player and hide that the state is new.
    if (m_users.find(guid) == m_users.end())
    {
        // The seeded state is the player's from now on, whatever the profile says later.
        StateOf(guid);
        WriteStore();
    }
}

LocalUserState& Provider_Local::StateOf(const std::string& guid)
{
    auto found = m_users.find(guid);
    // The seed is copied deeply; sharing its trees would let one player's changes show up in
    // another's objects. References handed out earlier stay valid, as inserting into a std::map
    // does not move its entries.
    if (found == m_users.end())
        found = m_users.emplace(guid, m_seed.Copy()).first;
    return found->second;
}

LocalUserState* Provider_Local::StateOf(User* user)
{
    return user != nullptr ? &StateOf(std::string(user->GetLocalGUID())) : nullptr;
}

LocalCloudObject* Provider_Local::ObjectOf(User* user, const char* name)
{
    if (user == nullptr || !LocalStore::IsObjectName(name))
        return nullptr;
    // One object is kept for each pair of GUID and name, so repeated requests return the same
    // pointer, and callers can hold it without owning it.
    std::unique_ptr<LocalCloudObject>& object = m_objects[{user->GetLocalGUID(), name}];
    if (!object)
        object = std::make_unique<LocalCloudObject>(this, user->GetLocalGUID(), name);
    return object.get();
}

User* Provider_Local::FindUser(const std::string& guid) const
{
    UserStore* store = ServiceManager::GetInstance()->GetUserStore();
    return store != nullptr ? store->GetUser(guid.c_str()) : nullptr;
}

void Provider_Local::OnSyncPoint(const Event&)
{
    // Only notes the request, so several sync points between two updates lead to one
    // synchronisation. While the provider is disabled they are dropped.
    if (IsEnabled())
        m_syncRequested = true;
}

void Provider_Local::Update()
{
    // Comes before the check for being enabled, so changes made in a transaction are still written
    // when the provider has been switched off since.
    if (m_pendingWrite)
    {
        User* user = ServiceManager::GetDefaultUser();
        if (user == nullptr || !user->IsInTransaction())
            WriteStore();
    }
    if (!m_syncRequested || !IsEnabled())
        return;
    // Cleared before the handlers run: a sync point they raise sets the flag again and is served
    // by the next Update. Without a default user the request simply ends here.
    m_syncRequested = false;
    // The device's copy is the whole truth: the synchronisation the online provider would run
    // ends at once, and well.
    if (User* user = ServiceManager::GetDefaultUser())
    {
        Log(std::string("synchronised ") + user->GetDisplayName() + " (the device holds the whole state)");
        user->OnPreSync.Dispatch(user);
        user->OnSync.Dispatch(user, true, nullptr);
    }
}

namespace ServiceProviders
{
void RegisterProvider_Local()
{
    class Builder : public IProviderBuilder
    {
    public:
        IProvider* Create(ServiceManagerBackend* backend) override { return new Provider_Local(backend); }
        const char* GetProviderName() override { return Provider_Local::GetStaticProviderName(); }
    };
    // Static because the manager is given its address and builds the provider later, after this
    // function has returned.
    static Builder s_builder;
    ServiceManager::GetInstance()->RequestProvider(&s_builder);
}
} // namespace ServiceProviders
} // namespace Plinth
