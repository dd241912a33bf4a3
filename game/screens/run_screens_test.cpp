// The run's screens: the in-game screen's rules, the HUD's weapon read-out and the achievement toast,
// over the real hero and level with no screen loaded (the screen's content has its own contract).

#include "game/screens/achievement_notification.h"
#include "game/screens/hud.h"
#include "game/screens/in_game_screen.h"

#include "engine/ui/core/data_source.h"
#include "game/core/logical_window.h"
#include "game/core/settings.h"
#include "game/run/actors/player_test_support.h"
#include "game/run/level.h"

#include <gtest/gtest.h>

#include <json/value.h>

#include <string>
#include <vector>

// Sets the level's flags directly, so a test can stand in a transition or at a tutorial step
// without playing a run up to it.
class LevelTestAccess
{
public:
    static void SetTransitioning(Level& level, bool on) { level.m_transitioning = on; }
    static void SetTutorial(Level& level, bool jumped, bool fired)
    {
        level.m_tutorial = true;
        level.m_tutorialJumped = jumped;
        level.m_tutorialFired = fired;
    }
};

namespace
{
using namespace Plinth;

// Hands back a copy of the "InGame" source, a snapshot: a test calls it again after each step
// whose effect it checks. Indexing a missing name adds a null to the copy and leaves the source as
// it was.
Json::Value InGame()
{
    return Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("InGame"))->GetData();
}

// The source belongs to a singleton and outlives a test, so values left by an earlier test or case
// could otherwise pass for new ones, or break a check that a name is missing.
void ClearInGame()
{
    Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("InGame"))->SetData(Json::Value(Json::objectValue));
}

// --- In-game screen -------------------------------------------------------------------------------

TEST(InGameScreenRules, HeartsShowArmourAboveTheMaximumComparedSigned)
{
    struct Case
    {
        int maximum;
        int life;
        const char* pictures[4];
    };
    // The pictures fit armour starting at heart (2 × maximum − life) / 10. With 30 and 40 that is
    // 20 / 10, so hearts 2 and 3; with 30 and 30 it is heart 3; with 30 and 10 it is 5, past the
    // four tested. With 30 and 61 the difference is −1, which a signed comparison puts below heart
    // 0, so all four are armour.
    const Case cases[] = {
        // 30 with 40: one armour heart, on heart 2.
        {30, 40, {"heart_sml.jpg", "heart_sml.jpg", "heart_sml_armour.png", "heart_sml_armour.png"}},
        {30, 30, {"heart_sml.jpg", "heart_sml.jpg", "heart_sml.jpg", "heart_sml_armour.png"}},
        {30, 10, {"heart_sml.jpg", "heart_sml.jpg", "heart_sml.jpg", "heart_sml.jpg"}},
        // More than twice the maximum: every heart is armour (the unsigned test showed none).
        {30, 70, {"heart_sml_armour.png", "heart_sml_armour.png", "heart_sml_armour.png", "heart_sml_armour.png"}},
        {30, 61, {"heart_sml_armour.png", "heart_sml_armour.png", "heart_sml_armour.png", "heart_sml_armour.png"}},
    };
    for (const Case& c : cases)
    {
        for (int i = 0; i < 4; ++i)
            EXPECT_STREQ(InGameScreen::HeartPicture(i, c.maximum, c.life), c.pictures[i])
                << c.maximum << " with " << c.life << ", heart " << i;
    }
}

TEST(InGameScreenRules, PipsFollowTheMaximum)
{
    PlayerTest::HeroRig rig;
    InGameScreen screen(*rig.level);
    struct Case
    {
        int maximum;
        int enabled;
        int entries;
    };
    // Below 10 no pip; each 10 one more; above 100 the entries go on past the ten pips.
    const Case cases[] = {{0, 0, 10}, {9, 0, 10}, {10, 1, 10}, {35, 3, 10}, {100, 10, 10}, {120, 12, 12}};
    // For 35, 35 / 10 enables three pips and the list stays at ten entries; for 120, 120 / 10
    // enables twelve, and the list grows to twelve.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.maximum);
        ClearInGame();
        // Both numbers carry the maximum, so the cases pin the pips for equal values only.
        screen.UpdatePips(rig.game, c.maximum, c.maximum);
        const Json::Value pips = InGame()["Pips"];
        ASSERT_TRUE(pips.isArray());
        // A wrong size has to end the test here: reading past the end of a const array gives null,
        // which reads as false, so missing pips would pass for disabled ones.
        ASSERT_EQ(static_cast<int>(pips.size()), c.entries);
        for (int i = 0; i < c.entries; ++i)
            EXPECT_EQ(pips[i]["IsEnabled"].asBool(), i < c.enabled) << i;
    }
}

TEST(InGameScreenRules, OnlyTheHighestMedalNotYetHeldToastsAndNoneDuringATransition)
{
    PlayerTest::HeroRig rig;
    InGameScreen screen(*rig.level);
    ClearInGame();
    rig.game.m_bronzeHeld = rig.game.m_silverHeld = rig.game.m_goldHeld = false;

    // Below bronze, then straight past gold: gold alone toasts, and bronze and silver never do.
    screen.MedalToasts(rig.game, 50, 100, 200, 300);
    EXPECT_FALSE(InGame().isMember("ToastMedalNew"));
    screen.MedalToasts(rig.game, 350, 100, 200, 300);
    EXPECT_EQ(InGame()["ToastMedalNew"].asString(), "medal_gold.png");
    EXPECT_EQ(InGame()["ToastMedalPrevious"].asString(), "");
    EXPECT_TRUE(rig.game.m_goldHeld);
    EXPECT_FALSE(rig.game.m_silverHeld);
    EXPECT_FALSE(rig.game.m_bronzeHeld);
    // Gold is held by now, so a higher score changes neither picture, and bronze and silver, still
    // not held, do not toast late.
    screen.MedalToasts(rig.game, 400, 100, 200, 300);
    EXPECT_EQ(InGame()["ToastMedalNew"].asString(), "medal_gold.png");
    EXPECT_EQ(InGame()["ToastMedalPrevious"].asString(), "");

    // A best above gold from earlier runs never toasts.
    ClearInGame();
    rig.game.m_bronzeHeld = rig.game.m_silverHeld = rig.game.m_goldHeld = true;
    // The scores land past bronze, past silver and past gold in turn; with all three medals held
    // already, none of them is new.
    for (int score : {150, 250, 350})
        screen.MedalToasts(rig.game, score, 100, 200, 300);
    EXPECT_FALSE(InGame().isMember("ToastMedalNew"));

    // During a transition the toast waits for the first frame after it; the toasts shift.
    ClearInGame();
    rig.game.m_bronzeHeld = rig.game.m_silverHeld = rig.game.m_goldHeld = false;
    screen.MedalToasts(rig.game, 150, 100, 200, 300);
    EXPECT_EQ(InGame()["ToastMedalNew"].asString(), "medal_bronze.png");
    LevelTestAccess::SetTransitioning(*rig.level, true);
    // 250 passes silver, but the call must leave the held flag alone as well as the pictures: a
    // silver already marked as held would not toast after the transition.
    screen.MedalToasts(rig.game, 250, 100, 200, 300);
    EXPECT_EQ(InGame()["ToastMedalNew"].asString(), "medal_bronze.png");
    EXPECT_FALSE(rig.game.m_silverHeld);
    LevelTestAccess::SetTransitioning(*rig.level, false);
    screen.MedalToasts(rig.game, 250, 100, 200, 300);
    EXPECT_EQ(InGame()["ToastMedalNew"].asString(), "medal_silver.png");
    EXPECT_EQ(InGame()["ToastMedalPrevious"].asString(), "medal_bronze.png");
    EXPECT_TRUE(rig.game.m_silverHeld);
}

TEST(InGameScreenRules, TheBuyButtonQualifiesOnlyForWeaponsWithSpecialAmmunitionAndShowsOnceARun)
{
    PlayerTest::HeroRig rig;
    // The setting is static and shared with the other tests of the process, so it is saved here
    // and put back after the loop. The checks in between are EXPECTs, which carry on after a
    // failure; an ASSERT would return early and skip the restore.
    const float singleShot = Settings::SINGLE_SHOT;
    struct Case
    {
        int weapon;
        bool qualifies;
    };
    const Case cases[] = {{-1, false}, {0, false}, {1, true}, {2, true}, {3, false},
                          {4, true},   {5, false}, {6, true}, {7, true}, {8, true}};
    for (const Case& c : cases)
    {
        rig.game.GetServices().SetRunWeapon(c.weapon, false);
        Settings::SINGLE_SHOT = 0.0f;
        EXPECT_EQ(InGameScreen::RunWeaponQualifies(rig.game), c.qualifies) << c.weapon;
        // With single shot on, the answer is no even for the weapons the table marks as
        // qualifying.
        Settings::SINGLE_SHOT = 1.0f;
        EXPECT_FALSE(InGameScreen::RunWeaponQualifies(rig.game)) << c.weapon << " single shot";
    }
    Settings::SINGLE_SHOT = singleShot;

    // The loop leaves weapon 8, a qualifying one, as the run's weapon, and the setting has its
    // saved value back before the button is asked for.
    InGameScreen screen(*rig.level);
    EXPECT_FALSE(rig.level->IsAmmoButtonShown());
    screen.ShowBuyAmmoButton(rig.game);
    EXPECT_TRUE(rig.level->IsAmmoButtonShown());
    // Shown and bought are separate states: showing the button must not count as a purchase.
    EXPECT_FALSE(rig.level->IsAmmoBought());
}

TEST(InGameScreenRules, TheScoreLabelFollowsTheEventsStatistic)
{
    const float tracked = Settings::MONSTER_TYPE_TO_TRACK;
    const float bighead = Settings::BIGHEAD_PROBABILITY;
    const float forced = Settings::FORCE_BIGHEAD_TYPE;
    struct Case
    {
        const char* statistic;
        float tracked;
        float bighead;
        float forced;
        const char* label; // null: left as it is
    };
    // A tracked type of −1 leaves the label to the statistic alone; types 4, 5 and 6 name demons,
    // vampires and mummies. The special form of a tracked type's name appears when the big-head
    // probability is 100 or the forced type equals the tracked one: 5 forced with 5 tracked gives
    // flying vampires, 4 forced with 5 tracked plain vampires. Type 3 has no label here, hence the
    // null.
    const Case cases[] = {
        {"maxDistRan", -1, 0, -1, "DISTANCE"},
        {"maxKillsOneShot", -1, 0, -1, "SINGLE SHOT KILLS"},
        {"maxKills", -1, 0, -1, "MONSTERS KILLED"},
        {"specialKills", -1, 100, -1, "SPECIAL KILLS"},
        {"maxSpecialKills", 6, 0, -1, "MUMMIES KILLED"},
        {"maxKills", 6, 100, -1, "STINKY MUMMIES KILLED"},
        {"maxKills", 5, 0, 5, "FLYING VAMPIRES KILLED"},
        {"maxKills", 5, 0, 4, "VAMPIRES KILLED"},
        {"maxKills", 4, 0, -1, "DEMONS KILLED"},
        {"maxKills", 4, 100, -1, "FLAMING DEMONS KILLED"},
        {"maxKills", 3, 0, -1, nullptr},
        {"distOnHog", -1, 0, -1, "DISTANCE ON HOG"},
        {"highFives", -1, 0, -1, "HIGH FIVES"},
        {"maxHighFives", -1, 0, -1, "HIGH FIVES"},
        {"shardsCollected", -1, 0, -1, "GEM SHARDS"},
        {"tuteCoins", -1, 0, -1, "DISTANCE"},
        {"", -1, 0, -1, "DISTANCE"},
    };
    for (const Case& c : cases)
    {
        // The label depends on these three settings as well as on the statistic, so all of them
        // have to be in place before the call.
        Settings::MONSTER_TYPE_TO_TRACK = c.tracked;
        Settings::BIGHEAD_PROBABILITY = c.bighead;
        Settings::FORCE_BIGHEAD_TYPE = c.forced;
        const char* label = InGameScreen::ScoreTextFor(c.statistic);
        if (c.label == nullptr)
        {
            EXPECT_EQ(label, nullptr) << c.statistic;
        }
        else
        {
            EXPECT_STREQ(label, c.label) << c.statistic << " tracking " << c.tracked;
        }
    }
    Settings::MONSTER_TYPE_TO_TRACK = tracked;
    Settings::BIGHEAD_PROBABILITY = bighead;
    Settings::FORCE_BIGHEAD_TYPE = forced;
}

TEST(InGameScreenRules, TheTouchHalvesSwapUnderTheAlternateControls)
{
    PlayerTest::HeroRig rig;
    const float alternate = Settings::ALTERNATE_CONTROLS;
    struct Case
    {
        float alternate;
        const char* tab1Text;
        const char* tab1Texture;
    };
    for (const Case& c : {Case{0.0f, "TAP TO JUMP", "btn_jump.png"}, Case{1.0f, "TAP TO SHOOT", "btn_shoot.png"}})
    {
        Settings::ALTERNATE_CONTROLS = c.alternate;
        ClearInGame();
        // In the tutorial, with the jump done and the fire not: only the fire's half still teaches.
        LevelTestAccess::SetTutorial(*rig.level, true, false);
        rig.level->WriteTabHints(rig.game);
        const Json::Value data = InGame();
        // Setting 0 puts the jump on half 1 and the fire on half 2; setting 1 swaps them. As the
        // jump is done, the half still enabled is the fire's: half 2 under 0, half 1 under 1.
        const bool jumpIsTab1 = c.alternate == 0.0f;
        EXPECT_EQ(data["Tab1TutorialText"].asString(), c.tab1Text);
        EXPECT_EQ(data["Tab2TutorialText"].asString(), jumpIsTab1 ? "TAP TO SHOOT" : "TAP TO JUMP");
        EXPECT_EQ(data["Tab1ButtonTexture"].asString(), c.tab1Texture);
        EXPECT_EQ(data["Tab1TutorialEnabled"].asBool(), !jumpIsTab1);
        EXPECT_EQ(data["Tab2TutorialEnabled"].asBool(), jumpIsTab1);
        // The half still teaching holds its colour's alpha at 255.
        const std::string fireColour = data[jumpIsTab1 ? "Tab2ButtonColour" : "Tab1ButtonColour"].asString();
        // The alpha is the last of the comma-separated numbers; adding 2 steps over the comma and
        // the space after it, so "0, 255, 0, 255" would give "255".
        EXPECT_EQ(fireColour.substr(fireColour.rfind(',') + 2), "255");
    }
    Settings::ALTERNATE_CONTROLS = alternate;
}

// --- HUD --------------------------------------------------------------------------------------------

TEST(HUDWeapon, LowAmmunitionBlinksFastAtAnEighthSlowAtAQuarter)
{
    struct Case
    {
        int count;
        int period;
        int redFrames;
    };
    // Capacity 40: at 5 (an eighth) red 8 frames of 16; at 10 (a quarter) 16 of 32; at 11 never.
    for (const Case& c : {Case{5, 16, 8}, Case{10, 32, 16}, Case{11, 32, 0}, Case{0, 16, 8}})
    {
        // Counts the red frames over one whole period, so the share of red is pinned but not the
        // frame on which it starts. Both limits are inclusive: 40 / 8 = 5 still blinks fast and 40
        // / 4 = 10 still blinks slowly, while an empty weapon blinks like the fast case.
        int red = 0;
        for (int frame = 0; frame < c.period; ++frame)
            red += std::string(HUDElement_Weapon::CountColour(c.count, 40.0f, frame)) == "255, 0, 0, 255" ? 1 : 0;
        EXPECT_EQ(red, c.redFrames) << c.count;
    }
}

// Gives each weapon test its own rig, HUD and element over an emptied source. Members are built in
// the order they are declared and the element is constructed from the HUD, so the HUD has to stay
// above it.
class HUDWeaponRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ClearInGame();
        unlimited = Settings::UNLIMITED_AMMO;
        // Turned off so that the read-outs do not depend on what the setting held before the test.
        Settings::UNLIMITED_AMMO = 0.0f;
    }
    // Runs after a fatal failure too, so the setting is restored even when a test stops early.
    void TearDown() override { Settings::UNLIMITED_AMMO = unlimited; }

    // The element's frame after the hero's weapon became the type.
    Json::Value Frame(int type)
    {
        // Changes only the weapon in the hero's hands; the run's weapon is separate, and the tests
        // set it through SetRunWeapon first. The source is not cleared here, so a second frame in
        // the same test also proves that flags from the first one are rewritten.
        rig.hero->weapon.type = type;
        element.Update(rig.game);
        element.Draw(rig.game);
        return InGame()["HUD"];
    }

    PlayerTest::HeroRig rig;
    HUD hud;
    HUDElement_Weapon element{hud};
    float unlimited = 0.0f;
};

TEST_F(HUDWeaponRun, TheBeamShowsItsHeatAndItsLights)
{
    rig.game.GetServices().SetRunWeapon(7, false);
    // Overheated: the reload arc at 0 and no gauge.
    rig.hero->beamHeat = 100.0f;
    Json::Value out = Frame(7);
    EXPECT_TRUE(out["ShowReloadTimer"].asBool());
    EXPECT_FALSE(out["ShowTempGuage"].asBool());
    EXPECT_DOUBLE_EQ(out["ReloadTimerAngle"].asDouble(), 0.0);

    // At 50 with the upgrade: lights 1 to 4 full, 5 at 36, 6 and 7 dark, on the wide gauge.
    rig.hero->upgraded = true;
    rig.hero->beamHeat = 50.0f;
    // The same element draws again as the heat falls from 100 to 50, so the arc has to go off and
    // the gauge has to come on.
    out = Frame(7);
    EXPECT_FALSE(out["ShowReloadTimer"].asBool());
    EXPECT_TRUE(out["ShowTempGuage"].asBool());
    EXPECT_EQ(out["TempGaugeWidth"].asInt(), 120);
    EXPECT_EQ(out["QuasarPlate"].asString(), "ammo_hud_quasarpack_7.png");
    EXPECT_TRUE(out["ExtraLights"].asBool());
    // At this heat the lights are lit from the first one up. Lights 1 to 4 are green, 5 and 6
    // yellow and 7 red; the dark ones keep their colour, and only the fourth number, the alpha,
    // tells full (255) from faint (36) and dark (0).
    const char* lights[] = {"0, 255, 0, 255", "0, 255, 0, 255", "0, 255, 0, 255", "0, 255, 0, 255",
                            "255, 255, 0, 36", "255, 255, 0, 0", "255, 0, 0, 0"};
    // The index starts at 0 but the names start at Light1, so k = 4 checks "Light5Colour" against
    // the faint yellow.
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(out["Light" + std::to_string(k + 1) + "Colour"].asString(), lights[k]) << k + 1;
    EXPECT_EQ(out["QuasarTemp"].asString(), "0, 0, 0");
    EXPECT_EQ(out["AmmoCountIntColour"].asString(), "255, 255, 0, 255");
}

TEST_F(HUDWeaponRun, TheBladeShowsItsMeter)
{
    rig.game.GetServices().SetRunWeapon(8, false);
    rig.hero->comboMeter = rig.hero->GetMaxComboMeter() / 2;
    const Json::Value out = Frame(8);
    EXPECT_TRUE(out["SwordEnabled"].asBool());
    // The expected share is worked out from the stored meter instead of written as 0.5, so it
    // still holds if halving the maximum rounds. The casts make the division a floating-point one.
    EXPECT_NEAR(out["SwordPct"].asDouble(),
                static_cast<double>(rig.hero->comboMeter) / static_cast<double>(rig.hero->GetMaxComboMeter()), 1e-6);
    EXPECT_FALSE(out["SwordTabEnabled"].asBool());
}

TEST_F(HUDWeaponRun, TheBubbleShowsItsDistanceWhateverTheWeapon)
{
    rig.game.GetServices().SetRunWeapon(2, false);
    auto* bubble = new PlayerTest::FixedPowerup(1.0f);
    bubble->distance = 300.0f;
    // The list's SmartPtr holds the object, and the hero's bubble member set next refers to the
    // same one; the test keeps its own plain pointer only to fill it in.
    rig.hero->powerupVisuals.push_back(SmartPtr<PowerupVisual>(bubble));
    rig.hero->bubble = bubble;
    // The run's weapon stays 2 while the one in hand changes. Type 0 is the telling case: without
    // a bubble the shotgun writes no sprite name, yet here the metre icon and the distance must
    // appear.
    for (int type : {2, 0})
    {
        const Json::Value out = Frame(type);
        EXPECT_EQ(out["AmmoCountInt"].asInt(), 300) << type;
        EXPECT_TRUE(out["AmmoCountEnabled"].asBool()) << type;
        EXPECT_TRUE(out["AmmoCountSpriteEnabled"].asBool()) << type;
        EXPECT_EQ(out["AmmoCountSprite"].asString(), "icon_score_metre.png") << type;
    }
    // Cleared by hand, so that the hero no longer refers to the bubble when the rig is torn down
    // after the test.
    rig.hero->bubble = nullptr;
}

TEST_F(HUDWeaponRun, ABikeRunAndAShotgunRunShowNoReadOut)
{
    rig.game.GetServices().SetRunWeapon(5, false);
    Json::Value out = Frame(5);
    EXPECT_FALSE(out["AmmoCountEnabled"].asBool());
    EXPECT_FALSE(out["AmmoCountSpriteEnabled"].asBool());
    // This name must not be indexed on the same value beforehand: indexing a non-const Json::Value
    // creates a missing member as null, and isMember would then find it.
    EXPECT_FALSE(out.isMember("AmmoCountSprite"));

    // The shotgun writes only the first group: the counter, no sprite name, no arc.
    ClearInGame();
    // A new HUD and element, together with the emptied source, keep the bike's frame out of the
    // shotgun's result. Frame drives the fixture's own element, so its steps are written out here
    // for this one.
    HUD other;
    HUDElement_Weapon shotgun(other);
    rig.game.GetServices().SetRunWeapon(0, false);
    rig.hero->weapon.type = 0;
    shotgun.Update(rig.game);
    shotgun.Draw(rig.game);
    out = InGame()["HUD"];
    // A negative round count hides the counter; zero still shows it.
    EXPECT_EQ(out["AmmoCountEnabled"].asBool(), rig.hero->weapon.roundCount >= 0);
    EXPECT_FALSE(out.isMember("AmmoCountSprite"));
    EXPECT_FALSE(out["ShowReloadTimer"].asBool());
    // The first three characters pin the x place at −8 and leave the rest of the position open.
    EXPECT_EQ(out["AmmoPos"].asString().substr(0, 3), "-8,");
}

TEST(HUD, TheSwitchesGateUpdateAndDrawAndClearLeavesThem)
{
    // Counts calls through references to the test's own variables, because the HUD deletes the
    // element and the counts are still read after that. The variables are declared before the HUD,
    // so they also outlive it.
    struct Counting : HUDElement
    {
        Counting(HUD& hud, int& updates, int& draws, int& resets, int& deleted)
            : HUDElement(hud), updates(updates), draws(draws), resets(resets), deleted(deleted)
        {
        }
        ~Counting() override { ++deleted; }
        void Update(GameContext&) override { ++updates; }
        void Draw(GameContext&) override { ++draws; }
        void Reset() override { ++resets; }
        int& updates;
        int& draws;
        int& resets;
        int& deleted;
    };
    EconomyTest::TestGameContext game;
    int updates = 0, draws = 0, resets = 0, deleted = 0;
    HUD hud;
    // Emptied first, so that the counting element is the only one, whatever a new HUD may hold.
    hud.Clear();
    hud.Add(new Counting(hud, updates, draws, resets, deleted));
    hud.Update(game);
    hud.Draw(game);
    hud.Reset();
    // Both switches are off in a new HUD, so neither call reaches the element, while Reset does so
    // regardless of them.
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(draws, 0);
    EXPECT_EQ(resets, 1);
    hud.m_updateEnabled = true;
    hud.m_drawEnabled = true;
    hud.Update(game);
    hud.Draw(game);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(draws, 1);
    hud.Clear();
    // Add hands the element over: Clear deletes it, so the test must not.
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(hud.GetElementCount(), 0u);
    EXPECT_TRUE(hud.m_updateEnabled);
    EXPECT_TRUE(hud.m_drawEnabled);
}

// --- Toast --------------------------------------------------------------------------------------

TEST(AchievementToast, SlidesInShowsAndSlidesOutOnTheUpdateCount)
{
    g_logicalWindowSize = {480.0f, 320.0f};
    AchievementNotification::s_game = nullptr;
    EconomyTest::TestGameContext game;
    AchievementNotification toast("first blood", 10, SmartPtr<Texture2D>());
    // Half the window height of 320 puts the top edge at −160. Hidden is therefore −184, above the
    // edge, and shown is −147, below it; the way between them is 37, the same number as the HUD's
    // offset at update 50.
    const float hidden = -160.0f - 24.0f;
    const float shown = -160.0f + 13.0f;
    EXPECT_FLOAT_EQ(toast.GetY(), hidden);
    // Zero stands for "not yet", which works because the updates are counted from 1.
    int firstShown = 0, firstOut = 0, finished = 0;
    std::string lastOffset;
    // The bound keeps a toast that never ends from hanging the test: finished would stay 0 and
    // fail its check below.
    for (int update = 1; update <= 300 && finished == 0; ++update)
    {
        if (toast.Update(game))
        {
            // Leaving before the offset is read keeps the value of the update before this one, the
            // last on which the toast was still sliding.
            finished = update;
            break;
        }
        // Shown once the clock passes 0.2 s (the slide's last frame may already round to the shown
        // place), sliding out once it passes 2.9 s.
        if (firstShown == 0 && toast.GetTime() > 0.2f)
        {
            firstShown = update;
            EXPECT_FLOAT_EQ(toast.GetY(), shown);
        }
        if (firstOut == 0 && toast.GetTime() > 2.9f)
        {
            firstOut = update;
            // Smaller values lie higher, so being below the shown value means that the toast is
            // already on its way up and out.
            EXPECT_LT(toast.GetY(), shown);
        }
        lastOffset = InGame()["HUD"]["ToastOffset"].asString();
        if (update == 50)
        {
            // Down, out of the banner's way: the interface's y grows downwards.
            EXPECT_EQ(lastOffset, "0, 37, 0");
        }
    }
    // The counts fit a clock that moves 1/60 s with each update. Twelve updates make 0.2 s, so the
    // 13th is the first past it; 174 make 2.9 s, so the slide out shows at the 175th; 186 make 3.1
    // s, and the toast ends on the 187th.
    EXPECT_EQ(firstShown, 13);
    EXPECT_EQ(firstOut, 175);
    EXPECT_EQ(finished, 187);
    // The last sliding-out frame leaves the HUD where it was.
    EXPECT_EQ(lastOffset, "0, 0, 0");
}

TEST(AchievementToast, LongTitlesWidenTheBannerUpToItsCap)
{
    struct Case
    {
        int halfWidth;
        bool score;
        bool tablet;
        float extra;
    };
    // With a score the extra width is what the half width has above 120, up to 195: 200 gives 80,
    // while 400 would give 280 and is capped. Without a score the figures fit a start at 182 and a
    // cap of 133, so both kinds stop growing at a half width of 315. The tablet's figures fit half
    // the scored ones, a start at 60 and a cap of 97.5: 100 gives 40.
    const Case cases[] = {{100, true, false, 0.0f},  {120, true, false, 0.0f},  {200, true, false, 80.0f},
                          {400, true, false, 195.0f}, {200, false, false, 18.0f}, {400, false, false, 133.0f},
                          {100, true, true, 40.0f},  {400, true, true, 97.5f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(AchievementNotification::ExtraWidthFor(c.halfWidth, c.score, c.tablet), c.extra)
            << c.halfWidth << (c.score ? " scored" : "") << (c.tablet ? " tablet" : "");
}

TEST(AchievementToast, TitlesAreCapitalisedAndCutAtACharactersEdge)
{
    EXPECT_EQ(AchievementNotification::TitleFor("zap happy"), "ZAP HAPPY");
    // Bytes outside a to z, accented letters among them, are copied as they are.
    EXPECT_EQ(AchievementNotification::TitleFor("d\xc3\xa9j\xc3\xa0 vu 9"), "D\xc3\xa9J\xc3\xa0 VU 9");
    const std::string plain(200, 'a');
    EXPECT_EQ(AchievementNotification::TitleFor(plain).size(), AchievementNotification::c_titleLimit);
    // A two-byte letter straddling the limit is left out whole.
    std::string straddling(126, 'a');
    // The letter takes bytes 127 and 128, and the limit falls between them. The title therefore
    // ends at 126 bytes, one short of the limit, instead of keeping half a letter.
    straddling += "\xc3\xa9";
    // Text after the letter shows that the cut ends the title there and does not skip the letter
    // and go on. It is appended separately because b is a hexadecimal digit and would be read as
    // part of the escape before it.
    straddling += "bbb";
    const std::string cut = AchievementNotification::TitleFor(straddling);
    EXPECT_EQ(cut.size(), 126u);
    EXPECT_EQ(cut, std::string(126, 'A'));

    // A negative score has no score text.
    g_logicalWindowSize = {480.0f, 320.0f};
    AchievementNotification unscored("x", -1, SmartPtr<Texture2D>());
    EXPECT_FALSE(unscored.HasScoreText());
    // Zero is still a score and gets its text; only a negative number means there is none.
    AchievementNotification scored("x", 0, SmartPtr<Texture2D>());
    EXPECT_EQ(scored.GetScoreText(), "0");
}
} // namespace
