// The level as it is drawn on the headless host, over the built content, against golden images in
// testdata/level/ (a failed comparison writes <name>_actual.png beside the test log): each
// environment after a fixed stretch of scrolling, and the three fog types, with the actors the
// level placed drawn where it placed them (they are not updated).

#include "engine/core/file_manager.h"
#include "engine/render/display_manager.h"
#include "engine/render/render_test_context.h"
#include "engine/render/simple2d_system.h"
#include "game/economy/economy_test_support.h"
#include "game/flow/game.h"
#include "game/run/actors/actor_gallery_test_support.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/level_test_support.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
constexpr int c_width = 240;
constexpr int c_height = 160;
constexpr auto& Context = Plinth::Testing::SharedContext<c_width, c_height>;
constexpr Plinth::Testing::FrameCheck c_check{.width = c_width,
                                              .height = c_height,
                                              .tolerance = 4,
                                              .subFolder = "level/",
                                              .colourOnly = true,
                                              .updatable = true};

class DrawGame : public Game
{
protected:
    void InitialiseEngine() override
    {
        Plinth::s_renderThreadID = Plinth::AbstractGenericThread::GetCurrentThreadID();
        Plinth::DisplayManager::GetInstance()->Init(nullptr, "", false);
        const int sizes[] = {2000, 2000};
        Plinth::Simple2DSystem::GetInstance()->_Init(2, sizes);
    }
    void DestroyEngine() override { Plinth::Simple2DSystem::GetInstance()->_Destroy(); }
};

// The logical window, 480 by 320 with the origin at its centre and y up, over the whole frame.
_Matrix44<float> WindowMatrix()
{
    _Matrix44<float> matrix = _Matrix44<float>::Identity;
    matrix.m[0] = 2.0f / 480.0f;
    matrix.m[5] = 2.0f / 320.0f;
    matrix.m[10] = 1.0f / 1001.0f;
    matrix.m[14] = 1.0f / 1001.0f;
    return matrix;
}

class LevelDrawing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        char folderTemplate[] = "/tmp/level_draw_XXXXXX";
        const char* folder = mkdtemp(folderTemplate);
        ASSERT_NE(folder, nullptr);
        m_folder = folder;
        const std::string content = Plinth::Testing::BuiltContentFolder();
        m_game.CreateFileSystems(content.c_str(), m_folder.c_str(), nullptr);
        m_game.SystemInit(0, nullptr);
        m_game.GameInit(0, nullptr);
        ASSERT_NE(m_game.GetLevel(), nullptr);
        GameCoreTest::SetLevelTuning();
    }
    void TearDown() override
    {
        m_game.End();
        FileManager::GetInstance()->ClearSystems();
        std::system(("rm -rf " + m_folder).c_str());
    }

    // Starts a run in the environment, scrolls a fixed number of frames and draws one frame.
    std::string DrawAfter(int environment, int frames, const char* name)
    {
        Level& level = *m_game.GetLevel();
        level.Unload();
        level.Load(m_game, environment);
        for (int i = 0; i < frames; ++i)
        {
            level.Update(m_game);
            level.UpdateScroll(m_game, 0.016f);
        }
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Plinth::Simple2DSystem* sprites = Plinth::Simple2DSystem::GetInstance();
        sprites->_StartFrame();
        sprites->m_groups[sprites->m_currentGroup].m_matrix = WindowMatrix();
        level.Draw(m_game);
        sprites->_EndFrame(true, Plinth::DepthRange::Full);
        return Plinth::Testing::CompareWithGolden(__FILE__, name, c_check);
    }

    // The game's start-up makes the actors' pools, so what the level places is drawn with it.
    DrawGame m_game;
    std::string m_folder;
};

TEST_F(LevelDrawing, EachEnvironmentAtAFixedScroll)
{
    const char* names[] = {"china", "egypt", "transylvania", "city", "snow", "new_york"};
    for (int environment = 0; environment < Level::c_environmentCount; ++environment)
    {
        SCOPED_TRACE(names[environment]);
        EXPECT_EQ("", DrawAfter(environment, 240, names[environment]));
    }
}

TEST_F(LevelDrawing, TheThreeFogTypes)
{
    const char* names[] = {"fog_1", "fog_2", "fog_3"};
    for (int fog = 1; fog <= 3; ++fog)
    {
        SCOPED_TRACE(names[fog - 1]);
        Settings::FOG_TYPE = static_cast<float>(fog);
        EXPECT_EQ("", DrawAfter(2, 120, names[fog - 1]));
    }
    Settings::FOG_TYPE = 0.0f;
}

// Mid-way through an environment transition the screen fades to black; the hero runs on through
// it, drawn once more over the fade.
TEST_F(LevelDrawing, TheHeroRunsOnOverTheEnvironmentFade)
{
    ActorsTest::InstallContentLooks();
    Level& level = *m_game.GetLevel();
    level.Unload();
    Actor* hero = ActorManager::Create(ActorPlayer);
    ASSERT_NE(hero, nullptr);
    hero->Init(nullptr);
    m_game.SetPlayer(hero);
    level.Load(m_game, 0);
    for (int i = 0; i < 30; ++i)
    {
        level.Update(m_game);
        level.UpdateScroll(m_game, 0.016f);
        ActorManager::Update(m_game);
    }
    m_game.SetEnvironmentTransition(true);
    m_game.GetFade().FadeToBlack(10.0f);
    m_game.GetFade().Update(20.0f);
    ASSERT_EQ(m_game.GetFade().GetAlpha(), 255);

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    m_game.Draw(0.016f);
    EXPECT_EQ("", Plinth::Testing::CompareWithGolden(__FILE__, "transition_fade", c_check));
    m_game.SetEnvironmentTransition(false);
    m_game.SetPlayer(nullptr);
    EconomyTest::ResetEconomy();
}
} // namespace
