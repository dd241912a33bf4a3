// The shipped cinema with the two movies of a test's online settings, settled after its opening, at
// each display size: the title, the two pages with their names and new marks, and the buttons.
#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/timing.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/render_test_context.h"
#include "engine/resources/font_interface.h"
#include "engine/ui/animation/ui_component_animation.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/component_definition_xml.h"
#include "engine/ui/definitions/component_loading.h"
#include "engine/ui/definitions/project_configuration_xml.h"
#include "engine/ui/widgets/builtin_components.h"
#include "engine/ui/widgets/sprite_frame_source.h"
#include "game/core/sprite_frame_cache.h"
#include "game/economy/economy_test_support.h"
#include "game/screens/cinema_screen.h"
#include "game/screens/game_screens.h"
#include "game/screens/main_menu.h"
#include "game/screens/screens_interface_test_support.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <memory>
#include <string>

namespace
{
using namespace Plinth;

// As large as the biggest size tested; the smaller pictures are drawn into the same frame buffer.
constexpr auto& Context = Testing::SharedContext<1024, 768>;

// Builds the interface anew for each display size, while the content, the settings and the
// database stay for the whole test.
class CinemaGolden : public ::testing::Test
{
protected:
    // Sets up what all sizes share. The manager and the cinema are left to LoadCinema, because
    // they depend on the size.
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        m_content = Testing::MountBuiltContent(0xCAu);
        ScreensTest::InstallInterface();
        ScreensTest::InstallScreenLoading();
        UIComponentAnimation::InstallFactory();
        EconomyTest::Installation().database = &m_database;
        EconomyTest::Reinstall();
        ASSERT_TRUE(EconomyTest::LoadOnlineSettings(R"({"Movies": [
            {"name": "The Crypt", "url": "crypt01"}, {"name": "Night Run", "url": "night02"}]})"));
        m_previousLoader = Lattice::UIScreen::GetScreenLoader();
        Lattice::UIScreen::SetScreenLoader(&UserInterfaceManager::LoadScreenForHandle);
    }
    // The interface goes first, while the content, the loader and the database it was built on are
    // still in place.
    void TearDown() override
    {
        ResetManager();
        Lattice::UIScreen::SetScreenLoader(m_previousLoader);
        EconomyTest::ResetSettings();
        EconomyTest::Installation().database = nullptr;
        EconomyTest::Reinstall();
        Lattice::SetSpriteFrameSource(Lattice::SpriteFrameSource());
        FileManager::GetInstance()->RemoveSystem(m_content);
    }
    // The cinema is released before its interface, and the deleted entities are flushed last, so
    // the next size starts without leftovers. The test calls this after each size and TearDown
    // calls it again, when both pointers may already be null.
    void ResetManager()
    {
        m_cinema.reset();
        if (m_manager)
            m_manager->Destroy();
        m_manager.reset();
        GameCore::Internal::FlushEntityDeleteQueue();
    }
    // A failed ASSERT here leaves this helper alone, not the test that called it, so the caller
    // has to check HasFatalFailure.
    void LoadCinema(int width, int height)
    {
        DisplayManager::GetInstance()->SetWindowSize(0, height, 0, width);
        // The attribute and the cinema come after the manager: the constructor registers its
        // callback with the current interface, and displaying the screen reads the watched set.
        ASSERT_TRUE(ScreensTest::OpenManager(m_manager, width, height));
        // The badge's state as a new player finds it: nothing watched yet but the second movie.
        GameSetStringAttr(CinemaScreen::c_viewedAttribute, "night02");
        m_cinema = std::make_unique<CinemaScreen>(m_menu);
        m_cinema->Display();
        ASSERT_TRUE(m_cinema->IsLoaded());
    }
    void DrawFrame(int width, int height)
    {
        ScreensTest::DrawLayers(*m_manager, Context().GetFrameBuffer(), width, height, 0.08f, 0.09f, 0.13f);
    }

    // Declared first and so destroyed last, after the manager and the cinema.
    Testing::RenderThreadScope m_renderThread;
    FileSystem_Direct* m_content = nullptr;
    InternalDatabase m_database;
    // Has to outlive m_cinema, which keeps a reference to it; the order of declaration sees to
    // that.
    MainMenu m_menu;
    Lattice::UIScreen::ScreenLoader m_previousLoader = nullptr;
    std::unique_ptr<UserInterfaceManager> m_manager;
    std::unique_ptr<CinemaScreen> m_cinema;
};

TEST_F(CinemaGolden, TwoMoviesAtEachDisplaySize)
{
    struct Size
    {
        int width, height;
    };
    for (const Size& size : {Size{480, 320}, Size{568, 320}, Size{1024, 768}})
    {
        LoadCinema(size.width, size.height);
        // Without this the loop would go on to use a manager or a screen that failed to load.
        if (HasFatalFailure())
            return;
        // Past the zoom of its opening, with the sheet's frames arrived.
        for (int frame = 0; frame < 30; ++frame)
        {
            Timing::Update();
            m_manager->Update(1.0f / 60.0f);
        }
        DrawFrame(size.width, size.height);
        // Checked apart from the picture, since a GL error need not change a pixel.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        // The size is part of the name, so each one is compared with a picture of its own, such as
        // "cinema_480x320".
        const std::string name = "cinema_" + std::to_string(size.width) + "x" + std::to_string(size.height);
        const Testing::FrameCheck check{.width = size.width, .height = size.height, .tolerance = 3, .updatable = true};
        EXPECT_EQ(Testing::CompareWithGolden(__FILE__, name, check), "") << name;
        ResetManager();
    }
}
} // namespace
