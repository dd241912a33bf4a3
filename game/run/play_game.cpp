#include "game/core/game_interfaces.h"
#include "game/core/fullscreen_advertisement.h"
#include "game/core/game_context.h"
#include "game/run/play_game.h"

#include "game/economy/save_file.h"

#include "engine/audio/sound_manager.h"
#include "engine/platform/dialog.h"
#include "engine/ui/core/data_source.h"
#include "game/core/configuration.h"
#include "game/core/game_sound.h"
#include "game/core/input.h"
#include "game/core/settings.h"
#include "game/core/settings_tree.h"
#include "game/economy/game_economy.h"
#include "game/economy/game_services.h"
#include "game/economy/player_cosmetics.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/coin.h"
#include "game/run/actors/hero.h"
#include "game/run/actors/monster.h"
#include "game/run/actors/particle_system.h"
#include "game/run/actors/pickup_support.h"
#include "game/run/level.h"
#include "game/run/run_scores.h"

#include <json/value.h>

#include <algorithm>
#include <cstdint>
#include <string>

int32_t PlayGame::consecutiveZappyRuns = 0;

namespace
{
// The tutorial analytics' steps by the current event's index, at a run's entry and at its exit.
int TutorialStep(int eventIndex, bool atEntry)
{
    static const int c_entry[] = {1, 3, 6, 8, 10};
    static const int c_exit[] = {2, 4, 7, 9, 11};
    if (eventIndex < 0 || eventIndex > 4)
        return 0;
    return atEntry ? c_entry[eventIndex] : c_exit[eventIndex];
}

void PostTutorialStep(bool atEntry)
{
    const int step = TutorialStep(GameCurrentEventIndex(), atEntry);
    if (step != 0)
        GamePostAnalyticsEvent("tutorial", step);
}

// The text with its first "[STR0]" replaced.
std::string ReplaceFirst(std::string text, const char* token, const std::string& with)
{
    const size_t at = text.find(token);
    if (at != std::string::npos)
        text.replace(at, std::char_traits<char>::length(token), with);
    return text;
}

void FillWeaponGlobals(GameContext& game)
{
    GameServices& services = game.GetServices();
    const int weapon = services.GetRunWeapon();
    const std::string name = ReplaceFirst("[STR0]!", "[STR0]", services.Translate(GameServices::GetAmmoName(weapon)));
    Plinth::SmartPtr<Plinth::Lattice::DataSource>& source =
        Plinth::Lattice::DataSourceManager::GetInstance().GetSource("Globals");
    Plinth::Lattice::DataSourceModifier root = source->GetModifier();
    Plinth::Lattice::DataSourceModifier current = root["CurrentWeapon"];
    current["AmmoName"] = Json::Value(name);
    current["AmmoIcon"] = Json::Value(GameServices::GetAmmoIcon(weapon));
    current["AmmoCost"] = Json::Value(services.GetAmmoCost(weapon));
    current["AmmoIconLarge"] = Json::Value(GameServices::GetAmmoIconSpecial(weapon));
}

// The event sounds by the event's name key; any other key plays only in New York city.
void PlayEventSound(GameContext& game)
{
    GameSound* sound = game.GetGameSound();
    if (sound == nullptr)
        return;
    const std::string key = GameEventKey();
    int effect = -1;
    if (key == "WiiCo")
        effect = 117;
    else if (key == "Ap")
        effect = 118;
    else if (key == "DefAb")
        effect = 116;
    else if (game.GetLevel() != nullptr && game.GetLevel()->GetEnvironment() == 5)
        effect = 119;
    if (effect >= 0)
        sound->PlayEffect(effect, 0);
}

int RunWeapon(GameContext& game)
{
    return game.GetServices().GetRunWeapon();
}
} // namespace

bool IsAscendingRun(uint32_t distance)
{
    const uint32_t hundreds = distance / 100 % 10;
    const uint32_t tens = distance / 10 % 10;
    const uint32_t units = distance % 10;
    return tens == hundreds + 1 && units == tens + 1;
}

void PlayGame::PrepareRun()
{
    GetGameScreens().PrepareInGameScreen();
    GetGameScreens().PrepareEndRunScreen();
    Plinth::SoundManagerPAM::GetInstance().SongPrepare(GameSound::c_invincibilityMusic);
}

void PlayGame::Enter(GameContext& game)
{
    const bool eventRun = game.IsEventRun();
    if (eventRun)
    {
        const std::string character = GameEventForceCharacter();
        if (!character.empty())
            PlayerCosmetics::SetOverrideCharacterIndex(PlayerCosmetics::GetCharacterIndexForId(character));
    }
    Settings::HEART_COUNT = static_cast<float>(static_cast<int>(Settings::NUM_HEARTS));

    const int defaultWeapon = Hero::GetDefaultWeapon();
    game.GetServices().SetRunWeapon(defaultWeapon, eventRun);
    if (defaultWeapon == 4)
    {
        ++consecutiveZappyRuns;
        if (consecutiveZappyRuns == c_zappyRuns)
            GameUnlockAchievement("ZAPPY_HAPPY", c_zappyRuns);
    }
    else
    {
        consecutiveZappyRuns = 0;
    }
    GameSetAttr("gameCount", GameGetAttr("gameCount") + 1);
    GetGameScreens().StartHUD();

    Coin::runTotals = Coin::RunTotals();
    game.runRecords.bankedCoins = 0;
    game.runRecords.bankedGems = 0;

    // An event run starts from the online settings' "event" tuning when they have one; then the
    // level settings the menu chose are applied over it.
    const Json::Value& online = GameOnlineSettings();
    const Json::Value& eventTuning = online.isObject() ? online["event"] : Json::Value::nullSingleton();
    if (eventRun && eventTuning.isObject())
        ConfigurationManager::ApplySettings(MakeSettingsTree(eventTuning), true);
    ConfigurationManager::ApplySettings(ConfigurationManager::m_levelSettings, !eventRun);

    Actor* hero = ActorManager::Create(1);
    if (hero != nullptr)
    {
        game.SetPlayer(hero);
        hero->Init(nullptr);
    }
    else
    {
        game.SetPlayer(nullptr);
    }

    game.runRecords.bestDistance = GameGetAttr(eventRun ? "maxDistRan" : "maxDistRanClassic");
    // The run's kill and objective counters start at zero, and the monsters' big-head chance.
    game.runCounters.StartRun();
    Monster::StartRun(game);
    if (Level* level = game.GetLevel())
        level->Load(game, static_cast<int>(Settings::LEVEL_BIAS));

    ParticleManager::Clear();
    if (game.GetInput() != nullptr)
        game.GetInput()->Clear();
    for (Touch& touch : game.m_touches)
        touch.Clear();

    // The hero's fall flag starts again with its Init above.
    game.SetEnvironmentTransition(false);
    if (game.GetFade().GetAlpha() != 0)
        game.GetFade().FadeToNormal(32.0f);
    if (game.GetLevel() != nullptr)
    {
        Plinth::SoundManagerPAM& sound = Plinth::SoundManagerPAM::GetInstance();
        const char* levelMusic = GameSound::GetMusicForLevel(game.GetLevel()->GetEnvironment());
        sound.SongPlay(levelMusic, 0.0f);
        // A bubble's song starts in a frame of the run, and fades back into the level's: both are
        // made ready here, where the run's start may allocate and its frames may not.
        sound.SongPrepare(GameSound::c_invincibilityMusic);
        sound.SongPrepare(levelMusic);
    }

    FillWeaponGlobals(game);

    if (eventRun)
    {
        game.runRecords.eventObjectiveStart = GameGetAttr(GameEventStatistic().c_str());
        PlayEventSound(game);
    }
    if (RunWeapon(game) == 8)
        GamePostFirstDiscoveryEvent(0x2000000u);
    game.runRecords.newClassicBest = false;
    if (eventRun)
    {
        // The event's attribute starts from the event's stored best; the player database's kind
        // of the attribute is not known here, so every attribute but the tutorial's coins is
        // taken as a counted one.
        const std::string statistic = GameEventStatistic();
        const int best = std::max(0, GameEventBest());
        if (!statistic.empty())
            GameSetAttr(statistic.c_str(), statistic != "tuteCoins" ? best : 0);
        game.runRecords.eventObjectiveStart = best;
    }
    PostTutorialStep(true);
}

void PlayGame::Update(GameContext& game)
{
    ActorManager::Update(game);
    if (Level* level = game.GetLevel())
        level->Update(game);
}

void PlayGame::Draw(GameContext& game)
{
    if (Level* level = game.GetLevel())
        level->Draw(game);
}

void PlayGame::RunComplete(GameContext& game)
{
    RunRecords& records = game.runRecords;
    m_runBooked = true;
    const int carried = game.GetLevel() != nullptr ? game.GetLevel()->GetAccumulatedDistance() : 0;
    m_runDistance = static_cast<uint32_t>(std::max(0, GetHeroRunDistance(game) + carried));
    if (m_runDistance > static_cast<uint32_t>(std::max(0, records.bestDistance)) && !game.IsEventRun())
        records.newClassicBest = true;
    GetGameScreens().ChangeBackground();
    DisplayAdIfAvailable(game);

    m_runKills = game.runCounters.lifetime.kills - records.killsAtRunStart;
    if (m_runKills == 21)
        GameUnlockAchievement("CHEERS", 21);
    if (m_runKills > records.mostKillsInRun)
        records.mostKillsInRun = static_cast<int16_t>(std::min<int32_t>(m_runKills, INT16_MAX));
    if (game.GetFade().GetAlpha() != 0)
        game.GetFade().FadeToNormal(32.0f);

    records.totalDistance += static_cast<int32_t>(m_runDistance);
    records.bestDistance = std::max(records.bestDistance, static_cast<int32_t>(m_runDistance));
    records.bestScore = std::max(records.bestScore, GetScoreThisRun(game));
    // The state is still PlayGame here, so the file carries the run's state.
    GameSave_Save(game);
    IncrementDeathCount(game);
    // What the player's progress keeps of the run beyond its kills.
    MonsterRunCounters::Lifetime& lifetime = game.runCounters.lifetime;
    const auto grow = [](int32_t& total, int64_t more)
    { total = static_cast<int32_t>(std::clamp<int64_t>(total + more, 0, INT32_MAX)); };
    grow(lifetime.stomps, game.runCounters.stomps);
    grow(lifetime.rideByKills, game.runCounters.rideByKills);
    grow(lifetime.deaths, 1);
    grow(lifetime.runsPlayed, 1);
    for (int weapon = 0; weapon < MonsterRunCounters::c_weaponTypes; ++weapon)
        grow(lifetime.weaponKills[weapon], game.runCounters.killsByWeapon[weapon]);
    // A 16-bit counter, as the achievement that watches it wraps.
    lifetime.airStomps = static_cast<uint16_t>(lifetime.airStomps + game.runCounters.midAirStomps);
    game.ClearRunPauseFlags();

    GameUnlockAchievement("TOTAL_DISTANCE", records.totalDistance);
    GameUnlockAchievement("MONSTER", game.runCounters.lifetime.kills);
    int weaponKills = 0;
    for (int32_t kills : game.runCounters.killsByWeapon)
        weaponKills += kills;
    GameUnlockAchievement("TRIGGERHAPPY", weaponKills);
    GameUnlockAchievement("PIN_NUMBER", IsAscendingRun(m_runDistance) ? 1 : 0);
    GameUnlockAchievement("SWISH", m_runDistance <= 50 && !Hero::HasFallen() ? 1 : 0);

    records.totalDistanceAtBooking = records.totalDistance;
    records.killsAtRunStart = game.runCounters.lifetime.kills;
    game.GetFade().FadeToBlack(32.0f);
}

void PlayGame::DisplayAdIfAvailable(GameContext& game)
{
    if (m_runDistance < c_advertisementDistance)
        return;
    // Without the advertising service the count goes on, so the first advertisement once it is
    // there comes at the next qualifying run.
    Plinth::IAdvertisingServiceAggregate* advertising = GameAdvertising();
    if (advertising == nullptr)
    {
        RunRecords& records = game.runRecords;
        if (records.runsSinceAdvertisement < INT32_MAX)
            ++records.runsSinceAdvertisement;
        return;
    }
    StepFullscreenAdvertisement(game.runRecords, advertising);
}

void PlayGame::DisplayRateNowIfAvailable(GameContext& game)
{
    if (game.runRecords.ratePromptShown)
        return;
    Level* level = game.GetLevel();
    if (level == nullptr || !level->IsMedalAwarded() || GameHighestUnlockedLevel() < 10)
        return;
    game.runRecords.ratePromptShown = true;
    // The answers are the screens'; without them the buttons only close the dialog.
    GameScreens& screens = GetGameScreens();
    const GameServices& services = game.GetServices();
    Plinth::DialogManager::GetInstance()->NewDialogWithText(
        services.Translate("CODE_LOVE_GRAVERUNNER").c_str(), services.Translate("CODE_PLEASE_RATE").c_str(),
        services.Translate("CODE_NO_THANKS").c_str(),
        Plinth::Delegate1<void, int>(&screens, &GameScreens::RejectCallback),
        services.Translate("CODE_RATE_NOW").c_str(),
        Plinth::Delegate1<void, int>(&screens, &GameScreens::AcceptCallback), true);
}

void PlayGame::IncrementDeathCount(GameContext& game)
{
    RunRecords& records = game.runRecords;
    ++records.deathCount;
    GameUnlockAchievement("DEATH", records.deathCount);
    const int cause = Hero::GetDeathCause();
    ++records.deathsByCause[cause == 1 ? 0 : cause == 0 ? 1 : 2];
}

void PlayGame::BankRun(GameContext& game)
{
    RunRecords& records = game.runRecords;
    const int coins = Coin::RunCurrency(0);
    const int gems = Coin::RunCurrency(1);
    if (coins > records.bankedCoins)
        GameAddCoins(coins - records.bankedCoins);
    if (gems > records.bankedGems)
        GameAddGems(gems - records.bankedGems);
    records.bankedCoins = std::max(records.bankedCoins, coins);
    records.bankedGems = std::max(records.bankedGems, gems);
}

void PlayGame::Exit(GameContext& game)
{
    GetGameScreens().ClearHUD();
    ActorManager::Clear();
    game.SetPlayer(nullptr);
    if (game.GetGameSound() != nullptr)
        game.GetGameSound()->KillAll();
    ParticleManager::Clear();
    if (Level* level = game.GetLevel())
        level->Unload();
    game.SetEnvironmentTransition(false);

    GamePostFirstDiscoveryEvent(0x100u);
    GamePostAnalyticsEvent("gamesPlayed", GameGetAttr("gameCount"));

    const int score = GetCurrentScore(game);
    bool newBest = false;
    if (game.IsEventRun())
    {
        const std::string statistic = GameEventStatistic();
        if (!statistic.empty() && score > GameGetAttr(statistic.c_str()))
        {
            GameSetAttr(statistic.c_str(), score);
            newBest = true;
        }
        GameSubmitEventScore(GameGetAttr(GameEventKey() == "FrGe" ? "gemsCreated" : statistic.c_str()));
        GameProcessEventScore(score);
        DisplayRateNowIfAvailable(game);
    }
    else
    {
        newBest = score >= GameGetAttr("maxDistRanClassic");
        GameSubmitClassicScore(std::max(score, GameGetAttr("maxDistRanClassic")));
    }
    GetGameScreens().RunLeft(newBest, PickupRunRecord::current.powerUpFailures);
    GameUpdateEventRewards();

    BankRun(game);
    GameSetAttr("shardsCollected", GameGetBalance(2));
    GameSaveAttribute("shardsCollected");
    if (static_cast<int>(Settings::FORCE_WEAPON) == 7 && GameGetAttr("WraithwardenPack1Available") == 0)
        GameSetAttr("WraithwardenPack1Available", 1);
    GameSaveGame(true);

    game.ClearBecameActive();
    Coin::runTotals = Coin::RunTotals();
    game.runRecords.bankedCoins = 0;
    game.runRecords.bankedGems = 0;
    if (m_runBooked)
    {
        GameUnlockAchievement("TOTAL_DISTANCE", game.runRecords.totalDistanceAtBooking);
        GameUnlockAchievement("MONSTER", game.runRecords.killsAtRunStart);
    }
    // Whatever set it, no character chosen for one run outlives it.
    PlayerCosmetics::SetOverrideCharacterIndex(-1);
    PostTutorialStep(false);
}
