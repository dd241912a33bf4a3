// The hero in a real run: the started game, the generated flat level scrolling under him, and
// scripted touches.

#include "game/actors/actor_run_harness.h"

#include "game/actors/player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
using ActorsTest::ActorRunHarness;

constexpr auto& Context = Plinth::Testing::SharedContext<240, 160>;

// The trace target is static on Player while the vector belongs to one test, so SetUp registers it
// and TearDown withdraws it before the fixture's members are destroyed.
class PlayerRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, though TearDown still runs.
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        Player::SetEffectTrace(&effects);
    }
    void TearDown() override { Player::SetEffectTrace(nullptr); }

    static ActorRunHarness::Options WithHero()
    {
        ActorRunHarness::Options options;
        options.hero = true;
        return options;
    }

    std::vector<int> effects;
};

TEST_F(PlayerRunTest, TheHeroRunsTheFlatGroundWithFootstepsAndATapJumpsAndLandsAgain)
{
    ActorRunHarness run(WithHero());
    ASSERT_TRUE(run.IsStarted());
    auto* hero = static_cast<Player*>(run.hero);
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(Player::GetCurrent(), hero);

    // The hero starts at the start height and settles onto the ground as it scrolls past.
    const float standing = Settings::HEIGHT_MIN + static_cast<float>(Level::chunk_height_offsets[0]);
    run.Step(120);
    EXPECT_EQ(hero->currentState, Player::StateRun);
    EXPECT_FLOAT_EQ(hero->position.y, standing);
    // Squaring the scroll lets movement in either direction pass; only a level still at zero
    // fails.
    EXPECT_GT(run.GetLevel().GetScrollPosition().x * run.GetLevel().GetScrollPosition().x, 0.0f);
    // The range is half-open: FootstepsConcrete counts, FootstepsDirt does not.
    const bool stepped = std::any_of(effects.begin(), effects.end(),
                                     [](int e) { return e >= PlayerEffect::FootstepsConcrete && e < PlayerEffect::FootstepsDirt; });
    EXPECT_TRUE(stepped);

    // The jump count is static, so the test compares it with this starting value instead of
    // assuming zero.
    const int jumps = Player::runRecord.jumps;
    run.Tap(0, run.JumpX(), 100.0f);
    run.Step(2);
    EXPECT_EQ(hero->currentState, Player::StateJump);
    float peak = hero->position.y;
    int frames = 0;
    // The loop watches previousState, so currentState gets its own check afterwards. The cap
    // allows at most 200 further steps, so a hero who never lands fails the checks below instead
    // of hanging the test.
    while (hero->previousState != Player::StateRun && frames++ < 200)
    {
        run.Step();
        peak = std::max(peak, hero->position.y);
    }
    EXPECT_EQ(hero->currentState, Player::StateRun);
    EXPECT_FLOAT_EQ(hero->position.y, standing);
    EXPECT_GT(peak, standing + 20.0f);
    EXPECT_EQ(Player::runRecord.jumps, jumps + 1);
    EXPECT_FALSE(run.GetLevel().IsStopped());
}
TEST_F(PlayerRunTest, EveryTextureOfTheHeroLoadsFromTheBuiltContent)
{
    ActorRunHarness run(WithHero());
    ASSERT_TRUE(run.IsStarted());
    // The order must match Player::c_texturePaths, because a failure names its texture by the same
    // index.
    const Plinth::SmartPtr<Plinth::Texture2D>* textures[] = {
        &Player::pSkullTexture,     &Player::pRibsTexture,       &Player::pBoneTexture,
        &Player::pLightningSteam,   &Player::pMuzzleFlashTexture, &Player::pShellTexture,
        &Player::pSMGShellTexture,  &Player::pShadow,            &Player::pSplat,
        &Player::pSteamEffect1,     &Player::pSteamEffect2,      &Player::pTeleport,
        &Player::pHitEffect,        &Player::pDeathEffect,       &Player::pStompEffect,
        &Player::pScreenEffect,     &Player::pScreenArmorEffect, &Player::pSparkTexture,
        &Player::pBikeMountTexture, &Player::pBikeSkidTexture,   &Player::pComboFxTexture,
    };
    // The bound equals the 21 entries above and must change with them. EXPECT keeps the loop
    // going, so one run reports each texture that failed to load.
    for (int i = 0; i < 21; ++i)
        EXPECT_TRUE(*textures[i]) << Player::c_texturePaths[i];
}
} // namespace
