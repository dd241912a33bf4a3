// The Facebook social service's request data, dialog parameters and result readers, and its
// dialogs end to end over the social kit's sandbox and the loopback social peer.

#include "engine/services/providers/facebook/facebook_social_service.h"

#include "engine/platform/kits/social/social_test_support.h"
#include "engine/services/leaderboard_interfaces.h"
#include "engine/services/store_item.h"
#include "tests/peers/social_peer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace Plinth
{
namespace
{
using Testing::SocialSandboxScope;

// The three output strings are shared by all the calls on purpose, so each check also shows that
// nothing remains from the call before.
TEST(FacebookRequestData, KeyOrderEscapingAndTheSizeLimit)
{
    std::string text;
    std::string type;
    std::string object;
    // The entries are listed with actionType first, but the expected text starts with
    // actionObject, because the map is walked in key order.
    const ISocialService::Parameters gift = {{"actionType", "send"}, {"actionObject", "123"}};
    MakeRequestData(&gift, text, type, object);
    EXPECT_EQ(text, R"({"actionObject":"123","actionType":"send"})");
    EXPECT_EQ(type, "send");
    EXPECT_EQ(object, "123");

    // A quote stays inside its text.
    const ISocialService::Parameters quoted = {{"say", "a\"b"}};
    MakeRequestData(&quoted, text, type, object);
    EXPECT_EQ(text, R"({"say":"a\"b"})");
    // The gift call above left "send" here, so an empty string proves that the action is reset
    // when the data has none.
    EXPECT_TRUE(type.empty());

    // {"k":"<v>"} is 8 bytes around the value: 245 bytes make 253, 246 make 254.
    const ISocialService::Parameters under = {{"k", std::string(245, 'x')}};
    MakeRequestData(&under, text, type, object);
    EXPECT_EQ(text.size(), 253u);
    const ISocialService::Parameters over = {{"k", std::string(246, 'x')}};
    MakeRequestData(&over, text, type, object);
    EXPECT_EQ(text, "");

    // The over-long map has already emptied the text, so this call mainly shows that a null map is
    // accepted.
    MakeRequestData(nullptr, text, type, object);
    EXPECT_EQ(text, "");
}

TEST(FacebookRequestData, ParamsCarryTheRecipientsDataAndOnlyAWholeAction)
{
    using Params = std::vector<std::pair<std::string, std::string>>;
    // Bit 0 is the flag MakeParams reads; the calls that pass {} instead expect no "frictionless"
    // entry.
    SocialPostExtraOptions frictionless;
    frictionless.m_flags = 1;
    EXPECT_EQ(MakeParams("1,2", "to", "{}", "", "", {}), (Params{{"to", "1,2"}, {"data", "{}"}}));
    // Empty recipients and empty data still produce their entries, and the key follows the
    // argument.
    EXPECT_EQ(MakeParams("", "suggestions", "", "", "", frictionless),
              (Params{{"suggestions", ""}, {"data", ""}, {"frictionless", "1"}}));
    // A type without an object, then an object without a type: neither half may appear in the
    // parameters.
    EXPECT_EQ(MakeParams("1", "to", "", "send", "", {}), (Params{{"to", "1"}, {"data", ""}}));
    EXPECT_EQ(MakeParams("1", "to", "", "", "9", {}), (Params{{"to", "1"}, {"data", ""}}));
    EXPECT_EQ(MakeParams("1", "to", "", "send", "9", {}),
              (Params{{"to", "1"}, {"data", ""}, {"action_type", "send"}, {"object_id", "9"}}));
}

// Both readers are plain functions of their arguments, so tables of URLs cover them without
// opening a dialog.
TEST(FacebookResults, FeedAndRequestStatusesAndTheIdsInUrlOrder)
{
    // The last two rows differ only in the error flag, which alone turns a cancelled post into one
    // that was not posted.
    const struct
    {
        bool completed;
        const char* url;
        bool error;
        SocialPostStatus status;
    } feeds[] = {
        {true, "fbconnect://success?post_id=1_2", false, SocialPostStatus_Posted},
        {true, "fbconnect://success", false, SocialPostStatus_Cancelled},
        {true, "fbconnect://success?other=1", false, SocialPostStatus_Cancelled},
        {false, "", false, SocialPostStatus_Cancelled},
        {false, "", true, SocialPostStatus_NotPosted},
    };
    for (const auto& f : feeds)
        EXPECT_EQ(FeedPostStatus(f.completed, f.url, f.error), f.status) << f.url;

    // The rows cover ids in URL order, ids kept on a cancelled request, an upper-case "REQUEST"
    // with a doubly assigned "to" that is skipped, and the three ways of not completing. In the
    // last row the URL does contain "request", yet the status is failed because completion is
    // checked first.
    const struct
    {
        bool completed;
        const char* url;
        bool error;
        SocialPostStatus status;
        std::vector<std::string> ids;
    } requests[] = {
        {true, "fbconnect://success?request=900&to%5B0%5D=11&to%5B1%5D=22", false, SocialPostStatus_Posted, {"11", "22"}},
        {true, "fbconnect://success?to%5B0%5D=11", false, SocialPostStatus_Cancelled, {"11"}},
        {true, "fbconnect://success?REQUEST=1&to=a=b", false, SocialPostStatus_Posted, {}},
        {false, "", false, SocialPostStatus_Cancelled, {}},
        {false, "", true, SocialPostStatus_Failed, {}},
        {false, "fbconnect://success?request=1", false, SocialPostStatus_Failed, {}},
    };
    for (const auto& r : requests)
    {
        // The list starts with an entry that no row expects, so a reader that appended without
        // clearing would fail every row.
        ISocialService::ProviderIdList ids = {"stale"};
        EXPECT_EQ(RequestStatus(r.completed, r.url, r.error, ids), r.status) << r.url;
        EXPECT_EQ(ids, r.ids) << r.url;
    }
}

// A player reduced to its Facebook id; the other members are there because the interface requires
// them. The pointer is kept, not the text, so it must outlive the player, as the string literals
// used here do.
class TestPlayer : public IPlayer
{
public:
    explicit TestPlayer(const char* facebook) : m_facebook(facebook) {}
    const char* GetId(const char* idName) const override
    {
        // Any other id name gives an empty string, so the service finds an id only if it asks for
        // exactly "facebook". The temporary string serves the comparison alone; the returned
        // pointer does not depend on it.
        return std::string(idName) == "facebook" ? m_facebook : "";
    }
    const char* GetDisplayName() const override { return ""; }
    const char* GetProfileImage() const override { return ""; }
    void LoadProfileImage(const Delegate2<void, IPlayer*, const char*>&, bool) override {}
    bool IsDownloadingProfileImage() const override { return false; }
    bool HasDownloadedProfileImage() const override { return false; }

private:
    const char* m_facebook;
};

// A store item of which only the open-graph object id matters here. An empty id stands for an item
// that cannot be gifted. As with TestPlayer, only the pointer is held.
class TestItem : public IStoreItem
{
public:
    explicit TestItem(const char* object) : m_object(object) {}
    const char* GetReferenceId() const override { return "gift"; }
    const char* GetName() const override { return "gift"; }
    int GetPaymentMethodCount() const override { return 0; }
    const IPaymentMethod* GetPaymentMethod(int) const override { return nullptr; }
    void GetDisplayCost(const char*, const IPurchaseService::DisplayCostCallback&) const override {}
    IStorePurchaseDeliverables* GenerateDeliverables(User*) const override { return nullptr; }
    const char* GetFacebookOpenGraphObjectId() const override { return m_object; }

private:
    const char* m_object;
};

// Runs the real service against a loopback peer and records what its callbacks report. Results
// arrive while the sandbox is pumped, so a test starts a dialog, waits for the next recorded
// status and then looks at the query the peer received.
class FacebookDialogs : public ::testing::Test
{
public:
    // The two receivers are public because the tests run in classes derived from this one, and C++
    // does not let a derived class form &FacebookDialogs::PostDone for a protected member.
    void PostDone(SocialPostStatus status) { m_posts.push_back(status); }
    void RequestDone(SocialPostStatus status, ISocialService::ProviderIdList ids)
    {
        m_requests.push_back(status);
        // Only the latest ids are kept, while the statuses pile up in order.
        m_ids = ids;
    }

protected:
    void SetUp() override
    {
        // Dialogs are sent to the peer's address, which is how their queries end up in its call
        // list. The app id set below opens each expected query as "app_id=777".
        Kits::Social::SocialSandbox::Get().SetDialogBaseUrl(m_peer.BaseUrl());
        Kits::Social::SocialSandbox::Get().SetRequestTimeout(2);
        Kits::Social::Session::Active().SetAppId("777");
        Kits::Social::SocialAnswers answers;
        // Unless a test plans otherwise, dialogs are confirmed, so a feed post or a request ends
        // as posted.
        answers.dialog = "confirm";
        m_scope.Answer(answers);
    }
    // The count is the total since the test began, not the number of new results, because the
    // lists are never emptied: the third post waits for 3. A false result means the statuses did
    // not arrive, so callers assert it before indexing.
    bool WaitFor(const std::vector<SocialPostStatus>& list, size_t count)
    {
        return SocialSandboxScope::PumpUntil([&] { return list.size() >= count; });
    }
    std::string LastQuery()
    {
        const std::vector<Peers::SocialSeenCall> calls = m_peer.Calls();
        // If the path has no '?', find returns npos and adding 1 wraps to 0, so the whole path is
        // returned and shows up in the failed comparison. With no calls at all the marker text
        // takes its place.
        return calls.empty() ? "<none>" : calls.back().m_path.substr(calls.back().m_path.find('?') + 1);
    }

    // Members are built in this order and destroyed in reverse, so the sandbox scope exists before
    // the peer and the service and outlasts both.
    SocialSandboxScope m_scope;
    Peers::SocialPeer m_peer;
    FacebookSocialService m_service;
    std::vector<SocialPostStatus> m_posts;
    std::vector<SocialPostStatus> m_requests;
    ISocialService::ProviderIdList m_ids;
};

TEST_F(FacebookDialogs, FeedPostsReportPostedCancelledAndNotPosted)
{
    // Inside TEST_F, this points to the generated derived class; the cast gives the callback the
    // type that declares the method.
    const ISocialService::PostCallback done(static_cast<FacebookDialogs*>(this), &FacebookDialogs::PostDone);
    m_service.FeedPost(nullptr, "https://grave.example/", nullptr, "Grave Runner", nullptr, nullptr, done);
    ASSERT_TRUE(WaitFor(m_posts, 1));
    EXPECT_EQ(m_posts[0], SocialPostStatus_Posted);
    // The null message still appears as an empty "user_message", while the null picture, caption
    // and description leave no trace.
    EXPECT_EQ(LastQuery(), "app_id=777&redirect_uri=fbconnect%3A%2F%2Fsuccess&user_message="
                           "&link=https%3A%2F%2Fgrave.example%2F&name=Grave%20Runner");
    // A redirect to the success URL without a post id: the dialog completes, but FeedPostStatus
    // finds no "post_id" and reports it as cancelled.
    m_peer.PlanDialog("feed", {302, "fbconnect://success", ""});
    m_service.FeedPost("hi", nullptr, nullptr, nullptr, nullptr, nullptr, done);
    ASSERT_TRUE(WaitFor(m_posts, 2));
    EXPECT_EQ(m_posts[1], SocialPostStatus_Cancelled);
    // A server error reaches the service as a dialog error, which becomes not posted instead of
    // cancelled.
    m_peer.PlanDialog("feed", {500, "", "broken"});
    m_service.FeedPost("hi", nullptr, nullptr, nullptr, nullptr, nullptr, done);
    ASSERT_TRUE(WaitFor(m_posts, 3));
    EXPECT_EQ(m_posts[2], SocialPostStatus_NotPosted);

    // What the service does not offer answers at once, without a dialog.
    const size_t before = m_peer.Calls().size();
    // The cast picks the overload with an image path; a bare nullptr would fit the render target
    // version equally well and be ambiguous.
    m_service.FeedPostWithImage("m", "l", static_cast<const char*>(nullptr), nullptr, nullptr, nullptr, done);
    m_service.SendRequestToFriend("1", "t", "m", nullptr, {}, done);
    m_service.SendRequestToFriends(static_cast<const std::vector<std::string>*>(nullptr), "t", "m", nullptr, {}, done);
    m_service.SuggestRequestToFriends(static_cast<const std::vector<std::string>*>(nullptr), "t", "m", nullptr, {},
                                      done);
    // There is no wait before this check: the four failed answers must already be in the list when
    // the calls return. Together with the three dialog results they make seven.
    EXPECT_EQ(m_posts, (std::vector<SocialPostStatus>{SocialPostStatus_Posted, SocialPostStatus_Cancelled,
                                                      SocialPostStatus_NotPosted, SocialPostStatus_Failed,
                                                      SocialPostStatus_Failed, SocialPostStatus_Failed,
                                                      SocialPostStatus_Failed}));
    EXPECT_FALSE(m_service.CanPostWithImage());
    EXPECT_EQ(m_peer.Calls().size(), before);
}

TEST_F(FacebookDialogs, RequestsGoToThePlayersWithIdsAndGiftsCarryTheirAction)
{
    const TestPlayer ann("11");
    // The player without an id stands between the other two, so a gap in the joined list would
    // show up as a doubled comma.
    const TestPlayer none("");
    const TestPlayer bob("22");
    const IPlayer* players[] = {&ann, &none, &bob};
    const ISocialService::RequestCallback done(static_cast<FacebookDialogs*>(this), &FacebookDialogs::RequestDone);
    m_service.SendRequestToFriends(players, 3, "Help", "Come", nullptr, {}, done);
    ASSERT_TRUE(WaitFor(m_requests, 1));
    EXPECT_EQ(m_requests[0], SocialPostStatus_Posted);
    EXPECT_EQ(m_ids, (ISocialService::ProviderIdList{"11", "22"}));
    // The comma between the ids is sent encoded as %2C, and a null data map leaves "data" present
    // but empty.
    EXPECT_EQ(LastQuery(),
              "app_id=777&redirect_uri=fbconnect%3A%2F%2Fsuccess&message=Come&title=Help&to=11%2C22&data=");

    // None with an id: the dialog still shows, with an empty "to".
    const IPlayer* nobody[] = {&none};
    m_service.SuggestRequestToFriends(nobody, 1, "Help", "Come", nullptr, {}, done);
    ASSERT_TRUE(WaitFor(m_requests, 2));
    // The two parameters are matched side by side, which proves that nothing stands between
    // "suggestions=" and the next one.
    EXPECT_NE(LastQuery().find("&suggestions=&data="), std::string::npos) << LastQuery();

    const TestItem item("123");
    ISocialService::Parameters data = {{"level", "4"}};
    SocialPostExtraOptions frictionless;
    frictionless.m_flags = 1;
    // The count of 1 limits the request to the first player, although the array holds three, so
    // only "to=11" is expected.
    m_service.RequestGiftFromFriends(&item, players, 1, "Gift", "Please", &data, frictionless, done);
    ASSERT_TRUE(WaitFor(m_requests, 3));
    // Decoded, the data reads {"actionObject":"123","actionType":"askfor","level":"4"}: the
    // caller's entry and the added action in key order. The same action follows again as separate
    // parameters.
    EXPECT_EQ(LastQuery(), "app_id=777&redirect_uri=fbconnect%3A%2F%2Fsuccess&message=Please&title=Gift&to=11"
                           "&data=%7B%22actionObject%22%3A%22123%22%2C%22actionType%22%3A%22askfor%22%2C%22level%22"
                           "%3A%224%22%7D&frictionless=1&action_type=askfor&object_id=123");

    // A gift of an item that is no open-graph object ends silently.
    const size_t before = m_peer.Calls().size();
    // An empty object id and, two lines on, a missing item are the two cases that PerformGift
    // turns away.
    const TestItem plain("");
    const char* ids[] = {"5"};
    m_service.SendGiftToFriends(&plain, ids, 1, "Gift", "Here", nullptr, {}, done);
    m_service.SendGiftToFriends(nullptr, players, 1, "Gift", "Here", nullptr, {}, done);
    // Nothing is expected to happen, so there is no result to wait for; pumping gives a dialog
    // opened by mistake the chance to show itself before the counts are compared.
    SocialSandboxScope::Pump(3);
    EXPECT_EQ(m_requests.size(), 3u);
    EXPECT_EQ(m_peer.Calls().size(), before);
    // The same call with a real object id does open a dialog, even with null data, because the
    // action is put into a fresh map.
    m_service.SendGiftToFriends(&item, ids, 1, "Gift", "Here", nullptr, {}, done);
    ASSERT_TRUE(WaitFor(m_requests, 4));
    // The closing '&' in the pattern makes sure the recipient is exactly "5" and not a longer id
    // that starts with it.
    EXPECT_NE(LastQuery().find("&to=5&"), std::string::npos) << LastQuery();
    EXPECT_NE(LastQuery().find("action_type=send&object_id=123"), std::string::npos) << LastQuery();
}
} // namespace
} // namespace Plinth
