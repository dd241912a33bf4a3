#pragma once

#include "engine/core/delegate_event.h"
#include "engine/core/value_handles.h"
#include "engine/platform/orientation.h"
#include "game/core/fps.h"
#include "game/core/game_camera.h"
#include "game/core/game_context.h"
#include "game/economy/game_services.h"
#include "game/economy/internal_database.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TiXmlElement;
class TiXmlNode;
namespace Plinth
{
class User;
class Texture;
class UserHandle;
class MediationCondition;
class AdMediationState;
} // namespace Plinth

// The game's application object: the one class the engine knows. The engine makes the file systems
// through it, then runs SystemInit and GameInit once, Update and Draw every frame, and End at
// termination. The program derives its own object from it; tests make their own.
// Main thread only.
class Game : public GameContext
{
public:
    static constexpr int LegacyTextureCount = 14;

    // The game object made first in the process (null before, and after it is deleted).
    static Game* GetInstance();
    // Whether the game opens on the start-up splash and the main menu it leads to; off, the
    // program's runs start at once without either (the classic runs turn it off).
    static void SetSplashShown(bool shown) { s_splashShown = shown; }

    Game();
    ~Game() override;

    // The engine contract.
    bool RenderAtHalfFrames(const char* hardwareName, const char* other) override;
    float GetReservedFloat() override;
    const char* GetOpenFeintProductKey() override;
    const char* GetOpenFeintSecret() override;
    const char* GetOpenDisplayName() override;
    const char* GetPlayhavenToken() override;
    void CreateFileSystems(const char* basePath, const char* savePath, const char* cachePath,
                           const char* fourthPath) override;
    using Plinth::PlinthGame::CreateFileSystems;
    void Update(float dt) override;
    void Draw(float dt) override;
    void SystemInit(int argc, const char** argv) override;
    void GameInit(int argc, const char** argv) override;
    void End() override;
    const char* SelfVersion() override;
    // The application resigns active (Paused) and becomes active again (UnPaused).
    void Paused() override;
    void UnPaused() override;
    // A notice the device shows after the delay unless the player comes back first; nothing
    // without the device's notification provider ("Provider_LocalNotify").
    void ScheduleLocalNotification(const char* key, const char* text, int delaySeconds,
                                   const char* actionTitle);
    bool AllowOrientationChange(int orientation) override;
    // The application events' orientation query: never turns a refusal into a yes, and allows only
    // the two landscape orientations.
    virtual void AllowOrientationChange(Plinth::Orientation orientation, bool& supported);

    // Start-up steps.
    // Creates the tuning registry and registers every tuning entry. SHOTGUN_RATE_OF_FIRE drives the
    // given field of the first weapon's record and is left out without one.
    void AddConfigurationVariables(float* shotgunRateOfFire);
    // Reads "xml/settings.xml" into the registered entries and keeps the override table's values as
    // the defaults that overrides return to. A file that does not load is tried a few times; false
    // (with a log line) when it never does.
    bool LoadSettings();
    // Every "settings_file" element of the tree, nested ones included.
    void ParseSettingsData(const TiXmlNode* node);
    // The element's first "setting" child and every later sibling element, whatever its name.
    void ParseAttribs_SettingsFile(const TiXmlElement* element);
    void LoadContent();
    // The services: their configuration, the program's providers, the player's account and its
    // callbacks, the launch URL handed on.
    void SetupNetwork();
    // The ad mediation's "ReviveCountTest": true while this run's revives are fewer than the rule's
    // first value; false when that value is no number.
    bool AdMediationReviveCountTest(Plinth::MediationCondition* condition, Plinth::SmartConstValue settings,
                                    Plinth::AdMediationState* state);
    // Asks the network's reachability; when it changed, keeps it and tells the connection's lost or
    // regained listeners. The connected flag.
    bool CheckAndSetConnectedState() override;
    // The player's account: the slot's callbacks held once however often this runs; around a change
    // of player (a run is left first) and around a synchronisation of the player's data.
    void InitialiseUserChangedCallbacks();
    void PreUserChangedCallback(Plinth::UserHandle* handle);
    void UserChangedCallback(Plinth::UserHandle* handle);
    void PreUserSyncCallback(Plinth::User* user);
    void UserSyncCallback(Plinth::User* user, bool success, const char* message);
    bool IsSyncInProgress() const { return m_syncInProgress; }
    // The user's pre-sync and sync callbacks, held once.
    void HoldSyncCallbacks(Plinth::User& user);
    // The services outlive the game object: it takes its callbacks back when it goes.
    void ReleaseUserCallbacks();
    // The text faces: the TrueType faces with their fallbacks for other scripts, and the three
    // bitmap fonts.
    void LoadFonts();
    void DeleteConfigurationManager();

    // The frame.
    void UpdateReal(float dt);
    // The remembered unlocks to the "Provider_GameCenter" achievements, the first frame its player is
    // signed in.
    void SendAchievementsOnce();
    void CheckServerConnection(float dt);
    // 0 while no time service answers.
    int64_t GetServerTime(bool requireSynchronised);
    void PauseInit();
    void PauseDeinit();
    void PausedUpdate();
    void PausedDraw();
    void ExitLevel();
    int ResumeGame();
    int QuitGame();
    void ClosePauseMenu();
    void SetPauseScreenLayer(int32_t layer);
    int OnTogglePauseGame();
    // Whether a pause toggle waits this frame: the hero dying or dead, the level shaking or changing
    // environment, or a fade running.
    bool IsPauseBlocked();
    void LockUserInput(uint32_t bits) override;
    void UnlockUserInput(uint32_t bits) override;

    // The player's progress: attributes and currencies, loaded at the end of GameInit.
    InternalDatabase& GetDatabase() { return m_database; }
    // Set when the application becomes active again, cleared by GameInit; the main menu reads it.
    bool HasBecomeActive() const { return m_becameActive; }
    void ClearBecameActive() override { m_becameActive = false; }

    // The listener of the local switches: "MUSIC_ENABLED" and "AUDIO_ENABLED" set their flag and
    // the sound manager's volume; other names are ignored.
    void LocalSettingsChanged(const std::string& name);

    // Every step of start-up, the frame and shutdown names itself here, in order, when a list is
    // given (tests read it); null stops the recording. Names are static texts.
    void SetTrace(std::vector<const char*>* trace) { m_trace = trace; }

protected:
    // GameInitialise and GameDestroy: the engine's managers, brought up and down. Tests that have
    // no display replace them.
    virtual void InitialiseEngine();
    virtual void DestroyEngine();
    // Content the game cannot run without (the content folder, the shaders, the input map, the
    // weapons, the tuning) that does not load ends the process with status 1. Tests replace it to
    // watch start-up stop.
    virtual void StartupFailed();
    // Notes what stopped start-up, for StartupFailed's log line, and calls it.
    void StopStartup(const std::string& reason);
    // Stops start-up when a shader program has failed to build since the engine started.
    void StopIfAShaderFailed();
    // The draws, unseen, with every loaded texture in each blend the game's sprites and effects
    // use, so the driver builds its variants for those draws while loading, not in a frame of a
    // run: made into steps at the loading frame, then run by RunWarmUpSteps.
    void PrepareWarmUpDrawing();
    void WarmUpBatchDrawing(Plinth::Texture* texture);
    // Runs up to `count` of the steps left, each under the draw-state record's warming.
    void RunWarmUpSteps(size_t count);
    bool IsWarmUpDone() const { return m_warmUpNext >= m_warmUpSteps.size(); }
    // What stopped start-up and why, as the log line says it.
    std::string m_startupStopReason;
    // What the UI's countdown animations are told; the screens bring them.
    virtual void PlayCountdownCue(const char* animation);

    void Trace(const char* step)
    {
        if (m_trace != nullptr)
            m_trace->push_back(step);
    }

private:
    static bool s_splashShown;
    // On resigning: the notices scheduled before are cancelled and the energy's and the daily
    // events' are scheduled afresh.
    void ScheduleReturnNotifications();
    void StateUpdate();
    void ResumeCountdown();
    // The run going on is the controls tutorial's, which has not yet been finished.
    bool InControlsTutorial() const override;

    // The economy's queries the context hands out.
    GameServices m_ownServices;
    GameCamera m_camera;
    Fps m_fps;
    Plinth::SmartPtr<Plinth::Texture> m_legacyTextures[LegacyTextureCount];
    Plinth::SmartPtr<Plinth::Texture2D> m_pauseCross;

    InternalDatabase m_database;
    bool m_becameActive = false;
    bool m_syncInProgress = false;
    float m_connectionWait = 0.0f;

    bool m_unlockPending = false;
    // The run stood still beneath the hero's pop-up in the frame before.
    bool m_heldByLesson = false;
    int32_t m_characterLevel = 1;
    // Set once the unlocks have been sent to the platform's achievements.
    bool m_achievementsSent = false;

    std::vector<const char*>* m_trace = nullptr;
    // Set by the engine's own start-up (tests without a display replace it), so that only then
    // are the shaders asked whether they built.
    bool m_engineInitialised = false;
    bool m_drawingWarmedUp = false;
    std::vector<std::function<void()>> m_warmUpSteps;
    size_t m_warmUpNext = 0;
    bool m_warmedUpLastFrame = false;

};

// The factory named by the engine contract: the program's game object, made on the first call and
// the same object on every later one. The program supplies it.
Game* ReturnsAnInstanceOfThisPlinthGame();

// The daily events' retention notices, scheduled through the game when it resigns.
void ScheduleDailyEventNotifications(Game& game);

// Whether the music plays: the music switch as start-up found it.
extern bool music_active;
