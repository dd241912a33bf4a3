// The power-ups over the local provider: the free uses and their recharge on a stepped clock, the
// offers of a bought one on a seeded generator, the panel's data source, the recharge notices, bad
// settings and attributes, and the counters kept across two starts.

#include "game/economy/power_up_manager.h"

#include "engine/core/string_table.h"
#include "engine/core/file_system_direct.h"
#include "game/core/mersenne_twister.h"
#include "game/economy/daily_event_test_support.h"
#include "game/economy/inventory_items_manager.h"

#include <gmock/gmock.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using EconomyTest::Parse;
using EconomyTest::SourceData;

// Puts one manager over a player database, an inventory copy and a provider whose clock the test
// moves. Begin starts these with the settings and purchases a test wants and connects the manager
// to them. A test that needs several set-ups calls End before the next Begin, and TearDown closes
// the last one.
class PowerUpTest : public EconomyTest::DailyEventScreenTest
{
protected:
    void SetUp() override
    {
        DailyEventScreenTest::SetUp();
        m_strings.Initialise(GRAVE_RUNNER_ARCHIVE_STAGE_DIR, true);
        // A failure here ends SetUp, and the test body is then skipped, but TearDown still runs.
        ASSERT_TRUE(
            m_table.Load("StringTables/translations.str", Plinth::IFileSystemReference{&m_strings, 0}, "en", "en"));
        services.SetStringTable(&m_table);
        m_generator = MathHelper::mt;
        // The game's generator is global, so its state is saved first and then seeded with a fixed
        // number, which gives the same rolls on every run.
        MathHelper::mt.init_genrand(61);
    }
    void TearDown() override
    {
        items.Release();
        // The services object is inherited and outlives m_table, so it must not keep the pointer.
        services.SetStringTable(nullptr);
        MathHelper::mt = m_generator;
        DailyEventScreenTest::TearDown();
    }

    // The provider over these settings, a player who owns these store items, and the manager over
    // the player database, the settings and the inventory copy.
    void Begin(const std::string& settings, const char* owned = "", bool notifications = false)
    {
        // The owned text goes into the inventory object as it stands, so it has to be a JSON
        // member such as "Incredibubble": 1, or empty for a player who owns nothing. The profile
        // is written before the provider starts, and the inventory copy is initialised after it.
        SetProfile(std::string(R"({"attributes": {}, "balances": {}, "inventory": {)") + owned + "}}");
        StartWith(settings, {}, notifications);
        items.Init();
        manager.SetPlayerProgress(&database, Singleton<AerieSettingsManager>::instance, &items);
        manager.SetGameServices(&services);
    }
    // The manager keeps the pointers Begin gave it, so it is not asked anything until the next
    // Begin has replaced them.
    void End()
    {
        items.Release();
        Stop();
    }

    // Not checked for null: the manager's constructor adds both names.
    PowerUp& Magnet() { return *manager.GetPowerUp("magnet"); }
    PowerUp& Bubble() { return *manager.GetPowerUp("bubble"); }
    // The attributes are ints, and the clock's start of 1700000000 leaves room below INT_MAX for
    // the steps these tests take.
    int Now() const { return static_cast<int>(clock->now); }
    // The roll the next offer would draw.
    static int NextRoll()
    {
        // Draws from a copy, so the shared generator stays put and the offer that follows gets the
        // same number.
        MersenneTwister probe = MathHelper::mt;
        return PowerUpManager::RollFromDraw(probe.genrand_int31());
    }
    std::string Translated(const char* key) const { return services.Translate(key); }

    PowerUpManager manager;
    InventoryItemsManager items;

private:
    Plinth::FileSystem_Direct m_strings;
    Plinth::StringTable m_table;
    // Given a value at construction as well, so that TearDown restores the right state even when
    // SetUp stopped before saving it.
    MersenneTwister m_generator{MathHelper::mt};
};

TEST_F(PowerUpTest, TheListHoldsTheMagnetThenTheBubble)
{
    const std::vector<PowerUp>& list = manager.GetPowerUps();
    ASSERT_EQ(list.size(), 2u);
    const struct
    {
        PowerupType type;
        const char* inventoryName;
        const char* shortName;
        const char* icon;
    } expected[] = {{POWERUP_COIN_MAGNET, "CoinMagnet", "magnet", "icon_magnet.png"},
                    {POWERUP_INCREDIBUBBLE, "Incredibubble", "bubble", "icon_incredibubble.png"}};
    for (size_t i = 0; i < list.size(); ++i)
    {
        EXPECT_EQ(list[i].type, expected[i].type);
        EXPECT_EQ(list[i].inventoryName, expected[i].inventoryName);
        EXPECT_EQ(list[i].shortName, expected[i].shortName);
        EXPECT_EQ(list[i].icon, expected[i].icon);
        EXPECT_FALSE(list[i].forcedNextRun);
        // Addresses are compared because a look-up must return the list's own entry: a flag set on
        // a copy would be lost.
        EXPECT_EQ(manager.GetPowerUpByInventoryName(expected[i].inventoryName), &list[i]);
        EXPECT_EQ(manager.GetPowerUpByType(expected[i].type), &list[i]);
    }
    // Names match by case, a short name is not an inventory name, and 2 is the first type past the
    // list.
    EXPECT_EQ(manager.GetPowerUp("Magnet"), nullptr);
    EXPECT_EQ(manager.GetPowerUpByInventoryName("magnet"), nullptr);
    EXPECT_EQ(manager.GetPowerUpByType(2), nullptr);
}

TEST_F(PowerUpTest, FreeUsesRunOutAndComeBackWhenTheRechargeTimeHasPassed)
{
    // Empty settings give the defaults, 3 uses and 160 seconds, from which the numbers below
    // follow.
    Begin("{}");
    const int start = Now();
    // The last free use stamps the clear time; the earlier ones leave it alone.
    EXPECT_TRUE(manager.UsePowerUp(POWERUP_COIN_MAGNET));
    EXPECT_TRUE(manager.UsePowerUp(POWERUP_COIN_MAGNET));
    // After two of three uses the clear time is still unset, and so reads 0.
    EXPECT_EQ(database.getAttr("magnetClearTime"), 0);
    EXPECT_FALSE(manager.UsePowerUp(POWERUP_COIN_MAGNET));
    EXPECT_EQ(Magnet().UsesLeft(), 0);
    EXPECT_EQ(database.getAttr("magnetUsed"), 3);
    EXPECT_EQ(database.getAttr("magnetClearTime"), start + 160);
    EXPECT_EQ(Bubble().UsesLeft(), 3) << "each power-up counts its own";
    EXPECT_FALSE(manager.IsPowerUpAvailable(POWERUP_COIN_MAGNET));
    EXPECT_TRUE(manager.IsPowerUpAvailable(POWERUP_INCREDIBUBBLE));

    // A use with none left still counts, and stamps the clear time again.
    clock->now += 10;
    EXPECT_FALSE(manager.UsePowerUp(POWERUP_COIN_MAGNET));
    EXPECT_EQ(database.getAttr("magnetUsed"), 4);
    EXPECT_EQ(Magnet().UsesLeft(), 0);
    // Ten seconds later the wait starts over: 10 + 160 = 170.
    EXPECT_EQ(database.getAttr("magnetClearTime"), start + 170);

    struct Step
    {
        int seconds; // after the last stamp
        int untilRecharge;
        int usedAfterUpdate;
    };
    // Counted from the second stamp, at start + 10. With 159 seconds gone one remains and the four
    // uses stay spent; at 160 the wait is exactly 0, which no longer holds Update back.
    const Step steps[] = {{0, 160, 4}, {159, 1, 4}, {160, 0, 0}};
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.seconds);
        clock->now = static_cast<uint64_t>(start + 10 + s.seconds);
        EXPECT_EQ(Magnet().SecondsUntilRecharge(), s.untilRecharge);
        manager.Update(0.016f);
        EXPECT_EQ(Magnet().GetUses(), s.usedAfterUpdate);
    }
    EXPECT_EQ(Magnet().UsesLeft(), 3);
    manager.RefreshDataSource();
    EXPECT_EQ(SourceData("PowerUps")["List"][0]["timeremaining"], "3/3");
    // Past the clear time the count down goes below 0; with uses left the panel does not show it.
    clock->now += 40;
    // The reset cleared the count but not the clear time, so the difference runs on into the
    // negative.
    EXPECT_EQ(Magnet().SecondsUntilRecharge(), -40);
}

TEST_F(PowerUpTest, ABoughtPowerUpNeverRunsOutAndIsOfferedThreeTimesBeforeItsChanceDecides)
{
    Begin(R"({"powerups": {"bubble": {"pct": 60}}})", R"("Incredibubble": 1)");
    ASSERT_TRUE(Bubble().IsPurchased());
    ASSERT_FALSE(Magnet().IsPurchased());
    // Five uses are more than the default three, so a limit wrongly applied to a bought one would
    // show.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(manager.UsePowerUp(POWERUP_INCREDIBUBBLE));
    EXPECT_EQ(Bubble().UsesLeft(), Bubble().MaxUses());
    EXPECT_EQ(database.getAttr("bubbleUsed"), 0) << "a bought one counts no use";
    EXPECT_EQ(database.getAttr("bubbleClearTime"), 0);

    // The first three offers draw nothing from the generator.
    const MersenneTwister before = MathHelper::mt;
    for (int offer = 1; offer <= 3; ++offer)
    {
        EXPECT_TRUE(manager.IsPowerUpAvailable(POWERUP_INCREDIBUBBLE));
        EXPECT_EQ(database.getAttr("bubbleUses"), offer);
    }
    // Both numbers are drawn from copies, so the comparison itself does not move the shared
    // generator.
    MersenneTwister after = MathHelper::mt;
    MersenneTwister unchanged = before;
    EXPECT_EQ(after.genrand_int31(), unchanged.genrand_int31());

    // From then on the roll decides, and every offer is counted whatever it gave. The free magnet
    // with uses left is offered without a roll and counts no offers.
    bool offered = false;
    bool refused = false;
    for (int offer = 4; offer < 200; ++offer)
    {
        // Read before the offer, which uses up this draw.
        const int roll = NextRoll();
        EXPECT_EQ(manager.IsPowerUpAvailable(POWERUP_INCREDIBUBBLE), roll <= 60) << roll;
        EXPECT_EQ(database.getAttr("bubbleUses"), offer);
        offered |= roll <= 60;
        refused |= roll > 60;
        const int magnetRoll = NextRoll();
        EXPECT_TRUE(manager.IsPowerUpAvailable(POWERUP_COIN_MAGNET));
        // The same next roll before and after shows that the magnet's offer drew nothing.
        EXPECT_EQ(NextRoll(), magnetRoll);
    }
    // Makes sure the loop saw both outcomes; with only one of them the comparison with 60 would
    // prove little.
    EXPECT_TRUE(offered && refused);
    EXPECT_EQ(database.getAttr("magnetUses"), 0);

    // Forced after a purchase: offered without a roll until a pick-up clears the force.
    manager.ForcePowerUpNextRun(POWERUP_INCREDIBUBBLE);
    // A type outside the list must be ignored; the checks at the end find no flag set on the
    // magnet.
    manager.ForcePowerUpNextRun(7);
    for (int i = 0; i < 20; ++i)
    {
        // The offer count is far past three by now, so only the force keeps these offers from
        // rolling.
        const int roll = NextRoll();
        EXPECT_TRUE(manager.IsPowerUpAvailable(POWERUP_INCREDIBUBBLE));
        EXPECT_EQ(NextRoll(), roll);
    }
    EXPECT_TRUE(manager.UsePowerUp(POWERUP_INCREDIBUBBLE));
    // The manager clears the force itself, so it goes even though a bought power-up's use is not
    // counted.
    EXPECT_FALSE(Bubble().forcedNextRun);
    EXPECT_FALSE(Magnet().forcedNextRun);
}

TEST_F(PowerUpTest, TheRollOfADrawIsItsSinglePrecisionPercentAndOffersUpToThePercentIncluded)
{
    struct Case
    {
        int32_t draw;
        int roll;
    };
    // Single precision keeps 24 bits: near 2^31 draws round in steps of 128, and the last 64 round
    // up to 2^31 itself; a product just short of a whole percent rounds up to it.
    const Case cases[] = {{0, 0},           {21474830, 0},          {21474836, 1},          {1288490111, 59},
                          {1288490240, 60}, {1309965056, 61},       {2147483583, 99},       {2147483584, 100},
                          {2147483647, 100}};
    // The draw 21474836 is 0.99999998 percent, closer to 1 than to the next float below, so it
    // gives 1. The draw 21474830, at 0.9999997 percent, stays 0.
    for (const Case& c : cases)
        EXPECT_EQ(PowerUpManager::RollFromDraw(c.draw), c.roll) << c.draw;

    // Against "pct", a roll equal to it still offers: a pct of 0 offers on a roll of 0, 100 always.
    for (const int pct : {0, 60, 100})
    {
        SCOPED_TRACE(pct);
        Begin(R"({"powerups": {"magnet": {"pct": )" + std::to_string(pct) + "}}}", R"("CoinMagnet": 1)");
        // Three offers already counted put the very next one on the roll.
        database.setAttr("magnetUses", 3);
        int atPct = 0;
        // Stops once a roll has landed exactly on the percent, the case that tells "up to" from
        // "below". One given value below 100 comes up in about one draw of a hundred, so 5000
        // tries are ample.
        for (int i = 0; i < 5000 && atPct == 0; ++i)
        {
            const int roll = NextRoll();
            atPct += roll == pct ? 1 : 0;
            EXPECT_EQ(manager.IsPowerUpAvailable(POWERUP_COIN_MAGNET), roll <= pct) << roll;
        }
        // A roll of 100 needs one of the 64 highest draws out of 2^31, too rare to ask for in 5000
        // tries.
        if (pct < 100)
        {
            EXPECT_GT(atPct, 0) << "the roll never landed on the percent";
        }
        End();
    }
}

TEST_F(PowerUpTest, ThePanelShowsUnlimitedACountdownOrTheUsesLeft)
{
    Begin("{}", R"("Incredibubble": 1)");
    // All three uses fall at the same clock time, so the wait shown is the full 160 seconds,
    // 00:02:40.
    for (int i = 0; i < 3; ++i)
        manager.UsePowerUp(POWERUP_COIN_MAGNET);
    const std::string unlimited = Translated("UNLIMITED");
    // The star marks a key without a translation. If one were there, the panel and the expected
    // text would agree without showing a real word.
    ASSERT_EQ(unlimited.find('*'), std::string::npos) << "no translation of UNLIMITED";
    // The whole tree is compared, so a refresh that added to the old list instead of emptying it
    // would fail at the second call.
    const auto expected = [&](const char* magnetTime)
    {
        return Parse((std::string(R"({"List": [
            {"item": "magnet", "timeremaining": ")") + magnetTime + R"(", "icon": "icon_magnet.png",
             "notPurchased": true, "purchased": false},
            {"item": "bubble", "timeremaining": ")" + unlimited + R"(", "icon": "icon_incredibubble.png",
             "notPurchased": false, "purchased": true}]})")
                         .c_str());
    };
    manager.RefreshDataSource();
    EXPECT_EQ(SourceData("PowerUps"), expected("00:02:40"));
    // Past the clear time, before an update has reset the count, the countdown stops at zero.
    clock->now += 163;
    manager.RefreshDataSource();
    EXPECT_EQ(SourceData("PowerUps"), expected("00:00:00"));
    // The update resets the count to 0, and the one use after it leaves 2 of 3.
    manager.Update(0.0f);
    manager.UsePowerUp(POWERUP_COIN_MAGNET);
    manager.RefreshDataSource();
    EXPECT_EQ(SourceData("PowerUps"), expected("2/3"));
    // Checks that the three refreshes left no modifier of the source open.
    EXPECT_EQ(Plinth::Lattice::DataSourceManager::GetInstance().GetSource("PowerUps")->GetOpenModifierCount(), 0);

    struct Case
    {
        int seconds;
        const char* text;
    };
    // INT_MIN must be raised to 0 before the divisions, which would otherwise print negative
    // parts, and 100 hours must show all three digits.
    const Case countdowns[] = {{160, "00:02:40"}, {3661, "01:01:01"}, {0, "00:00:00"},
                               {-3, "00:00:00"}, {INT_MIN, "00:00:00"}, {360000, "100:00:00"}};
    for (const Case& c : countdowns)
        EXPECT_EQ(PowerUpManager::FormatCountdown(c.seconds), c.text) << c.seconds;
}

TEST_F(PowerUpTest, ASpentFreePowerUpSchedulesItsRechargeNoticeNoSoonerThanFiveMinutes)
{
    struct Case
    {
        const char* what;
        const char* owned;
        int uses;
        int rechargeIn;
        int scheduledDelay; // -1: none
    };
    // The rows at 300 and 301 sit on either side of the point where the real wait replaces the
    // floor. The bought row has three uses stored and still expects no notice, because the
    // purchase is tested before the count.
    const Case cases[] = {
        {"recharge in 120 s", "", 3, 120, 300},
        {"recharge in 300 s", "", 3, 300, 300},
        {"recharge in 301 s", "", 3, 301, 301},
        {"recharge passed", "", 3, -50, 300},
        {"uses left", "", 2, 120, -1},
        {"bought", R"("CoinMagnet": 1)", 3, 120, -1},
    };
    const std::string text = Translated("NotifyRetainPowerUp");
    ASSERT_NE(text.find("[POWERUP]"), std::string::npos);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Begin("{}", c.owned, true);
        // Written straight to the database with no Update after it, so the power-up whose recharge
        // has passed still counts as spent when the notices are made.
        database.setAttr("magnetUsed", c.uses);
        database.setAttr("magnetClearTime", Now() + c.rechargeIn);
        manager.ScheduleNotifications();
        if (c.scheduledDelay < 0)
        {
            EXPECT_THAT(notified->scheduled, testing::IsEmpty());
        }
        else
        {
            // Fatal on failure, since the next line takes the first element.
            ASSERT_EQ(notified->scheduled.size(), 1u);
            const Plinth::LocalNotificationData& notice = notified->scheduled[0];
            EXPECT_EQ(notice.m_delaySeconds, c.scheduledDelay);
            EXPECT_EQ(notice.m_identifier, "CoinMagnet");
            ASSERT_EQ(notice.m_userData.size(), 1u);
            EXPECT_EQ(notice.m_userData.at(0), Plinth::AsciiString("Hooray!"));
            std::string expected = text;
            expected.replace(expected.find("[POWERUP]"), std::strlen("[POWERUP]"), Translated("CoinMagnet"));
            EXPECT_EQ(notice.m_body, expected);
            // A star left in the text would mean that one of the keys has no translation.
            EXPECT_THAT(notice.m_body, testing::Not(testing::HasSubstr("*")));
        }
        End();
    }
    // Both spent: one notice each, in the list's order.
    Begin("{}", "", true);
    // No clear time is stored with these counts, so both recharges read as long past.
    for (const char* name : {"magnetUsed", "bubbleUsed"})
        database.setAttr(name, 3);
    manager.ScheduleNotifications();
    ASSERT_EQ(notified->scheduled.size(), 2u);
    EXPECT_EQ(notified->scheduled[0].m_identifier, "CoinMagnet");
    EXPECT_EQ(notified->scheduled[1].m_identifier, "Incredibubble");
    End();
    // Without the notification provider nothing is scheduled, and nothing fails.
    Begin("{}");
    database.setAttr("magnetUsed", 3);
    manager.ScheduleNotifications();
}

TEST_F(PowerUpTest, BadSettingsGiveTheDefaultsAndBadCountersNeverCrash)
{
    struct Case
    {
        const char* settings;
        int maxUses;
        int recharge;
        int pct;
    };
    // The first rows have the wrong shape of tree, then the wrong kinds of value, then numbers
    // just outside each range. 1e300 could not be cast to an int, and -0.5 would be cut to a valid
    // 0. The last two rows are accepted: 2.7 becomes 2, and the limits 0 and 100 count as in
    // range.
    const Case cases[] = {
        {"{}", 3, 160, 60},
        {R"({"powerups": 7})", 3, 160, 60},
        {R"({"powerups": {"magnet": [3, 10, 20]}})", 3, 160, 60},
        {R"({"powerups": {"magnet": {"numPerRecharge": "5", "rechargeTime": null, "pct": true}}})", 3, 160, 60},
        {R"({"powerups": {"magnet": {"numPerRecharge": 0, "rechargeTime": -1, "pct": 101}}})", 3, 160, 60},
        {R"({"powerups": {"magnet": {"numPerRecharge": 1e300, "rechargeTime": -1e300, "pct": -0.5}}})", 3, 160,
         60},
        {R"({"powerups": {"magnet": {"numPerRecharge": 5, "rechargeTime": 30, "pct": 0}}})", 5, 30, 0},
        {R"({"powerups": {"magnet": {"numPerRecharge": 2.7, "rechargeTime": 0, "pct": 100}}})", 2, 0, 100},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.settings);
        Begin(c.settings);
        EXPECT_EQ(Magnet().MaxUses(), c.maxUses);
        EXPECT_EQ(Magnet().RechargeSeconds(), c.recharge);
        EXPECT_EQ(Magnet().OfferPercent(), c.pct);
        End();
    }

    // Counters another device damaged: a negative count leaves no use until the recharge clears
    // it; the extremes neither overflow nor crash.
    Begin("{}");
    struct Counter
    {
        int used;
        int clearTime;
        int usesLeft;
        int usedAfterUpdate;
    };
    // Update resets a count only when its clear time has passed: 0 and INT_MIN lie in the past, so
    // -4 and INT_MAX go to 0, while a clear time of INT_MAX is still ahead and leaves INT_MIN and
    // -1 stored.
    const Counter counters[] = {
        {-4, 0, 0, 0}, {INT_MIN, INT_MAX, 0, INT_MIN}, {INT_MAX, INT_MIN, 0, 0}, {-1, INT_MAX, 0, -1}};
    for (const Counter& c : counters)
    {
        SCOPED_TRACE(c.used);
        database.setAttr("magnetUsed", c.used);
        database.setAttr("magnetClearTime", c.clearTime);
        EXPECT_EQ(Magnet().UsesLeft(), c.usesLeft);
        manager.RefreshDataSource();
        manager.Update(0.0f);
        EXPECT_EQ(Magnet().GetUses(), c.usedAfterUpdate);
    }
    // One more use must leave the count at INT_MAX; a wrap would turn it negative.
    database.setAttr("magnetUsed", INT_MAX);
    EXPECT_FALSE(manager.UsePowerUp(POWERUP_COIN_MAGNET));
    EXPECT_EQ(Magnet().GetUses(), INT_MAX);

    // A type outside the list answers false and changes nothing.
    const auto attributes = database.GetAttributes().size();
    for (const int type : {-1, 2, INT_MAX})
    {
        EXPECT_FALSE(manager.UsePowerUp(type));
        EXPECT_FALSE(manager.IsPowerUpAvailable(type));
        manager.ForcePowerUpNextRun(type);
    }
    // The unchanged number of attributes shows that an unknown type creates none, not even by
    // reserving it.
    EXPECT_EQ(database.GetAttributes().size(), attributes);
    EXPECT_FALSE(Magnet().forcedNextRun || Bubble().forcedNextRun);
}

TEST_F(PowerUpTest, WithoutTheirSourcesThePowerUpsKeepNothingAndTakeTheDefaults)
{
    PowerUpManager bare;
    // With no database the use is lost: the count still reads 0, three uses remain, and the answer
    // is true.
    EXPECT_TRUE(bare.UsePowerUp(POWERUP_COIN_MAGNET));
    EXPECT_TRUE(bare.IsPowerUpAvailable(POWERUP_COIN_MAGNET));
    EXPECT_EQ(bare.GetPowerUp("magnet")->UsesLeft(), 3);
    EXPECT_FALSE(bare.GetPowerUp("magnet")->IsPurchased());
    bare.Update(0.0f);
    bare.ScheduleNotifications();
    bare.RefreshDataSource();
    EXPECT_EQ(SourceData("PowerUps")["List"][0]["timeremaining"], "3/3");
}

TEST_F(PowerUpTest, TheCountersAndTheClearTimeSurviveARestart)
{
    Begin("{}");
    for (int i = 0; i < 3; ++i)
        manager.UsePowerUp(POWERUP_INCREDIBUBBLE);
    manager.UsePowerUp(POWERUP_COIN_MAGNET);
    const int clearTime = database.getAttr("bubbleClearTime");
    // Fatal on failure, because the second launch's clock is set from this value.
    ASSERT_EQ(clearTime, Now() + 160);
    database.SaveGame(false);

    // A new launch on the same documents: its own database, provider and clock.
    items.Release();
    database.ReleaseCloudCallback();
    Manager().Reset();
    // The first database is emptied and a second one loads, so the counters checked below come
    // from the saved documents.
    database.ClearAttributes();
    StartWithClock();
    // StartWithClock makes a new clock at its default time, so the time can only be set after it.
    // This one is 100 seconds before the bubble's recharge.
    clock->now = static_cast<uint64_t>(clearTime - 100);
    InternalDatabase next;
    next.LoadGame();
    // Without settings the defaults apply again, and without an inventory nothing is bought, so
    // the loaded counts alone decide the uses left.
    manager.SetPlayerProgress(&next, nullptr, nullptr);
    EXPECT_EQ(Magnet().UsesLeft(), 2);
    EXPECT_EQ(Bubble().UsesLeft(), 0);
    EXPECT_EQ(Bubble().SecondsUntilRecharge(), 100);
    // Lands exactly on the clear time, the first moment at which the update resets the bubble.
    clock->now += 100;
    manager.Update(0.016f);
    EXPECT_EQ(Bubble().UsesLeft(), 3);
    // This database is local to the test and is gone before TearDown, which releases only the
    // fixture's own.
    next.ReleaseCloudCallback();
}
} // namespace
