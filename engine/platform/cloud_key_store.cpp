#include "engine/platform/cloud_key_store.h"

#include "engine/platform/key_store.h"
#include "engine/platform/linux/key_file_store.h"
#include "engine/platform/local_key_file.h"
#include "engine/platform/platform_log.h"

#include <map>
#include <optional>

namespace Plinth
{
namespace
{
const char c_entryName[] = "AerieCrossDeviceSSO";
const char c_tokenDefault[] = "CorvaneCloudKeystoreUbiquityIdentityToken";
// The stand-in's one account: the documents folder it lives in.
const char c_localIdentityToken[] = "local-documents";

CloudKeyStore* s_instance = nullptr;
std::map<std::string, std::string> g_icloudDictionary;
std::optional<std::string> g_cachedToken;
// Notices that arrived before the store existed, in order; an empty optional is an identity
// notice, a value a key-value change. Replayed once and then no longer kept.
std::vector<std::optional<CloudKeyStoreHelper::KeyValueChange>> s_pendingNotices;
bool s_pendingReplayed = false;

std::string FolderUnderDocuments(const char* name)
{
    const std::string documents = KeyStoreHost::GetDocumentsFolder();
    return documents.empty() ? std::string() : documents + "/" + name;
}

// The cloud key-value store's entries.
Linux::KeyFileStore CloudEntries()
{
    return Linux::KeyFileStore(FolderUnderDocuments("cloud-key-value"));
}

// The user defaults the phone keeps the archived identity token in.
Linux::KeyFileStore UserDefaults()
{
    return Linux::KeyFileStore(FolderUnderDocuments("user-defaults"));
}

std::optional<std::string> CurrentIdentityToken()
{
    if (!CloudKeyStoreHelper::IsCloudKeyStoreAvailable())
        return std::nullopt;
    return std::string(c_localIdentityToken);
}

// Pairs of zero-terminated texts. False for anything else, which is then treated as no dictionary.
bool ParseDictionary(const std::string& bytes, std::map<std::string, std::string>& out)
{
    if (!bytes.empty() && bytes.back() != '\0')
        return false;
    std::vector<std::string> texts;
    for (size_t start = 0; start < bytes.size();)
    {
        const size_t end = bytes.find('\0', start);
        texts.emplace_back(bytes, start, end - start);
        start = end + 1;
    }
    if (texts.size() % 2 != 0)
        return false;
    for (size_t i = 0; i < texts.size(); i += 2)
        out[texts[i]] = texts[i + 1];
    return true;
}

std::string SerialiseDictionary(const std::map<std::string, std::string>& dictionary)
{
    std::string bytes;
    for (const auto& [name, value] : dictionary)
    {
        bytes.append(name).push_back('\0');
        bytes.append(value).push_back('\0');
    }
    return bytes;
}
} // namespace

CloudKeyStore* CloudKeyStore::GetInstance()
{
    if (s_instance == nullptr)
        s_instance = new CloudKeyStore();
    return s_instance;
}

CloudKeyStore::CloudKeyStore() : m_loaded(false), m_dirty(false), m_pendingAccountChange(-1)
{
    // The phone synchronises here; the file store is always in step with itself.
    std::string archived;
    Linux::KeyFileStore defaults = UserDefaults();
    if (defaults.Read(c_tokenDefault, archived) == Linux::KeyFileStore::ReadResult::Found)
        g_cachedToken = archived;
    // The instance is published before the checks so that calls back into GetInstance() from
    // them reach this object rather than building a second one.
    s_instance = this;
    CheckIdentityState();

    std::vector<std::optional<CloudKeyStoreHelper::KeyValueChange>> pending;
    pending.swap(s_pendingNotices);
    s_pendingReplayed = true;
    for (const auto& notice : pending)
    {
        if (notice)
            CloudKeyStoreHelper::UpdateKeyValueItems(*notice);
        else
            CloudKeyStoreHelper::AccountAvailabilityChanged();
    }
}

CloudKeyStore::~CloudKeyStore() = default;

bool CloudKeyStore::LoadDictionary()
{
    g_icloudDictionary.clear();
    std::string bytes;
    Linux::KeyFileStore entries = CloudEntries();
    if (entries.Read(c_entryName, bytes) != Linux::KeyFileStore::ReadResult::Found)
        return false;
    if (!ParseDictionary(bytes, g_icloudDictionary))
    {
        g_icloudDictionary.clear();
        PlatformLog("CloudKeyStore: the stored dictionary is damaged; starting an empty one");
        return false;
    }
    return true;
}

void CloudKeyStore::ReportChange(AccountChangeType change)
{
    if (!m_listener.IsEmpty())
        m_listener(change);
    else
        m_pendingAccountChange = change;
}

namespace
{
CloudUserStoreHooks g_userStoreHooks;

void LoadUsers()
{
    if (g_userStoreHooks.Load != nullptr)
        g_userStoreHooks.Load();
}

void SaveUsers()
{
    if (g_userStoreHooks.Save != nullptr)
        g_userStoreHooks.Save();
}
} // namespace

void SetCloudUserStoreHooks(const CloudUserStoreHooks& hooks)
{
    g_userStoreHooks = hooks;
}

const CloudUserStoreHooks& GetCloudUserStoreHooks()
{
    return g_userStoreHooks;
}

void CloudKeyStore::CheckIdentityState()
{
    if (!CloudKeyStoreHelper::IsCloudKeyStoreAvailable())
        return;
    const std::optional<std::string> token = CurrentIdentityToken();
    if (token == g_cachedToken)
        return;
    if (!g_cachedToken)
    {
        LoadDictionary();
        LoadUsers();
        ReportChange(AccountAvailable);
    }
    else
    {
        ClearKeyStore(false);
        ReportChange(token ? AccountChanged : AccountSignedOut);
    }

    Linux::KeyFileStore defaults = UserDefaults();
    if (token)
    {
        defaults.Write(c_tokenDefault, *token);
        g_cachedToken = token;
    }
    else
    {
        defaults.Remove(c_tokenDefault);
        g_cachedToken.reset();
    }
}

void CloudKeyStore::InitialChange()
{
    if (!LoadDictionary())
    {
        // First use of the cloud: bring the signed-in users over from this device.
        for (const char* name : {"User", "User2"})
        {
            std::string value;
            LocalKeyStore::GetValue(name, value);
            SetValue(name, value.c_str());
            LocalKeyStore::SetValue(name, "");
        }
        SaveUsers();
    }
    m_loaded = true;
    LoadUsers();
}

void CloudKeyStore::AccountChange()
{
    // A cloud without a dictionary gets this device's users before everyone reloads them.
    if (!LoadDictionary())
        SaveUsers();
    m_loaded = true;
    LoadUsers();
}

void CloudKeyStore::ServerChange()
{
    AccountChange();
}

void CloudKeyStore::ClearKeyStore(bool keepEmpty)
{
    if (!CloudKeyStoreHelper::IsCloudKeyStoreAvailable())
        return;
    g_icloudDictionary.clear();
    const bool hasToken = CurrentIdentityToken().has_value();
    if (hasToken && !keepEmpty)
        InitialChange();
    // Without a user store the stored user lists are emptied directly.
    if (g_userStoreHooks.Clear == nullptr || !g_userStoreHooks.Clear())
    {
        for (const char* name : {"LocalUsers", "Users", "Users2"})
            LocalKeyStore::SetValue(name, "");
    }
    m_dirty = hasToken && keepEmpty;
}

void CloudKeyStore::Update()
{
    if (!m_dirty || !CloudKeyStoreHelper::IsCloudKeyStoreAvailable())
        return;
    Linux::KeyFileStore entries = CloudEntries();
    // A failed write stays dirty and is tried again next frame instead of being dropped.
    if (entries.Write(c_entryName, SerialiseDictionary(g_icloudDictionary)))
        m_dirty = false;
}

bool CloudKeyStore::GetValue(const char* name, std::string& out)
{
    if (!CurrentIdentityToken())
        return LocalKeyStore::GetValue(name, out);
    if (name == nullptr)
        return false;
    if (!m_loaded)
    {
        LoadDictionary();
        m_loaded = true;
    }
    const auto found = g_icloudDictionary.find(name);
    if (found == g_icloudDictionary.end())
        return false;
    out = found->second;
    return true;
}

bool CloudKeyStore::SetValue(const char* name, const char* value)
{
    if (!CurrentIdentityToken())
        return LocalKeyStore::SetValue(name, value);
    if (name == nullptr || value == nullptr)
        return false;
    if (!m_loaded)
    {
        LoadDictionary();
        m_loaded = true;
    }
    g_icloudDictionary[name] = value;
    m_dirty = true;
    return true;
}

bool CloudKeyStore::SetValueIf(const char* name, const char* value, const char* expected)
{
    std::string stored;
    if (GetValue(name, stored) && stored != (expected != nullptr ? expected : ""))
        return false;
    return SetValue(name, value);
}

namespace CloudKeyStoreHelper
{
bool IsCloudKeyStoreAvailable()
{
    return KeyStoreHost::IsCloudSwitchPresent() && !KeyStoreHost::GetDocumentsFolder().empty();
}

void AccountAvailabilityChanged()
{
    if (s_instance == nullptr && !s_pendingReplayed)
    {
        s_pendingNotices.emplace_back(std::nullopt);
        return;
    }
    CloudKeyStore::GetInstance()->CheckIdentityState();
}

void UpdateKeyValueItems(const KeyValueChange& change)
{
    if (s_instance == nullptr && !s_pendingReplayed)
    {
        s_pendingNotices.emplace_back(change);
        return;
    }
    if (change.m_hasChangedKeys)
    {
        bool ours = false;
        for (const std::string& key : change.m_changedKeys)
            ours = ours || key == c_entryName;
        if (!ours)
            return;
    }
    CloudKeyStore* store = CloudKeyStore::GetInstance();
    switch (change.m_reason)
    {
    case 0:
        store->ServerChange();
        break;
    case 1:
        store->InitialChange();
        break;
    case 3:
        store->AccountChange();
        break;
    default:
        break; // a quota violation changes nothing we hold
    }
}
} // namespace CloudKeyStoreHelper
} // namespace Plinth
