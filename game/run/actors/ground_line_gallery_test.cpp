// Each environment's ground in a run over the built content, with what stands on it placed as the
// level places it, against golden images in testdata/ground/ (a failed comparison writes
// <name>_actual.png beside the test log; PLINTH_UPDATE_GOLDENS=1 rewrites them): the hero running,
// a small and a big zombie, a pair of spikes, a landed coin, a crate, the props (a leaf, sand,
// bones, a newspaper) and a heart floating as low over them as the level puts one. Feet, bases
// and shadows must meet the top of the drawn wall; the frame is drawn two pixels to the point.

#include "game/core/batch.h"
#include "game/core/game_utilities.h"
#include "game/core/singleton.h"
#include "game/core/sprite_frame_cache.h"
#include "game/economy/economy_test_support.h"
#include "game/run/actors/actor_gallery_test_support.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/actor_run_harness.h"
#include "game/run/actors/coin.h"
#include "game/run/actors/ground_props.h"
#include "game/run/actors/heart_pickup.h"
#include "game/run/actors/monster.h"
#include "game/run/actors/monster_zombie.h"
#include "game/run/actors/spikes.h"
#include "game/run/actors/weapon_pickup.h"
#include "game/run/level_chunk.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
constexpr int c_width = 960;
constexpr int c_height = 320;
constexpr float c_zoom = 2.0f;
constexpr auto& Context = Plinth::Testing::SharedContext<c_width, c_height>;
constexpr Plinth::Testing::FrameCheck c_check{.width = c_width,
                                              .height = c_height,
                                              .tolerance = 4,
                                              .subFolder = "ground/",
                                              .colourOnly = true,
                                              .updatable = true};
// The flat ground's chunk height; the frame is centred on the ground line.
constexpr float c_height_ = -80.0f;
constexpr float c_viewY = c_height_ + 88.0f;


class GroundLineGallery : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Context().IsValid()) << "no headless GL context"; }
    void TearDown() override { EconomyTest::ResetEconomy(); }

    // The screen's whole width, zoomed about the ground line.
    static void BeginFrame()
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
        matrix.m[13] = -2.0f * c_zoom * c_viewY / static_cast<float>(c_height);
        sprites->m_groups[sprites->m_currentGroup].m_matrix = matrix;
    }
};

TEST_F(GroundLineGallery, WhatStandsOnTheGroundMeetsTheTopOfTheWall)
{
    const char* names[] = {"china", "egypt", "transylvania", "city", "snow", "new_york"};
    for (int environment = 0; environment < 6; ++environment)
    {
        SCOPED_TRACE(names[environment]);
        ActorsTest::ActorRunHarness::Options options;
        options.environment = environment;
        options.hero = true;
        ActorsTest::ActorRunHarness run(options);
        ASSERT_TRUE(run.IsStarted());
        Level& level = run.GetLevel();
        ActorsTest::InstallContentLooks();
        // The heart's picture is the HUD sheet's, which the screens load in the game.
        Singleton<Kelm::SpriteFrameCache>::Create()->addSpriteFramesWithFile(
            Plinth::AsciiString("spritesheets/hud.plist"));
        // A few steps of the run's opening, the hero running on its first chunks.
        for (int i = 0; i < 12; ++i)
            run.Step();
        level.SetVelocity(0.0f);
        const _Vector2<float> offsets = level.GetAllOffsets();
        const auto inLevel = [&](float x, float y) { return _Vector2<float>(x - offsets.x, y - offsets.y); };
        const float stand = c_height_ + static_cast<float>(Level::chunk_height_offsets[environment]);

        const auto zombie = [&](float x, bool big, int frame)
        {
            auto* monster = static_cast<Zombie*>(ActorManager::Create(ActorZombie));
            ASSERT_NE(monster, nullptr);
            monster->bigHead = big;
            ActorTemplate from;
            monster->Init(&from);
            monster->state = monster->nextState = Monster::StateMove;
            monster->anim = 0;
            monster->frame = frame;
            monster->position = inLevel(x, stand);
            monster->direction = 1;
            monster->visible = monster->onScreen = true;
            monster->shadowVisible = false;
            monster->popDone = true;
        };
        zombie(-90.0f, false, 2);
        zombie(-50.0f, true, 5);

        for (const float x : {-10.0f, 22.0f})
        {
            const _Vector2<float> at = inLevel(x, c_height_ + 102.0f);
            SpikeManager::GetLevelSpikes().Add(at, environment);
        }

        auto* coin = static_cast<Coin*>(ActorManager::Create(ActorCoin));
        ASSERT_NE(coin, nullptr);
        ActorTemplate coinFrom;
        coin->Init(&coinFrom);
        coin->MakeStill();
        coin->launched = coin->onScreen = true;
        coin->position = inLevel(60.0f, stand);

        auto* crate = static_cast<WeaponPickup*>(ActorManager::Create(ActorWeaponPickup));
        ASSERT_NE(crate, nullptr);
        crate->content = 1;
        crate->position = inLevel(100.0f, stand + 8.0f);
        crate->onScreen = true;

        const auto prop = [&](int type, float x, float y)
        {
            Actor* actor = ActorManager::Create(type);
            ASSERT_NE(actor, nullptr);
            actor->Init(nullptr);
            actor->position = inLevel(x, y);
            actor->onScreen = true;
        };
        prop(ActorLeaf, 140.0f, stand - 12.0f);
        prop(ActorSand, 165.0f, stand - 4.0f);
        prop(ActorBone, 185.0f, stand - 4.0f);
        prop(ActorNewspaper, 220.0f, stand - 4.0f);

        auto* heart = static_cast<HeartPickup*>(ActorManager::Create(ActorHeartPickup));
        ASSERT_NE(heart, nullptr);
        heart->Init(nullptr);
        heart->position = inLevel(165.0f, stand + 32.0f);
        heart->onScreen = true;

        BeginFrame();
        level.Draw(run.game);
        Plinth::Simple2DSystem::GetInstance()->_EndFrame(true, Plinth::DepthRange::Full);
        EXPECT_EQ("", Plinth::Testing::CompareWithGolden(__FILE__, names[environment], c_check));
    }
}
} // namespace
