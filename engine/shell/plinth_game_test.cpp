#include "engine/platform/device_properties.h"
#include "engine/ui/core/game_core_editor.h"
#include "engine/shell/plinth_game.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
int g_editorsMade = 0;

class ContractGame : public Plinth::PlinthGame
{
public:
    void SystemInit(int, const char**) override {}
    void GameInit(int, const char**) override {}

    // Overrides the four-path form, as a real game does; the shell calls the three-path one.
    void CreateFileSystems(const char* bundle, const char* documents, const char* cache,
                           const char* fourth) override
    {
        m_paths =
            std::string(bundle) + "|" + documents + "|" + cache + "|" + (fourth == nullptr ? "null" : fourth);
    }
    using Plinth::PlinthGame::CreateFileSystems;

    const char* SelfVersion() override { return "9.9.9"; }

    Plinth::GameCore::Editor::GameCoreEditor* InitEditorInstance() override
    {
        ++g_editorsMade;
        return m_refuseEditor ? nullptr : Plinth::PlinthGame::InitEditorInstance();
    }

    std::string m_paths;
    bool m_refuseEditor = false;
};
} // namespace


TEST(PlinthGame, VersionTextsCountOneDigitPartsAsTenths)
{
    struct Case
    {
        const char* text;
        int major, minor, patch;
        const char* formatted;
        int number;
    };
    const Case cases[] = {
        {"2.3.0", 2, 30, 0, "0002.30.00", 23000},
        {"1.12.5", 1, 12, 50, "0001.12.50", 11250},
        {"2.3", 2, 30, 0, "0002.30.00", 23000},
        {"3", 3, 0, 0, "0003.00.00", 30000},
        {"2.3.5", 2, 30, 50, "0002.30.50", 23050},
        {"2.3.10", 2, 30, 10, "0002.30.10", 23010},
        {"x.y.z", 0, 0, 0, "0000.00.00", 0},
        {"2.3.", 2, 30, 0, "0002.30.00", 23000},
        {"", 0, 0, 0, "0000.00.00", 0},
    };
    ContractGame game;
    for (const Case& c : cases)
    {
        game.SetVersion(c.text);
        EXPECT_EQ(c.major, game.GetMajorVersion()) << c.text;
        EXPECT_EQ(c.minor, game.GetMinorVersion()) << c.text;
        EXPECT_EQ(c.patch, game.GetPatchVersion()) << c.text;
        EXPECT_STREQ(c.formatted, game.GetFormattedVersion()) << c.text;
        EXPECT_EQ(c.number, game.GetVersionNumber()) << c.text;
        EXPECT_STREQ(c.text, game.GetVersionText());
        EXPECT_TRUE(game.IsVersionSet());
    }
}

TEST(PlinthGame, NewGameHasTheBaseVersionAndDefaultHardware)
{
    // The constructor's virtual call reaches the base, not the game's own "9.9.9".
    ContractGame game;
    EXPECT_STREQ("1.0.0", game.GetVersionText());
    EXPECT_EQ(10000, game.GetVersionNumber());
    EXPECT_STREQ("IPHONE", game.GetHardware());
    EXPECT_FALSE(game.IsFastHardware());
    EXPECT_EQ(0, game.GetIntegerValue());
    EXPECT_EQ(Plinth::Orientation_LandscapeRight, game.GetCurrentOrientation());
    ASSERT_NE(nullptr, game.GetTypeInfo());
    EXPECT_EQ(1u, game.GetTypeInfo()->GetTypeId());
    EXPECT_EQ(game.GetTypeInfo(), Plinth::PlinthGameTypeInfo::TypeOf<Plinth::PlinthGame>());
}

TEST(PlinthGame, SetVersionResetsHardwareSoStartUpSetsHardwareAfterIt)
{
    ContractGame game;
    game.SetHardware("iPhone 5S", true);
    EXPECT_STREQ("iPhone 5S", game.GetHardware());
    EXPECT_TRUE(game.IsFastHardware());
    game.SetVersion("2.3.0");
    EXPECT_STREQ("IPHONE", game.GetHardware());
    EXPECT_FALSE(game.IsFastHardware());
}

TEST(PlinthGame, LongTextsAreCutToTheirFields)
{
    ContractGame game;
    const std::string longText(200, '7');
    game.SetVersion(longText.c_str());
    EXPECT_EQ(63u, std::string(game.GetVersionText()).size());
    game.SetHardware(longText.c_str(), false);
    EXPECT_EQ(63u, std::string(game.GetHardware()).size());
    game.SetLanguage(longText.c_str());
    EXPECT_EQ(31u, std::string(game.GetLanguage()).size());
    game.SetLanguage("en");
    EXPECT_STREQ("en", game.GetLanguage());
}

TEST(PlinthGame, RenderAtHalfFramesOnlyForTheFirstDevices)
{
    ContractGame game;
    EXPECT_TRUE(game.RenderAtHalfFrames("iPhone 1G", nullptr));
    EXPECT_TRUE(game.RenderAtHalfFrames("iPhone 3G", nullptr));
    EXPECT_TRUE(game.RenderAtHalfFrames("iPod Touch 1G", nullptr));
    EXPECT_FALSE(game.RenderAtHalfFrames("iPhone 3GS", nullptr));
    EXPECT_FALSE(game.RenderAtHalfFrames("iPhone 4", nullptr));
    EXPECT_FALSE(game.RenderAtHalfFrames(nullptr, nullptr));
}

TEST(PlinthGame, EditorIsMadeOnceAndARefusalIsAskedAgain)
{
    g_editorsMade = 0;
    ContractGame game;
    Plinth::GameCore::Editor::GameCoreEditor* editor = game.GetEditor();
    EXPECT_NE(nullptr, editor);
    EXPECT_EQ(editor, game.GetEditor());
    EXPECT_EQ(1, g_editorsMade);

    ContractGame refusing;
    refusing.m_refuseEditor = true;
    EXPECT_EQ(nullptr, refusing.GetEditor());
    EXPECT_EQ(nullptr, refusing.GetEditor());
    EXPECT_EQ(3, g_editorsMade);
}

TEST(PlinthGame, ThreePathFileSystemsReachTheGamesFourPathForm)
{
    ContractGame game;
    game.CreateFileSystems("bundle", "docs", "caches/game/");
    EXPECT_EQ("bundle|docs|caches/game/|null", game.m_paths);
}

TEST(PlinthGame, DestructionDropsDeviceFacts)
{
    {
        ContractGame game;
        Plinth::DeviceProperties::Init();
        EXPECT_NE(nullptr, Plinth::DeviceProperties::m_instance);
    }
    EXPECT_EQ(nullptr, Plinth::DeviceProperties::m_instance);
}

TEST(PlinthGame, InstanceIsTheOneTheProgramRegistered)
{
    EXPECT_EQ(nullptr, Plinth::PlinthGame::GetInstancePtr());
    ContractGame* game = new ContractGame();
    Plinth::PlinthGame::SetInstance(game);
    EXPECT_EQ(game, Plinth::PlinthGame::GetInstancePtr());
    EXPECT_EQ(game, Plinth::PlinthGame::GetInstance());
    Plinth::PlinthGame::SetInstance(nullptr);
    delete game;
}
