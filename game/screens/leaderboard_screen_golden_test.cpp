// The shipped leaderboard screen at the three display sizes the game runs at, against golden
// images: a ten-row event board with the player's own row warmed, a friend's row whose player has
// gone (rank and score alone), and the player's medal tally open in its large frame.
#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/timing.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/render_test_context.h"
#include "engine/resources/font_interface.h"
#include "engine/ui/animation/ui_component_animation.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/component_definition_xml.h"
#include "engine/ui/definitions/component_loading.h"
#include "engine/ui/definitions/project_configuration_xml.h"
#include "engine/ui/widgets/builtin_components.h"
#include "engine/ui/widgets/sprite_frame_source.h"
#include "game/core/sprite_frame_cache.h"
#include "game/screens/game_screens.h"
#include "game/screens/screens_interface_test_support.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <json/value.h>

#include <memory>
#include <string>

namespace
{
using namespace Plinth;

constexpr auto& Context = Testing::SharedContext<1024, 768>;

SmartPtr<Lattice::DataSource>& Source(const char* name)
{
    return Lattice::DataSourceManager::GetInstance().GetSource(AsciiString(name));
}

// Ten rows as the leaderboard manager writes them, the player fourth and the fifth row's player
// gone.
void WriteBoards()
{
    static const char* const c_medals[] = {"medal_gold.png", "medal_gold.png", "medal_silver.png",
                                           "medal_silver.png", "",  "medal_bronze.png",
                                           "medal_bronze.png", "medal_bronze.png", "", ""};
    Json::Value list(Json::arrayValue);
    for (int i = 0; i < 10; ++i)
    {
        Json::Value row(Json::objectValue);
        row["Position"] = i + 1;
        row["Score"] = 12840 - 1170 * i;
        row["IsCurrentUser"] = i == 3;
        if (i != 4)
        {
            row["PlayerId"] = "p" + std::to_string(i);
            row["AvatarSprite"] = "profile_head_rufus";
            if (c_medals[i][0] != '\0')
                row["Medal"] = c_medals[i];
        }
        list.append(row);
    }
    Lattice::DataSourceModifier boards = Source("Leaderboards")->GetModifier();
    boards["List"] = list;
    boards["ClassicList"] = Json::Value(Json::arrayValue);
    boards["CurrentTally"]["BronzeMedalAwarded"] = true;
    boards["CurrentTally"]["SilverMedalAwarded"] = true;
    boards["CurrentTally"]["GoldMedalAwarded"] = false;
    Lattice::DataSourceModifier globals = Source("Globals")->GetModifier();
    globals["ShowEventLeaderboard"] = true;
    globals["ShowClassicLeaderboard"] = false;
}

class LeaderboardGolden : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        m_content = Testing::MountBuiltContent(0xC9u);
        ScreensTest::InstallInterface();
        UIComponentAnimation::InstallFactory();
        ScreensTest::InstallScreenLoading();
    }
    void TearDown() override
    {
        Reset();
        Lattice::SetSpriteFrameSource(Lattice::SpriteFrameSource());
        FileManager::GetInstance()->RemoveSystem(m_content);
    }
    void Reset()
    {
        if (m_manager)
            m_manager->Destroy();
        m_manager.reset();
        GameCore::Internal::FlushEntityDeleteQueue();
    }
    void Start(int width, int height)
    {
        DisplayManager::GetInstance()->SetWindowSize(0, height, 0, width);
        Lattice::DataSourceManager::GetInstance().Destroy();
        WriteBoards();
        ASSERT_TRUE(ScreensTest::OpenManager(m_manager, width, height));
        ASSERT_NE(m_manager->DisplayScreen(AsciiString("Leaderboards")), nullptr);
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            Timing::Update();
            m_manager->Update(1.0f / 60.0f);
        }
    }
    std::string Check(const std::string& name, int width, int height)
    {
        ScreensTest::DrawLayers(*m_manager, Context().GetFrameBuffer(), width, height, 0.08f, 0.09f, 0.13f);
        const Testing::FrameCheck check{.width = width, .height = height, .tolerance = 3, .updatable = true};
        return Testing::CompareWithGolden(__FILE__, name, check);
    }

    Testing::RenderThreadScope m_renderThread;
    FileSystem_Direct* m_content = nullptr;
    std::unique_ptr<UserInterfaceManager> m_manager;
};

TEST_F(LeaderboardGolden, TheEventBoardWithThePlayersTallyAtEachDisplaySize)
{
    struct Size
    {
        int width, height;
    };
    for (const Size& size : {Size{480, 320}, Size{568, 320}, Size{1024, 768}})
    {
        const std::string suffix = "_" + std::to_string(size.width) + "x" + std::to_string(size.height);
        SCOPED_TRACE(suffix);
        Start(size.width, size.height);
        if (HasFatalFailure())
            return;
        Frames(10);
        Component* screen = m_manager->GetLoadedScreen(AsciiString("Leaderboards"));
        ASSERT_NE(screen, nullptr);
        screen->InvokeCodeTrigger(AsciiString("ShowMedalTally"));
        screen->InvokeCodeTrigger(AsciiString("SetTallyToLargeFrame"));
        Frames(10);
        EXPECT_EQ(Check("leaderboards" + suffix, size.width, size.height), "");
        Reset();
    }
}
} // namespace
