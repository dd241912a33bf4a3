/*
 * Checks the link scans on plain strings, then native and interstitial ads through the running
 * service, with house ads from a sandbox and pictures from files or a local HTTP peer. The
 * fixture's callbacks write what they hear into a list of notes. A test sets the house ad, loads
 * the space, lets Settle run frames until no picture is pending, and compares the whole list, so a
 * missing, extra or repeated event fails it.
 */
#include "engine/platform/kits/ads/interstitial_controller.h"
#include "engine/platform/kits/store/store_product_view.h"
#include "engine/platform/linux/overlay_panels.h"
#include "engine/platform/linux/frame_capture.h"
#include "engine/services/native_ad.h"
#include "engine/services/providers/mopub/mopub_delegate.h"
#include "engine/services/providers/mopub/mopub_links.h"
#include "engine/services/providers/mopub/mopub_test_support.h"
#include "tests/peers/http_peer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace Plinth
{
namespace
{
using Kits::Ads::AdKind;
using Kits::Ads::AdsSandbox;
using Kits::Ads::HouseAd;
using Testing::AdsSandboxScope;
using Peers::HttpPeer;

// Each case gives a page and the link expected from it, null for none.
TEST(MoPubLinksTest, TheFirstCompleteLinkOnALineIsFound)
{
    struct Case
    {
        const char* html;
        const char* url;
    };
    // In the h.example case the closing tag is on the next line, so that link is passed over and
    // the scan goes on to i.example. The row of bare "<a" has no ">" at all: the first tag runs to
    // the end of the text and the scan stops there.
    const Case cases[] = {
        {R"(<a href="https://a.example/?x=1">go</a>)", "https://a.example/?x=1"},
        {R"(<p><a class="c" href="https://b.example/">x</a><a href="https://c.example/">y</a>)", "https://b.example/"},
        {R"(<a class="c" target="_blank" href="https://d.example/" id="z"><img src="i.png"></a>)", "https://d.example/"},
        // The tag needs something between "<a" and "href", and a closing "</a>" on its line.
        {R"(<ahref="https://e.example/">x</a>)", nullptr},
        {"<a href=\"https://f.example/\">x\n</a>", nullptr},
        {R"(<a href="https://g.example/">no end)", nullptr},
        {"<a href=\"https://h.example/\">x\n</a><a href=\"https://i.example/\">y</a>", "https://i.example/"},
        {"", nullptr},
        {"<a <a <a <a", nullptr},
    };
    for (const Case& c : cases)
    {
        std::string url;
        // The capture starts before the call because the no-match line is written during it, and
        // it must be ended before the next case starts another.
        testing::internal::CaptureStderr();
        EXPECT_EQ(MoPubLinks::GetURLFromHTMLContent(c.html, url), c.url != nullptr) << c.html;
        const std::string logged = testing::internal::GetCapturedStderr();
        if (c.url != nullptr)
        {
            EXPECT_EQ(url, c.url) << c.html;
        }
        // A page without a link says so, once, in the words the logs are searched for.
        const std::string line = "Error getting url from html content: no match found for regex - ";
        const size_t at = logged.find(line);
        // Checked both ways: the line must be there without a link and must not be there with one.
        EXPECT_EQ(at != std::string::npos, c.url == nullptr) << c.html << ": " << logged;
        if (at != std::string::npos)
        {
            EXPECT_EQ(logged.find(line, at + 1), std::string::npos) << logged;
        }
    }
    // Past the scanned size nothing is looked at.
    std::string url;
    // 65536 spaces fill the scanned size exactly, so the link starts at the first byte past it.
    std::string late(MoPubLinks::c_maxHtmlScan, ' ');
    late += R"(<a href="https://late.example/">x</a>)";
    EXPECT_FALSE(MoPubLinks::GetURLFromHTMLContent(late, url));
}

TEST(MoPubLinksTest, StoreIdsAreTheDigitsAfterIdAndQueriesSplitAtAmpersands)
{
    struct IdCase
    {
        const char* url;
        const char* id;
    };
    // In the second case "idea" and "id=7" are passed over because no digit follows the "id"
    // directly, and "id42" gives 42. The last two cases stand on either side of the limit: 20
    // digits are refused, 19 are taken.
    const IdCase ids[] = {
        {"https://itunes.apple.com/app/grave-runner/id123456789?mt=8", "123456789"},
        {"https://x.example/?idea=1&id=7&id42", "42"},
        {"https://x.example/id", nullptr},
        {"https://x.example/grave-runner/", nullptr},
        {"https://x.example/id12345678901234567890", nullptr},
        {"https://x.example/id1234567890123456789", "1234567890123456789"},
    };
    for (const IdCase& c : ids)
    {
        std::string id;
        EXPECT_EQ(MoPubLinks::GetAppStoreIDFromURL(c.url, id), c.id != nullptr) << c.url;
        if (c.id != nullptr)
        {
            EXPECT_EQ(id, c.id) << c.url;
        }
    }
    std::map<std::string, std::string> kept;
    MoPubLinks::ReadQueryParameters("https://x.example/?attributionTarget=t&amp;provider=p&content=c#f", false, kept);
    // Without decoding, the split at "&" leaves "amp;" at the front of the next key. The "#f" is
    // cut off before the split.
    EXPECT_EQ(kept, (std::map<std::string, std::string>{{"attributionTarget", "t"}, {"amp;provider", "p"},
                                                        {"content", "c"}}));
    std::map<std::string, std::string> decoded;
    MoPubLinks::ReadQueryParameters("https://x.example/?a=1&amp;b=2=3&flag", true, decoded);
    // With decoding, "&amp;" splits like a plain "&". The part "b=2=3" is cut at its first "="
    // only, and "flag" is dropped for having none.
    EXPECT_EQ(decoded, (std::map<std::string, std::string>{{"a", "1"}, {"b", "2=3"}}));
}

// Fixture with a started service that listens for the loaded and failed events of one native
// space.
class MoPubNativeTest : public Testing::MoPubTest
{
public:
    // Public because a test body is a class derived from this one, and there
    // &MoPubNativeTest::Clicked would not compile for a protected member.
    void Clicked(AdSpace*) { notes.push_back("clicked"); }

protected:
    void SetUp() override
    {
        Testing::MoPubTest::SetUp();
        m_service = StartMoPub(c_defaultConfig, false, true);
        // A fatal failure in SetUp keeps the test body from running, so the tests use m_service
        // without a check.
        ASSERT_NE(m_service, nullptr);
        m_service->RegisterAdEventCallback(m_alias, AD_EVENT_LOADED, AdEventCallback(this, &MoPubNativeTest::Loaded));
        m_service->RegisterAdEventCallback(m_alias, AD_EVENT_LOAD_FAILED,
                                           AdEventCallback(this, &MoPubNativeTest::Failed));
    }
    void TearDown() override
    {
        // The timeout is set for the whole process, not for this fixture, so a test that shortened
        // it must not leave it to the next one.
        SetMoPubImageTimeoutForTesting(0);
        Testing::MoPubTest::TearDown();
    }

    void Loaded(AdSpace* space)
    {
        // The cast holds because the callback is registered for the native alias alone.
        NativeAd* native = static_cast<NativeAd*>(space);
        // What a listener finds when it hears the ad is ready.
        notes.push_back("loaded main=" + std::to_string(native->GetElementTexture(AsciiString("mainimage")) != nullptr) +
                        " icon=" + std::to_string(native->GetElementTexture(AsciiString("iconimage")) != nullptr));
    }
    // Records the status as it stands during the event, which is not yet the one the space ends
    // with.
    void Failed(AdSpace* space) { notes.push_back("failed " + std::to_string(space->GetAdStatus())); }

    void SetNative(const std::string& main, const std::string& icon)
    {
        HouseAd ad = AdsSandboxScope::Ad("house-native", AdKind::Native, "https://www.corvane.example/n");
        ad.image = main;
        ad.icon = icon;
        // Replaces the whole list, so the next load can only be filled by this ad.
        AdsSandbox::Get().SetHouseAds({ad});
    }

    // Frames until nothing of the load is on its way, at most a few seconds' worth.
    void Settle()
    {
        // The ad has to be answered before its pictures are asked for; until then nothing is
        // pending and the wait below would end at once.
        for (int frame = 0; frame < 3; ++frame)
        {
            AdsSandboxScope::Pump();
            m_service->Update();
        }
        MoPubDelegate& delegate = MoPubImpl::Get().GetDelegate();
        // 400 rounds of 10 ms give about four seconds. Running out is no failure here: the
        // caller's checks on the notes show it.
        for (int frame = 0; frame < 400 && delegate.HasPendingImages(); ++frame)
        {
            // Pictures are fetched and decoded in real time on other threads, so the frames must
            // let time pass; each Update then drains what has arrived.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            m_service->Update();
        }
    }

    // Has the sandbox write a real picture and reads the file back, so the peer can serve its
    // bytes. The file name holds only the width, so a second call with the same width overwrites
    // the first file.
    std::string PngBytes(int width, int height)
    {
        const std::string name = "tmp" + std::to_string(width) + ".png";
        m_ads.WritePicture(name.c_str(), width, height, 10, 20, 30);
        std::ifstream in(m_ads.Folder() / "bundle" / "ads" / name, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    const AsciiString m_alias{"NATIVE_AD"};
    MoPubAdvertisingService* m_service = nullptr;
    // What the callbacks heard, in order.
    std::vector<std::string> notes;
};

TEST_F(MoPubNativeTest, TheAdIsReadyOnceEveryImageIsAttached)
{
    SetNative(m_ads.WritePicture("main.png", 8, 4, 1, 2, 3), m_ads.WritePicture("icon.png", 2, 2, 4, 5, 6));
    m_service->LoadAd(m_alias);
    Settle();
    // One note with both textures present: the event must wait for the second picture and must not
    // come once for each.
    EXPECT_EQ(notes, std::vector<std::string>{"loaded main=1 icon=1"});
    EXPECT_TRUE(m_service->IsNativeAdReady(m_alias));
}

TEST_F(MoPubNativeTest, AFailedImageFailsTheLoadOnce)
{
    // Both pictures fail in the same load, and the second failure must not raise a second event.
    SetNative("house:ads/missing.png", "house:ads/../outside.png");
    m_service->LoadAd(m_alias);
    Settle();
    // The event comes first, then the status.
    EXPECT_EQ(notes, std::vector<std::string>{"failed 1"});
    EXPECT_EQ(m_service->GetAdSpace(m_alias)->GetAdStatus(), AD_STATUS_LOAD_FAILED);
    EXPECT_FALSE(MoPubImpl::Get().GetDelegate().HasPendingImages()) << "nothing waits for ever";
}

TEST_F(MoPubNativeTest, AnEarlierLoadsImagesDoNotCountDownTheNextLoad)
{
    SetNative(m_ads.WritePicture("main.png", 8, 4, 1, 2, 3), m_ads.WritePicture("icon.png", 2, 2, 4, 5, 6));
    m_service->LoadAd(m_alias);
    // Pumps the sandbox without updating the service, so this test drains no result of the first
    // load before the second begins.
    AdsSandboxScope::Pump(3);
    // The first load's pictures are on their way when the space loads again.
    m_service->LoadAd(m_alias);
    Settle();
    // Were late pictures of the first load counted for the second, the event could come with a
    // texture still absent, or come twice.
    EXPECT_EQ(notes, std::vector<std::string>{"loaded main=1 icon=1"});
}

TEST_F(MoPubNativeTest, EachPeerFaultFailsTheLoad)
{
    HttpPeer peer;
    const std::string png = PngBytes(4, 4);
    std::string huge = png;
    // The header claims 5000 x 5000: refused before anything is decoded.
    const unsigned char side[4] = {0x00, 0x00, 0x13, 0x88};
    // A PNG starts with 8 bytes of signature, then 4 of length and 4 of chunk type, so the width
    // is at byte 16 and the height at byte 20, high byte first. 0x1388 is 5000, over the 4096
    // limit for a side.
    huge.replace(16, 4, reinterpret_cast<const char*>(side), 4);
    huge.replace(20, 4, reinterpret_cast<const char*>(side), 4);
    peer.SetFile("/good.png", png, "image/png");
    peer.SetFile("/cut.png", png, "image/png");
    peer.SetFault("/cut.png", HttpPeer::Fault::Cut);
    peer.SetFault("/missing.png", HttpPeer::Fault::Status, 404);
    peer.SetFile("/stall.png", png, "image/png");
    peer.SetFault("/stall.png", HttpPeer::Fault::Stall);
    peer.SetFile("/reset.png", png, "image/png");
    peer.SetFault("/reset.png", HttpPeer::Fault::Reset);
    peer.SetFile("/text.png", "not a picture", "text/plain");
    peer.SetFile("/huge.png", huge, "image/png");
    // The stalled picture must give up within the four seconds or so that Settle waits.
    SetMoPubImageTimeoutForTesting(1);

    // A load with two good pictures goes first, so that the failures below can be put down to the
    // faults and not to the peer.
    SetNative(peer.Url("/good.png"), peer.Url("/good.png"));
    m_service->LoadAd(m_alias);
    Settle();
    ASSERT_EQ(notes, std::vector<std::string>{"loaded main=1 icon=1"}) << "the peer serves pictures";

    for (const char* path : {"/cut.png", "/missing.png", "/stall.png", "/reset.png", "/text.png", "/huge.png"})
    {
        SCOPED_TRACE(path);
        // All six paths share one service and one list, so the notes of the last load must go
        // first.
        notes.clear();
        // The main picture stays good and only the icon is at fault: one failed picture is enough
        // to fail the load.
        SetNative(peer.Url("/good.png"), peer.Url(path));
        m_service->LoadAd(m_alias);
        Settle();
        EXPECT_EQ(notes, std::vector<std::string>{"failed 1"});
        EXPECT_EQ(m_service->GetAdSpace(m_alias)->GetAdStatus(), AD_STATUS_LOAD_FAILED);
    }
}

// Also shows that the interstitial's link parameters are read without decoding "&amp;".
TEST_F(MoPubNativeTest, TwoInterstitialLinksReportOneClickAndAmpersandEntitiesStay)
{
    HouseAd ad = AdsSandboxScope::Ad("house-interstitial", AdKind::Interstitial,
                                     "https://www.corvane.example/grave-runner/?attributionTarget=run&provider=house&content=full");
    HouseAd entities = ad;
    entities.unit = "house-interstitial";
    AdsSandbox::Get().SetHouseAds({ad});
    const AsciiString full("FULLSCREEN_SPACE");
    m_service->LoadAd(full);
    AdsSandboxScope::Pump(3);
    m_service->ShowAd(full);
    Kits::Ads::InterstitialController* shown = MoPubImpl::Get().GetDelegate().GetInterstitial();
    ASSERT_NE(shown, nullptr);
    shown->FollowLink();
    shown->FollowLink();
    ASSERT_NE(m_analytics, nullptr);
    // Two links were followed but one report is expected. It is made of the attributionTarget, the
    // provider, the kind of ad and the content, here "run", "house", "interstitial" and "full".
    EXPECT_EQ(m_analytics->clicks, std::vector<std::string>{"run house interstitial full"});
    // The first ad is closed before the same space loads again.
    shown->Close();

    entities.link = "https://www.corvane.example/grave-runner/?attributionTarget=run&amp;provider=house&amp;content=x";
    AdsSandbox::Get().SetHouseAds({entities});
    m_service->LoadAd(full);
    AdsSandboxScope::Pump(3);
    // This ad is loaded but not shown, so the parameters must be there from the load on.
    const auto& params = MoPubImpl::Get().GetDelegate().GetInterstitialURLParams();
    EXPECT_EQ(params.count("amp;provider"), 1u);
}
// The choice hangs on the link: "id123456789" holds a store id and brings up the product page,
// while the other link has no "id" with digits after it and is opened as a URL.
TEST_F(MoPubNativeTest, AStoreLinkOpensTheProductPageAndAnyOtherTheURL)
{
    struct Case
    {
        const char* link;
        bool page;
    };
    for (const Case& c : {Case{"https://www.corvane.example/grave-runner/id123456789", true},
                          Case{"https://www.corvane.example/grave-runner/", false}})
    {
        SCOPED_TRACE(c.link);
        std::vector<std::string> clicks;
        HouseAd ad = AdsSandboxScope::Ad("house-native", AdKind::Native, c.link);
        AdsSandbox::Get().SetHouseAds({ad});
        m_service->LoadAd(m_alias);
        Settle();
        // Drops the note of the load, so that only a click can be in the list.
        notes.clear();
        m_service->RegisterAdEventCallback(m_alias, AD_EVENT_CLICKED, AdEventCallback(static_cast<MoPubNativeTest*>(this), &MoPubNativeTest::Clicked));
        // Pages and opened URLs are compared with the counts before the click, since the second
        // case runs after the first in the same sandbox.
        const int pages = Kits::StoreProductView::GetPresentedCount();
        const size_t opened = m_ads.OpenedUrls(0).size();
        m_service->OpenNativeAdURL(m_alias);
        AdsSandboxScope::Pump(2);
        // Taken off in each round; otherwise the second round would register the same callback
        // again.
        m_service->RemoveAdEventCallback(m_alias, AD_EVENT_CLICKED, AdEventCallback(static_cast<MoPubNativeTest*>(this), &MoPubNativeTest::Clicked));
        EXPECT_EQ(Kits::StoreProductView::GetPresentedCount() - pages, c.page ? 1 : 0);
        if (c.page)
        {
            // The player closes the page, a touch down and up on it, and the kit lets it go.
            Linux::HandleOverlayTouch(1, Linux::Touch::Phase::Began, 240, 160);
            Linux::HandleOverlayTouch(1, Linux::Touch::Phase::Ended, 240, 160);
            AdsSandboxScope::Pump(2);
            // The count is of pages now on screen, so closing the page brings it back to where it
            // was.
            EXPECT_EQ(Kits::StoreProductView::GetPresentedCount(), pages);
        }
        // The clicked event is expected for the product page only.
        EXPECT_EQ(notes, c.page ? std::vector<std::string>{"clicked"} : std::vector<std::string>{});
        const std::vector<std::string> urls = m_ads.OpenedUrls(opened + (c.page ? 0 : 1));
        // The product page must open no URL, the other link exactly one.
        EXPECT_EQ(urls.size(), opened + (c.page ? 0 : 1));
        // A failed EXPECT does not stop the test, and back() on an empty vector is undefined.
        if (!c.page && !urls.empty())
        {
            EXPECT_EQ(urls.back(), c.link);
        }
    }
}
} // namespace
} // namespace Plinth
