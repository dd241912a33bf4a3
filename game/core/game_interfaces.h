#pragma once

#include "engine/core/smart_ptr.h"

#include <string>

class AchievementBanner;
class Actor;
class GameContext;
class Level;

namespace Plinth
{
class File;
class Texture2D;
} // namespace Plinth

// The game's foundations sit below the run, the screens and the economy, and the run below the
// screens, yet a few of their operations need an answer from above. Each direction is a small class
// here whose own answers are the game's when that part of it is not there; the library above
// installs its object in the game's registration at start-up (RegisterGameInterfaces).

// The game screens, the HUD and the tutorial sit above the foundations and the run, yet the touch
// input, the game's sound and the actors need answers from them while they run. The screens hand
// their object over in the game's registration at start-up; until then, and in a game without
// screens, this class's own answers hold: nothing is pressed, played or bound, no component exists
// and the effects are ready. Main thread.
class GameScreens
{
public:
    virtual ~GameScreens() = default;

    // The back action (the device's back button or the pad's), which the touch slots see: only the
    // main menu answers it.
    virtual void BackButtonPressed() {}
    // The main menu's effects-ready flag, which the game's sound reads: no game effect plays while
    // it is false.
    virtual bool AreEffectsReady() { return true; }

    // The start-up splash, made as the game loads its content and run in its first frames. While it
    // shows, the game reads no input, its update ends after the splash's step (false until the
    // splash has ended, when the title screen animates in) and its draw is the splash's alone (true
    // when it drew). Without screens, or once it has ended, there is none.
    virtual void CreateSplashScreens() {}
    virtual bool IsSplashShowing() { return false; }
    // While a card of the splash holds still: loading work may take its frames.
    virtual bool IsSplashHolding() { return false; }
    virtual bool UpdateSplashScreens(GameContext& /*game*/) { return true; }
    virtual bool DrawSplashScreens(GameContext& /*game*/) { return false; }
    virtual void DestroySplashScreens() {}

    // The frame's own screens. The pause menu ("Pause") is made as the game loads its content,
    // shown when a run pauses and closed by its buttons or by the game, which may raise its draw
    // layer (5 until told, and again once it closes). The loading mask ("LoadingMaskScreen")
    // covers everything while input is locked and leaves with its transition when the lock ends.
    // Without screens there are neither.
    virtual void CreatePauseScreen() {}
    virtual void DisplayPauseScreen() {}
    virtual void ClosePauseMenu() {}
    virtual void SetPauseScreenLayer(int /*layer*/) {}
    virtual void ShowLoadingMask() {}
    virtual void HideLoadingMask() {}
    // The rate prompt's answers, given the dialog's button: accepting opens the store's review
    // page; both remember that the player answered.
    virtual void AcceptCallback(int /*button*/) {}
    virtual void RejectCallback(int /*button*/) {}

    // The main menu (game state 2) and its part of the game's start-up, frame and shutdown. Only a
    // game that shows the menu declares its state, before the task manager is made; without it the
    // rest do nothing. Its content is loaded with the game's, the title screen is loaded once state
    // 2 has been entered, the action flag is cleared as the game initialises, and the content goes
    // at shutdown. A run's end changes the lab's background and leaves the menu its flags (the
    // classic best beaten or not, and the power-ups whose use the run could not record: bit 1
    // the magnet, bit 2 the bubble).
    virtual void DeclareMainMenuState() {}
    virtual void LoadMainMenuContent(GameContext& /*game*/) {}
    virtual void LoadTitleScreen() {}
    virtual void ClearMainMenuAction() {}
    virtual void UnloadMainMenuContent() {}
    virtual void ChangeBackground() {}
    virtual void RunLeft(bool /*newClassicBest*/, int /*powerUpFailures*/) {}

    // The older immediate-mode states (3 the legacy end screen, 4 the legacy credits, 5 the
    // statistics), which no flow of the game enters: put into the task manager's table before it
    // is made; the end screen's content is loaded with the game's and released at its end.
    virtual void DeclareLegacyStates() {}
    virtual void LoadLegacyContent() {}
    virtual void UnloadLegacyContent() {}

    // The hero's and the power-ups' calls into the in-game screen, whose components they follow:
    // an animation of the component at a path (".InGame", ".InGame@invincibility" ...) started,
    // stopped or asked after; whether the component exists, is enabled, or is enabled now; the
    // magnet icon's arrival (the component takes the anchor component's position, is updated once
    // with a zero time step and turns white); the named trigger of the component fired (the
    // Cogling's "CollectCogling"). Paths, names and triggers are never null.
    virtual void PlayComponentAnimation(const char* /*path*/, const char* /*animation*/, bool /*loop*/) {}
    virtual void StopComponentAnimation(const char* /*path*/, const char* /*animation*/) {}
    virtual bool IsComponentAnimationPlaying(const char* /*path*/, const char* /*animation*/) { return false; }
    virtual bool HasComponent(const char* /*path*/) { return false; }
    virtual bool IsComponentEnabled(const char* /*path*/) { return false; }
    virtual void EnableComponent(const char* /*path*/) {}
    virtual void MoveComponentToAnchor(const char* /*path*/, const char* /*anchorPath*/) {}
    virtual void FireComponentTrigger(const char* /*path*/, const char* /*trigger*/) {}

    // The main menu's lab scene, whose actors the menu places: the actor bound to the actor
    // component at the anchor path within the main menu ("@PortalPos" ...), which places it from
    // then on. False when there is no such component.
    virtual bool BindMenuActor(const char* /*anchorPath*/, Actor* /*actor*/) { return false; }
    // The combo blades shown in the in-game screen: the component at a path (".InGame@Combo1" to
    // ".InGame@Combo4") shows the actor, or shows none for a null actor, and its child "Trail" is
    // enabled for trail 1, disabled for 0 and left as it is for -1.
    virtual void ShowActorInComponent(const char* /*path*/, Actor* /*actor*/, int /*trail*/) {}

    // The screens' own script callbacks ("AddAction", "SendToComponent", "MakeComponentChildOf",
    // "MarkComponentForDelete", "KQVAnimationScrubToZero"), registered with the running interface
    // as the game loads its content; and the flying elements of the screens, moved once per frame
    // before the interface's update, paused or not.
    virtual void RegisterScriptCallbacks() {}
    virtual void UpdateActions() {}

    // The game object's user callbacks reach the main menu and the tutorial, which are screens:
    // a synchronisation of the player's account started, ended well or failed; the signed-in
    // account changed; the menu's leaderboard shown for the classic runs or the current event;
    // the news started; the tutorial's flag cleared (Tutorial::Initialise clears it too).
    virtual void ShowSyncStarted() {}
    virtual void ShowSyncComplete() {}
    virtual void ShowSyncFailed() {}
    virtual void OnAccountChanged() {}
    virtual void DisplayClassicOrEventLeaderboard() {}
    virtual void InitNewsService() {}
    virtual void ClearTutorialFlag() {}

    // The tutorial, the game's channel for prompts: a step shown by name (queued while another
    // shows; a name no step has shows nothing), the prompt on screen closed, and its queue
    // advanced once a frame with the game's step. Without screens no prompt shows.
    virtual void ShowTutorialStep(const char* /*step*/) {}
    virtual void HideTutorial() {}
    virtual void UpdateTutorial(float /*dt*/) {}
    // Whether the hero's pop-up is up: a run holds still beneath it until it has been read.
    virtual bool IsLessonShowing() { return false; }

    // The player database's calls into the main menu: the event pages rebuilt and scrolled to the
    // latest after a cloud change, the hero's level panel after a load, and the menu's show logic
    // re-run after a load while the menu is enabled. Logged until the menu fills them.
    virtual void RefreshEventPages();
    virtual void ScrollToLatestEvent();
    virtual void UpdateRufusScreen();
    virtual void OnShowMainMenu();

    // The store's calls into the main menu: the menu's next back press taken (a store dialog
    // closed by it must not quit the game), the character pack bought through the character
    // screen's purchase (store index 0), and the weapon list refreshed after a weapon was bought.
    // Logged until the menu fills them.
    virtual void SuppressMainMenuBack();
    virtual void BuyCharacter(int storeIndex);
    virtual void UpdateWeaponList();

    // The rewarded-video gift's calls into the main menu: whether the menu offers a gift now (the
    // menu sets its offer as it is made and each time play is pressed) and the offer taken by a
    // granted gift. Without the menu there is no gift.
    virtual bool IsMainMenuGiftAllowed() { return false; }
    virtual void ClearMainMenuGiftAllowed() {}

    // The daily events' calls into the tutorial and the main menu: a text replacement of the
    // tutorial's ("[TUT_DIST_GOAL]" and "[TUT_COIN_GOAL]", the first rungs' goals), and the menu's
    // coin price of a weapon by its store item id, 0 when it has none. Logged once each, and no price,
    // until the tutorial and the menu fill them.
    virtual void SetTutorialToken(const char* placeholder, const std::string& text);
    virtual int GetWeaponPrice(const char* itemId);

    // The level's end-of-run screen ("EndScreen"), made with the level and deleted with it: shown
    // once the hero's death has resolved, updated every frame of the run, unloaded by a revive or
    // by leaving the run. Its code triggers are invoked by name ("MedalAwarded", "ClassicRunEnd"
    // ...; false when the screen has none), and collecting turns its input off and plays "Collect"
    // on it. The in-game screen ("InGame") is unloaded as the run is left or reset. The tutorial's
    // end-of-run step shows nothing (false). Without screens there is no screen, and a component
    // asked to be disabled is not there.
    virtual void CreateEndRunScreen(Level& /*level*/) {}
    virtual void DestroyEndRunScreen(Level& /*level*/) {}
    // Starts building the end screen on a worker, hidden, beside the in-game screen; the run's
    // start takes it over and the death shows it.
    virtual void PrepareEndRunScreen() {}
    virtual void DisplayEndRunScreen() {}
    virtual void UnloadEndRunScreen() {}
    virtual void UpdateEndRunScreen(GameContext& /*game*/) {}
    virtual bool InvokeEndRunTrigger(const char* /*trigger*/) { return false; }
    // False when no collecting can play (no screen, or a screen without "Collect"): the caller
    // then leaves the run itself, since nothing else would.
    virtual bool PlayEndRunCollect() { return false; }
    virtual bool DoTutorialEndScreen() { return false; }
    virtual void DisableComponent(const char* /*path*/) {}

    // The banner of a new unlock: the translated name, the score (shown when 0 or more) and the icon;
    // the caller owns what it answers. Null, logged once, until the run screens fill it: the unlock
    // is still remembered and reported.
    virtual AchievementBanner* CreateAchievementBanner(const std::string& name, int score,
                                                       const Plinth::SmartPtr<Plinth::Texture2D>& icon);

    // The run's in-game screen, which the level makes with itself and lets go of as it goes; the
    // screens keep one per level. A run's start shows it (the event banner or the classic display,
    // the event icon, the score bucket, the medal toasts cleared), every frame of the run feeds it,
    // and leaving the run unloads it. The tutorial shows the HUD's anchor once, on its first frame.
    virtual void CreateInGameScreen(Level& /*level*/) {}
    virtual void DestroyInGameScreen(Level& /*level*/) {}
    // Starts building the in-game screen on a worker, hidden, for a run about to start (the fade to
    // it is the time it has); showing it finishes what is left.
    virtual void PrepareInGameScreen() {}
    virtual void ShowInGameScreen(GameContext& /*game*/) {}
    virtual void UpdateInGameScreen(GameContext& /*game*/) {}
    virtual void UnloadInGameScreen() {}
    // The run weapon's ammunition has been paid for: the in-game screen gives it to the hero.
    virtual void OnBuyAmmoPaid(GameContext& /*game*/) {}

    // A code trigger of the in-game screen by name ("ShowBronzeTarget", "HideAmmoButtons" ...);
    // false without the screen or the trigger.
    virtual bool InvokeInGameTrigger(const char* /*trigger*/) { return false; }

    // The HUD the game draws over a run: entering the play state gives it its weapon read-out and
    // switches its update and draw on, leaving clears it and switches both off; the frame updates
    // and draws it, and a restart resets it. Pausing switches its update on in a run, and the
    // controls tutorial's resume switches it off again.
    virtual void StartHUD() {}
    virtual void ClearHUD() {}
    virtual void UpdateHUD(GameContext& /*game*/) {}
    virtual void DrawHUD(GameContext& /*game*/) {}
    virtual void ResetHUD() {}
    virtual void SetHUDUpdateEnabled(bool /*enabled*/) {}
};

// The actors and the level sit above the economy, which names a weapon's free-ammunition attribute
// after it and writes the run's state into the save file. The run hands its object over at start-up;
// until then every weapon's name is empty and no run state can be written.
class GameActors
{
public:
    virtual ~GameActors() = default;

    // The weapon's name by its index; empty for no weapon.
    virtual std::string GetWeaponName(int /*weapon*/) { return std::string(); }
    // How many weapons the player owns, for the analytics' common facts.
    virtual int GetWeaponCount() { return 0; }

    // The run's records in the save file's run-state section, written into the open file: the
    // level's, then the actors' (ActorManager::SaveState). False when a write failed; logged and
    // false until the run fills them.
    virtual bool SaveLevelState(Plinth::File* file);
    virtual bool SaveActorState(Plinth::File* file);
    // Whether the run going on is the tutorial's, whose state the save file leaves out.
    virtual bool IsTutorialRun() { return false; }
};

// The player's progress is the economy's, which sits above the foundations, yet restoring the
// tuning's defaults depends on it. The economy hands its object over at start-up; until then, and in
// the foundations' own tests, this class's answer holds: a player who has unlocked nothing.
class GameProgress
{
public:
    virtual ~GameProgress() = default;

    // The highest daily-event level the player has unlocked: the tuning's restored defaults force
    // no weapon on a player at level 2 or below.
    virtual int GetHighestUnlockedLevel() { return 0; }
};

// The service providers are the program's choice (the online service's, a local stand-in), and the
// game object sets the services up without naming any: the program registers its providers here,
// at the start-up step that calls for them. Until it installs its object none is registered.
class GameNetwork
{
public:
    virtual ~GameNetwork() = default;

    // Registers each provider with the service manager, in the game's order.
    virtual void RegisterProviders() {}
    // Opens the mail to the game's support through the online service's provider; false when
    // none opens.
    virtual bool ComposeSupportEmail() { return false; }
};

// The screens the game installed, or a game without screens; never null. Null puts the game
// without screens back; the object stays the caller's and must outlive its installation.
GameScreens& GetGameScreens();
void SetGameScreens(GameScreens* screens);
// Whether screens other than the game without screens are installed.
bool AreGameScreensInstalled();

// The actors the run installed, or none; never null. Null puts the default back; the object stays
// the caller's and must outlive its installation.
GameActors& GetGameActors();
void SetGameActors(GameActors* actors);
bool AreGameActorsInstalled();

// The progress the economy installed, or a player who has unlocked nothing; never null. Null puts
// the default back; the object stays the caller's and must outlive its installation.
GameProgress& GetGameProgress();
void SetGameProgress(GameProgress* progress);
bool IsGameProgressInstalled();

// The program's providers, or none; never null. Null puts the default back; the object stays the
// caller's and must outlive its installation.
GameNetwork& GetGameNetwork();
void SetGameNetwork(GameNetwork* network);
bool IsGameNetworkInstalled();
