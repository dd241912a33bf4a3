/*
 * Runs the current-user fetch and the two web dialogs against a test peer that plays the server,
 * and checks the two reply readers directly on tables of inputs. The fixture points the sandbox at
 * the peer, gives the session a token by hand, and turns an asynchronous completion into a
 * returned value by pumping until it has run. The tests then look at that value and at the calls
 * the peer recorded, so the request is checked as well as the answer. Dialogs are answered by a
 * pressed button or by an answer scripted beforehand.
 */
#include "engine/platform/kits/social/graph.h"

#include "engine/platform/kits/social/social_test_support.h"
#include "tests/peers/social_peer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace
{
using namespace Plinth::Kits::Social;
using Peers::SocialPeer;
using Plinth::Testing::SocialSandboxScope;

class SocialGraph : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Graph and dialogs share one peer, so a single call list shows whatever either of them
        // sent.
        SocialSandbox::Get().SetGraphBaseUrl(m_peer.BaseUrl());
        SocialSandbox::Get().SetDialogBaseUrl(m_peer.BaseUrl());
        // The Stall case gets no proper reply and has to end in an error by itself, so the wait is
        // kept short.
        SocialSandbox::Get().SetRequestTimeout(1);
        m_peer.AddUser("tok", "100001", "Ann");
        Session::Active().SetAppId("777");
        // No sign-in happens here: SetTokenData copies the data and leaves the state alone, so the
        // session holds a token without being open.
        const AccessTokenData data{"tok", SocialSandboxScope::c_now + 100};
        Session::Active().SetTokenData(&data);
    }

    struct User
    {
        bool error;
        std::string id;
        std::string name;
    };
    User FetchUser()
    {
        std::optional<User> got;
        CurrentUserRequest::Start(Session::Active(), [&got](bool error, const std::string& id, const std::string& name) {
            got = User{error, id, name};
        });
        EXPECT_TRUE(SocialSandboxScope::PumpUntil([&got] { return got.has_value(); }));
        return got.value_or(User{true, "<none>", "<none>"});
    }

    struct Dialog
    {
        DialogResult result;
        std::string url;
        bool error;
    };
    // Presses no button, so the answer must be scripted first ("confirm" or "cancel"). The error
    // is reduced to a flag because the pointer is the handler's to read during its call.
    Dialog Run(bool feed, const DialogParams& params)
    {
        std::optional<Dialog> got;
        const DialogHandler handler = [&got](DialogResult result, const std::string& url, const Error* error) {
            got = Dialog{result, url, error != nullptr};
        };
        if (feed)
            FeedDialog::Present(Session::Active(), params, handler);
        else
            RequestsDialog::Present(Session::Active(), "Come play", "Help me", params, handler);
        EXPECT_TRUE(SocialSandboxScope::PumpUntil([&got] { return got.has_value(); }));
        return got.value_or(Dialog{DialogResult::NotCompleted, "<none>", false});
    }

    // Members are destroyed in reverse order, so the peer goes before the sandbox scope.
    SocialSandboxScope m_scope;
    SocialPeer m_peer;
};

TEST_F(SocialGraph, TheCurrentUserComesWithTheBearerTokenAndEveryFaultFails)
{
    const struct
    {
        SocialPeer::MeFault fault;
        bool error;
    } cases[] = {
        {SocialPeer::MeFault::None, false},   {SocialPeer::MeFault::Unauthorized, true},
        {SocialPeer::MeFault::NotJson, true}, {SocialPeer::MeFault::Cut, true},
        {SocialPeer::MeFault::Reset, true},   {SocialPeer::MeFault::Stall, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.fault));
        m_peer.SetMeFault(c.fault);
        const User user = FetchUser();
        EXPECT_EQ(user.error, c.error);
        // A failure must leave both texts empty, even for a reply that was cut partway.
        EXPECT_EQ(user.id, c.error ? "" : "100001");
        EXPECT_EQ(user.name, c.error ? "" : "Ann");
    }
    for (const Peers::SocialSeenCall& call : m_peer.Calls())
    {
        EXPECT_EQ(call.m_path, "/me");
        EXPECT_EQ(call.m_bearer, "tok");
    }

    // Without a token nothing is asked.
    Session::Active().SetTokenData(nullptr);
    // The count must not move, which shows that the error comes from the kit and not from an
    // answer of the peer.
    const size_t before = m_peer.Calls().size();
    EXPECT_TRUE(FetchUser().error);
    EXPECT_EQ(m_peer.Calls().size(), before);
}

TEST(SocialReplies, TheUserAndTheDialogResponsesReadOnlyWhatTheyHold)
{
    // What decides is whether the reply is an object, not whether its members are usable:
    // {"id":12,"name":null} is a user with two empty texts, while [1] is a failure.
    const struct
    {
        const char* body;
        bool ok;
        const char* id;
        const char* name;
    } users[] = {
        {R"({"id":"1","name":"A"})", true, "1", "A"},
        {R"({"id":{"x":1},"name":["A"]})", true, "", ""},
        {R"({"id":12,"name":null})", true, "", ""},
        {R"({})", true, "", ""},
        {R"([1])", false, "", ""},
        {"not json", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto& u : users)
    {
        // Starting from "old" shows that the reader overwrites its outputs on failure too.
        std::string id = "old";
        std::string name = "old";
        EXPECT_EQ(ReadCurrentUser(u.body, id, name), u.ok) << u.body;
        EXPECT_EQ(id, u.id) << u.body;
        EXPECT_EQ(name, u.name) << u.body;
    }

    const struct
    {
        int status;
        const char* location;
        bool ok;
        const char* url;
    } dialogs[] = {
        {302, "fbconnect://success?post_id=1", true, "fbconnect://success?post_id=1"},
        {303, "fbconnect://success", true, "fbconnect://success"},
        {200, "", true, "fbconnect://success"},
        {302, "", false, ""},
        {200, "fbconnect://x", false, ""},
        {500, "", false, ""},
        {404, "fbconnect://x", false, ""},
        {-7, "", false, ""},
    };
    for (const auto& d : dialogs)
    {
        std::string url = "old";
        EXPECT_EQ(ReadDialogResponse(d.status, d.location, url), d.ok) << d.status << " " << d.location;
        EXPECT_EQ(url, d.url) << d.status;
    }
}

TEST_F(SocialGraph, DialogsAskThePlayerThenReadTheUnfollowedRedirect)
{
    // Asked: Cancel sends nothing.
    std::optional<Dialog> got;
    FeedDialog::Present(Session::Active(), {{"link", "https://x"}},
                        [&got](DialogResult result, const std::string& url, const Error* error) {
                            got = Dialog{result, url, error != nullptr};
                        });
    ASSERT_TRUE(SocialSandboxScope::Press(0));
    ASSERT_TRUE(SocialSandboxScope::PumpUntil([&got] { return got.has_value(); }));
    // A dismissed dialog and a failed one are both NotCompleted; the null error is what tells them
    // apart.
    EXPECT_EQ(got->result, DialogResult::NotCompleted);
    EXPECT_EQ(got->url, "");
    EXPECT_FALSE(got->error);
    EXPECT_TRUE(m_peer.Calls().empty());

    // Asked: Post sends the dialog with its parameters escaped.
    got.reset();
    // The link holds & and = of its own. Unescaped, its "&b=2" would read as a further parameter
    // of the dialog.
    FeedDialog::Present(Session::Active(), {{"link", "https://x/?a=1&b=2"}, {"name", "Grave Runner"}},
                        [&got](DialogResult result, const std::string& url, const Error* error) {
                            got = Dialog{result, url, error != nullptr};
                        });
    ASSERT_TRUE(SocialSandboxScope::Press(1));
    ASSERT_TRUE(SocialSandboxScope::PumpUntil([&got] { return got.has_value(); }));
    EXPECT_EQ(got->result, DialogResult::Completed);
    EXPECT_EQ(got->url, "fbconnect://success?post_id=1_2");
    ASSERT_EQ(m_peer.Calls().size(), 1u);
    // app_id and redirect_uri lead, then the caller's parameters in their given order. The & in
    // the link arrives as %26 and the space in the name as %20.
    EXPECT_EQ(m_peer.Calls()[0].m_path, "/dialog/feed?app_id=777&redirect_uri=fbconnect%3A%2F%2Fsuccess"
                                         "&link=https%3A%2F%2Fx%2F%3Fa%3D1%26b%3D2&name=Grave%20Runner");
    EXPECT_EQ(m_peer.Calls()[0].m_bearer, "tok");

    SocialAnswers answers;
    answers.dialog = "confirm";
    m_scope.Answer(answers);
    // An empty value is still sent, as "data=", and the comma in "11,22" becomes %2C.
    Dialog sent = Run(false, {{"to", "11,22"}, {"data", ""}});
    EXPECT_EQ(sent.result, DialogResult::Completed);
    // The result URL is handed on with its escapes intact: %5B0%5D is not turned back into [0].
    EXPECT_EQ(sent.url, "fbconnect://success?request=900&to%5B0%5D=11&to%5B1%5D=22");
    EXPECT_EQ(m_peer.Calls().back().m_path, "/dialog/apprequests?app_id=777&redirect_uri=fbconnect%3A%2F%2Fsuccess"
                                            "&message=Come%20play&title=Help%20me&to=11%2C22&data=");

    m_peer.PlanDialog("feed", {200, "", "done"});
    sent = Run(true, {});
    EXPECT_EQ(sent.result, DialogResult::Completed);
    EXPECT_EQ(sent.url, "fbconnect://success");
    // The player has confirmed here, so NotCompleted comes with an error, unlike a cancel.
    m_peer.PlanDialog("feed", {500, "", "broken"});
    sent = Run(true, {});
    EXPECT_EQ(sent.result, DialogResult::NotCompleted);
    EXPECT_TRUE(sent.error);

    answers.dialog = "cancel";
    m_scope.Answer(answers);
    const size_t before = m_peer.Calls().size();
    sent = Run(false, {{"to", "1"}});
    EXPECT_EQ(sent.result, DialogResult::NotCompleted);
    EXPECT_FALSE(sent.error);
    EXPECT_EQ(m_peer.Calls().size(), before);
}
} // namespace
