#pragma once

#include "game/core/game_interfaces.h"
#include "game/screens/ui_component_path.h"

class EndRunScreen;
class HUD;
class InGameScreen;
class LoadingMaskUIScreen;
class PauseScreen;
class SplashScreens;

#include <memory>
#include <string>
#include <vector>

// The screens' answers to the game's foundations and the run: components named by path, the
// actor anchors, the screens' script callbacks and the flying elements. Paths the run names are
// kept bound between frames; a path that names nothing, or a component of the wrong kind, is
// logged once and answered as absent. Main thread.
class ScreensInterface : public GameScreens
{
public:
    ScreensInterface();
    ~ScreensInterface() override;

    void BackButtonPressed() override;
    bool AreEffectsReady() override;
    void DeclareMainMenuState() override;
    void LoadMainMenuContent(GameContext& game) override;
    void LoadTitleScreen() override;
    void ClearMainMenuAction() override;
    void UnloadMainMenuContent() override;
    void ChangeBackground() override;
    void RunLeft(bool newClassicBest, int powerUpFailures) override;
    void DeclareLegacyStates() override;
    void LoadLegacyContent() override;
    void UnloadLegacyContent() override;
    void ShowSyncStarted() override;
    void ShowSyncComplete() override;
    void ShowSyncFailed() override;
    void OnAccountChanged() override;
    void DisplayClassicOrEventLeaderboard() override;
    void ScrollToLatestEvent() override;
    void RefreshEventPages() override;
    void OnShowMainMenu() override;
    // The game's connection and account changes start the menu's news.
    void InitNewsService() override;
    void UpdateRufusScreen() override;
    void SuppressMainMenuBack() override;
    bool IsMainMenuGiftAllowed() override;
    void ClearMainMenuGiftAllowed() override;
    void BuyCharacter(int storeIndex) override;
    void UpdateWeaponList() override;
    int GetWeaponPrice(const char* itemId) override;
    void SetTutorialToken(const char* placeholder, const std::string& text) override;
    void ShowTutorialStep(const char* step) override;
    void HideTutorial() override;
    void ClearTutorialFlag() override;
    void UpdateTutorial(float dt) override;
    bool IsLessonShowing() override;
    bool IsMainMenuDeclared() const { return m_menuDeclared; }

    AchievementBanner* CreateAchievementBanner(const std::string& name, int score,
                                               const Plinth::SmartPtr<Plinth::Texture2D>& icon) override;
    void CreateInGameScreen(Level& level) override;
    void DestroyInGameScreen(Level& level) override;
    void PrepareInGameScreen() override;
    void ShowInGameScreen(GameContext& game) override;
    void UpdateInGameScreen(GameContext& game) override;
    void UnloadInGameScreen() override;
    void OnBuyAmmoPaid(GameContext& game) override;
    bool InvokeInGameTrigger(const char* trigger) override;
    void StartHUD() override;
    void ClearHUD() override;
    void UpdateHUD(GameContext& game) override;
    void DrawHUD(GameContext& game) override;
    void ResetHUD() override;
    void SetHUDUpdateEnabled(bool enabled) override;
    // The level's in-game screen (null before the level is made) and the game's HUD.
    InGameScreen* GetInGameScreen() const { return m_inGame.get(); }
    HUD& GetHUD();

    void CreateSplashScreens() override;
    bool IsSplashShowing() override { return m_splash != nullptr; }
    bool IsSplashHolding() override;
    bool UpdateSplashScreens(GameContext& game) override;
    bool DrawSplashScreens(GameContext& game) override;
    void DestroySplashScreens() override;
    void CreatePauseScreen() override;
    void DisplayPauseScreen() override;
    void ClosePauseMenu() override;
    void SetPauseScreenLayer(int layer) override;
    void ShowLoadingMask() override;
    void HideLoadingMask() override;
    void AcceptCallback(int button) override;
    void RejectCallback(int button) override;
    PauseScreen* GetPauseScreen() const { return m_pauseScreen.get(); }
    LoadingMaskUIScreen* GetLoadingMask() const { return m_loadingMask.get(); }
    void PlayComponentAnimation(const char* path, const char* animation, bool loop) override;
    void StopComponentAnimation(const char* path, const char* animation) override;
    bool IsComponentAnimationPlaying(const char* path, const char* animation) override;
    bool HasComponent(const char* path) override;
    bool IsComponentEnabled(const char* path) override;
    void EnableComponent(const char* path) override;
    void MoveComponentToAnchor(const char* path, const char* anchorPath) override;
    void FireComponentTrigger(const char* path, const char* trigger) override;
    bool BindMenuActor(const char* anchorPath, Actor* actor) override;
    void ShowActorInComponent(const char* path, Actor* actor, int trail) override;
    void RegisterScriptCallbacks() override;
    void UpdateActions() override;
    void CreateEndRunScreen(Level& level) override;
    void DestroyEndRunScreen(Level& level) override;
    void PrepareEndRunScreen() override;
    void DisplayEndRunScreen() override;
    void UnloadEndRunScreen() override;
    void UpdateEndRunScreen(GameContext& game) override;
    bool InvokeEndRunTrigger(const char* trigger) override;
    bool PlayEndRunCollect() override;
    void DisableComponent(const char* path) override;
    EndRunScreen* GetEndRunScreen() const { return m_endRunScreen.get(); }

    // The component at a path through the kept paths; null (logged once per path) when there is
    // none. quiet leaves the miss unlogged, for the questions that only ask.
    Plinth::Component* Resolve(const char* path, bool quiet = false);

private:
    struct Kept
    {
        // Inline, with the list reserved at its limit: a path first met in a run's frame (a
        // power-up's icon) is kept without making anything.
        static constexpr size_t c_textSize = 128;
        char text[c_textSize] = {};
        UIComponentPath path;
        bool reported = false;
    };
    Kept& Keep(const char* path);
    void ReportMiss(Kept& kept, const char* why);

    std::vector<Kept> m_paths;
    std::unique_ptr<SplashScreens> m_splash;
    std::unique_ptr<EndRunScreen> m_endRunScreen;
    std::unique_ptr<PauseScreen> m_pauseScreen;
    std::unique_ptr<LoadingMaskUIScreen> m_loadingMask;
    Level* m_endRunLevel = nullptr;
    std::unique_ptr<InGameScreen> m_inGame;
    Level* m_inGameLevel = nullptr;
    std::unique_ptr<HUD> m_hud;
    bool m_tutorialAnchorShown = false;
    bool m_menuDeclared = false;
    bool m_titleDisplayed = false;
};

// Installs the screens' object as the game's screens (RegisterGameInterfaces calls it).
void ScreensInstall();
// The game's own component types, registered by name for the screens' files; they register as
// their types are made, so this finds them registered and changes nothing.
void ScreensRegisterComponentBuilders();
// The screens' script callbacks with the running interface; false when none runs.
bool RegisterScreensCallbacks();
