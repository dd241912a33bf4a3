// The online settings over the local provider and over a setting service the test changes: the
// level costs, the rounding, the tuning pushed, the tweaks of "tweaks.xml" and what bad input keeps.

#include "game/economy/player_progress_test_support.h"

#include "online/adapters/aerie_value.h"
#include "online/client/json/json_value.h"

#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

namespace
{
using EconomyTest::PlayerProgressTest;

// A setting service whose tree the test replaces and announces.
class ChangingSettings : public Plinth::ISettingService
{
public:
    const Plinth::AsciiString& GetProviderName() const override { return m_name; }
    Plinth::SmartConstValue GetValues() const override { return m_values; }
    void AddSettingChangedCallback(const Plinth::Delegate0<void>& callback) override { m_callbacks.push_back(callback); }
    // Forgets every callback whatever the argument, which is enough while the manager is the one
    // listener.
    void RemoveSettingChangedCallback(const Plinth::Delegate0<void>&) override { m_callbacks.clear(); }

    // Puts the new tree in place before calling the listeners, because they read it back through
    // GetValues. The parse result is not checked, which lets a test send text that is not JSON.
    void Set(const char* json)
    {
        Aerie::StrongPtr<Aerie::JsonValue> value(new Aerie::JsonValue());
        value->Parse(json);
        m_values = Plinth::SmartConstValue(new Plinth::AerieValue(value.Get()));
        // Runs over a copy of the list, so a callback that adds or removes listeners does not
        // invalidate the loop.
        for (const auto& callback : std::vector<Plinth::Delegate0<void>>(m_callbacks))
            callback();
    }

private:
    Plinth::AsciiString m_name{"Fake"};
    Plinth::SmartConstValue m_values;
    std::vector<Plinth::Delegate0<void>> m_callbacks;
};

// The tuning variables are globals that outlive a test, so the fixture puts back those its tests
// set or check. A test that pushes another variable should add it here.
class SettingsTest : public PlayerProgressTest
{
protected:
    void SetUp() override
    {
        PlayerProgressTest::SetUp();
        // TearDown restores by index, so the order here and there has to match.
        m_saved = {Settings::ENERGY_MAX_PIPS, Settings::ENERGY_RECOVERY_TIME, Settings::FALL_OFF_SPEED,
                   Settings::COIN_MONSTER_MAX, Settings::LEVEL_VELOCITY_EXTREMES_STEP};
    }
    void TearDown() override
    {
        Settings::ENERGY_MAX_PIPS = m_saved[0];
        Settings::ENERGY_RECOVERY_TIME = m_saved[1];
        Settings::FALL_OFF_SPEED = m_saved[2];
        Settings::COIN_MONSTER_MAX = m_saved[3];
        Settings::LEVEL_VELOCITY_EXTREMES_STEP = m_saved[4];
        PlayerProgressTest::TearDown();
    }
    // The settings file is written before the provider starts, and the services are set before
    // Init, so that the first load finds the values and has somewhere to push the level costs.
    AerieSettingsManager& StartSettings(const std::string& settings)
    {
        Write("xml/online_settings.json", settings);
        StartProvider();
        AerieSettingsManager* manager = Singleton<AerieSettingsManager>::Create();
        manager->SetGameServices(&services);
        manager->Init();
        return *manager;
    }
    // Gives a registered service that has no tree and no listener yet; the test sets the values
    // and creates the manager itself.
    ChangingSettings& StartChanging()
    {
        Start();
        auto* provider = new Plinth::Testing::RecordingProvider(&Backend(), "Fake");
        ChangingSettings* service = provider->Offer(new ChangingSettings());
        Manager().AddProvider(provider);
        Manager().InitialiseProviders();
        return *service;
    }
    // Entry 0 is the cost of level 1.
    std::vector<int32_t> Costs() const
    {
        std::vector<int32_t> costs;
        for (int level = 1; level <= GameServices::c_levelCostCount; ++level)
            costs.push_back(services.GetNextLevelCost(level));
        return costs;
    }

private:
    std::vector<float> m_saved;
};

TEST_F(SettingsTest, MissingLevelCostsAreInterpolatedFromTheGivenOnes)
{
    // Lvl1 is 77 but the expected first cost is 100, the tutorial's coin goal. The gaps run from
    // 4000 to 8000 in four steps and from 8000 to 22000 in fourteen, 1000 each, so rounding
    // changes none of them.
    StartSettings(R"({"tutorial": {"coins": 100, "monsters": 30},
              "levelUpCost": {"Lvl1": 77, "Lvl2": 4000, "Lvl6": 8000, "Lvl20": 22000}})");
    const std::vector<int32_t> expected = {100,   4000,  5000,  6000,  7000,  8000,  9000,
                                           10000, 11000, 12000, 13000, 14000, 15000, 16000,
                                           17000, 18000, 19000, 20000, 21000, 22000};
    EXPECT_EQ(Costs(), expected);
    EXPECT_EQ(services.GetTutorialMonsterGoal(), 30);
}

TEST_F(SettingsTest, RoundOffKeepsTheStepUnderAFifthOfATwentiethAndLeavesSmallValues)
{
    // The pairs sit at the edges: 2000 has no unit because 100 * 20 is not below it, and 2049 and
    // 2050 lie on either side of a half step. 9999999 still uses 100000, since 500000 * 20 is just
    // above it. INT_MAX would round past the int range and comes back unchanged.
    const std::pair<int, int> cases[] = {
        {12345, 12500}, {4000, 4000},   {150000, 150000}, {2001, 2000},        {2049, 2000},
        {2050, 2100},   {2000, 2000},   {1999, 1999},     {150, 150},          {0, 0},
        {-500, -500},   {9999999, 10000000}, {2147483647, 2147483647},
    };
    for (const auto& [value, rounded] : cases)
        EXPECT_EQ(roundOff(value), rounded) << value;
}

TEST_F(SettingsTest, OnlineValuesReachTheTuningAndBadNumbersReadAsMissing)
{
    // Known starting values, so that "kept" can be told from "overwritten" below.
    Settings::FALL_OFF_SPEED = 525.0f;
    Settings::COIN_MONSTER_MAX = 2.0f;
    Settings::LEVEL_VELOCITY_EXTREMES_STEP = 20.0f;
    // 300.7 is truncated to 300; 1e12 and 9e99 are outside the int range and "fast" is no number,
    // so those targets keep what they had. A negative number is still a number, so -3 goes
    // through.
    StartSettings(R"({"energySystem": {"maximumEnergy": 8, "rechargeRate": 300.7},
              "speed": {"fallOffSpeed": 1e12, "stepPerLevel": "fast"},
              "coins": {"monsterMax": -3},
              "tutorial": {"coins": 9e99}})");
    EXPECT_EQ(Settings::ENERGY_MAX_PIPS, 8.0f);
    EXPECT_EQ(Settings::ENERGY_RECOVERY_TIME, 300.0f);
    EXPECT_EQ(Settings::FALL_OFF_SPEED, 525.0f);
    EXPECT_EQ(Settings::LEVEL_VELOCITY_EXTREMES_STEP, 20.0f);
    EXPECT_EQ(Settings::COIN_MONSTER_MAX, -3.0f);
    EXPECT_EQ(services.GetTutorialCoinGoal(), 100);
}

TEST_F(SettingsTest, TweaksAreVisibleButNotPushedAndOneThatIsNotJsonChangesNothing)
{
    Settings::ENERGY_MAX_PIPS = 6.0f;
    // Each entry takes another path: a partial object with a comment in it, text that is not JSON,
    // a bare scalar for a member the online tree lacks, an XML comment and an element without
    // text. The two elements before the tweaks show that the search passes over other top-level
    // elements.
    Write("tweaks.xml", R"(<email value="someone@example.com"/><username value="someone"/>
<tweaks>
  <energySystem>{"maximumEnergy": 10 /* for a long session */}</energySystem>
  <coins>not json</coins>
  <free_ammo_max>5</free_ammo_max>
  <!-- a comment -->
  <scores></scores>
</tweaks>)");
    AerieSettingsManager& manager =
        StartSettings(R"({"energySystem": {"maximumEnergy": 6, "rechargeRate": 600}, "coins": {"monsterMin": 1}})");
    const Plinth::SmartConstValue& settings = *manager.GetSettings();
    EXPECT_EQ(settings["energySystem"]["maximumEnergy"].AsInt(0), 10);
    // Still 600, which shows that the tweak merges into the group and does not replace it.
    EXPECT_EQ(settings["energySystem"]["rechargeRate"].AsInt(0), 600);
    EXPECT_EQ(settings["coins"]["monsterMin"].AsInt(0), 1);
    EXPECT_EQ(settings["free_ammo_max"].AsInt(0), 5);
    // The online value is 6 and the tweak's is 10, so a pushed tweak would show here.
    EXPECT_EQ(Settings::ENERGY_MAX_PIPS, 6.0f);
    // The game's JSON view follows the merged tree.
    EXPECT_EQ(manager.GetSettingsJson()["energySystem"]["maximumEnergy"].asInt(), 10);
    EXPECT_EQ(database.GetFreeAmmoCount(1), 5);
}

TEST_F(SettingsTest, AChangeThatIsNotAnObjectKeepsTheEarlierTree)
{
    ChangingSettings& service = StartChanging();
    AerieSettingsManager* manager = Singleton<AerieSettingsManager>::Create();
    manager->SetGameServices(&services);
    // Set before Init, so no listener is called yet; the load inside Init picks this tree up.
    service.Set(R"({"energySystem": {"maximumEnergy": 7}, "events230": {"first": 1}})");
    manager->Init();
    EXPECT_EQ((*manager->GetSettings())["energySystem"]["maximumEnergy"].AsInt(0), 7);
    EXPECT_EQ((*manager->GetEventSettings())["first"].AsInt(0), 1);
    // The first four are valid JSON of other types and the last does not parse. Each triggers a
    // full load, which has to rebuild the same merged tree and JSON from the kept online copy.
    for (const char* bad : {"5", "[1, 2]", "\"text\"", "null", "{not json"})
    {
        service.Set(bad);
        EXPECT_EQ((*manager->GetSettings())["energySystem"]["maximumEnergy"].AsInt(0), 7) << bad;
        EXPECT_EQ(manager->GetSettingsJson()["energySystem"]["maximumEnergy"].asInt(), 7) << bad;
    }
    // A proper object replaces the earlier tree and is not merged into it, so the event settings,
    // absent from this one, become null.
    service.Set(R"({"energySystem": {"maximumEnergy": 9}})");
    EXPECT_EQ((*manager->GetSettings())["energySystem"]["maximumEnergy"].AsInt(0), 9);
    EXPECT_TRUE(manager->GetEventSettings()->IsNull());
}

TEST_F(SettingsTest, WithoutASettingServiceEveryReaderTakesItsDefault)
{
    // No provider has been started, so Init finds no service, and the tree and the JSON stay null.
    AerieSettingsManager manager;
    manager.Init();
    EXPECT_TRUE(manager.GetSettings()->IsNull());
    EXPECT_TRUE(manager.GetSettingsJson().isNull());
    EXPECT_EQ(database.GetFreeAmmoCount(0), 3);
}

TEST_F(SettingsTest, TheShippedSettingsGiveRisingLevelCostsAndTheTuningsValues)
{
    std::ifstream in(std::string(GRAVE_RUNNER_CONTENT_DIR) + "/xml/online_settings.json", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // Differs from the 6 expected below, so the check passes only if the shipped value was really
    // pushed.
    Settings::ENERGY_MAX_PIPS = 1.0f;
    AerieSettingsManager& manager = StartSettings(text.str());
    const Plinth::SmartConstValue& settings = *manager.GetSettings();
    for (const char* member : {"tutorial", "levelUpCost", "speed", "coins", "energySystem"})
        EXPECT_TRUE(settings[member].IsObject()) << member;
    EXPECT_EQ(settings["free_ammo_max"].AsInt(0), 3);
    EXPECT_EQ(services.GetTutorialCoinGoal(), 100);
    EXPECT_EQ(services.GetTutorialMonsterGoal(), 50);
    EXPECT_EQ(Settings::ENERGY_MAX_PIPS, 6.0f);
    EXPECT_EQ(Settings::ENERGY_RECOVERY_TIME, 600.0f);
    const std::vector<int32_t> costs = Costs();
    // Strictly rising, so two neighbouring levels of equal cost, whether given or interpolated,
    // fail as well.
    for (size_t i = 1; i < costs.size(); ++i)
        EXPECT_GT(costs[i], costs[i - 1]) << i;
}
} // namespace
