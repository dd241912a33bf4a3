#include "game/run/play_game.h"

#include "engine/platform/input_manager.h"
#include "engine/platform/touch_input_device.h"
#include "game/core/game_interfaces.h"
#include "game/core/settings.h"
#include "game/run/level.h"
#include "game/run/play_state_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace
{
using PlayStateTest::PlayStateFixture;

// The screens' part in a controls tutorial: the HUD's update switch, last set first.
class TutorialScreens : public GameScreens
{
public:
    void SetHUDUpdateEnabled(bool enabled) override { hudUpdates.push_back(enabled); }
    std::vector<bool> hudUpdates;
};

class ControlsTutorialFixture : public PlayStateFixture
{
protected:
    void SetUp() override
    {
        PlayStateFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_alternate = Settings::ALTERNATE_CONTROLS;
        Settings::ALTERNATE_CONTROLS = 0.0f;
        // The engine the test game leaves out: the input map, with the slots bound to it again and
        // a new touch taking slot 0.
        Plinth::InputManager* input = Plinth::InputManager::GetInstance();
        input->Init(0);
        ASSERT_TRUE(input->LoadConfigFile("xml/Input.txt"));
        Plinth::TouchInputDevice::_SetRotatingStartSlot(1);
        for (int i = 0; i < GameContext::TouchSlotCount; ++i)
            game.m_touches[i].Init(i);
        event.index = 0;
        ApplyEvent();
        game.SetEventRun(true);
        GameSetAttr("tutorial", 0);
    }
    void TearDown() override
    {
        Settings::ALTERNATE_CONTROLS = m_alternate;
        PlayStateFixture::TearDown();
        Plinth::InputManager::GetInstance()->Destroy();
    }

    // A finger on the left third (jump) or the right third (fire) for a number of frames.
    void Tap(bool fire, int frames)
    {
        const float x = fire ? 0.9f : 0.1f;
        Plinth::TouchInputDevice::GetInstance()->TouchEventRecieved(m_nextFinger, true, x, 0.5f, 0.0f);
        for (int i = 0; i < frames; ++i)
            Frame(game);
        Plinth::TouchInputDevice::GetInstance()->TouchEventRecieved(m_nextFinger, false, x, 0.5f, 0.0f);
        Frame(game);
        Frame(game);
        ++m_nextFinger;
    }
    static bool Teaching(const char* half) { return Source("InGame")[half].asBool(); }

    float m_alternate = 0.0f;
    uint64_t m_nextFinger = 1;
};

TEST_F(ControlsTutorialFixture, EachHalfTeachesUntilItIsUsedAndBothTogetherFinishTheTutorial)
{
    struct Case
    {
        const char* what;
        bool fireFirst;
    };
    for (const Case& c : {Case{"jump, then fire", false}, Case{"fire, then jump", true}})
    {
        SCOPED_TRACE(c.what);
        GameSetAttr("tutorial", 0);
        EnterRun();
        Level& level = *game.GetLevel();
        ASSERT_TRUE(level.IsTutorial());
        for (int i = 0; i < 30; ++i)
            Frame(game);
        // Tab1 is the jump's half under the classic controls, Tab2 the fire's.
        EXPECT_TRUE(Teaching("Tab1TutorialEnabled"));
        EXPECT_TRUE(Teaching("Tab2TutorialEnabled"));

        Tap(c.fireFirst, 3);
        EXPECT_EQ(Teaching("Tab1TutorialEnabled"), c.fireFirst);
        EXPECT_EQ(Teaching("Tab2TutorialEnabled"), !c.fireFirst);
        EXPECT_TRUE(level.IsTutorial()) << "one half is not the lesson";
        EXPECT_EQ(GameGetAttr("tutorial"), 0);
        EXPECT_EQ(level.GetAbsoluteDistance(), 0);

        Tap(!c.fireFirst, 3);
        EXPECT_FALSE(Teaching("Tab1TutorialEnabled"));
        EXPECT_FALSE(Teaching("Tab2TutorialEnabled"));
        EXPECT_FALSE(level.IsTutorial());
        EXPECT_EQ(GameGetAttr("tutorial"), Level::ControlsTutorialDone);
        // The run is an ordinary one from here: its distance counts, and a restart stays one.
        for (int i = 0; i < 60; ++i)
            Frame(game);
        EXPECT_GT(level.GetAbsoluteDistance(), 0);
        level.Unload();
        level.Load(game, -1);
        EXPECT_FALSE(level.IsTutorial());
        game.SetTask(GameContext::StateMainMenu);
        Frame(game);
        Frame(game);
    }
}

TEST_F(ControlsTutorialFixture, ResumingTheTutorialShiftsTheViewAndAPurchasePausesOnlyAfterIt)
{
    struct Case
    {
        const char* what;
        int tutorialStage;
        bool tutorial;
        float offsetY;
        bool pausedByLock;
    };
    const Case cases[] = {
        {"the controls tutorial", 0, true, 64.0f, false},
        {"the first event after the lesson", 4, false, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TutorialScreens screens;
        SetGameScreens(&screens);
        GameSetAttr("tutorial", c.tutorialStage);
        EnterRun();
        ASSERT_EQ(game.GetLevel()->IsTutorial(), c.tutorial);

        game.PauseInit();
        EXPECT_FLOAT_EQ(game.m_screenOffset.y, 0.0f);
        screens.hudUpdates.clear();
        game.PauseDeinit();
        EXPECT_FLOAT_EQ(game.m_screenOffset.x, 0.0f);
        EXPECT_FLOAT_EQ(game.m_screenOffset.y, c.offsetY);
        EXPECT_EQ(screens.hudUpdates, c.tutorial ? std::vector<bool>{false} : std::vector<bool>{});

        game.ClearRunPauseFlags();
        game.LockUserInput(1u);
        EXPECT_EQ(game.IsPauseRequested(), c.pausedByLock);
        EXPECT_TRUE(game.IsInputLocked());
        game.UnlockUserInput(1u);
        game.ClearRunPauseFlags();
        game.m_screenOffset = _Vector2<float>(0.0f, 0.0f);
        game.SetTask(GameContext::StateMainMenu);
        Frame(game);
        Frame(game);
        SetGameScreens(nullptr);
    }
}

// Leaving a paused lesson for the menu resumes it on the way out, as any quit does; the next run
// is not the lesson's and starts with its view where it belongs.
TEST_F(ControlsTutorialFixture, AQuitFromAPausedLessonLeavesTheNextRunsViewAlone)
{
    EnterRun();
    ASSERT_TRUE(game.GetLevel()->IsTutorial());
    game.PauseInit();
    game.PauseDeinit();
    ASSERT_FLOAT_EQ(game.m_screenOffset.y, 64.0f);
    game.SetTask(GameContext::StateMainMenu);
    for (int i = 0; i < 300 && game.GetEnteredState() != GameContext::StateMainMenu; ++i)
        Frame(game);
    game.SetEventRun(false);
    EnterRun();
    EXPECT_FALSE(game.GetLevel()->IsTutorial());
    EXPECT_FLOAT_EQ(game.m_screenOffset.y, 0.0f);
}

// Tutorial runs played with a player's random touches from a seed (taps on either third at uneven
// beats, held for uneven times) and paused and resumed now and then: each run finishes its lesson
// once, keeps its distance at 0 until then, resumes with the view shifted only while the lesson
// lasts, and goes on as an ordinary run after it.
TEST_F(ControlsTutorialFixture, SeededTutorialRunsFinishTheirLessonOnceAndPlayOn)
{
    constexpr int c_frames = 900;
    int resumes = 0;
    int resumesInTheLesson = 0;
    for (uint32_t seed : {1u, 7u, 42u, 2024u})
    {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        GameSetAttr("tutorial", 0);
        EnterRun();
        Level& level = *game.GetLevel();
        ASSERT_TRUE(level.IsTutorial());
        static const int holds[] = {3, 6, 12, 18};
        int nextTouch = 9 + static_cast<int>(random() % 28);
        int release = -1;
        bool fireHeld = false;
        int pauseAt = 60 + static_cast<int>(random() % 120);
        int finishedAt = -1;
        for (int frame = 0; frame < c_frames && game.GetEnteredState() == GameContext::StatePlayGame; ++frame)
        {
            const float x = fireHeld ? 0.9f : 0.1f;
            if (frame == release)
            {
                Plinth::TouchInputDevice::GetInstance()->TouchEventRecieved(m_nextFinger++, false, x, 0.5f, 0.0f);
                release = -1;
            }
            if (release < 0 && frame >= nextTouch)
            {
                fireHeld = random() % 5 >= 3;
                Plinth::TouchInputDevice::GetInstance()->TouchEventRecieved(m_nextFinger, true, fireHeld ? 0.9f : 0.1f,
                                                                            0.5f, 0.0f);
                release = frame + holds[random() % 4];
                nextTouch = release + 9 + static_cast<int>(random() % 28);
            }
            const bool wasPaused = game.IsPaused();
            if (frame == pauseAt || (wasPaused && frame == pauseAt + 20))
                game.RequestPause();
            Frame(game);
            if (wasPaused && !game.IsPaused())
            {
                EXPECT_FLOAT_EQ(game.m_screenOffset.y, level.IsTutorial() ? 64.0f : 0.0f) << frame;
                ++resumes;
                resumesInTheLesson += level.IsTutorial() ? 1 : 0;
                pauseAt = frame + 60 + static_cast<int>(random() % 240);
            }
            if (finishedAt < 0 && !level.IsTutorial())
            {
                finishedAt = frame;
                EXPECT_EQ(GameGetAttr("tutorial"), Level::ControlsTutorialDone);
            }
            if (finishedAt < 0)
                ASSERT_EQ(level.GetAbsoluteDistance(), 0) << frame;
            else
                ASSERT_FALSE(level.IsTutorial()) << "the lesson is over for the rest of the run, frame " << frame;
        }
        ASSERT_GE(finishedAt, 0) << "both halves were used";
        EXPECT_FALSE(Teaching("Tab1TutorialEnabled"));
        EXPECT_FALSE(Teaching("Tab2TutorialEnabled"));
        game.ClearRunPauseFlags();
        game.m_screenOffset = _Vector2<float>(0.0f, 0.0f);
        game.SetTask(GameContext::StateMainMenu);
        for (int i = 0; i < 300 && (game.GetEnteredState() != GameContext::StateMainMenu || game.GetFade().IsRunning()); ++i)
            Frame(game);
        ASSERT_EQ(game.GetEnteredState(), GameContext::StateMainMenu);
    }
    // The seeds resume both inside the lesson and after it.
    EXPECT_GT(resumesInTheLesson, 0);
    EXPECT_GT(resumes, resumesInTheLesson);
}
} // namespace
