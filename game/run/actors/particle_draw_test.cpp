// Particles as the level draws them in a run: layer 1, the level's offsets, and animated strips
// mirrored for particles that travel right.

#include "game/run/actors/actor_run_harness.h"
#include "game/run/actors/particle_system.h"
#include "game/run/actors/particle_test_support.h"

#include <gtest/gtest.h>

namespace
{
constexpr auto& Context = Plinth::Testing::SharedContext<240, 160>;

TEST(ParticleDraw, AnimatedParticlesTravellingRightAreMirroredInLayerOne)
{
    ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
    ActorsTest::ActorRunHarness run;
    ASSERT_TRUE(run.IsStarted());
    Plinth::SmartPtr<Plinth::Texture2D> strip = ParticleTest::MakeTexture(128, 64);
    struct Case
    {
        float angle;
        bool mirrored;
    };
    const Case cases[] = {{0.0f, true}, {180.0f, false}, {90.0f, false}};
    for (const Case& c : cases)
    {
        // Speed, friction, acceleration and gravity are chosen so the particle never leaves (10,
        // 20), which lets the position be checked exactly after a step.
        auto* emitter = new ParticleEmitter(strip, _Vector2<float>(10.0f, 20.0f), 5000.0f, 1, 0.0f, 1.0f, 0.0f, 0.0f,
                                            true);
        emitter->angle = c.angle;
        emitter->lifeTime = 5000.0f;
        // Equal bounds take the random number out of the size, and equal start and end sizes take
        // out the age, so each quad is 8 units across.
        emitter->ScaleSet(8.0f, 8.0f, 8.0f, 8.0f);
        emitter->animated = true;
        emitter->SetFrameWidthHeight(32.0f, 32.0f);
        emitter->screenSpace = true;
        ParticleManager::Add(emitter);
    }
    // The burst is emitted by Update, so nothing of these emitters could be drawn before it.
    ParticleManager::Update(run.game);
    run.DrawFrame();
    std::vector<Batch::RecordedQuad> drawn;
    for (const Batch::RecordedQuad& quad : run.QuadsInLayer(1))
    {
        // Other quads may share the layer, and the texture tells this test's own apart.
        if (quad.quad.m_texture.GetPtr() == strip.GetPtr())
            drawn.push_back(quad);
    }
    ASSERT_EQ(drawn.size(), 3u);
    // No emitter finishes in one step, so the table keeps the order of registration and quad i
    // belongs to case i.
    for (size_t i = 0; i < drawn.size(); ++i)
    {
        SCOPED_TRACE(cases[i].angle);
        const QuadBatchEntry& quad = drawn[i].quad;
        EXPECT_EQ(quad.m_size.x < 0.0f, cases[i].mirrored);
        EXPECT_FLOAT_EQ(quad.m_size.y, 8.0f);
        // A 128 by 64 strip in 32 by 32 frames has 4 across and 2 down, hence 1/4 and 1/2.
        EXPECT_FLOAT_EQ(quad.m_uTo - quad.m_uFrom, 0.25f);
        EXPECT_FLOAT_EQ(quad.m_vTo, 0.5f) << "the first row of frames";
        EXPECT_FLOAT_EQ(quad.m_position.x, 9.5f) << "screen space: no level offsets";
        EXPECT_FLOAT_EQ(quad.m_position.y, 19.5f);
    }
    ParticleManager::Clear();
}
} // namespace
