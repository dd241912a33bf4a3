// A user's synchronisation over the Linux platform, its files and HTTP against the loopback
// service: the road from a guest login through an offline change and restarts to the service
// holding the change, and the login that waits behind a synchronisation.

#include "online/adapters/platform/aerie_platform.h"
#include "online/client/client.h"
#include "online/client/cloud/cloud_object_system.h"
#include "online/client/download_manager.h"
#include "online/client/state/record_transactions.h"
#include "online/client/static_data.h"
#include "online/client/transport/authentication.h"
#include "online/client/user/user.h"
#include "tests/online/wire_fixture.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

namespace fs = std::filesystem;
using Aerie::StrongPtr;
using Aerie::User;
using wire::StoredData;
using wire::ToJson;

// The Linux platform with its connectivity in the test's hands.
class SwitchedPlatform : public Plinth::Aerie_Platform
{
public:
    explicit SwitchedPlatform(const Options& options) : Plinth::Aerie_Platform(options) {}
    // Both queries read the same flag, so they cannot contradict each other. Flipping m_online
    // changes the answer from the next call on, and the switch itself notifies nobody.
    bool IsInternetAvailable() override { return m_online; }
    int32_t GetConnectivityStatus() override { return m_online ? 1 : 0; }
    bool m_online = true;
};

// Keeps each callback as one text of code and message, so a test can compare both in a single
// expectation. Synchronisation and merge results go to separate lists. Nothing here empties them,
// so a test that waits for a non-empty list a second time has to clear it first.
class SyncJournal : public Aerie::IUserListener
{
public:
    void OnSynchronize(User*, int32_t error, const char* message) override
    {
        // A null message is written as the word null, because a std::string must not be built from
        // a null pointer. A success without a message therefore reads "0 null".
        m_results.push_back(std::to_string(error) + " " + (message ? message : "null"));
    }
    void OnShouldMergeUser(User*, bool merge, int32_t error, const char*) override
    {
        // The answer and the error code are both kept, since "should false 0" is a valid answer
        // and not a failure.
        m_merges.push_back(std::string("should ") + (merge ? "true " : "false ") + std::to_string(error));
    }
    void OnMergeUser(User*, int32_t error, const char* message) override
    {
        m_merges.push_back("merge " + std::to_string(error) + " " + (message ? message : "null"));
    }
    std::vector<std::string> m_results;
    std::vector<std::string> m_merges;
};

// Records the source code of each change notice and ignores which object it was for, so it is
// meant to listen to one object at a time.
class ObjectJournal : public Aerie::ICloudObjectListener
{
public:
    void OnObjectChanged(Aerie::UserCloudObjects*, Aerie::ICloudObject*, int32_t source) override
    {
        m_sources.push_back(source);
    }
    std::vector<int32_t> m_sources;
};

// The service is started once per test, while StartClient may be called again to imitate a restart
// on the same folder. A test lets go of its users and objects before it does so.
class SyncWire : public wire::ClientOverLinux<SwitchedPlatform>
{
protected:
    void SetUp() override
    {
        m_patience = 30;
        // A fatal failure in StartPeer ends SetUp here, so no client is made without a service to
        // talk to.
        ASSERT_NO_FATAL_FAILURE(StartPeer("online-sync-wire", true));
        StartClient(true);
    }

    void StartClient(bool online)
    {
        MakePlatform("sync-device");
        // Has to stand between the two calls: a new platform starts with m_online true, so a
        // client meant to start offline could otherwise find a connection while it is being made.
        m_platform->m_online = online;
        MakeClient("sync-build");
    }

    // A new guest, once the static data its login announced is in.
    StrongPtr<User> Guest()
    {
        StrongPtr<User> user = m_client->CreateUser(nullptr);
        StrongPtr<Aerie::AuthenticationRequest> guest =
            m_client->GetAuthenticationSystem()->CreateGuestLogin(user.Get());
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void and
        // this one returns the user.
        EXPECT_EQ(Run(*guest), Aerie::AuthenticationState_Succeeded);
        // Waits for the static data update and for the download manager, so that traffic caused by
        // the login does not run on into the steps of the test.
        EXPECT_TRUE(PumpUntil([&] {
            return !m_client->GetStaticData()->IsUpdatePending() && !m_client->GetDownloadManager()->IsBusy();
        }));
        return user;
    }

    // Forced, and pumped until it and whatever follows it at once have ended.
    std::string SyncNow(User& user)
    {
        // A new journal for each call, so that a result from an earlier synchronisation cannot
        // satisfy the wait below.
        StrongPtr<SyncJournal> journal(new SyncJournal());
        // Registered before the synchronisation starts, so that a result reported from within
        // Synchronize itself, as may happen offline, is heard too.
        user.AddListener(journal.Get());
        user.Synchronize(true);
        // The result alone is not enough: the user may still be busy with a follow-up, and a test
        // that read the data or the files then would see an unfinished state.
        EXPECT_TRUE(PumpUntil([&] { return !journal->m_results.empty() && !user.IsBusy(); }));
        user.RemoveListener(journal.Get());
        // If the wait ran out without a result the text is "none", which no recorded result can
        // equal. With several results the last one counts.
        return journal->m_results.empty() ? "none" : journal->m_results.back();
    }

    StrongPtr<Aerie::CloudObject> Save(User& user)
    {
        return m_client->GetCloudObjectSystem()->GetUserObjects(&user)->GetUserObject("save");
    }
    Json::Value SaveData(User& user)
    {
        StrongPtr<Aerie::CloudObject> save = Save(user);
        // The missing save becomes a plain text value, so a comparison shows the reason in its
        // output instead of dereferencing a null pointer.
        if (!save)
            return Json::Value("no save");
        StrongPtr<Aerie::IValue> value = StrongPtr<Aerie::IValue>::Adopt(save->GetValue());
        return ToJson(*value);
    }
    double Amount(User& user, const char* currency)
    {
        // Reads the working data, which includes changes the service has not yet received: after
        // the offline transaction it shows 237 coins while the service still has 100.
        return user.GetWorkingData()["bank"][currency]["qty"].AsDouble();
    }
    fs::path UserFolder(User& user) const
    {
        // An empty file name makes the client return the folder of the user, so the test does not
        // repeat how user folders are laid out.
        return m_dir / "client" / m_client->GetUserFilePath("", user.GetId());
    }
};

TEST_F(SyncWire, AnOfflineChangeSurvivesRestartsAndReachesTheServiceWithAnotherDevicesChange)
{
    // 1. A guest login on a fresh folder: the reply's sync seeds the gifts.
    StrongPtr<User> user = Guest();
    ASSERT_NE(user->GetAerieId(), nullptr);
    ASSERT_TRUE(user->IsAuthenticated());
    // Copied into strings, because the user and the client behind these pointers are released
    // before the restart.
    const std::string id = user->GetAerieId();
    const std::string guid = user->GetId();
    EXPECT_EQ(Amount(*user, "coins"), 100);
    EXPECT_EQ(Amount(*user, "gems"), 5);

    // 2. Offline: the synchronisation says so; one transaction changes the bank and the save.
    m_platform->m_online = false;
    EXPECT_EQ(SyncNow(*user), "2 no connection");
    StrongPtr<Aerie::CloudObject> save = Save(*user);
    ASSERT_TRUE(save);
    // The two bank changes and the change of the save are made inside one transaction, which is
    // why the request in step 5 carries one batch with three operations and not three batches.
    user->BeginTransaction();
    // The element type of the braced list is deduced from the first pair, so that one has to name
    // its type; the second converts to it.
    for (const auto& [currency, amount] : {std::pair<const char*, double>{"coins", 137}, {"gems", -3}})
    {
        StrongPtr<Aerie::BankTransaction> bank(new Aerie::BankTransaction(m_client.Get()));
        bank->Set("add", currency, amount);
        user->AddTransaction(bank.Get(), false);
    }
    {
        StrongPtr<Aerie::IValue> value = StrongPtr<Aerie::IValue>::Adopt(save->GetValue());
        // The counter goes from 0 to 1 as an addition. The save's medals are left alone here, so
        // step 4 can change them without touching the same member.
        ASSERT_TRUE(save->Atomic(value->GetMember("gameCount"), Aerie::CLOUDOPERATION_ADD, 1));
        // A conditional set stores its number when the comparison holds. Here it does, and
        // maxDistRan reads 700 afterwards.
        ASSERT_TRUE(save->ConditionalSet(value->GetMember("maxDistRan"), Aerie::CLOUDCONDITION_GREATER_THAN, 700));
        ASSERT_TRUE(save->SaveLocalChanges());
    }
    user->EndTransaction();
    // Both references are dropped before the client is made again, so that the user found next
    // comes from the folder and not from an object kept alive by the test.
    save = nullptr;
    user = nullptr;

    // 3. Made again on the folder: the change is there.
    const auto expectChange = [&](User& again, int medals) {
        // 100 coins from the gift plus 137 give 237, and 5 gems minus 3 give 2. These values stay
        // the same through both restarts and the synchronisation; medals is a parameter because
        // the other device changes it from 0 to 3 in between.
        EXPECT_EQ(Amount(again, "coins"), 237);
        EXPECT_EQ(Amount(again, "gems"), 2);
        const Json::Value data = SaveData(again);
        EXPECT_EQ(data["gameCount"].asInt(), 1);
        EXPECT_EQ(data["maxDistRan"].asInt(), 700);
        EXPECT_EQ(data["medals"].asInt(), medals);
    };
    // Started offline, so the values checked next can come from the files alone and not from the
    // service.
    StartClient(false);
    user = m_client->FindUser(id.c_str(), nullptr, nullptr);
    ASSERT_TRUE(user);
    expectChange(*user, 0);
    save = Save(*user);
    ASSERT_TRUE(save);
    // The local changes to gameCount and maxDistRan do not alter this number: it still names the
    // version the service holds, which the next line checks before the service's copy is changed.
    const uint32_t crc = save->GetLastCrc();
    EXPECT_EQ(crc, m_peer->Account(id)["userData"]["cloudObjectData"][id]["save"]["crc"].asUInt());
    // Added after the restart and before the synchronisation, so it hears the notices that the
    // service's answer causes.
    StrongPtr<ObjectJournal> heard(new ObjectJournal());
    save->AddListener(heard.Get());

    // 4. Another device raises the medals.
    m_peer->SetObjectValue(id, "", "save", "medals", 3);

    // 5. Online: one synchronisation carries the batch and the save's crc, and brings both changes.
    m_platform->m_online = true;
    // The login has already left calls in the log, so the test compares counts instead of
    // expecting a fixed number.
    const size_t before = Calls("game", "sync").size();
    EXPECT_EQ(SyncNow(*user), "0 null");
    const std::vector<Json::Value> syncs = Calls("game", "sync");
    // Fatal, because the lines below take the last call for the one just made.
    ASSERT_EQ(syncs.size(), before + 1);
    const Json::Value& request = syncs.back()["params"][3];
    ASSERT_EQ(request["transactionsPending"].size(), 1u);
    std::vector<std::string> types;
    for (const Json::Value& operation : request["transactionsPending"][0]["transactionals"])
        types.push_back(operation["type"].asString());
    // Sorted because the order of the operations inside the batch is not what is being checked.
    // Without it the comparison would depend on that order.
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, (std::vector<std::string>{"bank", "bank", "cloudObject"}));
    // For the save the request carries its crc as a bare number, the one read before the
    // synchronisation. The service's copy has changed since, and the medals arrive with the
    // answer.
    EXPECT_EQ(request["userData"]["cloudObjectData"][id]["save"].asUInt(), crc);

    // The delivered batch has to leave the log. If it stayed and were applied again on top of the
    // answer, the coins would read 374 instead of 237.
    EXPECT_TRUE(user->GetTransactionLog()->GetBatches().empty());
    const fs::path folder = UserFolder(*user);
    // Reads the file rather than the working data, to show that the answer was also written to the
    // device.
    const Json::Value stored = StoredData(folder / "UserData.json");
    EXPECT_EQ(stored["bank"]["coins"]["qty"].asInt(), 237);
    EXPECT_EQ(stored["bank"]["gems"]["qty"].asInt(), 2);
    expectChange(*user, 3);
    const Json::Value file = StoredData(folder / Aerie::CloudObject::FileName("", "save"));
    // Both checks are needed: reading a missing member of a constant JSON value also gives null,
    // so the null check alone would pass without the member.
    EXPECT_TRUE(file.isMember("local"));
    EXPECT_TRUE(file["local"].isNull());
    // Searches the whole list, since the position and the number of other notices are not part of
    // the expectation.
    EXPECT_NE(std::find(heard->m_sources.begin(), heard->m_sources.end(), 2), heard->m_sources.end());
    // The service holds the same.
    const Json::Value account = m_peer->Account(id)["userData"];
    EXPECT_EQ(account["bank"]["coins"]["qty"].asInt(), 237);
    // The count comes from this device and the medals from the other one, so the two changes were
    // combined and neither replaced the other.
    EXPECT_EQ(account["cloudObjectData"][id]["save"]["data"]["gameCount"].asInt(), 1);
    EXPECT_EQ(account["cloudObjectData"][id]["save"]["data"]["medals"].asInt(), 3);
    save->RemoveListener(heard.Get());
    save = nullptr;
    user = nullptr;

    // 6. A second restart shows the same offline.
    StartClient(false);
    user = m_client->FindUser(id.c_str(), nullptr, nullptr);
    ASSERT_TRUE(user);
    // The service's id was used for the search; the device's own id has to be the same as before
    // both restarts.
    EXPECT_EQ(std::string(user->GetId()), guid);
    expectChange(*user, 3);
    EXPECT_TRUE(user->GetTransactionLog()->GetBatches().empty());
}

// Each case makes its own guest and then signs in with the same email. The login is created for
// that user, so a marker is logged and has to reach the service before the login is sent.
TEST_F(SyncWire, ACredentialLoginWaitsForTheSynchronisationThatDeliversItsMarker)
{
    const std::string account = m_peer->CreateAccount();
    m_peer->RegisterEmail("runner@example.com", "correct horse", account);

    struct Case
    {
        const char* what;
        bool pendingChange;
        bool held;
    };
    const Case cases[] = {{"a user without pending changes", false, false},
                          {"a user with a pending change", true, false},
                          {"a user whose marker the service holds", false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StrongPtr<User> user = Guest();
        if (c.pendingChange)
        {
            // Offline while the change is logged, so that it is still pending when the login
            // starts.
            m_platform->m_online = false;
            user->BeginTransaction();
            StrongPtr<Aerie::BankTransaction> bank(new Aerie::BankTransaction(m_client.Get()));
            bank->Set("add", "coins", 10);
            user->AddTransaction(bank.Get(), false);
            user->EndTransaction();
            m_platform->m_online = true;
        }
        // Read after the change was logged and before the login is created: this is the number the
        // marker's batch will carry. Read before the change, it would name the wrong batch.
        const uint32_t marker = user->GetTransactionLog()->GetClock();
        // The set is replaced in each round, with an empty one for the cases that hold nothing, so
        // no hold carries over from one case to the next.
        m_peer->HoldClocks(c.held ? std::set<uint32_t>{marker} : std::set<uint32_t>{});
        // The service's log keeps growing over the cases, so each case counts from its own
        // starting point.
        const size_t syncsBefore = Calls("game", "sync").size();
        const size_t loginsBefore = Calls("auth", "login").size();
        StrongPtr<Aerie::AuthenticationRequest> login =
            m_client->GetAuthenticationSystem()->CreateEmailLogin(user.Get(), "runner@example.com", "correct horse");
        ASSERT_TRUE(login);
        const int32_t state = Run(*login);
        const std::vector<Json::Value> log = m_peer->Log();
        const std::vector<Json::Value> syncs = Calls("game", "sync");
        const std::vector<Json::Value> logins = Calls("auth", "login");
        if (c.held)
        {
            // The first synchronisation and twenty more, then the login gives up unsent.
            EXPECT_EQ(state, Aerie::AuthenticationState_Failed);
            EXPECT_EQ(syncs.size() - syncsBefore, 21u);
            EXPECT_EQ(logins.size(), loginsBefore);
            // The checks below look at the last login call, which this case never sent.
            continue;
        }
        EXPECT_EQ(state, Aerie::AuthenticationState_Succeeded);
        ASSERT_EQ(logins.size(), loginsBefore + 1);
        EXPECT_EQ(syncs.size() - syncsBefore, 1u);
        // The login came after the synchronisation that delivered the marker (and the change before it).
        const Json::Value& delivered = syncs.back()["params"][3]["transactionsPending"];
        // With a pending change there are two batches, the change and then the marker; without one
        // the marker travels alone.
        ASSERT_EQ(delivered.size(), c.pendingChange ? 2u : 1u);
        EXPECT_EQ(delivered[delivered.size() - 1]["clock"].asUInt(), marker);
        EXPECT_EQ(delivered[delivered.size() - 1]["transactionals"][0]["type"].asString(), "marker");
        // Finds the positions of the two calls in the complete log by comparing whole entries. If
        // neither were found, both would stay 0 and the check 0 < 0 would fail.
        size_t syncAt = 0;
        size_t loginAt = 0;
        for (size_t i = 0; i < log.size(); ++i)
        {
            if (log[i] == syncs.back())
                syncAt = i;
            if (log[i] == logins.back())
                loginAt = i;
        }
        EXPECT_LT(syncAt, loginAt);
        EXPECT_EQ(std::string(login->GetResultString("id")), account);
        if (c.pendingChange)
        {
            // The 100 coins of the gift and the pending 10 have both reached the service.
            EXPECT_EQ(m_peer->Account(user->GetAerieId())["userData"]["bank"]["coins"]["qty"].asInt(), 110);
        }
    }
}

// The service no longer knows the guest's token: its rounds logged before and after the refusal
// reach the service with the account the next guest login gives it, and the device shows what the
// service holds.
TEST_F(SyncWire, AGuestWhoseTokenWasRefusedSendsEverythingItLoggedAfterTheNextGuestLogin)
{
    StrongPtr<User> user = Guest();
    // Copied because the next guest login gives the same user a different id.
    const std::string refusedId = user->GetAerieId();
    const std::string guid = user->GetId();
    StrongPtr<Aerie::CloudObject> save = Save(*user);
    ASSERT_TRUE(save);
    // Each round is a transaction of its own with one coin and one number pushed to the save, so
    // the number of batches equals the number of rounds. The assertion inside leaves the lambda
    // alone, which is why the callers wrap it.
    const auto playRounds = [&](uint32_t first, uint32_t last) {
        for (uint32_t round = first; round <= last; ++round)
        {
            user->BeginTransaction();
            StrongPtr<Aerie::BankTransaction> coin(new Aerie::BankTransaction(m_client.Get()));
            coin->Set("add", "coins", 1);
            user->AddTransaction(coin.Get(), false);
            StrongPtr<Aerie::IValue> value = StrongPtr<Aerie::IValue>::Adopt(save->GetValue());
            ASSERT_TRUE(save->Atomic(value->GetMember("rounds"), Aerie::CLOUDOPERATION_ARRAY_PUSH_BACK, round));
            user->EndTransaction();
        }
    };
    ASSERT_NO_FATAL_FAILURE(playRounds(1, 5));

    // Signed out elsewhere: the next synchronisation is refused and the token cleared.
    StrongPtr<Aerie::AuthenticationRequest> logout =
        m_client->GetAuthenticationSystem()->CreateLogout(user->GetAuthToken());
    // The logout is created from the token and not from the user, so the user on the device still
    // counts as signed in until a synchronisation is refused.
    ASSERT_EQ(Run(*logout), Aerie::AuthenticationState_Succeeded);
    EXPECT_EQ(SyncNow(*user), "4 invalid token");
    EXPECT_FALSE(user->IsAuthenticated());
    ASSERT_NO_FATAL_FAILURE(playRounds(6, 8));
    // Five batches from before the refusal and three from after it: the refused synchronisation
    // removed none, and logging goes on without a token.
    EXPECT_EQ(user->GetTransactionLog()->GetBatches().size(), 8u);

    StrongPtr<Aerie::AuthenticationRequest> again = m_client->GetAuthenticationSystem()->CreateGuestLogin(user.Get());
    ASSERT_EQ(Run(*again), Aerie::AuthenticationState_Succeeded);
    const std::string id = again->GetResultString("id");
    // Fatal, since with the old account the rest would not show that the log moved to a new one.
    ASSERT_NE(id, refusedId);
    EXPECT_STREQ(user->GetAerieId(), id.c_str());
    // The device's own id stays while the service's id changes, and the lookup below returns the
    // same object under the new id.
    EXPECT_EQ(user->GetId(), guid);
    EXPECT_TRUE(user->IsAuthenticated());
    EXPECT_EQ(m_client->FindUser(id.c_str(), nullptr, nullptr).Get(), user.Get());

    EXPECT_EQ(SyncNow(*user), "0 null");
    EXPECT_TRUE(user->GetTransactionLog()->GetBatches().empty());
    const Json::Value account = m_peer->Account(id)["userData"];
    // 100 coins of the new account's gift plus one for each of the 8 rounds.
    EXPECT_EQ(account["bank"]["coins"]["qty"].asInt(), 108);
    // The expected list runs from 1 to 8 in order, so a lost, repeated or reordered batch would
    // show up.
    Json::Value rounds(Json::arrayValue);
    for (int round = 1; round <= 8; ++round)
        rounds.append(round);
    EXPECT_EQ(account["cloudObjectData"][id]["save"]["data"]["rounds"], rounds);
    EXPECT_EQ(Amount(*user, "coins"), 108);
    EXPECT_EQ(SaveData(*user)["rounds"], rounds);
}

TEST_F(SyncWire, AGuestWithProgressIsMergedIntoTheAccountItSignsInTo)
{
    const std::string account = m_peer->CreateAccount();
    m_peer->RegisterEmail("runner@example.com", "correct horse", account);
    StrongPtr<User> guest = Guest();
    StrongPtr<Aerie::AuthenticationRequest> login =
        m_client->GetAuthenticationSystem()->CreateEmailLogin(guest.Get(), "runner@example.com", "correct horse");
    // Detached from the guest, the login does not wait for a synchronisation, and the account gets
    // a user of its own. The merge needs both users side by side.
    login->SetUser(nullptr);
    ASSERT_EQ(Run(*login), Aerie::AuthenticationState_Succeeded);
    StrongPtr<User> target = m_client->FindUser(account.c_str(), nullptr, nullptr);
    ASSERT_TRUE(target);
    StrongPtr<SyncJournal> journal(new SyncJournal());
    target->AddListener(journal.Get());

    // A guest without progress is not worth merging; one with a synchronised change is.
    const std::string guestToken = guest->GetAuthToken();
    // The case without progress has to come first, because the 40 coins added in the second round
    // stay with the guest.
    for (bool progress : {false, true})
    {
        SCOPED_TRACE(progress);
        if (progress)
        {
            guest->BeginTransaction();
            StrongPtr<Aerie::BankTransaction> bank(new Aerie::BankTransaction(m_client.Get()));
            bank->Set("add", "coins", 40);
            guest->AddTransaction(bank.Get(), false);
            guest->EndTransaction();
            // The question below passes an id and a token, not the user object, so the change must
            // have reached the service before it is asked.
            EXPECT_EQ(SyncNow(*guest), "0 null");
        }
        // Without clearing, the answer of the first round would end the wait of the second at
        // once.
        journal->m_merges.clear();
        target->ShouldMergeUser(guest->GetAerieId(), guestToken.c_str(), "guest-device");
        ASSERT_TRUE(PumpUntil([&] { return !journal->m_merges.empty(); }));
        EXPECT_EQ(journal->m_merges, std::vector<std::string>{std::string("should ") + (progress ? "true" : "false") + " 0"});
    }

    // The merge: the account gets the guest's coins, the guest keeps nothing on the device.
    const double before = target->GetWorkingData()["bank"]["coins"]["qty"].AsDouble();
    journal->m_merges.clear();
    target->MergeUser(guest.Get(), "guest-device");
    ASSERT_TRUE(PumpUntil([&] { return !journal->m_merges.empty() && !target->IsBusy(); }));
    EXPECT_EQ(journal->m_merges, std::vector<std::string>{"merge 0 null"});
    // The guest brings its 100 coins from the gift and the 40 added above; the account's own
    // amount was read just before the merge.
    EXPECT_EQ(target->GetWorkingData()["bank"]["coins"]["qty"].AsDouble(), before + 140);
    EXPECT_TRUE(guest->GetUserDataFile()->GetData().IsNull());
    EXPECT_TRUE(guest->GetTransactionLog()->GetBatches().empty());
    const std::vector<Json::Value> merges = Calls("game", "merge");
    // One call in total: the two questions asked earlier are not logged under this method.
    ASSERT_EQ(merges.size(), 1u);
    // The token was copied before the merge, so this does not depend on what the guest holds
    // afterwards.
    EXPECT_EQ(merges[0]["params"][3].asString(), guestToken);
    EXPECT_EQ(merges[0]["params"][4].asString(), "guest-device");
    target->RemoveListener(journal.Get());
}

} // namespace
