// The client's users, logins and applications list over the Linux platform against the loopback
// service: what goes over the wire, what lands in the files and what in the key store.

#include "online/client/applications.h"
#include "online/client/client.h"
#include "online/client/json/json_value.h"
#include "online/client/transport/authentication.h"
#include "online/client/user/user.h"
#include "tests/online/wire_fixture.h"
#include "tools/online_data_tool/online_data_tool.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

namespace fs = std::filesystem;
using Aerie::StrongPtr;
using Aerie::User;
using wire::ReadFile;
using wire::StoredData;

// Keeps the number of notices and the content of the latest one. Tests wait for an exact count, so
// each expected notice raises the number they wait for by one.
class ApplicationListener : public Aerie::IApplicationListener
{
public:
    void OnApplicationListUpdated(Aerie::Error* error, Aerie::ApplicationSystem*) override
    {
        ++m_heard;
        // A null error means success and is recorded as code 0 with an empty message, so nothing
        // from an earlier failure is left behind.
        m_code = error != nullptr ? error->GetCode() : 0;
        m_message = error != nullptr ? error->GetMessage() : "";
    }
    int m_heard = 0;
    // Starts at -1 so that a listener nobody called cannot be mistaken for one that heard a
    // success.
    int32_t m_code = -1;
    std::string m_message;
};

class UserWire : public wire::ClientOverLinux<>
{
protected:
    void SetUp() override
    {
        // Ends SetUp if the service does not start, before a client is made.
        ASSERT_NO_FATAL_FAILURE(StartPeer("online-user-wire", false));
        StartClient();
    }

    // A client started afresh on the same device: same storage, same key store.
    void StartClient() { ClientOverLinux::StartClient("wire-device", "wire-build"); }

    fs::path Storage() const { return m_dir / "client" / "save"; }

    // A new user logged in as a guest.
    StrongPtr<User> GuestUser()
    {
        StrongPtr<User> user = m_client->CreateUser(nullptr);
        StrongPtr<Aerie::AuthenticationRequest> guest = m_client->GetAuthenticationSystem()->CreateGuestLogin(user.Get());
        // Not fatal, because a function that returns a value cannot use ASSERT.
        EXPECT_EQ(Run(*guest), Aerie::AuthenticationState_Succeeded);
        return user;
    }

    // Asks the platform's key store directly instead of the user, so it shows what was really
    // stored and not what the user holds in memory. A missing entry gives an empty string.
    std::string KeyStoreToken(const User& user) const
    {
        StrongPtr<Aerie::IString> value = StrongPtr<Aerie::IString>::Adopt(
            m_platform->GetKeyStoreValue(user.KeyStoreName("authToken").c_str()));
        return value ? value->GetString() : std::string();
    }

    // Every JSON file the client wrote, decrypted, for secrets that must not be there.
    void ExpectNoFileHolds(const std::string& secret)
    {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Storage()))
        {
            // The recursive walk also yields folders, which cannot be read as files.
            if (!entry.is_regular_file())
                continue;
            std::string text;
            std::string error;
            const std::string bytes = ReadFile(entry.path());
            EXPECT_EQ(bytes.find(secret), std::string::npos) << entry.path();
            // The raw bytes are searched first, but a secret inside a sealed file would not show
            // there, so the opened text is searched as well. A file that cannot be opened this way
            // gets the first check alone.
            if (OnlineData::Unseal(bytes, OnlineData::DefaultFileKeys(), false, text, error))
            {
                EXPECT_EQ(text.find(secret), std::string::npos) << entry.path();
            }
        }
    }

};

// Follows one guest from the login to two restarts: first what was sent, then where the id and the
// token were stored, and last whether either of them leads back to the same user.
TEST_F(UserWire, AGuestLoginFilesTheAccountAndItsTokenAndSurvivesARestart)
{
    StrongPtr<User> user = m_client->CreateUser(nullptr);
    StrongPtr<Aerie::AuthenticationRequest> guest = m_client->GetAuthenticationSystem()->CreateGuestLogin(user.Get());
    ASSERT_EQ(Run(*guest), Aerie::AuthenticationState_Succeeded);

    // One guest call, carrying the device and the build and nothing else.
    const std::vector<Json::Value> calls = Calls("auth", "guest");
    // Fatal because the next line reads the first entry.
    ASSERT_EQ(calls.size(), 1u);
    const Json::Value& params = calls[0]["params"];
    ASSERT_TRUE(params.isArray());
    ASSERT_EQ(params.size(), 1u);
    // The names come back sorted, and comparing the complete list also rules out additional
    // parameters.
    EXPECT_EQ(params[0].getMemberNames(), (std::vector<std::string>{"deviceId", "productBuildId"}));
    EXPECT_EQ(params[0]["deviceId"].asString(), "wire-device");
    EXPECT_EQ(params[0]["productBuildId"].asString(), "wire-build");

    // The user answers the service's id; its token is in the key store and in no file.
    ASSERT_NE(user->GetAerieId(), nullptr);
    // Copied, since the user is released before the restart and the ids are needed afterwards.
    const std::string id = user->GetAerieId();
    const std::string guid = user->GetId();
    EXPECT_EQ(id, guest->GetResultString("id"));
    EXPECT_FALSE(m_peer->Account(id).isNull());
    const std::string token = KeyStoreToken(*user);
    // Has to hold before the files are searched: an empty string is found in any text, so the
    // search below would report each file.
    EXPECT_FALSE(token.empty());
    EXPECT_EQ(token, user->GetAuthToken());
    ExpectNoFileHolds(token);
    Json::Value list = StoredData(Storage() / "UserList.json");
    // The list is keyed by the service's id and each entry names the device's own id, which is how
    // a later start gets from one to the other.
    EXPECT_EQ(list.getMemberNames(), std::vector<std::string>{id});
    EXPECT_EQ(list[id]["guid"].asString(), guid);

    // The active user's public id (none before a synchronisation) and two empty texts; the same
    // with no user active.
    for (User* active : {user.Get(), static_cast<User*>(nullptr)})
    {
        // Removed before each round, so the second one cannot pass by reading the file the first
        // one left.
        fs::remove(Storage() / "BackgroundTask.json");
        m_client->SetActiveUser(active);
        Json::Value keys = StoredData(Storage() / "BackgroundTask.json")["user"];
        EXPECT_EQ(keys.getMemberNames(),
                  (std::vector<std::string>{"userPrivateKey", "userPrivateKeyEncrypted", "userPublicAerieId"}));
        for (const std::string& name : keys.getMemberNames())
            EXPECT_EQ(keys[name], Json::Value("")) << name;
    }

    // After a restart the user is found through the list by its id, and by its token.
    user = nullptr;
    // The request was created for this user, so it is let go as well before the client is made
    // again.
    guest = nullptr;
    StartClient();
    StrongPtr<User> byId = m_client->FindUser(id.c_str(), nullptr, nullptr);
    ASSERT_TRUE(byId);
    EXPECT_EQ(std::string(byId->GetId()), guid);
    EXPECT_EQ(std::string(byId->GetAuthToken()), token);
    byId = nullptr;
    // A second restart, so that the search by token does not simply find the user that the search
    // by id has just loaded.
    StartClient();
    StrongPtr<User> byToken = m_client->FindUser(nullptr, nullptr, token.c_str());
    ASSERT_TRUE(byToken);
    EXPECT_EQ(std::string(byToken->GetId()), guid);
}

// Runs three logins one after the other, a refused one and two that lead to the same account by
// different credentials, and then looks for the password in the files.
TEST_F(UserWire, CredentialLoginsReachTheAccountTheServiceKnowsAndThePasswordIsNeverKept)
{
    const std::string account = m_peer->CreateAccount();
    m_peer->RegisterEmail("runner@example.com", "correct horse", account);
    m_peer->RegisterProvider("facebook", "fb-access", account);
    StrongPtr<User> user = GuestUser();
    Aerie::AuthenticationSystem* system = m_client->GetAuthenticationSystem();

    struct Case
    {
        const char* what;
        // A function and not a finished request, so that each login is created in its own turn of
        // the loop, after the previous one has ended.
        std::function<StrongPtr<Aerie::AuthenticationRequest>()> create;
        int32_t state;
        // Null stands for a login that is expected to succeed.
        const char* error;
    };
    const Case cases[] = {
        {"a wrong password", [&] { return system->CreateEmailLogin(user.Get(), "runner@example.com", "wrong horse"); },
         Aerie::AuthenticationState_Failed, "user not found"},
        {"the right password",
         [&] { return system->CreateEmailLogin(user.Get(), "runner@example.com", "correct horse"); },
         Aerie::AuthenticationState_Succeeded, nullptr},
        {"a facebook token", [&] { return system->CreateFacebookLogin(user.Get(), "fb-access", "3600"); },
         Aerie::AuthenticationState_Succeeded, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StrongPtr<Aerie::AuthenticationRequest> login = c.create();
        ASSERT_TRUE(login);
        // Sent on its own: a login for the user itself waits for a synchronisation.
        login->SetUser(nullptr);
        EXPECT_EQ(Run(*login), c.state);
        // Checked for the failed login as well as for the successful ones: the request gives up
        // the password in either case.
        EXPECT_EQ(login->GetParam("password"), nullptr);
        if (c.error != nullptr)
        {
            EXPECT_STREQ(login->GetResultString("error"), c.error);
            // A refused login has no account to look up.
            continue;
        }
        EXPECT_EQ(std::string(login->GetResultString("id")), account);
        StrongPtr<User> holder = m_client->FindUser(account.c_str(), nullptr, nullptr);
        ASSERT_TRUE(holder);
        // The login was sent without a user, so the account gets its own user and the guest stays
        // as it was.
        EXPECT_NE(holder.Get(), user.Get());
        // The token is filed under a key name made by the account's user, not under the guest's.
        EXPECT_EQ(KeyStoreToken(*holder), login->GetResultString("token"));
    }
    // The service got the password; the log masks it, and the client kept it nowhere.
    const std::vector<Json::Value> logins = Calls("auth", "login");
    // The Facebook login goes through the same service method as the two email logins, hence three
    // calls.
    ASSERT_EQ(logins.size(), 3u);
    EXPECT_EQ(logins[0]["params"][0]["password"].asString(), "<masked>");
    // The guest's token is still sent as the last one, although the request was detached from the
    // guest before it ran.
    EXPECT_EQ(logins[0]["params"][0]["lastToken"].asString(), user->GetAuthToken());
    // Both passwords, the right and the wrong one, contain this word, so one search covers them.
    ExpectNoFileHolds("horse");
}

// The list is built up over several answers: changed entries are updated and omitted ones remain
// in memory, while the file holds the latest answer. That difference explains the counts 3 before
// and 2 after the restart.
TEST_F(UserWire, TheApplicationsListGrowsFromTheServicesAnswers)
{
    StrongPtr<User> user = GuestUser();
    const std::string id = user->GetAerieId();
    Aerie::ApplicationSystem* applications = m_client->GetApplicationSystem();
    StrongPtr<ApplicationListener> listener(new ApplicationListener());
    applications->AddListener(listener.Get());

    // Without an active user nothing is asked.
    applications->UpdateApplicationList();
    // Heard without any pumping: the refusal is reported from within the call, and no request
    // reaches the service.
    EXPECT_EQ(listener->m_heard, 1);
    EXPECT_EQ(listener->m_code, 1);
    EXPECT_EQ(listener->m_message, "active user is null");
    EXPECT_TRUE(Calls("system", "getApplicationList").empty());

    m_client->SetActiveUser(user.Get());
    Json::Value first;
    Json::Value& runner = first["applications"]["runner"];
    runner["name"] = "Grave Runner";
    runner["referenceId"] = "ref-runner";
    runner["stores"]["apple"]["localId"] = "a-local";
    runner["stores"]["apple"]["storeId"] = "a-store";
    runner["stores"]["google"]["localId"] = "g-local";
    runner["stores"]["google"]["storeId"] = "g-store";
    first["applications"]["puzzle"]["name"] = "Tomb Puzzle";
    first["applications"]["puzzle"]["stores"]["apple"]["storeId"] = "p-store";
    m_peer->SetApplications(id, first);
    applications->UpdateApplicationList();
    // Waits for 2 because the refusal above was already the first notice.
    ASSERT_TRUE(PumpUntil([&] { return listener->m_heard == 2; }));
    EXPECT_EQ(listener->m_code, 0);
    ASSERT_EQ(applications->GetApplicationCount(), 2);
    const std::vector<Json::Value> calls = Calls("system", "getApplicationList");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]["params"][0].asString(), user->GetAuthToken());
    EXPECT_EQ(calls[0]["params"][1].asString(), "wire-device");

    // The puzzle is omitted, a third application is new, and the runner's Google entry is gone.
    Json::Value second;
    Json::Value& again = second["applications"]["runner"];
    // The new entry leaves out the reference id and the Google store, so the checks below can tell
    // what is replaced from what is kept.
    again["name"] = "Grave Runner 2";
    again["stores"]["apple"]["localId"] = "a-local";
    again["stores"]["apple"]["storeId"] = "a-store-2";
    second["applications"]["racer"]["name"] = "Crypt Racer";
    second["applications"]["racer"]["referenceId"] = "ref-racer";
    m_peer->SetApplications(id, second);
    applications->UpdateApplicationList();
    ASSERT_TRUE(PumpUntil([&] { return listener->m_heard == 3; }));
    EXPECT_EQ(listener->m_code, 0);
    // The runner, the omitted puzzle and the new racer.
    ASSERT_EQ(applications->GetApplicationCount(), 3);
    // A new application is added at the end, so the racer has index 2, and an index equal to the
    // count gives null.
    EXPECT_STREQ(applications->GetApplicationAt(2)->GetName(), "Crypt Racer");
    EXPECT_EQ(applications->GetApplicationAt(3), nullptr);

    Aerie::Application* game = applications->FindApplication("runner");
    ASSERT_NE(game, nullptr);
    EXPECT_STREQ(game->GetName(), "Grave Runner 2");
    // The second answer did not mention the reference id, so the earlier one stays.
    EXPECT_STREQ(game->GetReferenceId(), "ref-runner");
    EXPECT_STREQ(game->GetStoreId("apple"), "a-store-2");
    // A store missing from a known application's entry is taken away together with its store id,
    // but the local id learned earlier is still answered.
    EXPECT_FALSE(game->HasStore("google"));
    EXPECT_EQ(game->GetStoreId("google"), nullptr);
    EXPECT_STREQ(game->GetLocalId("google"), "g-local");
    EXPECT_EQ(game->GetLocalId(""), nullptr);
    Aerie::Application* puzzle = applications->FindApplication("puzzle");
    ASSERT_NE(puzzle, nullptr);
    EXPECT_STREQ(puzzle->GetName(), "Tomb Puzzle");
    EXPECT_TRUE(puzzle->HasStore("apple"));
    EXPECT_EQ(applications->FindApplication(""), nullptr);
    EXPECT_EQ(applications->FindApplication(nullptr), nullptr);
    // The file equals the second answer itself, without the puzzle that is still in the list in
    // memory.
    EXPECT_EQ(StoredData(Storage() / "Applications.json"), second);

    // A token the service does not know: the listeners hear its words.
    ASSERT_TRUE(user->SetAuthToken("not-a-token", id.c_str(), false));
    // The token was replaced on the device alone, so the request is sent and it is the service
    // that refuses it.
    applications->UpdateApplicationList();
    ASSERT_TRUE(PumpUntil([&] { return listener->m_heard == 4; }));
    EXPECT_EQ(listener->m_code, 3);
    EXPECT_EQ(listener->m_message, "invalid token");
    // A failed update leaves the list as it was.
    EXPECT_EQ(applications->GetApplicationCount(), 3);

    // The list is read back at the next start.
    applications->RemoveListener(listener.Get());
    user = nullptr;
    StartClient();
    // Two and not three: the file has the runner and the racer from the last successful answer,
    // and the puzzle lived in memory alone.
    EXPECT_EQ(m_client->GetApplicationSystem()->GetApplicationCount(), 2);
    EXPECT_NE(m_client->GetApplicationSystem()->FindApplication("racer"), nullptr);
}

} // namespace
