// The native ad: its screen, its element textures and pending images, and the click URL of a
// purchase promotion with its random key and request code.
#include "engine/services/native_ad.h"

#include "engine/services/ad_test_support.h"
#include "engine/services/json_tree_test_support.h"
#include "engine/ui/core/user_interface_manager.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdlib>
#include <string>

using namespace Plinth;
using namespace Plinth::Testing;

namespace
{
using ::testing::ElementsAre;

// Accepts lower-case digits only, the form that Hex in the ad's code writes.
bool IsHex40(const std::string& text)
{
    return text.size() == 40 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The key of a promotion URL of the test's stored URL, after checking the URL's shape.
std::string KeyOf(const std::string& url)
{
    const std::string prefix = "https://promo.test/buy?x=1?i=";
    // Where "&s=" must start: right after the prefix and the 40 digits of the key. The whole URL
    // is then prefix, 40, 3 and 40 characters, which holds only while a secret is set.
    const size_t code = prefix.size() + 40;
    EXPECT_EQ(url.compare(0, prefix.size(), prefix), 0) << url;
    EXPECT_EQ(url.size(), code + 3 + 40) << url;
    EXPECT_EQ(url.compare(code, 3, "&s="), 0) << url;
    EXPECT_TRUE(IsHex40(url.substr(code + 3))) << url;
    const std::string key = url.substr(prefix.size(), 40);
    EXPECT_TRUE(IsHex40(key)) << url;
    return key;
}

// Counts how often an ad event reaches it; it must outlive the ad that calls it.
struct Counter
{
    int calls = 0;
    void On(AdSpace*) { ++calls; }
};

TEST(NativeAd, WithoutAPromotionTheClickUrlIsReturnedAsStored)
{
    NativeAd ad("native", "");
    ad.SetClickURL("https://example.test/a?b=c");
    EXPECT_EQ(ad.GetClickURL(), "https://example.test/a?b=c");
}

// Seeds the generator so that key and code can be compared with fixed text. The expected digits
// depend on the C library's rand: with glibc the first value after srand(1) is 1804289383, and
// 1804289383 % 255 is 163, the leading "a3".
TEST(NativeAd, APromotionsUrlCarriesAFreshKeyAndTheCodeOfKeyAndSecret)
{
    NativeAd ad("native", "");
    ad.SetClickURL("https://promo.test/buy?x=1");
    ad.SetProperty("iap_promo", "gems");

    // No secret yet: the code is empty and "&s=" ends the URL; a URL with a query still gets "?i=".
    NativeAd::DeleteIapPromoSecretKey();
    std::srand(1);
    EXPECT_EQ(ad.GetClickURL(), "https://promo.test/buy?x=1?i=a397a25553bef1fcf9796b521413e9e22d518e1f&s=");

    unsigned char secret[NativeAd::c_secretLength];
    for (size_t i = 0; i < sizeof(secret); ++i)
        secret[i] = static_cast<unsigned char>(i);
    NativeAd::SetIapPromoSecretKey(secret);
    // The same seed brings back the same key, so the only difference from the first URL is the
    // code after "&s=".
    std::srand(1);
    EXPECT_EQ(ad.GetClickURL(), "https://promo.test/buy?x=1?i=a397a25553bef1fcf9796b521413e9e22d518e1f"
                                "&s=1b14d1b3874011a64b9c90b2e1efe996f684634e");
    // Asking for the code alone draws no new key, so it matches the one in the last URL.
    EXPECT_EQ(ad.GetIapPromoRequestCode(), "1b14d1b3874011a64b9c90b2e1efe996f684634e");

    // Two calls, two keys of 40 digits, neither with a group "ff".
    const std::string one = KeyOf(ad.GetClickURL());
    // Nothing reseeds the generator between the two calls, so the second key continues the
    // sequence.
    const std::string two = KeyOf(ad.GetClickURL());
    EXPECT_NE(one, two);
    for (const std::string& key : {one, two})
    {
        // Steps by two to look at whole bytes. An "ff" across two bytes, as in "0ff0", is allowed.
        for (size_t i = 0; i < key.size(); i += 2)
            EXPECT_NE(key.substr(i, 2), "ff") << key;
    }
    // The ad still has its key here, so the empty code comes from the missing secret alone.
    // Deleting it also keeps this static state out of the other tests.
    NativeAd::DeleteIapPromoSecretKey();
    EXPECT_EQ(ad.GetIapPromoRequestCode(), "");
}

TEST(NativeAd, AKeylessAdHasNoRequestCode)
{
    unsigned char secret[NativeAd::c_secretLength] = {};
    // With a secret set, the missing key is the only reason for an empty code: no click URL was
    // asked for, so none was drawn.
    NativeAd::SetIapPromoSecretKey(secret);
    NativeAd ad("native", "");
    EXPECT_EQ(ad.GetIapPromoRequestCode(), "");
    NativeAd::DeleteIapPromoSecretKey();
}

TEST(NativeAd, TheScreenCallbackIsRegisteredOnceAndOnlyForAPlainName)
{
    NativeAd ad("native", "");
    EXPECT_FALSE(ad.RespondsToAdEvent(AD_EVENT_SHOWN));
    ad.SetScreenName("NativeAdScreen");
    // Replaces the name without registering again, which the single removal below proves.
    ad.SetScreenName("OtherScreen");
    EXPECT_STREQ(ad.GetScreenName()._GetPtr(), "OtherScreen");
    // One show callback: removing it once leaves none.
    ad.RemoveAdEventCallback(AD_EVENT_SHOWN, AdEventCallback(&ad, &NativeAd::ShowScreenCallback));
    EXPECT_FALSE(ad.RespondsToAdEvent(AD_EVENT_SHOWN));

    testing::internal::CaptureStderr();
    NativeAd refused("refused", "");
    // Each name breaks the rule in its own way: dots and slashes, a space, no characters at all,
    // and an extension.
    for (const char* name : {"../screens/x", "a b", "", "x.uiscreen"})
        refused.SetScreenName(name);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(refused.GetScreenName().IsEmpty());
    // A refused name returns before the registration, so the ad does not answer the shown event.
    EXPECT_FALSE(refused.RespondsToAdEvent(AD_EVENT_SHOWN));
    EXPECT_NE(log.find("not a plain name"), std::string::npos) << log;
}

TEST(NativeAd, BuildsTakeTheScreenNameFromXmlAndValueTrees)
{
    TiXmlDocument document;
    document.Parse(R"(<n screenName="NativeAdScreen"><reward id="r"/></n>)");
    NativeAd fromXml("xml", "");
    EXPECT_TRUE(fromXml.Build(*document.RootElement()));
    EXPECT_STREQ(fromXml.GetScreenName()._GetPtr(), "NativeAdScreen");
    // The reward is read by the base class, so this shows that NativeAd's Build still runs the
    // base one.
    EXPECT_EQ(fromXml.GetRewards().size(), 1u);

    NativeAd fromTree("tree", "");
    EXPECT_TRUE(fromTree.Build(JsonTreeNode::Parse(R"({"screenName":"TreeScreen"})")));
    EXPECT_STREQ(fromTree.GetScreenName()._GetPtr(), "TreeScreen");
    NativeAd notText("tree", "");
    // A number is no text, so the name stays unset, yet the build itself succeeds.
    EXPECT_TRUE(notText.Build(JsonTreeNode::Parse(R"({"screenName":5})")));
    EXPECT_TRUE(notText.GetScreenName().IsEmpty());
}

// Plays the provider's part for three images. The pending count goes 2, 1, 0, and only the last is
// below 1, so the loaded event fires once, on "badge".
TEST(NativeAd, TheAdIsReadyWhenTheLastPendingImageArrives)
{
    NativeAd ad("native", "");
    Counter loaded;
    ad.RegisterAdEventCallback(AD_EVENT_LOADED, AdEventCallback(&loaded, &Counter::On));
    ad.ClearTextures();
    for (int i = 0; i < 3; ++i)
        ad.IncrementPendingTexture();
    // What the provider does as each image arrives.
    const char* names[] = {"icon", "main", "badge"};
    for (const char* name : names)
    {
        // Stored before the count goes down, so every image is in place when the loaded event
        // fires.
        ad.SetElementTexture(name, SmartPtr<Texture2D>(new TokenTexture()));
        if (ad.DecrementPendingTexture() < 1)
        {
            ad.SetStatus(AD_STATUS_READY);
            ad.TiggerCallbackEvents(AD_EVENT_LOADED);
        }
        // Compares pointers, not text; that works because name is copied from the same array.
        EXPECT_EQ(loaded.calls, name == names[2] ? 1 : 0) << name;
    }
    EXPECT_TRUE(ad.IsReady());
    EXPECT_TRUE(ad.GetElementTexture("main"));
    EXPECT_FALSE(ad.GetElementTexture("missing"));
    ad.ClearTextures();
    // Clearing drops the images; a lookup then gives an empty pointer, just as for an unknown
    // name.
    EXPECT_FALSE(ad.GetElementTexture("main"));
}
} // namespace

namespace
{
// The name is plain, so it is accepted and the callback registered; the failure comes only at show
// time. ShowScreenCallback then gets no root component and returns before touching its properties.
TEST(NativeAd, AShownAdWhoseScreenCannotBeLoadedShowsNothing)
{
    NativeAd ad("native", "");
    ad.SetScreenName("NoSuchScreen");
    ad.TiggerCallbackEvents(AD_EVENT_SHOWN);
    EXPECT_EQ(UserInterfaceManager::GetInstance().GetLoadedScreen("NoSuchScreen"), nullptr);
}
} // namespace
