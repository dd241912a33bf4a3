#pragma once

#include "game/screens/prepared_screen.h"
#include "game/screens/ui_component_path.h"

#include <functional>
#include <memory>

class GameContext;
class Level;
namespace Plinth
{
class ComponentTrigger;
class Component;
} // namespace Plinth

// The game's handle on "EndScreen", shown once the hero has died and the death has played out: a
// medal pop-up may come first, then a ten-second revive offer with a heartbeat, paid in gems or by
// watching a rewarded advertisement; in the free-gems event the run's shards turn into gems one by
// one; the run's coins roll into the total; and the player leaves for the menu or straight into a
// new run. The layout, its animations and the scripts deciding when the triggers fire are the
// screen file's. Made with the level and kept for its life. Main thread only.
class EndRunScreen : public PreparedScreen
{
public:
    static constexpr const char* c_screenName = "EndScreen";
    static constexpr float c_reviveSeconds = 10.0f;
    // The pause after each gem, and the time between shards.
    static constexpr float c_shardTick = 0.1f;
    static constexpr float c_gemPause = 0.2f;

    // Shows a tutorial step by name; the step's own button then does the closing's work. Without the
    // tutorial or that step, closed runs at once (after one log line).
    using StepPresenter = std::function<void(const char* step, std::function<void()> closed)>;

    explicit EndRunScreen(Level& level);
    ~EndRunScreen() override;

    // The frame of the UI (medal pop-up, heartbeat, countdown) and of the run (shard conversion).
    void Update(float dt) override;
    void Update(GameContext& game);

    // The script callbacks' verdicts: 0 runs what they guard, 1 skips it.
    unsigned int IfHasGems(Plinth::Component* caller);
    unsigned int IfConvertShards(Plinth::Component* caller);
    unsigned int IfPlayerRevived(Plinth::Component* caller);

    // The code triggers' handlers.
    void ConvertShards();
    void CollectCoin();
    void ExitScreen();
    void ExitScreenReplay();
    void OnYesRevivePressed();
    void OnNoRevivePressed();
    void OnNotEnoughGems();
    void OnShowStoreGems();
    void OnAdRevivePressed();
    void StartReviveTimer() { m_reviveTimerRunning = true; }
    void StopReviveTimer();
    void OnPromoStickerPressed();
    void OnHighScoreTransitionFinished();
    void OnReviveClosed();

    // Turns input to the screen off and plays "Collect" on it (the level's no-revive answer), whose
    // end leaves the run. False, logged once, when the screen is not there or has no "Collect".
    bool PlayCollect();

    void SetStepPresenter(StepPresenter presenter) { m_stepPresenter = std::move(presenter); }

    bool IsReviveTimerRunning() const { return m_reviveTimerRunning; }
    float GetReviveTimeLeft() const { return m_reviveTimeLeft; }
    bool IsHeartbeatEnabled() const { return m_heartbeatEnabled; }
    bool IsConvertingShards() const { return m_convertingShards; }
    bool IsAwaitingMedalPopup() const { return m_awaitingMedalPopup; }
    bool IsAdRevivePlaying() const { return m_adPlaying; }
    // Shards counted toward the next gem; kept over the game's life, reset at every gem.
    int GetShardCounter() const { return m_shardCounter; }
    // The countdown arc's degrees for a time left: -360 at 10 s, towards 0, and 360 once it is
    // used up.
    static int ReviveArc(float timeLeft);
    // The heartbeat's period for a time left.
    static float HeartbeatPeriod(float timeLeft);

protected:
    void OnScreenPtrBound() override;
    void OnScreenPtrUnbound() override;
    // Built ahead of the run, the screen binds long before its death: the death's own work (the
    // first-death event, the balance without the run's coins, the revive's price and offers)
    // waits for the show.
    void OnBoundForShow() override;

private:
    void OnTrigger(Plinth::ComponentTrigger* trigger, Plinth::Component* sender);
    void OnCollectCoinTrigger(Plinth::ComponentTrigger* trigger, Plinth::Component* sender);
    bool ShardConversionApplies() const;
    void ShowNoButton();
    void GemLanded();
    void WriteReviveArc(int degrees);
    void AdReviveFinished(bool watched);
    void EndAdRevive();

    Level& m_level;
    bool m_awaitingMedalPopup = false;
    bool m_reviveTimerRunning = false;
    float m_reviveTimeLeft = c_reviveSeconds;
    bool m_reviveClosedFired = false;
    bool m_heartbeatEnabled = false;
    bool m_convertingShards = false;
    float m_shardTimer = 0.0f;
    int m_shardCounter = 0;
    // What "InGame" "AllowAdRevive" was last set to: the advertisement button acts only while it
    // holds.
    bool m_allowAdRevive = false;
    // An advertisement revive under way, and the music volume it silenced.
    bool m_adPlaying = false;
    float m_savedMusicVolume = 1.0f;
    // Tells a late advertisement answer whether this binding is still the one that asked: each bind
    // and unbind moves it on, and the screen's end drops it.
    std::shared_ptr<unsigned> m_binding = std::make_shared<unsigned>(0u);
    int m_lastArc = 1;
    StepPresenter m_stepPresenter;

    UIComponentPath m_root{".EndScreen"};
    UIComponentPath m_noButtonAnchor{".EndScreen@NoButtonAnchor"};
    UIComponentPath m_createdGem1{".EndScreen@CreatedGem1"};
    UIComponentPath m_createdGem2{".EndScreen@CreatedGem2"};
    UIComponentPath m_medalPopup{".EndScreen@MedalAwardPopup"};
    UIComponentPath m_closeButton2{".EndScreen@CloseButton2"};
    UIComponentPath m_hudAnchor{".InGame@HUDOffsetAnchor"};
    UIComponentPath m_tutorialRoot{"Tutorial@Root"};
    UIComponentPath m_tutorialScreen{".Tutorial"};
};
