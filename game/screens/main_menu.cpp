#include "game/screens/main_menu.h"
#include "game/screens/character_screen.h"

#include "engine/audio/sound_manager.h"
#include "engine/core/delegate.h"
#include "engine/core/timing.h"
#include "engine/platform/platform_log.h"
#include "engine/render/display_manager.h"
#include "engine/services/dashboard_launch_context.h"
#include "engine/services/service_interfaces.h"
#include "engine/shell/system_manager.h"
#include "engine/services/service_manager.h"
#include "engine/services/service_configuration.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/ui_callback_custom.h"
#include "engine/ui/widgets/component_button.h"
#include "engine/ui/widgets/component_swipie.h"
#include "engine/ui/widgets/component_trigger.h"
#include "game/core/batch.h"
#include "game/core/configuration.h"
#include "game/core/fade_manager.h"
#include "game/core/game_context.h"
#include "game/core/game_interfaces.h"
#include "game/core/game_sound.h"
#include "game/core/game_utilities.h"
#include "game/core/mersenne_twister.h"
#include "game/core/settings.h"
#include "game/core/settings_tree.h"
#include "game/economy/daily_event_manager.h"
#include "game/economy/analytics_bridge.h"
#include "game/economy/game_economy.h"
#include "game/economy/internal_database.h"
#include "game/economy/rewarded_ad_gift_manager.h"
#include "game/economy/rewarded_ad_manager.h"
#include "game/economy/leaderboard_manager.h"
#include "game/economy/native_ad_screen.h"
#include "game/economy/notice_dialog.h"
#include "game/economy/store_manager.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/particle_system.h"
#include "game/run/actors/player.h"
#include "game/run/actors/portal.h"
#include "game/run/actors/static_sprite.h"
#include "game/run/actors/weapon.h"
#include "game/core/local_settings.h"
#include "game/core/sprite_frame_cache.h"
#include "game/run/level.h"
#include "game/run/play_game.h"
#include "game/screens/leaderboard_screen.h"
#include "game/screens/settings_screen.h"
#include "game/screens/cinema_screen.h"
#include "game/economy/game_services.h"
#include "game/economy/player_cosmetics.h"
#include "game/economy/power_up_manager.h"
#include "game/screens/news_screen.h"
#include "game/screens/power_up_panel.h"
#include "game/screens/unlock_stinger_screen.h"
#include "game/screens/title_screen.h"
#include "game/screens/tutorial.h"

#include <json/value.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <utility>

using namespace Plinth;

int MainMenu::mainMenuAction = 0;
int MainMenu::legacyState = 0;
float MainMenu::buttonDelay = 0.0f;
SmartPtr<Texture2D> MainMenu::pBackground;
bool MainMenu::debugCallbacks = false;
bool MainMenu::menuLessons = true;

namespace
{
// Fade values the menu starts: a state switch fades to black and back over this long.
constexpr float c_fadeTime = 32.0f;
// The leaderboards are refreshed on at least every sixth visit.
constexpr int c_visitsBetweenRefreshes = 4;
// Seconds between two pulses of the current event page.
constexpr float c_pulseInterval = 20.0f;
// The tutorial's highlight of the play screen's PLAY ("TuteHighlightPlay").
constexpr const char* c_playButtonPath = ".PlayScreen@PlayButton";
constexpr const char* c_storeScreen = "Store";
// "uiGiftBounceSoft".
constexpr int c_giftBounceSound = 184;
constexpr const char* c_rufusButtonPath = ".MainMenu@RufusButton";
constexpr const char* c_labSheet = "spritesheets/mainmenu.plist";

MainMenu* Menu()
{
    return Singleton<MainMenu>::Create();
}

UserInterfaceManager* Interface()
{
    return UserInterfaceManager::GetCurrent();
}

void WriteGlobal(const char* group, const char* key, const Json::Value& value)
{
    static const AsciiString s_globals("Globals");
    SmartPtr<Lattice::DataSource>& source = Lattice::DataSourceManager::GetInstance().GetSource(s_globals);
    if (group == nullptr)
        source->GetModifier()[key] = value;
    else
        source->GetModifier()[group][key] = value;
}

void WriteSource(const char* name, const char* key, const Json::Value& value)
{
    SmartPtr<Lattice::DataSource>& source = Lattice::DataSourceManager::GetInstance().GetSource(AsciiString(name));
    source->GetModifier()[key] = value;
}

// A screen handle's screen on its way out.
bool Leaving(const Lattice::UIScreen& handle)
{
    const ComponentScreen* screen = handle.GetScreenPtr();
    return screen != nullptr &&
           (screen->IsTransitioningOut() || screen->IsAnimationPlaying(AsciiString("TransitionOut"), false));
}

// A screen over the menu: up and not on its way out.
bool Covers(const Lattice::UIScreen* handle)
{
    return handle != nullptr && handle->IsEnabled() && !Leaving(*handle);
}

bool InTutorial()
{
    return GameHighestUnlockedLevel() < GameTutorialEndLevel();
}

// The script callbacks of the menu: each answers 0, the script goes on.
unsigned int LockInputCallback(Component*)
{
    Menu()->SetMenuInput(false);
    return 0;
}
unsigned int UnlockInputCallback(Component*)
{
    Menu()->SetMenuInput(true);
    return 0;
}
unsigned int AdClosedCallback(Component*)
{
    Menu()->CheckImmediatePlay();
    return 0;
}
unsigned int DebugTestCallback(Component*)
{
    Menu()->DebugOnTest();
    return 0;
}
unsigned int DebugUnlockEventCallback(Component* caller)
{
    Menu()->DebugOnUnlockEvent(caller);
    return 0;
}
unsigned int ScrollToNextEventCallback(Component*)
{
    Menu()->OnScrollToNextEvent();
    return 0;
}
unsigned int ScrollEventsPrevCallback(Component*)
{
    Menu()->OnScrollEventsPrev();
    return 0;
}
unsigned int ScrollEventsNextCallback(Component*)
{
    Menu()->OnScrollEventsNext();
    return 0;
}
unsigned int StoreDidDismissCallback(Component*)
{
    Menu()->OnStoreDidDismiss();
    return 0;
}
unsigned int BuyPromotedPackCallback(Component* caller, const AsciiString& name)
{
    Menu()->OnPromoStickerPressed(caller, name._GetPtr());
    return 0;
}

template <typename Callback>
void AddCallback(UserInterfaceManager& manager, Callback* callback)
{
    if (!manager.AddUICallback(callback))
        delete callback;
}

MainMenu::NativeAdScreenFactory& NativeAdFactory()
{
    static MainMenu::NativeAdScreenFactory s_factory;
    return s_factory;
}

// The screen closes into the menu: its back press is spent and a replay asked for is taken.
std::unique_ptr<NativeAdScreen> MakeNativeAdScreen(MainMenu& menu)
{
    NativeAdScreen::MenuCalls calls;
    calls.suppressNextBack = [&menu] { menu.SuppressBack(); };
    calls.checkImmediatePlay = [&menu] { menu.CheckImmediatePlay(); };
    return std::make_unique<NativeAdScreen>(Plinth::AsciiString(NativeAdScreen::c_screenName), std::move(calls));
}
} // namespace

MainMenu::MainMenu()
{
    m_touch.Init(-1);
}

MainMenu::~MainMenu()
{
    // The lab's picture is shared by the class but loaded by the menu: it goes with the menu, not
    // at the program's exit, after the display it was made for.
    pBackground.Clear();
}

// The online settings' object for the mode: the event settings' entry of the current event, or the
// general settings' "classic".
Json::Value MainMenu::ModeSettings(bool eventRun)
{
    const Json::Value& settings = GameOnlineSettings();
    if (!settings.isObject())
        return Json::Value(Json::objectValue);
    if (eventRun)
    {
        const Json::Value& events = settings["eventSettings"];
        const std::string key = GameEventKey();
        if (events.isObject() && events.isMember(key) && events[key].isObject())
            return events[key];
        return Json::Value(Json::objectValue);
    }
    const Json::Value& classic = settings["classic"];
    return classic.isObject() ? classic : Json::Value(Json::objectValue);
}

// --- Start-up and shutdown ----------------------------------------------------------------------

void MainMenu::LoadContent(GameContext&)
{
    // The engine's clock, which a headless host fixes, so that a scripted run repeats.
    MathHelper::mt.init_genrand(static_cast<uint32_t>(Timing::GetCurrentMicroseconds()));
    Singleton<LeaderboardManager>::Create();
    if (UserInterfaceManager* ui = Interface())
    {
        // The menu's first screens are magnified smoothly whatever the display's default; a scope,
        // since screens load on workers at the same time and must keep the display's.
        TextureDefaultsScope smooth;
        smooth.SetMagFilter(TextureSamplerSettings::TEXTURE_FILTER_LINEAR);
        for (const char* name : {"MainMenu", "ContentAvailable", "PlayScreen"})
        {
            if (ui->LoadScreen(AsciiString(name)) == nullptr)
                PlatformLog((std::string("Main menu: the screen ") + name + " does not load").c_str());
        }
        // The tutorial's screen is displayed before the tutorial binds its triggers; it shows
        // nothing until a step is asked for.
        if (ui->DisplayScreen(AsciiString("Tutorial")) == nullptr)
            PlatformLog("Main menu: the screen Tutorial does not load");
    }
    Singleton<Tutorial>::Create()->Initialise();
    BindGroupOne();
    BindEventsSwipie();
    // The lab's back wall is there from the first visit, not only after a run.
    ChangeBackground();
    // The lab's treadmills, scoops, lights and magnet are frames of the menu's sheet, which no
    // screen is sure to have loaded by the first visit (the event cards that name it are made
    // only once there are events).
    Singleton<Kelm::SpriteFrameCache>::Create()->addSpriteFramesWithFile(AsciiString(c_labSheet));
    m_contentLoaded = true;
}

void MainMenu::UnloadContent()
{
    pBackground.Clear();
    m_title.reset();
    m_settings.reset();
    // The screens' handles go while the interface they listen to is still there.
    m_newsScreen.reset();
    m_powerUpPanel.reset();
    Singleton<UnlockStingerScreen>::Destroy();
    m_character.reset();
    m_contentLoaded = false;
}

void MainMenu::LoadTitleScreen()
{
    if (m_title)
        m_title->Load(false, false);
}

void MainMenu::DisplayTitleScreen()
{
    if (m_title)
        m_title->Display();
}

void MainMenu::BindGroupOne()
{
    if (m_groupOneBound)
        return;
    UserInterfaceManager* ui = Interface();
    if (ui == nullptr)
        return;
    m_groupOneBound = true;
    AddCallback(*ui, new UICallbackCustom<>(AsciiString("LockMainMenuInput"), &LockInputCallback,
                                                      "Disables input on the main menu"));
    AddCallback(*ui, new UICallbackCustom<>(AsciiString("UnlockMainMenuInput"), &UnlockInputCallback,
                                                      "Enables input on the main menu"));
    AddCallback(*ui, new UICallbackCustom<>(AsciiString("AdClosed"), &AdClosedCallback,
                                                      "Reopens the play screen after an immediate replay"));
    AddCallback(*ui, new UICallbackCustom<>(AsciiString("StoreDidDismiss"), &StoreDidDismissCallback,
                                                      "The store closed"));
    AddCallback(*ui, new UICallbackCustom<>(AsciiString("ScrollToNextEvent"),
                                                      &ScrollToNextEventCallback, "Scrolls to the next event"));
    AddCallback(*ui, new UICallbackCustom<>(AsciiString("ScrollEventsPrev"), &ScrollEventsPrevCallback,
                                            "Moves the event pages back"));
    AddCallback(*ui, new UICallbackCustom<>(AsciiString("ScrollEventsNext"), &ScrollEventsNextCallback,
                                            "Moves the event pages on"));
    if (debugCallbacks)
    {
        AddCallback(*ui, new UICallbackCustom<>(AsciiString("RunTest"), &DebugTestCallback,
                                                "Plays the reward animations on the last pages"));
        AddCallback(*ui, new UICallbackCustom<>(AsciiString("DebugUnlockEvent"), &DebugUnlockEventCallback,
                                                "Locks or unlocks the event of the caller's comment"));
    }
    AddCallback(*ui, new UICallbackCustom<const AsciiString&>(AsciiString("BuyPromotedPack"),
                                                                   &BuyPromotedPackCallback,
                                                                   "Acts on a promotion sticker by its name"));

    struct Binding
    {
        UIComponentPath* screen;
        const char* trigger;
    };
    const Binding triggers[] = {
        {&m_menuPath, "ShowStoreCoins"},        {&m_menuPath, "ShowCoinsForLevelUp"},
        {&m_menuPath, "ShowStoreGems"},         {&m_menuPath, "ShowStoreEnergy"},
        {&m_menuPath, "ShowStoreItems"},        {&m_menuPath, "WeaponsRevealed"},
        {&m_menuPath, "EventsRevealed"},        {&m_contentPath, "ShowMePressed"},
        {&m_contentPath, "ClosePressed"},       {&m_playPath, "PlayPressed"},
        {&m_playPath, "ExitPressed"},           {&m_playPath, "PrevWeaponPressed"},
        {&m_playPath, "NextWeaponPressed"},     {&m_playPath, "PlayScreenStartSprint"},
        {&m_menuPath, "GCAchievements"},        {&m_menuPath, "GCLeaderboards"},
        {&m_menuPath, "RewardUnlocked"},        {&m_menuPath, "RewardStingerFinished"},
        {&m_menuPath, "RewardUnlockedFinished"},
    };
    for (const Binding& binding : triggers)
    {
        binding.screen->ForceRefresh();
        Component* screen = binding.screen->get();
        if (screen == nullptr)
            continue;
        if (ComponentTrigger* trigger =
                Component::TryCast<ComponentTrigger>(screen->GetCodeTrigger(AsciiString(binding.trigger))))
            trigger->GetOnFiredEvent().Add(ComponentTrigger::FiredByEvent::DelegateType(this, &MainMenu::OnFiredTrigger));
    }
}

void MainMenu::BindGroupTwo()
{
    if (m_groupTwoBound)
        return;
    Component* menu = m_menuPath.get();
    if (menu == nullptr)
        return;
    m_groupTwoBound = true;
    ++m_groupTwoBindings;
    for (const char* name : {"RufusButton", "SettingsButton"})
    {
        if (ComponentButton* button = Component::TryCast<ComponentButton>(menu->GetComponent(AsciiString(name))))
            button->GetOnButtonPressedEvent().AddDelegate(ComponentButton::ButtonPressedEvent::DelegateType(this, &MainMenu::OnButton));
    }
    if (ComponentButton* button = Component::TryCast<ComponentButton>(menu->GetComponent(AsciiString("LeaderboardButton"))))
        button->GetOnButtonPressedEvent().AddDelegate(ComponentButton::ButtonPressedEvent::DelegateType(this, &MainMenu::OnButton));
    struct Binding
    {
        UIComponentPath* screen;
        const char* trigger;
    };
    const Binding triggers[] = {
        {&m_menuPath, "CinemaPressed"},       {&m_menuPath, "GiftBounce"},
        {&m_menuPath, "InviteButtonPressed"}, {&m_playPath, "StartSprint"},
        {&m_menuPath, "ClassicSprintPressed"}, {&m_playPath, "EnergyBucketPressed"},
        {&m_playPath, "CoinBucketPressed"},   {&m_playPath, "GemBucketPressed"},
    };
    for (const Binding& binding : triggers)
    {
        Component* screen = binding.screen->get();
        if (screen == nullptr)
            continue;
        if (ComponentTrigger* trigger =
                Component::TryCast<ComponentTrigger>(screen->GetCodeTrigger(AsciiString(binding.trigger))))
            trigger->GetOnFiredEvent().Add(ComponentTrigger::FiredByEvent::DelegateType(this, &MainMenu::OnFiredTrigger));
    }
}

// --- The state ------------------------------------------------------------------------------------

void MainMenu::Enter(GameContext& game)
{
    if (!m_nativeAd)
    {
        m_nativeAd = NativeAdFactory() ? NativeAdFactory()(*this) : MakeNativeAdScreen(*this);
        if (m_nativeAd)
            m_nativeAd->Load(false, false);
    }
    if (!m_title)
        m_title = std::make_unique<TitleScreen>(*this);
    if (!m_settings)
        m_settings = std::make_unique<SettingsScreen>(*this);
    m_settings->Prepare();
    m_settingsTakeOver = c_settingsTakeOverFrames;
    if (!m_leaderboards)
        m_leaderboards = std::make_unique<LeaderboardScreen>(this);
    if (!m_cinema)
        m_cinema = std::make_unique<CinemaScreen>(*this);
    // The news reader and the power-up panel, kept from the first visit on.
    if (!m_newsScreen)
        m_newsScreen = std::make_unique<NewsScreen>(*this);
    if (!m_powerUpPanel)
        m_powerUpPanel = std::make_unique<PowerUpPanel>();
    if (!m_character)
        m_character = std::make_unique<CharacterScreen>(this);
    m_character->UpdateCharacterScreen();

    m_touch.Init(-1);
    mainMenuAction = 0;
    m_switchPending = false;
    m_nextTask = -1;
    m_firstUpdate = true;
    buttonDelay = 0.0f;
    if (++m_enterCount > 1)
        m_refreshNews = true;
    game.ClearRunPauseFlags();
    if (game.GetFade().GetAlpha() != 0)
        game.GetFade().FadeToNormal(c_fadeTime);

    // A native advertisement shown waits for its close before an immediate replay is taken.
    bool adShown = false;
    if (m_nativeAd)
    {
        if (!NativeAdHeldBack(game) && m_nativeAd->IsNativeAdReady())
            adShown = m_nativeAd->ShowAd();
        else
            m_nativeAd->SetEnabled(false);
    }

    m_menuPath.ForceRefresh();
    if (Component* menu = m_menuPath.get())
    {
        menu->SetEnabled(true);
        menu->SetInputEnabled(!m_inputLocked);
        BindGroupTwo();
        BindEventsSwipie();
    }

    ConfigurationManager::ApplySettings(MakeSettingsTree(ModeSettings(true)), true);

    if (m_visitsSinceRefresh > c_visitsBetweenRefreshes || m_refreshLeaderboards)
    {
        RefreshLeaderboards();
        m_visitsSinceRefresh = 0;
        m_refreshLeaderboards = false;
    }
    else
    {
        ++m_visitsSinceRefresh;
    }

    SoundManagerPAM::GetInstance().SongPlay("sound/music_menu");
    DisplayClassicOrEventLeaderboard();
    PrepareReturningPage(game);

    if (!adShown)
        CheckImmediatePlay();
    m_medalAwarded = 0;
}

void MainMenu::RefreshLeaderboards()
{
    ++m_leaderboardRefreshes;
    if (Singleton<LeaderboardManager>::Exists())
        Singleton<LeaderboardManager>::instance->RefreshLeaderboards(false);
}

void MainMenu::Update(GameContext& game)
{
    const float dt = game.m_fixedStep;
    // The settings built at the entry are taken over in a frame the entry's fade still covers, so a
    // slow worker's announcement never lands in the menu's steady frames.
    if (m_settingsTakeOver > 0 && --m_settingsTakeOver == 0)
        if (UserInterfaceManager* ui = Interface())
            ui->FinishScreenLoad(m_settings->GetId());
    if (m_firstUpdate)
    {
        m_firstUpdate = false;
        // The level behind the menu stands still, whatever speed the last run left it at.
        if (Level* level = game.GetLevel())
            level->SetVelocity(0.0f);
    }
    // The news: the stored items once, a new synchronisation on a later visit once the service's
    // configuration has come.
    if (!m_newsScreen)
        m_newsScreen = std::make_unique<NewsScreen>(*this);
    // The native advertisement's promotion answer arrives through its screen's poll.
    if (m_nativeAd)
        m_nativeAd->Update(dt);
    if (!m_cachedNewsLoaded)
        LoadCachedNews();
    if (m_refreshNews)
    {
        const ServiceManager* services = ServiceManager::GetInstance();
        if (services != nullptr && services->GetConfiguration() != nullptr &&
            services->GetConfiguration()->HasRemoteConfig())
            RefreshNews();
    }
    if (m_powerUpPanel && m_powerUpPanel->IsLoaded())
        m_powerUpPanel->Update(dt);
    if (!m_pendingScreen.empty())
    {
        if (m_pendingScreen == c_storeScreen)
            Singleton<StoreManager>::Create()->ShowStore(m_pendingStorePage);
        else if (UserInterfaceManager* ui = Interface())
            ui->DisplayScreen(AsciiString(m_pendingScreen.c_str()));
        m_pendingScreen.clear();
    }
    if (m_switchPending)
    {
        if (!game.GetFade().IsRunning())
        {
            m_switchPending = false;
            game.SetTask(m_nextTask);
        }
        return;
    }
    // The ladder rebuilds the menu's event pages when its list changes, and retries its first read
    // while it is still empty.
    if (Singleton<DailyEventManager>::Exists())
        Singleton<DailyEventManager>::instance->Update();
    if (m_eventPagesPending)
        RefreshEventPages();
    if (m_popupDelay > 0.0f)
    {
        m_popupDelay -= dt;
        if (m_popupDelay <= 0.0f)
            CheckForPopups();
    }
    if (NoDialogShowing())
    {
        m_pulseTimer += dt;
        if (m_pulseTimer > c_pulseInterval)
        {
            m_pulseTimer = 0.0f;
            ComponentSwipie* swipie = EventsSwipie();
            const int current = swipie != nullptr ? swipie->GetCurrentPage() : -1;
            if (ComponentSwipiePage* page = current >= 0 ? swipie->GetPage(current) : nullptr)
                page->PlayAnimation(AsciiString("Pulse"), true);
        }
    }
    // The character screen's tutorial check and the watch over its purchase in flight.
    if (m_character)
        m_character->Update(dt);
    // The store's pages rebuilt after the connection changed.
    if (Singleton<StoreManager>::Exists())
        Singleton<StoreManager>::instance->Update(dt);
    WritePromoSticker();
    WriteWeaponName(game);
    if (mainMenuAction != 1)
        WriteEnergyTimers();
    if (!m_weaponListInitialised)
        InitialiseWeaponList();

    ProcessMainMenuAction(game);

    // The lab stands still behind a screen that covers it.
    if (!Covers(m_character.get()) && !Covers(m_settings.get()) && !Covers(m_leaderboards.get()) && !StoreOpen())
    {
        SpawnMenuCharacters(game);
        ParticleManager::Update(game);
        ActorManager::Update(game);
    }
    if (m_openPackPromo)
    {
        m_openPackPromo = false;
        OnPromoStickerPressed(nullptr, "WraithwardenPack1");
    }
}

void MainMenu::ProcessMainMenuAction(GameContext& game)
{
    if (mainMenuAction == 1 || mainMenuAction == 2)
    {
        m_nextTask = mainMenuAction == 1 ? GameContext::StatePlayGame : GameContext::StateAbout;
        m_switchPending = true;
        game.GetFade().FadeToBlack(c_fadeTime);
        if (mainMenuAction == 1)
            PlayGame::PrepareRun();
        mainMenuAction = 0;
        return;
    }
    // Taken once the menu has shown, so the splash and the title are over as for a player.
    if (legacyState >= GameContext::StateEndScreen && legacyState <= GameContext::StateStatistics && m_firstDrawDone &&
        !m_switchPending)
    {
        m_nextTask = legacyState;
        m_switchPending = true;
        // The older states draw beneath the interface: the title card, still up, goes first.
        if (m_title)
            m_title->Unload();
        game.GetFade().FadeToBlack(c_fadeTime);
        legacyState = 0;
        return;
    }
    if (buttonDelay > 0.0f)
        buttonDelay -= game.m_fixedStep * 1000.0f;
}

void MainMenu::Draw(GameContext& game)
{
    Batch* batch = game.GetBatch();
    if (batch != nullptr)
        batch->Begin();
    if (!m_firstDrawDone)
    {
        m_firstDrawDone = true;
        OnShowMainMenu();
        // The menu's song and its first effects wait for the first picture of the menu.
        m_effectsReady = true;
    }
    Actor* hero = game.GetPlayer();
    if (batch != nullptr && pBackground && hero != nullptr)
    {
        const _Vector2<float> at(hero->position.x - 12.0f, std::floor(hero->position.y - 74.0f));
        // The batch takes a quad's middle, in the same units as the hero's position.
        const float width = TextureWidthInUnits(pBackground.GetPtr());
        const float height = TextureHeightInUnits(pBackground.GetPtr());
        batch->Add(0, pBackground, at, Colour::White, width, height, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f,
                   DisplayManager::BLEND_SRC_ALPHA, DisplayManager::BLEND_INV_SRC_ALPHA);
    }
    ActorManager::Draw(game);
    if (batch != nullptr)
        batch->Draw();
    ParticleManager::Draw(game);
    if (batch != nullptr)
    {
        batch->Draw();
        batch->End();
    }
}

void MainMenu::Exit(GameContext& game)
{
    if (Actor* actor = game.GetPlayer(); actor != nullptr && actor->type == ActorPlayer)
    {
        Player* hero = static_cast<Player*>(actor);
        const int weapon = game.IsEventRun() && Settings::FORCE_WEAPON != -1.0f
                               ? static_cast<int>(Settings::FORCE_WEAPON)
                               : Player::defaultWeapon;
        hero->StopWeaponSound(game, weapon, true);
    }
    ParticleManager::Clear();
    ActorManager::Clear();
    m_portal = nullptr;
    game.SetPlayer(nullptr);
    game.ClearRunPauseFlags();
    m_menuPath.ForceRefresh();
    if (Component* menu = m_menuPath.get())
        menu->SetEnabled(false);
    // The play screen has played its leave by now; it goes with the menu.
    m_playPath.ForceRefresh();
    if (Component* play = m_playPath.get())
        play->SetEnabled(false);
    // The panel belongs to the play screen: a run does not show it.
    if (m_powerUpPanel && m_powerUpPanel->IsLoaded())
        m_powerUpPanel->Unload();
}

// --- Refreshes ------------------------------------------------------------------------------------

void MainMenu::OnShowMainMenu()
{
    m_pulseTimer = 0.0f;
    m_inputLocked = false;
    SetMenuInput(true);
    if (GameContext* game = GameContext::GetInstance(); game != nullptr && game->m_skipMainMenuRefresh)
    {
        game->m_skipMainMenuRefresh = false;
        return;
    }
    UpdateWeaponList();
    SetUpTutorialState();
    // The cinema: the menu's new-movies badge is right before the cinema is opened.
    if (m_cinema)
        m_cinema->RefreshDataSource();
    // Each video is asked for again as the menu shows, so an offer made later finds it loaded.
    RewardedAdManager& ads = RewardedAdManager::GetInstance();
    for (const char* placement :
         {RewardedAdPlacement::Revive, RewardedAdPlacement::ConvertGemsEnergy, RewardedAdPlacement::ConvertGemsAmmoCoin,
          RewardedAdPlacement::ConvertGemsWeaponCoin, RewardedAdPlacement::ConvertGemsLevelUpCoin})
        ads.PreparePlacement(placement);
    if (m_title && m_title->IsLoaded())
        return;
    const float medalDelay = AwardMedals();
    WriteGlobal(nullptr, "StoreOpen", true);
    WriteGlobal(nullptr, "IsiOS", true);
    WriteGlobal(nullptr, "IsDebug", false);
    WriteGlobal(nullptr, "IsCoglingAvailable", GameIsCoglingEnabled());
    const Json::Value& settings = GameOnlineSettings();
    const bool sale = settings.isObject() && settings["StoreHasSale"].isBool() && settings["StoreHasSale"].asBool();
    WriteGlobal(nullptr, "StoreHasSale", sale);
    // The pop-ups wait for the longest of the medals' animations; with none they come at once.
    m_popupDelay = medalDelay;
    if (m_popupDelay <= 0.0f)
        CheckForPopups();
}

void MainMenu::OnAccountChanged()
{
    m_menuPath.ForceRefresh();
    if (m_menuPath.get() != nullptr)
    {
        JumpWeaponSwipie(0);
        Singleton<Kelm::LocalSettings>::Create()->setInt("WEAPON_SELECTED", 0);
    }
    OnShowMainMenu();
}

void MainMenu::ChangeBackground()
{
    pBackground = LoadTexture2D("textures/lab_02.tex");
}

void MainMenu::RunLeft(bool newBest, int powerUpFailures)
{
    m_pendingPowerUpPrompts |= std::bitset<32>(static_cast<unsigned long>(powerUpFailures) & 3u);
    m_returnedFromRun = true;
    m_refreshLeaderboards = true;
    m_newBest = newBest;
}

int MainMenu::GetWeaponPrice(const std::string& itemId) const
{
    const auto found = m_weaponCosts.find(itemId);
    return found != m_weaponCosts.end() ? found->second : 0;
}

bool MainMenu::NoDialogShowing()
{
    // The hero's screen counts until it has gone, the others until they start to leave.
    if (m_character && m_character->IsEnabled())
        return false;
    return !Covers(m_settings.get()) && !Covers(m_leaderboards.get()) && !StoreOpen();
}

bool MainMenu::OnGiftBounce()
{
    if (m_stickerState != 3 || !NoDialogShowing() || (m_title && m_title->IsEnabled()) ||
        (m_cinema && m_cinema->IsEnabled()))
        return false;
    if (Component* play = m_playPath.get(); play != nullptr && play->IsEnabled())
        return false;
    if (Component* gift = m_giftPath.get(); gift != nullptr && gift->IsEnabled())
        return false;
    if (GameContext* game = GameContext::GetInstance(); game != nullptr && game->GetGameSound() != nullptr)
        game->GetGameSound()->PlayEffect(c_giftBounceSound, 0);
    return true;
}

bool MainMenu::IsPlayScreenOpen()
{
    Component* play = m_playPath.get();
    return play != nullptr && play->IsEnabled() && !play->IsAnimationPlaying(AsciiString("TransitionOut"), true);
}

void MainMenu::DisplayClassicOrEventLeaderboard()
{
    const bool connected =
        !Singleton<LeaderboardManager>::Exists() || Singleton<LeaderboardManager>::instance->IsConnected();
    const bool tutorial = InTutorial();
    const bool classic = connected ? (tutorial || m_newBest) : true;
    WriteGlobal(nullptr, "ShowEventLeaderboard", !classic);
    WriteGlobal(nullptr, "ShowClassicLeaderboard", classic);
    WriteGlobal(nullptr, "IsOffline", !connected && !tutorial);
    WriteGlobal(nullptr, "IsOnline", connected || tutorial);
    const bool lit = connected || tutorial;
    WriteSource("DailyEvent", "EventButtonColour", lit ? "119, 46, 132, 255" : "71, 27, 79, 255");
    WriteSource("DailyEvent", "LeaderboardIconColour", lit ? "255, 255, 255, 255" : "153, 153, 153, 255");
}

void MainMenu::ShowAeui()
{
    IDashboardService* dashboard =
        ServiceManager::GetInstance()->GetService<IDashboardService>("Provider_AerieWebview");
    IDashboardLaunchContext* context = dashboard != nullptr ? dashboard->CreateLaunchContext(nullptr) : nullptr;
    if (context == nullptr)
    {
        // No online service's web view to open: the player is told, not left tapping.
        ShowNoticeDialog("OnlineUnavailable", "OnlineUnavailableDesc");
        return;
    }
    // The context is the dashboard's: it frees it with the page.
    context->SetValue("trigger", "prompted_game_start");
    if (!dashboard->Launch(context))
        ShowNoticeDialog("OnlineUnavailable", "OnlineUnavailableDesc");
}

void MainMenu::WriteEnergyTimers()
{
    const EnergyTimers timers =
        ComputeEnergyTimers(GameEnergy(), static_cast<int>(Settings::ENERGY_MAX_PIPS), Settings::ENERGY_RECOVERY_TIME);
    static const AsciiString s_globals("Globals");
    SmartPtr<Lattice::DataSource>& source = Lattice::DataSourceManager::GetInstance().GetSource(s_globals);
    Lattice::DataSourceModifier modifier = source->GetModifier();
    Lattice::DataSourceModifier out = modifier["Timers"];
    out["EnergyTimerEnabled"] = timers.timerEnabled;
    out["EnergyTimerShowCurrency"] = timers.showCurrency;
    out["EnergyRadialTimerEnabled"] = timers.radialEnabled;
    out["EnergyRadialAngle"] = timers.radialAngle;
    if (timers.hasText)
        out["EnergyTimerText"] = timers.text;
}

MainMenu::EnergyTimers MainMenu::ComputeEnergyTimers(int energy, int maxPips, float recoveryTime)
{
    EnergyTimers timers;
    const int pips = energy / c_energyPerRun;
    const int missing = pips * c_energyPerRun + c_energyPerRun - energy;
    timers.timerEnabled = pips == 0;
    timers.showCurrency = pips != 0;
    timers.radialEnabled = pips < maxPips;
    timers.radialAngle = static_cast<float>(missing) * 360.0f / static_cast<float>(c_energyPerRun);
    if (pips == 0)
    {
        const int seconds = static_cast<int>(std::ceil(static_cast<double>(missing) * recoveryTime / c_energyPerRun));
        timers.hasText = true;
        std::snprintf(timers.text, sizeof(timers.text), "%2i:%2.2i", seconds / 60, seconds % 60);
    }
    return timers;
}

// --- Opening screens --------------------------------------------------------------------------------

void MainMenu::SetMenuInput(bool enabled)
{
    if (Component* menu = m_menuPath.get())
        menu->SetInputEnabled(enabled);
}

void MainMenu::InvokeMenuTrigger(const char* name)
{
    if (Component* menu = m_menuPath.get())
        menu->InvokeCodeTrigger(AsciiString(name));
}

void MainMenu::ClearScreens()
{
    Lattice::UIScreen* store = Singleton<StoreManager>::Exists() ? Singleton<StoreManager>::instance->GetStoreScreen() : nullptr;
    for (Lattice::UIScreen* screen : {static_cast<Lattice::UIScreen*>(m_character.get()),
                                      static_cast<Lattice::UIScreen*>(m_settings.get()),
                                      static_cast<Lattice::UIScreen*>(m_leaderboards.get()), store})
    {
        if (screen != nullptr && screen->IsLoaded() && Leaving(*screen))
            screen->Unload();
    }
}

void MainMenu::OpenScreen(const char* name)
{
    m_pulseTimer = 0.0f;
    UserInterfaceManager* ui = Interface();
    if (ui == nullptr)
        return;
    ComponentScreen* screen = ui->GetLoadedScreen(AsciiString(name));
    // A screen built ahead and still hidden shows at once.
    const bool waits = screen != nullptr && (screen->IsEnabled() || screen->IsTransitioningOut() ||
                                             screen->IsAnimationPlaying(AsciiString("TransitionOut"), false));
    ClearScreens();
    // A screen still leaving goes at the end of this frame: it is shown again at the next update.
    if (waits)
        m_pendingScreen = name;
    else
        ui->DisplayScreen(AsciiString(name));
}

void MainMenu::OnSettingsPressed()
{
    GamePostFirstDiscoveryEvent(0x1u);
    // A highlight showing ends before the settings cover it, and whatever else the tutorial shows
    // goes with it: its steps wait for the settings to close.
    Tutorial* tutorial = Singleton<Tutorial>::Create();
    tutorial->FinishStep();
    if (m_settings)
        m_settings->BeforeShow();
    OpenScreen("SettingsScreen");
    tutorial->CancelRufusPopup();
    InitNewsService();
}

// --- The character screen ----------------------------------------------------------------------------

void MainMenu::OnRufusPressed()
{
    // The hero's button is a plain button, which the tutorial's highlight cannot hear: the forced
    // level-up's step ends here, or its blackout would stay over the hero's screen.
    Tutorial::FinishStepHighlighting(c_rufusButtonPath);
    if (m_character)
        m_character->UpdateCharacterScreen();
    OpenScreen("RufusScreen");
}

void MainMenu::UpdateRufusScreen()
{
    if (m_character)
        m_character->UpdateCharacterScreen();
}

void MainMenu::BuyCharacter(int storeIndex)
{
    if (m_character)
        m_character->BuyCharacter(storeIndex);
}

void MainMenu::BackButton()
{
    if (m_suppressBack)
    {
        m_suppressBack = false;
        return;
    }
    SystemManager::m_instance.RequestQuit();
}

void MainMenu::ShowStore(int page)
{
    m_pulseTimer = 0.0f;
    StoreManager* store = Singleton<StoreManager>::Create();
    const Lattice::UIScreen* screen = store->GetStoreScreen();
    // A store still leaving goes at the end of this frame: it is shown again at the next update.
    const bool waits = screen != nullptr && screen->IsLoaded() && Leaving(*screen);
    ClearScreens();
    if (waits)
    {
        m_pendingScreen = c_storeScreen;
        m_pendingStorePage = page;
        return;
    }
    store->ShowStore(page);
}

bool MainMenu::StoreOpen() const
{
    return Singleton<StoreManager>::Exists() && Singleton<StoreManager>::instance->StoreIsOpen();
}

void MainMenu::OnStoreDidDismiss()
{
    InternalDatabase* database = GameInstalledDatabase();
    if (database == nullptr)
        return;
    const std::vector<std::string>& bought = database->GetNewPurchases();
    if (std::find(bought.begin(), bought.end(), "CoinMagnet") != bought.end() && m_portal != nullptr)
        static_cast<Portal*>(m_portal)->GlowCoinMagnet();
    database->ClearNewPurchases();
}

void MainMenu::WritePromoSticker()
{
    const bool gift = Singleton<RewardedAdGiftManager>::Create()->IsGiftAvailable();
    // Made once: the sticker is looked at every frame.
    static const std::string s_blade("ZestrelBlade");
    static const std::string s_pack("WraithwardenPack1");
    const bool bladeOwned = GameHasInventoryItem(s_blade);
    const bool packOwned = GameHasInventoryItem(s_pack);
    const int state = gift ? 3 : !bladeOwned ? 2 : !packOwned ? 1 : 0;
    const bool onSale = Singleton<StoreManager>::Exists();
    const bool bladeSale = onSale && !bladeOwned && Singleton<StoreManager>::instance->IsItemOnSale(s_blade);
    const bool packSale = onSale && !packOwned && Singleton<StoreManager>::instance->IsItemOnSale(s_pack);
    // The sticker's page control drops a page bound before it has made its pages, and the state is
    // written on change only: a control that shows another page is put on the state's, so the
    // sticker shows the same however soon the menu's screen is built.
    ComponentSwipie* control = Component::TryCast<ComponentSwipie>(m_promoStickerPath.get());
    if (control != nullptr && m_stickerState >= 0 && control->GetFinishedLoading() && control->GetPage(0) != nullptr &&
        control->GetCurrentPage() != m_stickerState)
        control->SetCurrentPage(m_stickerState, true);
    // The gift's box hops, and calls for its sound, only while the gift is offered.
    if (ComponentSwipiePage* giftPage = control != nullptr && control->GetFinishedLoading() ? control->GetPage(3) : nullptr;
        giftPage != nullptr && (m_stickerState == 3) != m_giftIdlePlaying)
    {
        m_giftIdlePlaying = m_stickerState == 3;
        if (m_giftIdlePlaying)
            giftPage->PlayAnimation(AsciiString("GiftIdle"), true);
        else
            giftPage->StopAnimation(AsciiString("GiftIdle"), true);
    }
    if (state == m_stickerState && bladeSale == m_stickerBladeSale && packSale == m_stickerPackSale)
        return;
    // The gift's advertisement is presented once as the sticker turns to it, not every frame it shows.
    if (state == 3 && m_stickerState != 3)
        Singleton<AnalyticsBridge>::Create()->AdMediationEvent("GIFT", false);
    m_stickerState = state;
    m_stickerBladeSale = bladeSale;
    m_stickerPackSale = packSale;
    SmartPtr<Lattice::DataSource>& source = Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("WeaponData"));
    Lattice::DataSourceModifier sticker = source->GetModifier()["PromoSticker"];
    sticker["State"] = Json::Value(state);
    sticker["ZBSale"] = Json::Value(bladeSale);
    sticker["WWPackSale"] = Json::Value(packSale);
}

void MainMenu::OnPromoStickerPressed(Component* caller, const std::string& name)
{
    if (strcasecmp(name.c_str(), "RewardedAdGift") == 0)
    {
        Singleton<RewardedAdGiftManager>::Create()->ShowRewardedAdGift();
        return;
    }
    if (name == "ZestrelBlade")
        Singleton<StoreManager>::Create()->ShowPurchasePowerupPrompt(name);
    else if (name == "WraithwardenPack1")
    {
        if (caller != nullptr)
            GamePostAnalyticsEvent("WraithwardenPackFunnel", 1);
        // The pack is its character, sold on the character screen.
        const int character = PlayerCosmetics::GetCharacterIndexForId(name);
        if (character == -1)
            PlatformLog("Main menu: no character WraithwardenPack1 for the pack's sticker to show");
        else if (m_character)
            m_character->DisplayWithCharacter(character);
    }
}

void MainMenu::OnContentClosed()
{
    if (Component* popup = m_contentPath.get())
        popup->SetEnabled(false);
    if (m_contentShowMe)
    {
        m_openPackPromo = true;
        m_contentShowMe = false;
    }
    if (Component* menu = m_menuPath.get())
        menu->PlayAnimation(AsciiString("Tutorial4"), true);
}

void MainMenu::OnButton(Component* button, bool&)
{
    if (button == nullptr)
        return;
    const AsciiString& id = button->GetId();
    if (id == AsciiString("SettingsButton"))
        OnSettingsPressed();
    else if (id == AsciiString("LeaderboardButton"))
        OnLeaderboardPressed();
    else if (id == AsciiString("RufusButton"))
        OnRufusPressed();
}

void MainMenu::OnFiredTrigger(ComponentTrigger* trigger, Component*)
{
    if (trigger == nullptr)
        return;
    const std::string id = trigger->GetId()._GetPtr();
    if (id == "ClassicSprintPressed")
        OnArcadeModePressed();
    else if (id == "PlayPressed")
        OnPlayScreenPlayPressed();
    else if (id == "StartSprint")
    {
        if (GameContext* game = GameContext::GetInstance())
            DoStartGame(*game);
    }
    else if (id == "ExitPressed")
        OnPlayScreenClosePressed();
    else if (id == "PrevWeaponPressed")
        PrevWeaponPressed();
    else if (id == "NextWeaponPressed")
        NextWeaponPressed();
    else if (id == "ShowMePressed" || id == "ClosePressed")
    {
        Component* popup = m_contentPath.get();
        if (id == "ShowMePressed")
        {
            m_contentShowMe = true;
            GamePostAnalyticsEvent("WraithwardenPackFunnel", 3);
        }
        else
        {
            m_suppressBack = true;
        }
        if (popup != nullptr)
            popup->PlayAnimation(AsciiString("TransitionOut"), true);
        OnContentClosed();
    }
    else if (id == "GiftBounce")
        OnGiftBounce();
    else if (id == "CinemaPressed")
    {
        m_pulseTimer = 0.0f;
        ShowAeui();
    }
    else if (id == "ShowStoreCoins" || id == "CoinBucketPressed")
        ShowStore(1);
    else if (id == "ShowStoreGems" || id == "GemBucketPressed")
        ShowStore(2);
    else if (id == "ShowStoreEnergy")
        ShowStore(0);
    else if (id == "EnergyBucketPressed")
        ShowStore(-1);
    else if (id == "RewardStingerFinished")
        OnRewardStingerFinished();
    else if (id == "RewardUnlockedFinished")
        OnRewardUnlockedFinished();
    else if (id == "RewardUnlocked")
        OnRewardUnlocked();
    else if (id == "ShowStoreItems")
        ShowStore(GameHighestUnlockedLevel() > 6 ? 3 : 2);
    else if (id == "ShowCoinsForLevelUp")
        ShowCoinsForLevelUpTrigger();
    else if (id == "WeaponsRevealed")
        OnWeaponsRevealed();
    else if (id == "PlayScreenStartSprint")
        OnPlayScreenStartSprint();
    else if (id == "GCAchievements")
        LeaderboardScreen::LaunchGameCenter("AchievementScreen");
    else if (id == "GCLeaderboards")
        LeaderboardScreen::LaunchGameCenter("LeaderboardScreen");
}

void MainMenu::OnWeaponsRevealed()
{
    // Only the first reveal after the controls lesson hands over; a later one is a replayed
    // animation and shows nothing again.
    if (GameGetAttr("tutorial") != 4 || GameGetAttr("tuteKills") <= 0)
        return;
    GameSetAttr("tutorial", 5);
    GameSaveAttribute("tutorial");
    Tutorial* tutorial = Singleton<Tutorial>::Create();
    tutorial->ShowStep("tutorial_newweapons");
    const GameContext* game = GameContext::GetInstance();
    const GameServices* services = game != nullptr ? game->FindServices() : nullptr;
    const int required = services != nullptr ? services->GetTutorialMonsterGoal() : 0;
    if (GameGetAttr("tuteKills") < required)
        return;
    tutorial->ShowStep("tutorial_events2",
                       []
                       {
                           GameSetAttr("tutorial", 6);
                           GameSaveAttribute("tutorial");
                       });
    if (Singleton<DailyEventManager>::Exists())
        Singleton<DailyEventManager>::instance->RefreshDataSource();
}

void MainMenu::ShowCoinsForLevelUpTrigger()
{
    const GameContext* game = GameContext::GetInstance();
    const GameServices* services = game != nullptr ? game->FindServices() : nullptr;
    const int cost = services != nullptr ? services->GetNextLevelCost(0) : 0;
    const int missing = cost - GameGetBalance(0);
    Singleton<StoreManager>::Create()->ShowConvertGemsPrompt(
        0, missing,
        [this]
        {
            if (m_character)
                m_character->OnRufusLevelUpPressed();
        },
        "CONVERT_GEMS_LEVELUP_COIN");
}

void MainMenu::OnPlayScreenStartSprint()
{
    WriteSource("CharLevel", "torsoImage2", Json::Value(PlayerCosmetics::GetCurrentCharacterTorsoSpriteName()));
}

// --- The lab ----------------------------------------------------------------------------------------

void MainMenu::SpawnMenuCharacters(GameContext& game)
{
    if (game.GetPlayer() != nullptr && game.GetPlayer()->type == ActorPlayer)
        return;
    Player* hero = static_cast<Player*>(ActorManager::Create(ActorPlayer));
    if (hero == nullptr)
        return;
    hero->InitForDemo();
    game.SetPlayer(hero);
    GetGameScreens().BindMenuActor("@RufusPos", hero);
    for (const char* anchor : {"@TreadmillPos", "@TreadmillPos_1", "@TreadmillPos_2"})
    {
        if (auto* sprite = static_cast<StaticSprite*>(ActorManager::Create(ActorStaticSprite)))
        {
            sprite->Init("lab_02_travelator", 0);
            GetGameScreens().BindMenuActor(anchor, sprite);
        }
    }
    if (auto* scoop = static_cast<StaticSprite*>(ActorManager::Create(ActorStaticSprite)))
    {
        scoop->Init("lab_02_leftscoop", 0);
        scoop->BringToFront();
        GetGameScreens().BindMenuActor("@LeftPortalPos", scoop);
    }
    m_portal = ActorManager::Create(ActorPortal);
    if (m_portal != nullptr)
        m_portal->Init(nullptr);
}

// --- The play flow ----------------------------------------------------------------------------------

bool MainMenu::NativeAdDue(int gameCount, int frequency, bool tutorialDone)
{
    if (!tutorialDone)
        return false;
    if (frequency == -1)
        return true;
    // A frequency of 0 leaves the count itself as the remainder: only the first game qualifies.
    const int remainder = frequency == 0 ? gameCount : gameCount % frequency;
    return remainder == 0;
}

void MainMenu::ShowPlayScreen(bool eventRun)
{
    m_playPath.ForceRefresh();
    Component* play = m_playPath.get();
    if (play == nullptr)
        return;
    play->SetEnabled(true);
    play->StopAnimation(AsciiString("TransitionOut"), true);
    play->PlayAnimation(AsciiString("TransitionIn"), true);
    if (m_powerUpPanel && GameServices::IsPowerUpsUnlocked())
        m_powerUpPanel->Display();
    const int forced = eventRun ? EventForcedWeapon() : -1;
    if (forced != -1)
    {
        // The event's weapon is shown, whatever the player owns, and cannot be bought here.
        const int page = GetPageForWeapon(forced);
        JumpWeaponSwipie(page);
        Lattice::DataSourceModifier data =
            Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("WeaponData"))->GetModifier();
        data["CanBuyCurrentWeapon"] = false;
        data["List"][static_cast<unsigned int>(page)]["WeaponColor"] = "255,255,255,255";
        return;
    }
    UpdateWeaponList();
    JumpWeaponSwipie(Singleton<Kelm::LocalSettings>::Create()->getInt("WEAPON_SELECTED", 0));
    if (GameGetAttr("has_switched_weapons") == 0)
        play->PlayAnimation(AsciiString("PulseWeaponSwitch"), true);
}

void MainMenu::OnArcadeModePressed()
{
    if (buttonDelay > 0.0f || mainMenuAction != 0)
        return;
    UpdateWeaponList();
    JumpWeaponSwipie(Singleton<Kelm::LocalSettings>::Create()->getInt("WEAPON_SELECTED", 0));
    // The play screen shows the classic run's name and best, not the event's last opened.
    if (Singleton<DailyEventManager>::Exists())
        Singleton<DailyEventManager>::instance->RefreshDataSourceClassic();
    m_eventMode = false;
    ShowPlayScreen(false);
}

void MainMenu::OnPlayScreenPlayPressed()
{
    // The play screen's PLAY is no push button, so the tutorial's highlight of it cannot end its
    // step on the press as it does for one: ended here, before the run asks for its own lesson,
    // or the blackout would stay over the run and every later step queue behind this one.
    Tutorial::FinishStepHighlighting(c_playButtonPath);
    m_giftAllowed = true;
    Singleton<RewardedAdGiftManager>::Create()->PrepareGift();
    m_pulseTimer = 0.0f;
    if (const int selected = GetSelectedWeaponType(); selected >= 0)
        m_selectedWeapon = selected;
    OnNewGamePressed(m_eventMode);
}

void MainMenu::OnNewGamePressed(bool eventRun)
{
    if (Singleton<StoreManager>::Create()->StorePopupIsOpen())
        return;
    const Json::Value settings = ModeSettings(eventRun);
    if (!settings.isMember("ForceWeapon"))
    {
        Settings::FORCE_WEAPON = -1.0f;
        if (Player::defaultWeapon == -1)
        {
            const int selected = GetSelectedWeaponType();
            const WeaponInfo* weapon = selected >= 0 ? Weapon::FindWeaponInfo(selected) : nullptr;
            // A weapon not owned is never taken into a run: it goes to its purchase (which,
            // without a store to sell it, does nothing).
            if (weapon != nullptr && !weapon->HasWeapon() && m_weaponListInitialised)
            {
                m_selectedWeapon = selected;
                ResolveWeaponBuy(*weapon);
                return;
            }
            Player::defaultWeapon = selected >= 0 ? selected : m_selectedWeapon;
        }
    }
    m_menuPath.ForceRefresh();
    SetMenuInput(false);
    const int cost = EnergyCost(eventRun, InTutorial());
    if (GameEnergy() < cost)
    {
        // Nothing is charged and nothing starts; a conversion that succeeds presses again.
        GamePostFirstDiscoveryEvent(0x20000u);
        Singleton<StoreManager>::Create()->ShowConvertGemsPrompt(
            1, 1, [this, eventRun] { OnNewGamePressed(eventRun); }, "CONVERT_GEMS_ENERGY");
        return;
    }
    PrepareNativeAd();
    if (GameContext* game = GameContext::GetInstance())
        game->SetEventRun(eventRun);
    ConfigurationManager::m_levelSettings = MakeSettingsTree(settings);
    GamePostFirstDiscoveryEvent(eventRun ? 0x10000u : 64u);
    SetMenuInput(false);
    m_playPath.ForceRefresh();
    Component* play = m_playPath.get();
    if (cost > 0 && play != nullptr)
    {
        play->InvokeCodeTrigger(AsciiString("StartEnergySequence"));
        return;
    }
    if (play != nullptr)
    {
        play->InvokeCodeTrigger(AsciiString("StartSprint"));
        play->PlayAnimation(AsciiString("TransitionOut"), true);
    }
    else if (GameContext* game = GameContext::GetInstance())
    {
        DoStartGame(*game);
    }
}

void MainMenu::PrepareNativeAd()
{
    m_nativeAdReady = false;
    // Without the monetization status service the player counts as one who does not pay.
    bool paying = false;
    if (ServiceManager* services = ServiceManager::GetInstance())
        if (auto* status = services->GetService<IMonetizationStatusService>("Provider_Aerie"))
            paying = status->IsIapPaying(ServiceManager::GetDefaultUser());
    const Json::Value& settings = GameOnlineSettings();
    const Json::Value& ads = settings.isObject() ? settings["nativeAds"] : Json::Value::nullSingleton();
    const char* const key = paying ? "payingFrequency" : "nonPayingFrequency";
    const int frequency = ads.isObject() && ads[key].isInt() ? ads[key].asInt() : (paying ? 30 : 10);
    if (NativeAdDue(GameGetAttr("gameCount"), frequency, !InTutorial()))
    {
        m_nativeAdReady = true;
        if (m_nativeAd)
            m_nativeAd->PreLoadNativeAd(NativeAdScreen::c_placement);
        return;
    }
    // The next visit makes a new screen.
    m_nativeAd.reset();
}

void MainMenu::SetNativeAdScreenFactory(NativeAdScreenFactory factory)
{
    NativeAdFactory() = std::move(factory);
}

void MainMenu::DoStartGame(GameContext& game)
{
    if (mainMenuAction != 0)
        return;
    GamePostFirstDiscoveryEvent(2u);
    // The medals the run earns are those its event's best crosses.
    DailyEventManager* ladder = Singleton<DailyEventManager>::instance;
    const DailyEvent* current = ladder != nullptr ? ladder->GetCurrentEvent() : nullptr;
    m_previousProgress = current != nullptr ? current->bestScore : 0;
    const int cost = EnergyCost(game.IsEventRun(), InTutorial());
    if (cost > 0)
        GameAddEnergy(-cost);
    if (GameEnergy() < cost)
        GamePostAnalyticsEvent("energyEmpty", 0);
    mainMenuAction = 1;
    buttonDelay = 256.0f;
    m_pendingPowerUpPrompts.reset();
    // The lessons belong to the tutorial's own events; a classic run starts as it always has.
    if (game.IsEventRun() && Singleton<Tutorial>::Exists())
        Singleton<Tutorial>::instance->DoTutorialInGame();
}

void MainMenu::OnPlayScreenClosePressed()
{
    if (GameGetAttr("tute") == 0)
        return;
    if (m_powerUpPanel && m_powerUpPanel->IsLoaded())
        m_powerUpPanel->UnloadTransitionOut();
    if (Component* play = m_playPath.get())
        play->PlayAnimation(AsciiString("TransitionOut"), true);
    SetMenuInput(true);
    m_pulseTimer = 0.0f;
    m_suppressBack = true;
}

void MainMenu::CheckImmediatePlay()
{
    if (!m_immediatePlay)
        return;
    const bool eventRun = GameContext::GetInstance() != nullptr && GameContext::GetInstance()->IsEventRun();
    ShowPlayScreen(eventRun);
    m_immediatePlay = false;
}
