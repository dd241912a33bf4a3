#pragma once

#include "engine/core/delegate_event.h"
#include "engine/core/string_table.h"
#include "engine/core/vector.h"
#include "engine/shell/plinth_game.h"
#include "game/core/fade_manager.h"
#include "game/core/run_records.h"
#include "game/core/touch.h"

#include <cstdint>

namespace Plinth
{
class Font;
}

class Actor;
class Batch;
class ButtonManager;
class ConfigurationManager;
class GameServices;
class GameSound;
class Input;
class Level;
class TaskManager;

// What the monsters count during a run (stomps, kills and how they were made) and the lifetime
// kill counts that are saved with the player's progress. The play state's entry starts a run's
// part at zero; the lifetime part lives for the process.
struct MonsterRunCounters
{
    static constexpr int c_weaponTypes = 9;
    int32_t stomps = 0;
    // Wraps round by design: the achievement is told when it does.
    uint16_t midAirStomps = 0;
    int32_t monstersJumped = 0;
    int32_t kills = 0;
    // Pacifier kills before and after the hero has been revived in this run.
    int32_t pacifierKills = 0;
    int32_t pacifierKillsRevived = 0;
    // The shot's kills so far (the shot's owner starts it again) and the run's best.
    int32_t oneShotKills = 0;
    int32_t oneShotKillsMax = 0;
    // Set once the hero has been revived in this run.
    bool revived = false;
    int32_t killsByWeapon[c_weaponTypes] = {};
    int32_t missileKills = 0;
    int32_t bikeKills = 0;
    int32_t rideByKills = 0;
    int32_t bikeWreckKills = 0;
    // Monster drops that built up the money bag's chance, and those that made one.
    int32_t criticalChances = 0;
    int32_t criticalCoins = 0;

    struct Lifetime
    {
        int32_t kills = 0;
        int32_t bigHeadKills = 0;
        int32_t demonKills = 0;
        int32_t mummyKills = 0;
        int32_t vampireKills = 0;
        int32_t zombieKills = 0;
        int32_t yetiKills = 0;
        // The player's progress keeps these too, though no run grows them yet.
        int32_t rideByKills = 0;
        uint16_t airStomps = 0;
        int32_t stomps = 0;
        int32_t deaths = 0;
        int32_t shots[c_weaponTypes] = {};
        // The save file's other statistics. Those the game has no event for yet stay at their start
        // values.
        int32_t weaponKills[c_weaponTypes] = {};
        // The per-weapon count by which the statistics pick the favourite weapon.
        int32_t weaponFavour[c_weaponTypes] = {};
        int32_t runsPlayed = 0;
        int32_t jumps = 0;
        int32_t hearts = 0;
        int32_t menuStats = 0;
        int32_t bestConsecutiveStomps = 0;
        int32_t missileSerial = 0;
        int32_t monstersRunDown = 0;
        int32_t shrapnelDeaths = 0;
        // Runs counted towards the rate-the-game prompt, and whether the game has been rated.
        int32_t rateRuns = 0;
        bool rated = false;
        // Two flag bytes of the game's that the save file keeps.
        uint8_t flagA = 2;
        uint8_t flagB = 0;
    } lifetime;

    // The run's part back to zero; the lifetime counts stay.
    void StartRun()
    {
        const Lifetime kept = lifetime;
        *this = MonsterRunCounters();
        lifetime = kept;
    }
};

// What the game's parts read and change of the game object while it runs: the frame's step and
// frame count, the shared foundations (batch, input, buttons, fade, sound, services, fonts and
// translations), the touch slots, the run's counters and records, the pause flags and the game-state
// requests. The game object on top is one; the run, the screens and the foundations take this, so
// none of them needs the game object. Main thread only.
class GameContext : public Plinth::PlinthGame
{
public:
    static constexpr int TouchSlotCount = 16;
    static constexpr int FontCount = 3;
    // The interface draws in layers 0 to 11 over the game, each followed by its particle effects.
    static constexpr int c_userInterfaceLayers = 12;
    // The game states by number, as the task manager keeps them.
    enum State : int32_t
    {
        StateIdle = 0,
        StatePlayGame = 1,
        StateMainMenu = 2,
        StateEndScreen = 3,
        StateAbout = 4,
        StateStatistics = 5,
        StateCount = 6,
    };
    // The pause menu's machine (pause_exit).
    enum PauseStep : int32_t
    {
        PauseMenuShown = 0,
        PauseExitRun = 1,
        PauseStartRestart = 2,
        PauseWaitForFade = 3,
        PauseRestartNow = 4,
        PauseResumeCountdown = 5,
    };
    // The connection prompt outside a run.
    enum ConnectionPrompt : int32_t
    {
        PromptNone = 0,
        PromptConnecting = 1,
        PromptConnected = 2,
        PromptError = 3,
    };

    // The context made first in the process (null before, and after it is deleted).
    static GameContext* GetInstance();

    GameContext();
    ~GameContext() override;
    GameContext(const GameContext&) = delete;
    GameContext& operator=(const GameContext&) = delete;

    // The bitmap fonts in load order (headline, its outline, body text); null outside start-up and
    // shutdown or when a file did not load.
    Plinth::Font* GetFont(int index) const { return index >= 0 && index < FontCount ? m_fonts[index] : nullptr; }

    ConfigurationManager* GetConfigurationManager() const { return m_configuration; }

    // The game states, through the task manager (null before GameInit and after End): a request
    // is taken at the end of the draw and entered at the next state update.
    TaskManager* GetTaskManager() const { return m_taskManager; }
    void SetTask(int32_t state);
    int32_t GetCurrentState() const;
    int32_t GetEnteredState() const;
    int32_t GetPreviousState() const;
    int32_t GetRequestedState() const;
    GameSound* GetGameSound() const { return m_gameSound; }
    // The small queries of the economy (game_services.h), which sits above this library: the game
    // object or the test that made the context gives them, before anything asks.
    GameServices& GetServices() { return *m_services; }
    // The game's translations ("StringTables/translations.str", English), empty until LoadContent.
    const Plinth::StringTable& GetTranslations() const { return m_translations; }

    bool IsPaused() const { return m_paused; }
    bool IsPauseRequested() const { return m_pauseRequested; }
    bool IsQuitRequested() const { return m_quitRequested; }
    bool IsInputLocked() const { return m_inputLocked; }
    uint32_t GetInputLockMask() const { return m_inputLockMask; }
    // The game object's input lock and network check, for the screens below it: a context with no
    // game behind it keeps the lock's bits alone and has no network.
    virtual void LockUserInput(uint32_t bits)
    {
        m_inputLockMask |= bits;
        m_inputLocked = true;
    }
    virtual void UnlockUserInput(uint32_t bits)
    {
        m_inputLockMask &= ~bits;
        m_inputLocked = m_inputLockMask != 0;
    }
    virtual bool CheckAndSetConnectedState() { return false; }
    // The connected flag as last checked, and the listeners of the network going away and coming
    // back: the parts below the game (the store) hear of it here.
    bool IsConnected() const { return m_connected; }
    Plinth::DelegateEvent<void()> OnConnectionLost;
    Plinth::DelegateEvent<void()> OnConnectionRegained;
    // Whether the run is the controls lesson, which nothing pauses; a context with no game has none.
    virtual bool InControlsTutorial() const { return false; }
    // The game's became-active flag, cleared as a run is left; a context with no game has none.
    virtual void ClearBecameActive() {}
    // Null while nobody has given the context its services (a context made for a foundations test).
    GameServices* FindServices() const { return m_services; }
    // How often the application has become active again since the game began; a screen waiting
    // on the platform counts its wait from a change of it.
    uint32_t GetActivationCount() const { return m_activationCount; }
    int32_t GetPauseStep() const { return s_pauseExit; }
    void SetPauseStep(int32_t step) { s_pauseExit = step; }
    float GetResumeTimeLeft() const { return m_resumeTimeLeft; }
    int32_t GetResumeCueCount() const { return m_resumeCueCount; }
    int32_t GetConnectionPromptState() const { return m_connectionPromptState; }
    int32_t GetFrameCounter() const { return m_frameCounter; }
    FadeManager& GetFade() { return m_fade; }
    Input* GetInput() const { return m_input; }
    ButtonManager* GetButtonManager() const { return m_buttons; }
    Batch* GetBatch() const { return m_batch; }
    // The run's world, made by LoadContent and kept until End (null before and after).
    Level* GetLevel() const { return m_level; }
    // The hero of the current run, made through the actors; not owned (null outside a run).
    Actor* GetPlayer() const { return m_player; }
    void SetPlayer(Actor* player) { m_player = player; }
    // The last value given to the countdown dial, in degrees (-360 at the start, towards 0).
    double GetResumeDial() const { return m_resumeDial; }
    // The resume countdown from the top (the pause menu's step 5): the time left and the cues
    // still to play set from RESUME_COUNTDOWN_TIME, truncated to whole seconds.
    void StartResumeCountdown();
    // The pause menu has been bound (the pause screen sets it) and can be closed.
    void SetPauseMenuReady(bool ready) { m_pauseMenuReady = ready; }
    bool IsPauseMenuReady() const { return m_pauseMenuReady; }
    // Set while the level changes environment; pausing waits for it to end.
    void SetEnvironmentTransition(bool on) { m_environmentTransition = on; }
    // The next update toggles the pause when nothing blocks it (the in-game pause button's ask).
    void RequestPause() { m_pauseRequested = true; }
    // The pause-requested, quit-requested and paused flags cleared, as a booked run leaves them.
    void ClearRunPauseFlags()
    {
        m_pauseRequested = false;
        m_quitRequested = false;
        m_paused = false;
    }

    // The monsters' counts of the current run.
    MonsterRunCounters runCounters;

    // The play state's records and the run's scores.
    RunRecords runRecords;
    // Whether the run about to start (or running) is a daily-event run; the menu sets it.
    bool IsEventRun() const { return m_eventRun; }
    void SetEventRun(bool eventRun) { m_eventRun = eventRun; }

    // The medals of the current event already reached: set from the best stored result as an event
    // run starts, and raised as the run passes each target.
    bool m_bronzeHeld = false;
    bool m_silverHeld = false;
    bool m_goldHeld = false;

    // Set by a screen that hands the player back to the menu with nothing changed: the menu's next
    // refresh is skipped, once.
    bool m_skipMainMenuRefresh = false;

    // Seconds of game logic in the current frame.
    float m_fixedStep = 0.016f;
    // Seconds the host measured for the frame before when that frame ran loading work (a step of
    // the driver's warm-up); the fixed step otherwise. On a fixed frame clock, its interval.
    float m_loadingStep = 0.016f;
    // Added to the positions of what the buttons draw.
    _Vector2<float> m_screenOffset;
    Touch m_touches[TouchSlotCount];

protected:
    // Keeps the connected flag and, when it changed, tells the lost or regained listeners.
    void SetConnected(bool connected)
    {
        if (connected == m_connected)
            return;
        m_connected = connected;
        if (connected)
            OnConnectionRegained.Dispatch();
        else
            OnConnectionLost.Dispatch();
    }

    bool m_connected = true;
    TaskManager* m_taskManager = nullptr;
    GameSound* m_gameSound = nullptr;
    GameServices* m_services = nullptr;
    ConfigurationManager* m_configuration = nullptr;
    ButtonManager* m_buttons = nullptr;
    Batch* m_batch = nullptr;
    Level* m_level = nullptr;
    Actor* m_player = nullptr;
    Input* m_input = nullptr;
    FadeManager m_fade;
    Plinth::StringTable m_translations;
    Plinth::Font* m_fonts[FontCount] = {};
    int32_t m_frameCounter = 0;
    int32_t m_connectionPromptState = PromptNone;
    bool m_paused = false;
    bool m_pauseRequested = false;
    bool m_quitRequested = false;
    bool m_pauseMenuReady = false;
    bool m_environmentTransition = false;
    float m_resumeTimeLeft = 0.0f;
    int32_t m_resumeCueCount = 0;
    double m_resumeDial = 0.0;
    int32_t m_pauseScreenLayer = 5;
    uint32_t m_inputLockMask = 0;
    uint32_t m_activationCount = 0;
    bool m_inputLocked = false;
    bool m_eventRun = false;
    static int32_t s_pauseExit;
};
