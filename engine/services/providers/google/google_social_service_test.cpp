/*
 * Checks the request data and status rules directly, then runs whole shares against a local HTTP
 * peer that plays the share page. A share test can pick the peer's answer with Plan, starts a
 * share, and pumps the sandbox with a hand-driven clock until the status has come and the dialog,
 * the delegate and the main queue are done. It then compares the query the peer saw or the
 * statuses the callback recorded. The last two tests cover calls that must show no dialog and send
 * no request.
 */
#include "engine/services/providers/google/google_social_service.h"

#include "engine/core/base64.h"
#include "engine/platform/kits/views/views_test_support.h"
#include "engine/platform/linux/overlay_panels.h"
#include "engine/platform/plinth_view.h"
#include "engine/services/services_test_support.h"
#include "tests/peers/http_peer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Plinth;
using Plinth::Testing::ViewsSandboxScope;

namespace
{
// The time the dialogs are given; within a test it moves only when PumpUntil adds to it.
double s_now = 0.0;
double TestClock()
{
    return s_now;
}

// A negative length from the decoder becomes "<bad>", which fails the comparison with a readable
// value.
std::string Decoded(const std::string& base64)
{
    std::vector<unsigned char> out(base64.size() + 1);
    const long length = Base64::Decode(base64.c_str(), out.data(), out.size());
    return length < 0 ? "<bad>" : std::string(out.begin(), out.begin() + length);
}
} // namespace

TEST(GoogleRequestData, PairsInKeyOrderEncodedUpTo253Characters)
{
    struct Case
    {
        const char* name;
        ISocialService::Parameters data;
        std::string encoded;
    };
    // The first case lists its keys out of order and expects giveCurrency before openScreen. The
    // third field is the exact output, except "keep", which stands for a check by decoding.
    const Case cases[] = {
        {"two options",
         {{"openScreen", "store"}, {"giveCurrency", "gems"}},
         "Z2l2ZUN1cnJlbmN5OmdlbXMsb3BlblNjcmVlbjpzdG9yZQ=="},
        {"one pair, nothing escaped", {{"giveItem", "a:b,c"}}, "Z2l2ZUl0ZW06YTpiLGM="},
        {"empty", {}, ""},
        // "k:" and 251 characters make 253, sent; one more makes 254, dropped.
        {"253", {{"k", std::string(251, 'v')}}, "keep"},
        {"254", {{"k", std::string(252, 'v')}}, ""},
    };
    for (const Case& c : cases)
    {
        // Filled beforehand so that an empty result shows the output was overwritten, not merely
        // left alone.
        std::string out = "stale";
        GoogleSocialService::MakeRequestData(&c.data, out);
        if (c.encoded == "keep")
            EXPECT_EQ(Decoded(out), "k:" + std::string(251, 'v')) << c.name;
        else
            EXPECT_EQ(out, c.encoded) << c.name;
    }
    std::string untouched = "as it was";
    GoogleSocialService::MakeRequestData(nullptr, untouched);
    EXPECT_EQ(untouched, "as it was");
}

TEST(GoogleRequestData, StatusesOfTheDialogsOutcome)
{
    const std::string error = "HTTP status 500";
    EXPECT_EQ(GoogleSocialService::StatusOf(0, nullptr), SocialPostStatus_Posted);
    EXPECT_EQ(GoogleSocialService::StatusOf(1, nullptr), SocialPostStatus_Cancelled);
    // 7 is a result the dialog callbacks never pass on; it checks the fallback. The two lines
    // after it give the error with both usual results, since the error must decide alone.
    EXPECT_EQ(GoogleSocialService::StatusOf(7, nullptr), SocialPostStatus_Failed);
    EXPECT_EQ(GoogleSocialService::StatusOf(0, &error), SocialPostStatus_NotPosted);
    EXPECT_EQ(GoogleSocialService::StatusOf(1, &error), SocialPostStatus_NotPosted);
}

namespace
{
// A service environment with a peer in place of the share page and the provider's configuration
// pointing at it.
class GoogleShare : public Testing::ServicesTest
{
protected:
    void SetUp() override
    {
        // The clock and the peer's answers are in place before Start and before any dialog exists.
        Testing::ServicesTest::SetUp();
        s_now = 0.0;
        GoogleDialog::SetClockForTesting(&TestClock);
        m_peer.SetHandler(
            [this](Peers::HttpPeer::Exchange& exchange)
            {
                if (exchange.Path() != "/share")
                    return false;
                // Copied under the lock and used after it is released, so a stalled exchange does
                // not block Plan.
                std::string result;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    result = m_result;
                }
                if (result == "fail")
                    exchange.Reply(500, "", "down");
                else if (result == "stall")
                    exchange.WaitForClose();
                else
                    exchange.Reply(302,
                                   std::string("Location: ") + GoogleBundleIdentifier() +
                                       "://share?result=" + result + "\r\n",
                                   "");
                return true;
            });
        WriteConfig(true);
        Start();
    }
    void TearDown() override
    {
        // Stopped first, because its handler reads members of this fixture.
        m_peer.Stop();
        GoogleDialog::SetClockForTesting(nullptr);
        Testing::ServicesTest::TearDown();
    }

    void WriteConfig(bool withClientId)
    {
        Write("xml/Services/Provider_Google.xml",
              std::string("<provider>") + (withClientId ? "<googleClientId value=\"cid-1\"/>" : "") +
                  "<shareBaseUrl value=\"" + m_peer.Url("") + "\"/></provider>");
        // Drops the entry read earlier, so that the next share reads the file just written.
        if (ServiceConfiguration* configuration = Manager().GetConfiguration())
            configuration->ForgetProviderConfig("Provider_Google");
    }
    void Plan(const std::string& result)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_result = result;
    }
    // Pumps, running the dialogs' clock on, until `done` or about four seconds.
    static void PumpUntil(const std::function<bool()>& done)
    {
        // Each round sleeps 1 ms and adds 0.05 s, so the 4000 rounds cover up to 200 s of dialog
        // time. Running out is silent; the expectations that follow have to catch it.
        for (int i = 0; i < 4000 && !done(); ++i)
        {
            s_now += 0.05;
            ViewsSandboxScope::Pump(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    static bool AllGone()
    {
        // The queue counts too: a delegate's deletion waits there after its dialog has ended.
        return GoogleDialog::GetLiveCount() == 0 && GoogleWebDialogDelegate::GetLiveCount() == 0 &&
               Kits::MainQueue::Get().IsEmpty();
    }
    // The query the share page was asked with.
    std::string LastQuery()
    {
        const std::vector<Peers::HttpSeenRequest> seen = m_peer.Seen();
        if (seen.empty())
            return "<none>";
        const std::string& path = seen.back().m_path;
        // Without a "?" find gives npos, npos + 1 wraps to 0, and the whole path is returned.
        return path.substr(path.find('?') + 1);
    }

    struct Statuses
    {
        std::vector<SocialPostStatus> list;
        std::vector<size_t> ids;
        void Post(SocialPostStatus status) { list.push_back(status); }
        void Request(SocialPostStatus status, ISocialService::ProviderIdList providerIds)
        {
            list.push_back(status);
            ids.push_back(providerIds.size());
        }
        // Identity, not content: two recorders with equal lists still differ. Tests compare the
        // lists themselves.
        bool operator==(const Statuses& other) const { return this == &other; }
    };

    ViewsSandboxScope m_views;
    Peers::HttpPeer m_peer;
    std::mutex m_mutex;
    std::string m_result = "success";
    GoogleSocialService m_service;
};
} // namespace

TEST_F(GoogleShare, ARequestSendsItsDataAsTheDeepLinkIdAndItsTextsEscaped)
{
    Statuses statuses;
    const ISocialService::Parameters data = {{"giveCurrency", "gems"}, {"openScreen", "store"}};
    m_service.SendRequestToFriends(nullptr, 0, "Join", "a b+c/d:é", &data, SocialPostExtraOptions(),
                                   ISocialService::RequestCallback(&statuses, &Statuses::Request));
    // Waits for both the status and the clean-up, since the status arrives before the delegate is
    // deleted.
    PumpUntil([&] { return !statuses.list.empty() && AllGone(); });
    const std::string id = "Z2l2ZUN1cnJlbmN5OmdlbXMsb3BlblNjcmVlbjpzdG9yZQ%3D%3D";
    // The keys come out sorted, whatever order the service lists them in. The "=" padding of the
    // id is escaped to %3D, and "é" to its two UTF-8 bytes, %C3%A9.
    EXPECT_EQ(LastQuery(),
              "bundle_id=net.graverunner.game&callToActionDeepLinkId=" + id +
                  "&callToActionLabel=JOIN&client_id=cid-1&continue=net.graverunner.game%3A%2F%2Fshare"
                  "&dl_id=" +
                  id + "&isInteractivePost=1&text=a%20b%2Bc%2Fd%3A%C3%A9&title=Join");
    EXPECT_EQ(statuses.list, (std::vector<SocialPostStatus>{SocialPostStatus_Posted}));
    // One callback came, with an empty id list.
    EXPECT_EQ(statuses.ids, (std::vector<size_t>{0}));
    EXPECT_TRUE(AllGone());

    // No data leaves both ids empty; an absent text leaves its member out.
    statuses.list.clear();
    const ISocialService::Parameters none;
    m_service.SendRequestToFriends(nullptr, 0, nullptr, "Hi", &none, SocialPostExtraOptions(),
                                   ISocialService::RequestCallback(&statuses, &Statuses::Request));
    PumpUntil([&] { return !statuses.list.empty() && AllGone(); });
    EXPECT_EQ(LastQuery(),
              "bundle_id=net.graverunner.game&callToActionDeepLinkId=&callToActionLabel=JOIN"
              "&client_id=cid-1&continue=net.graverunner.game%3A%2F%2Fshare&dl_id=&isInteractivePost=1"
              "&text=Hi");
}

// The null caption leaves out desc; the description is a parameter the service ignores, so its
// text must not turn up either.
TEST_F(GoogleShare, AFeedPostWithoutACaptionSendsEverythingElseButTheDescription)
{
    Statuses statuses;
    m_service.FeedPost("Run!", "https://l.example/x", "https://l.example/p.png", "Grave", nullptr,
                       "never sent", ISocialService::PostCallback(&statuses, &Statuses::Post));
    PumpUntil([&] { return !statuses.list.empty() && AllGone(); });
    EXPECT_EQ(LastQuery(),
              "bundle_id=net.graverunner.game&client_id=cid-1&continue=net.graverunner.game%3A%2F%2Fshare"
              "&dl_id=deepLink&img_url=https%3A%2F%2Fl.example%2Fp.png&text=Run%21&title=Grave"
              "&url=https%3A%2F%2Fl.example%2Fx");
    EXPECT_EQ(statuses.list, (std::vector<SocialPostStatus>{SocialPostStatus_Posted}));
}

TEST_F(GoogleShare, EachEndOfTheShareReachesTheCallerOnceWithItsStatus)
{
    struct Case
    {
        const char* plan;
        SocialPostStatus status;
    };
    // Of these page results only "canceled" cancels; an unknown one such as "anything" counts as
    // completed. A 500 reaches the delegate as an error, hence not posted rather than cancelled.
    const Case cases[] = {{"success", SocialPostStatus_Posted},
                          {"anything", SocialPostStatus_Posted},
                          {"canceled", SocialPostStatus_Cancelled},
                          {"fail", SocialPostStatus_NotPosted}};
    for (const Case& c : cases)
    {
        Plan(c.plan);
        Statuses statuses;
        m_service.FeedPost("m", nullptr, nullptr, nullptr, nullptr, nullptr,
                           ISocialService::PostCallback(&statuses, &Statuses::Post));
        PumpUntil([&] { return !statuses.list.empty() && AllGone(); });
        // Pumped on a while, nothing more arrives.
        ViewsSandboxScope::Pump(5);
        // Compares the whole list, so a second callback would fail here as well as a wrong status.
        EXPECT_EQ(statuses.list, (std::vector<SocialPostStatus>{c.status})) << c.plan;
        EXPECT_TRUE(AllGone()) << c.plan;
    }
}

TEST_F(GoogleShare, TheCloseButtonCancels)
{
    // A page that never answers leaves the button as the way for the dialog to end.
    Plan("stall");
    Statuses statuses;
    m_service.FeedPost("m", nullptr, nullptr, nullptr, nullptr, nullptr,
                       ISocialService::PostCallback(&statuses, &Statuses::Post));
    // The bounce over, the button stands at (2, 2, 29, 29) of the whole view.
    PumpUntil([] { return GoogleDialog::GetLiveCount() == 1 && s_now > 1.0; });
    // The same touch id begins and ends at (16, 16), inside the button, which makes a full press.
    EXPECT_TRUE(Linux::HandleOverlayTouch(4, PlinthTouch::Began, 16, 16));
    EXPECT_TRUE(Linux::HandleOverlayTouch(4, PlinthTouch::Ended, 16, 16));
    PumpUntil([&] { return AllGone(); });
    EXPECT_EQ(statuses.list, (std::vector<SocialPostStatus>{SocialPostStatus_Cancelled}));
    EXPECT_TRUE(AllGone());
}

// ShowShare returns false before it creates anything, and FeedPost drops that result, so the
// callback is never called. A caller cannot count on an answer in this setup.
TEST_F(GoogleShare, WithoutAClientIdNothingIsShownAndNothingAnswers)
{
    WriteConfig(false);
    Statuses statuses;
    m_service.FeedPost("m", nullptr, nullptr, nullptr, nullptr, nullptr,
                       ISocialService::PostCallback(&statuses, &Statuses::Post));
    ViewsSandboxScope::Pump(5);
    EXPECT_EQ(GoogleDialog::GetLiveCount(), 0);
    EXPECT_TRUE(statuses.list.empty());
    EXPECT_TRUE(m_peer.Seen().empty());
}

TEST_F(GoogleShare, WhatIsNotOfferedAnswersFailedAtOnce)
{
    Statuses statuses;
    const ISocialService::PostCallback post(&statuses, &Statuses::Post);
    const ISocialService::RequestCallback request(&statuses, &Statuses::Request);
    const std::vector<std::string> ids = {"1"};
    const std::vector<std::function<void()>> calls = {
        [&] { m_service.FeedPostWithImage("m", "l", "p", "n", "c", "d", post); },
        [&] {
            // The cast picks the texture overload; a bare nullptr would fit the const char* one
            // equally well.
            m_service.FeedPostWithImage("m", "l", static_cast<Texture2DRenderTarget*>(nullptr), "n", "c", "d",
                                        post);
        },
        [&] { m_service.SendRequestToFriend("1", "t", "m", nullptr, SocialPostExtraOptions(), post); },
        [&] { m_service.SendRequestToFriends(&ids, "t", "m", nullptr, SocialPostExtraOptions(), post); },
        [&] { m_service.SuggestRequestToFriends(&ids, "t", "m", nullptr, SocialPostExtraOptions(), post); },
        // The player form of the suggestion too: a caller waiting on it is not left waiting.
        [&] {
            m_service.SuggestRequestToFriends(nullptr, 0, "t", "m", nullptr, SocialPostExtraOptions(),
                                              request);
        },
    };
    for (size_t i = 0; i < calls.size(); ++i)
    {
        statuses.list.clear();
        // No pump between the call and the check: the answer must come before the method returns.
        calls[i]();
        EXPECT_EQ(statuses.list, (std::vector<SocialPostStatus>{SocialPostStatus_Failed})) << "call " << i;
    }
    EXPECT_FALSE(m_service.CanPostWithImage());
    EXPECT_EQ(GoogleDialog::GetLiveCount(), 0);
    EXPECT_TRUE(m_peer.Seen().empty());
}
