// The online service's sign-in through a social login client, against the loopback online service:
// the client's token or authorisation code logs the guest in, a sign-in without either fails before
// any call, another sign-in's report is not taken for this one's, and a sign-in that must merge the
// guest into a member reports the merge through the authentication aggregate when there is one.

#include "online/adapters/aerie/aerie_authentication_service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/cloud_key_store.h"
#include "engine/services/user_store.h"
#include "online/adapters/aerie/aerie_services_test_support.h"
#include "online/client/user/user.h"

namespace Plinth
{
namespace Testing
{
namespace
{
// A login client whose sign-in ends when the test says, with what the test gave it.
class TestLogin : public ISocialLogin
{
public:
    void AddLoginCallback(const LoginCallback& callback) override { m_login.push_back(callback); }
    void RemoveLoginCallback(const LoginCallback&) override { m_login.clear(); }
    void AddUserIdCallback(const UserIdCallback& callback) override { m_userId.push_back(callback); }
    void RemoveUserIdCallback(const UserIdCallback&) override { m_userId.clear(); }
    void Login(unsigned int& requestId) override
    {
        requestId = ++m_lastRequest;
        m_calls.push_back("login");
    }
    void ClearCache() override { m_calls.push_back("clear"); }
    void RequestUserId() override
    {
        for (const UserIdCallback& callback : m_userId)
            callback(nullptr);
    }
    bool HasAuthCode() const override { return !m_code.empty(); }
    bool HasToken() const override { return !m_token.empty(); }
    bool HasRefreshToken() const override { return !m_refresh.empty(); }
    const char* GetAuthCode() const override { return m_code.c_str(); }
    const char* GetToken() const override { return m_token.c_str(); }
    const char* GetRefreshToken() const override { return m_refresh.c_str(); }
    const char* GetExpiresIn() const override { return "3600"; }
    const char* GetDisplayName() const override { return "Rufus Friend"; }
    const char* GetUserId() const override { return "google-7"; }
    void Update() override { ++m_updates; }

    void Finish(unsigned int requestId, const char* message)
    {
        for (const LoginCallback& callback : m_login)
            callback(requestId, message);
    }

    std::string m_token;
    std::string m_code;
    std::string m_refresh;
    unsigned int m_lastRequest = 0;
    int m_updates = 0;
    std::vector<std::string> m_calls;

private:
    std::vector<LoginCallback> m_login;
    std::vector<UserIdCallback> m_userId;
};

class TestAuthenticationService : public BaseAerieAuthenticationService
{
public:
    explicit TestAuthenticationService(ISocialLogin* login) : BaseAerieAuthenticationService("Provider_Test", "google")
    {
        SetLoginClient(login);
    }
};

// How a sign-in ended, as its authentication callback heard it.
struct Outcome
{
    int calls = 0;
    AuthenticationResult result = AuthenticationResult_Cancelled;
    MergeResult merge = MergeResult_Declined;
    std::string message;

    void Heard(AuthenticationResult r, MergeResult m, AuthenticationState, const char* text, SmartConstValue,
               const char*)
    {
        ++calls;
        result = r;
        merge = m;
        message = text != nullptr ? text : "";
    }
    IAuthenticationService::AuthenticateCallback Delegate()
    {
        return IAuthenticationService::AuthenticateCallback(this, &Outcome::Heard);
    }
};

class AerieAuthenticationTest : public AerieServicesTest
{
protected:
    std::string ServiceElements() const override { return ""; }
    void SetUp() override
    {
        AerieServicesTest::SetUp();
        if (HasFatalFailure())
            return;
        m_account = m_user->GetId("aeid");
        ASSERT_TRUE(m_service.Initialise());
    }
    bool Pump(const std::function<bool()>& done)
    {
        return PumpUntil(
            [&]
            {
                m_service.Update();
                return done();
            });
    }

    TestLogin m_login;
    TestAuthenticationService m_service{&m_login};
    std::string m_account;
};

TEST_F(AerieAuthenticationTest, TheLoginClientsTokenOrCodeLogsTheGuestIn)
{
    struct Row
    {
        const char* name;
        const char* token;
        const char* code;
        const char* message; // the login client's failure, null for success
        AuthenticationResult result;
        const char* heard;
        int logins; // online logins the sign-in makes
    };
    const Row rows[] = {
        {"token", "access-1", "", nullptr, AuthenticationResult_Success, "", 1},
        {"auth code", "", "code-1", nullptr, AuthenticationResult_Success, "", 1},
        {"neither", "", "", nullptr, AuthenticationResult_Failed, "no provider token supplied", 0},
        {"the client's failure", "access-1", "", "user cancelled", AuthenticationResult_Failed, "user cancelled", 0},
        {"a token the service does not know", "access-9", "", nullptr, AuthenticationResult_Failed, "user not found",
         1},
    };
    m_peer->RegisterProvider("google", "access-1", m_account);
    m_peer->RegisterProvider("google", "code-1", m_account);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        m_login.m_token = row.token;
        m_login.m_code = row.code;
        m_login.m_calls.clear();
        const int loginsBefore = CallsOf("auth", "login");
        Outcome outcome;
        m_service.AuthenticateUserHandle(0, outcome.Delegate(), IAuthenticationService::ConfirmCallback());
        EXPECT_EQ(m_login.m_calls, (std::vector<std::string>{"clear", "login"}));
        m_login.Finish(m_login.m_lastRequest, row.message);
        ASSERT_TRUE(Pump([&] { return outcome.calls > 0; }));
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(outcome.result, row.result);
        EXPECT_EQ(outcome.message, row.heard);
        EXPECT_EQ(CallsOf("auth", "login") - loginsBefore, row.logins);
        EXPECT_EQ(m_service.GetRequest(), nullptr);
    }
    // The service's frames step the login client first.
    EXPECT_GT(m_login.m_updates, 0);
}

// The slot's guest stays the guest through sign-ins that fail or reach another account, and is
// signed in once one logs its own account in with the provider.
TEST_F(AerieAuthenticationTest, ASignInThatKeepsTheSlotsUserEndsItsTimeAsTheGuest)
{
    m_peer->RegisterProvider("google", "access-1", m_account);
    m_peer->RegisterProvider("google", "other-1", m_peer->CreateAccount());
    ASSERT_TRUE(m_user->IsGuest());
    struct Row
    {
        const char* token;
        const char* message; // the login client's failure, null for success
        bool succeeds;
        bool signedIn;
    };
    const Row rows[] = {{"", nullptr, false, false},
                        {"access-1", "user cancelled", false, false},
                        {"other-1", nullptr, true, false},
                        {"access-1", nullptr, true, true}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.token) + " " + (row.message != nullptr ? row.message : ""));
        m_login.m_token = row.token;
        Outcome outcome;
        m_service.AuthenticateUserHandle(0, outcome.Delegate(), IAuthenticationService::ConfirmCallback());
        m_login.Finish(m_login.m_lastRequest, row.message);
        ASSERT_TRUE(Pump([&] { return outcome.calls > 0; }));
        EXPECT_EQ(outcome.result == AuthenticationResult_Success, row.succeeds) << outcome.message;
        EXPECT_EQ(m_user->IsSignedIn(), row.signedIn);
        EXPECT_EQ(ServiceManager::GetDefaultUser(), m_user) << "the slot keeps its user";
    }
}

TEST_F(AerieAuthenticationTest, AnotherRequestsReportIsIgnored)
{
    m_peer->RegisterProvider("google", "access-1", m_account);
    m_login.m_token = "access-1";
    Outcome outcome;
    m_service.AuthenticateUserHandle(0, outcome.Delegate(), IAuthenticationService::ConfirmCallback());
    const unsigned int id = m_login.m_lastRequest;
    m_login.Finish(id + 1, nullptr);
    m_login.Finish(id + 1, "user cancelled");
    for (int frame = 0; frame < 30; ++frame)
        m_service.Update();
    EXPECT_EQ(outcome.calls, 0);
    EXPECT_EQ(CallsOf("auth", "login"), 0);
    m_login.Finish(id, nullptr);
    ASSERT_TRUE(Pump([&] { return outcome.calls > 0; }));
    EXPECT_EQ(outcome.result, AuthenticationResult_Success);
    EXPECT_EQ(CallsOf("auth", "login"), 1);
}

TEST_F(AerieAuthenticationTest, ACancelledSignInEndsAndItsLateReportIsIgnored)
{
    m_peer->RegisterProvider("google", "access-1", m_account);
    m_login.m_token = "access-1";
    Outcome outcome;
    m_service.AuthenticateUserHandle(0, outcome.Delegate(), IAuthenticationService::ConfirmCallback());
    m_service.CancelAuthentication(0);
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.result, AuthenticationResult_Cancelled);
    m_login.Finish(m_login.m_lastRequest, nullptr);
    for (int frame = 0; frame < 30; ++frame)
        m_service.Update();
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(CallsOf("auth", "login"), 0);
}

TEST_F(AerieAuthenticationTest, TheStateFollowsTheLinkAndItsAuthentication)
{
    EXPECT_EQ(m_service.GetAuthenticationState(nullptr, nullptr), AuthenticationState_NoAnswer);
    EXPECT_EQ(m_service.GetAuthenticationState(m_user, nullptr), AuthenticationState_NotLinked);
    Json::Value profile(Json::objectValue);
    profile["linkedAccounts"]["google"] = 1;
    m_peer->SetProfile(m_account, profile);
    m_peer->RegisterProvider("google", "access-1", m_account);
    m_login.m_token = "access-1";
    Outcome outcome;
    m_service.AuthenticateUserHandle(0, outcome.Delegate(), IAuthenticationService::ConfirmCallback());
    m_login.Finish(m_login.m_lastRequest, nullptr);
    ASSERT_TRUE(Pump([&] { return outcome.calls > 0; }));
    ASSERT_EQ(outcome.result, AuthenticationResult_Success) << outcome.message;
    ASSERT_TRUE(Pump([&] { return m_service.GetAuthenticationState(m_user, nullptr) != 0; }));
    EXPECT_EQ(m_service.GetAuthenticationState(m_user, nullptr), AuthenticationState_Linked);
    EXPECT_EQ(m_service.GetAuthenticationState(m_user, "facebook"), AuthenticationState_NotLinked);
    Aerie::User* online = BaseAerieAuthenticationService::GetAerieUser(m_user);
    ASSERT_NE(online, nullptr);
    online->MarkTokenExpired("google");
    EXPECT_EQ(m_service.GetAuthenticationState(m_user, nullptr), AuthenticationState_Invalid);
    online->MarkTokenValid("google");
    online->InvalidateAuthentication();
    EXPECT_EQ(m_service.GetAuthenticationState(m_user, nullptr), AuthenticationState_Invalid);
}

TEST_F(AerieAuthenticationTest, TheUserDetailsAreTheLoginClients)
{
    m_login.RequestUserId();
    EXPECT_EQ(m_service.GetUserId(), "google-7");
    EXPECT_EQ(m_service.GetDisplayName(), "Rufus Friend");
}

class TestAuthenticationAggregateMember : public IAuthenticationService
{
public:
    const AsciiString& GetProviderName() const override { return m_name; }
    void AuthenticateUserHandle(int, const AuthenticateCallback&, const ConfirmCallback&) override {}
    void ReAuthenticateUser(User*, const ReAuthenticateCallback&) override {}

private:
    AsciiString m_name{"Provider_Test"};
};

// The authentication aggregate, over one member for as long as it lives: it holds each merge it is
// asked about and writes down each merge's end as result * 10 + cause.
class WatchedAggregate
{
public:
    explicit WatchedAggregate(ServiceManagerBackend& backend) : m_backend(backend)
    {
        m_backend.AddService<IAuthenticationService>(&m_member);
        m_aggregate = ServiceManager::GetInstance()->GetServiceAggregate<IAuthenticationService>();
        if (m_aggregate == nullptr)
            return;
        m_aggregate->RegisterPreMergeCallback(PreMergeCallback(this, &WatchedAggregate::Hold));
        m_aggregate->RegisterMergeCompleteCallback(MergeCompleteCallback(this, &WatchedAggregate::Completed));
    }
    ~WatchedAggregate() { m_backend.RemoveService<IAuthenticationService>(&m_member); }
    WatchedAggregate(const WatchedAggregate&) = delete;
    WatchedAggregate& operator=(const WatchedAggregate&) = delete;

    bool Watching() const { return m_aggregate != nullptr; }

    std::vector<MergeResultHandler> held;
    std::vector<int> completions;

private:
    void Hold(const MergeResultHandler& handler) { held.push_back(handler); }
    void Completed(User*, MergeResult result, MergeCause cause) { completions.push_back(result * 10 + cause); }

    ServiceManagerBackend& m_backend;
    TestAuthenticationAggregateMember m_member;
    IAuthenticationServiceAggregate* m_aggregate = nullptr;
};

class SignInMergeTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        Start();
        Manager().InitialiseProviders();
        m_guest = ServiceManager::GetDefaultUser();
        ASSERT_NE(m_guest, nullptr);
        m_guest->AttachComponent(&m_merger);
    }
    void TearDown() override
    {
        m_guest->DetachComponent(&m_merger);
        ServicesTest::TearDown();
    }

    Merger m_merger;
    User* m_guest = nullptr;
};

TEST_F(SignInMergeTest, WithoutTheAggregateTheMergeRunsAtOnce)
{
    ASSERT_EQ(Manager().GetServiceAggregate<IAuthenticationService>(), nullptr);
    for (const bool succeed : {true, false})
    {
        SCOPED_TRACE(succeed);
        m_merger.succeed = succeed;
        Outcome outcome;
        AuthRequestCallbackObject request(0, outcome.Delegate(), IAuthenticationService::ConfirmCallback());
        request.StartMerge(m_guest, m_guest);
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(outcome.result, succeed ? AuthenticationResult_Success : AuthenticationResult_Failed);
        EXPECT_EQ(outcome.merge, succeed ? MergeResult_Merged : MergeResult_Failed);
    }
}

TEST_F(SignInMergeTest, TheAggregateDecidesAndHearsTheMergeWithTheSignInsCause)
{
    WatchedAggregate watched(Backend());
    ASSERT_TRUE(watched.Watching());
    std::vector<MergeResultHandler>& held = watched.held;
    std::vector<int>& completions = watched.completions;

    Outcome outcome;
    AuthRequestCallbackObject request(0, outcome.Delegate(), IAuthenticationService::ConfirmCallback());
    request.StartMerge(m_guest, m_guest);
    // The pre-merge callback holds the decision: nothing is merged or reported yet.
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(outcome.calls, 0);
    EXPECT_TRUE(completions.empty());
    held[0].DoNotMerge("the player kept the guest");
    EXPECT_EQ(completions, (std::vector<int>{20}));
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.result, AuthenticationResult_Failed);
    EXPECT_EQ(outcome.merge, MergeResult_Failed);

    Outcome merged;
    AuthRequestCallbackObject second(0, merged.Delegate(), IAuthenticationService::ConfirmCallback());
    second.StartMerge(m_guest, m_guest);
    ASSERT_EQ(held.size(), 2u);
    held[1].DoMerge();
    EXPECT_EQ(completions, (std::vector<int>{20, 10}));
    EXPECT_EQ(merged.result, AuthenticationResult_Success);
    EXPECT_EQ(merged.merge, MergeResult_Merged);
}
// A member user of this device whose account the guest's sign-in reaches: the store's list gains
// it, the provider logs it in as a guest of its own, and the login client's token names its account.
class RealLoginMergeTest : public AerieAuthenticationTest
{
protected:
    void SetUp() override
    {
        AerieAuthenticationTest::SetUp();
        if (HasFatalFailure())
            return;
        UserStore* store = Manager().GetUserStore();
        ASSERT_NE(store, nullptr);
        const std::string guest = m_user->GetLocalGUID();
        const std::string list = "{\"users\":[{\"localGUID\":\"" + guest +
                                 "\",\"displayName\":\"Guest\",\"isGuest\":true,\"aerieId\":\"" + m_account +
                                 "\"},{\"localGUID\":\"member-guid\",\"displayName\":\"Member\",\"isGuest\":false}]"
                                 ",\"slots\":[\"" + guest + "\"]}";
        ASSERT_TRUE(CloudKeyStore::GetInstance()->SetValue(UserStore::c_listKey, list.c_str()));
        store->Load();
        m_member = store->GetUser("member-guid");
        ASSERT_NE(m_member, nullptr);
        ASSERT_EQ(ServiceManager::GetDefaultUser(), m_user) << "the slot keeps the guest";
        ASSERT_TRUE(PumpUntil([&] { return m_member->HasId("aeid"); }));
        m_memberAccount = m_member->GetId("aeid");
        ASSERT_NE(m_memberAccount, m_account);
        m_peer->RegisterProvider("google", "member-token", m_memberAccount);
        m_login.m_token = "member-token";
    }

    // Signs the slot's guest in with the member's token and pumps until done says so.
    void SignIn(Outcome& outcome, const std::function<bool()>& done)
    {
        m_service.AuthenticateUserHandle(0, outcome.Delegate(), IAuthenticationService::ConfirmCallback());
        m_login.Finish(m_login.m_lastRequest, nullptr);
        ASSERT_TRUE(Pump(done));
    }

    User* m_member = nullptr;
    std::string m_memberAccount;
};

TEST_F(RealLoginMergeTest, WithoutTheAggregateTheGuestGoesStraightToTheMember)
{
    ASSERT_EQ(Manager().GetServiceAggregate<IAuthenticationService>(), nullptr);
    Merger merger;
    m_member->AttachComponent(&merger);
    Outcome outcome;
    SignIn(outcome, [&] { return outcome.calls > 0; });
    // The member's components hear the guest: the online one refuses, as accounts are not merged
    // on this device, and the sign-in reports that.
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.result, AuthenticationResult_Failed);
    EXPECT_EQ(outcome.merge, MergeResult_Failed);
    EXPECT_TRUE(Pump([&] { return m_service.GetRequest() == nullptr; })) << "the request goes once reported";
    m_member->DetachComponent(&merger);
}

TEST_F(RealLoginMergeTest, TheAggregateIsAskedWithTheSlotsGuestAndTheAccountsMember)
{
    WatchedAggregate watched(Backend());
    ASSERT_TRUE(watched.Watching());
    std::vector<MergeResultHandler>& held = watched.held;
    std::vector<int>& completions = watched.completions;

    Outcome outcome;
    SignIn(outcome, [&] { return !held.empty(); });
    int frames = 0;
    ASSERT_TRUE(Pump([&] { return ++frames >= 30; }));
    ASSERT_EQ(held.size(), 1u) << "asked once, however many frames pass";
    EXPECT_EQ(held[0].GetGuestUser(), m_user);
    EXPECT_EQ(held[0].GetMemberUser(), m_member);
    EXPECT_EQ(outcome.calls, 0) << "the decision is the aggregate's";
    EXPECT_NE(m_service.GetRequest(), nullptr) << "the request holds the merge's handler";
    held[0].DoNotMerge(nullptr);
    EXPECT_EQ(completions, (std::vector<int>{0}));
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.merge, MergeResult_Declined);
    EXPECT_TRUE(Pump([&] { return m_service.GetRequest() == nullptr; }));
    EXPECT_EQ(held.size(), 1u);
}
} // namespace
} // namespace Testing
} // namespace Plinth
