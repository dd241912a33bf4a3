// The prepared emitters: what a template reads from the tuning, and what a copy of one keeps and
// makes its own.

#include "game/core/settings.h"
#include "game/run/actors/particle_system.h"
#include "game/run/actors/particle_templates.h"
#include "game/run/actors/particle_test_support.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using ParticleTest::MakeTexture;
using ParticleTest::ParticleRig;

// Sets the tuning the tests depend on, but leaves calling ParticleTemplates_Init to each test,
// which can then change further settings first. The settings are global, so a test that needs
// another value must assign it after making the rig.
struct TemplateRig : ParticleRig
{
    TemplateRig()
    {
        // A live burst of three that lasts, with particles that outlive the test.
        for (float* duration : {&Settings::BATS_DURATION, &Settings::YETI_DEATH_DURATION, &Settings::PUFF_DURATION,
                                &Settings::BONE_DURATION})
            *duration = 5000.0f;
        for (float* life : {&Settings::BATS_LIFE_TIME, &Settings::YETI_DEATH_LIFE_TIME, &Settings::PUFF_LIFE_TIME,
                            &Settings::BONE_LIFE_TIME})
            *life = 5000.0f;
        Settings::BATS_BURST_COUNT = Settings::YETI_DEATH_BURST_COUNT = Settings::PUFF_BURST_COUNT = 3.0f;
        Settings::BATS_ANIMATED = Settings::YETI_DEATH_ANIMATED = 1.0f;
        Settings::BATS_FRAME_WIDTH = 16.0f;
        Settings::BATS_FRAME_HEIGHT = 32.0f;
        Settings::PUFF_ROT_MIN = -90.0f;
        Settings::PUFF_ROT_MAX = 90.0f;
    }
    // Runs before the base destructor, so the templates are deleted while the pools that
    // ParticleRig destroys still exist.
    ~TemplateRig() { ParticleTemplates_Deinit(); }

    // The caller deletes the result, and must do so before the rig goes out of scope.
    ParticleEmitter* Copy(int32_t id, unsigned width = 128, unsigned height = 32)
    {
        return ParticleTemplates_Create(MakeTexture(width, height), id, _Vector2<float>(5.0f, 6.0f));
    }
};

// Checks the frame grid worked out from the texture separately from the cycle length. The bats'
// grid has 16 cells and the narrow death strip only one, yet both must wrap after six frames.
TEST(ParticleTemplates, AnimatedDeathEffectsCycleThroughSixFramesWhateverTheTextureHolds)
{
    struct Case
    {
        int32_t id;
        unsigned width, height;
        int32_t across, down;
    };
    const Case cases[] = {
        {PARTICLE_BATS, 128, 64, 8, 2},        // tuned 16 x 32 frames
        {PARTICLE_YETI_DEATH, 600, 100, 6, 1}, // a sixth of the width, the full height
        {PARTICLE_YETI_DEATH, 4, 4, 1, 1},     // too narrow to split: never a division by zero
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.id << " on " << c.width << "x" << c.height);
        // Made anew for each case, so every case starts with fresh pools and templates.
        TemplateRig rig;
        ParticleTemplates_Init();
        ParticleEmitter* emitter = rig.Copy(c.id, c.width, c.height);
        ASSERT_NE(emitter, nullptr);
        EXPECT_EQ(emitter->framesAcross, c.across);
        EXPECT_EQ(emitter->framesDown, c.down);
        // The first update releases the burst and already advances the frame once, which is why
        // the list below starts at 1 rather than 0.
        emitter->Update(rig.game);
        ASSERT_EQ(emitter->GetParticleCount(), 3u);
        std::vector<int> frames;
        // A frame lasts 100 ms; with 125 ms steps every update advances one.
        for (int i = 0; i < 7; ++i)
        {
            frames.push_back(static_cast<int>(emitter->particles->GetHead()->value->frame));
            emitter->Update(rig.game);
        }
        // Seven samples are enough to show the wrap from 5 to 0 and the start of the next round.
        EXPECT_EQ(frames, (std::vector<int>{1, 2, 3, 4, 5, 0, 1}));
        delete emitter;
    }
}

// Covers both sides of the rate guard in Build: a rate cut to 0 and one that sets the timer.
TEST(ParticleTemplates, ARateThatTruncatesToZeroEmitsOnlyTheBurst)
{
    TemplateRig rig;
    Settings::PUFF_EMIT_PER_SEC = 0.9f;
    ParticleTemplates_Init();
    EXPECT_EQ(particleTemplates[PARTICLE_PUFF]->emitPerSecond, 0);
    ParticleEmitter* emitter = rig.Copy(PARTICLE_PUFF);
    // Ten steps of 125 ms make 1250 ms, longer than the 1000 ms interval of a rate of one, and
    // well within the particles' life of 5000 ms, so the count shows the burst alone.
    for (int i = 0; i < 10; ++i)
        emitter->Update(rig.game);
    EXPECT_EQ(emitter->GetParticleCount(), 3u);
    delete emitter;

    Settings::PUFF_EMIT_PER_SEC = 4.0f;
    // The setting takes effect only through this rebuild; 1000 ms divided by 4 gives the 250
    // expected below.
    ParticleTemplates_Init();
    EXPECT_FLOAT_EQ(particleTemplates[PARTICLE_PUFF]->emitTimer, 250.0f);
}

TEST(ParticleTemplates, CopiesOfATemplateSpinAlikeAndOwnTheirStorage)
{
    TemplateRig rig;
    ParticleTemplates_Init();
    // Read from the template because the value is picked between the tuned limits at Init; the
    // test can only bound it, then compare the copies with it.
    const float spin = particleTemplates[PARTICLE_PUFF]->rotationSpeed;
    EXPECT_GE(spin, -90.0f);
    EXPECT_LE(spin, 90.0f);
    ParticleEmitter* first = rig.Copy(PARTICLE_PUFF);
    ParticleEmitter* second = rig.Copy(PARTICLE_PUFF);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    first->Update(rig.game);
    second->Update(rig.game);
    ASSERT_GT(first->GetParticleCount(), 0u);
    EXPECT_FLOAT_EQ(first->particles->GetHead()->value->rotation, spin);
    EXPECT_FLOAT_EQ(second->particles->GetHead()->value->rotation, spin);
    // Separate storage lets each copy be updated and deleted without touching the other.
    EXPECT_NE(first->particles, second->particles);
    EXPECT_EQ(particleTemplates[PARTICLE_PUFF]->particles, nullptr) << "the template stays without storage";
    EXPECT_FLOAT_EQ(first->position.x, 5.0f);
    EXPECT_FLOAT_EQ(first->position.y, 6.0f);
    delete first;
    delete second;
}

// Bone and sand are the rows marked grey in the tuning table; puff stands for the untinted ones,
// which stay opaque white.
TEST(ParticleTemplates, CopiesCarryTheTemplatesOwnTint)
{
    TemplateRig rig;
    ParticleTemplates_Init();
    const struct
    {
        int32_t id;
        uint32_t colour;
    } cases[] = {{PARTICLE_BONE, 0xFFC0C0C0u}, {PARTICLE_SAND, 0xFFC0C0C0u}, {PARTICLE_PUFF, 0xFFFFFFFFu}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        ParticleEmitter* emitter = rig.Copy(c.id);
        ASSERT_NE(emitter, nullptr);
        EXPECT_EQ(emitter->colour.PlatformColour(), c.colour);
        delete emitter;
    }
    // The first id past the end and the one just before the start: both must be refused before the
    // array is read.
    EXPECT_EQ(rig.Copy(PARTICLE_TEMPLATE_COUNT), nullptr);
    EXPECT_EQ(rig.Copy(-1), nullptr);
}
} // namespace
