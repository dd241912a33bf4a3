/*
 * Runs the screen shown after a death: the revive offer with its countdown, the revive by
 * advertisement, the coin total and the turning of shards into gems. Binding the screen subscribes
 * to its code triggers, which OnTrigger sends to a handler by id, and OnBoundForShow resets the
 * state of one show. Update(float) then drives the medal popup, heartbeat and countdown, while
 * Update(GameContext&) converts shards. Results go to the Level, or into the shared data sources
 * "Globals" and "InGame". An advertisement answers later, so its callback must first prove that
 * the same binding still stands.
 */
#include "game/screens/end_run_screen.h"

#include "engine/audio/sound_manager.h"
#include "engine/platform/platform_log.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/definitions/ui_callback_custom.h"
#include "engine/ui/widgets/component_trigger.h"
#include "game/core/game_context.h"
#include "game/core/game_sound.h"
#include "game/core/game_utilities.h"
#include "game/core/settings.h"
#include "game/core/singleton.h"
#include "game/economy/analytics_bridge.h"
#include "game/economy/game_economy.h"
#include "game/economy/rewarded_ad_manager.h"
#include "game/economy/store_manager.h"
#include "game/run/actors/coin.h"
#include "game/run/level.h"
#include "game/screens/action.h"
#include "game/screens/main_menu.h"
#include "game/screens/tutorial.h"

#include <json/value.h>

#include <cstring>
#include <string>

using namespace Plinth;

namespace
{
constexpr const char* c_revivePlacement = "REVIVE";
// The first-discovery bit of "first_death".
constexpr uint32_t c_firstDeath = 0x80u;
// The tie-in's purchase funnel step "sprint_promo_sticker".
constexpr int c_promoStickerStep = 2;

SmartPtr<Lattice::DataSource>& EndRunSource(const char* name)
{
    return Lattice::DataSourceManager::GetInstance().GetSource(AsciiString(name));
}

// PrettifyInteger takes an unsigned value, so the sign is put in front by hand. The value is
// widened to 64 bits before it is negated, since negating the smallest int would overflow. A
// negative total can arise where the run's coins are subtracted from the balance.
std::string Prettified(int value)
{
    return value < 0 ? "-" + PrettifyInteger(static_cast<uint64_t>(-static_cast<int64_t>(value)), ',')
                     : PrettifyInteger(static_cast<uint64_t>(value), ',');
}

void PlaySoundEffect(int effect)
{
    GameContext* game = GameContext::GetInstance();
    if (game != nullptr && game->GetGameSound() != nullptr)
        game->GetGameSound()->PlayEffect(effect, 1);
}

void PlayOn(UIComponentPath& path, const char* animation)
{
    if (Component* component = path.get())
        component->PlayAnimation(AsciiString(animation), true);
}

MainMenu* ExistingMenu()
{
    // Without a menu (the program's classic runs) nothing reads the menu's flags.
    return Singleton<MainMenu>::Exists() ? Singleton<MainMenu>::instance : nullptr;
}

// The tutorial shows the step, whose own button does what closing it does ("thanks_video" revives
// through the level). Without the tutorial or the step nothing can be shown: it closes at once.
void PresentStep(const char* step, std::function<void()> closed)
{
    if (Singleton<Tutorial>::Exists() && Singleton<Tutorial>::instance->FindStep(step) != nullptr)
    {
        Singleton<Tutorial>::instance->ShowStep(step);
        return;
    }
    static bool s_logged = false;
    if (!s_logged)
    {
        s_logged = true;
        PlatformLog((std::string("EndScreen: no tutorial step \"") + step + "\"; it closes at once").c_str());
    }
    if (closed)
        closed();
}
} // namespace

// The level is kept by reference and must outlive the screen. The script callbacks registered here
// follow one convention: 0 lets the script go on, 1 stops it.
EndRunScreen::EndRunScreen(Level& level) : PreparedScreen(AsciiString(c_screenName)), m_level(level)
{
    using Callback = UICallbackCustom<>;
    GetCallbacks().AddUICallback(new Callback(AsciiString("IfHasGems"),
                                              Callback::DelegateType(this, &EndRunScreen::IfHasGems),
                                              "@Function: IfHasGems()@Description:  Aborts the script if player "
                                              "has no gems.\n\n"));
    GetCallbacks().AddUICallback(new Callback(AsciiString("IfConvertShards"),
                                              Callback::DelegateType(this, &EndRunScreen::IfConvertShards),
                                              "@Function: IfConvertShards()@Description:  Shows the gem bucket if "
                                              "player collected enough shards to make a gem.\n\n"));
    GetCallbacks().AddUICallback(new Callback(AsciiString("IfPlayerRevived"),
                                              Callback::DelegateType(this, &EndRunScreen::IfPlayerRevived),
                                              "@Function: IfPlayerRevived()@Description: Returns true if the player "
                                              "has already revived this run, false otherwise.\n\n"));
    // AdReviveFinished calls the presenter only through this member, so another function with the
    // same parameters can take its place.
    m_stepPresenter = &PresentStep;
}

EndRunScreen::~EndRunScreen()
{
    // An advertisement still out answers into nothing.
    m_binding.reset();
}

int EndRunScreen::ReviveArc(float timeLeft)
{
    // The cast drops the fraction, so a full timer gives -360, half the time gives -180, and less
    // than one degree gives 0. That 0 is turned into 360 because Update writes 0 for a timer that
    // is not running.
    const int degrees = static_cast<int>(timeLeft / c_reviveSeconds * -360.0f);
    return degrees == 0 ? 360 : degrees;
}

// Gives the seconds between beats, shorter as time runs out. The limits belong to the slower side:
// 7.0 seconds left gives 0.9, 6.9 gives 0.5, 2.0 still gives 0.5 and 1.9 gives 0.4.
float EndRunScreen::HeartbeatPeriod(float timeLeft)
{
    if (timeLeft < 2.0f)
        return 0.4f;
    if (timeLeft < 7.0f)
        return 0.5f;
    return 0.9f;
}

// --- Binding ----------------------------------------------------------------------------------

void EndRunScreen::OnScreenPtrBound()
{
    // The number changes on each bind and unbind, which lets an advertisement's answer be matched
    // to the binding that asked for it.
    ++*m_binding;

    // These names must agree with the table in OnTrigger. A name listed only here would fire
    // without effect, and one listed only there would never be subscribed. A trigger the screen
    // lacks is skipped.
    static const char* const s_triggers[] = {
        "ConvertShards",   "ExitScreen",     "ExitScreenReplay", "YesButtonPressed",
        "NoButtonPressed", "NotEnoughGems",  "ShowStoreGems",    "AdRevivePressed",
        "StartReviveTimer", "StopReviveTimer", "BuyPromotedPack", "HighScoreTransitionFinished",
        "ReviveClosed"};
    for (const char* name : s_triggers)
    {
        if (ComponentTrigger* trigger = GetCodeTrigger(AsciiString(name)))
            trigger->GetOnFiredEvent().Add(ComponentTrigger::FiredByEvent::DelegateType(this, &EndRunScreen::OnTrigger));
    }
    // Acts once a binding: its handler takes itself off.
    if (ComponentTrigger* trigger = GetCodeTrigger(AsciiString("CollectCoin")))
        trigger->GetOnFiredEvent().Add(
            ComponentTrigger::FiredByEvent::DelegateType(this, &EndRunScreen::OnCollectCoinTrigger));

    BindForShow();
}

void EndRunScreen::OnBoundForShow()
{
    GamePostFirstDiscoveryEvent(c_firstDeath);
    // The run's coins are banked at the death already: the total starts without them and rolls
    // up to the balance when they are collected.
    const GameContext* game = GameContext::GetInstance();
    // With a balance of 1250 of which 250 come from this run, the total starts at 1000, and
    // CollectCoin later writes the full 1250.
    const int runCoins = game != nullptr ? game->runRecords.bankedCoins : 0;
    EndRunSource("Globals")->GetModifier()["Currency"]["Coins"] = Json::Value(Prettified(GameGetBalance(0) - runCoins));
    // Written whatever the last binding left, since another screen may share the key.
    m_lastArc = 1;
    // ReviveArc gives 360 or a negative angle for the times used here, and 0 stands for no timer.
    // The 1 just stored equals none of them, so WriteReviveArc cannot skip this write as
    // unchanged.
    WriteReviveArc(0);

    // While shards are waiting to be converted the button stays away; ShowNoButton brings it back
    // when the conversion is over.
    if (Component* anchor = m_noButtonAnchor.get())
        anchor->SetEnabled(!ShardConversionApplies());

    // The countdown starts out stopped at its full length, but the heartbeat is already on and
    // beats at the pace of a full timer until then.
    m_reviveTimerRunning = false;
    m_reviveTimeLeft = c_reviveSeconds;
    m_reviveClosedFired = false;
    m_heartbeatEnabled = true;

    GameContext* context = GameContext::GetInstance();
    const int cost = context != nullptr ? m_level.GetReviveCost(*context) : 0;
    EndRunSource("InGame")->GetModifier()["ReviveCost"] = Json::Value(cost);
    bool allow = false;
    if (m_level.GetReviveCount() <= 0)
        allow = RewardedAdManager::GetInstance().IsPlacementReady(c_revivePlacement);
    // The member is what a press is checked against, and the data source carries the same value to
    // the screen. Wherever one is written the other must follow, or the button and its handler
    // would disagree. After a first revive the offer is false without asking the advertisement
    // manager.
    m_allowAdRevive = allow;
    EndRunSource("InGame")->GetModifier()["AllowAdRevive"] = Json::Value(allow);
    m_awaitingMedalPopup = true;
    if (allow)
        Singleton<AnalyticsBridge>::Create()->AdMediationEvent(c_revivePlacement, false);
}

void EndRunScreen::OnScreenPtrUnbound()
{
    // Counting up comes first, so an answer that arrives from here on is treated as stale and
    // cannot reach AdReviveFinished, which would end the advertisement a second time.
    ++*m_binding;
    PreparedScreen::OnScreenPtrUnbound();
    // An advertisement that never answered must not leave the music silent or the game refusing
    // to pause: the offer it belonged to is gone with the screen.
    if (m_adPlaying)
        EndAdRevive();
    m_allowAdRevive = false;
    EndRunSource("InGame")->GetModifier()["AllowAdRevive"] = Json::Value(false);
    m_reviveTimerRunning = false;
}

void EndRunScreen::OnTrigger(ComponentTrigger* trigger, Component*)
{
    if (trigger == nullptr)
        return;
    const char* id = trigger->GetId()._GetPtr();
    using Handler = void (EndRunScreen::*)();
    struct Entry
    {
        const char* id;
        Handler handler;
    };
    static const Entry s_handlers[] = {
        {"ConvertShards", &EndRunScreen::ConvertShards},
        {"ExitScreen", &EndRunScreen::ExitScreen},
        {"ExitScreenReplay", &EndRunScreen::ExitScreenReplay},
        {"YesButtonPressed", &EndRunScreen::OnYesRevivePressed},
        {"NoButtonPressed", &EndRunScreen::OnNoRevivePressed},
        {"NotEnoughGems", &EndRunScreen::OnNotEnoughGems},
        {"ShowStoreGems", &EndRunScreen::OnShowStoreGems},
        {"AdRevivePressed", &EndRunScreen::OnAdRevivePressed},
        {"StartReviveTimer", &EndRunScreen::StartReviveTimer},
        {"StopReviveTimer", &EndRunScreen::StopReviveTimer},
        {"BuyPromotedPack", &EndRunScreen::OnPromoStickerPressed},
        {"HighScoreTransitionFinished", &EndRunScreen::OnHighScoreTransitionFinished},
        {"ReviveClosed", &EndRunScreen::OnReviveClosed},
    };
    // The first matching id runs its handler and ends the search; an id not in the table does
    // nothing.
    for (const Entry& entry : s_handlers)
    {
        if (std::strcmp(entry.id, id) == 0)
        {
            (this->*entry.handler)();
            return;
        }
    }
}

void EndRunScreen::OnCollectCoinTrigger(ComponentTrigger* trigger, Component*)
{
    // The removal needs a delegate equal to the one added in OnScreenPtrBound. The next binding
    // adds it again.
    if (trigger != nullptr)
        trigger->GetOnFiredEvent().Remove(
            ComponentTrigger::FiredByEvent::DelegateType(this, &EndRunScreen::OnCollectCoinTrigger));
    CollectCoin();
}

// --- Script callbacks ---------------------------------------------------------------------------

unsigned int EndRunScreen::IfHasGems(Component*)
{
    // The test is against the price of a revive, not against zero. With 5 gems and a cost of 3,
    // the counter is written as 2 and the script goes on; with a cost of 6, nothing is written and
    // the script stops. Exactly enough gems pass. Only the displayed number changes here, the
    // balance does not.
    GameContext* game = GameContext::GetInstance();
    const int cost = game != nullptr ? m_level.GetReviveCost(*game) : 0;
    const int64_t left = static_cast<int64_t>(GameGetBalance(1)) - cost;
    if (left < 0)
        return 1;
    EndRunSource("Globals")->GetModifier()["Currency"]["Gems"] = Json::Value(PrettifyInteger(static_cast<uint64_t>(left), ','));
    return 0;
}

unsigned int EndRunScreen::IfConvertShards(Component*)
{
    return ShardConversionApplies() ? 0 : 1;
}

unsigned int EndRunScreen::IfPlayerRevived(Component*)
{
    // A run that has been revived gives 0, so the script continues for it and stops for a first
    // death.
    return m_level.GetReviveCount() > 0 ? 0 : 1;
}

// Decides three things that must agree: whether the button is hidden at binding, whether the
// script shows the conversion, and whether ConvertShards starts it. It needs an event run under
// this one event key and shards for at least one gem.
bool EndRunScreen::ShardConversionApplies() const
{
    const GameContext* game = GameContext::GetInstance();
    if (game == nullptr || !game->IsEventRun() || GameEventKey() != "FrGe")
        return false;
    return GameGetBalance(2) >= static_cast<int>(Settings::SPAWN_GEM_SHARDS);
}

// --- Triggers ---------------------------------------------------------------------------------------

void EndRunScreen::ConvertShards()
{
    // Only arms the conversion. The shards are counted down one by one in Update(GameContext&),
    // which does nothing until this flag is set.
    if (!ShardConversionApplies())
        return;
    m_convertingShards = true;
    m_shardTimer = 0.0f;
}

void EndRunScreen::CollectCoin()
{
    EndRunSource("Globals")->GetModifier()["Currency"]["Coins"] = Json::Value(Prettified(GameGetBalance(0)));
}

void EndRunScreen::ExitScreen()
{
    if (GameContext* game = GameContext::GetInstance())
        m_level.ExitLevel(*game);
    if (MainMenu* menu = ExistingMenu())
        menu->SetImmediatePlay(false);
}

void EndRunScreen::ExitScreenReplay()
{
    if (GameContext* game = GameContext::GetInstance())
        m_level.ExitLevel(*game);
    if (MainMenu* menu = ExistingMenu())
        menu->SetImmediatePlay(true);
}

void EndRunScreen::OnYesRevivePressed()
{
    GameContext* game = GameContext::GetInstance();
    if (game == nullptr)
        return;
    m_level.OnYesRevivePressed(*game);
    // The level's flag is set only once the anchor has been found and enabled. If the path leads
    // nowhere, the flag stays false and a later revive tries again.
    if (!m_level.IsHudAnchorEnabled())
    {
        if (Component* anchor = m_hudAnchor.get())
        {
            anchor->SetEnabled(true);
            m_level.SetHudAnchorEnabled(true);
        }
    }
}

void EndRunScreen::OnNoRevivePressed()
{
    // The way back is no push button, which the tutorial's highlight cannot hear: its step ends
    // here, or the blackout would stay over the menu the run returns to.
    Tutorial::FinishStepHighlighting(".EndScreen@NoButton");
    if (GameContext* game = GameContext::GetInstance())
        m_level.OnNoRevivePressed(*game);
}

void EndRunScreen::OnNotEnoughGems()
{
    Singleton<StoreManager>::Create()->ShowNotEnoughGemsPrompt();
}

void EndRunScreen::OnShowStoreGems()
{
    Singleton<StoreManager>::Create()->ShowStore(2);
}

// Stops the heartbeat as well as the countdown, while the time left stays as it is. An
// advertisement press stops only the countdown.
void EndRunScreen::StopReviveTimer()
{
    m_reviveTimerRunning = false;
    m_heartbeatEnabled = false;
}

void EndRunScreen::OnPromoStickerPressed()
{
    Singleton<AnalyticsBridge>::Create()->WraithwardenPurchaseFunnel(c_promoStickerStep);
    if (MainMenu* menu = ExistingMenu())
        menu->SetOpenPackPromo(true);
    if (GameContext* game = GameContext::GetInstance())
        m_level.ExitLevel(*game);
}

void EndRunScreen::OnHighScoreTransitionFinished()
{
    m_level.ShowFinalEndRunAnimations();
}

void EndRunScreen::OnReviveClosed()
{
    if (GameContext* game = GameContext::GetInstance())
        m_level.FireEndRunTriggers(*game);
    PlayOn(m_root, "slideOut");
}

// The result tells the caller who ends the run. True means the animation has started and the root
// no longer takes input; false means nothing was played or changed, and the caller has to go on by
// itself.
bool EndRunScreen::PlayCollect()
{
    static const AsciiString s_collect("Collect");
    Component* root = m_root.get();
    if (root == nullptr || !root->HasAnimation(s_collect))
    {
        static bool s_logged = false;
        if (!s_logged)
        {
            s_logged = true;
            PlatformLog("EndScreen: no \"Collect\" to play; the run is left at once");
        }
        return false;
    }
    root->SetInputEnabled(false);
    root->PlayAnimation(s_collect, true);
    return true;
}

// --- The advertisement revive ----------------------------------------------------------------

void EndRunScreen::OnAdRevivePressed()
{
    // Only an offer that stands, and only once at a time: a second press while one plays would
    // save the silenced volume as the one to restore.
    if (!m_allowAdRevive || m_adPlaying)
        return;
    // The countdown rests during the advertisement, so the offer cannot run out behind it.
    m_reviveTimerRunning = false;
    SoundManagerPAM& sound = SoundManagerPAM::GetInstance();
    // The volume must be read before it is set to zero, since EndAdRevive restores exactly this
    // value.
    m_savedMusicVolume = sound.GetMusicVolume();
    sound.SetMusicVolume(0.0f);
    m_adPlaying = true;
    m_level.SetReviveAdvertPlaying(true);
    // Two guards cover the late answer. The weak pointer fails once the screen object is
    // destroyed, and the copied number fails once the screen was unbound. Asked at 5, for example,
    // an unbind makes it 6 and a new bind 7, so the old answer is refused even though a screen is
    // showing again. Neither this nor its members may be used before both have passed.
    const std::weak_ptr<unsigned> binding = m_binding;
    const unsigned asked = *m_binding;
    RewardedAdManager::GetInstance().ShowPlacement(
        c_revivePlacement,
        [this, binding, asked](bool watched)
        {
            const std::shared_ptr<unsigned> current = binding.lock();
            if (current == nullptr || *current != asked)
            {
                // The offer has gone (the screen unbound or went away): only the next
                // advertisement is made ready.
                RewardedAdManager::GetInstance().PreparePlacement(c_revivePlacement);
                return;
            }
            AdReviveFinished(watched);
        });
}

void EndRunScreen::AdReviveFinished(bool watched)
{
    // Music and the level's advertisement flag are restored first, whatever the outcome.
    EndAdRevive();
    if (watched)
    {
        // The countdown is not restarted on this path, because a revive follows. With PresentStep
        // the function passed here runs only if the tutorial cannot show the step, and then it
        // runs before this call returns.
        m_stepPresenter("thanks_video",
                        [this]()
                        {
                            // Closing the thanks revives the hero, as the gem revive does.
                            GameContext* game = GameContext::GetInstance();
                            if (game == nullptr)
                                return;
                            m_level.DoRevive(*game);
                            if (!m_level.IsHudAnchorEnabled())
                            {
                                if (Component* anchor = m_hudAnchor.get())
                                {
                                    anchor->SetEnabled(true);
                                    m_level.SetHudAnchorEnabled(true);
                                }
                            }
                        });
        PlayOn(m_tutorialRoot, "appear");
        // The tutorial's screen came up long before this one, on the same layer: left where it is,
        // the thanks would sit under the offer, and a tap on its OK would land on WATCH instead.
        if (Component* tutorial = m_tutorialScreen.get())
            tutorial->RequestBringToFront();
        RewardedAdManager::GetInstance().PreparePlacement(c_revivePlacement);
        Singleton<AnalyticsBridge>::Create()->AdMediationEvent(c_revivePlacement, true);
        return;
    }
    // An advertisement not watched to the end withdraws the offer for this show. The countdown
    // goes on from where the press stopped it, not from the start.
    m_allowAdRevive = false;
    EndRunSource("InGame")->GetModifier()["AllowAdRevive"] = Json::Value(false);
    m_reviveTimerRunning = true;
}

// Valid only after OnAdRevivePressed has saved a volume, which is why OnScreenPtrUnbound asks
// m_adPlaying before calling it.
void EndRunScreen::EndAdRevive()
{
    m_adPlaying = false;
    m_level.SetReviveAdvertPlaying(false);
    SoundManagerPAM::GetInstance().SetMusicVolume(m_savedMusicVolume);
}

// --- Frames -----------------------------------------------------------------------------------------

void EndRunScreen::WriteReviveArc(int degrees)
{
    // The angle is in whole degrees, so successive frames can give the same number; the shared
    // source is written only when it changes.
    if (degrees == m_lastArc)
        return;
    m_lastArc = degrees;
    EndRunSource("Globals")->GetModifier()["Timers"]["Revive"] = Json::Value(degrees);
}

void EndRunScreen::Update(float dt)
{
    // Waits until the root is enabled and the medal popup exists but is not open, then acts once
    // per show. Below level 2 the end-of-run triggers fire at once; from level 2 on the screen
    // slides in.
    if (m_awaitingMedalPopup)
    {
        Component* root = m_root.get();
        Component* popup = root != nullptr && root->IsEnabled() ? m_medalPopup.get() : nullptr;
        if (popup != nullptr && !popup->IsEnabled())
        {
            if (GameHighestUnlockedLevel() < 2)
            {
                if (GameContext* game = GameContext::GetInstance())
                    m_level.FireEndRunTriggers(*game);
            }
            else
            {
                PlayOn(m_root, "slideIn");
            }
            m_awaitingMedalPopup = false;
        }
    }
    // An open popup holds everything below: neither heartbeat nor countdown moves, and no time is
    // lost from the offer.
    if (Component* popup = m_medalPopup.get(); popup != nullptr && popup->IsEnabled())
    {
        WriteReviveArc(0);
        return;
    }

    // One timer for every end screen: the beat keeps its rhythm from one death to the next.
    static float s_heartbeatTimer = 0.0f;
    if (m_heartbeatEnabled && m_reviveTimeLeft > 0.0f)
    {
        s_heartbeatTimer += dt;
        // The timer restarts from zero instead of keeping the remainder, so one long frame gives a
        // single beat and not a burst.
        if (s_heartbeatTimer >= HeartbeatPeriod(m_reviveTimeLeft))
        {
            m_root.ForceRefresh();
            if (Component* root = m_root.get())
                root->InvokeCodeTrigger(AsciiString("heartbeat"));
            s_heartbeatTimer = 0.0f;
        }
    }

    if (!m_reviveTimerRunning)
    {
        WriteReviveArc(0);
        return;
    }
    const GameContext* game = GameContext::GetInstance();
    // With a game the countdown moves by its fixed step per call, whatever dt is; dt serves only
    // without one. The heartbeat above always uses dt.
    m_reviveTimeLeft -= game != nullptr ? game->m_fixedStep : dt;
    if (m_reviveTimeLeft < 0.0f)
    {
        m_reviveTimeLeft = 0.0f;
        // The timer flag stays on after time runs out, so this branch is reached again on later
        // frames. The flag makes the close fire once per show.
        if (!m_reviveClosedFired)
        {
            m_reviveClosedFired = true;
            InvokeCodeTrigger(AsciiString("ReviveClosed"));
            if (Component* close = m_closeButton2.get())
                close->SetEnabled(false);
        }
    }
    WriteReviveArc(ReviveArc(m_reviveTimeLeft));
}

void EndRunScreen::Update(GameContext& game)
{
    if (!m_convertingShards)
        return;
    // The balance is read afresh on each call. If none are left while a conversion is still on, it
    // ends here and the button returns without waiting for a gem.
    int shards = GameGetBalance(2);
    if (shards <= 0)
    {
        m_convertingShards = false;
        GameSetShards(0);
        ShowNoButton();
        return;
    }
    m_shardTimer += game.m_fixedStep;
    if (m_shardTimer <= c_shardTick)
        return;
    // Subtracting the tick keeps the remainder, so the pace stays even. At most one shard is taken
    // per call, however long the step.
    m_shardTimer -= c_shardTick;
    const int before = shards;
    GameSetShards(--shards);
    ++m_shardCounter;
    const int perGem = static_cast<int>(Settings::SPAWN_GEM_SHARDS);
    if (static_cast<float>(m_shardCounter) >= Settings::SPAWN_GEM_SHARDS)
    {
        m_shardCounter = 0;
        // Takes the pause off the timer, so the next shard has to wait that much longer after a
        // gem.
        m_shardTimer -= c_gemPause;
        // The count before this tick exceeds the price of a gem exactly when a whole further gem
        // remains after it. If a gem took 10 shards, a start at 25 would make the first gem with
        // 16 before the tick and go on; the second would come with 6 before it, and the conversion
        // would stop with 5 left.
        m_convertingShards = before > perGem;
        // The gem is banked on the tick that makes it: its flight to the counter is only a
        // picture, and leaving mid-flight, or a missing picture, must not lose it.
        const int created = GameGetAttr("gemsCreated");
        // Two pictures take turns, an odd count using the first and an even count the second, so a
        // new gem does not reuse the picture that was sent off just before.
        UIComponentPath& picture = (created % 2) != 0 ? m_createdGem1 : m_createdGem2;
        GameSetAttr("shardsCollected", shards);
        GameSaveAttribute("shardsCollected");
        GameAddGems(1);
        GameSetAttr("gemsCreated", created + 1);
        if (Component* gem = picture.get())
            gem->SetEnabled(true);
        const Action* flight = Action::AddAction(picture.c_str(), ".EndScreen@CreatedGemAnchor", ".EndScreen@GemText",
                                                 0.8f, [this]() { GemLanded(); }, true);
        PlaySoundEffect(133);
        // Without a picture to fly the gem lands at once, so the buttons still come back.
        if (flight == nullptr)
            GemLanded();
    }
    else
    {
        PlaySoundEffect(131);
    }
    // Runs after each shard taken, once the balances are final for this tick, whether or not a gem
    // was made.
    m_level.UpdateDataSources(game);
}

void EndRunScreen::GemLanded()
{
    // While more gems are to come the button stays hidden. The conversion flag was already cleared
    // on the tick that made the last gem, so that gem's landing shows it.
    if (!m_convertingShards)
        ShowNoButton();
    PlaySoundEffect(132);
}

void EndRunScreen::ShowNoButton()
{
    if (Component* anchor = m_noButtonAnchor.get())
    {
        anchor->SetEnabled(true);
        anchor->PlayAnimation(AsciiString("buttons_in"), true);
    }
}
