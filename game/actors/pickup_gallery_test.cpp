// The crates, the bike wreck and the floating pickups as their own Draw shows them over the built
// content, in one gallery frame against the golden image testdata/gallery/pickups.png (a failed
// comparison writes pickups_actual.png beside the test log; PLINTH_UPDATE_GOLDENS=1 rewrites it):
// every crate picture, the bike crate with its arrow, the magnet and bubble crates, a broken
// crate's pieces, the wreck rolling, bursting and in pieces, the heart and the Cogling. The frame
// is drawn two pixels to the point so that the art can be judged from it.

#include "game/actors/actor_manager.h"
#include "game/actors/actor_run_harness.h"
#include "game/actors/bike_wreck.h"
#include "game/actors/cogling_pickup.h"
#include "game/actors/heart_pickup.h"
#include "game/actors/weapon_pickup.h"
#include "game/core/batch.h"
#include "game/core/singleton.h"
#include "game/core/sprite_frame_cache.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{
constexpr int c_width = 960;
constexpr int c_height = 512;
constexpr float c_zoom = 2.0f;
constexpr auto& Context = Plinth::Testing::SharedContext<c_width, c_height>;
constexpr Plinth::Testing::FrameCheck c_check{.width = c_width,
                                              .height = c_height,
                                              .tolerance = 4,
                                              .subFolder = "gallery/",
                                              .colourOnly = true,
                                              .updatable = true};

class PickupGallery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        run = std::make_unique<ActorsTest::ActorRunHarness>();
        ASSERT_TRUE(run->IsStarted());
        offsets = run->GetLevel().GetAllOffsets();
        Singleton<Kelm::SpriteFrameCache>::Create()->addSpriteFramesWithFile(Plinth::AsciiString("spritesheets/hud.plist"));
    }
    void TearDown() override { run.reset(); }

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

    void BeginFrame()
    {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Plinth::Simple2DSystem* sprites = Plinth::Simple2DSystem::GetInstance();
        sprites->_StartFrame();
        _Matrix44<float> matrix = _Matrix44<float>::Identity;
        matrix.m[0] = 2.0f * c_zoom / static_cast<float>(c_width);
        matrix.m[5] = 2.0f * c_zoom / static_cast<float>(c_height);
        matrix.m[10] = 1.0f / 1001.0f;
        matrix.m[14] = 1.0f / 1001.0f;
        sprites->m_groups[sprites->m_currentGroup].m_matrix = matrix;
        run->quads.clear();
        run->game.GetBatch()->Begin();
    }
    std::string EndFrame(const char* name)
    {
        run->game.GetBatch()->Draw();
        Plinth::Simple2DSystem::GetInstance()->_EndFrame(true, Plinth::DepthRange::Full);
        return Plinth::Testing::CompareWithGolden(__FILE__, name, c_check);
    }

    void DrawShowing(Actor& actor, const std::string& what)
    {
        const size_t before = run->quads.size();
        actor.Draw(run->game);
        EXPECT_GT(run->quads.size(), before) << what << " drew nothing";
    }

    _Vector2<float> InLevel(float x, float y) const { return _Vector2<float>(x - offsets.x, y - offsets.y); }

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

    std::unique_ptr<ActorsTest::ActorRunHarness> run;
    _Vector2<float> offsets;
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
