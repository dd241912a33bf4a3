// The hero in a real run: the started game, the generated flat level scrolling under him, and
// scripted touches.

#include "game/run/actors/actor_run_harness.h"

#include "game/run/actors/player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
using ActorsTest::ActorRunHarness;

// A reference to the function rather than to a context, so it is called at the point of use.
constexpr auto& Context = Plinth::Testing::SharedContext<240, 160>;

class PlayerRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the test framework skip the test body, so no run is
        // started without a context.
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        // The player is handed a pointer to this fixture's vector. TearDown has to take it back
        // before the vector is destroyed, or later tests would write through a dangling pointer.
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

// The level x of the hero's feet box front, and the first gap's left edge ahead of it.
float HeroFront(ActorRunHarness& run, const Player& hero)
{
    // Subtracting the scroll turns his position into a level coordinate, which can be compared
    // with a chunk's Left().
    return hero.position.x - run.GetLevel().GetScrollPosition().x + 25.0f;
}

// Walks the list from its head and takes the first match, so the answer is the nearest gap as long
// as the chunks are linked from left to right. A gap whose left edge is already behind the front
// is passed over; null means none was found.
LevelChunk* FirstGapAhead(ActorRunHarness& run, float front)
{
    for (auto* node = run.GetLevel().GetChunks().GetHead(); node != nullptr; node = node->next)
    {
        if (node->value->IsGap() && static_cast<float>(node->value->Left()) >= front)
            return node->value;
    }
    return nullptr;
}

TEST_F(PlayerRunTest, TheHeroRunsWithFootstepsAndATappedJumpClearsTheOpeningGap)
{
    ActorRunHarness run(WithHero());
    ASSERT_TRUE(run.IsStarted());
    auto* hero = static_cast<Player*>(run.hero);
    // The cast keeps a null pointer null, so this check still catches a harness without a hero.
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(Player::GetCurrent(), hero);

    // The run opens with ground, then its one gap (the flat fixture makes no others).
    const float standing = Settings::HEIGHT_MIN + static_cast<float>(Level::chunk_height_offsets[0]);
    LevelChunk* gap = FirstGapAhead(run, HeroFront(run, *hero));
    ASSERT_NE(gap, nullptr);
    // Both edges are copied now, so the checks after the jump do not depend on the chunk still
    // existing.
    const float gapLeft = static_cast<float>(gap->Left());
    const float gapRight = gapLeft + 32.0f * static_cast<float>(gap->GetWidthValue());
    int frames = 0;
    // Late, with the front of his feet over the gap and their back still on the ground: the far
    // ground's rectangle begins half a chunk in.
    while (HeroFront(run, *hero) < gapLeft + 4.0f && frames++ < 2000)
        run.Step();
    EXPECT_EQ(hero->currentState, Player::StateRun);
    EXPECT_FLOAT_EQ(hero->position.y, standing);
    // Any effect from FootstepsConcrete up to, but not including, FootstepsDirt counts as a step
    // on concrete.
    const bool stepped = std::any_of(effects.begin(), effects.end(), [](int e)
                                     { return e >= PlayerEffect::FootstepsConcrete && e < PlayerEffect::FootstepsDirt; });
    EXPECT_TRUE(stepped);

    // The run record is static and may already hold jumps, so the test compares against this count
    // rather than against zero.
    const int jumps = Player::runRecord.jumps;
    run.Tap(0, run.JumpX(), 100.0f);
    run.Step(2);
    EXPECT_EQ(hero->currentState, Player::StateJump);
    float peak = hero->position.y;
    frames = 0;
    // The limit of 200 steps keeps a hero who does not land from hanging the test; the state check
    // below then fails instead.
    while (hero->previousState != Player::StateRun && frames++ < 200)
    {
        run.Step();
        peak = std::max(peak, hero->position.y);
    }
    EXPECT_EQ(hero->currentState, Player::StateRun);
    EXPECT_FLOAT_EQ(hero->position.y, standing);
    // Taking 22 from the front leaves a point 3 units ahead of his position, and that point must
    // lie past the gap's far edge.
    EXPECT_GT(HeroFront(run, *hero) - 22.0f, gapRight);
    // Rules out a hero who crossed without really leaving the ground.
    EXPECT_GT(peak, standing + 20.0f);
    EXPECT_EQ(Player::runRecord.jumps, jumps + 1);
    EXPECT_FALSE(run.GetLevel().IsStopped());
}

TEST_F(PlayerRunTest, RunningIntoTheOpeningGapIsTheEndOfTheRun)
{
    ActorRunHarness run(WithHero());
    ASSERT_TRUE(run.IsStarted());
    auto* hero = static_cast<Player*>(run.hero);
    ASSERT_NE(hero, nullptr);
    int frames = 0;
    // No touch is sent, so he runs straight into the gap. If 2000 steps pass without a death, the
    // next check fails.
    while (hero->currentState != Player::StateDead && frames++ < 2000)
        run.Step();
    EXPECT_EQ(hero->currentState, Player::StateDead);
    EXPECT_EQ(hero->deathCause, Player::DeathFall);
    // The level's stop is checked one step after the death is seen.
    run.Step();
    EXPECT_TRUE(run.GetLevel().IsStopped());
}

TEST_F(PlayerRunTest, EveryTextureOfTheHeroLoadsFromTheBuiltContent)
{
    ActorRunHarness run(WithHero());
    ASSERT_TRUE(run.IsStarted());
    // The order must match Player::c_texturePaths, since the loop uses one index for both and
    // would otherwise name the wrong file on a failure. Addresses are stored, so the player's own
    // static pointers are tested.
    const Plinth::SmartPtr<Plinth::Texture2D>* textures[] = {
        &Player::pSkullTexture,     &Player::pRibsTexture,       &Player::pBoneTexture,
        &Player::pLightningSteam,   &Player::pMuzzleFlashTexture, &Player::pShellTexture,
        &Player::pSMGShellTexture,  &Player::pShadow,            &Player::pSplat,
        &Player::pSteamEffect1,     &Player::pSteamEffect2,      &Player::pTeleport,
        &Player::pHitEffect,        &Player::pDeathEffect,       &Player::pStompEffect,
        &Player::pScreenEffect,     &Player::pScreenArmorEffect, &Player::pSparkTexture,
        &Player::pBikeMountTexture, &Player::pBikeSkidTexture,   &Player::pComboFxTexture,
    };
    // The count is written out and has to change together with the array above.
    for (int i = 0; i < 21; ++i)
        EXPECT_TRUE(*textures[i]) << Player::c_texturePaths[i];
}
} // namespace
