// The level's part in the run's screens: the distance markers, the special ammunition, the death
// dialog with its revive offer, and the end screen's data. The screens themselves are the game
// screens', reached through the screens' interface.

#include "game/core/game_context.h"
#include "game/core/game_interfaces.h"
#include "game/economy/game_economy.h"
#include "game/run/level.h"

#include "game/core/game_interfaces.h"
#include "game/core/singleton.h"
#include "game/economy/analytics_bridge.h"
#include "game/economy/store_manager.h"
#include "game/run/actors/coin.h"

#include "engine/ui/core/data_source.h"
#include "game/core/game_sound.h"
#include "game/core/logical_window.h"
#include "game/core/settings.h"
#include "game/economy/game_services.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/hero.h"
#include "game/run/actors/marker.h"
#include "game/run/play_game.h"
#include "game/run/run_scores.h"

#include <json/value.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>

namespace
{
constexpr int c_markerType = 22;
constexpr int c_defaultReviveCost = 5;
constexpr const char* c_hudAnchor = ".InGame@HUDOffsetAnchor";
// The analytics' first-discovery kind "first_controls_tutorial".
constexpr uint32_t c_firstControlsTutorial = 8u;

Plinth::SmartPtr<Plinth::Lattice::DataSource>& Source(const char* name)
{
    return Plinth::Lattice::DataSourceManager::GetInstance().GetSource(name);
}

// (int)TRANSITION_DISTANCE, never 0 so that it can divide.
int TransitionSpan()
{
    // The cast drops the fraction, so a setting of 0.9 becomes 0 and then 1; a negative setting
    // gives 1 as well.
    const int span = static_cast<int>(Settings::TRANSITION_DISTANCE);
    return span > 0 ? span : 1;
}

// The sign's x for a distance within the current environment.
float MarkerX(int distance)
{
    // The remainder restarts the count in each environment and every unit of distance is half a
    // step. With a span of 1000, a distance of 1016 leaves 16, and -8 + 16 * 0.5 puts the sign at
    // x 0.
    return Settings::DISTANCE_DIVISOR * (-8.0f + static_cast<float>(distance % TransitionSpan()) * 0.5f);
}

// Returns null when the manager makes no actor, so callers must test the result before keeping it.
// The position is set after Init, so the x given here is the one that stands.
Actor* MakeMarker(int value, bool bestDistance, float x)
{
    Actor* marker = ActorManager::Create(c_markerType);
    if (marker == nullptr)
        return nullptr;
    ActorTemplate markerTemplate;
    markerTemplate.value = value;
    markerTemplate.thirdFlag = bestDistance;
    marker->Init(&markerTemplate);
    marker->position = _Vector2<float>(x, 0.0f);
    return marker;
}
} // namespace

// The resets come first because the steps after them write the same fields: placing the
// best-distance sign sets m_marker and m_highScoreMarkerPlaced, and ApplySpecialAmmo sets
// m_specialAmmoApplied. Clearing later would lose the sign and let a second one be placed.
void Level::StartRunScreens(GameContext& game)
{
    m_reviveCount = 0;
    m_reviveAdvertPlaying = false;
    m_deathDialogShown = false;
    m_hudAnchorEnabled = false;
    m_highScoreMarkerPlaced = false;
    m_newBest = false;
    m_medalAwarded = false;
    m_medalHeld = false;
    m_nextMedal = false;
    m_specialAmmoApplied = 0;
    m_endScreenCounter = 250;
    m_marker = nullptr;
    m_ammoButtonShown = false;
    m_ammoBought = false;
    // A run restored from a saved state and a tutorial run start without the best-distance sign.
    if (!loadingGameState && !m_tutorial && CanPlaceDistanceMarker(game))
        PlaceBestDistanceMarker(game);
    const int weapon = game.GetServices().GetRunWeapon();
    if (weapon != 0 && Settings::AMMO_ALWAYS_SPECIAL != 0.0f)
        ApplySpecialAmmo(game);
    if (weapon == 8 && game.GetGameSound() != nullptr)
        game.GetGameSound()->PlayEffect(158, 1);
    GetGameScreens().ShowInGameScreen(game);
    // The ad mediation counts runs by this event, so it goes out once for every run started.
    AnalyticsBridge* analytics = Singleton<AnalyticsBridge>::Create();
    analytics->Facts().eventRun = game.IsEventRun();
    analytics->PostSprint();
}

// All three must hold: an event run, the first event of the list, and a saved stage below
// ControlsTutorialDone. FinishTutorial raises that stage, which makes the last test fail from then
// on.
bool Level::ControlsTutorialDue(GameContext& game)
{
    return game.IsEventRun() && GameCurrentEventIndex() == 0 && GameGetAttr("tutorial") < ControlsTutorialDone;
}

// Ends the lesson inside the running level: m_tutorial is cleared first, so the chunks generated
// at the end are already laid with the tutorial off.
void Level::FinishTutorial(GameContext& game, bool hideAmmo)
{
    GamePostFirstDiscoveryEvent(c_firstControlsTutorial);
    m_tutorial = false;
    // The menu's weapons lesson starts from this stage; a later stage is never taken back.
    if (GameGetAttr("tutorial") < ControlsTutorialDone)
    {
        GameSetAttr("tutorial", ControlsTutorialDone);
        GameSaveAttribute("tutorial");
    }
    if (game.IsEventRun())
    {
        GameScreens& screens = GetGameScreens();
        // Only the lowest medal not yet held is announced; with bronze held and silver not, that
        // is the silver target. With all three held no trigger goes out.
        if (!game.m_bronzeHeld)
            screens.InvokeInGameTrigger("ShowBronzeTarget");
        else if (!game.m_silverHeld)
            screens.InvokeInGameTrigger("ShowSilverTarget");
        else if (!game.m_goldHeld)
            screens.InvokeInGameTrigger("ShowGoldTarget");
    }
    if (hideAmmo)
        GetGameScreens().InvokeInGameTrigger("HideAmmoButtons");
    GenerateFirstLevelChunks(game);
}

void Level::UpdateRunScreens(GameContext& game)
{
    // The flag is set before the dialog is built and keeps this from running again on the next
    // frame, which would bank the run and fill the screen anew. DoRevive clears it, so a later
    // death in the same run opens the dialog again.
    if (!m_deathDialogShown && Hero::IsDeathDialogRequested() && ActorManager::HasActionResolved())
    {
        m_deathDialogShown = true;
        DisplayDeathDialog(game);
    }
    GetGameScreens().UpdateInGameScreen(game);
    GetGameScreens().UpdateEndRunScreen(game);
    // Distance events are known by what they count: an event's key is made from its name.
    if (game.IsEventRun() && !m_highScoreMarkerPlaced && GameEventStatistic() == "maxDistRan")
    {
        // Without an earlier best there is nothing to beat, so no sign is placed. The score must
        // pass the best, not just equal it: with a best of 300 the sign comes at the first update
        // that sees 301 or more.
        const int best = GameEventBest();
        if (best > 0 && GetCurrentScore(game) > best)
            PlaceHighScoreMarker(game);
    }
}

void Level::DrawMarkerText(GameContext& game)
{
    if (m_marker == nullptr)
        return;
    // The manager deletes a sign once it has scrolled off; the level then lets go of it.
    if (!ActorManager::IsValidActor(m_marker))
    {
        m_marker = nullptr;
        return;
    }
    // The type is tested before the cast, since the manager's check only tells that the pointer is
    // a valid actor, not that it is a sign.
    if (m_marker->type == ActorMarker)
        static_cast<Marker*>(m_marker)->DrawString(game);
}

// A classic run passes without a look at its best distance; PlaceBestDistanceMarker applies the
// limits for both kinds of run.
bool Level::CanPlaceDistanceMarker(GameContext& game) const
{
    if (!game.IsEventRun())
        return true;
    // Only a distance event has a best distance to show; its key is made from its name.
    return GameEventStatistic() == "maxDistRan" && GameEventBest() > 0;
}

void Level::PlaceBestDistanceMarker(GameContext& game)
{
    const int best = game.IsEventRun() ? GameEventBest() : GameGetAttr("maxDistRanClassic");
    // The last distance of the environment the run starts in, summed in 64 bits so that a large
    // start cannot overflow. Starting at 1000 with a span of 500 it is 1499: a best of 1200 gets
    // its sign, one of 1500 does not. A best of 50 or less gets none at all.
    const int64_t last = static_cast<int64_t>(m_accumulatedDistance) + TransitionSpan() - 1;
    if (best <= 50 || best < m_accumulatedDistance || best > last)
        return;
    Actor* marker = MakeMarker(best, true, MarkerX(best));
    if (marker == nullptr)
        return;
    m_marker = marker;
    // Also stops UpdateRunScreens from placing the new-record sign: a run that starts with the
    // best-distance sign does not get the other one.
    m_highScoreMarkerPlaced = true;
}

void Level::PlaceHighScoreMarker(GameContext& game)
{
    // A negative distance is raised to 0, as its remainder would be negative too and pull the sign
    // to the left. The sign stands one window width beyond the x of the current distance.
    const int distance = std::max(0, GetCurrentDistance(game));
    Actor* marker = MakeMarker(GetCurrentScore(game), false, g_logicalWindowSize.width + MarkerX(distance));
    if (marker != nullptr)
        m_marker = marker;
    // Set even when no sign could be made, so that a failure is not tried again on every update.
    m_highScoreMarkerPlaced = true;
}

// The modifiers follow the weapon the hero holds, while the weapon given at the end is the run's
// own from the services. A weapon without a case gets no modifiers but still counts as having
// special ammunition. No payment is taken here; OnBuyAmmoPressed does that.
void Level::ApplySpecialAmmo(GameContext& game)
{
    m_specialAmmoApplied = 1;
    switch (Hero::GetWeapon())
    {
    case 1:
        Hero::AddWeaponModifier(5, 0.0f, false);
        break;
    case 2:
        Hero::AddWeaponModifier(0, 2.0f, true);
        Hero::AddWeaponModifier(1, 0.5f, true);
        Hero::AddWeaponModifier(4, 0.5f, true);
        break;
    case 4:
        Hero::AddWeaponModifier(0, 1.5f, true);
        Hero::AddWeaponModifier(3, 1.5f, true);
        break;
    case 6:
        Hero::AddWeaponModifier(0, 2.0f, true);
        Hero::AddWeaponModifier(7, 0.0f, false);
        Hero::AddWeaponModifier(4, 0.0f, true);
        break;
    case 7:
    case 8:
        Hero::AddWeaponModifier(7, 0.0f, false);
        break;
    default:
        break;
    }
    Hero::GiveWeaponInitial(game.GetServices().GetRunWeapon());
}

int Level::GetReviveCost(GameContext&) const
{
    // A price that is not a whole number of 0 or more would pay the player for reviving; such a
    // price, like a missing one, gives way to the default.
    const Json::Value& settings = GameOnlineSettings();
    // Looking up a name in a value that is neither an object nor null is an error in the JSON
    // library, so a document of another shape is replaced by null, which leads to the default
    // price.
    const Json::Value& prices = settings.isObject() ? settings["revive"] : Json::Value::nullSingleton();
    if (prices.isObject())
    {
        char key[16];
        // The keys count revives from 1: the first revive, with m_reviveCount at 0, reads "1". The
        // count is not raised at INT_MAX, where adding one would overflow.
        std::snprintf(key, sizeof key, "%i", m_reviveCount < INT_MAX ? m_reviveCount + 1 : m_reviveCount);
        const Json::Value& price = prices[key];
        // isInt looks at the value, so 7 and 7.0 are taken, while 2.5, the string "7" and numbers
        // beyond an int fall through to the default.
        if (price.isInt() && price.asInt() >= 0)
            return price.asInt();
    }
    // 5 x 2^n, held at the largest such price an int takes.
    int cost = c_defaultReviveCost;
    // Gives 5, 10, 20 and so on. The test comes before each doubling: 671088640 is still within
    // half of INT_MAX and becomes 1342177280, which is not, so the loop ends there after 28
    // doublings, however high the count.
    for (int i = 0; i < m_reviveCount && cost <= INT_MAX / 2; ++i)
        cost *= 2;
    return cost;
}

// Puts the run back in motion without charging for it, so the price must be taken beforehand.
// Raising m_reviveCount moves GetReviveCost on to the next price, and clearing m_deathDialogShown
// lets the next death show its dialog.
void Level::DoRevive(GameContext& game)
{
    Hero::Revive();
    m_stopped = false;
    ++m_reviveCount;
    m_deathDialogShown = false;
    game.runCounters.revived = true;
    GetGameScreens().UnloadEndRunScreen();
    m_beamState = 1;
    m_beamCounter1 = 10;
    m_beamCounter2 = 30;
    m_beamY = 352.0f;
    m_beamWidth = 32.5f;
    if (GameSound* sound = game.GetGameSound())
    {
        sound->PlayEffect(107, 1);
        sound->PlayEffect(45, 1);
    }
}

// The cost is read once, before DoRevive raises the count, so the price checked is the price
// charged. A balance equal to the cost is enough and ends at 0. On false nothing has been charged
// and the end screen is still up behind the prompt.
bool Level::OnYesRevivePressed(GameContext& game)
{
    // The balance is checked here, in the same step as the charge, rather than trusted to the
    // screen, so that it can never go below zero.
    const int cost = GetReviveCost(game);
    if (GameGetBalance(1) < cost)
    {
        Singleton<StoreManager>::Create()->ShowNotEnoughGemsPrompt();
        return false;
    }
    GameAddGems(-cost);
    GamePostAnalyticsEvent("revive", -cost);
    DoRevive(game);
    return true;
}

void Level::OnNoRevivePressed(GameContext& game)
{
    // The run's coins are banked at the death already; collecting only rolls them into the total
    // on screen, so a run without coins has nothing to show and leaves at once.
    if (!GameHasUncollectedRunReward() && Coin::RunCurrency(0) <= 0)
    {
        ExitLevel(game);
        return;
    }
    // The level is left here only if the collection could not start; otherwise this returns with
    // the end screen still loaded.
    if (!GetGameScreens().PlayEndRunCollect())
        ExitLevel(game);
}

void Level::ExitLevel(GameContext& game)
{
    SetExit(game);
    GetGameScreens().UnloadInGameScreen();
    GetGameScreens().UnloadEndRunScreen();
}

// Drops the transition, shake and recoil together with the in-game screen, so that no offset is
// left over from the abandoned run. Unlike ExitLevel it neither calls SetExit nor unloads the end
// screen.
void Level::QuitReset()
{
    m_transitioning = false;
    StopShake();
    m_recoilActive = false;
    m_recoilOffset = _Vector2<float>(0.0f, 0.0f);
    GetGameScreens().UnloadInGameScreen();
    m_hudAnchorEnabled = false;
}

void Level::OnBuyAmmoPressed(GameContext& game)
{
    const int weapon = Hero::GetWeapon();
    const int cost = game.GetServices().GetAmmoCost(game.GetServices().GetRunWeapon());
    const int free = GameFreeAmmoCount(weapon);
    const int coins = GameGetBalance(0);
    // The prompt appears only when neither way of paying is open; one free use is enough, whatever
    // the coins.
    if (coins < cost && free <= 0)
    {
        // The run holds still behind the prompt, the pause screen beneath it; the controls lesson
        // is never paused.
        if (!game.InControlsTutorial())
        {
            GetGameScreens().SetPauseScreenLayer(4);
            game.RequestPause();
        }
        // The shortfall is above 0 here, since coins are below the cost. The callback enters this
        // method again, which reads balance and free uses afresh and so either completes the
        // purchase or prompts once more. It holds this level and the game by reference, so both
        // must outlive the prompt.
        Singleton<StoreManager>::Create()->ShowConvertGemsPrompt(
            0, cost - coins, [this, &game]() { OnBuyAmmoPressed(game); }, "CONVERT_GEMS_AMMO_COIN");
        return;
    }
    ApplySpecialAmmo(game);
    // "first_special_ammo_used".
    GamePostFirstDiscoveryEvent(0x20000000u);
    // An event run under AMMO_ALWAYS_SPECIAL pays nothing. Otherwise free uses go before coins:
    // with 2 free uses and 500 coins, the coins stay untouched.
    if (!(game.IsEventRun() && Settings::AMMO_ALWAYS_SPECIAL != 0.0f))
    {
        if (free <= 0)
        {
            GameAddCoins(-cost);
            GamePostAnalyticsEvent("ammo", -cost);
        }
        else
        {
            GameIncrementFreeAmmoCount(weapon);
        }
    }
    GetGameScreens().OnBuyAmmoPaid(game);
}

// Reads m_medalHeld and m_nextMedal, which UpdateDataSources works out, so it must run after that
// method. MedalHeld can go out along with either of the branches below it.
void Level::FireEndRunTriggers(GameContext& game)
{
    GameScreens& screens = GetGameScreens();
    if (!game.IsEventRun())
    {
        screens.InvokeEndRunTrigger("ClassicRunEnd");
        return;
    }
    if (m_medalHeld)
        screens.InvokeEndRunTrigger("MedalHeld");
    if (m_nextMedal)
    {
        screens.InvokeEndRunTrigger("EndRunBeginNoRevive");
        screens.InvokeEndRunTrigger("EndRun");
        screens.InvokeEndRunTrigger("MedalNext");
    }
    else
    {
        // Reached when no target is left to beat, and also in the event without medals, where
        // m_nextMedal stays false.
        screens.InvokeEndRunTrigger("EndRunBeginGold");
    }
}

void Level::ShowFinalEndRunAnimations()
{
    // UpdateDataSources sets m_newBest at a death and nothing in these methods clears it before
    // the next run starts, so a record set before a revive still counts at the end.
    if (m_newBest)
        GetGameScreens().InvokeEndRunTrigger("NewHighScore");
}

// The order matters: UpdateDataSources fills the data before the end screen is displayed, and it
// also decides m_medalAwarded, which the last step reads. The trigger is sent after the display
// call, when there is a screen to take it.
void Level::DisplayDeathDialog(GameContext& game)
{
    GameScreens& screens = GetGameScreens();
    // Whoever showed the anchor (the run's start, the tutorial, a revive), it goes while the end
    // screen is up; a run without the in-game screen has none to hide.
    if (screens.HasComponent(c_hudAnchor) && screens.IsComponentEnabled(c_hudAnchor))
        screens.DisableComponent(c_hudAnchor);
    m_hudAnchorEnabled = false;
    // The run's coins and gems are banked now rather than after the end screen and the fade, so a
    // process that ends in between keeps them.
    PlayGame::BankRun(game);
    screens.DoTutorialEndScreen();
    UpdateDataSources(game);
    screens.DisplayEndRunScreen();
    ConfigureReviveDialog(game);
    if (m_medalAwarded)
        screens.InvokeEndRunTrigger("MedalAwarded");
}

// Publishes the run's result as one MedalsInfo object and sets the flags the end screen's triggers
// depend on. It runs at every death, so after a revive the figures are worked out again from the
// new score. Only the classic best is stored here; an event's best is just read.
void Level::UpdateDataSources(GameContext& game)
{
    const int score = GetCurrentScore(game);
    Plinth::SmartPtr<Plinth::Lattice::DataSource>& source = Source("DailyEvent");
    if (!game.IsEventRun())
    {
        m_medalAwarded = false;
        Json::Value info(Json::objectValue);
        int best = GameGetAttr("maxDistRanClassic");
        // Equalling the best is no record. The stored best is raised at once, so a death after a
        // revive is compared with the score of the earlier death.
        if (score > best)
        {
            GameSetAttr("maxDistRanClassic", score);
            m_newBest = true;
            best = score;
        }
        info["CurrentScore"] = score;
        info["BestScore"] = best;
        info["MedalAwarded"] = false;
        info["MedalNotAwarded"] = true;
        // The whole object is replaced rather than its members changed, so the medal entries of an
        // earlier event run do not linger in a classic one.
        source->GetModifier()["MedalsInfo"] = info;
        return;
    }

    const std::string key = GameEventKey();
    // The event with this key shows no medals: the three Show flags are false for any score, and
    // it gets an icon of its own further down.
    const bool medals = key != "FrGe";
    const int bronze = GameEventTarget(1);
    const int silver = GameEventTarget(2);
    const int gold = GameEventTarget(3);
    Json::Value info(Json::objectValue);
    info["CurrentScore"] = score;
    info["CurrentMedalColour"] = GameMedalColourForScore(score);
    info["ShowCurrentMedal"] = score >= bronze && medals;
    int best = std::max(0, GameEventBest());
    // Must be read before best is raised to the score. Taken afterwards it would already include
    // this run's medal, and m_medalAwarded could not become true.
    const int previousMedal = GameMedalForScore(best);
    if (score > best)
    {
        m_newBest = true;
        best = score;
    }
    info["BestScore"] = best;
    info["BestMedalColour"] = GameMedalColourForScore(best);
    info["BestMedalTexture"] = GameMedalSpriteForScore(best);
    info["ShowBestMedal"] = best >= bronze && medals;
    // The first target above the best, this run included. With targets 100, 200 and 300, a best of
    // 250 gives 300, and a best of 300 leaves 0, which stands for no next medal.
    int next = 0;
    if (best < bronze)
        next = bronze;
    else if (best < silver)
        next = silver;
    else if (best < gold)
        next = gold;
    info["NextScore"] = next;
    info["NextMedalColour"] = GameMedalColourForScore(next);
    info["ShowNextMedal"] = next != 0 && medals;
    const int runMedal = GameMedalForScore(score);
    m_medalHeld = previousMedal > 0;
    m_nextMedal = next != 0 && medals;
    // An award needs a higher medal than the earlier best had: from 1 to 2 counts, while earning 1
    // again does not.
    m_medalAwarded = previousMedal < runMedal;
    info["MedalAwarded"] = m_medalAwarded ? 1 : 0;
    info["MedalNotAwarded"] = !m_medalAwarded;
    const int bestMedal = GameMedalForScore(best);
    // The picture is one step above the best medal: bronze when there is none yet, and empty once
    // gold is held.
    info["NextMedalTexture"] = bestMedal == 3   ? ""
                               : bestMedal == 2 ? "medal_gold.png"
                               : bestMedal == 1 ? "medal_silver.png"
                                                : "medal_bronze.png";
    if (medals && runMedal > 0)
    {
        // Both tables are indexed by the medal number, so it must lie within 1 to 3; the empty
        // first entry only keeps the numbers in line.
        static const char* const c_hd[] = {"", "medal_bronze_HD.png", "medal_silver_HD.png", "medal_gold_HD.png"};
        static const char* const c_award[] = {"", "BronzeAward", "SilverAward", "GoldAward"};
        info["HDMedal"] = c_hd[runMedal];
        info["HDMedalText"] = c_award[runMedal];
        if (m_reviveCount > 0 && !m_medalAwarded)
            info["MedalTexture"] = GameMedalSpriteForScore(score);
    }
    if (!medals)
        info["MedalTexture"] = "icon_event_free-gems.png";
    source->GetModifier()["MedalsInfo"] = info;
}

// Picks one of three layouts for the line above the revive offer: 1 for points missing to a medal,
// 2 for points missing to the best score, 3 when there is nothing left to catch up with.
void Level::ConfigureReviveDialog(GameContext& game)
{
    const int score = GetCurrentScore(game);
    int layout = 1;
    int remaining = 0;
    const char* icon = nullptr;
    const char* colours[4];
    if (game.IsEventRun())
    {
        const int bronze = GameEventTarget(1);
        const int silver = GameEventTarget(2);
        const int gold = GameEventTarget(3);
        const int eventBest = GameEventBest();
        if (eventBest >= 0)
        {
            // The medal is chosen by the better of best and score, but the points missing are
            // counted from this run's score. With targets 100, 200 and 300, a best of 150 and a
            // score of 80, the aim is silver and 120 are missing.
            const int f = std::max(eventBest, score);
            if (f < bronze)
            {
                icon = "medal_bronze.png";
                remaining = bronze - score;
            }
            else if (f < silver)
            {
                icon = "medal_silver.png";
                remaining = silver - score;
            }
            else if (f < gold)
            {
                icon = "medal_gold.png";
                remaining = gold - score;
            }
            else if (score < eventBest)
            {
                // Past gold the aim is the player's own best: a best of 400 and a score of 350
                // leave 50.
                layout = 2;
                remaining = eventBest - score;
            }
            else
            {
                layout = 3;
            }
        }
        colours[0] = "77,28,93,255";
        colours[1] = "68,24,80,255";
        colours[2] = "168,106,194,255";
        colours[3] = "243,194,255,255";
    }
    else
    {
        const int best = GameGetAttr("maxDistRanClassic");
        // When this run beat the classic best, UpdateDataSources has already stored the score as
        // the new best, so the two are equal here and layout 3 follows, as it does for a tie.
        if (score < best)
        {
            layout = 2;
            remaining = best - score;
        }
        else
        {
            layout = 3;
        }
        colours[0] = "111,101, 41, 255";
        colours[1] = "111,101, 41, 255";
        colours[2] = "194, 174, 92, 255";
        colours[3] = "255,255,206,255";
    }

    Plinth::Lattice::DataSourceModifier root = Source("InGame")->GetModifier();
    root["endColor"] = Json::Value(colours[0]);
    root["endColorDark"] = Json::Value(colours[1]);
    root["endColorLight"] = Json::Value(colours[2]);
    root["endColorUltraLight"] = Json::Value(colours[3]);
    root["endText1"] = Json::Value(layout == 3 ? "KEEP GOING TO SET AN" : "");
    root["endTextPos"] = Json::Value(layout == 3 ? "-105,-125,0" : "-105,-130,0");
    // In layout 3 these two entries keep whatever an earlier death wrote; endPointsEnabled is
    // false then.
    if (layout != 3)
    {
        root["endText2"] = Json::Value("MORE FOR A");
        root["endScoreRemaining"] = Json::Value(remaining);
    }
    root["endPointsEnabled"] = Json::Value(layout != 3);
    root["endMedalEnabled"] = Json::Value(layout == 1);
    root["endHighScoreEnabled"] = Json::Value(layout == 2);
    root["endEpicHighScoreEnabled"] = Json::Value(layout == 3);
    root["endFriendEnabled"] = Json::Value(false);
    // The icon is written only for the medal layout, so in the others the entry may still name an
    // earlier medal while endMedalEnabled is false.
    if (layout == 1 && icon != nullptr)
        root["endMedalIcon"] = Json::Value(icon);
}
