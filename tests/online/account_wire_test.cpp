// A user's account calls over the Linux platform against the loopback service: what each call
// carries, what the reply leaves in the user's files and what the listeners hear.

#include "tests/online/social_wire_fixture.h"

namespace
{

using namespace social_wire;
using AccountWire = SocialWire;

// One account call and all it must lead to. The rows run in order on one user, so a row's
// expectation may rest on what earlier rows left in his files.
struct AccountRow
{
    const char* name;
    // Takes the user as an argument, so the table can be built without tying each call to him;
    // only the notifications row captures anything, the id array by reference.
    std::function<void(User&)> call;
    const char* method;
    // What follows the token and the device id, as JSON.
    const char* params;
    // Compared whole with the journal's lines, error number and text included, so "name 4 empty
    // name" and "name 0 null" tell a refusal from a success.
    const char* heard;
    // A member of the profile ("profile.x") or the user data ("data.x") and its JSON after.
    const char* where;
    const char* value;
};

// Every row makes one call and checks three things: the request sent, the line heard and, where
// the row names one, a member of the user's files.
TEST_F(AccountWire, EachCallSendsItsParamsAndKeepsWhatTheReplyCarries)
{
    StrongPtr<User> user = Guest();
    ASSERT_TRUE(user);
    StrongPtr<AccountJournal> journal(new AccountJournal());
    user->AddListener(journal.Get());
    // The rewards service is on for this account.
    user->GetProfileFile()->GetData()["beintoo"].Parse(R"({"supported": true, "ism": true})");

    // Must outlive the loop below, since the last row's lambda refers to it and runs only there.
    const char* ids[] = {"n1", "n2"};
    // The order matters. The refused name expects the "Dusk" of the row before; "link oauth code"
    // expects aerie, sky and moon, of which aerie comes from register and sky from "link oauth";
    // the failed facebook link expects the "kakao" left by the link before it. Moving or dropping
    // a row breaks those after it.
    const AccountRow rows[] = {
        {"e-mail", [](User& u) { u.ChangeEmail("runner@example.org"); }, "changeEmail",
         R"(["runner@example.org", "account-build"])", "email 0 null", "profile.email", R"("runner@example.org")"},
        {"null e-mail sent empty", [](User& u) { u.ChangeEmail(nullptr); }, "changeEmail", R"(["", "account-build"])",
         "email 0 null", "profile.email", R"("")"},
        {"display name", [](User& u) { u.ChangeDisplayName("Dusk"); }, "changeDisplayName",
         R"(["Dusk", "account-build"])", "name 0 null", "profile.displayName", R"("Dusk")"},
        {"refused name keeps the old one", [](User& u) { u.ChangeDisplayName(""); }, "changeDisplayName",
         R"(["", "account-build"])", "name 4 empty name", "profile.displayName", R"("Dusk")"},
        {"subscriptions", [](User& u) { u.ChangeEmailSubscriptions(true, false); }, "changeEmailSubscriptions",
         R"([true, false, "account-build"])", "subscriptions 0 null", "profile.emailSubscriptions",
         R"({"news": true, "partners": false})"},
        {"password", [](User& u) { u.ChangePassword("pw-one", "pw-one"); }, "changePassword",
         R"(["pw-one", "pw-one", "account-build"])", "password 0 null", "", ""},
        {"password refused", [](User& u) { u.ChangePassword("pw-one", "pw-two"); }, "changePassword",
         R"(["pw-one", "pw-two", "account-build"])", "password 4 passwords differ", "", ""},
        {"register", [](User& u) { u.Register("r@example.org", "secret", "Reg", true, true); }, "register",
         R"(["r@example.org", "secret", "Reg", true, true, "account-build"])", "register 0 null",
         "profile.linkedAccounts", R"({"aerie": 1})"},
        {"link oauth", [](User& u) { u.LinkOAuth("sky", "at", "rt", "3600"); }, "linkOAuth",
         R"(["sky", "at", "rt", "3600", "account-build"])", "oauth 0 null", "profile.preferredProvider",
         R"("sky")"},
        {"link oauth code", [](User& u) { u.LinkOAuthCode("moon", "code-1"); }, "linkOAuthCode",
         R"(["moon", "code-1", "account-build"])", "oauth 0 null", "profile.linkedAccounts",
         R"({"aerie": 1, "moon": 1, "sky": 1})"},
        {"link kakao", [](User& u) { u.LinkKakao("k-1", "k-2"); }, "linkKakao", R"(["k-1", "k-2", "account-build"])",
         "kakao 0 null", "profile.isMember", "true"},
        {"link failure with a result", [](User& u) { u.LinkFacebook("fb-taken", "100"); }, "linkFacebook",
         R"(["fb-taken", "100", "account-build"])", "facebook 5 already linked", "profile.preferredProvider",
         R"("kakao")"},
        {"renew", [](User& u) { u.RenewToken("sky", "at2", "rt2", "7200"); }, "renewToken",
         R"(["sky", "at2", "rt2", "7200", "account-build"])", "token sky valid", "", ""},
        {"renew refused", [](User& u) { u.RenewTokenWithAuthCode("nowhere", "c"); }, "renewTokenWithAuthCode",
         R"(["nowhere", "c", "account-build"])", "renew 4 not linked", "", ""},
        {"opt out", [](User& u) { u.OptOutOfService("ads"); }, "optOutOfService", R"(["ads", "account-build"])",
         "optout 0 null", "data.metaData", R"({"optedOut": ["ads"]})"},
        {"rewards check with the defaults",
         [](User& u) { u.CheckForBeintooISM(1.5, 2.5, 3.25, 4.75); }, "checkForBeintooISM",
         R"([{"latitude": 1.5, "longitude": 2.5, "altitude": 3.25, "accuracy": 4.75}, "account-build"])",
         "ism false null 120 50", "data.beintoo",
         R"({"ism": {"place": {"latitude": 1.5, "longitude": 2.5, "altitude": 3.25, "accuracy": 4.75}}})"},
        {"rewards details", [](User& u) { u.UpdateBeintooUserDetails(); }, "updateBeintooUserDetails",
         R"(["account-build"])", "details 0 null", "profile.beintoo.role", R"("player")"},
        {"notifications", [&](User& u) { u.ProcessNotifications("push", "push-token", ids, 2); },
         "processNotifications",
         R"(["account-build", {"provider": "push", "accessToken": "push-token", "notifications": ["n1", "n2"]}])",
         "notifications 0 null", "data.notifications",
         R"([{"id": "n1", "provider": "push"}, {"id": "n2", "provider": "push"}])"},
    };

    // Gives the facebook login to another account beforehand, so linking it to this user is
    // answered with error 5 instead of succeeding.
    m_peer->RegisterProvider("facebook", "fb-taken", m_peer->CreateAccount());
    for (const AccountRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Counted anew for each row, so the check below finds exactly one new call however many
        // came before.
        const size_t before = UserCalls().size();
        // Without this the second e-mail row would be satisfied at once by the first one's "email
        // 0 null", before its own reply had arrived.
        journal->m_heard.clear();
        row.call(*user);
        // A single line other than the expected one does not end the wait; if the time runs out,
        // the failure prints the last line heard.
        ASSERT_TRUE(PumpUntil([&] {
            bool heard = false;
            for (const std::string& line : journal->m_heard)
                heard = heard || line == row.heard;
            return heard || journal->m_heard.size() > 1;
        })) << (journal->m_heard.empty() ? "nothing" : journal->m_heard.back());
        const std::vector<Json::Value> calls = UserCalls();
        ASSERT_EQ(calls.size(), before + 1);
        const Json::Value& sent = calls.back();
        EXPECT_EQ(sent["method"].asString(), row.method);
        Json::Value params = sent["params"];
        // The token is read from the user after the reply, so this also needs the call to have
        // left his token as it was, the renewals of a provider's token included.
        EXPECT_EQ(params[0].asString(), user->GetAuthTokenString());
        EXPECT_EQ(params[1].asString(), "account-device");
        // Typed as an array from the start so that it compares with the parsed array of the row,
        // which holds at least the build name.
        Json::Value rest(Json::arrayValue);
        for (Json::ArrayIndex i = 2; i < params.size(); ++i)
            rest.append(params[i]);
        EXPECT_EQ(rest, Parse(row.params));
        // An empty where, as in the password and renewal rows, leaves the files unchecked.
        if (*row.where)
        {
            const std::string where = row.where;
            Json::Value at = where.rfind("profile.", 0) == 0 ? ToJson(user->GetProfileFile()->GetData())
                                                             : ToJson(user->GetUserDataFile()->GetData());
            // Walks the path one name at a time: "profile.beintoo.role" becomes "beintoo.role",
            // then "role", then "", which ends the loop on the value of role.
            std::string path = where.substr(where.find('.') + 1);
            while (!path.empty())
            {
                const size_t dot = path.find('.');
                // A name that is missing gives null here, so the comparison fails with a readable
                // value instead of the walk stopping.
                at = at[path.substr(0, dot)];
                path = dot == std::string::npos ? "" : path.substr(dot + 1);
            }
            EXPECT_EQ(at, Parse(row.value));
        }
    }
    // Holds after the later rows because the loop clears only the heard lines, not the result the
    // journal kept.
    EXPECT_EQ(journal->m_result["aerieId"].isString(), true) << "the link failure hands its result on";
    user->RemoveListener(journal.Get());
}

// Two ways to be held back: a user who never logged in, and a logged-in one whose arguments or
// account leave nothing to ask.
TEST_F(AccountWire, NothingIsSentWithoutATokenOrWithoutIds)
{
    StrongPtr<User> stranger = m_client->CreateUser(nullptr);
    StrongPtr<AccountJournal> journal(new AccountJournal());
    stranger->AddListener(journal.Get());
    stranger->ChangeEmail("x@example.org");
    stranger->LinkOAuth("sky", "secret-access", "secret-refresh", "1");
    // Both refusals still reach the listener, so the caller is not left waiting.
    ASSERT_TRUE(PumpUntil([&] { return journal->m_heard.size() == 2; }));
    EXPECT_EQ(journal->m_heard, (std::vector<std::string>{"email 4 error", "oauth 4 error"}));

    // This user has a token, so only the arguments can stop the notification calls below.
    StrongPtr<User> user = Guest();
    StrongPtr<AccountJournal> second(new AccountJournal());
    user->AddListener(second.Get());
    const char* none[] = {nullptr};
    user->ProcessNotifications("push", "push-token", none, 0);
    // The count is one here, but the provider is empty and the only id is null.
    user->ProcessNotifications("", "push-token", none, 1);
    // The rewards check of an account without the service is answered at once.
    user->CheckForBeintooISM(0, 0, 0, 0);
    // There is no event to wait for when nothing should happen, so a fixed number of updates gives
    // a stray request the chance to go out.
    for (int i = 0; i < 50; ++i)
        m_client->Update();
    // The two notification calls tell the listener nothing at all, not even an error.
    EXPECT_EQ(second->m_heard, (std::vector<std::string>{"ism false beintoo ism not supported 0 0"}));
    EXPECT_TRUE(UserCalls().empty());
    stranger->RemoveListener(journal.Get());
    user->RemoveListener(second.Get());
}

// Checks that a call made during a synchronisation is queued, merged with its like and sent
// afterwards.
TEST_F(AccountWire, NotificationsWaitBehindASynchronisationInFlight)
{
    StrongPtr<User> user = Guest();
    StrongPtr<AccountJournal> journal(new AccountJournal());
    user->AddListener(journal.Get());
    user->Synchronize(true);
    // The premise of the test: with the user idle, the calls below would have nothing to wait
    // behind.
    ASSERT_TRUE(user->IsBusy());
    const char* ids[] = {"n9"};
    user->ProcessNotifications("push", "push-token", ids, 1);
    user->ProcessNotifications("push", "push-token", ids, 1);
    EXPECT_EQ(user->GetQueuedTaskCount(), 1u) << "one waiting task of a kind";
    // Waits for the user to be idle as well as for the first line, so a second notification task
    // would have been heard by the time the lines are compared.
    ASSERT_TRUE(PumpUntil([&] { return !journal->m_heard.empty() && !user->IsBusy(); }));
    EXPECT_EQ(journal->m_heard, (std::vector<std::string>{"notifications 0 null"}));
    user->RemoveListener(journal.Get());
}

} // namespace
