/*
 * Runs NativeAdScreen against a recording advertising service, an HTTP peer that plays the
 * promotion server and an opener that notes addresses instead of launching them. The fixture
 * builds the widgets the screen looks up by name, binds the screen to them and names the ad space.
 * Tests then call the screen's handlers directly and compare three records: the service's trace,
 * the menu's calls and the completion file on disk. Requests advance only while a test calls
 * Update. The last three tests need no fixture, as they check static functions.
 */
#include "game/economy/native_ad_screen.h"

#include "engine/core/file.h"
#include "engine/core/file_manager.h"
#include "engine/core/string_hash.h"
#include "engine/platform/linux/open_url.h"
#include "engine/platform/linux/url_opener_test_support.h"
#include "engine/services/ad_test_support.h"
#include "engine/services/native_ad.h"
#include "engine/services/services_test_support.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/lattice_project_configuration.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/builtin_components.h"
#include "engine/ui/widgets/component_button.h"
#include "engine/ui/widgets/component_screen_widget.h"
#include "engine/ui/widgets/component_text.h"
#include "engine/ui/widgets/component_texture.h"
#include "engine/ui/widgets/component_trigger.h"
#include "tests/peers/http_peer.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

using namespace Plinth;

namespace
{
constexpr const char* c_provider = "Provider_TestAds";

// An advertising service holding the native ad "NATIVE_AD": ready unless told otherwise, its event
// registrations put on the ad itself as a real service's are, every native-ad call recorded.
class NativeAdService : public Testing::RecordingAdvertisingService
{
public:
    NativeAdService() : RecordingAdvertisingService(c_provider)
    {
        // The map points at the member below, so lookups by name and the tests' direct use of the
        // ad reach the same object.
        m_spaces[AsciiString(NativeAdScreen::c_placement)] = &ad;
        m_adReady = true;
        m_quiet = true;
    }
    // Each override only writes a line such as "load NATIVE_AD" to the shared trace, so tests can
    // compare calls and their order as plain text.
    void LoadNativeAd(const AsciiString& name) override { Testing::Record(std::string("load ") + name._GetPtr()); }
    void ShowNativeAd(const AsciiString& name) override { Testing::Record(std::string("show ") + name._GetPtr()); }
    void HideNativeAd(const AsciiString& name) override { Testing::Record(std::string("hide ") + name._GetPtr()); }
    void ClickNativeAd(const AsciiString& name) override { Testing::Record(std::string("click ") + name._GetPtr()); }
    void OpenNativeAdURL(const AsciiString& name) override { Testing::Record(std::string("open ") + name._GetPtr()); }
    void RegisterAdEventCallback(const AsciiString& name, AdEvent event, AdEventCallback callback) override
    {
        // A name with no space is passed over. The screen is bound before it is given a placement,
        // so registrations may come under an empty name.
        if (AdSpace* space = GetAdSpace(name))
            space->RegisterAdEventCallback(event, callback);
    }
    void RemoveAdEventCallback(const AsciiString& name, AdEvent event, AdEventCallback callback) override
    {
        if (AdSpace* space = GetAdSpace(name))
            space->RemoveAdEventCallback(event, callback);
    }

    NativeAd ad{AsciiString(NativeAdScreen::c_placement), AsciiString("native-space")};
};

// The calls of the trace that are the native ad's.
std::vector<std::string> AdCalls()
{
    std::vector<std::string> calls;
    // A search from position 0 backwards can match only at the start, so this drops lines that
    // begin with those words. What remains can be compared as an exact list.
    for (const std::string& line : Testing::Trace())
        if (line.rfind("update", 0) != 0 && line.rfind("postinit", 0) != 0 && line.rfind("init", 0) != 0)
            calls.push_back(line);
    return calls;
}

std::string Hex(const unsigned char* bytes, size_t length)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < length; ++i)
    {
        // High half first: 0xA7 gives digits[10] and digits[7], that is "a7".
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// The query's value of the name, or "<none>".
std::string QueryValue(const std::string& path, const std::string& name)
{
    const size_t query = path.find('?');
    if (query == std::string::npos)
        return "<none>";
    // For "/promo?i=ab&s=cd" and the name "s", the scan starts at 7, passes over "i=ab", moves to
    // 12 and returns "cd".
    size_t at = query + 1;
    while (at < path.size())
    {
        // The last pair has no '&' after it. The search then gives npos, and the minimum turns
        // that into the end of the path.
        const size_t end = std::min(path.find('&', at), path.size());
        const std::string pair = path.substr(at, end - at);
        // The "=" belongs to the comparison, so the name "i" does not match a pair such as "id=5".
        if (pair.rfind(name + "=", 0) == 0)
            return pair.substr(name.size() + 1);
        at = end + 1;
    }
    return "<none>";
}

using Testing::RecordingOpener;

// Each test starts with a bound screen, a ready ad and an empty trace. TearDown also copes with
// tests that have already destroyed the screen, since resetting an empty pointer does nothing.
class NativeAdScreenTest : public Testing::ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        Start();
        auto* provider = new Testing::RecordingProvider(&Backend(), c_provider);
        service = provider->Offer(new NativeAdService());
        Manager().AddProvider(provider);
        Manager().InitialiseProviders();
        // Gives 32 distinct bytes, 0xA0 to 0xBF, so a secret that was cut short or put in another
        // order would change the expected code.
        for (size_t i = 0; i < sizeof m_secret; ++i)
            m_secret[i] = static_cast<unsigned char>(0xA0 + i);
        // Set here because the screen's constructor installs a key only when the build's own text
        // parses.
        NativeAd::SetIapPromoSecretKey(m_secret);

        Lattice::InstallWidgets();
        ui.Init(LatticeProjectConfiguration(), AsciiString("~base"));
        root = Component::TryCast<ComponentScreenWidget>(
            ui.CreateComponent(ui.GetRootComponent(), AsciiString("ComponentScreen"), AsciiString("NativeAdScreen")));
        ASSERT_NE(root, nullptr);
        // These ids are the "@" paths that the screen asks for. Its setters skip a component they
        // cannot find, so a misspelt id would show up only as a failed expectation.
        for (const char* id : {"NativeAdTexture", "NativeAdCloseButton", "NativeAdFrame", "NativeAdButton"})
            ui.CreateComponent(root, AsciiString("ComponentTexture"), AsciiString(id));
        for (const char* id : {"NativeAdButtonText", "NativeAdText"})
            ui.CreateComponent(root, AsciiString("ComponentText"), AsciiString(id));
        ui.CreateComponent(root, AsciiString("Component"), AsciiString("NativeAdLoading"));
        ui.CreateComponent(root, AsciiString("ComponentButton"), AsciiString("NativeAdClickArea"));

        NativeAdScreen::MenuCalls calls;
        calls.suppressNextBack = [this] { menu.push_back("suppress back"); };
        calls.checkImmediatePlay = [this] { menu.push_back("immediate play"); };
        screen = std::make_unique<NativeAdScreen>(AsciiString(NativeAdScreen::c_screenName), calls);
        // Bound before it has a placement, so the preload has to move the ad events to the named
        // space. Tests that fire the ad's events depend on that.
        screen->SetScreenPtr(root);
        screen->PreLoadNativeAd(NativeAdScreen::c_placement);
        service->ad.SetClickURL(peer.Url("/promo"));
        // Drops what the set-up recorded, the preload's "load" line included, so that each test
        // compares only its own calls.
        Testing::Trace().clear();
    }

    void TearDown() override
    {
        peer.Stop();
        // The screen goes while the widgets and the service still exist, so its destructor can
        // take its delegates off them.
        screen.reset();
        ui.Destroy();
        NativeAd::DeleteIapPromoSecretKey();
        ServicesTest::TearDown();
    }

    Component* Find(const char* path) const { return root->GetComponent(AsciiString(path)); }

    // Frames until the promotion's answer has come, or a bounded while.
    void AwaitAnswer()
    {
        // At most 1000 rounds of 5 ms, about 5 seconds plus the work itself. The loop also ends
        // when no answer came, so callers must check HasPendingRequest themselves where it
        // matters.
        for (int i = 0; i < 1000 && screen->HasPendingRequest(); ++i)
        {
            screen->Update(0.016f);
            if (screen->HasPendingRequest())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    std::string CompletionPath(const std::string& id) const
    {
        // Built with the screen's own naming function, so it follows any change there. The fixed
        // spelling is checked elsewhere with literal names.
        return (m_documents.Path() / NativeAdScreen::IapPromoCompletedFileName(id)).string();
    }

    static std::string ReadAll(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        // A missing file and an empty one must differ, because a completion file is expected to
        // hold exactly one byte.
        return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string("<missing>");
    }

    // The promotion's request code the server expects for the key the client sent.
    std::string ExpectedCode(const std::string& keyHex) const
    {
        // Repeats the code's calculation independently: the key's hexadecimal text back to bytes,
        // the secret after it, then SHA-1 over both as 40 digits. Key "0a1f" would give the bytes
        // 0x0A and 0x1F before the secret.
        std::vector<unsigned char> bytes;
        for (size_t i = 0; i + 1 < keyHex.size(); i += 2)
            bytes.push_back(static_cast<unsigned char>(std::stoi(keyHex.substr(i, 2), nullptr, 16)));
        bytes.insert(bytes.end(), m_secret, m_secret + sizeof m_secret);
        unsigned char digest[SHA_DIGEST_LENGTH];
        SHA1(bytes.data(), bytes.size(), digest);
        return Hex(digest, sizeof digest);
    }

    Peers::HttpPeer peer{std::chrono::seconds(60)};
    NativeAdService* service = nullptr;
    UserInterfaceManager ui;
    ComponentScreenWidget* root = nullptr;
    std::unique_ptr<NativeAdScreen> screen;
    std::vector<std::string> menu;
    unsigned char m_secret[NativeAd::c_secretLength] = {};
};

// A promotion answered by the server: only a 200 whose body is one web address opens it, records
// it with one byte 1 and hides the ad; anything else ends the busy state and leaves the ad for
// another tap. The request carries the key and the code the secret makes of it.
TEST_F(NativeAdScreenTest, APromotionIsRecordedOnlyWhenTheServersAddressOpened)
{
    // A null opened means that nothing may be opened or recorded. With reset, the connection is
    // broken instead of answered, so status and body are not used.
    struct Case
    {
        const char* name;
        int status;
        std::string body;
        bool reset;
        const char* opened;
    };
    // Each failing case breaks one rule. The 404 carries a good address, so only its status
    // refuses it. The long body is 21 + 4096 = 4117 characters of otherwise valid address, so only
    // the size limit does.
    const Case cases[] = {
        {"app store", 200, "https://apps.example/app/id1", false, "https://apps.example/app/id1"},
        {"trimmed", 200, "  http://apps.example/p?x=1\r\n", false, "http://apps.example/p?x=1"},
        {"not found", 404, "https://apps.example/app/id1", false, nullptr},
        {"script", 200, "javascript:alert(1)", false, nullptr},
        {"two words", 200, "https://apps.example/a https://apps.example/b", false, nullptr},
        {"empty", 200, "", false, nullptr},
        {"too long", 200, "https://apps.example/" + std::string(NativeAdScreen::c_maxPromotionBody, 'a'), false, nullptr},
        {"reset", 200, "", true, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // mkdtemp writes the unique name into this array, so it must be writable and be made anew
        // for each case.
        char folder[] = "/tmp/native_ad_opener_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        {
            // The inner block ends the opener's life before its folder is deleted.
            RecordingOpener opener(folder);
            // One id per case, so a record left by one cannot pass for another's. "P-app store" is
            // kept in "iap_promo_completedP-app_store.txt".
            const std::string id = std::string("P-") + c.name;
            service->ad.SetProperty(AsciiString("iap_promo"), AsciiString(id.c_str()));
            std::string seenPath;
            peer.SetHandler(
                [&](Peers::HttpPeer::Exchange& exchange)
                {
                    seenPath = exchange.Request().m_path;
                    if (c.reset)
                        exchange.Reset();
                    else
                        exchange.Reply(c.status, "", c.body);
                    return true;
                });
            menu.clear();
            Testing::Trace().clear();
            screen->NativeAdClickedCallback(nullptr);
            // Checked before any Update, so the busy state must come from the click itself and not
            // from the request's progress.
            EXPECT_TRUE(screen->IsBusy());
            EXPECT_TRUE(Find("@NativeAdLoading")->IsVisible());
            AwaitAnswer();
            EXPECT_FALSE(screen->HasPendingRequest());
            EXPECT_FALSE(screen->IsBusy());
            EXPECT_FALSE(Find("@NativeAdLoading")->IsVisible());

            // An assertion, since the checks after it take the key out of this path.
            ASSERT_EQ(seenPath.rfind("/promo?i=", 0), 0u) << seenPath;
            const std::string key = QueryValue(seenPath, "i");
            // Two hexadecimal digits stand for each byte of the key.
            EXPECT_EQ(key.size(), 2 * NativeAd::c_keyLength);
            // The key comes from the request and not from the test, so the code is checked against
            // whatever key was sent.
            EXPECT_EQ(QueryValue(seenPath, "s"), ExpectedCode(key));

            if (c.opened != nullptr)
            {
                EXPECT_EQ(opener.Opened(3000), std::string(c.opened) + "\n");
                EXPECT_EQ(ReadAll(CompletionPath(id)), std::string(1, '\1'));
                // The list is exact, so it also proves that the service was not asked to open the
                // ad's own address.
                EXPECT_EQ(AdCalls(), (std::vector<std::string>{"click NATIVE_AD", "hide NATIVE_AD"}));
                EXPECT_EQ(menu, (std::vector<std::string>{"suppress back", "immediate play"}));
            }
            else
            {
                EXPECT_EQ(opener.Opened(200), "");
                EXPECT_EQ(ReadAll(CompletionPath(id)), "<missing>");
                // The click is still reported when the promotion fails. The missing "hide" shows
                // that the ad stays up.
                EXPECT_EQ(AdCalls(), (std::vector<std::string>{"click NATIVE_AD"}));
                EXPECT_TRUE(menu.empty());
            }
        }
        std::filesystem::remove_all(folder);
    }
}

// An address the system would not open leaves the promotion unrecorded and the ad up.
TEST_F(NativeAdScreenTest, APromotionWhoseAddressDoesNotOpenIsNotRecorded)
{
    // No such program exists, so opening fails although the server's answer is good. This reaches
    // the second half of the condition that guards the record.
    Linux::SetUrlOpenerProgram("/nonexistent/grave-runner-opener");
    service->ad.SetProperty(AsciiString("iap_promo"), AsciiString("P1"));
    peer.SetHandler(
        [](Peers::HttpPeer::Exchange& exchange)
        {
            exchange.Reply(200, "", "https://apps.example/app/id1");
            return true;
        });
    screen->NativeAdClickedCallback(nullptr);
    AwaitAnswer();
    Linux::SetUrlOpenerProgram("");
    EXPECT_EQ(ReadAll(CompletionPath("P1")), "<missing>");
    EXPECT_EQ(AdCalls(), (std::vector<std::string>{"click NATIVE_AD"}));
    EXPECT_TRUE(menu.empty());
}

// A tap while the server has not answered is the same tap: one request, and a screen destroyed in
// the middle of it stops it without a word.
TEST_F(NativeAdScreenTest, ASecondTapWhileThePromotionIsAskedSendsNothingMore)
{
    peer.SetFault("/promo", Peers::HttpPeer::Fault::Stall);
    service->ad.SetProperty(AsciiString("iap_promo"), AsciiString("P1"));
    screen->NativeAdClickedCallback(nullptr);
    // Waits until the peer has seen the first request, for about half a second at most. The second
    // tap then falls while an answer is truly outstanding.
    for (int i = 0; i < 100 && peer.Seen().empty(); ++i)
    {
        screen->Update(0.016f);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    screen->NativeAdClickedCallback(nullptr);
    // Further frames give a wrongly made second request the chance to reach the peer before the
    // count is taken.
    for (int i = 0; i < 20; ++i)
        screen->Update(0.016f);
    EXPECT_EQ(peer.Seen().size(), 1u);
    EXPECT_TRUE(screen->HasPendingRequest());
    EXPECT_TRUE(screen->IsBusy());
    // The second tap returns before the service is told, so one click is recorded and not two.
    EXPECT_EQ(AdCalls(), (std::vector<std::string>{"click NATIVE_AD"}));
    // Destroys the screen with its request still in flight, the case for which the destructor
    // deletes the client before the request.
    screen.reset();
    EXPECT_EQ(ReadAll(CompletionPath("P1")), "<missing>");
}

// An ordinary ad's click goes to the advertising service; its click events end the busy state.
TEST_F(NativeAdScreenTest, AnAdWithoutPromotionOpensThroughTheServiceAndItsEventsEndTheBusyState)
{
    for (AdEvent event : {AD_EVENT_CLICK_COMPLETE, AD_EVENT_CLICK_FAILED, AD_EVENT_DISMISSED})
    {
        Testing::Trace().clear();
        screen->NativeAdClickedCallback(nullptr);
        EXPECT_TRUE(screen->IsBusy());
        // Without a promotion no request is made, so only the ad's event can end the busy state.
        EXPECT_FALSE(screen->HasPendingRequest());
        EXPECT_EQ(AdCalls(), (std::vector<std::string>{"click NATIVE_AD", "open NATIVE_AD"}));
        service->ad.TiggerCallbackEvents(event);
        EXPECT_FALSE(screen->IsBusy()) << event;
    }
    // The ad has a click address on the peer, so an empty list shows that the screen did not ask
    // it by itself.
    EXPECT_TRUE(peer.Seen().empty());
}

// Showing fills the components from the ad; a promotion already completed is told to the service
// but never displayed.
TEST_F(NativeAdScreenTest, ShowingFillsTheScreenUnlessThePromotionIsAlreadyCompleted)
{
    SmartPtr<Texture2D> picture(new Testing::TokenTexture());
    service->ad.SetElementTexture(AsciiString("mainimage"), picture);
    service->ad.SetProperty(AsciiString("text"), AsciiString("Fresh blades"));
    service->ad.SetProperty(AsciiString("ctatext"), AsciiString("GET"));
    auto* close = Component::TryCast<ComponentTexture>(Find("@NativeAdCloseButton"));
    // The ad has no close_image. The name given here must survive, which shows that the setter
    // returns before it empties the name.
    close->SetTextureName(AsciiString("own_cross"));

    // Disabled first, so that being enabled afterwards proves ShowAd displayed the screen.
    screen->SetEnabled(false);
    EXPECT_TRUE(screen->ShowAd());
    EXPECT_TRUE(screen->IsEnabled());
    EXPECT_TRUE(Component::TryCast<ComponentTexture>(Find("@NativeAdTexture"))->GetTextureHandler().GetTexturePtr() == picture);
    EXPECT_STREQ(close->GetTextureName()._GetPtr(), "own_cross") << "no close_image: the component's own";
    EXPECT_STREQ(Component::TryCast<ComponentText>(Find("@NativeAdText"))->GetText()._GetPtr(), "Fresh blades");
    EXPECT_STREQ(Component::TryCast<ComponentText>(Find("@NativeAdButtonText"))->GetText()._GetPtr(), "GET");

    ASSERT_TRUE(NativeAdScreen::SaveIapPromoCompleted("P1"));
    // Spelt out instead of using CompletionPath, which would follow a changed name and hide that
    // older records are no longer found.
    EXPECT_EQ(ReadAll((m_documents.Path() / "iap_promo_completedP1.txt").string()), std::string(1, '\1'));
    service->ad.SetProperty(AsciiString("iap_promo"), AsciiString("P1"));
    screen->SetEnabled(false);
    Testing::Trace().clear();
    EXPECT_FALSE(screen->ShowAd());
    EXPECT_FALSE(screen->IsEnabled());
    // The service is told of the show before the completion check, so this line appears although
    // the result is false.
    EXPECT_EQ(AdCalls(), (std::vector<std::string>{"show NATIVE_AD"}));

    // The record for P1 is still there, but readiness is tested first: the empty trace shows that
    // the service was not even told to show.
    service->m_adReady = false;
    Testing::Trace().clear();
    EXPECT_FALSE(screen->ShowAd());
    EXPECT_TRUE(AdCalls().empty()) << "nothing ready: nothing shown";
}

// Once the screen is gone, neither the ad's events nor the close trigger reach it.
TEST_F(NativeAdScreenTest, EventsAfterTheScreenIsDestroyedReachNothing)
{
    ComponentTrigger* close = screen->GetCodeTrigger(AsciiString("ClosePressed"));
    ASSERT_NE(close, nullptr);
    close->Fire();
    // Closing through the trigger does not ask for the immediate replay; only HideAd does.
    EXPECT_EQ(menu, (std::vector<std::string>{"suppress back"}));
    // Confirms that the screen was listening, without which the checks after its destruction would
    // prove nothing.
    EXPECT_TRUE(service->ad.RespondsToAdEvent(AD_EVENT_CLICK_COMPLETE));
    screen.reset();
    for (AdEvent event : {AD_EVENT_CLICK_COMPLETE, AD_EVENT_CLICK_FAILED, AD_EVENT_DISMISSED})
    {
        EXPECT_FALSE(service->ad.RespondsToAdEvent(event)) << event;
        service->ad.TiggerCallbackEvents(event);
    }
    // The trigger belongs to the interface and outlives the screen. The unchanged list shows that
    // the delegate was taken off.
    close->Fire();
    EXPECT_EQ(menu, (std::vector<std::string>{"suppress back"}));
}

// The interface torn down at the game's end takes the screen's children before the screen itself
// tells its handle: the handle then reaches none of them.
TEST_F(NativeAdScreenTest, AnInterfaceTornDownBeforeTheScreenLeavesItNothingToReach)
{
    // The widgets go first, so the destructor later finds its weak trigger pointer empty. The ad
    // still exists, and its callbacks must come off all the same.
    ui.Destroy();
    EXPECT_FALSE(screen->IsLoaded());
    screen.reset();
    EXPECT_FALSE(service->ad.RespondsToAdEvent(AD_EVENT_CLICK_COMPLETE));
}

TEST(NativeAdScreenRules, APromotionIdIsOnePlainFileNamePart)
{
    // In "P1/../x" the four characters between "P1" and "x" each become '_'. The last id is one
    // letter in two UTF-8 bytes and gives two, as the rule works on bytes.
    const std::pair<const char*, const char*> cases[] = {
        {"P1", "iap_promo_completedP1.txt"},
        {"P1/../x", "iap_promo_completedP1____x.txt"},
        {"a b.c", "iap_promo_completeda_b_c.txt"},
        {"ok-_Z9", "iap_promo_completedok-_Z9.txt"},
        {"\xC3\xA9", "iap_promo_completed__.txt"},
    };
    for (const auto& [id, name] : cases)
        EXPECT_EQ(NativeAdScreen::IapPromoCompletedFileName(id), name) << id;
}

TEST(NativeAdScreenRules, OnlyOneWebAddressIsTakenFromAnAnswer)
{
    const std::pair<const char*, const char*> cases[] = {
        {"https://a.example/x", "https://a.example/x"},
        {"\t HTTP://a.example \n", "HTTP://a.example"},
        {"https://", nullptr},
        {"mailto:a@b.example", nullptr},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"https://a.example/\x01", nullptr},
        {"https://a.example/ x", nullptr},
        {"", nullptr},
    };
    for (const auto& [body, expected] : cases)
    {
        // A value that no case returns, so a refused body that still wrote to the address would be
        // noticed.
        std::string address = "unchanged";
        EXPECT_EQ(NativeAdScreen::PromotionAddress(body, address), expected != nullptr) << body;
        EXPECT_EQ(address, expected != nullptr ? expected : "unchanged") << body;
    }
}

TEST(NativeAdScreenRules, TheSecretIsSixtyFourHexadecimalDigits)
{
    // The digits mix both cases. The first 32 make the bytes 0x00 to 0xFF rising, the rest run
    // back down, so index 16 is 0xFF and index 31 is 0x00.
    const std::string good = "00112233445566778899aabbccddeeffFFEEDDCCBBAA99887766554433221100";
    unsigned char secret[32] = {};
    ASSERT_TRUE(NativeAdScreen::ParsePromotionSecret(good.c_str(), secret));
    EXPECT_EQ(secret[0], 0x00);
    EXPECT_EQ(secret[1], 0x11);
    EXPECT_EQ(secret[16], 0xFF);
    EXPECT_EQ(secret[31], 0x00);
    // The lengths are 0, 63 and 65, then two texts of the right length with one character that is
    // not a digit, first at the start and then at the end.
    for (const std::string& bad : {std::string(), good.substr(1), good + "0", "g" + good.substr(1), good.substr(0, 63) + " "})
        EXPECT_FALSE(NativeAdScreen::ParsePromotionSecret(bad.c_str(), secret)) << bad;
    EXPECT_FALSE(NativeAdScreen::ParsePromotionSecret(nullptr, secret));
}
} // namespace
