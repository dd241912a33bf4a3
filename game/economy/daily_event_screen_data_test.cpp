// What the event screens read of the ladder, over the local provider and a settings fixture: the
// list and the current event's panel as whole documents, the rules behind their values, the panel's
// layout by leaderboard place, the remaining time; and the call-back notifications the game
// schedules when it goes to the background, through a recording notification service.

#include "game/economy/daily_event_manager.h"
#include "game/economy/daily_event_test_support.h"

#include "engine/core/file_system_direct.h"
#include "engine/core/string_table.h"
#include "engine/platform/app_events.h"
#include "engine/services/cloud_object.h"
#include "engine/ui/core/data_source.h"
#include "game/core/configuration.h"
#include "game/economy/game_economy.h"
#include "game/economy/inventory_items_manager.h"

#include <gmock/gmock.h>
#include <json/reader.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <map>

namespace
{
using EconomyTest::DailyEventScreenTest;
using EconomyTest::Parse;
using EconomyTest::SourceData;

// Keys sort as listed. "e02" is the free-gems event, "e05" the tie-in one.
const char* const c_ladder = R"({
  "events230": {
    "e01": {"name": "first sprint", "displayName": "Run Rufus Run", "attr": "maxDistRan",
            "bronze": 100, "silver": 500, "gold": 1000, "promoLogo": "promo_rufus.png"},
    "e02": {"name": "Free Gems", "attr": "gemsCreated", "bronze": 10, "silver": 20, "gold": 30, "TrackMonster": 9},
    "e03": {"reward": "weapon_smg"},
    "e04": {"name": "Big Run", "attr": "maxCoins", "bronze": 50, "silver": 60, "gold": 70, "ForceWeapon": 2},
    "e05": {"name": "Wraith Warden", "attr": "maxDistRan", "desc": "Warden Hunt", "bronze": 250, "silver": 750,
            "gold": 1500},
    "e06": {"reward": "../../secret"}
  },
  "notifications": {"1": {"t": 4}, "2": {"t": 24, "gems": 5}, "3": {"t": 48}}
})";

// Every rung up to the tie-in event reached bronze, and it reached silver: all six are open.
const std::vector<std::pair<std::string, int>> c_upToTieIn = {
    {"e01.hs", 600}, {"e02.hs", 10}, {"e03.l", 1}, {"e04.hs", 50}, {"e05.hs", 750}};
// The tie-in event open but not played: the highest unlocked index is 4.
const std::vector<std::pair<std::string, int>> c_upToIndex4 = {
    {"e01.hs", 100}, {"e02.hs", 10}, {"e03.l", 1}, {"e04.hs", 50}};

// The whole list is compared as one document, so an added, missing or renamed row key fails here.
// The badge follows an entry's name and not its display name: e01 shows "Run Rufus Run", but its
// icon comes from the rule for "first sprint". With a best of 600 against 100, 500 and 1000, e01
// has bronze and silver but not gold.
TEST_F(DailyEventScreenTest, TheLadderListIsWrittenRowByRow)
{
    StartWith(c_ladder, c_upToTieIn);
    // A row shows its cogling only while the count is above 0 and the collectible has not been
    // found. Raising the count on e02 alone makes its row the single true one. The change has to
    // come before the list is written, because a clean list is not written again.
    ladder.Events()[1].collectibleCount = 1;
    ladder.UpdateEventList();
    const Json::Value expected = Parse(R"([
      {"Name": "Run Rufus Run", "Icon": "icon_event_run-rufus-run.png", "Units": "icon_score_metre.png", "Index": 0,
       "Key": "e01", "Locked": false, "Unlocked": true, "bronze": true, "silver": true, "gold": false,
       "promoLogo": "promo_rufus.png", "rewardIcon": "", "weaponNotBought": true, "weaponItem": "",
       "weaponCost": "0", "cogling": false},
      {"Name": "Free Gems", "Icon": "icon_event_free-gems.png", "Units": "icon_score_bomb.png", "Index": 1,
       "Key": "e02", "Locked": false, "Unlocked": true, "bronze": true, "silver": false, "gold": false,
       "promoLogo": "", "rewardIcon": "", "weaponNotBought": true, "weaponItem": "", "weaponCost": "0",
       "cogling": true},
      {"Name": "", "Icon": "icon_event_.png", "Units": "icon_score_skull.png", "Index": 2, "Key": "e03",
       "Locked": false, "Unlocked": true, "bronze": false, "silver": false, "gold": false, "promoLogo": "",
       "rewardIcon": "weapon_smg.png", "weaponNotBought": true, "weaponItem": "smg", "weaponCost": "1,500",
       "cogling": false},
      {"Name": "Big Run", "Icon": "icon_event_big-run.png", "Units": "icon_score_skull.png", "Index": 3, "Key": "e04",
       "Locked": false, "Unlocked": true, "bronze": true, "silver": false, "gold": false, "promoLogo": "",
       "rewardIcon": "", "weaponNotBought": true, "weaponItem": "", "weaponCost": "0", "cogling": false},
      {"Name": "Wraith Warden", "Icon": "icon_event_wraithwarden1.png", "Units": "icon_score_metre.png",
       "Index": 4, "Key": "e05", "Locked": false, "Unlocked": true, "bronze": true, "silver": true, "gold": false,
       "promoLogo": "", "rewardIcon": "", "weaponNotBought": true, "weaponItem": "", "weaponCost": "0",
       "cogling": false},
      {"Name": "", "Icon": "icon_event_.png", "Units": "icon_score_skull.png", "Index": 5, "Key": "e06",
       "Locked": false, "Unlocked": true, "bronze": false, "silver": false, "gold": false, "promoLogo": "",
       "rewardIcon": "", "weaponNotBought": true, "weaponItem": "", "weaponCost": "0", "cogling": false}
    ])");
    // The two reward rows have no name, so their badge is the bare "icon_event_.png". The reward
    // "weapon_smg" gives the weapon item "smg" with its price grouped as "1,500". The reward of
    // e06 would climb out of its mount, so its picture is empty while the row itself still stands.
    EXPECT_EQ(SourceData("EventData")["List"], expected) << SourceData("EventData")["List"].toStyledString();
    EXPECT_FALSE(ladder.IsListDirty());
    // The list is replaced by each rebuild, so a handle kept on an inner node would point into a
    // document that is gone. This checks that the writer let go of its own.
    ExpectNoOpenHandles();
}

TEST_F(DailyEventScreenTest, ARowWithoutAWeaponHasNothingToBuyWhateverThePlayerOwns)
{
    StartWith(c_ladder, c_upToTieIn);
    // The inventory copy over the provider's inventory; it answers "owned" for an empty item, which
    // the list must not take for a purchase.
    InventoryItemsManager copy;
    copy.Init();
    // From here the ownership question behind weaponNotBought is answered by the copy. The economy
    // holds a plain pointer to this local object, so the pointer has to be taken back before the
    // test ends.
    EconomyInstall(&database, Singleton<AerieSettingsManager>::instance, &copy);
    // Rebuilds the list and returns the weaponNotBought flag of each row in ladder order. The
    // dirty mark is needed on every call: owning a weapon does not reach the rows until the list
    // is written again, and a clean list returns early.
    const auto notBought = [this]
    {
        ladder.SetListDirty();
        ladder.UpdateEventList();
        std::vector<bool> rows;
        for (const Json::Value& row : SourceData("EventData")["List"])
            rows.push_back(row["weaponNotBought"].asBool());
        return rows;
    };
    // Nothing is owned yet. The five rows without a weapon must read true as well, since the code
    // tests for an empty weapon before it asks the inventory.
    EXPECT_EQ(notBought(), std::vector<bool>(6, true));
    Plinth::IInventoryService* inventory =
        Plinth::ServiceManager::GetInstance()->GetService<Plinth::IInventoryService>(static_cast<const char*>(nullptr));
    ASSERT_NE(inventory, nullptr);
    inventory->ModifyItemCount(Plinth::ServiceManager::GetDefaultUser(), "smg", 1);
    // The item was added at the provider, behind the copy's back. The copy has to hear of the
    // change before the list is rebuilt, since the list asks the copy.
    copy.OnInventoryChanged();
    EXPECT_EQ(notBought(), (std::vector<bool>{true, true, false, true, true, true})) << "only the SMG's row is bought";
    // The pointer is cleared before the copy is released, so the economy never holds a released or
    // destroyed inventory.
    EconomyInstall(&database, Singleton<AerieSettingsManager>::instance, nullptr);
    copy.Release();
}

TEST_F(DailyEventScreenTest, TheListIsRebuiltOnlyWhenDirtyAndReplacedWhole)
{
    StartWith(c_ladder, {});
    ladder.UpdateEventList();
    // An assertion rather than an expectation, because the lines below edit and read row 0.
    ASSERT_EQ(SourceData("EventData")["List"].size(), 6u);

    // Clean: a screen's own edit stays.
    Plinth::Lattice::DataSourceManager::GetInstance().GetSource("EventData")->GetModifier()["List"][0u]["Name"] =
        Json::Value("edited");
    // The first update cleared the dirty flag, so this call returns before it touches the source.
    // The edited name is the evidence: a rebuild would have put "Run Rufus Run" back.
    ladder.UpdateEventList();
    EXPECT_EQ(SourceData("EventData")["List"][0u]["Name"], "edited");

    // A shorter ladder leaves no row of the longer one, and the menu's pages are refreshed once.
    Stop();
    StartWith(R"({"events230": {"a": {"name": "Only", "bronze": 1}}})", {});
    // Seeds the source with two rows, one more than the new ladder has, and with a key outside the
    // list. The first shows whether old rows are dropped, the second whether the write stays
    // within "List".
    Plinth::Lattice::DataSourceManager::GetInstance().GetSource("EventData")->SetData(
        Parse(R"({"List": [{"Name": "stale"}, {"Name": "stale"}], "Other": 1})"));
    // The count is read before the unlock, so that refreshes made while the ladder was being
    // started do not matter.
    const int refreshed = priced.reached["RefreshEventPages"];
    // No update call follows before the source is read, so the unlock itself has to mark the list
    // dirty, ask for the page refresh and write the list.
    ladder.DebugUnlockEvent(0);
    // One row and not two: the writer sets "List" to null before it fills the rows. Writing row 0
    // over the old array would have left the second stale row behind.
    EXPECT_EQ(SourceData("EventData")["List"].size(), 1u);
    EXPECT_EQ(SourceData("EventData")["List"][0u]["Name"], "Only");
    EXPECT_EQ(SourceData("EventData")["Other"], 1);
    EXPECT_EQ(priced.reached["RefreshEventPages"], refreshed + 1);
    ladder.UpdateEventList();
    // The refresh request is used up by the update that served it, and a clean list returns before
    // reaching that step, so a further update must not refresh the pages again.
    EXPECT_EQ(priced.reached["RefreshEventPages"], refreshed + 1);
    ExpectNoOpenHandles();
}

TEST_F(DailyEventScreenTest, TheTutorialTokensAreTheFirstRungsGoals)
{
    StartWith(c_ladder, {});
    // The distance goal is the bronze goal of the first rung, 100, and the coin goal that of the
    // second, 10. Both tokens are there as soon as the ladder has started; no event has to be made
    // current.
    EXPECT_EQ(priced.tokens["[TUT_DIST_GOAL]"], "100");
    EXPECT_EQ(priced.tokens["[TUT_COIN_GOAL]"], "10");
    Stop();
    // One rung: both goals are its own.
    priced.tokens.clear();
    StartWith(R"({"events230": {"a": {"name": "Only", "bronze": 7}}})", {});
    EXPECT_EQ(priced.tokens["[TUT_DIST_GOAL]"], "7");
    EXPECT_EQ(priced.tokens["[TUT_COIN_GOAL]"], "7");
}

// Making an event current writes its panel, so there is no separate refresh call. With a best of
// 750 against 250, 750 and 1500, only the gold test "best below goal" holds: the award stays at
// silver and the next score is 1500. The goals are grouped texts, while BestScore and NextScore
// are plain numbers.
TEST_F(DailyEventScreenTest, ThePanelOfAnEventRun)
{
    StartWith(c_ladder, c_upToTieIn);
    ladder.SetCurrentEvent("e05");
    const Json::Value expected = Parse(R"({
      "EventName": "Wraith Warden", "EventDescription": "Warden Hunt_desc",
      "BronzeGoal": "250", "SilverGoal": "750", "GoldGoal": "1,500",
      "BestScore": 750, "NextScore": 1500, "MedalAward": "YouEarnedSilver",
      "isGold": false, "isSilver": true, "isBronze": false,
      "MedalTexture": "medal_silver.png", "NextMedalTexture": "medal_gold.png",
      "MedalColour": "192,192,192,255", "NextMedalColour": "225,215,0,255",
      "EventIcon": "icon_score_metre.png", "EventBadge": "icon_event_wraithwarden1.png",
      "EventButtonMedalScale": "0.75,0.75,1", "HasMedals": true, "HasIcon": true, "LocaliseEvent": true,
      "isEvent": true, "EventUnlocked": true, "BannerTextPos": "-168,0,0", "BannerIconPos": "154,-11,0",
      "ThisSprintText": "this run", "costsEnergy": true, "isClassic": false, "WeaponChoice": true,
      "EventType": "high score", "TimeRemaining": "00:00:00",
      "bronzeTextTint": "107,103,74,255", "bronzeCapsuleTint": "173,169,140,255", "hasBronze": true,
      "silverTextTint": "107,103,74,255", "silverCapsuleTint": "173,169,140,255", "hasSilver": true,
      "goldTextTint": "0,0,0,255", "goldCapsuleTint": "231,223,177,255", "hasGold": false
    })");
    // The comparison covers every key of the source, so a key added to RefreshDataSource has to be
    // added here too. The time reads zero because the event's end lies in the past and a negative
    // remainder is clamped.
    EXPECT_EQ(SourceData("DailyEvent"), expected) << SourceData("DailyEvent").toStyledString();
    // The tie-in event also writes outside its own panel, into the character screen's source. The
    // match is on the shown name, so a display name given to e05 would decide it instead of the
    // name.
    EXPECT_EQ(SourceData("CharLevel")["torsoImage2"], "profile_torso_harrowby");
    ExpectNoOpenHandles();
}

// The free-gems event bends several of the panel's rules. The next score is the player's
// gemsCreated, 17, where the goals alone would give 20. That 17 is also what picks the next medal:
// it is past 10 but short of 20, so both medal colours are bronze. The medal picture is replaced
// by the event's badge, but isBronze still follows the best score of 12.
TEST_F(DailyEventScreenTest, ThePanelOfTheFreeGemsEvent)
{
    StartWith(c_ladder, {{"e01.hs", 100}, {"e02.hs", 12}});
    // Set before the event becomes current, because the attribute is read at the moment the panel
    // is written.
    database.setAttr("gemsCreated", 17);
    ladder.SetCurrentEvent("e02");
    const Json::Value expected = Parse(R"({
      "EventName": "Free Gems", "EventDescription": "Free Gems_desc",
      "BronzeGoal": "10", "SilverGoal": "20", "GoldGoal": "30",
      "BestScore": 12, "NextScore": 17, "MedalAward": "YouEarnedBronze",
      "isGold": false, "isSilver": false, "isBronze": true,
      "MedalTexture": "icon_event_free-gems.png", "NextMedalTexture": "medal_bronze.png",
      "MedalColour": "205,133,63,255", "NextMedalColour": "205,133,63,255",
      "EventIcon": "icon_score_bomb.png", "EventBadge": "icon_event_free-gems.png",
      "EventButtonMedalScale": "0.67,0.67,1", "HasMedals": false, "HasIcon": true, "LocaliseEvent": true,
      "isEvent": true, "EventUnlocked": true, "BannerTextPos": "-98,0,0", "BannerIconPos": "234,-11,0",
      "ThisSprintText": "TOTAL", "costsEnergy": false, "isClassic": false, "WeaponChoice": false,
      "EventType": "high score", "TimeRemaining": "00:00:00",
      "bronzeTextTint": "107,103,74,255", "bronzeCapsuleTint": "173,169,140,255", "hasBronze": true,
      "silverTextTint": "0,0,0,255", "silverCapsuleTint": "231,223,177,255", "hasSilver": false,
      "goldTextTint": "0,0,0,255", "goldCapsuleTint": "231,223,177,255", "hasGold": false
    })");
    EXPECT_EQ(SourceData("DailyEvent"), expected) << SourceData("DailyEvent").toStyledString();
    // Only the tie-in event writes the torso image; for other events the key is not touched at
    // all.
    EXPECT_TRUE(SourceData("CharLevel")["torsoImage2"].isNull());
}

// The classic run writes ten keys into the same source as the event panel and does not clear it
// first. The exact match therefore holds only on a source no event panel has been written to;
// after an event run, keys such as BestScore and TimeRemaining would keep their old values.
TEST_F(DailyEventScreenTest, ThePanelOfTheClassicRun)
{
    StartWith(c_ladder, {});
    database.setAttr("maxDistRanClassic", 1234567);
    ladder.RefreshDataSourceClassic();
    const Json::Value expected = Parse(R"({
      "highScore": "1,234,567", "isEvent": false, "costsEnergy": false, "isClassic": true,
      "EventName": "arcade_mode", "EventDescription": "Mind the Gap_desc", "EventIcon": "icon_score_metre.png",
      "EventBadge": "icon_event_classic-sprint.png", "WeaponChoice": true, "HasMedals": false
    })");
    EXPECT_EQ(SourceData("DailyEvent"), expected) << SourceData("DailyEvent").toStyledString();
}

TEST_F(DailyEventScreenTest, TheAwardAndNextScoreFollowTheCurrentGoals)
{
    // Goals 250, 750, 1500; a score on a goal has reached it.
    struct Case
    {
        int best;
        const char* award;
        int next;
        const char* medal;
    };
    // The award is settled from gold down to bronze, and the last goal the score falls short of
    // wins. For 249 all three tests hold, so the result ends as no award with 250 next. For 1500
    // none holds, which leaves the starting values: gold, and 0 for no further goal.
    const Case cases[] = {
        {0, "", 250, ""},
        {249, "", 250, ""},
        {250, "YouEarnedBronze", 750, "medal_bronze.png"},
        {1499, "YouEarnedSilver", 1500, "medal_silver.png"},
        {1500, "YouEarnedGold", 0, "medal_gold.png"},
    };
    StartWith(c_ladder, c_upToTieIn);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.best);
        // The score is put straight on the entry, so the panel is stale until SetCurrentEvent
        // writes it again.
        ladder.FindEvent("e05")->bestScore = c.best;
        ladder.SetCurrentEvent("e05");
        EXPECT_EQ(SourceData("DailyEvent")["MedalAward"], c.award);
        EXPECT_EQ(SourceData("DailyEvent")["NextScore"], c.next);
        EXPECT_EQ(SourceData("DailyEvent")["MedalTexture"], c.medal);
        EXPECT_EQ(SourceData("DailyEvent")["hasBronze"], c.best >= 250);
    }
    // No entry for the current key: the best is the player's attribute, the names are empty.
    ladder.Events().clear();
    database.setAttr("maxDistRan", 800);
    ladder.RefreshDataSource();
    EXPECT_EQ(SourceData("DailyEvent")["BestScore"], 800);
    EXPECT_EQ(SourceData("DailyEvent")["MedalAward"], "YouEarnedSilver");
    EXPECT_EQ(SourceData("DailyEvent")["EventName"], "");
    EXPECT_EQ(SourceData("DailyEvent")["EventIcon"], "");
    // A missing entry by itself would allow the choice. It is refused because an empty ladder has
    // no unlocked rung above index 3.
    EXPECT_EQ(SourceData("DailyEvent")["WeaponChoice"], false);
}

TEST_F(DailyEventScreenTest, EnergyAndTheWeaponChoiceOpenAfterTheTutorialRungs)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::string, int>> stored;
        const char* current;
        bool costsEnergy;
        bool weaponChoice;
    };
    // The energy cost depends only on the highest unlocked rung, the weapon choice on that rung
    // and on the current entry. The second row shows this: e01 forces no weapon, yet the choice
    // stays closed because 3 is not above 3. The last row has the rung but is held back by e04's
    // forced weapon.
    const Case cases[] = {
        // e04 (index 3) forces a weapon; e05 (index 4) does not.
        {"highest 3, forcing", {{"e01.hs", 100}, {"e02.hs", 10}, {"e03.l", 1}}, "e04", false, false},
        {"highest 3, free", {{"e01.hs", 100}, {"e02.hs", 10}, {"e03.l", 1}}, "e01", false, false},
        {"highest 4, free", c_upToIndex4, "e05", true, true},
        {"highest 4, forcing", c_upToIndex4, "e04", true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StartWith(c_ladder, c.stored);
        ladder.SetCurrentEvent(c.current);
        EXPECT_EQ(SourceData("DailyEvent")["costsEnergy"], c.costsEnergy);
        EXPECT_EQ(SourceData("DailyEvent")["WeaponChoice"], c.weaponChoice);
        Stop();
    }
}

TEST_F(DailyEventScreenTest, SettingsTextsThatWouldLeaveTheirMountShowNoImage)
{
    struct Case
    {
        const char* name;
        bool shown;
    };
    // The rule looks at where a path ends up, not just at how it starts: "a/../../logo" goes down
    // one folder and up two, so it leaves the mount although it begins inside it. Plain subfolders
    // such as "art/logo.png" stay allowed.
    const Case cases[] = {
        {"medal_gold.png", true}, {"art/logo.png", true},     {"../logo.png", false},
        {"/etc/logo.png", false}, {"C:logo.png", false},      {"http://host/logo.png", false},
        {"a/../../logo", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The settings are built as a JSON value and then turned into text, so the names under
        // test need no escaping by hand.
        Json::Value settings;
        Json::Value& entry = settings["events230"]["a"];
        entry["name"] = "Big Run";
        entry["promoLogo"] = c.name;
        entry["eventIcon"] = c.name;
        entry["medalSprite"] = c.name;
        settings["events230"]["b"]["reward"] = c.name;
        StartWith(settings.toStyledString(), {});
        ladder.SetCurrentEvent("a");
        // UpdateEventList loads the event data only while the ladder is empty. Here it is already
        // filled, so the test asks for the data itself.
        ladder.UpdateEventData(false);
        ladder.UpdateEventList();
        const Json::Value& list = SourceData("EventData")["List"];
        const std::string expected = c.shown ? c.name : "";
        EXPECT_EQ(list[0u]["promoLogo"], expected);
        // The extension is added to the reward before the path is checked, so "medal_gold.png"
        // becomes "medal_gold.png.png". A refused reward gives an empty text, not a lone ".png".
        EXPECT_EQ(list[1u]["rewardIcon"], c.shown ? expected + ".png" : "");
        EXPECT_EQ(ladder.GetEventIcon(), expected);
        EXPECT_EQ(ladder.GetMedalSprite(), expected);
        Stop();
    }
}

TEST(DailyEventImages, BadgesByNameAndKey)
{
    struct Case
    {
        const char* name;
        const char* badge;
    };
    // Rules by name match exactly: "get coins" has its own badge, while "Get Coins" falls back to
    // the built name, in lower case with a dash for the space. Rules by key match any name that
    // shortens to the same key, as "Weapon Test" does to "WeTe". The path check comes after the
    // rules, on the finished file name.
    const Case cases[] = {
        {"Big Run", "icon_event_big-run.png"},
        {"Wraith Warden", "icon_event_wraithwarden1.png"},
        // Another name with the tie-in's key.
        {"Wrong Way", "icon_event_wraithwarden1.png"},
        {"Free Gems", "icon_event_free-gems.png"},
        {"get coins", "icon_event_coin-sprint.png"},
        {"Get Coins", "icon_event_get-coins.png"},
        {"kill monsters", "icon_event_monster-mash.png"},
        {"first sprint", "icon_event_run-rufus-run.png"},
        {"classic sprint", "icon_event_classic-sprint.png"},
        {"Weapon Test", "icon_event_smg.png"},
        {"GameHunter2", "icon_event_yeti-spaghetti.png"},
        {"bomb_sprint", "icon_event_zestrel1.png"},
        {"blade_of_glory", "icon_event_zestrel2.png"},
        {"enter_the_zestrel", "icon_event_zestrel1.png"},
        {"bombs_away", "icon_event_zestrel3.png"},
        {"high_explosives", "icon_event_zestrel3.png"},
        {"", "icon_event_.png"},
        // A name from the settings that would climb out of the art's mount shows no badge.
        {"/../../etc/passwd", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DailyEventManager::GetBadgeIconForEvent(c.name), c.badge) << c.name;
}

TEST(DailyEventImages, ScoreUnitsByAttribute)
{
    struct Case
    {
        const char* attr;
        bool bombs;
        const char* icon;
    };
    // The attribute is looked at first, and the bomb flag counts only when no attribute matches.
    // So maxDistRan keeps the metre icon with the flag set, while monsterKills turns from skull to
    // bomb with it.
    const Case cases[] = {
        {"maxDistRan", true, "icon_score_metre.png"},    {"distOnHog", false, "icon_score_metre.png"},
        {"highFives", false, "icon_score_highfive.png"}, {"maxHighFives", true, "icon_score_highfive.png"},
        {"shardsCollected", true, "icon_score_shard.png"}, {"tuteCoins", false, "icon_score_dollars.png"},
        {"monsterKills", true, "icon_score_bomb.png"},   {"monsterKills", false, "icon_score_skull.png"},
    };
    for (const Case& c : cases)
    {
        DailyEvent entry;
        entry.attr = c.attr;
        entry.tracksBombs = c.bombs;
        EXPECT_EQ(DailyEventManager::GetEventIcon(&entry), c.icon) << c.attr << " " << c.bombs;
    }
}

TEST_F(DailyEventScreenTest, MedalsByScoreAgainstTheCurrentGoals)
{
    StartWith(c_ladder, c_upToTieIn);
    ladder.SetCurrentEvent("e05");
    // A score on a goal counts as reaching it, and a negative score is simply below them all. The
    // last score is wider than 32 bits: were it cut down to an int on the way, it would become 0
    // and lose its gold medal.
    const std::pair<int64_t, int> cases[] = {{-1, 0}, {249, 0}, {250, 1}, {750, 2}, {1500, 3}, {int64_t{1} << 40, 3}};
    for (const auto& [score, medal] : cases)
        EXPECT_EQ(ladder.MedalForScore(score), medal) << score;
    // A gold goal of 0 gives no medal at all.
    Stop();
    StartWith(R"({"events230": {"z": {"name": "Zero", "bronze": 0, "silver": 0, "gold": 0}}})", {});
    ladder.SetCurrentEvent("z");
    EXPECT_EQ(ladder.MedalForScore(100), 0);
    EXPECT_EQ(SourceData("DailyEvent")["MedalTexture"], "");
    EXPECT_EQ(SourceData("DailyEvent")["MedalColour"], "0,0,0,255");
    // The award text does not use the medal rule. It only asks whether the best score is below
    // each goal, and no goal of 0 is above a best of 0, so the starting value stays although there
    // is no medal and no medal picture.
    EXPECT_EQ(SourceData("DailyEvent")["MedalAward"], "YouEarnedGold");
}

TEST(DailyEventPanel, TheLayoutFollowsTheLeaderboardPlace)
{
    struct Case
    {
        int position;
        bool showLeaderBoards;
        bool showNextMedal;
        bool showBest;
        const char* left;
        const char* text;
        const char* first;
        const char* second;
    };
    // Two panes need the board plus something beside it, either the best score or the next medal.
    // At place 1 without a next medal the board stands alone and centred; with one it moves aside.
    // At place 7 the best score comes in and forces two panes. In the last row the place still
    // picks the podium layout, though the board is off.
    const Case cases[] = {
        {0, true, false, true, "-160,-45,0", "0,-500,0", "0,-10,0", "0,50,0"},
        {1, true, false, false, "0,-60,0", "0,-50,0", "0,-10,0", "0,50,0"},
        {1, true, true, false, "-160,-45,0", "0,-50,0", "0,-10,0", "0,50,0"},
        {2, true, false, false, "0,-60,0", "0,10,0", "0,-50,0", "0,50,0"},
        {3, true, false, false, "0,-60,0", "0,70,0", "0,-50,0", "0,10,0"},
        {7, true, false, true, "-160,-45,0", "0,-500,0", "0,-10,0", "0,50,0"},
        // Without the board the best score shows in one centred pane.
        {2, false, true, true, "0,-60,0", "0,10,0", "0,-50,0", "0,50,0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.position << " " << c.showLeaderBoards << " " << c.showNextMedal);
        // The source belongs to a manager shared by the whole process, so each case starts by
        // dropping what the previous one wrote.
        Plinth::Lattice::DataSourceManager::GetInstance().Destroy();
        Json::Value flags;
        flags["showLeaderBoards"] = c.showLeaderBoards;
        flags["showNextMedal"] = c.showNextMedal;
        // UpdatePlayerPosition reads these two flags from the very source it writes to, so they
        // must be there before the call. A flag that is absent or not a boolean counts as false.
        Plinth::Lattice::DataSourceManager::GetInstance().GetSource("DailyEvent")->SetData(flags);
        DailyEventManager::UpdatePlayerPosition(c.position);
        const Json::Value& data = SourceData("DailyEvent");
        EXPECT_EQ(data["showBestScore"], c.showBest);
        EXPECT_EQ(data["leftPanePos"], c.left);
        // Both pane positions follow from the same two-pane decision, so the right one can be
        // derived from the left and the table need not carry it.
        EXPECT_EQ(data["rightPanePos"], std::string(c.left) == "0,-60,0" ? "0,0,0" : "150,0,0");
        EXPECT_EQ(data["LeaderBoardTextPos"], c.text);
        EXPECT_EQ(data["LeaderBoardPos1"], c.first);
        EXPECT_EQ(data["LeaderBoardPos2"], c.second);
    }
    Plinth::Lattice::DataSourceManager::GetInstance().Destroy();
}

TEST_F(DailyEventScreenTest, TheRemainingTimeIsHoursMinutesAndSeconds)
{
    StartWith(c_ladder, {});
    const int64_t now = static_cast<int64_t>(clock->now);
    struct Case
    {
        int64_t remaining;
        const char* text;
    };
    // The event ends at time 0 in this version: the shift alone moves the end into the future.
    const Case cases[] = {
        {0, "00:00:00"}, {-5, "00:00:00"}, {59, "00:00:59"}, {90061, "25:01:01"}, {360000, "100:00:00"}};
    for (const Case& c : cases)
    {
        // With the end at 0, the time left is minus the shifted clock. For 59 the shift is -now -
        // 59, the shifted clock reads -59, and 59 seconds remain. The shift is an int, so the
        // fixture's clock plus the remainder has to fit in one.
        ladder.SetTimeShift(static_cast<int>(-now - c.remaining));
        ladder.UpdateTimeRemainingDisplayString();
        EXPECT_EQ(SourceData("DailyEvent")["TimeRemaining"], c.text) << c.remaining;
    }
}

// The notification tests translate through the built string table.
class DailyEventNotificationTest : public DailyEventScreenTest
{
protected:
    // The base fixture is set up first and the string table is handed over last, once it is
    // loaded. If loading fails, the assertion ends the set-up and the test body does not run.
    void SetUp() override
    {
        DailyEventScreenTest::SetUp();
        m_strings.Initialise(GRAVE_RUNNER_ARCHIVE_STAGE_DIR, true);
        ASSERT_TRUE(
            m_table.Load("StringTables/translations.str", Plinth::IFileSystemReference{&m_strings, 0}, "en", "en"));
        services.SetStringTable(&m_table);
    }
    void TearDown() override
    {
        // The services outlive this class's string table and hold only a pointer to it, so the
        // pointer is taken back before anything is torn down.
        services.SetStringTable(nullptr);
        DailyEventScreenTest::TearDown();
    }
    // Starts the ladder with the notification provider, which the third argument asks for, and
    // then gives it the services that translate the texts.
    void StartNotifying(const std::string& settings, const std::vector<std::pair<std::string, int>>& stored)
    {
        StartWith(settings, stored, true);
        ladder.SetGameServices(&services);
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        for (const Plinth::LocalNotificationData& data : notified->scheduled)
            out.push_back(data.m_body);
        return out;
    }
    // Expected texts are looked up in the same table the ladder uses, so rewording a translation
    // does not break these tests as long as its placeholders remain.
    std::string Translated(const char* key) const { return services.Translate(key); }

private:
    // The table is loaded through a reference to this file system, so it is declared first and
    // thus destroyed last.
    Plinth::FileSystem_Direct m_strings;
    Plinth::StringTable m_table;
};

// Fills in the first occurrence of a placeholder only. A text without it comes back unchanged and
// without complaint, so a caller that relies on the placeholder has to check for it separately.
std::string Replace(std::string text, const char* placeholder, const std::string& value)
{
    const size_t at = text.find(placeholder);
    return at == std::string::npos ? text : text.replace(at, std::strlen(placeholder), value);
}

TEST_F(DailyEventNotificationTest, EachRetentionEntryIsScheduledWithItsDelayAndWording)
{
    // e01 at 480 of a silver goal 500 (0.96) is near silver; nothing else is near a medal.
    StartNotifying(c_ladder, {{"e01.hs", 480}});
    ladder.ScheduleLocalNotification();
    ASSERT_EQ(notified->scheduled.size(), 3u);
    const std::string basic = Translated("NotifyRetainBasic");
    const std::string medal = Translated("NotifyRetainMedal");
    // Without these checks, a translation that lost its placeholder would make the expected and
    // the scheduled text agree with no name or medal in either.
    ASSERT_NE(basic.find("[EVENT]"), std::string::npos);
    ASSERT_NE(medal.find("[MEDAL]"), std::string::npos);
    // The last event name shown is the last unlocked entry's that has one.
    const std::string expectedMedal =
        Replace(Replace(Replace(medal, "[EVENT]", Translated("Run Rufus Run")), "[X]", "20"), "[MEDAL]",
                Translated("Silver"));
    // The order is that of the settings' entries. The first gets the basic text although e01 is
    // already near silver, since the first call-back does not nudge. The second carries gems,
    // which selects the reward text. The third names e01 and the 20 points it lacks, 500 - 480.
    EXPECT_THAT(Texts(), testing::ElementsAre(Replace(basic, "[EVENT]", Translated("Free Gems")),
                                              Replace(Translated("NotifyRetainReward"), "[X]", "5"), expectedMedal));
    for (const char* text : {"*", "[EVENT]", "[X]", "[MEDAL]"})
        EXPECT_THAT(Texts(), testing::Each(testing::Not(testing::HasSubstr(text)))) << text;
    // The settings give the delays in hours, the service takes seconds.
    const int delays[] = {4 * 3600, 24 * 3600, 48 * 3600};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(notified->scheduled[i].m_delaySeconds, delays[i]);
        EXPECT_EQ(notified->scheduled[i].m_identifier, "dailyevent");
        // The action title is the one entry.
        EXPECT_EQ(notified->scheduled[i].m_userData,
                  (std::map<int, Plinth::AsciiString>{{0, Plinth::AsciiString("Hooray!")}}));
    }
}

TEST_F(DailyEventNotificationTest, OnlyScoresJustShortOfAGoalAreNudged)
{
    const char* const settings = R"({"events230": {
        "a": {"name": "Hog Wild", "bronze": 10, "silver": 100, "gold": 200},
        "b": {"name": "Shard Hunt", "bronze": -5, "silver": 0, "gold": -1}},
      "notifications": {"1": {"t": 1}, "2": {"t": 2}}})";
    struct Case
    {
        int best;
        const char* medal; // null: the basic text
        int missing;
    };
    // A nudge needs a ratio above 0.9 and below 1 to some goal. 95 of 100 qualifies with 5
    // missing, and 181 of 200 is 0.905 with 19 missing. A best of 100 has reached silver and is
    // only half way to gold, so it gets the basic text.
    const Case cases[] = {
        {95, "Silver", 5},
        // A ratio of exactly 0.9, or the goal itself, is no nudge.
        {90, nullptr, 0},
        {100, nullptr, 0},
        {181, "Gold", 19},
        {200, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.best);
        // "b" is unlocked with goals of 0 and below: it never divides into a candidate.
        StartNotifying(settings, {{"a.hs", c.best}, {"b.l", 1}, {"b.hs", 1}});
        ladder.ScheduleLocalNotification();
        ASSERT_EQ(notified->scheduled.size(), 2u);
        // The two texts name different events: the basic one the last unlocked entry with a name,
        // "Shard Hunt", the medal one the entry that is close to its goal, "Hog Wild".
        const std::string expected =
            c.medal == nullptr
                ? Replace(Translated("NotifyRetainBasic"), "[EVENT]", Translated("Shard Hunt"))
                : Replace(Replace(Replace(Translated("NotifyRetainMedal"), "[EVENT]", Translated("Hog Wild")), "[X]",
                                  std::to_string(c.missing)),
                          "[MEDAL]", Translated(c.medal));
        // The first call-back never nudges.
        EXPECT_EQ(notified->scheduled[0].m_body,
                  Replace(Translated("NotifyRetainBasic"), "[EVENT]", Translated("Shard Hunt")));
        EXPECT_EQ(notified->scheduled[1].m_body, expected);
        Stop();
    }
}

TEST_F(DailyEventNotificationTest, FarDelaysAndMissingServicesAreHandled)
{
    // A remote delay of a million hours is scheduled as far ahead as the record holds, not wrapped.
    StartNotifying(R"({"notifications": {"1": {"t": 1000000, "gems": 3}}})", {});
    ladder.ScheduleLocalNotification();
    ASSERT_EQ(notified->scheduled.size(), 1u);
    // A million hours are 3,600,000,000 seconds, more than the 2,147,483,647 an int can hold, so
    // the product has to be limited before it is stored.
    EXPECT_EQ(notified->scheduled[0].m_delaySeconds, std::numeric_limits<int>::max());
    // No ladder: the basic text names no event.
    Stop();
    StartNotifying(R"({"notifications": {"1": {"t": 2}}})", {});
    ladder.ScheduleLocalNotification();
    ASSERT_EQ(notified->scheduled.size(), 1u);
    EXPECT_EQ(notified->scheduled[0].m_body, Replace(Translated("NotifyRetainBasic"), "[EVENT]", ""));
    // Without the notification provider nothing is scheduled, and nothing fails.
    Stop();
    StartWith(c_ladder, {});
    // There is no recorded schedule to look at here; the test passes if the call simply returns.
    ladder.ScheduleLocalNotification();
}
} // namespace
