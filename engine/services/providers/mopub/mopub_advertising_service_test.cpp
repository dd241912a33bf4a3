/*
 * Runs the service against the ads sandbox, from configuration text down to events, log lines,
 * banner views and texture bytes. Each test starts the provider, sets the house ads, issues calls
 * by alias and pumps the sandbox, since an ad's answer arrives during pumping and not inside the
 * load call. Events are noted together with the space's status, so the tests can check the order
 * in which the two change. The banner tests share a fixture that has a banner loaded before the
 * test body begins.
 */
#include "engine/services/providers/mopub/mopub_advertising_service.h"

#include "engine/platform/kits/ads/banner_view.h"
#include "engine/platform/linux/overlay_panels.h"
#include "engine/services/native_ad.h"
#include "engine/services/providers/mopub/mopub_delegate.h"
#include "engine/services/providers/mopub/mopub_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Plinth
{
namespace
{
using Kits::Ads::AdKind;
using Kits::Ads::AdsSandbox;
using Testing::AdsSandboxScope;

// Notes "EVENT STATUS" for every event of the space, the status as it stands when the event fires.
struct EventNote
{
    // Borrowed from the test, so the vector has to live for as long as the events can fire.
    std::vector<std::string>* notes;
    int event;
    void operator()(AdSpace* space) const
    {
        // Numbers keep the expectations short. In "0 6" the 0 is AD_EVENT_SHOWN and the 6 is
        // AD_STATUS_SHOWN, as ShowNativeAd sets one and fires the other; in "5 5" a load has
        // arrived and the status is AD_STATUS_READY.
        notes->push_back(std::to_string(event) + " " + std::to_string(space->GetAdStatus()));
    }
};

void Listen(IAdvertisingService& service, const char* alias, std::vector<std::string>& notes)
{
    // Listens to seven events and not just the expected ones, so an event too many shows up as an
    // extra note and fails the comparison of the whole vector.
    for (int event : {0, 1, 2, 3, 4, 5, 6})
        service.RegisterAdEventCallback(AsciiString(alias), static_cast<AdEvent>(event),
                                        AdEventCallback(EventNote{&notes, event}, &EventNote::operator()));
}

class MoPubServiceTest : public Testing::MoPubTest
{
};

TEST_F(MoPubServiceTest, TheConfigurationMakesSpacesAndTheFirstOfAnAliasStays)
{
    // Of the six spaces two survive. The second "A" finds its alias taken, NO_SIZE fails to build,
    // "video" is no known type, and one native has no alias; the banner "A" and the full-screen
    // "F" remain.
    MoPubAdvertisingService* service = StartMoPub(
        "<provider><IAdvertisingService><settingsObjectName value=\"ads\"/>"
        "<adSpaceAlias type=\"banner\" alias=\"A\" value=\"first\" width=\"320\" height=\"50\"/>"
        "<adSpaceAlias type=\"native\" alias=\"A\" value=\"second\"/>"
        "<adSpaceAlias type=\"banner\" alias=\"NO_SIZE\" value=\"x\"/>"
        "<adSpaceAlias type=\"video\" alias=\"V\" value=\"v\"/>"
        "<adSpaceAlias type=\"native\" value=\"no-alias\"/>"
        "<adSpaceAlias type=\"fullscreen\" alias=\"F\" value=\"f\"/>"
        "<customData id=\"ITUNES_APP_ID\" value=\"1\"/><customData id=\"ITUNES_APP_ID\" value=\"2\"/>"
        "</IAdvertisingService></provider>");
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->GetAdType(AsciiString("A")), AD_TYPE_BANNER);
    EXPECT_STREQ(service->GetAdSpace(AsciiString("A"))->GetSpaceID()._GetPtr(), "first");
    EXPECT_EQ(service->GetBannerAdSize(AsciiString("A")), AdPair(320, 50));
    // "F" exists but is no banner, so the answer is the zero size of a missing space.
    EXPECT_EQ(service->GetBannerAdSize(AsciiString("F")), AdPair(0, 0));
    EXPECT_FALSE(service->HasAdSpace(AsciiString("NO_SIZE"))) << "a banner without a size is not kept";
    EXPECT_FALSE(service->HasAdSpace(AsciiString("V")));
    EXPECT_EQ(service->GetAvailableAdSpaces().size(), 2u);
    // The alias is known, yet the space is a banner: the typed lookup answers null and does not
    // cast it to the wrong class.
    EXPECT_EQ(service->GetNativeAd(AsciiString("A")), nullptr);
    EXPECT_EQ(service->GetAdType(AsciiString("nobody")), AD_TYPE_NONE);
    // Custom data follow the opposite rule to aliases: the later of two equal ids stands.
    EXPECT_STREQ(service->GetCustomData("ITUNES_APP_ID"), "2");
    EXPECT_EQ(MoPubImpl::Get().GetSettingsObjectName(), "ads");
    // The conversion is reported with the value that stands after the whole element has been read,
    // so the report has to come after ReadConfiguration's loop.
    EXPECT_TRUE(Kits::Ads::ConversionTracker::SharedConversionTracker().HasReported("2"));
}

TEST_F(MoPubServiceTest, WithoutItsElementTheProviderFails)
{
    // The provider is there but has no element for the advertising interface, which makes
    // Initialise return false. The second check shows that a failed service is not left
    // registered.
    EXPECT_EQ(StartMoPub("<provider><IAnalyticsService/></provider>"), nullptr);
    EXPECT_EQ(Manager().GetServiceAggregate<IAdvertisingService>(), nullptr);
}

TEST_F(MoPubServiceTest, SettingsEntriesReplaceSpacesAndTheReplacedStaysValidForItsHolders)
{
    MoPubAdvertisingService* service = StartMoPub(c_defaultConfig, true);
    ASSERT_NE(service, nullptr);
    ASSERT_NE(m_settings, nullptr);
    AdsSandbox::Get().SetHouseAds({AdsSandboxScope::Ad("house-interstitial", AdKind::Interstitial)});
    // Kept across the replacement on purpose: the last check reads through this pointer, which
    // works because a replaced space is retired and not deleted.
    AdSpace* old = service->GetAdSpace(AsciiString("FULLSCREEN_SPACE"));
    std::vector<std::string> notes;
    Listen(*service, "FULLSCREEN_SPACE", notes);
    // Loaded but not pumped, so the request is still open when the settings change below.
    service->LoadAd(AsciiString("FULLSCREEN_SPACE"));

    // These three conditions carry the change to the service: PostInit needs the aggregate to
    // register, OnAdSpacesSettings needs the single service to read from, and one callback means
    // it registered exactly once. If one fails, the test stops here and not at a puzzling check
    // later.
    ASSERT_NE(Manager().GetServiceAggregate<ISettingService>(), nullptr);
    ASSERT_EQ(Manager().GetService<ISettingService>(nullptr), m_settings);
    ASSERT_EQ(m_settings->GetCallbackCount(), 1u);
    // Each bad entry stops at a different point: NO_TYPE at the missing word, VIDEO at the type
    // test, and NO_ID inside CreateFromEntry. None of them may keep the first entry from being
    // applied.
    m_settings->Change(R"({"mopub": {"adSpaces": {
        "FULLSCREEN_SPACE": {"type": "native", "id": "n2"},
        "NO_TYPE": {"id": "x"}, "NO_ID": {"type": "banner"}, "VIDEO": {"type": "video", "id": "v"}}}})");
    AdSpace* now = service->GetAdSpace(AsciiString("FULLSCREEN_SPACE"));
    ASSERT_NE(now, old);
    EXPECT_EQ(now->GetAdType(), AD_TYPE_NATIVE);
    EXPECT_STREQ(now->GetSpaceID()._GetPtr(), "n2");
    EXPECT_FALSE(service->HasAdSpace(AsciiString("NO_TYPE")));
    EXPECT_FALSE(service->HasAdSpace(AsciiString("NO_ID")));
    EXPECT_FALSE(service->HasAdSpace(AsciiString("VIDEO")));
    // One space was replaced, so one is retired; the refused entries add nothing to the count.
    EXPECT_EQ(MoPubImpl::Get().GetRetiredCount(), 1u);

    // The interstitial in flight still reports into the space it was loaded for.
    AdsSandboxScope::Pump(3);
    // The listeners were registered on the old space, and the single "5 5" shows the answer went
    // there although the alias now names a native ad.
    EXPECT_EQ(notes, std::vector<std::string>{"5 5"});
    EXPECT_EQ(old->GetAdStatus(), AD_STATUS_READY);
}

TEST_F(MoPubServiceTest, ANativeLoadIsLoadingBeforeItsRequestAndAShowIsShownAfterItsImpression)
{
    MoPubAdvertisingService* service = StartMoPub();
    ASSERT_NE(service, nullptr);
    AdsSandbox::Get().SetHouseAds({AdsSandboxScope::Ad("house-native", AdKind::Native, "https://x.example/n")});
    std::vector<std::string> notes;
    Listen(*service, "NATIVE_AD", notes);
    service->LoadAd(AsciiString("NATIVE_AD"));
    // Read before any pumping, so this is the status LoadNativeAd set itself and not one that came
    // with the answer.
    EXPECT_EQ(service->GetAdSpace(AsciiString("NATIVE_AD"))->GetAdStatus(), AD_STATUS_LOADING);
    EXPECT_EQ(AdsSandboxScope::LogLines(), std::vector<std::string>{"native house-native request"});
    AdsSandboxScope::Pump(3);
    // Texts only: nothing to wait for.
    EXPECT_TRUE(service->IsNativeAdReady(AsciiString("NATIVE_AD")));
    EXPECT_STREQ(service->GetNativeAd(AsciiString("NATIVE_AD"))->GetProperty(AsciiString("title"))._GetPtr(),
                 "A title");
    service->ShowNativeAd(AsciiString("NATIVE_AD"));
    // The 6 beside event 0 proves the order in ShowNativeAd: had the event been fired before the
    // status was set, the note would read "0 5".
    EXPECT_EQ(notes, (std::vector<std::string>{"5 5", "0 6"}));
    const std::vector<std::string> lines = AdsSandboxScope::LogLines();
    // The impression is the last line logged, so showing the ad has reached the sandbox and not
    // just the listeners.
    EXPECT_EQ(lines.back(), "native house-native impression");
}

TEST_F(MoPubServiceTest, AnEarlyShowClosesAtOnceAndALoadedInterstitialIsReady)
{
    MoPubAdvertisingService* service = StartMoPub();
    ASSERT_NE(service, nullptr);
    AdsSandbox::Get().SetHouseAds({AdsSandboxScope::Ad("house-interstitial", AdKind::Interstitial)});
    std::vector<std::string> notes;
    Listen(*service, "FULLSCREEN_SPACE", notes);
    service->LoadAd(AsciiString("FULLSCREEN_SPACE"));
    // There has been no pumping since the load, so nothing is ready to show. The listeners get
    // event 1, the closing, at once, so a game waiting for the ad to end is not left waiting.
    service->ShowAd(AsciiString("FULLSCREEN_SPACE"));
    EXPECT_EQ(notes, std::vector<std::string>{"1 0"});
    EXPECT_FALSE(service->IsFullscreenAdLoaded());

    // The early show must not block the space: the same alias can be loaded again and now becomes
    // ready.
    service->LoadAd(AsciiString("FULLSCREEN_SPACE"));
    AdsSandboxScope::Pump(3);
    EXPECT_TRUE(service->IsFullscreenAdLoaded());
    service->ShowAd(AsciiString("FULLSCREEN_SPACE"));
    EXPECT_TRUE(MoPubImpl::Get().GetDelegate().GetInterstitial()->IsShown());
    // Stands for the player closing the ad, which is what fires the second event 1.
    MoPubImpl::Get().GetDelegate().GetInterstitial()->Close();
    // No event 0 stands between "5 5" and "1 5": here an interstitial reports its arrival and its
    // closing, but not its showing. The closing leaves the status at 5.
    EXPECT_EQ(notes, (std::vector<std::string>{"1 0", "5 5", "1 5"}));
    // The delegate lets go of a closed interstitial, so the next one needs a new load.
    EXPECT_EQ(MoPubImpl::Get().GetDelegate().GetInterstitial(), nullptr);
}

class MoPubBannerTest : public Testing::MoPubTest
{
protected:
    // The provider with the house banner loaded, over a landscape viewport of the screen's size.
    MoPubAdvertisingService* StartBanner()
    {
        MoPubAdvertisingService* service = StartMoPub(c_defaultConfig, false, true);
        HouseAd ad = AdsSandboxScope::Ad("house-banner", AdKind::Banner,
                                         "https://www.corvane.example/grave-runner/?attributionTarget=menu&amp;provider=house&amp;content=banner");
        // A picture of 320 by 50 pixels in one colour. The middle value, 200, is what the texture
        // test expects at byte 1 of the buffer.
        ad.image = m_ads.WritePicture("banner.png", 320, 50, 30, 200, 90);
        AdsSandbox::Get().SetHouseAds({ad});
        if (service != nullptr)
        {
            // With the viewport as large as the screen, positions map one to one: a banner centred
            // at (284, 300) can be tapped at that same point.
            service->SetViewportBounds(0, 0, 568, 320);
            service->LoadBannerAd(m_alias);
            AdsSandboxScope::Pump(3);
        }
        return service;
    }
    using HouseAd = Kits::Ads::HouseAd;
    // The alias names the space, while the space's id is "house-banner". That is why the tests
    // call the service with one and look up units and textures with the other.
    const AsciiString m_alias{"MENU_BANNER"};
};

TEST_F(MoPubBannerTest, PlacingFollowsTheViewportAndAShownBannerStaysUntilMoved)
{
    // The screen is upright, 320 by 568, while the viewport set below is wider than high, so the
    // mapping has to swap the sides.
    Kits::Device::SetScreenSizeForTesting(320.0f, 568.0f);
    MoPubAdvertisingService* service = StartBanner();
    ASSERT_NE(service, nullptr);
    const AsciiString& alias = m_alias;
    service->SetViewportBounds(0, 0, 1024, 768);
    ASSERT_TRUE(service->IsBannerAdLoaded(alias));
    service->ShowBannerAd(alias, 512, 100, true, 320, 50);
    CustomAdUnit* unit = MoPubImpl::Get().GetDelegate().FindBanner(AsciiString("house-banner"));
    ASSERT_NE(unit, nullptr);
    // The viewport is landscape: its width maps onto the screen's longer side.
    EXPECT_FLOAT_EQ(unit->m_view->GetCenterX(), 284.0f);
    // Worked through: x is 512 * 568 / 1024 = 284, and y is 100 * 320 / 768, about 41.7. Being
    // centred, the point is the middle of the banner and not its corner.
    EXPECT_FLOAT_EQ(unit->m_view->GetCenterY(), 100.0f * 320.0f / 768.0f);
    service->ShowBannerAd(alias, 0, 0, true, 320, 50);
    EXPECT_FLOAT_EQ(unit->m_view->GetCenterX(), 284.0f) << "showing a shown banner does not move it";
    // Not centred this time, so the point is the corner and the frame is compared in place of the
    // centre.
    service->MoveBannerAd(alias, 0, 0, false);
    EXPECT_FLOAT_EQ(unit->m_view->GetFrameX(), 0.0f);
    EXPECT_FLOAT_EQ(unit->m_view->GetFrameY(), 0.0f);

    // An empty viewport would divide by zero: the banner stays where it was.
    service->SetViewportBounds(0, 0, 0, 768);
    service->MoveBannerAd(alias, 512, 100, true);
    EXPECT_FLOAT_EQ(unit->m_view->GetFrameX(), 0.0f);
    // The scale is checked beside the position, as a division by the empty width could spoil one
    // and leave the other alone.
    EXPECT_TRUE(std::isfinite(unit->m_view->GetScaleX()));
}

TEST_F(MoPubBannerTest, ASeeThroughBannerStillTakesTheTapAndReportsOneClick)
{
    MoPubAdvertisingService* service = StartBanner();
    ASSERT_NE(service, nullptr);
    const AsciiString& alias = m_alias;
    service->ShowBannerAd(alias, 284, 300, true, 1.0f);
    // Made fully transparent before the touch, so a hit test that passed over invisible views
    // would fail below.
    service->SetBannerAdOpacity(alias, 0.0f);
    CustomAdUnit* unit = MoPubImpl::Get().GetDelegate().FindBanner(AsciiString("house-banner"));
    ASSERT_NE(unit, nullptr);
    // The banner's "&amp;" separators are read as "&".
    EXPECT_EQ(unit->m_trackingParameters,
              (std::map<std::string, std::string>{{"attributionTarget", "menu"}, {"provider", "house"},
                                                  {"content", "banner"}}));
    // A tap is a touch that begins and ends with the same id, 7, at the same point, here the
    // middle of the banner.
    ASSERT_TRUE(Linux::HandleOverlayTouch(7, Linux::Touch::Began, 284.0f, 300.0f));
    ASSERT_TRUE(Linux::HandleOverlayTouch(7, Linux::Touch::Ended, 284.0f, 300.0f));
    EXPECT_EQ(m_ads.OpenedUrls(1).size(), 1u);
    ASSERT_NE(m_analytics, nullptr);
    // One tap gives one click in the analytics. Its words "menu", "house" and "banner" come from
    // the three parameters checked above.
    EXPECT_EQ(m_analytics->clicks, std::vector<std::string>{"menu house interstitial banner"});
}

TEST_F(MoPubBannerTest, TexturesAreKeyedByTheSpaceIdAndAHiddenBannerKeepsItsPicture)
{
    MoPubAdvertisingService* service = StartBanner();
    ASSERT_NE(service, nullptr);
    const AsciiString& alias = m_alias;
    // Asked for before the banner has been shown, which makes a texture entry without a picture of
    // the banner in it.
    SmartPtr<Texture> hidden = service->GetAdAsTexture(alias);
    if (hidden == nullptr)
        GTEST_SKIP() << "no texture can be made here";
    CustomAdUnit* unit = MoPubImpl::Get().GetDelegate().FindBanner(AsciiString("house-banner"));
    ASSERT_NE(unit, nullptr);
    EXPECT_FALSE(unit->m_textureReadyToUpload) << "a banner not shown is not snapshotted";
    EXPECT_NE(MoPubImpl::Get().FindTexture(AsciiString("house-banner")), nullptr) << "the alias maps to the id";
    service->HideBannerAd(alias);
    // Counts the cached entries. The handle held above keeps its texture but does not keep the
    // entry.
    EXPECT_EQ(MoPubImpl::Get().GetTextureCount(), 0u);

    service->LoadBannerAd(alias);
    AdsSandboxScope::Pump(3);
    service->ShowBannerAd(alias, 284, 300, true, 1.0f);
    SmartPtr<Texture> shown = service->GetAdAsTexture(alias);
    // Looked up again, since hiding and loading may have put another unit in the place of the
    // earlier one.
    unit = MoPubImpl::Get().GetDelegate().FindBanner(AsciiString("house-banner"));
    ASSERT_NE(unit, nullptr);
    // Four bytes a pixel: 320 * 50 * 4 = 64000, which also shows that the banner was drawn at its
    // own size.
    ASSERT_EQ(unit->m_textureBuffer.size(), 320u * 50u * 4u) << "the first call drew the banner";
    EXPECT_EQ(unit->m_textureBuffer[1], 200);
    // The address is kept to show that the refresh writes into the same memory; a buffer made anew
    // at each round would most likely move.
    const uint8_t* before = unit->m_textureBuffer.data();
    // The refresh: every 45th update draws, the next 45th uploads, into the same buffer.
    for (int update = 0; update < MoPubImpl::c_refreshEvery * 2; ++update)
        service->Update();
    EXPECT_EQ(unit->m_textureBuffer.data(), before);
    // After two full rounds nothing is left waiting, whether the picture was uploaded or found
    // unchanged.
    EXPECT_FALSE(unit->m_textureReadyToUpload);
    // The upload keeps the size it gave the texture, so the next one at that size refills its
    // pixels rather than making the texture again.
    const MoPubAdTexture* entry = MoPubImpl::Get().FindTexture(AsciiString("house-banner"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->m_width, 320);
    EXPECT_EQ(entry->m_height, 50);
}

// The refresh uploads only a picture the texture does not show yet: the menu's steady frames hold a
// banner that never changes, and each upload makes the texture again, which allocates.
TEST_F(MoPubBannerTest, TheRefreshUploadsOnlyAPictureTheTextureDoesNotShow)
{
    MoPubAdvertisingService* service = StartBanner();
    ASSERT_NE(service, nullptr);
    const AsciiString& alias = m_alias;
    service->ShowBannerAd(alias, 284, 300, true, 1.0f);
    SmartPtr<Texture> shown = service->GetAdAsTexture(alias);
    if (shown == nullptr)
        GTEST_SKIP() << "no texture can be made here";
    CustomAdUnit* unit = MoPubImpl::Get().GetDelegate().FindBanner(AsciiString("house-banner"));
    ASSERT_NE(unit, nullptr);
    ASSERT_EQ(unit->m_textureBuffer.size(), 320u * 50u * 4u);
    // A copy and not a reference, because the test changes the buffer itself and needs the true
    // picture to compare with.
    const std::vector<uint8_t> uploaded = unit->m_textureBuffer;
    struct Case
    {
        const char* what;
        // Whether the buffer is altered before the first round, so that it no longer matches what
        // the banner draws.
        bool differs;
        // Whether the upload flag has to be up after the first round.
        bool uploads;
    };
    // The order matters, as the rows share one banner. The third row passes if the second has put
    // the true picture back and uploaded it; a flag or byte left over from that row would show up
    // here.
    const Case cases[] = {{"the same picture", false, false},
                          {"a picture the texture does not show", true, true},
                          {"the same picture again", false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // What the texture was last given, changed as if the banner had drawn something else then.
        if (c.differs)
            unit->m_textureBuffer[1] = static_cast<uint8_t>(unit->m_textureBuffer[1] ^ 0xff);
        // The first round draws and compares. For the altered row, byte 1 went from 200 to 55 (200
        // ^ 0xff), so the drawn picture differs and the flag goes up; for the others the bytes
        // agree and it stays down.
        for (int update = 0; update < MoPubImpl::c_refreshEvery; ++update)
            service->Update();
        EXPECT_EQ(unit->m_textureReadyToUpload, c.uploads);
        // Holds in each row: the drawing has written 200 back over the altered byte, so the upload
        // carries the banner's real picture.
        EXPECT_EQ(unit->m_textureBuffer, uploaded) << "the buffer holds the banner as it stands";
        // The upload, when one is due.
        for (int update = 0; update < MoPubImpl::c_refreshEvery; ++update)
            service->Update();
        // The second round has done the upload and lowered the flag, which gives the next row a
        // clean start.
        EXPECT_FALSE(unit->m_textureReadyToUpload);
    }
}
} // namespace
} // namespace Plinth
