// The frame's own screens in a started game over the built content, with the program's screens
// installed: the pause menu from the content, its resume (the countdown's cues on the in-game
// screen and its dial) and its quit, the pause held back while the hero dies, the loading mask
// over the input lock, and the rate prompt answered either way.

#include "engine/core/file_manager.h"
#include "engine/core/timing.h"
#include "engine/platform/dialog.h"
#include "engine/platform/linux/dialog_presenter.h"
#include "engine/platform/linux/open_url.h"
#include "engine/platform/linux/url_opener_test_support.h"
#include "engine/render/render_test_context.h"
#include "engine/render/simple2d_system.h"
#include "engine/shell/engine_interfaces.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/core/component_screen.h"
#include "game/core/settings.h"
#include "game/core/singleton.h"
#include "game/economy/economy_test_support.h"
#include "game/economy/game_links.h"
#include "game/flow/game.h"
#include "game/run/actors/player.h"
#include "game/run/level.h"
#include "game/run/play_game.h"
#include "game/screens/game_screens.h"
#include "game/screens/loading_mask_screen.h"
#include "game/screens/pause_screen.h"
#include "game/screens/rate_prompt.h"

#include <gtest/gtest.h>

#include <json/value.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The level's medal of the run, which only the end of a run sets.
class LevelTestAccess
{
public:
    static void SetMedalAwarded(Level& level, bool awarded) { level.m_medalAwarded = awarded; }
};

namespace
{
constexpr auto& Context = Plinth::Testing::SharedContext<64, 64>;

// The game with only the 2D renderer's groups made by its engine start.
class TestGame : public Game
{
protected:
    void InitialiseEngine() override
    {
        const int sizes[] = {2000, 2000};
        Plinth::Simple2DSystem::GetInstance()->_Init(2, sizes);
    }
    void DestroyEngine() override { Plinth::Simple2DSystem::GetInstance()->_Destroy(); }
    void StartupFailed() override {}
};

// The program's screens, with the in-game screen stood in for: it is there, and what is played
// on it is written down with the countdown's time left. The run's own screens stay away: their
// texts, drawn by this test's bare frame, would wait for a glyph atlas that only the shell's frame
// hands back.
class RecordingScreens : public ScreensInterface
{
public:
    void ShowInGameScreen(GameContext&) override {}
    void DisplayEndRunScreen() override {}
    bool HasComponent(const char* path) override
    {
        return std::string(path) == ".InGame" || ScreensInterface::HasComponent(path);
    }
    void PlayComponentAnimation(const char* path, const char* animation, bool loop) override
    {
        if (std::string(path) == ".InGame")
        {
            const GameContext* game = GameContext::GetInstance();
            cues.emplace_back(animation, game != nullptr ? game->GetResumeTimeLeft() : 0.0f);
            return;
        }
        ScreensInterface::PlayComponentAnimation(path, animation, loop);
    }
    void ShowLoadingMask() override
    {
        ++masksShown;
        ScreensInterface::ShowLoadingMask();
    }
    void HideLoadingMask() override
    {
        ++masksHidden;
        ScreensInterface::HideLoadingMask();
    }

    std::vector<std::pair<std::string, float>> cues;
    int masksShown = 0;
    int masksHidden = 0;
};

double ResumeDial()
{
    const Json::Value& globals =
        Plinth::Lattice::DataSourceManager::GetInstance().GetSource(Plinth::AsciiString("Globals"))->GetData();
    const Json::Value& timers = globals.isObject() ? globals["Timers"] : Json::Value::nullSingleton();
    return timers.isObject() && timers["Resume"].isNumeric() ? timers["Resume"].asDouble() : 1.0;
}

class FrameScreens : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        char folderTemplate[] = "/tmp/pause_screen_test_XXXXXX";
        const char* folder = mkdtemp(folderTemplate);
        ASSERT_NE(folder, nullptr);
        m_folder = folder;
        Plinth::RegisterEngineInterfaces();
        EconomyTest::ResetSettings();
        player.SetBalances(1000, 0, 0);
        ladder.Unlock(12);
        SetGameScreens(&screens);
        Settings::GAME_DT_INCREMENTS = 0.0f;
        const std::string content = Plinth::Testing::BuiltContentFolder();
        game.CreateFileSystems(content.c_str(), m_folder.c_str(), nullptr);
        game.SystemInit(0, nullptr);
        game.GameInit(0, nullptr);
        Settings::GAME_DT_ADDITIVE = 0.0f;
        ASSERT_NE(screens.GetPauseScreen(), nullptr) << "made as the content loads";
    }
    void TearDown() override
    {
        game.End();
        SetGameScreens(nullptr);
        EconomyTest::ResetSettings();
        FileManager::GetInstance()->ClearSystems();
        std::filesystem::remove_all(m_folder);
    }

    // The interface updates once a host frame, as the shell counts them.
    void Frame()
    {
        Plinth::Timing::Update();
        game.Update(0.016f);
        game.Draw(0.016f);
    }
    void EnterRun()
    {
        game.SetTask(GameContext::StatePlayGame);
        Frame();
        Frame();
        ASSERT_EQ(game.GetEnteredState(), GameContext::StatePlayGame);
    }
    // Paused through the screens' pause button, the menu loaded from the content and bound.
    void PauseRun()
    {
        game.OnTogglePauseGame();
        Frame();
        ASSERT_TRUE(game.IsPaused());
        ASSERT_TRUE(screens.GetPauseScreen()->IsEnabled());
        ASSERT_TRUE(game.IsPauseMenuReady());
    }
    Player* Hero() { return static_cast<Player*>(game.GetPlayer()); }

    EconomyTest::TestPlayer player;
    EconomyTest::TestLadder ladder;
    RecordingScreens screens;
    TestGame game;
    std::string m_folder;
};

TEST_F(FrameScreens, ThePauseMenusButtonsResumeThroughTheCountdownOrLeaveTheRun)
{
    struct Case
    {
        const char* trigger;
        int32_t step;
        int32_t stateAfter;
    };
    const Case cases[] = {
        {"ResumeButtonPressed", GameContext::PauseResumeCountdown, GameContext::StatePlayGame},
        {"QuitButtonPressed", GameContext::PauseExitRun, GameContext::StateMainMenu},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.trigger);
        EnterRun();
        PauseRun();
        PauseScreen& pause = *screens.GetPauseScreen();
        game.SetPauseScreenLayer(8);
        EXPECT_EQ(pause.GetScreenPtr()->GetLayer(), 8);
        ASSERT_TRUE(pause.InvokeCodeTrigger(Plinth::AsciiString(c.trigger)));
        EXPECT_EQ(game.GetPauseStep(), c.step);
        EXPECT_FALSE(game.IsPauseMenuReady());
        EXPECT_EQ(pause.GetLayer(), PauseScreen::c_defaultLayer);
        for (int i = 0; i < 400 && (game.IsPaused() || game.IsQuitRequested()); ++i)
            Frame();
        EXPECT_FALSE(game.IsPaused());
        Frame();
        EXPECT_EQ(game.GetEnteredState(), c.stateAfter);
        // The menu has gone with its transition.
        EXPECT_FALSE(pause.IsLoaded());
        game.SetTask(GameContext::StateMainMenu);
        Frame();
        Frame();
    }
}

TEST_F(FrameScreens, TheCountdownsCuesReachTheInGameScreenAndItsDialTurnsFromMinus360TowardsZero)
{
    EnterRun();
    Settings::RESUME_COUNTDOWN_TIME = 3.0f;
    PauseRun();
    screens.cues.clear();
    screens.GetPauseScreen()->InvokeCodeTrigger(Plinth::AsciiString("ResumeButtonPressed"));
    std::vector<double> dial;
    for (int i = 0; i < 400 && game.IsPaused(); ++i)
    {
        Frame();
        dial.push_back(ResumeDial());
    }
    ASSERT_FALSE(game.IsPaused());
    struct Cue
    {
        const char* name;
        float below;
        float atLeast;
    };
    // Each cue with the time left when it played: three at 3, two just below 2, one just below 1.
    const Cue expected[] = {{"show_resume_countdown", 3.01f, 3.0f}, {"countdown_three", 3.01f, 3.0f},
                            {"countdown_two", 2.0f, 2.0f - 0.017f},  {"countdown_one", 1.0f, 1.0f - 0.017f},
                            {"fade_in", 0.001f, -0.017f},           {"countdown_go", 0.001f, -0.017f}};
    ASSERT_EQ(screens.cues.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        EXPECT_EQ(screens.cues[i].first, expected[i].name) << i;
        EXPECT_LT(screens.cues[i].second, expected[i].below) << expected[i].name;
        EXPECT_GE(screens.cues[i].second, expected[i].atLeast) << expected[i].name;
    }
    ASSERT_GT(dial.size(), 100u);
    EXPECT_NEAR(dial.front(), -360.0 + 0.016 / 3.0 * 360.0, 0.5);
    for (size_t i = 1; i < dial.size(); ++i)
        EXPECT_GE(dial[i], dial[i - 1]) << i;
    EXPECT_NEAR(dial.back(), 0.0, 2.0);
}

TEST_F(FrameScreens, TheHerosDyingAndDeadStatesHoldThePauseBack)
{
    // Only the check: a frame with the hero dying goes on into the death's own screens.
    EnterRun();
    ASSERT_NE(Hero(), nullptr);
    const int32_t running = Hero()->currentState;
    struct Case
    {
        Player::State state;
        bool blocked;
    };
    const Case cases[] = {{Player::StateRun, false}, {Player::StateJump, false}, {Player::StateDying, true},
                          {Player::StateDead, true}, {Player::StateFallDeath, false}};
    for (const Case& c : cases)
    {
        Hero()->currentState = c.state;
        EXPECT_EQ(game.IsPauseBlocked(), c.blocked) << c.state;
    }
    Hero()->currentState = running;
    // Asked for while blocked, the pause is taken by the first frame nothing blocks it.
    game.OnTogglePauseGame();
    game.GetFade().FadeToBlack(50.0f);
    Frame();
    EXPECT_FALSE(game.IsPaused());
    EXPECT_TRUE(game.IsPauseRequested());
    for (int i = 0; i < 20 && !game.IsPaused(); ++i)
        Frame();
    EXPECT_TRUE(game.IsPaused());
    EXPECT_TRUE(screens.GetPauseScreen()->IsEnabled());
}

TEST_F(FrameScreens, TheLoadingMaskCoversEveryLockAndLeavesTheUpdateAfterTheLastBitIsFreed)
{
    LoadingMaskUIScreen& mask = *screens.GetLoadingMask();
    struct Step
    {
        const char* what;
        bool lock;
        uint32_t bits;
        bool update;
        bool shown;
        int hidden;
    };
    const Step steps[] = {
        {"lock 2", true, 2, false, true, 0},       {"lock 3", true, 3, false, true, 0},
        {"an update", true, 0, true, true, 0},     {"unlock 2", false, 2, true, true, 0},
        {"unlock 3", false, 3, false, true, 0},    {"the update after", false, 0, true, false, 1},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.what);
        if (s.bits != 0)
        {
            if (s.lock)
                game.LockUserInput(s.bits);
            else
                game.UnlockUserInput(s.bits);
        }
        if (s.update)
            Frame();
        EXPECT_EQ(mask.IsEnabled(), s.shown);
        EXPECT_EQ(screens.masksHidden, s.hidden);
    }
    EXPECT_FALSE(game.IsInputLocked());
    // Its transition played out, the mask is gone.
    for (int i = 0; i < 30 && mask.IsLoaded(); ++i)
        Frame();
    EXPECT_FALSE(mask.IsLoaded());
}

using Plinth::Testing::RecordingOpener;

TEST_F(FrameScreens, TheRatePromptIsAnsweredEitherWayAndAcceptingOpensTheReviewPage)
{
    struct Case
    {
        const char* answer;
        int button;
        bool accepted;
        const char* opened;
    };
    const Case cases[] = {
        {"no thanks", 0, false, ""},
        {"rate now", 1, true, "https://reviews.example/grave-runner\n"},
    };
    ASSERT_TRUE(EconomyTest::LoadOnlineSettings(R"({"links": {"review": "https://reviews.example/grave-runner"}})"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.answer);
        const std::string folder = m_folder + "/" + std::to_string(c.button);
        std::filesystem::create_directories(folder);
        RecordingOpener opener(folder);
        RatePrompt::Forget();
        game.runRecords.ratePromptShown = false;
        EnterRun();
        LevelTestAccess::SetMedalAwarded(*game.GetLevel(), true);
        PlayGame& play = *Singleton<PlayGame>::Create();
        play.DisplayRateNowIfAvailable(game);
        Plinth::Linux::DialogPresenter& presenter = Plinth::Linux::DialogPresenter::Get();
        ASSERT_TRUE(presenter.IsPresenting());
        EXPECT_EQ(presenter.GetPresented().m_title, "Love Grave Runner?");
        // Offered once a process.
        play.DisplayRateNowIfAvailable(game);
        EXPECT_EQ(Plinth::DialogManager::GetInstance()->GetDialogCount(), 1);
        ASSERT_TRUE(presenter.Answer(c.button));
        EXPECT_TRUE(RatePrompt::HasAnswered());
        EXPECT_EQ(RatePrompt::WasAccepted(), c.accepted);
        EXPECT_EQ(opener.Opened(c.accepted ? 2000 : 100), c.opened);
        EXPECT_EQ(Plinth::DialogManager::GetInstance()->GetDialogCount(), 0);
        LevelTestAccess::SetMedalAwarded(*game.GetLevel(), false);
        game.SetTask(GameContext::StateMainMenu);
        Frame();
        Frame();
    }
}
} // namespace
