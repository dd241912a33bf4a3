// The client's users: the map of loaded users, "UserList.json", the lookups, the active user and its
// keys in the state file.

#include "online/client/client.h"

#include "online/client/core/log.h"
#include "online/client/json/json_value.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/user/user.h"
#include "tools/online_data_tool/online_data_tool.h"

#include <string>

#include <gtest/gtest.h>

namespace
{

using Aerie::JsonValue;
using Aerie::StrongPtr;
using Aerie::User;
using Aerie::Testing::ScriptedPlatform;

void Quiet(const char*) {}

std::string Json(const Aerie::IValue& value)
{
    StrongPtr<Aerie::IString> text = StrongPtr<Aerie::IString>::Adopt(value.ToString());
    return text->GetString();
}

class ClientUsersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Aerie::SetLogHook(&Quiet);
        m_platform = new ScriptedPlatform();
        Restart();
    }
    void TearDown() override
    {
        m_client = nullptr;
        Aerie::SetLogHook(nullptr);
    }

    // A new client over the same device: what it knows comes from the files and the key store.
    void Restart()
    {
        m_client = nullptr;
        Aerie::ClientSettings settings;
        settings.m_gameFamily = "runner";
        m_client = StrongPtr<Aerie::Client>::Adopt(Aerie::CreateClient(settings, m_platform.Get()));
        m_client->Initialise();
    }

    // A stored file's data as the independent reader decrypts it; null when it is not there.
    JsonValue Stored(const std::string& path)
    {
        JsonValue data;
        const auto found = m_platform->Files().find(path);
        if (found == m_platform->Files().end())
            return data;
        std::string text;
        std::string error;
        EXPECT_TRUE(OnlineData::Unseal(found->second, OnlineData::DefaultFileKeys(), false, text, error)) << error;
        EXPECT_TRUE(data.Parse(text.c_str())) << text;
        return data;
    }

    // The active user's keys as the state file keeps them: public id, private key, sealed key.
    std::string StoredKeys()
    {
        JsonValue keys;
        keys.Assign(Stored("save/BackgroundTask.json")["user"]);
        if (!keys.IsObject() || keys.Size() != 3)
            return "not three members: " + Json(keys);
        return std::string(keys["userPublicAerieId"].AsString("?")) + "|" + keys["userPrivateKey"].AsString("?") +
               "|" + keys["userPrivateKeyEncrypted"].AsString("?");
    }

    // A user with an account and a token, saved and then dropped from memory.
    std::string SignedInUser(const char* aerieId, const char* token)
    {
        StrongPtr<User> user = m_client->CreateUser(nullptr);
        EXPECT_TRUE(user->SetAuthToken(token, aerieId, false));
        return user->GetId();
    }

    StrongPtr<ScriptedPlatform> m_platform;
    StrongPtr<Aerie::Client> m_client;
};

TEST_F(ClientUsersTest, FindUserLooksInMemoryThenThroughTheListAndTheFolders)
{
    const std::string listed = SignedInUser("acc-1", "tok-1");
    const std::string unlisted = m_client->CreateUser(nullptr)->GetId();
    EXPECT_EQ(Json(Stored("save/UserList.json")), "{\"acc-1\":{\"guid\":\"" + listed + "\"}}");

    // In memory, each argument finds the user.
    StrongPtr<User> loaded = m_client->GetUser(listed.c_str());
    EXPECT_EQ(m_client->FindUser("acc-1", nullptr, nullptr).Get(), loaded.Get());
    EXPECT_EQ(m_client->FindUser(nullptr, listed.c_str(), nullptr).Get(), loaded.Get());
    EXPECT_EQ(m_client->FindUser(nullptr, nullptr, "tok-1").Get(), loaded.Get());
    loaded = nullptr;

    struct Case
    {
        const char* what;
        const char* aerieId;
        std::string guid;
        const char* token;
        std::string found; // "" for none
    };
    const Case cases[] = {
        {"all null", nullptr, {}, nullptr, ""},
        {"service id through the list", "acc-1", {}, nullptr, listed},
        {"unknown service id", "acc-2", {}, nullptr, ""},
        {"guid through the list", nullptr, listed, nullptr, listed},
        {"guid of a folder with local data", nullptr, unlisted, nullptr, unlisted},
        {"guid of nothing", nullptr, "0123456789abcdef0123456789abcdef", nullptr, ""},
        {"token as the key store keeps it", nullptr, {}, "tok-1", listed},
        {"empty token", nullptr, {}, "", ""},
        {"unknown token", nullptr, {}, "tok-2", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Restart();
        StrongPtr<User> user = m_client->FindUser(c.aerieId, c.guid.empty() ? nullptr : c.guid.c_str(), c.token);
        EXPECT_EQ(user ? std::string(user->GetId()) : std::string(), c.found);
        if (user && c.token != nullptr)
        {
            EXPECT_STREQ(user->GetAuthToken(), c.token);
        }
    }
}

TEST_F(ClientUsersTest, AListedGuidThatWouldLeaveTheStorageFolderIsNotFollowed)
{
    m_client->RecordUserGuid("acc-bad", "../../outside");
    m_client->RecordUserGuid("acc-abs", "/etc");
    m_platform->SetKeyStoreValue("aerie.../../outside.authToken", "tok-bad");
    Restart();
    EXPECT_FALSE(m_client->FindUser("acc-bad", nullptr, nullptr));
    EXPECT_FALSE(m_client->FindUser("acc-abs", nullptr, nullptr));
    EXPECT_FALSE(m_client->FindUser(nullptr, "../../outside", nullptr));
    EXPECT_FALSE(m_client->FindUser(nullptr, nullptr, "tok-bad"));
    for (const auto& [path, bytes] : m_platform->Files())
        EXPECT_EQ(path.rfind("save/", 0), 0u) << path;
}

TEST_F(ClientUsersTest, UsersAreLoadedOnceAndCreatedWithAFreshGuid)
{
    StrongPtr<User> first = m_client->CreateUser(nullptr);
    StrongPtr<User> second = m_client->CreateUser(nullptr);
    EXPECT_NE(std::string(first->GetId()), second->GetId());
    EXPECT_EQ(std::string(first->GetId()).size(), 32u);
    EXPECT_EQ(m_client->GetUser(first->GetId()).Get(), first.Get());
    EXPECT_EQ(m_client->CreateUser(first->GetId()).Get(), first.Get());
    StrongPtr<User> named = m_client->GetUser("named-guid");
    EXPECT_STREQ(named->GetId(), "named-guid");
    EXPECT_FALSE(m_client->GetUser(nullptr));
}

TEST_F(ClientUsersTest, RemoveAllUsersEmptiesTheMapAndTheListAndTheActiveLinkFollowsItsUser)
{
    const std::string guid = SignedInUser("acc-1", "tok-1");
    StrongPtr<User> active = m_client->GetUser(guid.c_str());
    m_client->SetActiveUser(active.Get());
    m_client->RemoveAllUsers();
    EXPECT_TRUE(Stored("save/UserList.json").IsNull());
    // Someone still holds the user, so it is still the active one...
    EXPECT_EQ(m_client->GetActiveUser().Get(), active.Get());
    // ...but the client no longer knows it: a lookup loads a new object.
    StrongPtr<User> reloaded = m_client->FindUser(nullptr, guid.c_str(), nullptr);
    ASSERT_TRUE(reloaded);
    EXPECT_NE(reloaded.Get(), active.Get());
    EXPECT_FALSE(m_client->FindUser("acc-1", nullptr, nullptr).Get() == active.Get());
    m_client->RemoveAllUsers();
    reloaded = nullptr;
    active = nullptr;
    EXPECT_FALSE(m_client->GetActiveUser());
}

TEST_F(ClientUsersTest, TheActiveUsersPublicIdIsKeptInTheStateFileAndItsKeysAreNot)
{
    StrongPtr<User> user = m_client->CreateUser(nullptr);
    m_client->SetActiveUser(user.Get());
    EXPECT_EQ(StoredKeys(), "||");

    // New keys reach the active user: the public id goes to the state file, the keys stay in the
    // key store.
    JsonValue profile;
    ASSERT_TRUE(profile.Parse(
        R"({"userPublicAerieId":"pub-1","userPrivateKey":"private-1","userPrivateKeyEncrypted":"sealed-1"})"));
    user->StoreProfile(profile);
    EXPECT_EQ(StoredKeys(), "pub-1||");
    for (const auto& [path, bytes] : m_platform->Files())
    {
        std::string text;
        std::string error;
        if (OnlineData::Unseal(bytes, OnlineData::DefaultFileKeys(), false, text, error))
        {
            EXPECT_EQ(text.find("private-1"), std::string::npos) << path;
        }
    }
    StrongPtr<Aerie::IString> stored = StrongPtr<Aerie::IString>::Adopt(
        m_platform->GetKeyStoreValue(user->KeyStoreName("userPrivateKey").c_str()));
    ASSERT_TRUE(stored);
    EXPECT_STREQ(stored->GetString(), "private-1");

    // Making the same user active again writes nothing; another user's keys do not touch it.
    m_platform->Files().erase("save/BackgroundTask.json");
    m_client->SetActiveUser(user.Get());
    StrongPtr<User> other = m_client->CreateUser(nullptr);
    m_client->SaveActiveUserKeys(other.Get());
    EXPECT_EQ(m_platform->Files().count("save/BackgroundTask.json"), 0u);

    m_client->SetActiveUser(nullptr);
    EXPECT_EQ(StoredKeys(), "||");
    EXPECT_FALSE(m_client->GetActiveUser());
}

TEST_F(ClientUsersTest, AnAccountIsNeverFiledUnderTwoUsers)
{
    const std::string holder = SignedInUser("acc-1", "tok-1");
    StrongPtr<User> other = m_client->CreateUser(nullptr);
    ASSERT_TRUE(other->SetAuthToken("tok-2", "acc-2", false));
    Restart();
    // The holder is known only through the list; moving another user onto its account fails.
    StrongPtr<User> mover = m_client->FindUser("acc-2", nullptr, nullptr);
    ASSERT_TRUE(mover);
    EXPECT_FALSE(mover->SetAuthToken("tok-3", "acc-1", false));
    EXPECT_STREQ(mover->GetAerieId(), "acc-2");
    EXPECT_EQ(std::string(m_client->FindUser("acc-1", nullptr, nullptr)->GetId()), holder);
}

} // namespace
