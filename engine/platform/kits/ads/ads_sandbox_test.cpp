/*
 * Checks the sandbox and the ad clients on top of it without a network, from the parsing of
 * answers and house ads up to drawn frames. Tests that go through the shared sandbox hold an
 * AdsSandboxScope first, install house ads, start a request, pump the frame clock until the answer
 * lands and only then look at results. Recording delegates push one word per callback into a
 * vector, which is compared whole, so a missing, extra or misplaced callback fails the test. House
 * ads, delegates and custom-event classes must be in place before the load that needs them. The
 * bundle folder, the banner's covered test and the registered classes are shared by the whole
 * process, so a test that sets them directly has to mind what it leaves behind.
 */
#include "engine/platform/kits/ads/ads_sandbox.h"
#include "engine/platform/kits/ads/ads_test_support.h"
#include "engine/platform/kits/ads/banner_view.h"
#include "engine/platform/kits/ads/interstitial_controller.h"
#include "engine/platform/kits/ads/native_ad_request.h"
#include "engine/platform/kits/ads/rewarded_video_client.h"
#include "engine/platform/kits/sandbox/sandbox_answers.h"
#include "engine/platform/linux/gl_test_context.h"
#include "engine/platform/linux/overlay_panels.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace Plinth
{
namespace
{
using namespace Kits::Ads;
using Testing::AdsSandboxScope;

// A text that does not parse records a failure naming it, but the caller carries on with whatever
// is in the value, since EXPECT does not stop the test.
Json::Value Parsed(const char* text)
{
    Json::Value value;
    EXPECT_TRUE(Kits::ParseSandboxJson(text, value)) << text;
    return value;
}

// Runs ReadAdsAnswers over a table of members: accepted rows are compared field by field, refused
// rows only by their reason.
TEST(AdsAnswersTest, MembersAreReadOrRefusedWithTheReason)
{
    struct Case
    {
        const char* member;
        bool ok;
        double bannerFill;
        double videoFill;
        int delay;
        const char* outcome;
    };
    // A single number for "fill" sets the kinds together, so 0 gives 0 for both banner and video;
    // an object sets the kinds it names, so a video share of 0.25 leaves banner at its default of
    // 1. A delay of 0 is accepted, while a video length of 0 is refused. Shares outside 0 to 1,
    // fractional delays, unknown kinds and outcomes, and values of the wrong JSON type are refused
    // too.
    const Case cases[] = {
        {"null", true, 1.0, 1.0, 30, "ask"},
        {"{}", true, 1.0, 1.0, 30, "ask"},
        {R"({"fill": 0})", true, 0.0, 0.0, 30, "ask"},
        {R"({"fill": {"video": 0.25}, "delay": 0, "outcome": "complete"})", true, 1.0, 0.25, 0, "complete"},
        {R"({"fill": 1.5})", false, 0, 0, 0, ""},
        {R"({"fill": -0.1})", false, 0, 0, 0, ""},
        {R"({"fill": true})", false, 0, 0, 0, ""},
        {R"({"fill": {"poster": 1}})", false, 0, 0, 0, ""},
        {R"({"fill": {"banner": "1"}})", false, 0, 0, 0, ""},
        {R"({"delay": -1})", false, 0, 0, 0, ""},
        {R"({"delay": 2.5})", false, 0, 0, 0, ""},
        {R"({"videoLength": 0})", false, 0, 0, 0, ""},
        {R"({"outcome": "watch"})", false, 0, 0, 0, ""},
        {R"({"customEvents": 1})", false, 0, 0, 0, ""},
        {R"([1])", false, 0, 0, 0, ""},
    };
    for (const Case& c : cases)
    {
        // Made anew for each row, so that a value read in one case cannot pass for a default in
        // the next.
        AdsAnswers answers;
        std::string reason;
        const bool ok = ReadAdsAnswers(Parsed(c.member), answers, reason);
        EXPECT_EQ(ok, c.ok) << c.member;
        // The reason has to name the member with its quotes. The remaining columns of a refused
        // row are not compared, as nothing is promised about the answers then.
        if (!c.ok)
        {
            EXPECT_NE(reason.find("\"ads\""), std::string::npos) << c.member << ": " << reason;
            continue;
        }
        // Exact comparison of doubles works here because 0, 0.25 and 1 have exact binary forms.
        EXPECT_EQ(answers.fill[static_cast<int>(AdKind::Banner)], c.bannerFill) << c.member;
        EXPECT_EQ(answers.fill[static_cast<int>(AdKind::Video)], c.videoFill) << c.member;
        EXPECT_EQ(answers.delayFrames, c.delay) << c.member;
        EXPECT_EQ(answers.outcome, c.outcome) << c.member;
    }
}

// The rule under test: request n fills when floor(n * fill) is greater than floor((n - 1) * fill).
// Nothing is random, so a share always gives the same pattern.
TEST(AdsFillTest, TheNthRequestFillsWhenTheFloorOfItsShareGrows)
{
    struct Case
    {
        double fill;
        const char* pattern;
    };
    // For 0.75 the floors at n = 1 to 6 are 0, 1, 2, 3, 3, 4; they grow at 2, 3, 4 and 6, hence
    // "-XXX-X". With a share of one half the first request is the one that misses.
    const Case cases[] = {
        {0.0, "------"}, {1.0, "XXXXXX"}, {0.5, "-X-X-X"}, {1.0 / 3.0, "--X--X"}, {0.75, "-XXX-X"},
    };
    for (const Case& c : cases)
    {
        std::string pattern;
        for (uint64_t n = 1; n <= 6; ++n)
            pattern += FillsRequest(n, c.fill) ? 'X' : '-';
        EXPECT_EQ(pattern, c.pattern) << c.fill;
    }
    // Requests count from 1, so n = 0 fills nothing even at a full share, and a share that is not
    // a number must come out as no fill.
    EXPECT_FALSE(FillsRequest(0, 1.0));
    EXPECT_FALSE(FillsRequest(3, std::nan("")));
}

// House paths come from content and are turned into file names, so the check has to refuse
// whatever could lead out of the ads folder.
TEST(HouseAdsTest, PathsStayPlainAndUnderAds)
{
    struct Case
    {
        const char* path;
        bool ok;
    };
    // The prefix is matched with its case, and a percent sign is refused as a character, so
    // encoded dots need no decoding. "house:ads/", "house:ads//a.png" and "house:ads/a.png/" each
    // fail on an empty part. Dots inside a name such as "banner.png" are fine; a part made only of
    // dots is not.
    const Case cases[] = {
        {"house:ads/banner.png", true},     {"house:ads/sub/icon-2_x.png", true}, {"house:ads/", false},
        {"house:ads/../secret", false},     {"house:ads/a/../../b", false},     {"house:ads//a.png", false},
        {"house:ads/a.png/", false},        {"house:ads/a b.png", false},       {"house:other/a.png", false},
        {"ads/banner.png", false},          {"/etc/passwd", false},             {"house:ads/..", false},
        {"house:ads/%2e%2e/a", false},      {"HOUSE:ads/a.png", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsHousePath(c.path), c.ok) << c.path;
    // The "house:" prefix is dropped and the rest is joined to the folder. A refused path gives an
    // empty text, not the folder alone, so callers can test for empty.
    SetHouseBundleFolder("/bundle");
    EXPECT_EQ(HouseFilePath("house:ads/banner.png"), "/bundle/ads/banner.png");
    EXPECT_EQ(HouseFilePath("house:ads/../x"), "");
    // The folder is process-wide and no scope is held in this test, so it is put back here;
    // otherwise later lookups would go to "/bundle".
    SetHouseBundleFolder("");
}

// Separates the two levels of error: a bad entry costs only itself, a bad file is refused as a
// whole.
TEST(HouseAdsTest, EntriesWithoutUnitOrKindAreSkippedAndOtherFilesRefused)
{
    std::vector<HouseAd> ads;
    std::string reason;
    // Five entries go in and two come out: the empty unit, the unknown kind "poster" and the bare
    // 7 are dropped. The numeric title does not drop its ad; that field just stays empty, as
    // checked below.
    ASSERT_TRUE(ParseHouseAds(R"({"ads": [
        {"unit": "b", "kind": "banner", "image": "house:ads/b.png", "link": "https://x.example/"},
        {"unit": "", "kind": "banner"}, {"unit": "n", "kind": "poster"}, 7,
        {"unit": "i", "kind": "interstitial", "customEvent": "Event", "title": 3}]})",
                              ads, reason));
    // ASSERT, because the lines below index into the vector and must not run on a shorter one.
    ASSERT_EQ(ads.size(), 2u);
    EXPECT_EQ(ads[0].unit, "b");
    EXPECT_EQ(ads[0].image, "house:ads/b.png");
    EXPECT_EQ(ads[1].kind, AdKind::Interstitial);
    EXPECT_EQ(ads[1].customEvent, "Event");
    EXPECT_EQ(ads[1].title, "");
    // Covers an empty text, a top level that is not an object, a missing "ads", an "ads" that is
    // no array, and a text cut short.
    for (const char* text : {"", "[]", "{}", R"({"ads": {}})", "{\"ads\": ["})
        EXPECT_FALSE(ParseHouseAds(text, ads, reason)) << text;
}

// Follows requests through the sandbox itself, with no ad client between, to fix the timing, the
// share and the order of the log.
TEST(AdsSandboxTest, RequestsAnswerAfterTheDelayAtTheShareAndAreLogged)
{
    AdsSandboxScope scope;
    AdsAnswers answers = scope.Answers();
    // Only the native share and the delay change; the other answers stay as the scope chose them,
    // since this is a copy of its set.
    answers.fill[static_cast<int>(AdKind::Native)] = 0.5;
    answers.delayFrames = 3;
    scope.SetAnswers(answers);
    AdsSandbox::Get().SetHouseAds({AdsSandboxScope::Ad("unit-a", AdKind::Native)});

    std::vector<std::string> answered;
    // The callback runs frames later, so it keeps the unit as a copied pointer, which is good
    // because the units are string literals; the vector is held by reference and outlives the
    // pumps.
    auto ask = [&](const char* unit, AdKind kind) {
        AdsSandbox::Get().Request(kind, unit, [&answered, unit](const HouseAd* ad) {
            answered.push_back(std::string(unit) + (ad != nullptr ? " fill" : " none"));
        });
    };
    // At a share of one half the first native request misses (floor of 0.5 is 0) and the second
    // fills (floor of 1.0 is 1).
    ask("unit-a", AdKind::Native);
    ask("unit-a", AdKind::Native);
    // The unit has no banner: another kind's ad is no answer.
    ask("unit-a", AdKind::Banner);
    // With a delay of 3 nothing may have been answered after two frames; after four in total, all
    // three requests have been.
    AdsSandboxScope::Pump(2);
    EXPECT_TRUE(answered.empty());
    AdsSandboxScope::Pump(2);
    // Requests due at the same time are answered in the order they were made.
    EXPECT_EQ(answered, (std::vector<std::string>{"unit-a none", "unit-a fill", "unit-a none"}));
    // All three request lines come first because the requests were made before any answer was due.
    EXPECT_EQ(AdsSandboxScope::LogLines(),
              (std::vector<std::string>{"native unit-a request", "native unit-a request", "banner unit-a request",
                                        "native unit-a no-fill", "native unit-a fill", "banner unit-a no-fill"}));
}

// Uses one cancelled and one live request, so that a count of exactly 1 proves both that the first
// stayed silent and that the second still ran.
TEST(AdsSandboxTest, ACancelledRequestAnswersNothingAndUnitsCannotBreakTheLog)
{
    AdsSandboxScope scope;
    AdsSandbox::Get().SetHouseAds({AdsSandboxScope::Ad("u", AdKind::Banner)});
    int answers = 0;
    const uint64_t ticket = AdsSandbox::Get().Request(AdKind::Banner, "u", [&](const HouseAd*) { ++answers; });
    AdsSandbox::Get().Cancel(ticket);
    // The unit holds a space and a line break, which separate fields and lines in the log; both
    // have to become "_" or this one request would read as several fields and lines.
    AdsSandbox::Get().Request(AdKind::Banner, "a b\nc", [&](const HouseAd*) { ++answers; });
    AdsSandboxScope::Pump(3);
    // The one answer is for the unknown unit: a request with no matching house ad still calls
    // back, with a null ad.
    EXPECT_EQ(answers, 1);
    const std::vector<std::string> lines = AdsSandboxScope::LogLines();
    // Two request lines and one outcome: the cancelled request keeps its request line, but neither
    // the cancel nor an answer adds another.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "banner a_b_c request");
}

// A broken file counts as having been read, so the sandbox does not try again at each lookup; only
// Reset opens the way to a second read.
TEST(AdsSandboxTest, AnUnreadableHouseFileFillsNothing)
{
    AdsSandboxScope scope;
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the lookup reads it.
    std::ofstream(scope.Folder() / "bundle" / "ads" / "house_ads.json") << "{ not json";
    EXPECT_EQ(AdsSandbox::Get().FindHouseAd("house-banner", AdKind::Banner), nullptr);
    std::ofstream(scope.Folder() / "bundle" / "ads" / "house_ads.json")
        << R"({"ads": [{"unit": "house-banner", "kind": "banner"}]})";
    // Read once: the file is not read again in the run.
    EXPECT_EQ(AdsSandbox::Get().FindHouseAd("house-banner", AdKind::Banner), nullptr);
    // Reset drops the remembered result but leaves the bundle folder in place, so the next lookup
    // finds the corrected file.
    AdsSandbox::Get().Reset();
    EXPECT_NE(AdsSandbox::Get().FindHouseAd("house-banner", AdKind::Banner), nullptr);
}

// Writes down the callbacks without saying which view sent them, so two banners sharing one
// recorder can be told apart only by count.
class RecordingBannerDelegate : public BannerViewDelegate
{
public:
    void AdViewDidLoadAd(BannerView&) override { events.push_back("loaded"); }
    void AdViewDidFailToLoadAd(BannerView&) override { events.push_back("failed"); }
    void WillPresentModalViewForAd(BannerView&) override { events.push_back("present"); }
    void DidDismissModalViewForAd(BannerView&) override { events.push_back("dismiss"); }
    std::vector<std::string> events;
};

// At file scope because CoveredAtTop is a plain function and cannot capture a variable of the
// test.
bool s_covered = false;
// Plays a screen lying over the top 100 points. The banner in the test below spans 25 to 75 in y,
// so it is wholly covered while the flag is set.
bool CoveredAtTop(float, float y)
{
    return s_covered && y < 100.0f;
}

// Touch handling depends on position, on being attached to the root view, on being hidden and on
// cover, but not on alpha; the steps change these one at a time.
TEST(BannerViewTest, ASeeThroughBannerTakesTapsWhereNothingCoversIt)
{
    AdsSandboxScope scope;
    HouseAd ad = AdsSandboxScope::Ad("house-banner", AdKind::Banner, "https://www.corvane.example/grave-runner/?a=1");
    // 32 by 5 has the same proportions as the 320 by 50 banner, so the sample at its middle falls
    // on the picture's colour.
    ad.image = scope.WritePicture("banner.png", 32, 5, 200, 10, 10);
    AdsSandbox::Get().SetHouseAds({ad});

    // Declared before the view, which is handed a plain pointer to it, so that it is destroyed
    // after the view.
    RecordingBannerDelegate delegate;
    BannerView view("house-banner", 320, 50);
    view.SetDelegate(&delegate);
    view.LoadAd();
    AdsSandboxScope::Pump(3);
    ASSERT_EQ(delegate.events, std::vector<std::string>{"loaded"});
    EXPECT_NE(view.GetContentHtml().find("href=\"https://www.corvane.example/grave-runner/?a=1\""), std::string::npos);
    uint8_t rgba[4];
    view.Sample(160.0f, 25.0f, rgba);
    EXPECT_EQ(rgba[0], 200);
    EXPECT_EQ(rgba[3], 255);

    // Centred at 284, 50 with a size of 320 by 50, the view covers x from 124 to 444 and y from 25
    // to 75. That is why x = 100 misses further down.
    view.SetCenter(284.0f, 50.0f);
    view.SetAlpha(0.0f);
    EXPECT_FALSE(view.HitTest(284.0f, 50.0f)) << "not on screen yet";
    // The same point missed one line earlier: a view that has not been added takes no touch,
    // whereas alpha 0 does not stop one.
    view.AddToRootView();
    EXPECT_TRUE(view.HitTest(284.0f, 50.0f));
    EXPECT_FALSE(view.HitTest(100.0f, 50.0f));

    SetBannerCoveredTest(&CoveredAtTop);
    s_covered = true;
    EXPECT_FALSE(Linux::HandleOverlayTouch(1, Linux::Touch::Began, 284.0f, 50.0f)) << "a covering screen takes it";
    s_covered = false;
    // A new touch id, since the first touch was refused. Began and Ended both on the banner make
    // the tap that opens the link.
    ASSERT_TRUE(Linux::HandleOverlayTouch(2, Linux::Touch::Began, 284.0f, 50.0f));
    ASSERT_TRUE(Linux::HandleOverlayTouch(2, Linux::Touch::Ended, 284.0f, 50.0f));
    // The hook belongs to the process, not to this view, so it is taken out once the tap is done.
    SetBannerCoveredTest(nullptr);
    // "present" and "dismiss" both arrive without a pump: following the link happens within the
    // touch.
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"loaded", "present", "dismiss"}));
    EXPECT_EQ(scope.OpenedUrls(1), std::vector<std::string>{"https://www.corvane.example/grave-runner/?a=1"});

    // Hiding also ends touches, although the view is still attached to the root view.
    view.SetHidden(true);
    EXPECT_FALSE(Linux::HandleOverlayTouch(3, Linux::Touch::Began, 284.0f, 50.0f));
}

// Two different failures reach the delegate in the same way: one banner has a house ad whose
// picture cannot be read, the other has no house ad at all.
TEST(BannerViewTest, NoFillOrAMissingPictureFailsTheLoad)
{
    AdsSandboxScope scope;
    HouseAd ad = AdsSandboxScope::Ad("house-banner", AdKind::Banner);
    ad.image = "house:ads/missing.png";
    AdsSandbox::Get().SetHouseAds({ad});
    RecordingBannerDelegate delegate;
    BannerView missing("house-banner", 320, 50);
    missing.SetDelegate(&delegate);
    missing.LoadAd();
    BannerView unknown("nobody", 320, 50);
    unknown.SetDelegate(&delegate);
    unknown.LoadAd();
    AdsSandboxScope::Pump(3);
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"failed", "failed"}));
    EXPECT_FALSE(missing.HasContent());
}

// Takes the callbacks of both the controller and its page into one list, so that the order between
// a tap and the question whether to load its link can be checked.
class RecordingInterstitialDelegate : public InterstitialControllerDelegate, public InterstitialPageDelegate
{
public:
    void InterstitialDidLoadAd(InterstitialController&) override { events.push_back("loaded"); }
    void InterstitialDidFailToLoadAd(InterstitialController&) override { events.push_back("failed"); }
    void InterstitialWillAppear(InterstitialController&) override { events.push_back("will-appear"); }
    void InterstitialDidAppear(InterstitialController&) override { events.push_back("did-appear"); }
    void InterstitialWillDisappear(InterstitialController&) override { events.push_back("will-disappear"); }
    void InterstitialDidDisappear(InterstitialController&) override { events.push_back("did-disappear"); }
    void InterstitialDidReceiveTapEvent(InterstitialController&) override { events.push_back("tap"); }
    // Notes the link before answering, so a refused link shows up in the list as well.
    bool ShouldStartLoad(const std::string& url) override
    {
        events.push_back("should-load " + url);
        return allowLoad;
    }
    std::vector<std::string> events;
    bool allowLoad = true;
};

// Walks one controller through its life: a show too early, load, show, a refused and an allowed
// link, close, and removal.
TEST(InterstitialControllerTest, OneSharedControllerLoadsShowsFollowsAndCloses)
{
    AdsSandboxScope scope;
    AdsSandbox::Get().SetHouseAds(
        {AdsSandboxScope::Ad("house-interstitial", AdKind::Interstitial, "https://www.corvane.example/i")});
    // The same unit gives the same object, so callers can look the controller up again instead of
    // keeping the pointer.
    InterstitialController* controller = InterstitialController::InterstitialAdControllerForAdUnitId("house-interstitial");
    EXPECT_EQ(controller, InterstitialController::InterstitialAdControllerForAdUnitId("house-interstitial"));
    RecordingInterstitialDelegate delegate;
    controller->SetDelegate(&delegate);
    // A show with nothing loaded does nothing and tells the delegate nothing; the list checked at
    // the end starts with "loaded".
    controller->ShowFromRootViewController();
    EXPECT_FALSE(controller->IsShown()) << "nothing is ready";
    controller->LoadAd();
    AdsSandboxScope::Pump(3);
    ASSERT_TRUE(controller->GetReady());
    EXPECT_NE(controller->GetResponseHtml().find("<a "), std::string::npos);

    controller->ShowFromRootViewController();
    ASSERT_TRUE(controller->IsShown());
    EXPECT_EQ(Linux::GetOverlayPanelCount(), 2) << "the ad and its close mark";
    controller->SetPageDelegate(&delegate);
    // The tap is reported whatever the page delegate says; its answer decides only whether the
    // link opens. Two taps with one refusal therefore leave a single opened URL.
    delegate.allowLoad = false;
    controller->FollowLink();
    delegate.allowLoad = true;
    controller->FollowLink();
    controller->Close();
    EXPECT_EQ(Linux::GetOverlayPanelCount(), 0);
    EXPECT_EQ(delegate.events,
              (std::vector<std::string>{"loaded", "will-appear", "did-appear", "tap",
                                        "should-load https://www.corvane.example/i", "tap",
                                        "should-load https://www.corvane.example/i", "will-disappear",
                                        "did-disappear"}));
    EXPECT_EQ(scope.OpenedUrls(1), std::vector<std::string>{"https://www.corvane.example/i"});
    // Showing uses the ad up, so another LoadAd is needed before the next show.
    EXPECT_FALSE(controller->GetReady()) << "a shown ad is spent";

    // The old pointer is not used from here on. The next lookup is checked only for not being
    // null, because a new object may land at the old address.
    InterstitialController::RemoveSharedInterstitialAdController(controller);
    AdsSandboxScope::Pump();
    EXPECT_NE(InterstitialController::InterstitialAdControllerForAdUnitId("house-interstitial"), nullptr);
}

// Answers inside the calls themselves: loaded during the request, then appear, tap and disappear
// during the show. It relies on its delegate being set before either call. It sends no "did"
// callbacks, so the list in the test has none.
class HouseCustomEvent : public InterstitialCustomEvent
{
public:
    // Counts the objects made, which is how the test can tell that a refused load never got as far
    // as making one.
    static std::unique_ptr<InterstitialCustomEvent> Make()
    {
        ++s_made;
        return std::make_unique<HouseCustomEvent>();
    }
    void RequestInterstitialWithCustomEventInfo(const std::map<std::string, std::string>&) override
    {
        GetDelegate()->InterstitialCustomEventDidLoadAd(*this);
    }
    void ShowInterstitialFromRootViewController() override
    {
        GetDelegate()->InterstitialCustomEventWillAppear(*this);
        GetDelegate()->InterstitialCustomEventDidReceiveTapEvent(*this);
        GetDelegate()->InterstitialCustomEventWillDisappear(*this);
    }
    static int s_made;
};
// Counts for the whole process and is not set back, so the expected value of 1 holds only while a
// single test has this class made.
int HouseCustomEvent::s_made = 0;

// Loads the same ad twice, first with the custom-event classes present in the answers and then
// without them.
TEST(InterstitialControllerTest, AHouseAdNamingACustomEventIsServedByThatClass)
{
    AdsSandboxScope scope;
    HouseAd ad = AdsSandboxScope::Ad("house-interstitial", AdKind::Interstitial);
    ad.customEvent = "HouseCustomEvent";
    AdsSandbox::Get().SetHouseAds({ad});
    // Must come before LoadAd, since the house ad holds only the name and the class is found
    // through this registration.
    InterstitialCustomEvent::RegisterClass("HouseCustomEvent", &HouseCustomEvent::Make);
    InterstitialController* controller = InterstitialController::InterstitialAdControllerForAdUnitId("house-interstitial");
    RecordingInterstitialDelegate delegate;
    controller->SetDelegate(&delegate);
    controller->LoadAd();
    AdsSandboxScope::Pump(3);
    ASSERT_NE(controller->GetCustomEvent(), nullptr);
    controller->ShowFromRootViewController();
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"loaded", "will-appear", "tap", "will-disappear"}));

    // Without the class in the run, the load fails.
    AdsAnswers answers = scope.Answers();
    // The class remains registered; the answer alone makes it count as absent, and the load fails
    // although the house ad itself is there.
    answers.customEvents = false;
    scope.SetAnswers(answers);
    delegate.events.clear();
    controller->LoadAd();
    AdsSandboxScope::Pump(3);
    EXPECT_EQ(delegate.events, std::vector<std::string>{"failed"});
    // Still 1 after the second load, so no object was made for it.
    EXPECT_EQ(HouseCustomEvent::s_made, 1);
    // Registration is process-wide and would otherwise stay in force for the tests that follow.
    InterstitialCustomEvent::UnregisterClass("HouseCustomEvent");
}

// Native content hands over texts and image paths, not pictures: "house:ads/main.png" is never
// written here and the request still succeeds, unlike a banner with a missing picture.
TEST(NativeAdRequestTest, TheContentHoldsTheAssetsAskedForAndCountsImpressionsAndClicks)
{
    AdsSandboxScope scope;
    HouseAd ad = AdsSandboxScope::Ad("house-native", AdKind::Native, "https://www.corvane.example/n");
    ad.text = "Run";
    ad.image = "house:ads/main.png";
    ad.icon = "http://127.0.0.1:1/icon.png";
    AdsSandbox::Get().SetHouseAds({ad});
    std::shared_ptr<NativeAdContent> content;
    // A starting text that shows in the failure message when the handler did not run at all.
    std::string error = "unanswered";
    NativeAdRequest request("house-native");
    // The ad also has a text, "Run", which is not asked for and so must be absent from the
    // properties below.
    request.SetDesiredAssets({"title", "mainimage", "iconimage"});
    request.StartWithCompletionHandler([&](NativeAdRequest&, std::shared_ptr<NativeAdContent> got, const std::string& e) {
        content = got;
        error = e;
    });
    AdsSandboxScope::Pump(3);
    ASSERT_NE(content, nullptr) << error;
    EXPECT_EQ(content->GetProperties(),
              (std::map<std::string, std::string>{{"title", "A title"},
                                                  {"mainimage", "house:ads/main.png"},
                                                  {"iconimage", "http://127.0.0.1:1/icon.png"}}));
    EXPECT_EQ(content->GetDefaultActionUrl(), "https://www.corvane.example/n");
    content->TrackImpression();
    content->TrackClick();
    // A click does not count as an impression: after one of each the count is 1.
    EXPECT_EQ(content->GetImpressionCount(), 1);

    NativeAdRequest unknown("nobody");
    // Writes to the same content variable, which still holds the first answer; finding it null
    // after the pump proves that this handler ran.
    unknown.StartWithCompletionHandler([&](NativeAdRequest&, std::shared_ptr<NativeAdContent> got, const std::string& e) {
        content = got;
        error = e;
    });
    {
        // A request that goes before its answer answers nothing.
        NativeAdRequest gone("house-native");
        // The request is destroyed at the end of the block, before its delay has run out, and must
        // take its handler with it; the failure would be raised during the pump below.
        gone.StartWithCompletionHandler([](NativeAdRequest&, std::shared_ptr<NativeAdContent>, const std::string&) {
            ADD_FAILURE() << "a gone request answered";
        });
    }
    AdsSandboxScope::Pump(3);
    EXPECT_EQ(content, nullptr);
    EXPECT_FALSE(error.empty());
}

// Leaves out the location and the number passed to the callbacks, so it suits tests that stay with
// one location.
class RecordingVideoDelegate : public RewardedVideoClientDelegate
{
public:
    void DidPrefetchVideos() override { events.push_back("prefetch"); }
    void DidCacheRewardedVideo(const std::string&) override { events.push_back("cache-video"); }
    void DidFailToLoadRewardedVideo(const std::string&, int) override { events.push_back("fail-video"); }
    void DidCompleteRewardedVideo(const std::string&, int) override { events.push_back("complete"); }
    void DidDismissRewardedVideo(const std::string&) override { events.push_back("dismiss-video"); }
    void DidCacheInterstitial(const std::string&) override { events.push_back("cache-interstitial"); }
    void DidDisplayInterstitial(const std::string&) override { events.push_back("display"); }
    void DidClickInterstitial(const std::string&) override { events.push_back("click"); }
    void DidCloseInterstitial(const std::string&) override { events.push_back("close"); }
    void DidDismissInterstitial(const std::string&) override { events.push_back("dismiss-interstitial"); }
    std::vector<std::string> events;
};

// Follows the cycle of cache, show and cache again, ended once by the video's length and twice by
// other means, then an interstitial at the same location.
TEST(RewardedVideoClientTest, AVideoPlaysItsLengthOrEndsEarlyAndAnotherIsCachedAfterEachShow)
{
    AdsSandboxScope scope;
    AdsSandbox::Get().SetHouseAds({AdsSandboxScope::Ad("Default", AdKind::Video),
                                   AdsSandboxScope::Ad("Default", AdKind::Interstitial, "https://x.example/c")});
    RecordingVideoDelegate delegate;
    RewardedVideoClient::ShowRewardedVideo("Default");
    EXPECT_EQ(delegate.events, std::vector<std::string>{}) << "no delegate before the start";
    // Starting asks for a first video by itself, which is why one is ready after the pump without
    // a call to cache it.
    RewardedVideoClient::StartWithAppId("sandbox", "secret-signature", &delegate);
    AdsSandboxScope::Pump(3);
    ASSERT_TRUE(RewardedVideoClient::HasRewardedVideo("Default"));
    RewardedVideoClient::ShowRewardedVideo("Default");
    EXPECT_TRUE(RewardedVideoClient::IsShowingVideo());
    // Four frames into a five-frame video it must still be up; two more take it past the end.
    AdsSandboxScope::Pump(4);
    EXPECT_TRUE(RewardedVideoClient::IsShowingVideo()) << "a five-frame video";
    AdsSandboxScope::Pump(2);
    EXPECT_FALSE(RewardedVideoClient::IsShowingVideo());
    // "complete" comes before "dismiss-video". A video closed early gives only the second, so a
    // reward must hang on "complete".
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"prefetch", "cache-video", "complete", "dismiss-video"}));

    // A show with nothing cached ends at once; the cache after the last show fills soon after.
    delegate.events.clear();
    RewardedVideoClient::ShowRewardedVideo("Default");
    AdsSandboxScope::Pump(3);
    RewardedVideoClient::ShowRewardedVideo("Default");
    RewardedVideoClient::CloseShown();
    // The first dismissal is the show that had nothing cached, the second the early close; neither
    // brings a "complete".
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"dismiss-video", "cache-video", "dismiss-video"}));

    // Clears the list while the video cached after the early close is still on its way, so its
    // "cache-video" opens the next list, ahead of the interstitial asked for later.
    delegate.events.clear();
    RewardedVideoClient::CacheInterstitial("Default");
    AdsSandboxScope::Pump(3);
    RewardedVideoClient::ShowInterstitial("Default");
    RewardedVideoClient::ClickInterstitial();
    RewardedVideoClient::CloseShown();
    // The video closed early is followed by another one cached.
    EXPECT_EQ(delegate.events, (std::vector<std::string>{"cache-video", "cache-interstitial", "display", "click",
                                                         "close", "dismiss-interstitial"}));
    // The log may be read or passed on, so the signature given at the start must appear in none of
    // its lines.
    for (const std::string& line : AdsSandboxScope::LogLines())
        EXPECT_EQ(line.find("secret-signature"), std::string::npos) << line;
}

// Reads a panel's look; for an unknown panel it records a failure with the id and returns a
// default look, letting the caller's own checks run on.
Linux::OverlayPanelLook LookOf(uint32_t panel)
{
    Linux::OverlayPanelLook look;
    EXPECT_TRUE(Linux::GetOverlayPanelLook(panel, look)) << panel;
    return look;
}

// A full-screen ad's panel shows the house picture it names, a play mark when there is none to
// read, and a close mark above; a video's bar runs from the start of its play to its end.
TEST(ModalOverlayTest, FullScreenAdsShowTheirPictureAndAVideoItsProgress)
{
    AdsSandboxScope scope;
    HouseAd pictured = AdsSandboxScope::Ad("pictured", AdKind::Interstitial);
    // The width of 30 is what the look is expected to report, and so serves to recognise the
    // picture.
    pictured.image = scope.WritePicture("full.png", 30, 20, 10, 20, 30);
    HouseAd unreadable = AdsSandboxScope::Ad("unreadable", AdKind::Interstitial);
    // An unreadable picture does not fail an interstitial's load as it does a banner's; the panel
    // comes up with a play mark and a picture width of 0.
    unreadable.image = "house:ads/missing.png";
    HouseAd video = AdsSandboxScope::Ad("Default", AdKind::Video);
    video.image = pictured.image;
    AdsSandbox::Get().SetHouseAds({pictured, unreadable, video});

    const struct
    {
        const char* unit;
        Linux::OverlayMark mark;
        int pictureWidth;
    } cases[] = {{"pictured", Linux::OverlayMark::None, 30}, {"unreadable", Linux::OverlayMark::Play, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.unit);
        InterstitialController* controller = InterstitialController::InterstitialAdControllerForAdUnitId(c.unit);
        controller->LoadAd();
        AdsSandboxScope::Pump(3);
        controller->ShowFromRootViewController();
        ASSERT_TRUE(controller->IsShown());
        const Linux::OverlayPanelLook panel = LookOf(controller->GetOverlay().GetPanel());
        EXPECT_EQ(panel.m_mark, c.mark);
        EXPECT_EQ(panel.m_pictureWidth, c.pictureWidth);
        // A negative share means there is no bar, as distinct from 0, which is a bar at its start.
        EXPECT_LT(panel.m_progress, 0.0f) << "no bar on an interstitial";
        EXPECT_EQ(LookOf(controller->GetOverlay().GetCloseMark()).m_mark, Linux::OverlayMark::Close);
        // Closed before the next case, so that two full-screen ads are never up together.
        controller->Close();
    }

    // Five frames of play: the bar's share at each frame the video is up, then it is gone.
    RewardedVideoClient::StartWithAppId("sandbox", "", nullptr);
    AdsSandboxScope::Pump(3);
    ASSERT_TRUE(RewardedVideoClient::HasRewardedVideo("Default"));
    RewardedVideoClient::ShowRewardedVideo("Default");
    // The id is kept because it is needed after the video has ended, to check that its panel is no
    // longer shown.
    const uint32_t panel = RewardedVideoClient::GetShownOverlay().GetPanel();
    EXPECT_EQ(LookOf(panel).m_pictureWidth, 30);
    std::vector<float> shares{LookOf(panel).m_progress};
    // The limit of 10 ends the loop with a failing comparison if the video never finishes, where
    // it would otherwise run forever.
    while (RewardedVideoClient::IsShowingVideo() && shares.size() < 10)
    {
        AdsSandboxScope::Pump();
        // Asked again after the pump, because that frame may have ended the video and there would
        // be no look to read.
        if (RewardedVideoClient::IsShowingVideo())
            shares.push_back(LookOf(panel).m_progress);
    }
    // Frames played over five: 0/5 to 4/5. A share of 1 is never seen, as the fifth frame takes
    // the video down.
    EXPECT_EQ(shares, (std::vector<float>{0.0f, 0.2f, 0.4f, 0.6f, 0.8f}));
    EXPECT_FALSE(Linux::IsOverlayPanelShown(panel));
}

// The content's own full-screen house ad, drawn through the panels at each display size: its
// picture's call to action in the middle of its foot, the close mark in the top right corner and
// a video's bar growing over its play. PLINTH_AD_PICTURES, when set, names a folder the frames are
// written to for a look.
TEST(FullScreenAdPictures, TheHouseAdIsDrawnWithItsCloseMarkAndAVideoItsBarAtEveryLayout)
{
    const std::filesystem::path bundle = PLINTH_CONTENT_DIR;
    if (!std::filesystem::exists(bundle / "ads" / "interstitial.png"))
        GTEST_SKIP() << "no content built at " << bundle;
    const char* written = std::getenv("PLINTH_AD_PICTURES");
    // Colours are compared exactly, so a change to the button in the house picture or to the
    // panels' colours has to be followed here.
    const std::vector<int> gold{201, 162, 39};
    const std::vector<int> track{70, 70, 80};
    const std::vector<int> played{235, 235, 235};
    const std::vector<int> closeGround{48, 48, 56};
    const struct
    {
        int width, height;
    } layouts[] = {{480, 320}, {568, 320}, {1024, 768}};
    for (const auto& layout : layouts)
    {
        const std::string name = std::to_string(layout.width) + "x" + std::to_string(layout.height);
        SCOPED_TRACE(name);
        AdsSandboxScope scope(static_cast<float>(layout.width), static_cast<float>(layout.height));
        // Set after the scope is made, so that the built content is used and not the scope's own
        // temporary bundle.
        SetHouseBundleFolder(bundle.string());
        AdsAnswers answers = scope.Answers();
        // Ten frames make each one a tenth of the bar, which the sample positions further down
        // count on.
        answers.videoFrames = 10;
        scope.SetAnswers(answers);
        Linux::HeadlessGLContext context(layout.width, layout.height);
        // Skipping ends the whole test, not just this layout, as GTEST_SKIP returns from the test
        // body.
        if (!context.IsValid())
            GTEST_SKIP() << context.GetError();
        std::vector<uint8_t> rgba;
        auto draw = [&](const char* what) {
            glBindFramebuffer(GL_FRAMEBUFFER, context.GetFrameBuffer());
            // Blue matches none of the expected colours, so a spot that no panel drew cannot pass.
            glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            Linux::DrawOverlayPanels(layout.width, layout.height, static_cast<float>(layout.width),
                                     static_cast<float>(layout.height));
            // Inside the lambda, ASSERT leaves only the lambda; the caller goes on.
            ASSERT_TRUE(context.ReadPixels(rgba));
            if (written != nullptr)
            {
                const std::string path = std::string(written) + "/" + what + "_" + name + ".png";
                EXPECT_TRUE(Linux::WritePngRGBA(path, rgba.data(), layout.width, layout.height, nullptr)) << path;
            }
        };
        // Points of the view, one pixel each here.
        auto colour = [&](float x, float y) {
            // Four bytes a pixel, rows from the top, as the close mark is looked for at y = 2. At
            // 480 wide, the point 478, 2 starts at byte (2 * 480 + 478) * 4 = 5752.
            const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(layout.width) + static_cast<size_t>(x)) * 4;
            return std::vector<int>{rgba[at], rgba[at + 1], rgba[at + 2]};
        };
        // The picture (480 x 320) fills the height of these landscape views; its button's middle
        // stands 26 of its units above its foot, its edge 6 units below it.
        const float scale = std::min(static_cast<float>(layout.width) / 480.0f, static_cast<float>(layout.height) / 320.0f);
        const float middleX = static_cast<float>(layout.width) / 2.0f;
        // The picture is centred, so its foot is not always the foot of the view. At 1024 by 768
        // the scale is 1024 / 480, about 2.13, the picture is about 683 high and its foot lies
        // near 725; at 480 by 320 it is exactly 320.
        const float footY = (static_cast<float>(layout.height) + 320.0f * scale) / 2.0f;

        RewardedVideoClient::StartWithAppId("sandbox", "", nullptr);
        RewardedVideoClient::CacheInterstitial(RewardedVideoClient::c_defaultLocation);
        AdsSandboxScope::Pump(3);
        RewardedVideoClient::ShowInterstitial(RewardedVideoClient::c_defaultLocation);
        ASSERT_TRUE(RewardedVideoClient::IsShowingInterstitial());
        draw("interstitial");
        EXPECT_EQ(colour(middleX - 40.0f * scale, footY - 26.0f * scale), gold) << "the call to action";
        EXPECT_EQ(colour(static_cast<float>(layout.width) - 2.0f, 2.0f), closeGround) << "the close mark";
        // The interstitial has to be gone before the video is shown and drawn.
        RewardedVideoClient::CloseShown();

        // This video was asked for by StartWithAppId and arrived during the same pump as the
        // interstitial.
        ASSERT_TRUE(RewardedVideoClient::HasRewardedVideo(RewardedVideoClient::c_defaultLocation));
        RewardedVideoClient::ShowRewardedVideo(RewardedVideoClient::c_defaultLocation);
        // The bar runs a twentieth of the short side in from the sides and the foot.
        const float margin = static_cast<float>(std::min(layout.width, layout.height)) * 0.05f;
        // One point above the bar's lower edge. At 480 by 320 the margin is 16, so the row is 303
        // and the bar is 448 wide.
        const float barY = static_cast<float>(layout.height) - margin - 1.0f;
        const float barWidth = static_cast<float>(layout.width) - 2.0f * margin;
        // The frames are added to those already played: 0, then 5, then 9 of ten. The bar's end is
        // then at 0, 0.5 and 0.9, and the samples stand 0.05 to either side of it. A playedAt of
        // -1 skips the played side at the start, where there is none yet.
        const struct
        {
            const char* what;
            int frames;
            float playedAt, toComeAt;
        } moments[] = {{"video_start", 0, -1.0f, 0.02f}, {"video_middle", 5, 0.45f, 0.55f}, {"video_end", 4, 0.85f, 0.95f}};
        for (const auto& moment : moments)
        {
            SCOPED_TRACE(moment.what);
            AdsSandboxScope::Pump(moment.frames);
            ASSERT_TRUE(RewardedVideoClient::IsShowingVideo());
            draw(moment.what);
            if (moment.playedAt >= 0.0f)
            {
                EXPECT_EQ(colour(margin + barWidth * moment.playedAt, barY), played);
            }
            EXPECT_EQ(colour(margin + barWidth * moment.toComeAt, barY), track);
        }
        // The tenth frame ends the video.
        AdsSandboxScope::Pump();
        EXPECT_FALSE(RewardedVideoClient::IsShowingVideo()) << "ten frames played";
        // Done while this layout's GL context still exists; the next round makes a new one.
        Linux::ReleaseOverlayPanels(true);
    }
}
} // namespace
} // namespace Plinth
