// The crates, the bike wreck and the floating pickups as their own Draw shows them over the built
// content, in one gallery frame against the golden image testdata/gallery/pickups.png (a failed
// comparison writes pickups_actual.png beside the test log; PLINTH_UPDATE_GOLDENS=1 rewrites it):
// every crate picture, the bike crate with its arrow, the magnet and bubble crates, a broken
// crate's pieces, the wreck rolling, bursting and in pieces, the heart and the Cogling. The frame
// is drawn two pixels to the point so that the art can be judged from it.

#include "game/core/batch.h"
#include "game/core/singleton.h"
#include "game/core/sprite_frame_cache.h"
#include "game/run/actors/actor_gallery_test_support.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/actor_run_harness.h"
#include "game/run/actors/bike_wreck.h"
#include "game/run/actors/cogling_pickup.h"
#include "game/run/actors/heart_pickup.h"
#include "game/run/actors/weapon_pickup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{
class PickupGallery : public ActorsTest::ActorGallery<960, 512>
{
protected:
    PickupGallery() : ActorGallery(__FILE__, "gallery/", {}) {}

    void SetUp() override
    {
        ActorGallery::SetUp();
        if (HasFatalFailure())
            return;
        Singleton<Kelm::SpriteFrameCache>::Create()->addSpriteFramesWithFile(Plinth::AsciiString("spritesheets/hud.plist"));
    }

    // Whether the content has every picture the gallery shows.
    static bool ArtIsThere()
    {
        bool there = WeaponPickup::pTexture && WeaponPickup::pMagnet && WeaponPickup::pIncredibubble &&
                     WeaponPickup::pBike && WeaponPickup::pArrow && BikeFrags::pBike && BikeFrags::pExplosion &&
                     HeartPickup::pTexture && HeartPickup::pGlow;
        for (const auto& frag : WeaponPickup::pFrag)
            there = there && frag;
        for (const auto& frag : BikeFrags::pFrag)
            there = there && frag;
        return there;
    }

    template <class T>
    T* Make(float x, float y)
    {
        T* actor = static_cast<T*>(ActorManager::Create(T::c_actorType));
        if (actor == nullptr)
            return nullptr;
        actor->position = InLevel(x, y);
        actor->onScreen = true;
        return actor;
    }

    WeaponPickup* Crate(int32_t content, float x, float y)
    {
        WeaponPickup* crate = Make<WeaponPickup>(x, y);
        if (crate != nullptr)
            crate->content = content;
        return crate;
    }
};

TEST_F(PickupGallery, CratesTheWreckAndThePickups)
{
    if (!ArtIsThere())
        GTEST_SKIP() << "the pickups' art is not in the content yet";
    BeginFrame();

    // Top row: the eight crate pictures, by the content that shows each.
    const int32_t pictures[] = {1, 2, 3, 4, 6, 0, 7, 8};
    for (int i = 0; i < 8; ++i)
    {
        WeaponPickup* crate = Crate(pictures[i], -210.0f + 60.0f * static_cast<float>(i), 92.0f);
        ASSERT_NE(crate, nullptr);
        DrawShowing(*crate, "crate " + std::to_string(pictures[i]));
    }

    // Middle row: the bike crate with its arrow at the top of its swing, the magnet, the bubble, a
    // broken crate's pieces, the heart at rest and the Cogling.
    WeaponPickup* bike = Crate(5, -200.0f, -8.0f);
    ASSERT_NE(bike, nullptr);
    bike->arrowPhase = 78.0f;
    DrawShowing(*bike, "bike crate");
    DrawShowing(*Crate(WeaponPickup::c_contentMagnet, -120.0f, -8.0f), "magnet crate");
    DrawShowing(*Crate(WeaponPickup::c_contentBubble, -50.0f, -8.0f), "bubble crate");
    WeaponPickup* broken = Crate(2, 30.0f, -8.0f);
    ASSERT_NE(broken, nullptr);
    broken->broken = 1;
    for (int i = 0; i < WeaponPickup::c_fragmentCount; ++i)
    {
        WeaponPickup::Fragment& piece = broken->fragments[i];
        const float angle = static_cast<float>(i) * 0.785f;
        piece.active = i < 8;
        piece.offsetX = 22.0f * std::cos(angle);
        piece.offsetY = 22.0f * std::sin(angle);
        piece.rotation = 40.0f * static_cast<float>(i);
        piece.spin = i % 2 == 0 ? 1 : 255;
        piece.picture = static_cast<uint8_t>(i % 4);
    }
    DrawShowing(*broken, "broken crate");
    HeartPickup* heart = Make<HeartPickup>(110.0f, -8.0f);
    ASSERT_NE(heart, nullptr);
    heart->pulse = 0.35f;
    DrawShowing(*heart, "heart");
    DrawShowing(*Make<CoglingPickup>(180.0f, -8.0f), "cogling");

    // Bottom row: the wreck rolling on two frames, tipped back, then bursting among its pieces, then
    // its pieces fading.
    BikeFrags* rolling = Make<BikeFrags>(-190.0f, -84.0f);
    ASSERT_NE(rolling, nullptr);
    rolling->bikeFrame = 1;
    DrawShowing(*rolling, "rolling wreck");
    BikeFrags* tipped = Make<BikeFrags>(-110.0f, -84.0f);
    ASSERT_NE(tipped, nullptr);
    tipped->bikeFrame = 2;
    tipped->rotation = 20.0f;
    DrawShowing(*tipped, "tipped wreck");
    const auto spread = [](BikeFrags& wreck, float radius)
    {
        for (int i = 0; i < BikeFrags::c_fragmentCount; ++i)
        {
            BikeFrags::Fragment& piece = wreck.fragments[i];
            const float angle = static_cast<float>(i) * 0.9f;
            piece.offsetX = radius * std::cos(angle);
            piece.offsetY = radius * std::sin(angle);
            piece.rotation = 50.0f * static_cast<float>(i);
        }
    };
    BikeFrags* bursting = Make<BikeFrags>(-10.0f, -84.0f);
    ASSERT_NE(bursting, nullptr);
    bursting->exploded = bursting->explosionShowing = true;
    bursting->explosionFrame = 3;
    spread(*bursting, 24.0f);
    DrawShowing(*bursting, "bursting wreck");
    BikeFrags* fading = Make<BikeFrags>(150.0f, -84.0f);
    ASSERT_NE(fading, nullptr);
    fading->exploded = true;
    fading->alpha = 136;
    spread(*fading, 40.0f);
    DrawShowing(*fading, "fading pieces");

    EXPECT_EQ(EndFrame("pickups"), "");
}
} // namespace
