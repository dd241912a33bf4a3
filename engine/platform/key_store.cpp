#include "engine/platform/key_store.h"

#include "engine/core/file.h"
#include "engine/core/string_hash.h"
#include "engine/platform/cloud_key_store.h"
#include "engine/platform/linux/application.h"
#include "engine/platform/linux/key_file_store.h"

#include <cstring>

#ifndef PLINTH_BUNDLE_SEED_ID
// The signing set-up's team prefix would go here; ten characters like the platform's own.
#define PLINTH_BUNDLE_SEED_ID "PLINTHDEV0"
#endif

namespace Plinth
{
std::string s_KeyStoreOverride = "Corvane";

namespace
{
std::string s_documentsFolder;
bool s_cloudSwitchPresent = false;

// The keychain keeps items apart by service and access group; the file store does it by folder.
bool OpenKeychain(Linux::KeyFileStore*& store)
{
    static Linux::KeyFileStore* s_store = nullptr;
    static std::string folder;
    KeyStoreHost::GetKeychainFolder(folder);
    if (folder.empty())
        return false;
    if (s_store == nullptr || s_store->GetFolder() != folder)
    {
        delete s_store;
        s_store = new Linux::KeyFileStore(folder);
    }
    store = s_store;
    return true;
}
} // namespace

std::string GetBundleSeedID()
{
    static std::string s_seedId;
    if (!s_seedId.empty())
        return s_seedId;
    // The phone asks the keychain for the access group of a probe item and keeps its first part;
    // the file store returns no attributes, which is the step that falls back to the build's
    // prefix (not kept, exactly as a failed query is not).
    return PLINTH_BUNDLE_SEED_ID;
}

bool KeyStore::GetValue(const char* name, std::string& out)
{
    if (KeyStoreHost::IsCloudSwitchPresent())
        return CloudKeyStore::GetInstance()->GetValue(name, out);
    Linux::KeyFileStore* store = nullptr;
    std::string value;
    if (!OpenKeychain(store) || store->Read(name, value) != Linux::KeyFileStore::ReadResult::Found)
        return false;
    out = std::move(value);
    return !out.empty();
}

bool KeyStore::SetValue(const char* name, const char* value)
{
    if (KeyStoreHost::IsCloudSwitchPresent())
        return CloudKeyStore::GetInstance()->SetValue(name, value);
    Linux::KeyFileStore* store = nullptr;
    if (value == nullptr || !OpenKeychain(store))
        return false;
    return store->Write(name, value);
}

bool KeyStore::SetValueIf(const char* name, const char* value, const char* expected)
{
    if (KeyStoreHost::IsCloudSwitchPresent())
        return CloudKeyStore::GetInstance()->SetValueIf(name, value, expected);
    Linux::KeyFileStore* store = nullptr;
    if (value == nullptr || !OpenKeychain(store) || !Linux::IsValidKeyName(name))
        return false;
    Linux::KeyFileStore::Transaction transaction(*store);
    if (!transaction.IsLocked())
        return false;
    std::string stored;
    switch (store->Read(name, stored))
    {
    case Linux::KeyFileStore::ReadResult::Failed:
        return false;
    case Linux::KeyFileStore::ReadResult::Missing:
        break;
    case Linux::KeyFileStore::ReadResult::Found:
        if (!stored.empty() && stored != (expected != nullptr ? expected : ""))
            return false;
        break;
    }
    return store->Write(name, value);
}

bool KeyStore::GetFileValue(const char* name, std::string& out)
{
    if (!Linux::IsValidKeyName(name))
        return false;
    const std::string fileName = std::string("KeyStore.") + name + ".txt";
    File file(fileName.c_str(), FileOpenMode::Read, StringHash("save", 4));
    if (!file.Open())
        return false;
    const unsigned int size = file.Size();
    if (size >= Linux::KeyFileStore::MaxValueSize)
    {
        file.Close();
        return false;
    }
    std::string content(size + 1u, '\0');
    const bool read = size == 0 || file.Read(content.data(), size);
    file.Close();
    if (!read)
        return false;
    // The text ends at the first zero byte; zeros kept past it would make the text compare
    // unequal to itself.
    content.resize(std::strlen(content.c_str()));
    out = std::move(content);
    return true;
}

namespace KeyStoreHost
{
void SetDocumentsFolder(const char* folder)
{
    s_documentsFolder = folder != nullptr ? folder : "";
}

std::string GetDocumentsFolder()
{
    if (!s_documentsFolder.empty())
        return s_documentsFolder;
    Linux::Application* application = Linux::Application::GetShared();
    return application != nullptr ? application->GetDocumentsPath() : std::string();
}

void SetCloudSwitchPresent(bool present)
{
    s_cloudSwitchPresent = present;
}

bool IsCloudSwitchPresent()
{
    return s_cloudSwitchPresent;
}

std::string GetKeychainFolder()
{
    std::string folder;
    GetKeychainFolder(folder);
    return folder;
}

void GetKeychainFolder(std::string& folder)
{
    static std::string group;
    group.assign(GetBundleSeedID()).append(".com.corvane.UserStore");
    folder.clear();
    if (!s_documentsFolder.empty())
    {
        folder.append(s_documentsFolder);
    }
    else if (Linux::Application* application = Linux::Application::GetShared())
    {
        folder.append(application->GetDocumentsPath());
    }
    if (folder.empty() || !Linux::IsValidKeyName(s_KeyStoreOverride.c_str()) || !Linux::IsValidKeyName(group.c_str()))
    {
        folder.clear();
        return;
    }
    folder.append("/keychain/").append(group).append("/").append(s_KeyStoreOverride);
}
} // namespace KeyStoreHost
} // namespace Plinth
