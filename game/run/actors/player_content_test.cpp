// The shipped tuning against the hero's jump: at the fastest start speed and the game's frame step,
// the generator's widest gaps, level and stepping up by the highest step, are cleared by a jump
// taken on the last frame of ground, and the jump rises above the highest step.

#include "game/run/actors/player_test_support.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "game/flow/game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{
using PlayerTest::HeroRig;

constexpr unsigned int c_mountId = 0xC048u;

// The widest gap the generator made, and the ground on either side of it.
struct GapSample
{
    int halves = 0;
    float before = 0.0f;
    float after = 0.0f;
};

class ShippedTuning : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_content = new Plinth::FileSystem_Direct();
        m_content->Initialise(GRAVE_RUNNER_CONTENT_DIR, true);
        FileManager::GetInstance()->AddSystem(m_content, c_mountId, 1);
    }
    void TearDown() override { FileManager::GetInstance()->RemoveSystem(m_content); }

    // Reads the shipped tuning into Settings through the game's own loader, which the caller keeps
    // while the tuning is in use.
    static std::unique_ptr<Game> LoadTuning()
    {
        auto loader = std::make_unique<Game>();
        float rateOfFire = 0.0f;
        loader->AddConfigurationVariables(&rateOfFire);
        EXPECT_TRUE(loader->LoadSettings());
        return loader;
    }

    // Runs the generator at LEVEL_VELOCITY_START_MAX for a long stretch and keeps the widest gap
    // of each kind: onto ground as high or lower, and onto higher ground.
    static void SampleGaps(HeroRig& rig, GapSample& level, GapSample& rising)
    {
        // One environment: the change of environment lays its own ground and is not a run's gap.
        Settings::TRANSITION_DISTANCE = 1.0e9f;
        rig.level->Load(rig.game, 0);
        for (int frame = 0; frame < 30000; ++frame)
        {
            rig.level->SetVelocity(Settings::LEVEL_VELOCITY_START_MAX);
            Settings::GAME_DT_ADDITIVE = Settings::GAME_DT_INCREMENTS;
            rig.level->Update(rig.game);
            rig.level->UpdateScroll(rig.game, 0.016f);
            if (rig.level->GetVelocityRaw() > Settings::LEVEL_VELOCITY_START_MAX + 1.0f)
                continue;
            for (auto* node = rig.level->GetChunks().GetHead(); node != nullptr; node = node->next)
            {
                LevelChunk* gap = node->value;
                if (!gap->IsGap() || node->previous == nullptr || node->next == nullptr)
                    continue;
                GapSample sample{gap->GetWidthValue(), node->previous->value->GetHeight(),
                                 node->next->value->GetHeight()};
                GapSample& kind = sample.after > sample.before ? rising : level;
                if (sample.halves > kind.halves ||
                    (sample.halves == kind.halves && sample.after - sample.before > kind.after - kind.before))
                    kind = sample;
            }
        }
        rig.level->Unload();
    }

    // The shipped tuning the tests load is theirs only.
    GameCoreTest::TuningRestore m_tuningRestore;
    Plinth::FileSystem_Direct* m_content = nullptr;
};

// The hero runs at the speed over ground ending at level x 0, the gap, then the far ground, and
// jumps (holding) on its last frame of ground. Whether it lands on the far side and runs on.
bool Clears(const GapSample& gap, float step, float& peakRise)
{
    auto lay = [&gap](HeroRig& rig)
    {
        rig.Ground(-640.0f, 9, gap.before, LevelChunk::PieceMiddle);
        rig.Ground(-64.0f, 1, gap.before, LevelChunk::PieceEnd);
        rig.Gap(0.0f, gap.halves);
        const float far = 32.0f * static_cast<float>(gap.halves);
        rig.Ground(far, 1, gap.after, LevelChunk::PieceStart);
        rig.Ground(far + 64.0f, 9, gap.after, LevelChunk::PieceMiddle);
        rig.hero->position = _Vector2<float>(-200.0f, HeroRig::StandingY(gap.before));
    };
    const float stride = Settings::LEVEL_VELOCITY_START_MAX * step;

    // The frame the hero would walk off.
    int edge = 0;
    {
        HeroRig probe(step, true);
        lay(probe);
        probe.Frame();
        while (probe.hero->currentState == Player::StateRun && edge < 1000)
        {
            probe.hero->position.x += stride;
            probe.Frame();
            ++edge;
        }
    }

    HeroRig rig(step, true);
    lay(rig);
    rig.Frame();
    const float startY = rig.hero->position.y;
    peakRise = 0.0f;
    bool airborne = false;
    for (int frame = 0; frame < 1000; ++frame)
    {
        rig.hero->position.x += stride;
        rig.Frame(frame >= edge - 1);
        peakRise = std::max(peakRise, rig.hero->position.y - startY);
        const int state = rig.hero->currentState;
        if (state == Player::StateJump || state == Player::StateFall)
            airborne = true;
        if (state == Player::StateFallDeath || state == Player::StateDead)
            return false;
        if (airborne && state == Player::StateRun)
            return rig.hero->position.y == HeroRig::StandingY(gap.after) && rig.hero->previousState == Player::StateFall;
    }
    return false;
}

TEST_F(ShippedTuning, TheJumpClearsTheWidestGapsAtTheFastestStartAndRisesAboveTheHighestStep)
{
    GapSample level;
    GapSample rising;
    {
        HeroRig rig(0.016f, true);
        const std::unique_ptr<Game> tuning = LoadTuning();
        SampleGaps(rig, level, rising);
    }
    // The stretch is long enough to meet the widest gap the gap rule allows at full speed.
    const int widest = static_cast<int>(Settings::GAP_SIZE_MIN + 0.5f * Settings::GAP_SIZE_MAX) +
                       static_cast<int>(Settings::GAP_SIZE_MAX - Settings::GAP_SIZE_MIN) - 1;
    ASSERT_EQ(level.halves, widest);
    ASSERT_EQ(rising.halves, widest);
    EXPECT_LE(rising.after - rising.before, Settings::HEIGHT_CHANGE_MAX);
    // The generator may put its highest step behind its widest rising gap.
    rising.after = rising.before + Settings::HEIGHT_CHANGE_MAX;

    // The frame step as a run starts (it creeps up by GAME_DT_INCREMENTS as the run goes on).
    const float step = Settings::GAME_DT_INCREMENTS + 0.016f;
    for (const GapSample& gap : {level, rising})
    {
        SCOPED_TRACE(testing::Message() << "gap " << gap.halves << " halves, " << gap.before << " to " << gap.after);
        float peak = 0.0f;
        EXPECT_TRUE(Clears(gap, step, peak));
        EXPECT_GT(peak, Settings::HEIGHT_CHANGE_MAX);
    }
}
} // namespace
