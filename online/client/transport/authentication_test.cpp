/*
 * Runs the authentication system inside a client whose network, files and device properties come
 * from a scripted platform. A test creates a request and starts it, then answers the recorded HTTP
 * request through Reply, which encodes an envelope and pumps the client. Fabricate skips the
 * transport and hands a parsed error and result straight to OnReply. Outcomes are read from the
 * request, the users, the listener's counts, the log lines and the platform's files. The platform
 * outlives a client replaced by MakeClient, so a later client finds what an earlier one stored.
 */
#include "online/client/transport/authentication.h"

#include "online/client/client.h"
#include "online/client/core/device_clock.h"
#include "online/client/core/log.h"
#include "online/client/json/json_value.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/transport/service_call.h"
#include "online/client/user/user.h"
#include "tools/online_data_tool/online_data_tool.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using Aerie::AuthenticationRequest;
using Aerie::AuthenticationSystem;
using Aerie::JsonValue;
using Aerie::StrongPtr;
using Aerie::User;
using Aerie::Testing::ScriptedPlatform;
using Aerie::Testing::ScriptedRequest;
using Params = std::map<std::string, std::string>;

// Global because the log hook is a plain function pointer that gets no context; SetUp clears it so
// that a test sees only its own lines.
std::vector<std::string> s_logLines;

void KeepLogLine(const char* line)
{
    // Builds a string from the line, so nothing depends on the caller's buffer once the hook has
    // returned.
    s_logLines.emplace_back(line);
}

std::string Json(const Aerie::IValue& value)
{
    // Adopt takes over the reference ToString returns instead of adding one, so the text is
    // released here, after the returned string has been copied from it.
    StrongPtr<Aerie::IString> text = StrongPtr<Aerie::IString>::Adopt(value.ToString());
    return text->GetString();
}

// Counts what it hears per request; may remove itself on the first notice.
class Listener : public Aerie::IAuthenticationListener
{
public:
    void OnAuthenticationFinished(Aerie::IAuthenticationRequest* request) override
    {
        // The first notice creates the entry with 0 and raises it to 1, so an expected count of 1
        // means neither missed nor repeated.
        ++m_heard[request];
        m_states.push_back(request->GetState());
        // Leaves from inside the notification itself, so the listener set has to bear a removal
        // while it is telling its listeners.
        if (m_system != nullptr)
            m_system->RemoveListener(this);
    }
    // Keyed by address without holding a reference. A request made after another was freed may get
    // the same address, so tests that make requests in a loop and count notices clear the map
    // first.
    std::map<Aerie::IAuthenticationRequest*, int> m_heard;
    std::vector<int32_t> m_states;
    // Null for a listener that stays; not owned.
    AuthenticationSystem* m_system = nullptr;
};

class AuthenticationTest : public ::testing::Test
{
protected:
    // The log hook, the clock and the device id are in place before the client is made, so its
    // creation and Initialise already see them.
    void SetUp() override
    {
        s_logLines.clear();
        Aerie::SetLogHook(&KeepLogLine);
        // The clock gets the fixture as its context, so it has to be unset before the fixture is
        // destroyed; TearDown does that.
        Aerie::SetDeviceClock(&AuthenticationTest::Now, this);
        m_platform = new ScriptedPlatform();
        m_platform->SetDeviceProperty(Aerie::DEVICEPROPERTY_DEVICE_ID, "device-1");
        MakeClient("build-7");
    }
    void TearDown() override
    {
        // The client goes first, while the clock and the log hook it may use on its way out are
        // still installed.
        m_client = nullptr;
        Aerie::SetDeviceClock(nullptr, nullptr);
        Aerie::SetLogHook(nullptr);
    }
    static int64_t Now(void* self) { return static_cast<AuthenticationTest*>(self)->m_now; }

    // May be called again within a test to act out a restart on the same platform, or with an
    // empty build id to make Start fail.
    void MakeClient(const char* buildId)
    {
        // Lets go of the old client before the new one is created, so that the two do not work on
        // the same platform at once.
        m_client = nullptr;
        Aerie::ClientSettings settings;
        settings.m_gameFamily = "runner";
        settings.m_universe = "https://service.example/aerie/";
        settings.m_buildId = buildId;
        m_client = StrongPtr<Aerie::Client>::Adopt(Aerie::CreateClient(settings, m_platform.Get()));
        m_client->Initialise();
        // The new client has a new authentication system, so it needs its own registration; the
        // counts start from nothing.
        m_listener = new Listener();
        System()->AddListener(m_listener.Get());
    }

    // Borrowed from the current client and asked for afresh at each use, since MakeClient replaces
    // the system along with the client.
    AuthenticationSystem* System() { return m_client->GetAuthenticationSystem(); }

    // A user with a service id and a token, or without either.
    StrongPtr<User> MakeUser(const char* aerieId = nullptr, const char* token = nullptr)
    {
        StrongPtr<User> user = m_client->CreateUser(nullptr);
        if (aerieId != nullptr)
        {
            // The last argument false makes the account a guest's; a member's is made with true. A
            // caller that gives an id has to give a token too.
            EXPECT_TRUE(user->SetAuthToken(token, aerieId, false));
        }
        return user;
    }

    // Picks the calls of the service "auth" by their URL, in the order the platform lists them.
    // Synchronisations go to "/game" and are left out. The pointers stay the platform's.
    std::vector<ScriptedRequest*> AuthRequests() const
    {
        std::vector<ScriptedRequest*> found;
        for (ScriptedRequest* request : m_platform->Requests())
        {
            if (request->GetUrl().find("/auth") != std::string::npos)
                found.push_back(request);
        }
        return found;
    }

    // The envelope the service would read from a request.
    static JsonValue Envelope(const ScriptedRequest* request)
    {
        std::string text;
        std::string reason;
        // EXPECT rather than ASSERT, because a failed ASSERT returns without a value and this
        // function returns one.
        EXPECT_TRUE(OnlineData::DecodeEnvelope(request->GetSentBody(), OnlineData::DefaultWireKeys(), text, reason))
            << reason;
        JsonValue envelope;
        EXPECT_TRUE(envelope.Parse(text.c_str())) << text;
        return envelope;
    }

    // Answers the last auth request with a reply envelope and lets the client pump it.
    void Reply(const std::string& envelope)
    {
        std::vector<ScriptedRequest*> requests = AuthRequests();
        // Ends only this helper when there is nothing to answer; the calling test goes on with the
        // failure recorded.
        ASSERT_FALSE(requests.empty());
        // The status is 200 even when the envelope carries an error, since the service's own
        // refusals travel inside the body. The content type announces the encoded form.
        requests.back()->Answer(200, OnlineData::EncodeEnvelope(envelope, OnlineData::DefaultWireKeys()),
                                {{"Content-Type", "application/x-aerie"}});
        m_client->Update();
    }

    // A request driven straight through its reply handler, as the transport would call it.
    static void Fabricate(AuthenticationRequest& request, const char* resultText, const char* errorText = "null")
    {
        // This call is not sent; it only gives OnReply the argument it expects. The request need
        // not have been started either, so a new one can go straight to its final state.
        Aerie::ServiceCall call("auth", request.GetMethodName());
        // Without an error the handler gets a value holding JSON null, not a null pointer; "null"
        // is therefore what marks a success.
        JsonValue error;
        ASSERT_TRUE(error.Parse(errorText));
        JsonValue result;
        ASSERT_TRUE(result.Parse(resultText));
        request.OnReply(call, &error, &result);
    }

    // No test moves the clock, so time stands still while one runs.
    int64_t m_now = 1'700'000'000;
    // Declared before the client, so it is destroyed after it.
    StrongPtr<ScriptedPlatform> m_platform;
    StrongPtr<Aerie::Client> m_client;
    StrongPtr<Listener> m_listener;
};

TEST_F(AuthenticationTest, CreationRefusesOnlyWhatItMust)
{
    // One user for each side of the token rule: a credential login needs a token, a guest login
    // does not.
    StrongPtr<User> signedIn = MakeUser("acc-1", "tok-1");
    StrongPtr<User> tokenless = MakeUser();
    using Create = std::function<StrongPtr<AuthenticationRequest>()>;
    struct Case
    {
        const char* what;
        Create create;
        bool made;
    };
    // The order matters: a refusal for a busy user relies on the request an earlier row opened for
    // the same user.
    const std::vector<Case> cases = {
        {"email login for no user", [&] { return System()->CreateEmailLogin(nullptr, "a@b", "pw"); }, false},
        {"facebook login for a user without a token",
         [&] { return System()->CreateFacebookLogin(tokenless.Get(), "fb", "60"); }, false},
        {"oauth code login for a user without a token",
         [&] { return System()->CreateOAuthCodeLogin(tokenless.Get(), "google", "code"); }, false},
        {"guest for a user without a token", [&] { return System()->CreateGuestLogin(tokenless.Get()); }, true},
        {"a second request for that user", [&] { return System()->CreateGuestLogin(tokenless.Get()); }, false},
        {"email login for a signed-in user", [&] { return System()->CreateEmailLogin(signedIn.Get(), "a@b", "pw"); },
         true},
        {"kakao login while that one is open",
         [&] { return System()->CreateKakaoLogin(signedIn.Get(), "k", "u", true); }, false},
        {"guest while that one is open", [&] { return System()->CreateGuestLogin(signedIn.Get()); }, false},
        {"guest without a user", [&] { return System()->CreateGuestLogin(nullptr); }, true},
        {"another guest without a user", [&] { return System()->CreateGuestLogin(nullptr); }, true},
        {"logout", [&] { return System()->CreateLogout("tok-1"); }, true},
        {"logout again", [&] { return System()->CreateLogout(nullptr); }, true},
        {"forgotten password", [&] { return System()->CreateForgotPassword("a@b"); }, true},
        {"forgotten password again", [&] { return System()->CreateForgotPassword("a@b"); }, true},
    };
    // Holds on to the requests that were made. Dropping one would free its user, and the rows that
    // expect a refusal would then get a request.
    std::vector<StrongPtr<AuthenticationRequest>> kept;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StrongPtr<AuthenticationRequest> request = c.create();
        EXPECT_EQ(static_cast<bool>(request), c.made);
        if (request)
        {
            EXPECT_EQ(request->GetState(), Aerie::AuthenticationState_New);
            // The single reference is the caller's: the system keeps none until the request
            // starts.
            EXPECT_EQ(request->GetRefCount(), 1);
            kept.push_back(request);
        }
    }
    // Guest requests without a user mark no one busy; the users with open requests are.
    EXPECT_FALSE(System()->IsBusy(nullptr));
    // Both users are still busy because their unstarted requests live in the vector; being open is
    // enough, running is not needed.
    EXPECT_TRUE(System()->IsBusy(signedIn.Get()));
    EXPECT_TRUE(System()->IsBusy(tokenless.Get()));
}

TEST_F(AuthenticationTest, AUserIsFreedWhenItsRequestEndsHoweverItEnds)
{
    StrongPtr<User> user = MakeUser("acc-1", "tok-1");
    // Dropped without starting.
    StrongPtr<AuthenticationRequest> dropped = System()->CreateGuestLogin(user.Get());
    ASSERT_TRUE(dropped);
    // Releases the last reference, so the destructor runs and frees the user although the request
    // never started.
    dropped = nullptr;
    EXPECT_FALSE(System()->IsBusy(user.Get()));
    // Moved to no user and then finished.
    StrongPtr<AuthenticationRequest> detached = System()->CreateEmailLogin(user.Get(), "a@b", "pw");
    ASSERT_TRUE(detached);
    // The busy mark stays with the original user, which the request remembers apart from its
    // current one. Having no user also lets this login go out at once instead of waiting behind a
    // synchronisation.
    detached->SetUser(nullptr);
    detached->Start();
    Reply(R"({"error":[3,"user not found"]})");
    EXPECT_EQ(detached->GetState(), Aerie::AuthenticationState_Failed);
    EXPECT_FALSE(System()->IsBusy(user.Get()));
    // The user can be given a request again; this one is a temporary and frees the user at the end
    // of the statement.
    EXPECT_TRUE(System()->CreateGuestLogin(user.Get()));
}

TEST_F(AuthenticationTest, ARequestMayOutliveItsClient)
{
    StrongPtr<User> user = MakeUser("acc-1", "tok-1");
    StrongPtr<AuthenticationRequest> running = System()->CreateGuestLogin(user.Get());
    StrongPtr<AuthenticationRequest> unstarted = System()->CreateLogout("tok-1");
    running->Start();
    // From here the request is what keeps the user alive once the client is gone.
    user = nullptr;
    m_client = nullptr;
    EXPECT_EQ(running->GetState(), Aerie::AuthenticationState_Running);
    // The request knows its system through a weak pointer. With the system gone, Start changes
    // nothing and the state stays New.
    unstarted->Start();
    EXPECT_EQ(unstarted->GetState(), Aerie::AuthenticationState_New);
    // A late answer still ends the request as succeeded, but its credentials are not applied: the
    // reply names "acc-2" and the user keeps "acc-1".
    Fabricate(*running, R"({"id":"acc-2","token":"tok-2","sync":{}})");
    EXPECT_EQ(running->GetState(), Aerie::AuthenticationState_Succeeded);
    EXPECT_STREQ(running->GetUser()->GetAerieId(), "acc-1");
}

TEST_F(AuthenticationTest, EveryCreationSetsExactlyItsParameters)
{
    using Create = std::function<StrongPtr<AuthenticationRequest>(User*)>;
    struct Case
    {
        const char* what;
        Create create;
        int32_t kind;
        Params params;
    };
    // Each creation takes the user as an argument because each row gets a fresh one; a shared user
    // could be refused as busy.
    const std::vector<Case> cases = {
        {"guest", [&](User* u) { return System()->CreateGuestLogin(u); }, Aerie::AuthenticationKind_Guest,
         {{"deviceId", "device-1"}}},
        {"email", [&](User* u) { return System()->CreateEmailLogin(u, "a@b.c", "secret"); },
         Aerie::AuthenticationKind_Login,
         {{"deviceId", "device-1"}, {"method", "email"}, {"email", "a@b.c"}, {"password", "secret"},
          {"lastToken", "tok-1"}}},
        {"facebook", [&](User* u) { return System()->CreateFacebookLogin(u, "fb-token", "3600"); },
         Aerie::AuthenticationKind_Login,
         {{"deviceId", "device-1"}, {"method", "facebook"}, {"fbauth", "fb-token"}, {"expires_in", "3600"},
          {"lastToken", "tok-1"}}},
        {"kakao", [&](User* u) { return System()->CreateKakaoLogin(u, "k-token", "k-user", false); },
         Aerie::AuthenticationKind_Login,
         {{"deviceId", "device-1"}, {"method", "kakao"}, {"accessToken", "k-token"}, {"userId", "k-user"},
          {"hasJustRegistered", "false"}, {"lastToken", "tok-1"}}},
        {"oauth token, no refresh token",
         [&](User* u) { return System()->CreateOAuthTokenLogin(u, "google", "g-token", nullptr, "60"); },
         Aerie::AuthenticationKind_Login,
         {{"deviceId", "device-1"}, {"method", "oauth"}, {"service", "google"}, {"access_token", "g-token"},
          {"expires_in", "60"}, {"lastToken", "tok-1"}}},
        {"oauth code", [&](User* u) { return System()->CreateOAuthCodeLogin(u, "google", "g-code"); },
         Aerie::AuthenticationKind_Login,
         {{"deviceId", "device-1"}, {"method", "oauth"}, {"service", "google"}, {"authCode", "g-code"},
          {"lastToken", "tok-1"}}},
        {"logout", [&](User*) { return System()->CreateLogout("tok-9"); }, Aerie::AuthenticationKind_Logout,
         {{"deviceId", "device-1"}, {"token", "tok-9"}}},
        {"forgotten password", [&](User*) { return System()->CreateForgotPassword("a@b.c"); },
         Aerie::AuthenticationKind_ForgotPassword, {{"deviceId", "device-1"}, {"email", "a@b.c"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The id comes from the row's name, such as "acc-guest", so no two rows share an account.
        // The token "tok-1" is what credential logins must repeat as "lastToken".
        StrongPtr<User> user = MakeUser(("acc-" + std::string(c.what)).c_str(), "tok-1");
        StrongPtr<AuthenticationRequest> request = c.create(user.Get());
        ASSERT_TRUE(request);
        EXPECT_EQ(request->GetKind(), c.kind);
        // Compares whole maps, so a surplus parameter fails as surely as a missing one. The row
        // with a null refresh token must have no entry for it, not an empty one.
        EXPECT_EQ(request->GetParams(), c.params);
        // Logouts and forgotten-password mails must report no user, even though the row had one at
        // hand.
        const bool hasUser = c.kind == Aerie::AuthenticationKind_Guest || c.kind == Aerie::AuthenticationKind_Login;
        EXPECT_EQ(request->GetUser().Get(), hasUser ? user.Get() : nullptr);
    }
}

TEST_F(AuthenticationTest, StartSendsTheParametersOnceWithTheBuildId)
{
    StrongPtr<AuthenticationRequest> logout = System()->CreateLogout("tok-9");
    logout->Start();
    EXPECT_EQ(logout->GetState(), Aerie::AuthenticationState_Running);
    // The state is Running by now, so this call must not send a second request.
    logout->Start();
    ASSERT_EQ(AuthRequests().size(), 1u);
    JsonValue envelope = Envelope(AuthRequests()[0]);
    EXPECT_STREQ(envelope["method"].AsString(), "logout");
    JsonValue expected;
    // The call's params are an array with one object. "productBuildId" is not among the request's
    // own parameters; it joins them when Start builds the call.
    ASSERT_TRUE(expected.Parse(R"([{"deviceId":"device-1","productBuildId":"build-7","token":"tok-9"}])"));
    // Both sides are turned into text by ToString, which compares names, values and nesting in one
    // step.
    EXPECT_EQ(Json(envelope["params"]), Json(expected));
    EXPECT_EQ(AuthRequests()[0]->GetUrl(), "https://service.example/aerie/auth");

    Reply(R"({"result":{},"error":null})");
    EXPECT_EQ(logout->GetState(), Aerie::AuthenticationState_Succeeded);
    // Finished requests do not start again.
    logout->Start();
    EXPECT_EQ(AuthRequests().size(), 1u);
    EXPECT_EQ(logout->GetState(), Aerie::AuthenticationState_Succeeded);
    EXPECT_EQ(m_listener->m_heard[logout.Get()], 1);
}

TEST_F(AuthenticationTest, WithoutABuildIdARequestFailsAtOnceWithoutACall)
{
    // Replaces the client and listener SetUp made, so the counts below belong to the client
    // without a build id.
    MakeClient("");
    StrongPtr<AuthenticationRequest> guest = System()->CreateGuestLogin(nullptr);
    guest->Start();
    // The failure is visible without a Reply or an Update, so listeners are told from within
    // Start.
    EXPECT_EQ(guest->GetState(), Aerie::AuthenticationState_Failed);
    EXPECT_TRUE(AuthRequests().empty());
    EXPECT_EQ(guest->GetResultString("error"), nullptr);
    // Asks for the member only when the result is an object at all; either way no reason is
    // recorded for this failure.
    EXPECT_FALSE(guest->GetResult().IsObject() && guest->GetResult().HasMember("error"));
    EXPECT_EQ(m_listener->m_heard[guest.Get()], 1);
}

TEST_F(AuthenticationTest, APasswordIsForgottenAtStartAndNeverLogged)
{
    StrongPtr<User> user = MakeUser("acc-1", "tok-1");
    StrongPtr<AuthenticationRequest> login = System()->CreateEmailLogin(user.Get(), "a@b.c", "hunter2-secret");
    // Shows that the password was there before Start, so that its absence afterwards means
    // something.
    ASSERT_STREQ(login->GetParam("password"), "hunter2-secret");
    login->Start();
    // A credential login for a user waits behind the synchronisation it starts; the password has
    // left the request's parameters already and is in no request sent so far.
    EXPECT_EQ(login->GetState(), Aerie::AuthenticationState_Running);
    EXPECT_EQ(login->GetParam("password"), nullptr);
    EXPECT_STREQ(login->GetParam("email"), "a@b.c");
    EXPECT_TRUE(AuthRequests().empty());
    std::vector<ScriptedRequest*> syncs;
    for (ScriptedRequest* request : m_platform->Requests())
    {
        // "/game" marks the synchronisation that the login waits behind.
        if (request->GetUrl().find("/game") != std::string::npos)
            syncs.push_back(request);
    }
    ASSERT_EQ(syncs.size(), 1u);
    // The body is decoded before the search, because the password would not be recognisable in its
    // wire form.
    EXPECT_EQ(Json(Envelope(syncs[0])).find("hunter2"), std::string::npos);
    EXPECT_EQ(m_listener->m_heard[login.Get()], 0);
    // The wait counts as being in progress: no listener has heard anything and the user may not
    // start another request.
    EXPECT_TRUE(System()->IsBusy(user.Get()));

    // Without a user the same login goes out at once, with the password in the call only.
    StrongPtr<User> other = MakeUser("acc-2", "tok-2");
    StrongPtr<AuthenticationRequest> detached = System()->CreateEmailLogin(other.Get(), "a@b.c", "hunter2-secret");
    detached->SetUser(nullptr);
    detached->Start();
    EXPECT_EQ(detached->GetParam("password"), nullptr);
    // This is the first auth request of the test; the login above is still waiting and has sent
    // none.
    ASSERT_EQ(AuthRequests().size(), 1u);
    EXPECT_STREQ(Envelope(AuthRequests()[0])["params"][0]["password"].AsString(), "hunter2-secret");
    Reply(R"({"error":[3,"user not found"]})");

    // Covers both logins, from creation through waiting to a refused reply.
    for (const std::string& line : s_logLines)
        EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
    for (const auto& [path, bytes] : m_platform->Files())
        EXPECT_EQ(bytes.find("hunter2"), std::string::npos) << path;
}

TEST_F(AuthenticationTest, AFailedReplyKeepsTheErrorTextWhereThereIsOne)
{
    struct Case
    {
        const char* error;
        const char* text; // null: no "error" member
    };
    // An array gives its second element if that is text and otherwise no member at all; a bare
    // string gives itself; other values give the fixed word "error". So [12,404] leaves an empty
    // result, while 7 yields "error".
    const Case cases[] = {
        {R"([12,"account locked"])", "account locked"},
        {R"([12])", nullptr},
        {R"([12,404])", nullptr},
        {R"("plain words")", "plain words"},
        {R"(7)", "error"},
        {R"({"why":"no"})", "error"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        // The guest of the previous round has been freed, and a new one at the same address would
        // inherit its count.
        m_listener->m_heard.clear();
        StrongPtr<AuthenticationRequest> guest = System()->CreateGuestLogin(nullptr);
        guest->Start();
        // The error is pasted in as raw JSON, so the row [12] is sent as
        // {"result":null,"error":[12]}.
        Reply(std::string(R"({"result":null,"error":)") + c.error + "}");
        EXPECT_EQ(guest->GetState(), Aerie::AuthenticationState_Failed);
        if (c.text != nullptr)
        {
            EXPECT_STREQ(guest->GetResultString("error"), c.text);
        }
        else
            EXPECT_EQ(Json(guest->GetResult()), "{}");
        EXPECT_EQ(m_listener->m_heard[guest.Get()], 1);
    }
}

TEST_F(AuthenticationTest, ASuccessfulLoginGoesToTheUserThatHoldsTheAccount)
{
    StrongPtr<User> fresh = MakeUser();
    StrongPtr<User> same = MakeUser("acc-same", "tok-old");
    StrongPtr<User> asker = MakeUser("acc-asker", "tok-asker");
    StrongPtr<User> holder = MakeUser("acc-held", "tok-held");
    // Guests whose token the service refused, and a member whose token it refused.
    StrongPtr<User> stranded = MakeUser("acc-stranded", "tok-refused");
    StrongPtr<User> strandedSame = MakeUser("acc-stranded-same", "tok-refused");
    StrongPtr<User> strandedNearHolder = MakeUser("acc-stranded-near", "tok-refused");
    StrongPtr<User> member = m_client->CreateUser(nullptr);
    // True makes this a member's account, which a guest login must not replace even once the token
    // is gone.
    ASSERT_TRUE(member->SetAuthToken("tok-refused", "acc-member", true));
    // Clearing the token leaves the account id in place. That gives the state these rows need: an
    // account known, but not signed in.
    for (User* user : {stranded.Get(), strandedSame.Get(), strandedNearHolder.Get(), member.Get()})
        user->ClearAuthToken();
    struct Case
    {
        const char* what;
        User* requestUser;
        const char* id;
        const char* expectToken; // the token the account's user ends with
    };
    // The rows share one client and build on each other. "acc-held" is answered twice: the first
    // reply replaces "tok-held", and the later one must still find the same holder.
    const Case cases[] = {
        {"a user without an account takes it", fresh.Get(), "acc-new-1", "tok-reply"},
        {"the same account keeps its token", same.Get(), "acc-same", "tok-old"},
        {"another loaded user's account", asker.Get(), "acc-held", "tok-reply"},
        {"an unknown account makes a user", asker.Get(), "acc-unknown", "tok-reply"},
        {"a guest without a user makes one", nullptr, "acc-guest", "tok-reply"},
        {"a guest without its token takes a new account", stranded.Get(), "acc-stranded-new", "tok-reply"},
        {"a guest without its token takes one for its own account", strandedSame.Get(), "acc-stranded-same",
         "tok-reply"},
        {"a guest without its token leaves another loaded user's account to it", strandedNearHolder.Get(),
         "acc-held", "tok-reply"},
        {"a member without its token is no guest's account", member.Get(), "acc-member-guest", "tok-reply"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StrongPtr<AuthenticationRequest> guest = System()->CreateGuestLogin(c.requestUser);
        ASSERT_TRUE(guest);
        guest->Start();
        // For the first row this is {"id":"acc-new-1","token":"tok-reply",...} as the result. The
        // "sync" part says the user is a member, which shows whether it reached the owner.
        Reply(std::string(R"({"result":{"id":")") + c.id +
              R"(","token":"tok-reply","sync":{"user":{"isMember":true}}},"error":null})");
        EXPECT_EQ(guest->GetState(), Aerie::AuthenticationState_Succeeded);
        // Looks the owner up by the account in the reply, not through the request, because the two
        // may be different users.
        StrongPtr<User> owner = m_client->FindUser(c.id, nullptr, nullptr);
        ASSERT_TRUE(owner);
        EXPECT_STREQ(owner->GetAuthToken(), c.expectToken);
        // The row that keeps "tok-old" is left out, so nothing is claimed here about the "sync"
        // part for it.
        if (std::string(c.expectToken) == "tok-reply")
        {
            EXPECT_TRUE(owner->IsMember());
        }
        // The request keeps the user it was made for.
        EXPECT_EQ(guest->GetUser().Get(), c.requestUser);
    }
    EXPECT_STREQ(fresh->GetAerieId(), "acc-new-1");
    // Two replies named other accounts for this user, yet its own id and token are untouched.
    EXPECT_STREQ(asker->GetAerieId(), "acc-asker");
    EXPECT_STREQ(asker->GetAuthToken(), "tok-asker");
    EXPECT_EQ(m_client->FindUser("acc-held", nullptr, nullptr).Get(), holder.Get());
    StrongPtr<User> made = m_client->FindUser("acc-unknown", nullptr, nullptr);
    // The unknown account got a user of its own, neither the one that asked nor the holder from
    // the row before.
    EXPECT_NE(made.Get(), asker.Get());
    EXPECT_NE(made.Get(), holder.Get());
    EXPECT_EQ(m_client->FindUser("acc-stranded-new", nullptr, nullptr).Get(), stranded.Get());
    EXPECT_STREQ(stranded->GetAerieId(), "acc-stranded-new");
    // The reply went to the holder of "acc-held", so this guest keeps its old id and stays signed
    // out.
    EXPECT_STREQ(strandedNearHolder->GetAerieId(), "acc-stranded-near");
    EXPECT_FALSE(strandedNearHolder->IsAuthenticated());
    EXPECT_STREQ(member->GetAerieId(), "acc-member");
    EXPECT_FALSE(member->IsAuthenticated());
    // The users the replies made are filed in the list, so they are found after a restart.
    MakeClient("build-7");
    StrongPtr<User> again = m_client->FindUser("acc-guest", nullptr, nullptr);
    ASSERT_TRUE(again);
    EXPECT_STREQ(again->GetAuthToken(), "tok-reply");
}

TEST_F(AuthenticationTest, ARepliedLoginMarksItsProvidersTokenValid)
{
    struct Case
    {
        const char* what;
        std::function<StrongPtr<AuthenticationRequest>(User*)> create;
        const char* cleared;
        const char* kept;
    };
    const Case cases[] = {
        {"facebook", [&](User* u) { return System()->CreateFacebookLogin(u, "fb", "60"); }, "facebook", "google"},
        {"oauth token", [&](User* u) { return System()->CreateOAuthTokenLogin(u, "google", "g", "r", "60"); },
         "google", "facebook"},
        {"oauth code", [&](User* u) { return System()->CreateOAuthCodeLogin(u, "google", "code"); }, "google",
         "facebook"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StrongPtr<User> user = MakeUser((std::string("acc-") + c.what).c_str(), "tok-1");
        // Both providers start out expired, so the checks can tell clearing the right one from
        // clearing both or none.
        user->MarkTokenExpired("facebook");
        user->MarkTokenExpired("google");
        StrongPtr<AuthenticationRequest> login = c.create(user.Get());
        ASSERT_TRUE(login);
        // The reply names the user's own account, such as "acc-facebook". Going straight to the
        // handler avoids the synchronisation a started credential login would wait behind.
        Fabricate(*login, (std::string(R"({"id":"acc-)") + c.what + R"(","token":"tok-2","sync":{}})").c_str());
        EXPECT_EQ(login->GetState(), Aerie::AuthenticationState_Succeeded);
        // For a Facebook login the provider is the method itself; for the OAuth logins it is the
        // service, here "google", and not the word "oauth".
        EXPECT_FALSE(user->IsTokenExpired(c.cleared));
        EXPECT_TRUE(user->IsTokenExpired(c.kept));
    }
}

TEST_F(AuthenticationTest, ARepliedLoginWithoutItsPartsStillSucceedsWithACopyOfTheResult)
{
    // Credentials are applied only when "sync" is an object and both "id" and "token" are text.
    // Each row breaks one of these or is no object at all.
    const char* const results[] = {
        R"({"id":"acc-x","token":"tok-x"})",
        R"({"sync":{},"token":"tok-x"})",
        R"({"sync":{},"id":"acc-x"})",
        R"({"sync":[],"id":"acc-x","token":"tok-x"})",
        R"({"sync":{},"id":5,"token":"tok-x"})",
        R"({"sync":{},"id":"acc-x","token":null})",
        R"([1,2])",
        R"("text")",
        R"(null)",
    };
    for (const char* result : results)
    {
        SCOPED_TRACE(result);
        m_listener->m_heard.clear();
        // Has no account, so it would take "acc-x" if an incomplete reply were applied after all.
        StrongPtr<User> user = MakeUser();
        StrongPtr<AuthenticationRequest> guest = System()->CreateGuestLogin(user.Get());
        Fabricate(*guest, result);
        EXPECT_EQ(guest->GetState(), Aerie::AuthenticationState_Succeeded);
        JsonValue expected;
        ASSERT_TRUE(expected.Parse(result));
        // The result is kept whole whatever its shape, even an array, a bare string or null.
        EXPECT_EQ(Json(guest->GetResult()), Json(expected));
        EXPECT_EQ(user->GetAerieId(), nullptr);
        // Nor may an incomplete reply create a new user for the account.
        EXPECT_FALSE(m_client->FindUser("acc-x", nullptr, nullptr));
        EXPECT_EQ(m_listener->m_heard[guest.Get()], 1);
        EXPECT_FALSE(System()->IsBusy(user.Get()));
    }
}

TEST_F(AuthenticationTest, TheReplysDoMergeIsRead)
{
    // "doMerge" stands beside "result" in the envelope, not inside it, so these replies have to
    // come through the transport. Absent reads as false.
    const std::pair<const char*, bool> cases[] = {
        {R"({"result":{},"error":null,"doMerge":true})", true},
        {R"({"result":{},"error":null,"doMerge":false})", false},
        {R"({"result":{},"error":null})", false},
    };
    for (const auto& [envelope, doMerge] : cases)
    {
        SCOPED_TRACE(envelope);
        StrongPtr<AuthenticationRequest> guest = System()->CreateGuestLogin(nullptr);
        guest->Start();
        Reply(envelope);
        EXPECT_EQ(guest->GetState(), Aerie::AuthenticationState_Succeeded);
        EXPECT_EQ(guest->GetDoMerge(), doMerge);
    }
}

TEST_F(AuthenticationTest, UpdateDropsFinishedRequestsAndEachListenerHearsEachRequestOnce)
{
    StrongPtr<Listener> leaving(new Listener());
    // Makes this listener remove itself at its first notice, while the fixture's listener stays
    // for all three requests.
    leaving->m_system = System();
    System()->AddListener(leaving.Get());

    StrongPtr<AuthenticationRequest> first = System()->CreateGuestLogin(nullptr);
    StrongPtr<AuthenticationRequest> second = System()->CreateLogout("tok");
    StrongPtr<AuthenticationRequest> third = System()->CreateForgotPassword("a@b");
    first->Start();
    second->Start();
    third->Start();
    // Starting is what enters a request in the running list.
    EXPECT_EQ(System()->GetRunningCount(), 3u);
    // The second finishes; the others keep running.
    std::vector<ScriptedRequest*> requests = AuthRequests();
    ASSERT_EQ(requests.size(), 3u);
    // Answers the middle one first, so a request is dropped from between two that must keep
    // running.
    requests[1]->Answer(200, OnlineData::EncodeEnvelope(R"({"result":{},"error":null})", OnlineData::DefaultWireKeys()),
                        {{"Content-Type", "application/x-aerie"}});
    m_client->Update();
    EXPECT_EQ(System()->GetRunningCount(), 2u);
    // Only the test's reference is left, so the system has let go of the finished request.
    EXPECT_EQ(second->GetRefCount(), 1);
    // The two remaining requests fail in different ways, one with an HTTP error status and one
    // without any response; both must end as failed.
    requests[0]->Answer(500, "");
    requests[2]->Fail();
    m_client->Update();
    EXPECT_EQ(first->GetState(), Aerie::AuthenticationState_Failed);
    EXPECT_STREQ(third->GetResultString("error"), "error");
    m_client->Update();
    EXPECT_EQ(System()->GetRunningCount(), 0u);

    // The test still holds all three requests, so their addresses are distinct and each count
    // belongs to one request.
    for (Aerie::IAuthenticationRequest* request : {first.Get(), second.Get(), third.Get()})
        EXPECT_EQ(m_listener->m_heard[request], 1);
    // The listener that left at its first notice heard only that one.
    EXPECT_EQ(leaving->m_heard.size(), 1u);
    EXPECT_EQ(leaving->m_heard[second.Get()], 1);
    // The listener set has given up its reference too, although the removal happened during a
    // notification.
    EXPECT_EQ(leaving->GetRefCount(), 1);
}

} // namespace
