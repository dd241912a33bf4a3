// The yeti: waiting in its pit, leaping out to stand or, one time in four, falling back to its
// death; its six-column sheet; its damage without the yeti factor.

#include "game/run/actors/monster_yeti.h"

#include "game/core/game_core_test_support.h"
#include "game/core/mersenne_twister.h"
#include "game/run/actors/actor_run_harness.h"
#include "game/run/actors/monster_ground_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

namespace
{
using GroundTest::GroundRig;

// A seed whose first roll is above 75 (or at most 75).
uint32_t SeedForRoll(bool above75)
{
    // Tries seeds in turn, reseeding each time so that the tested roll is the first one drawn. The
    // search itself uses up that roll, so the caller has to seed again with the result.
    for (uint32_t seed = 1;; ++seed)
    {
        MathHelper::mt.init_genrand(seed);
        // genrand_int31 stays below 2147483648, so the roll runs from 0 to 99; half the range,
        // 1073741824, gives 50.
        const int roll = static_cast<int>(static_cast<double>(MathHelper::mt.genrand_int31()) / 2147483648.0 * 100.0);
        if ((roll > 75) == above75)
            return seed;
    }
}

// A hidden yeti 99 ahead of the hero whose emerge entry takes its roll from the seed; it waits
// until its trigger distance is raised to 100.
Yeti* PitYeti(GroundRig& rig, bool misses)
{
    Yeti* yeti = rig.Make<Yeti>(-51.0f, true);
    if (yeti == nullptr)
        return nullptr;
    // With both offsets equal, a hit and a miss get the same trigger distance of 50, short of the
    // 99 to the hero. This has to be set before the first update, where Emerge_Entry reads it.
    Settings::YETI_X_OFFSET_MIN = Settings::YETI_X_OFFSET_MAX = 50.0f;
    // Seeded after Make, because Init draws random numbers too and would use up the chosen roll.
    MathHelper::mt.init_genrand(SeedForRoll(misses));
    yeti->Update(rig.game);
    return yeti;
}

TEST(YetiTest, ATriggeredYetiLeapsOutOfItsPitAndLandsToStand)
{
    GroundRig rig;
    Yeti* yeti = PitYeti(rig, false);
    ASSERT_NE(yeti, nullptr);
    const float pit = GroundTest::c_standingY - Yeti::c_pitDepth;
    EXPECT_EQ(yeti->state, Monster::StateClass);
    EXPECT_FLOAT_EQ(yeti->position.y, pit);
    EXPECT_TRUE(yeti->visible);
    EXPECT_EQ(yeti->anim, Yeti::c_rowPit);
    // An emerge speed of 300 and a step of 16 ms give 4.8 units up per update.
    EXPECT_FLOAT_EQ(yeti->velocity.y, 300.0f * 0.016f);
    // Ten updates with the hero 99 away and a trigger of 50 must leave the yeti where it is,
    // although its velocity is already set.
    rig.Step(10);
    EXPECT_FLOAT_EQ(yeti->position.y, pit);
    EXPECT_TRUE(yeti->waiting);
    EXPECT_FALSE(yeti->CanTarget());

    // Raising the distance past 99 triggers the leap at the next update without moving either
    // actor.
    yeti->triggerDistance = 100.0f;
    rig.Step();
    EXPECT_FALSE(yeti->waiting);
    EXPECT_TRUE(yeti->effectOn);
    EXPECT_EQ(yeti->anim, Yeti::c_rowLeap);
    float highest = yeti->position.y;
    int frames = 0;
    // The cap keeps a yeti that never lands from hanging the test; running into it leaves frames
    // at 101, which the check after the loop rejects.
    while (yeti->state != Monster::StateStatic && frames++ < 100)
    {
        rig.Step();
        if (yeti->state == Monster::StateClass)
            highest = std::max(highest, yeti->position.y);
    }
    EXPECT_LT(frames, 100);
    EXPECT_GT(highest, pit);
    EXPECT_FLOAT_EQ(yeti->position.y, GroundTest::c_standingY);
    EXPECT_EQ(yeti->anim, Monster::RowDemoWalk);
    // The standing row has four frames, so the animation must stop at index 3 and not run into the
    // next row's cells.
    EXPECT_EQ(yeti->lastFrame, 3);
    EXPECT_TRUE(yeti->IsTargetable());
    // The leap's effect plays its eight frames of 92 ms and goes.
    rig.Step(50);
    // The timer must drop below zero, so a 92 ms frame takes six updates of 16 ms (92 - 96 = -4).
    // Eight frames need 48 updates, within the 50 stepped.
    EXPECT_FALSE(yeti->effectOn);
    EXPECT_EQ(yeti->effectFrame, 0);
    EXPECT_EQ(yeti->state, Monster::StateStatic);
}

TEST(YetiTest, AYetiWhoseRollIsAbove75MissesAndFallsToItsDeathWithoutCoins)
{
    GroundRig rig;
    Yeti* yeti = PitYeti(rig, true);
    ASSERT_NE(yeti, nullptr);
    EXPECT_EQ(yeti->anim, Yeti::c_rowPitLow);
    EXPECT_LT(yeti->velocity.y, 0.0f);
    EXPECT_FLOAT_EQ(yeti->triggerDistance, Settings::YETI_X_OFFSET_MIN);

    yeti->triggerDistance = 100.0f;
    // The first update picks the falling death as nextState, the second enters it.
    rig.Step(2);
    EXPECT_EQ(yeti->state, Monster::StateFallingDeath);
    // Emerge_Update clears the flag at the trigger and sets it again for a miss; both targeting
    // checks below depend on it.
    EXPECT_TRUE(yeti->waiting);
    EXPECT_EQ(yeti->anim, Monster::RowFalling);
    EXPECT_FALSE(yeti->CanTarget());
    EXPECT_FALSE(yeti->IsTargetable());

    int frames = 0;
    // The yeti may be gone after any step, so the loop asks the manager about the pointer and
    // doesn't read through it.
    while (ActorManager::IsValidActor(yeti) && frames++ < 400)
        rig.Step();
    EXPECT_FALSE(ActorManager::IsValidActor(yeti));
    // The yeti's coins come from Dying_Entry, which the falling death doesn't go through.
    EXPECT_EQ(GroundRig::CountOf(ActorCoin), 0);
}

TEST(YetiTest, TheSheetPacksTheRowsOneAfterAnotherSixCellsToASheetRow)
{
    // Each row's first cell counted through the sheet, and its frames.
    struct Row
    {
        int anim;
        int first;
        int frames;
    };
    // Each first is the sum of the frames before it, 8 + 8 + 4 = 20 for row 3. The rows fill cells
    // 0 to 43 without a gap.
    const Row rows[] = {{0, 0, 8}, {1, 8, 8}, {2, 16, 4}, {3, 20, 8}, {4, 28, 8}, {5, 36, 4}, {6, 40, 4}};
    std::set<std::pair<int, int>> used;
    for (const Row& row : rows)
    {
        for (int f = 0; f < row.frames; ++f)
        {
            SCOPED_TRACE(testing::Message() << "row " << row.anim << " frame " << f);
            const Yeti::Cell cell = Yeti::SheetCell(row.anim, f);
            EXPECT_EQ(cell.row, (row.first + f) / 6);
            EXPECT_EQ(cell.column, (row.first + f) % 6);
            // insert reports false for a cell already taken, so two frames sharing a picture fail
            // here.
            EXPECT_TRUE(used.insert({cell.row, cell.column}).second) << "cell shared";
        }
    }
    // A row past the last one falls back to the sheet's first cell, whatever the frame.
    EXPECT_EQ(Yeti::SheetCell(7, 3).row, 0);
    EXPECT_EQ(Yeti::SheetCell(7, 3).column, 0);
}

TEST(YetiTest, TheDrawnQuadShowsThePackedCellAtTheYetisSize)
{
    // The extra parentheses keep the comma in the template arguments from splitting the macro's
    // argument.
    ASSERT_TRUE((Plinth::Testing::SharedContext<240, 160>().IsValid())) << "no headless GL context";
    ActorsTest::ActorRunHarness run;
    ASSERT_TRUE(run.IsStarted());
    MonsterTest::SetMonsterTuning();
    // At 512 by 1024 a cell of 0.15625 by 0.078125 is 80 by 80 texels.
    Yeti::pTexture = GameCoreTest::MakeTexture(512, 1024);
    Yeti::pTextureBig = GameCoreTest::MakeTexture(512, 1024);
    struct Case
    {
        bool big;
        int anim;
        int frame;
        int direction;
        float size;
        float raised;
    };
    const Case cases[] = {
        {false, 3, 5, 1, 40.0f, 0.0f},
        {false, 6, 2, -1, 40.0f, 0.0f},
        // 1.15 times 80, drawn (92 - 80) / 2 + 22 higher.
        {true, 1, 4, 1, 92.0f, 28.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.big ? "big " : "") << "row " << c.anim << " frame " << c.frame);
        auto* yeti = static_cast<Yeti*>(ActorManager::Create(ActorYeti));
        ASSERT_NE(yeti, nullptr);
        yeti->bigHead = c.big;
        ActorTemplate from;
        yeti->Init(&from);
        const float scroll = run.GetLevel().GetScrollPosition().x;
        yeti->position = _Vector2<float>(40.0f - scroll, 30.0f);
        // Draw skips the sheet unless this is set, so the test sets it by hand.
        yeti->onScreen = true;
        yeti->direction = c.direction;
        yeti->anim = c.anim;
        yeti->frame = c.frame;
        run.DrawFrame();
        const Plinth::SmartPtr<Plinth::Texture2D>& sheet = c.big ? Yeti::pTextureBig : Yeti::pTexture;
        int found = 0;
        for (const Batch::RecordedQuad& quad : run.quads)
        {
            // Other quads of the frame, such as a shadow, use other textures and are passed over.
            if (quad.quad.m_texture.GetPtr() != sheet.GetPtr())
                continue;
            ++found;
            const Yeti::Cell cell = Yeti::SheetCell(c.anim, c.frame);
            EXPECT_EQ(quad.layer, 4);
            EXPECT_FLOAT_EQ(quad.quad.m_uFrom, static_cast<float>(cell.column) * 0.15625f);
            EXPECT_FLOAT_EQ(quad.quad.m_uTo, static_cast<float>(cell.column + 1) * 0.15625f);
            EXPECT_FLOAT_EQ(quad.quad.m_vFrom, static_cast<float>(cell.row) * 0.078125f);
            EXPECT_FLOAT_EQ(quad.quad.m_vTo, static_cast<float>(cell.row + 1) * 0.078125f);
            // Facing 1 mirrors the picture through a negative width; the height keeps its sign.
            EXPECT_FLOAT_EQ(quad.quad.m_size.x, c.direction == 1 ? -c.size : c.size);
            EXPECT_FLOAT_EQ(quad.quad.m_size.y, c.size);
            EXPECT_FLOAT_EQ(quad.quad.m_position.y - run.GetLevel().GetAllOffsets().y, 30.0f + c.raised);
        }
        EXPECT_EQ(found, 1);
        // The first two cases share a texture, so the old yeti has to be gone or the next count
        // would be two.
        yeti->Destroy();
        run.Step();
    }
    // The textures are static and would otherwise outlive this test.
    Yeti::UnloadContent();
}

TEST(YetiTest, ItsBiteIgnoresTheYetiFactorAndAStompedBigYetiIsHarmless)
{
    GroundRig rig;
    // If the factor were applied, the first two checks would see 30 and not 10.
    Settings::YETI_DAMAGE_MOD = 3.0f;
    Yeti* yeti = rig.Make<Yeti>(0.0f);
    Yeti* big = rig.Make<Yeti>(40.0f, false, true);
    ASSERT_NE(yeti, nullptr);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(yeti->Damage(), 10);
    EXPECT_EQ(big->Damage(), 10);
    // From the first stomp on, Damage returns bigDamage, which is 0 here.
    big->stompedOnce = true;
    EXPECT_EQ(big->Damage(), 0);
}
} // namespace
