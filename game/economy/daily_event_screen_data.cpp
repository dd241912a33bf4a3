// What the event screens show of the daily-event ladder: the manager fills the screens' named data
// sources, which the menu, the play screen and the in-run banner read.

#include "game/economy/daily_event_manager.h"

#include "engine/core/file.h"
#include "engine/ui/core/data_source.h"
#include "game/core/game_interfaces.h"
#include "game/core/game_utilities.h"
#include "game/economy/game_economy.h"
#include "game/economy/leaderboard_manager.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace
{
using Plinth::Lattice::DataSourceModifier;

// The root of a named source. Every write opens its own handle from here: a handle on an inner
// node would point into a document that a later write replaces.
DataSourceModifier Source(const char* name)
{
    return Plinth::Lattice::DataSourceManager::GetInstance().GetSource(name)->GetModifier();
}

// Goals come from the settings and may be negative; the digits are grouped either way.
std::string Grouped(int64_t value)
{
    if (value >= 0)
        return PrettifyInteger(static_cast<uint64_t>(value), ',');
    return "-" + PrettifyInteger(static_cast<uint64_t>(-value), ',');
}

// A settings text that becomes an image name: one that would leave its mount shows no image.
std::string ImageName(const std::string& name)
{
    return Plinth::IsMountRelativePath(name.c_str()) ? name : std::string();
}

const std::string& ShownName(const DailyEvent& entry)
{
    return entry.displayName.empty() ? entry.name : entry.displayName;
}

constexpr const char* c_freeGemsKey = "FrGe";
} // namespace

std::string DailyEventManager::GetBadgeIconForEvent(const std::string& name)
{
    std::string badge = "icon_event_";
    for (const char c : name)
        badge += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    badge += ".png";

    // Later rows win over earlier ones: a renamed event keeps the badge its key had.
    const std::string key = GetKey(name.c_str());
    struct Rule
    {
        bool byKey;
        const char* match;
        const char* badge;
    };
    static const Rule c_rules[] = {
        {true, nullptr, "icon_event_wraithwarden1.png"}, // the tie-in event's key
        {true, c_freeGemsKey, "icon_event_free-gems.png"},
        {false, "get coins", "icon_event_coin-sprint.png"},
        {false, "kill monsters", "icon_event_monster-mash.png"},
        {false, "first sprint", "icon_event_run-rufus-run.png"},
        {false, "classic sprint", "icon_event_classic-sprint.png"},
        {true, "WeTe", "icon_event_smg.png"},
        {false, "GameHunter2", "icon_event_yeti-spaghetti.png"},
        {true, "bomb_sprint", "icon_event_zestrel1.png"},
        {true, "blade_of_glory", "icon_event_zestrel2.png"},
        {true, "enter_the_zestrel", "icon_event_zestrel1.png"},
        {true, "bombs_away", "icon_event_zestrel3.png"},
        {true, "high_explosives", "icon_event_zestrel3.png"},
    };
    static const std::string c_tieInKey = GetKey(TIE_IN_EVENT_NAME);
    for (const Rule& rule : c_rules)
    {
        const std::string& against = rule.byKey ? key : name;
        if (against == (rule.match != nullptr ? rule.match : c_tieInKey.c_str()))
            badge = rule.badge;
    }
    // The name comes from the settings.
    return ImageName(badge);
}

std::string DailyEventManager::GetEventIcon(const DailyEvent* entry)
{
    if (entry == nullptr)
        return std::string();
    const std::string& attr = entry->attr;
    if (attr == "maxDistRan" || attr == "distOnHog")
        return "icon_score_metre.png";
    if (attr == "highFives" || attr == "maxHighFives")
        return "icon_score_highfive.png";
    if (attr == "shardsCollected")
        return "icon_score_shard.png";
    if (attr == "tuteCoins")
        return "icon_score_dollars.png";
    return entry->tracksBombs ? "icon_score_bomb.png" : "icon_score_skull.png";
}

int DailyEventManager::MedalForScore(int64_t score) const
{
    // The boards own the medal rule; the ladder only brings its current goals.
    return LeaderboardManager::MedalForGoals(score, m_goals[0], m_goals[1], m_goals[2]);
}

void DailyEventManager::UpdateEventList()
{
    // The settings or the clock may not have been there yet: the ladder is retried until it is.
    if (m_events.empty())
        UpdateEventData(false);
    if (m_events.empty() || !m_listDirty)
        return;

    DataSourceModifier root = Source("EventData");
    // The list is replaced whole, so that a shorter ladder leaves no rows of a longer one; its rows
    // are reached through handles opened after the replacement.
    root["List"] = Json::Value(Json::nullValue);
    for (size_t i = 0; i < m_events.size(); ++i)
    {
        const DailyEvent& entry = m_events[i];
        const std::string weapon = entry.GetWeaponId();
        DataSourceModifier row = root["List"][static_cast<unsigned>(i)];
        row["Name"] = Json::Value(ShownName(entry));
        row["Icon"] = Json::Value(GetBadgeIconForEvent(entry.name));
        row["Units"] = Json::Value(GetEventIcon(&entry));
        row["Index"] = Json::Value(static_cast<int>(i));
        row["Key"] = Json::Value(entry.key);
        row["Locked"] = Json::Value(entry.locked);
        row["Unlocked"] = Json::Value(!entry.locked);
        row["bronze"] = Json::Value(entry.bestScore >= entry.bronzeGoal);
        row["silver"] = Json::Value(entry.bestScore >= entry.silverGoal);
        row["gold"] = Json::Value(entry.bestScore >= entry.goldGoal);
        row["promoLogo"] = Json::Value(ImageName(entry.promoLogo));
        // An event has no prize to picture.
        row["rewardIcon"] = Json::Value(entry.IsRewardEntry() ? ImageName(entry.reward + ".png") : std::string());
        // A row without a weapon has nothing to buy, so it reads as not bought whoever owns what.
        row["weaponNotBought"] = Json::Value(weapon.empty() || !GameHasInventoryItem(weapon));
        row["weaponItem"] = Json::Value(weapon);
        const int price = weapon.empty() ? 0 : GetGameScreens().GetWeaponPrice(weapon.c_str());
        row["weaponCost"] = Json::Value(Grouped(price));
        row["cogling"] = Json::Value(!entry.collectibleFound && entry.collectibleCount > 0);
    }

    if (m_refreshMenuPages)
    {
        m_refreshMenuPages = false;
        GetGameScreens().RefreshEventPages();
    }
    m_listDirty = false;
}

void DailyEventManager::RefreshDataSource()
{
    const DailyEvent* entry = FindEvent(m_currentKey.c_str());
    const int32_t best = entry != nullptr ? entry->bestScore : GameGetAttr(m_currentAttr.c_str());

    // The next medal to reach, by the current event's goals rather than the entry's.
    const char* award = "YouEarnedGold";
    int32_t next = 0;
    if (best < m_goals[2])
    {
        award = "YouEarnedSilver";
        next = m_goals[2];
    }
    if (best < m_goals[1])
    {
        award = "YouEarnedBronze";
        next = m_goals[1];
    }
    if (best < m_goals[0])
    {
        award = "";
        next = m_goals[0];
    }
    const bool freeGems = GetKey(m_currentName.c_str()) == c_freeGemsKey;
    if (freeGems)
        next = GameGetAttr("gemsCreated");

    const std::string medal = LeaderboardManager::MedalSprite(MedalForScore(best));
    const int highest = GetHighestUnlockedLevel();

    DataSourceModifier root = Source("DailyEvent");
    root["EventName"] = Json::Value(entry != nullptr ? ShownName(*entry) : std::string());
    root["EventDescription"] =
        Json::Value(entry != nullptr ? (entry->desc.empty() ? entry->name : entry->desc) + "_desc" : std::string());
    root["BronzeGoal"] = Json::Value(Grouped(m_goals[0]));
    root["SilverGoal"] = Json::Value(Grouped(m_goals[1]));
    root["GoldGoal"] = Json::Value(Grouped(m_goals[2]));
    root["BestScore"] = Json::Value(best);
    root["NextScore"] = Json::Value(next);
    root["MedalAward"] = Json::Value(award);
    root["isGold"] = Json::Value(medal == "medal_gold.png");
    root["isSilver"] = Json::Value(medal == "medal_silver.png");
    root["isBronze"] = Json::Value(medal == "medal_bronze.png");
    root["MedalTexture"] = Json::Value(freeGems ? std::string("icon_event_free-gems.png") : medal);
    root["NextMedalTexture"] = Json::Value(LeaderboardManager::MedalSprite(MedalForScore(next)));
    root["MedalColour"] = Json::Value(LeaderboardManager::MedalColour(MedalForScore(best)));
    root["NextMedalColour"] = Json::Value(LeaderboardManager::MedalColour(MedalForScore(next)));
    root["EventIcon"] = Json::Value(GetEventIcon(entry));
    root["EventBadge"] = Json::Value(GetBadgeIconForEvent(m_currentName));
    root["EventButtonMedalScale"] = Json::Value(freeGems ? "0.67,0.67,1" : "0.75,0.75,1");
    root["HasMedals"] = Json::Value(!freeGems);
    root["HasIcon"] = Json::Value(true);
    root["LocaliseEvent"] = Json::Value(true);
    root["isEvent"] = Json::Value(true);
    root["EventUnlocked"] = Json::Value(true);
    root["BannerTextPos"] = Json::Value(freeGems ? "-98,0,0" : "-168,0,0");
    root["BannerIconPos"] = Json::Value(freeGems ? "234,-11,0" : "154,-11,0");
    root["ThisSprintText"] = Json::Value(freeGems ? "TOTAL" : "this run");
    root["costsEnergy"] = Json::Value(highest >= TutorialEndLevel);
    root["isClassic"] = Json::Value(false);
    // The tutorial's first rungs keep their weapon, and so does an event that forces one.
    root["WeaponChoice"] = Json::Value((entry == nullptr || entry->forceWeapon == -1) && highest > 3);
    root["EventType"] = Json::Value("high score");

    UpdateTimeRemainingDisplayString();

    if (entry == nullptr)
        return;
    if (ShownName(*entry) == TIE_IN_EVENT_NAME)
        Source("CharLevel")["torsoImage2"] = Json::Value("profile_torso_harrowby");
    // The capsules by the entry's own goals: those the entry has reached turn dim.
    struct Medal
    {
        int32_t goal;
        const char* text;
        const char* capsule;
        const char* has;
    };
    const Medal medals[] = {
        {entry->bronzeGoal, "bronzeTextTint", "bronzeCapsuleTint", "hasBronze"},
        {entry->silverGoal, "silverTextTint", "silverCapsuleTint", "hasSilver"},
        {entry->goldGoal, "goldTextTint", "goldCapsuleTint", "hasGold"},
    };
    for (const Medal& m : medals)
    {
        const bool reached = entry->bestScore >= m.goal;
        root[m.text] = Json::Value(reached ? "107,103,74,255" : "0,0,0,255");
        root[m.capsule] = Json::Value(reached ? "173,169,140,255" : "231,223,177,255");
        root[m.has] = Json::Value(reached);
    }
}

void DailyEventManager::RefreshDataSourceClassic()
{
    DataSourceModifier root = Source("DailyEvent");
    root["highScore"] = Json::Value(Grouped(GameGetAttr("maxDistRanClassic")));
    root["isEvent"] = Json::Value(false);
    root["costsEnergy"] = Json::Value(false);
    root["isClassic"] = Json::Value(true);
    root["EventName"] = Json::Value("arcade_mode");
    root["EventDescription"] = Json::Value("Mind the Gap_desc");
    root["EventIcon"] = Json::Value("icon_score_metre.png");
    root["EventBadge"] = Json::Value("icon_event_classic-sprint.png");
    root["WeaponChoice"] = Json::Value(true);
    root["HasMedals"] = Json::Value(false);
}

void DailyEventManager::UpdatePlayerPosition(int position)
{
    DataSourceModifier root = Source("DailyEvent");
    const Json::Value& data = Plinth::Lattice::DataSourceManager::GetInstance().GetSource("DailyEvent")->GetData();
    const bool showNextMedal = data["showNextMedal"].isBool() && data["showNextMedal"].asBool();
    const bool showLeaderBoards = data["showLeaderBoards"].isBool() && data["showLeaderBoards"].asBool();

    // Off the podium, or with no board, the player's best score takes the board's place.
    const bool showBest = !showLeaderBoards || position < 1 || position > 3;
    root["showBestScore"] = Json::Value(showBest);
    const bool twoPanes = showLeaderBoards && (showBest || showNextMedal);
    root["leftPanePos"] = Json::Value(twoPanes ? "-160,-45,0" : "0,-60,0");
    root["rightPanePos"] = Json::Value(twoPanes ? "150,0,0" : "0,0,0");

    struct Layout
    {
        const char* text;
        const char* first;
        const char* second;
    };
    // By podium place; any other position moves the board's caption off screen.
    static const Layout c_podium[3] = {
        {"0,-50,0", "0,-10,0", "0,50,0"},
        {"0,10,0", "0,-50,0", "0,50,0"},
        {"0,70,0", "0,-50,0", "0,10,0"},
    };
    static const Layout c_offPodium = {"0,-500,0", "0,-10,0", "0,50,0"};
    const Layout& layout = position >= 1 && position <= 3 ? c_podium[position - 1] : c_offPodium;
    root["LeaderBoardTextPos"] = Json::Value(layout.text);
    root["LeaderBoardPos1"] = Json::Value(layout.first);
    root["LeaderBoardPos2"] = Json::Value(layout.second);
}

std::string DailyEventManager::FormatTimeRemaining(int64_t seconds)
{
    const int64_t remaining = std::max<int64_t>(seconds, 0);
    char text[48];
    std::snprintf(text, sizeof(text), "%2.2lli:%2.2lli:%2.2lli", static_cast<long long>(remaining / 3600),
                  static_cast<long long>((remaining / 60) % 60), static_cast<long long>(remaining % 60));
    return text;
}

void DailyEventManager::UpdateTimeRemainingDisplayString()
{
    Source("DailyEvent")["TimeRemaining"] = Json::Value(FormatTimeRemaining(GetTimeRemaining()));
}
