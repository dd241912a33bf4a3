#pragma once

// The rig of the actor galleries: a run over the built content, one frame drawn two pixels to the
// point around the origin, and its comparison with a golden image (a failed comparison writes
// <name>_actual.png beside the test log; PLINTH_UPDATE_GOLDENS=1 rewrites the golden).

#include "engine/render/render_test_context.h"
#include "engine/render/simple2d_system.h"
#include "game/core/batch.h"
#include "game/core/game_utilities.h"
#include "game/economy/player_cosmetics.h"
#include "game/run/actors/actor.h"
#include "game/run/actors/actor_run_harness.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>

namespace ActorsTest
{
struct ClearColour
{
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
};

// Clears the frame and starts the sprite system's frame over it: width by height pixels, zoom
// pixels to the point, the point (centreX, centreY) at its middle.
inline void StartSpriteFrame(ClearColour clear, int width, int height, float zoom, float centreX = 0.0f,
                             float centreY = 0.0f)
{
    glClearColor(clear.red, clear.green, clear.blue, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Plinth::Simple2DSystem* sprites = Plinth::Simple2DSystem::GetInstance();
    sprites->_StartFrame();
    _Matrix44<float> matrix = _Matrix44<float>::Identity;
    matrix.m[0] = 2.0f * zoom / static_cast<float>(width);
    matrix.m[5] = 2.0f * zoom / static_cast<float>(height);
    matrix.m[10] = 1.0f / 1001.0f;
    if (centreX != 0.0f || centreY != 0.0f)
    {
        matrix.m[12] = -centreX * 2.0f * zoom / static_cast<float>(width);
        matrix.m[13] = -centreY * 2.0f * zoom / static_cast<float>(height);
    }
    matrix.m[14] = 1.0f / 1001.0f;
    sprites->m_groups[sprites->m_currentGroup].m_matrix = matrix;
}

// The hero's looks straight from the content: the player cosmetics read the characters file, as
// the hero's content loading has them do in the game.
inline void InstallContentLooks()
{
    PlayerCosmetics::LoadContent();
}

template <int Width, int Height>
class ActorGallery : public ::testing::Test
{
protected:
    static constexpr int c_width = Width;
    static constexpr int c_height = Height;
    // Pixels to the point: the frame shows Width / 2 by Height / 2 points.
    static constexpr float c_zoom = 2.0f;

    // The goldens lie under testdata/<subFolder> beside sourceFile.
    ActorGallery(const char* sourceFile, const char* subFolder, ClearColour clear)
        : m_sourceFile(sourceFile), m_clear(clear)
    {
        m_check.width = Width;
        m_check.height = Height;
        m_check.tolerance = 4;
        m_check.subFolder = subFolder;
        m_check.colourOnly = true;
        m_check.updatable = true;
    }

    void SetUp() override
    {
        ASSERT_TRUE((Plinth::Testing::SharedContext<Width, Height>().IsValid())) << "no headless GL context";
        run = std::make_unique<ActorRunHarness>();
        ASSERT_TRUE(run->IsStarted());
        offsets = run->GetLevel().GetAllOffsets();
    }
    void TearDown() override { run.reset(); }

    void BeginFrame()
    {
        StartSpriteFrame(m_clear, Width, Height, c_zoom);
        run->quads.clear();
        run->game.GetBatch()->Begin();
    }
    std::string EndFrame(const char* name)
    {
        run->game.GetBatch()->Draw();
        Plinth::Simple2DSystem::GetInstance()->_EndFrame(true, Plinth::DepthRange::Full);
        return Plinth::Testing::CompareWithGolden(m_sourceFile, name, m_check);
    }

    // Draws the actor and says when its drawing queued nothing: a missing texture or a state the
    // class does not show would otherwise pass unnoticed once the goldens are rewritten.
    void DrawShowing(Actor& actor, const std::string& what)
    {
        const size_t before = run->quads.size();
        actor.Draw(run->game);
        EXPECT_GT(run->quads.size(), before) << what << " drew nothing";
    }

    // The layout is in screen points; most actors stand in level terms, the scroll taken off.
    _Vector2<float> InLevel(float x, float y) const { return _Vector2<float>(x - offsets.x, y - offsets.y); }

    std::unique_ptr<ActorRunHarness> run;
    _Vector2<float> offsets;

private:
    const char* m_sourceFile;
    ClearColour m_clear;
    Plinth::Testing::FrameCheck m_check;
};
} // namespace ActorsTest
