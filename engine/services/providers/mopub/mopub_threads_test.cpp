/*
 * Drives the MoPub service's native ad loading with real worker threads, loading one alias twenty
 * times while pictures of earlier loads may still be decoding. Each load event runs the fixture's
 * callback, which counts the textures attached at that moment. After the rounds and a bounded wait
 * for pending pictures, the test checks every recorded count.
 */
#include "engine/core/work_group.h"
#include "engine/services/native_ad.h"
#include "engine/services/providers/mopub/mopub_delegate.h"
#include "engine/services/providers/mopub/mopub_test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace Plinth
{
namespace
{
using Kits::Ads::AdKind;
using Kits::Ads::AdsSandbox;
using Kits::Ads::HouseAd;
using Testing::AdsSandboxScope;

class MoPubThreadsTest : public Testing::MoPubTest
{
protected:
    void SetUp() override
    {
        Testing::MoPubTest::SetUp();
        if (WorkGroup::GetInstance()->GetNumberOfWorkerThreads() == 0)
            WorkGroup::GetInstance()->AllocateThread(-1);
    }
public:
    // Public because the TEST_F body belongs to a derived class, which may not form
    // &MoPubThreadsTest::Loaded from a protected member.
    void Loaded(AdSpace* space)
    {
        NativeAd* native = static_cast<NativeAd*>(space);
        int attached = 0;
        // The house ad has a main picture and an icon but no button picture, so a complete load
        // counts 2 of these 3 names.
        for (const char* name : {"mainimage", "iconimage", "button_image"})
            attached += native->GetElementTexture(AsciiString(name)) != nullptr;
        loads.push_back(attached);
    }

protected:
    std::vector<int> loads;
};

// A load's pictures, decoded on the workers, while the space loads again and again: every load
// that reports has both of its pictures attached, and no late picture counts for a later load.
TEST_F(MoPubThreadsTest, ImagesOnWorkersAsTheSpaceReloads)
{
    MoPubAdvertisingService* service = StartMoPub();
    ASSERT_NE(service, nullptr);
    HouseAd ad = AdsSandboxScope::Ad("house-native", AdKind::Native);
    ad.image = m_ads.WritePicture("main.png", 64, 64, 1, 2, 3);
    ad.icon = m_ads.WritePicture("icon.png", 32, 32, 4, 5, 6);
    AdsSandbox::Get().SetHouseAds({ad});
    const AsciiString alias("NATIVE_AD");
    service->RegisterAdEventCallback(alias, AD_EVENT_LOADED, AdEventCallback(static_cast<MoPubThreadsTest*>(this),
                                                                             &MoPubThreadsTest::Loaded));
    for (int round = 0; round < 20; ++round)
    {
        service->LoadAd(alias);
        AdsSandboxScope::Pump(3);
        // Half the rounds reload while the pictures are on the workers.
        if (round % 2 == 0)
            service->Update();
    }
    MoPubDelegate& delegate = MoPubImpl::Get().GetDelegate();
    // At most 500 waits of 5 ms, about 2.5 s of sleep, so a picture that stays pending cannot hang
    // the test here.
    for (int wait = 0; wait < 500 && delegate.HasPendingImages(); ++wait)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        service->Update();
    }
    service->Update();
    // Without this the loop below would pass when no load had reported at all.
    ASSERT_FALSE(loads.empty());
    for (int attached : loads)
        EXPECT_EQ(attached, 2) << "a load reported before its own pictures were attached";
    EXPECT_TRUE(service->IsNativeAdReady(alias));
}
} // namespace
} // namespace Plinth
