#pragma once

#include "engine/core/smart_ptr.h"
#include "game/core/singleton.h"
#include "game/core/task_manager.h"
#include "game/core/touch.h"
#include "game/screens/ui_component_path.h"

#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Actor;
class GameContext;
struct WeaponInfo;
class SettingsScreen;
class LeaderboardScreen;
class CinemaScreen;
class TitleScreen;
class NewsScreen;
class PowerUpPanel;
class CharacterScreen;
class NativeAdScreen;
struct DailyEvent;

namespace Json
{
class Value;
}

namespace Plinth
{
class Component;
class ComponentSwipie;
class ComponentTrigger;
class INews;
class IPurchaseService;
class IStoreItem;
class IStoreService;
class Texture2D;
class User;
} // namespace Plinth

// Game state 2: the main menu and the owner of the screens opened from it. The menu itself is the
// screen "MainMenu" (with "PlayScreen" and the pop-up "ContentAvailable"); in front of it the state
// draws the lab: the hero on a treadmill beside the portal. The screens reach the menu only by
// name: script callbacks, code triggers and buttons bound once each. A switch to another state is
// made only from Update, once the fade it started has ended. Main thread only.
class MainMenu : public TaskState
{
public:
    // 0 nothing, 1 start a run, 2 open the About state.
    static int mainMenuAction;
    // Milliseconds during which a new press is not taken.
    static float buttonDelay;
    // The lab's back wall, drawn behind the hero; none when it did not load.
    static Plinth::SmartPtr<Plinth::Texture2D> pBackground;
    // The developer's script callbacks that lock and unlock events and play rewards from any
    // screen's script ("DebugUnlockEvent", "RunTest"), registered only when the program is started
    // with --debug-callbacks: a shipped screen must not be able to hand out progress.
    static bool debugCallbacks;
    // The tutorial's lessons on the menu (the rungs' lessons after a show and as the settings
    // close). On in the game; the developer option --no-menu-lessons, and a test of something
    // else on the menu, switch them off.
    static bool menuLessons;

    // The developer option --legacy-state: 3, 4 or 5 has the menu, once it shows, fade out and
    // enter that older state as its own About action does; 0 nothing. Cleared once taken.
    static int legacyState;

    // The store's answer to a purchase the player cannot pay for, compared as it is sent.
    static constexpr const char* c_insufficientFunds = "AERIE_PURCHASE_INSUFFCIENT_FUNDS";
    // Energy units of one pip; an event run costs one pip outside the tutorial.
    static constexpr int c_energyPerRun = 1000;

    MainMenu();
    ~MainMenu() override;

    void Enter(GameContext& game) override;
    void Update(GameContext& game) override;
    void Draw(GameContext& game) override;
    void Exit(GameContext& game) override;

    void LoadContent(GameContext& game);
    void UnloadContent();
    void LoadTitleScreen();
    void DisplayTitleScreen();

    void BackButton();
    void OnShowMainMenu();
    void OnAccountChanged();
    void ShowSyncStarted() { InvokeMenuTrigger("SyncStarted"); }
    void ShowSyncComplete() { InvokeMenuTrigger("SyncComplete"); }
    void ShowSyncFailed() { InvokeMenuTrigger("SyncFailed"); }
    void ChangeBackground();
    bool NoDialogShowing();
    // The play screen is up and not on its way out (a replay reopens it as the menu shows).
    bool IsPlayScreenOpen();
    void DisplayClassicOrEventLeaderboard();
    void ScrollToLatestEvent();

    // The daily events' pages of the menu (one per ladder rung), the moves between them and the
    // medals a returning event run earned.
    void RefreshEventPages();
    void OnEventSwipieChanged(Plinth::Component* swipie);
    void OnScrollEventsPrev();
    void OnScrollEventsNext();
    void OnScrollToNextEvent();
    void OnEventPressed(Plinth::Component* button, bool& handled);
    void TutorialUnlockArmor();
    // The developer's reward animations on the last two pages, and an event's lock turned over
    // by the calling component's "comment" (an event index).
    void DebugOnTest();
    void DebugOnUnlockEvent(Plinth::Component* caller);
    void OnRewardStingerFinished();
    void OnRewardUnlockedFinished();
    void SetUpTutorialState();
    // The pop-ups that wait for the menu after a show (the tie-in pack's announcement alone when
    // it is due, else the away gems, the collectibles' lessons, the tutorial's lesson and the
    // power-up offers), and the announcement itself, shown once.
    void CheckForPopups();
    void ShowContentAvailable();
    // Whether the show whose pop-ups are still to come followed a run: the medals have cleared
    // the run's flag by the time the tutorial asks.
    bool ShowFollowsRun() const { return m_returnedFromRun || m_showFollowsRun; }
    // What the last run earned: 0 none, 1 bronze, 2 silver, 3 gold (the highest), and the
    // highest medal held before it.
    int GetMedalAwarded() const { return m_medalAwarded; }
    int GetMedalTier() const { return m_medalTier; }
    float GetPopupDelay() const { return m_popupDelay; }
    void ShowAeui();
    // The coin price of a weapon by its store item id from the menu's price table; 0 while none
    // has arrived (the button then keeps its placeholder, and nothing is bought for nothing).
    int GetWeaponPrice(const std::string& itemId) const;

    // The play screen's weapon list ("WeaponData"), its selection and the purchase of a weapon.
    // The list waits for a store service: until one exists the play screen shows the run's weapon
    // alone.
    void InitialiseWeaponList();
    void UpdateWeaponList();
    // The first page showing the weapon type; 0 when none does.
    int GetPageForWeapon(int weaponType) const;
    // The current page's weapon type; -1 without pages or a current page.
    int GetSelectedWeaponType();
    void OnWeaponChanged(Plinth::Component* swipie, bool& handled);
    void SelectWeapon(int page);
    void PrevWeaponPressed();
    void NextWeaponPressed();
    void OnFirstWeaponChanged();
    void OnWeaponPressed(Plinth::Component* button, bool& handled);
    void ResolveWeaponBuy(const WeaponInfo& weapon);
    void OnYesBuyWeaponPressed();
    void OnDisplayCost(const Plinth::IPurchaseService* service, const Plinth::IStoreItem* item, const char* text);
    // The purchase's two ends, as the store calls them.
    struct WeaponPurchaseCallback
    {
        MainMenu* menu = nullptr;
        void BeginPurchase() {}
        bool EndPurchase(int result, const char* reason, const char* detail);
    };
    bool IsWeaponListInitialised() const { return m_weaponListInitialised; }
    int GetPurchasingWeapon() const { return m_purchasingWeapon; }
    // The tutorial step last asked for (the buy prompt), until the tutorial exists to show it.
    const std::string& GetRequestedStep() const { return m_requestedStep; }
    // The run just left: what it changes for the next visit; the power-ups whose use it could not
    // record (bit 1 the magnet, bit 2 the bubble) are offered among the pop-ups after the show.
    void RunLeft(bool newBest, int powerUpFailures = 0);
    unsigned long GetPendingPowerUpPrompts() const { return m_pendingPowerUpPrompts.to_ulong(); }

    // The play flow.
    void ShowPlayScreen(bool eventRun);
    void OnArcadeModePressed();
    void OnPlayScreenPlayPressed();
    void OnNewGamePressed(bool eventRun);
    void PrepareNativeAd();
    void DoStartGame(GameContext& game);
    void OnPlayScreenClosePressed();
    void CheckImmediatePlay();
    // The end screen's ways out: straight back into the play screen, or to the tie-in's pack.
    void SetImmediatePlay(bool immediate) { m_immediatePlay = immediate; }
    void SetOpenPackPromo(bool open) { m_openPackPromo = open; }
    bool IsImmediatePlay() const { return m_immediatePlay; }
    void ProcessMainMenuAction(GameContext& game);
    void OnPromoStickerPressed(Plinth::Component* caller, const std::string& name);
    // The store closed: a coin magnet bought in it makes the portal glow once.
    void OnStoreDidDismiss();
    int GetPromoStickerState() const { return m_stickerState; }
    // The menu's hand-over from the controls lesson to the weapons and the events.
    void OnWeaponsRevealed();
    // The coins the next level lacks, offered for gems; the level taken once they are bought.
    void ShowCoinsForLevelUpTrigger();
    void OnPlayScreenStartSprint();
    void OnContentClosed();
    void OnSettingsPressed();

    // What the menu's rules answer, apart from the screens they act on.
    // Energy a run costs: only an event run outside the tutorial pays.
    static int EnergyCost(bool eventRun, bool inTutorial) { return eventRun && !inTutorial ? c_energyPerRun : 0; }
    // Whether a native advertisement is prepared at this game count for a frequency (0: only the
    // first game; -1: every game).
    static bool NativeAdDue(int gameCount, int frequency, bool tutorialDone);
    // Whether the menu keeps the native advertisement back on this visit: the tie-in's
    // announcement, power-up prompts or an event run's new medal come first, and none was prepared.
    bool NativeAdHeldBack(GameContext& game) const;
    struct EnergyTimers
    {
        bool timerEnabled = false;
        bool showCurrency = false;
        bool radialEnabled = false;
        float radialAngle = 0.0f;
        // Written only while no whole pip is held.
        bool hasText = false;
        char text[16] = {};
    };
    static EnergyTimers ComputeEnergyTimers(int energy, int maxPips, float recoveryTime);

    bool IsSwitchPending() const { return m_switchPending; }
    int GetNextTask() const { return m_nextTask; }
    bool IsBackSuppressed() const { return m_suppressBack; }
    void SuppressBack() { m_suppressBack = true; }
    // The menu's offer of a rewarded-video gift: made as the menu is, again each time play is
    // pressed, and taken by a granted gift, so at most one gift comes between two runs.
    bool IsGiftAllowed() const { return m_giftAllowed; }
    void ClearGiftAllowed() { m_giftAllowed = false; }
    // The gift sticker's idle hop sounds only while the gift is offered over the bare menu: whether
    // it sounded (asked for its effect).
    bool OnGiftBounce();
    bool IsEventMode() const { return m_eventMode; }
    bool IsNativeAdReady() const { return m_nativeAdReady; }
    // The native-ad screen the menu holds now, or null (PrepareNativeAd drops it when none is due).
    NativeAdScreen* GetNativeAdScreen() const { return m_nativeAd.get(); }
    // How Enter makes the native-ad screen; a test puts in a recording one. Null puts the game's back.
    using NativeAdScreenFactory = std::function<std::unique_ptr<NativeAdScreen>(MainMenu& menu)>;
    static void SetNativeAdScreenFactory(NativeAdScreenFactory factory);
    bool AreEffectsReady() const { return m_effectsReady; }
    bool IsInputLocked() const { return m_inputLocked; }
    int GetLeaderboardRefreshes() const { return m_leaderboardRefreshes; }
    int GetGroupTwoBindings() const { return m_groupTwoBindings; }
    bool HasReturnedFromRun() const { return m_returnedFromRun; }
    TitleScreen* GetTitleScreen() const { return m_title.get(); }
    SettingsScreen* GetSettingsScreen() const { return m_settings.get(); }
    // The cinema, made with the menu's first entry and kept.
    CinemaScreen* GetCinemaScreen() const { return m_cinema.get(); }
    // The screen displayed at the next update, when it was still leaving as it was asked for.
    const std::string& GetPendingScreen() const { return m_pendingScreen; }
    Actor* GetPortal() const { return m_portal; }

    // The leaderboard screen's handlers: its rows open the medal tally, its buttons page through
    // the boards and open the online service's dashboard.
    LeaderboardScreen* GetLeaderboardScreen() const { return m_leaderboards.get(); }
    void OnLeaderboardPressed();
    // A row tapped: on the given list, or on the screen's event list when none is given.
    void LeaderboardTapped(Plinth::Component* list, int index);
    void OnLeaderboardPageTapped(Plinth::Component* list, int& index, bool& handled);
    void LeaderboardTappedHighlighted(Plinth::Component* list, bool& handled);
    void NextLeaderboardPage();
    void PrevLeaderboardPage();
    void NextClassicLeaderboardPage();
    void OnAeuiPressed() { ShowAeui(); }
    void OnInvitePressed() {}
    void UpdateCurrentMedalTallyDataSource(int) {}

    // Menu input on or off (the "LockMainMenuInput" callbacks and the play flow).
    void SetMenuInput(bool enabled);

    // The news feed: the news service's items of the player, unread ones first, the one on show
    // written to "News" with the unread count on the application's badge, paged by the news screen
    // and opened from the settings. Without a news service the list stays empty and only the data
    // source is written. The items are the service's, valid until its next synchronisation.
    void LoadCachedNews();
    void RefreshNews();
    void InitNewsService();
    void OnNewsSync(const char* error, Plinth::User* user);
    void UpdateNewsDataSource();
    void ReadNewsItem();
    void PrevNews();
    void NextNews();
    void NewsUrlClicked();
    void ShowNews();
    // An item's text split at its link markup, "[URL=address]link text[/URL]" (tags in any case):
    // the text before it, the link text and the address; what follows the markup is dropped. A
    // missing "]" leaves address and link empty, a missing "[/URL]" the link. Null writes nothing.
    // Answers false when the markup is broken.
    static bool SplitTextContent(const char* text, std::string& body, std::string& link, std::string& address);
    int GetNewsIndex() const { return m_newsIndex; }
    const std::vector<Plinth::INews*>& GetNews() const { return m_news; }
    const std::string& GetNewsUrl() const { return m_newsUrl; }
    NewsScreen* GetNewsScreen() const { return m_newsScreen.get(); }
    PowerUpPanel* GetPowerUpPanel() const { return m_powerUpPanel.get(); }
    // The menu's "RewardUnlocked": the unlock stinger's armour pop-up.
    void OnRewardUnlocked();
    // The character screen, opened from the hero button; its level panel rewritten after a load,
    // and a character bought from elsewhere through it.
    void OnRufusPressed();
    void UpdateRufusScreen();
    void BuyCharacter(int storeIndex);
    CharacterScreen* GetCharacterScreen() const { return m_character.get(); }

private:
    void BindGroupOne();
    void BindGroupTwo();
    void InvokeMenuTrigger(const char* name);
    void OpenScreen(const char* name);
    void ClearScreens();
    void RefreshLeaderboards();
    void SpawnMenuCharacters(GameContext& game);
    void WriteEnergyTimers();
    void ShowStore(int page);
    bool StoreOpen() const;
    // The promotion sticker's state and sales in "WeaponData" "PromoSticker", written when they
    // change.
    void WritePromoSticker();
    void ShowTutorialStep(const char* step);
    Plinth::ComponentSwipie* WeaponSwipie();
    void JumpWeaponSwipie(int page);
    // The weapon type of the list's current page; -1 without pages or a current page.
    static int PageWeaponType(Plinth::ComponentSwipie& swipie);
    void WriteWeaponName(GameContext& game);
    Plinth::ComponentSwipie* EventsSwipie();
    void BindEventsSwipie();
    // The medals the run just left crossed, played on its page; the pop-ups' delay it answers.
    float AwardMedals();
    // As the menu comes back from an event run, the medals it crossed wait at their start on its
    // page, and the tutorial's buttons are placed.
    void PrepareReturningPage(GameContext& game);
    // The event the run just left, when the menu comes back from an event run; its ladder index.
    const DailyEvent* ReturningEvent(GameContext& game, int& index) const;
    // The current event's forced weapon type, -1 for none.
    static int EventForcedWeapon();
    // The online settings' object for the mode: the current event's entry or "classic".
    static Json::Value ModeSettings(bool eventRun);

    // Trigger and button handlers.
    void OnFiredTrigger(Plinth::ComponentTrigger* trigger, Plinth::Component* sender);
    void OnButton(Plinth::Component* button, bool& handled);

    bool m_inputLocked = false;
    bool m_returnedFromRun = false;
    std::bitset<32> m_pendingPowerUpPrompts;
    std::string m_pendingScreen;
    // The store's page while m_pendingScreen is the store.
    int m_pendingStorePage = -1;
    // The sticker as last written (-1 before the first write).
    int m_stickerState = -1;
    bool m_stickerBladeSale = false;
    bool m_stickerPackSale = false;
    // The gift sticker's idle hop is playing.
    bool m_giftIdlePlaying = false;
    bool m_contentShowMe = false;
    bool m_eventMode = false;
    bool m_giftAllowed = true;
    bool m_nativeAdReady = false;
    bool m_refreshNews = false;
    int m_nextTask = -1;
    bool m_refreshLeaderboards = false;
    bool m_switchPending = false;
    bool m_firstUpdate = false;
    Touch m_touch;
    std::map<std::string, int> m_weaponCosts;
    int m_purchasingWeapon = -1;
    // The coins the purchase in flight costs, spent once the store reports it bought.
    int m_purchasingPrice = 0;
    // The item's first price, its amount and whether it is in gems, for the purchase's analytics.
    int m_purchasingFirstPrice = 0;
    bool m_purchasingInGems = false;
    WeaponPurchaseCallback m_purchaseCallback;
    bool m_weaponListInitialised = false;
    std::string m_requestedStep;
    // What the update last wrote of the shown weapon, so that a still frame writes nothing.
    int m_shownWeapon = -2;
    bool m_openPackPromo = false;
    float m_popupDelay = 0.0f;
    bool m_immediatePlay = false;
    float m_pulseTimer = 0.0f;
    int m_selectedWeapon = 0;
    bool m_suppressBack = false;
    std::unique_ptr<TitleScreen> m_title;
    std::unique_ptr<SettingsScreen> m_settings;
    // Frames left until the settings' hidden build is taken over; 0 once it has been.
    int m_settingsTakeOver = 0;
    static constexpr int c_settingsTakeOverFrames = 3;
    std::unique_ptr<LeaderboardScreen> m_leaderboards;
    std::unique_ptr<CinemaScreen> m_cinema;
    // The news feed's list, the item on show (-1 with none) and its link.
    std::unique_ptr<NewsScreen> m_newsScreen;
    std::unique_ptr<PowerUpPanel> m_powerUpPanel;
    std::vector<Plinth::INews*> m_news;
    int m_newsIndex = -1;
    std::string m_newsUrl;
    bool m_cachedNewsLoaded = false;
    bool m_newsCallbackInstalled = false;
    std::unique_ptr<CharacterScreen> m_character;
    std::unique_ptr<NativeAdScreen> m_nativeAd;
    Actor* m_portal = nullptr;
    bool m_newBest = false;
    int m_medalAwarded = 0;
    int m_medalTier = 0;
    // The current event's best before the run now being played, read as the run starts.
    int m_previousProgress = 0;
    bool m_eventsSwipieBound = false;
    bool m_showFollowsRun = false;
    // Pages asked to be rebuilt while a button's listeners were running: rebuilt at the update.
    bool m_eventPagesPending = false;

    // Once-only steps and the visit counter behind the leaderboards' refresh.
    bool m_groupOneBound = false;
    bool m_groupTwoBound = false;
    int m_groupTwoBindings = 0;
    bool m_firstDrawDone = false;
    bool m_effectsReady = false;
    int m_enterCount = 0;
    int m_visitsSinceRefresh = 0;
    int m_leaderboardRefreshes = 0;
    bool m_contentLoaded = false;

    UIComponentPath m_menuPath{".MainMenu"};
    UIComponentPath m_playPath{".PlayScreen"};
    UIComponentPath m_contentPath{".ContentAvailable"};
    UIComponentPath m_giftPath{".RewardedAdGift"};
    UIComponentPath m_eventsSwipiePath{".MainMenu@EventsSwipie"};
    UIComponentPath m_promoStickerPath{".MainMenu@PromoSticker"};
    UIComponentPath m_weaponSwipiePath{".PlayScreen@GunSwipeArea"};
};
