/*
 * Checks the snow overlay and the sky beam by stepping them directly and reading back their state,
 * with nothing drawn. The snow test fixes the window size and the random seed, then places chosen
 * flakes just short of an edge so that one Update takes each over it. The beam tests set
 * parameters, call Update and compare the vertices with the wave worked out by hand.
 */
#include "game/core/game_core_test_support.h"
#include "game/economy/economy_test_support.h"
#include "game/run/level_effect.h"

#include "engine/render/texture.h"
#include "engine/resources/texture_manager.h"
#include "game/core/logical_window.h"
#include "game/core/mersenne_twister.h"
#include "game/run/level_parts_test_support.h"
#include "game/run/sky_beam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using LevelPartsTest::FakeHost;

namespace
{
TEST(LevelEffect, OnlySnowHasAnOverlay)
{
    // The range takes in -1 to show that a negative number gives null too.
    for (int environment = -1; environment <= 6; ++environment)
    {
        std::unique_ptr<LevelEffect> effect(LevelEffect::CreateNewLevelEffect(environment));
        EXPECT_EQ(effect != nullptr, environment == 4) << environment;
    }
}

TEST(LevelEffect, SnowflakesStartOnScreenDriftWithTheLevelAndComeBackAtTheTop)
{
    // Both the window size and the seed must be set before the constructor runs, because it
    // scatters the flakes from them.
    g_logicalWindowSize = {480.0f, 320.0f};
    MathHelper::mt.init_genrand(77u);
    SnowEffect snow;
    for (int i = 0; i < SnowEffect::c_flakeCount; ++i)
    {
        const SnowEffect::Flake& flake = snow.GetFlake(i);
        EXPECT_TRUE(flake.alive);
        EXPECT_GE(flake.x, -240.0f);
        EXPECT_LT(flake.x, 240.0f);
        EXPECT_GE(flake.y, -160.0f);
        EXPECT_LT(flake.y, 160.0f);
        EXPECT_GE(flake.scale, 1.0f);
        EXPECT_LE(flake.scale, 2.0f);
        EXPECT_GE(flake.sway, 18.0f);
        EXPECT_LE(flake.sway, 36.0f);
        EXPECT_LE(flake.fallSpeed, -2.0f);
        EXPECT_GE(flake.fallSpeed, -6.0f);
        EXPECT_LT(flake.angle, 360);
        EXPECT_GE(flake.alpha, 32);
        EXPECT_LE(flake.alpha, 191);
    }

    EconomyTest::TestGameContext game;
    game.m_fixedStep = 0.02f;
    FakeHost host;
    host.velocity = 500.0f;  // 10 units a step

    // The drift takes x from -236 to -246, past the edge at -240, and the wrap adds 481 to give
    // 235. The angle goes from 357 to 363 and wraps to 3.
    SnowEffect::Flake& leaving = snow.GetFlake(0);
    leaving.x = -236.0f;
    leaving.y = 40.0f;
    leaving.fallSpeed = -3.0f;
    leaving.angle = 357;
    // The test has no content, so the flakes wear the placeholder: a flake dies once it falls two
    // of its texture's heights past the bottom.
    const float textureHeight =
        static_cast<float>(Plinth::TextureManager::GetInstance()->GetPlaceholder()->GetHeight());
    // One fall of 4 takes this flake to 162 plus two texture heights below the centre, past the
    // limit of 160 plus the same two heights.
    SnowEffect::Flake& landing = snow.GetFlake(1);
    landing.y = -158.0f - 2.0f * textureHeight;
    landing.fallSpeed = -4.0f;
    SnowEffect::Flake& dead = snow.GetFlake(2);
    dead.alive = 0;
    // Far below the screen, so the later check on y proves that rebirth sets the height afresh.
    dead.y = -500.0f;

    snow.Update(game);
    // Off the left edge it comes back at the right, at the height it has fallen to.
    EXPECT_FLOAT_EQ(leaving.x, -246.0f + 481.0f);
    EXPECT_FLOAT_EQ(leaving.y, 37.0f);
    EXPECT_EQ(leaving.angle, 3);
    // Past the bottom a flake dies; a dead one is reborn at the top.
    EXPECT_FALSE(landing.alive);
    EXPECT_TRUE(dead.alive);
    // Exactly the top edge, since the step that revives a flake does not also let it fall.
    EXPECT_FLOAT_EQ(dead.y, 160.0f);
    EXPECT_GE(dead.x, -240.0f);
    EXPECT_LT(dead.x, 240.0f);

    // A stopped level leaves the flakes where they fall.
    host.velocity = 0.0f;
    // The stored x leaves out the sway, which Draw adds, so without drift it must stay exactly
    // equal.
    const float x = snow.GetFlake(5).x;
    snow.Update(game);
    EXPECT_EQ(snow.GetFlake(5).x, x);
}

TEST(SkyBeam, ColumnsSpanTheBeamAndItsEdgesWaveApart)
{
    SkyBeam beam;
    SkyBeam::Parameters parameters = SkyBeam::c_beams[1];
    // Starts near 1 with a negative scroll speed, so the step lowers the value without a wrap.
    parameters.textureScroll = 0.999f;
    beam.SetParameters(parameters);
    beam.Update(0.5f);

    // Read after Update, because the expected edges below use the phases already advanced.
    const SkyBeam::Parameters& p = beam.GetParameters();
    EXPECT_FLOAT_EQ(p.phaseA, 0.4f + 1.1f * 0.5f);
    EXPECT_FLOAT_EQ(p.phaseB, 1.0f + 2.8f * 0.5f);
    EXPECT_FLOAT_EQ(p.textureScroll, 0.994f) << "still below 1 after -0.005";

    // Each column holds two vertices, the upper at the even index and the lower at the odd one.
    // The last column, 32, is therefore at 64 and 65, and index 32 is column 16, the middle of the
    // beam.
    const QUADCUSTOMVERTEX* vertices = beam.GetVertices();
    EXPECT_FLOAT_EQ(vertices[0].x, -430.0f);
    EXPECT_FLOAT_EQ(vertices[1].x, -430.0f);
    EXPECT_FLOAT_EQ(vertices[64].x, 430.0f);
    EXPECT_FLOAT_EQ(vertices[65].x, 430.0f);
    EXPECT_FLOAT_EQ(vertices[32].x, 0.0f);
    for (int column : {0, 7, 32})
    {
        const QUADCUSTOMVERTEX& upper = vertices[column * 2];
        const QUADCUSTOMVERTEX& lower = vertices[column * 2 + 1];
        // The wave's offset along the beam in radians; column 7 gives 224 / 90, about 2.49. Each
        // edge then lies between 67.5 and 82.5 from the centre line at -30.
        const float h = static_cast<float>(column) * 32.0f / 90.0f;
        EXPECT_NEAR(upper.y, -30.0f + (150.0f + std::sin(p.phaseA + h) * 15.0f) / 2.0f, 1e-4f) << column;
        EXPECT_NEAR(lower.y, -30.0f - (150.0f + std::sin(p.phaseB + h) * 15.0f) / 2.0f, 1e-4f) << column;
        EXPECT_FLOAT_EQ(upper.u, static_cast<float>(column) / 32.0f + 0.994f);
        EXPECT_EQ(upper.v, 1.0f);
        EXPECT_EQ(lower.v, 0.0f);
        EXPECT_EQ(upper.nz, 1.0f);
        EXPECT_EQ(lower.a, 255.0f);
    }

    // The texture scroll runs on and wraps once it passes 1.
    parameters = SkyBeam::c_beams[0];
    parameters.scrollSpeed = 0.3f;
    parameters.textureScroll = 0.8f;
    beam.SetParameters(parameters);
    // 0.8 plus 0.3 is 1.1, which wraps to 0.1. The elapsed time of 0.016 does not scale the
    // scroll, though it does scale the phases.
    beam.Update(0.016f);
    EXPECT_NEAR(beam.GetParameters().textureScroll, 0.1f, 1e-6f);
}

TEST(SkyBeam, AFlatWavelengthLeavesTheWaveStill)
{
    SkyBeam beam;
    SkyBeam::Parameters parameters = SkyBeam::c_beams[3];
    // A zero wavelength must not reach the vertices as an infinity or NaN.
    parameters.wavelength = 0.0f;
    beam.SetParameters(parameters);
    beam.Update(0.0f);
    for (int i = 0; i < SkyBeam::c_vertexCount; ++i)
        ASSERT_TRUE(std::isfinite(beam.GetVertices()[i].y)) << i;
    // Indices 0 and 40 are the upper edge at columns 0 and 20; equal heights show that the wave no
    // longer varies along the beam.
    EXPECT_FLOAT_EQ(beam.GetVertices()[0].y, beam.GetVertices()[40].y);
}
} // namespace
