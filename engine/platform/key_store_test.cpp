#include "engine/platform/cloud_key_store.h"
#include "engine/platform/key_store.h"
#include "engine/platform/linux/key_file_store.h"
#include "engine/platform/local_key_file.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/string_hash.h"
#include "engine/core/test_temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
namespace fs = std::filesystem;
using Plinth::CloudKeyStore;
using Plinth::KeyStore;
using Plinth::LocalKeyStore;
using Plinth::Linux::KeyFileStore;

unsigned int ModeOf(const fs::path& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777u) : 0xFFFFFFFFu;
}

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Every test gets its own documents folder, mounted as "save" as the game mounts it.
class KeyStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Plinth::KeyStoreHost::SetDocumentsFolder(m_documents.Path().c_str());
        Plinth::KeyStoreHost::SetCloudSwitchPresent(false);
        auto* save = new Plinth::FileSystem_Direct();
        save->Initialise(m_documents.Path().c_str(), false);
        FileManager::GetInstance()->ClearSystems();
        FileManager::GetInstance()->AddSystem(save, StringHash("save", 4), 2);
    }
    void TearDown() override
    {
        FileManager::GetInstance()->ClearSystems();
        Plinth::KeyStoreHost::SetDocumentsFolder(nullptr);
    }

    fs::path Keychain() const { return Plinth::KeyStoreHost::GetKeychainFolder(); }

    Plinth::Testing::TempFolder m_documents{"key-store"};
};

TEST_F(KeyStoreTest, KeychainFilesArePrivateAndReplacedWhole)
{
    ASSERT_TRUE(KeyStore::SetValue("Users2", "first"));
    const fs::path file = Keychain() / "Users2";
    EXPECT_EQ(ReadBytes(file), "first");
    EXPECT_EQ(ModeOf(file), 0600u);
    // Every level the store made is private; the documents folder itself is not its to change.
    for (fs::path level = Keychain(); level != m_documents.Path(); level = level.parent_path())
        EXPECT_EQ(ModeOf(level), 0700u) << level;

    // A second link to the old file keeps the old bytes: the new value arrived by rename, never
    // by writing into the file a reader may have open.
    const fs::path oldLink = m_documents.Path() / "old-link";
    fs::create_hard_link(file, oldLink);
    ASSERT_TRUE(KeyStore::SetValue("Users2", "second, longer"));
    EXPECT_EQ(ReadBytes(oldLink), "first");
    EXPECT_EQ(ReadBytes(file), "second, longer");
    EXPECT_EQ(ModeOf(file), 0600u);
    // No temporary file is left beside the values.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Keychain()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"Users2"});

    std::string value = "untouched";
    EXPECT_TRUE(KeyStore::GetValue("Users2", value));
    EXPECT_EQ(value, "second, longer");
    ASSERT_TRUE(KeyStore::SetValue("Users2", ""));
    EXPECT_FALSE(KeyStore::GetValue("Users2", value)) << "an empty value reads as none";
    value = "untouched";
    EXPECT_FALSE(KeyStore::GetValue("missing", value));
    EXPECT_EQ(value, "untouched");
}

TEST_F(KeyStoreTest, LooseExistingFolderIsTightened)
{
    fs::create_directories(Keychain());
    fs::permissions(Keychain(), fs::perms::all);
    ASSERT_TRUE(KeyStore::SetValue("User", "u"));
    EXPECT_EQ(ModeOf(Keychain()), 0700u);
}

TEST_F(KeyStoreTest, KeyNamesCannotFormPaths)
{
    const struct
    {
        const char* name;
        bool valid;
    } cases[] = {
        {"Users2", true},
        {"config Override-1.x", true},
        {"", false},
        {".", false},
        {"..", false},
        {".hidden", false},
        {"a/b", false},
        {"../escape", false},
        {"/etc/passwd", false},
        {"a\\b", false},
        {"c:x", false},
        {"line\nbreak", false},
        {"tab\tname", false},
        {"del\x7f", false},
    };
    for (const auto& row : cases)
    {
        EXPECT_EQ(Plinth::Linux::IsValidKeyName(row.name), row.valid) << '"' << row.name << '"';
        if (row.valid)
            continue;
        std::string value;
        EXPECT_FALSE(KeyStore::SetValue(row.name, "x")) << row.name;
        EXPECT_FALSE(KeyStore::SetValueIf(row.name, "x", "")) << row.name;
        EXPECT_FALSE(KeyStore::GetValue(row.name, value)) << row.name;
        EXPECT_FALSE(LocalKeyStore::SetValue(row.name, "x")) << row.name;
        EXPECT_FALSE(LocalKeyStore::SetValueIf(row.name, "x", "")) << row.name;
    }
    EXPECT_FALSE(Plinth::Linux::IsValidKeyName(nullptr));
    EXPECT_FALSE(Plinth::Linux::IsValidKeyName(std::string(201, 'k').c_str()));
    EXPECT_TRUE(Plinth::Linux::IsValidKeyName(std::string(200, 'k').c_str()));
    // Nothing was written anywhere but the documents folder, and there only the empty keychain.
    EXPECT_FALSE(fs::exists(m_documents.Path().parent_path() / "escape"));
    for (const auto& entry : fs::recursive_directory_iterator(m_documents.Path()))
        EXPECT_TRUE(entry.is_directory()) << entry.path();
}

TEST_F(KeyStoreTest, WithoutDocumentsFolderEverythingAnswersFalse)
{
    Plinth::KeyStoreHost::SetDocumentsFolder(nullptr); // and no host is running
    std::string value;
    EXPECT_FALSE(KeyStore::SetValue("User", "x"));
    EXPECT_FALSE(KeyStore::SetValueIf("User", "x", ""));
    EXPECT_FALSE(KeyStore::GetValue("User", value));
}

// nullptr as initial: no file at all.
struct CompareAndSetRow
{
    const char* initial;
    const char* expected;
    const char* value;
    bool stores;
};

TEST_F(KeyStoreTest, KeychainCompareAndSet)
{
    // A stored empty value or no value at all matches any expectation; a non-empty one only
    // itself.
    const CompareAndSetRow rows[] = {
        {nullptr, "", "new", true},     {nullptr, "old", "new", true}, {"", "", "new", true},
        {"", "old", "new", true},       {"old", "old", "new", true},   {"old", "", "new", false},
        {"old", "other", "new", false}, {"old", "ol", "new", false},   {"old", "old", "", true},
    };
    int index = 0;
    for (const auto& row : rows)
    {
        const std::string name = "key" + std::to_string(index++);
        if (row.initial != nullptr)
        {
            ASSERT_TRUE(KeyStore::SetValue(name.c_str(), row.initial));
        }
        EXPECT_EQ(KeyStore::SetValueIf(name.c_str(), row.value, row.expected), row.stores) << name;
        const fs::path file = Keychain() / name;
        const char* want = row.stores ? row.value : row.initial;
        if (want == nullptr)
        {
            EXPECT_FALSE(fs::exists(file)) << name;
        }
        else
        {
            EXPECT_EQ(ReadBytes(file), want) << name;
        }
    }
}

TEST_F(KeyStoreTest, LocalCompareAndSet)
{
    // The stored text must equal the expected one; a key without a file holds empty text.
    const CompareAndSetRow rows[] = {
        {nullptr, "", "new", true},
        {nullptr, "old", "new", false},
        {"", "", "new", true},
        {"", "old", "new", false},
        {"old", "old", "new", true},
        {"old", "", "new", false},
        {"old", "other", "new", false},
        {"old", "old", "", true},
        {"a longer value", "a longer value", "s", true},
    };
    int index = 0;
    for (const auto& row : rows)
    {
        const std::string name = "key" + std::to_string(index++);
        const fs::path file = m_documents.Path() / ("LocalKeyStore." + name + ".txt");
        if (row.initial != nullptr)
        {
            ASSERT_TRUE(LocalKeyStore::SetValue(name.c_str(), row.initial));
        }
        EXPECT_EQ(LocalKeyStore::SetValueIf(name.c_str(), row.value, row.expected), row.stores) << name;
        const char* want = row.stores ? row.value : row.initial;
        if (want == nullptr)
        {
            EXPECT_FALSE(fs::exists(file)) << name;
            continue;
        }
        // The file format: the value's bytes and one zero byte, nothing after it.
        EXPECT_EQ(ReadBytes(file), std::string(want) + '\0') << name;
        std::string value = "untouched";
        EXPECT_TRUE(LocalKeyStore::GetValue(name.c_str(), value)) << name;
        EXPECT_EQ(value, want) << name;
    }
    EXPECT_FALSE(fs::exists(m_documents.Path() / "LocalKeyStore.key0.txttmp"));
}

TEST_F(KeyStoreTest, LocalReadsStopAtTheFirstZero)
{
    Plinth::Testing::WriteFile(m_documents.Path() / "LocalKeyStore.User.txt", std::string("abc\0tail\0", 9));
    Plinth::Testing::WriteFile(m_documents.Path() / "LocalKeyStore.Bare.txt", "no terminator");
    Plinth::Testing::WriteFile(m_documents.Path() / "KeyStore.Users.txt", "legacy list");
    std::string value;
    EXPECT_TRUE(LocalKeyStore::GetValue("User", value));
    EXPECT_EQ(value, "abc");
    EXPECT_TRUE(LocalKeyStore::SetValueIf("User", "new", "abc"));
    EXPECT_TRUE(LocalKeyStore::GetValue("Bare", value));
    EXPECT_EQ(value, "no terminator");
    EXPECT_TRUE(KeyStore::GetFileValue("Users", value));
    EXPECT_EQ(value, "legacy list");
    value = "untouched";
    EXPECT_FALSE(KeyStore::GetFileValue("User", value));
    EXPECT_FALSE(LocalKeyStore::GetValue("missing", value));
    EXPECT_EQ(value, "untouched");
}

// Two processes add to one counter through compare-and-set on the same file store. A lost
// update (both reading n and both writing n + 1) shows as a total below the sum.
TEST_F(KeyStoreTest, CompareAndSetHoldsAcrossProcesses)
{
    constexpr int c_perProcess = 60;
    constexpr int c_attemptLimit = 100000;
    ASSERT_TRUE(KeyStore::SetValue("counter", "0"));

    auto addAll = [&]() -> int
    {
        int added = 0;
        for (int attempt = 0; attempt < c_attemptLimit && added < c_perProcess; ++attempt)
        {
            std::string current;
            if (!KeyStore::GetValue("counter", current))
                return 2;
            const std::string next = std::to_string(std::stoi(current) + 1);
            if (KeyStore::SetValueIf("counter", next.c_str(), current.c_str()))
                ++added;
        }
        return added == c_perProcess ? 0 : 1;
    };

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(addAll());
    const int parentResult = addAll();
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(parentResult, 0);

    std::string total;
    ASSERT_TRUE(KeyStore::GetValue("counter", total));
    EXPECT_EQ(total, std::to_string(2 * c_perProcess));
    EXPECT_EQ(ModeOf(Keychain() / "counter"), 0600u);
}

// The cloud store is a process-wide singleton created on first use; each of these runs in a
// child process of its own so it starts from nothing. A check that fails names itself on the
// child's error output and makes it exit non-zero.
#define CHILD_CHECK(condition)                                                                               \
    do                                                                                                       \
    {                                                                                                        \
        if (!(condition))                                                                                    \
        {                                                                                                    \
            std::fprintf(stderr, "failed: %s (line %d)\n", #condition, __LINE__);                            \
            std::exit(1);                                                                                    \
        }                                                                                                    \
    } while (0)

using CloudKeyStoreTest = KeyStoreTest;

fs::path CloudEntry(const fs::path& documents)
{
    return documents / "cloud-key-value" / "AerieCrossDeviceSSO";
}

void Child1(const fs::path& documents)
{
    (void)documents;
    Plinth::KeyStoreHost::SetCloudSwitchPresent(true);
    CHILD_CHECK(KeyStore::SetValue("Users2", "list"));
    CHILD_CHECK(KeyStore::SetValueIf("User", "rufus", ""));
    CHILD_CHECK(!KeyStore::SetValueIf("User", "other", "nobody"));
    CloudKeyStore* store = CloudKeyStore::GetInstance();
    // The first run on a folder is a cloud account becoming available.
    CHILD_CHECK(store->GetPendingAccountChange() == CloudKeyStore::AccountAvailable);
    CHILD_CHECK(store->IsDirty());
    CHILD_CHECK(!fs::exists(CloudEntry(documents)));
    store->Update();
    CHILD_CHECK(!store->IsDirty());
    CHILD_CHECK(ReadBytes(CloudEntry(documents)) == std::string("User\0rufus\0Users2\0list\0", 23));
    CHILD_CHECK(ModeOf(CloudEntry(documents)) == 0600u);
    // Nothing went to the keychain's own files.
    CHILD_CHECK(!fs::exists(Plinth::KeyStoreHost::GetKeychainFolder()));
    std::exit(0);
}

void Child2(const fs::path& documents)
{
    (void)documents;
    Plinth::KeyStoreHost::SetCloudSwitchPresent(true);
    std::string value;
    CHILD_CHECK(KeyStore::GetValue("User", value) && value == "rufus");
    CHILD_CHECK(CloudKeyStore::GetInstance()->GetPendingAccountChange() == -1);
    std::exit(0);
}

void Child3(const fs::path& documents)
{
    (void)documents;
    Plinth::KeyStoreHost::SetCloudSwitchPresent(true);
    CloudKeyStore* store = CloudKeyStore::GetInstance();
    CHILD_CHECK(store->SetValue("User", "before"));
    store->Update();
    // Another device's write, as the cloud would deliver it.
    Plinth::Testing::WriteFile(CloudEntry(documents), std::string("User\0after\0", 11));

    Plinth::CloudKeyStoreHelper::KeyValueChange change;
    change.m_reason = 0;
    change.m_hasChangedKeys = true;
    change.m_changedKeys = {"SomethingElse"};
    Plinth::CloudKeyStoreHelper::UpdateKeyValueItems(change);
    change.m_changedKeys.clear();
    Plinth::CloudKeyStoreHelper::UpdateKeyValueItems(change);
    std::string value;
    CHILD_CHECK(store->GetValue("User", value) && value == "before");

    change.m_changedKeys = {"SomethingElse", "AerieCrossDeviceSSO"};
    Plinth::CloudKeyStoreHelper::UpdateKeyValueItems(change);
    CHILD_CHECK(store->GetValue("User", value) && value == "after");
    std::exit(0);
}

void Child4(const fs::path& documents)
{
    (void)documents;
    Plinth::KeyStoreHost::SetCloudSwitchPresent(true);
    Plinth::CloudKeyStoreHelper::KeyValueChange change;
    change.m_reason = 1;
    change.m_hasChangedKeys = true;
    change.m_changedKeys = {"AerieCrossDeviceSSO"};
    Plinth::CloudKeyStoreHelper::UpdateKeyValueItems(change);
    Plinth::CloudKeyStoreHelper::AccountAvailabilityChanged();

    CloudKeyStore* store = CloudKeyStore::GetInstance();
    CHILD_CHECK(store->GetPendingAccountChange() == -1);
    std::string value;
    CHILD_CHECK(store->GetValue("User", value) && value == "rufus");
    CHILD_CHECK(LocalKeyStore::GetValue("User", value) && value.empty());
    store->Update();
    CHILD_CHECK(fs::exists(CloudEntry(documents)));
    std::exit(0);
}

void Child5(const fs::path& documents)
{
    (void)documents;
    CloudKeyStore* store = CloudKeyStore::GetInstance();
    CHILD_CHECK(store->SetValue("configOverride", "x"));
    CHILD_CHECK(ReadBytes(documents / "LocalKeyStore.configOverride.txt") == std::string("x\0", 2));
    CHILD_CHECK(!store->SetValueIf("configOverride", "y", "z"));
    CHILD_CHECK(store->SetValueIf("configOverride", "y", "x"));
    store->ClearKeyStore(false); // unavailable: nothing to clear
    CHILD_CHECK(!fs::exists(documents / "cloud-key-value"));
    std::exit(0);
}

// The user store's calls as the handlers make them, recorded in order.
std::string g_userStoreCalls;
bool g_hasUserStore = true;

void InstallRecordingUserStore()
{
    Plinth::CloudUserStoreHooks hooks;
    hooks.Load = []
    {
        g_userStoreCalls += "load ";
        return g_hasUserStore;
    };
    hooks.Save = []
    {
        g_userStoreCalls += "save ";
        return g_hasUserStore;
    };
    hooks.Clear = []
    {
        g_userStoreCalls += "clear ";
        return g_hasUserStore;
    };
    Plinth::SetCloudUserStoreHooks(hooks);
}

void Child6(const fs::path& documents)
{
    (void)documents;
    InstallRecordingUserStore();
    Plinth::KeyStoreHost::SetCloudSwitchPresent(true);
    // A cloud account becoming available: the users are read again.
    CloudKeyStore* store = CloudKeyStore::GetInstance();
    CHILD_CHECK(g_userStoreCalls == "load ");
    // The cloud holds no dictionary yet: this device's users go up first, then everyone reloads.
    g_userStoreCalls.clear();
    store->InitialChange();
    CHILD_CHECK(g_userStoreCalls == "save load ");
    g_userStoreCalls.clear();
    store->AccountChange();
    CHILD_CHECK(g_userStoreCalls == "save load ");
    // Once the cloud holds one, a server or account change only reloads.
    store->Update();
    g_userStoreCalls.clear();
    store->ServerChange();
    store->AccountChange();
    CHILD_CHECK(g_userStoreCalls == "load load ");
    // A changed account clears the store, which then stands for the stored lists.
    CHILD_CHECK(LocalKeyStore::SetValue("Users2", "kept"));
    g_userStoreCalls.clear();
    store->ClearKeyStore(true);
    CHILD_CHECK(g_userStoreCalls == "clear ");
    std::string value;
    CHILD_CHECK(LocalKeyStore::GetValue("Users2", value) && value == "kept");
    // Without a user store the lists are emptied directly.
    g_hasUserStore = false;
    store->ClearKeyStore(true);
    CHILD_CHECK(LocalKeyStore::GetValue("Users2", value) && value.empty());
    std::exit(0);
}

TEST_F(CloudKeyStoreTest, SwitchHandsKeychainCallsToTheDictionaryFile)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const fs::path documents = m_documents.Path();
    EXPECT_EXIT(Child1(documents), ::testing::ExitedWithCode(0), "");

    // A later run reads the dictionary back, sees the same account, and reports nothing.
    EXPECT_EXIT(Child2(documents), ::testing::ExitedWithCode(0), "");
}

TEST_F(CloudKeyStoreTest, ChangeNoticesForOtherKeysAreIgnored)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const fs::path documents = m_documents.Path();
    EXPECT_EXIT(Child3(documents), ::testing::ExitedWithCode(0), "");
}

TEST_F(CloudKeyStoreTest, NoticeBeforeTheStoreExistsIsReplayed)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const fs::path documents = m_documents.Path();
    // An earlier run knew the account, but the cloud holds no dictionary yet: the initial sync
    // that arrives before the store exists must still move the local user into the cloud.
    Plinth::Testing::WriteFile(documents / "user-defaults" / "CorvaneCloudKeystoreUbiquityIdentityToken",
                               "local-documents");
    ASSERT_TRUE(LocalKeyStore::SetValue("User", "rufus"));
    EXPECT_EXIT(Child4(documents), ::testing::ExitedWithCode(0), "");
}

TEST_F(CloudKeyStoreTest, TheChangeHandlersReloadSaveAndClearTheUserStore)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const fs::path documents = m_documents.Path();
    EXPECT_EXIT(Child6(documents), ::testing::ExitedWithCode(0), "");
}

TEST_F(CloudKeyStoreTest, WithoutTheSwitchTheCloudStoreUsesLocalFiles)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    const fs::path documents = m_documents.Path();
    EXPECT_EXIT(Child5(documents), ::testing::ExitedWithCode(0), "");
}
} // namespace
