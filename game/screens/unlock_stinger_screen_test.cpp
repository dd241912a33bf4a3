// The unlock stinger's two pop-ups and the power-up panel over the real power-up manager: what the
// pop-ups write, the panel's data kept fresh by its updates, and the timer callback's verdicts.
#include "game/screens/unlock_stinger_screen.h"

#include "engine/core/file_system_direct.h"
#include "engine/core/string_table.h"
#include "engine/services/service_interfaces.h"
#include "engine/services/service_manager.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/component_trigger.h"
#include "game/core/singleton.h"
#include "game/economy/economy_test_support.h"
#include "game/economy/game_services.h"
#include "game/economy/inventory_items_manager.h"
#include "game/economy/power_up_manager.h"
#include "game/economy/store_manager.h"
#include "game/run/actors/weapon.h"
#include "game/screens/main_menu.h"
#include "game/screens/power_up_panel.h"
#include "game/screens/screens_test_support.h"

#include <gtest/gtest.h>

#include <json/value.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;

// The source is looked up on every call instead of being held, because the fixture destroys the
// data sources before each test and a kept reference could not outlast that.
const Json::Value& Globals()
{
    return Lattice::DataSourceManager::GetInstance().GetSource(AsciiString("Globals"))->GetData();
}

// Data sources and the singleton stinger belong to the whole process, so each test starts by
// dropping both. Without that, a "Rewards" record left by one test would fail another's check that
// it is absent.
class Stinger : public ScreensTest::ScreensFixture
{
protected:
    void SetUp() override
    {
        ScreensFixture::SetUp();
        Lattice::DataSourceManager::GetInstance().Destroy();
        Singleton<UnlockStingerScreen>::Destroy();
    }
    void TearDown() override
    {
        // The stinger goes first, while whatever the base fixture set up for screens is still
        // there.
        Singleton<UnlockStingerScreen>::Destroy();
        ScreensFixture::TearDown();
    }
};

TEST_F(Stinger, TheArmourPopupWithTheStingerUnloadedWritesOnlyItsRecord)
{
    // The menu's trigger reaches the stinger, made on first use.
    MainMenu menu;
    menu.OnRewardUnlocked();
    ASSERT_TRUE(Singleton<UnlockStingerScreen>::Exists());
    UnlockStingerScreen& stinger = *Singleton<UnlockStingerScreen>::instance;
    EXPECT_FALSE(stinger.IsLoaded());
    EXPECT_EQ(Globals()["Reward"]["Image"].asString(), "armour.png");
    // No string table runs here: the key shows as missing.
    EXPECT_EQ(Globals()["Reward"]["Text"].asString(), "*armor_earned");
    // The two pop-ups keep separate records, so the armour one must leave the weapon's absent, not
    // merely empty.
    EXPECT_FALSE(Globals().isMember("Rewards"));
    EXPECT_EQ(manager.GetLoadedScreen(AsciiString(UnlockStingerScreen::c_screenName)), nullptr);

    // The same key now finds a text, so showing the pop-up again must rewrite the record with
    // "Armour!" in place of the starred key.
    stinger.SetTranslator([](const std::string& key) { return key == "armor_earned" ? "Armour!" : "*" + key; });
    stinger.ShowArmourUnlock();
    EXPECT_EQ(Globals()["Reward"]["Text"].asString(), "Armour!");
    // Still just "Image" and "Text": the second showing overwrites the record and adds nothing to
    // it.
    EXPECT_EQ(Globals()["Reward"].size(), 2u);
}

// Two translations meet here: the sentence under "WeaponBought" and the weapon's own name under
// its displayName key. The translated name then takes the place of the first [STR0] in the
// sentence.
TEST_F(Stinger, TheWeaponPopupReplacesOnlyTheFirstPlaceholder)
{
    WeaponInfo weapon;
    weapon.displayName = "beam_name";
    weapon.displayImage = "icon_weapon_lightning.png";
    struct Case
    {
        const char* bought;
        const char* shown;
    };
    // "[STR0] and [STR0]" becomes "Beam and [STR0]", which pins the single replacement. A sentence
    // without the placeholder passes through unchanged, and one that is nothing but the
    // placeholder becomes just the name.
    const Case cases[] = {
        {"You unlocked the [STR0]!", "You unlocked the Beam!"},
        {"[STR0] and [STR0]", "Beam and [STR0]"},
        {"Unlocked!", "Unlocked!"},
        {"[STR0]", "Beam"},
    };
    // One stinger serves all the cases, so each pass also checks that the record left by the
    // previous one is replaced.
    UnlockStingerScreen stinger;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bought);
        stinger.SetTranslator(
            [&](const std::string& key)
            {
                if (key == "WeaponBought")
                    return std::string(c.bought);
                // An unexpected key comes back starred, so a lookup under the wrong key would show
                // up in the compared text.
                return key == "beam_name" ? std::string("Beam") : "*" + key;
            });
        stinger.ShowWeaponUnlock(weapon);
        EXPECT_EQ(Globals()["Rewards"]["Text"].asString(), c.shown);
        EXPECT_EQ(Globals()["Rewards"]["Image"].asString(), "icon_weapon_lightning.png");
        EXPECT_FALSE(Globals().isMember("Reward"));
    }
}

// The store's prompts, by name.
class RecordingStore : public StoreManager
{
public:
    // Records the name instead of opening a prompt, in the order of the calls, which the panel's
    // test compares.
    void ShowPurchasePowerupPrompt(const std::string& name) override { prompts.push_back(name); }
    std::vector<std::string> prompts;
};

// A time service whose time moves only when a test changes it. It registers itself on construction
// and removes itself on destruction; m_backend, being a member, exists throughout both bodies.
class Clock : public ITimeService
{
public:
    Clock()
    {
        m_backend.AddService(this);
        SetInitialised(true);
    }
    ~Clock() override { m_backend.RemoveService(this); }
    const AsciiString& GetProviderName() const override { return m_name; }
    uint64_t GetTime() const override { return now; }
    bool IsReliable() const override { return true; }
    // Counted in seconds: a clear time 90 above this value shows as "00:01:30".
    uint64_t now = 1700000000;

private:
    AsciiString m_name{"Clock"};
    ServiceManagerBackend m_backend{ServiceManager::GetInstance()};
};

// The player's store items as the inventory service answers them.
class RecordingInventory : public IInventoryService
{
public:
    RecordingInventory()
    {
        m_backend.AddService(this);
        SetInitialised(true);
    }
    ~RecordingInventory() override { m_backend.RemoveService(this); }
    const AsciiString& GetProviderName() const override { return m_name; }
    int GetItemCount(User*, const char* id) const override
    {
        // A null id is looked up as the empty string. The search uses find because operator[]
        // would add an entry for an unknown id, which GetInventoryCount would then count.
        const auto found = counts.find(id != nullptr ? id : "");
        return found != counts.end() ? found->second : 0;
    }
    // Changes through the service are ignored; a test edits the counts directly.
    int ModifyItemCount(User*, const char*, int) override { return 0; }
    int ModifyItemCountWithClipping(User*, const char*, int) override { return 0; }
    int GetInventoryCount(User*) const override { return static_cast<int>(counts.size()); }
    const char* GetInventoryItem(User*, int index) const override
    {
        // Items are numbered in the map's sorted order of ids, and an index past the end gives
        // null. The returned text is the map's own key, valid while that entry stays.
        auto at = counts.begin();
        for (int i = 0; i < index && at != counts.end(); ++i)
            ++at;
        return at != counts.end() ? at->first.c_str() : nullptr;
    }
    std::map<std::string, int> counts;

private:
    AsciiString m_name{"Inventory"};
    ServiceManagerBackend m_backend{ServiceManager::GetInstance()};
};

// Runs the real power-up manager over a test player, a settable clock and a settable inventory.
// The clock and the inventory are declared first, so they are destroyed last and outlive the
// members that may ask them.
class Panel : public ScreensTest::ScreensFixture
{
protected:
    void SetUp() override
    {
        ScreensFixture::SetUp();
        Lattice::DataSourceManager::GetInstance().Destroy();
        m_stage.Initialise(GRAVE_RUNNER_ARCHIVE_STAGE_DIR, true);
        ASSERT_TRUE(m_strings.Load("StringTables/translations.str", IFileSystemReference{&m_stage, 0}, "en", "en"));
        services.SetStringTable(&m_strings);
        items.Init();
        powerUps = Singleton<PowerUpManager>::Create();
        powerUps->SetPlayerProgress(&player.Database(), nullptr, &items);
        powerUps->SetGameServices(&services);
        // The previous store is remembered and put back in TearDown, since the recording one is a
        // fixture member and the global pointer would otherwise outlive it.
        m_store = Singleton<StoreManager>::instance;
        Singleton<StoreManager>::instance = &store;
    }
    void TearDown() override
    {
        Singleton<StoreManager>::instance = m_store;
        Singleton<PowerUpManager>::Destroy();
        items.Release();
        // The table is declared after the services and so destroyed before them; clearing the
        // pointer keeps them from holding a dead table.
        services.SetStringTable(nullptr);
        ScreensFixture::TearDown();
    }
    // Reads the text the panel published, not the manager's state, so a missing panel update would
    // show. Row 0 is the magnet and row 1 the bubble.
    std::string Shown(int index) const
    {
        return Lattice::DataSourceManager::GetInstance()
            .GetSource(AsciiString("PowerUps"))
            ->GetData()["List"][index]["timeremaining"]
            .asString();
    }

    Clock clock;
    RecordingInventory inventory;
    EconomyTest::TestPlayer player;
    GameServices services;
    InventoryItemsManager items;
    PowerUpManager* powerUps = nullptr;
    RecordingStore store;

private:
    StoreManager* m_store = nullptr;
    FileSystem_Direct m_stage;
    StringTable m_strings;
};

// One magnet use of three leaves "2/3". The bubble's three are spent, so its row counts down to
// the clear time instead: 90 seconds read "00:01:30", and one second later "00:01:29".
TEST_F(Panel, EachUpdateShowsTheManagersUsesCountdownAndPurchases)
{
    player.Database().setAttr("magnetUsed", 1);
    player.Database().setAttr("bubbleUsed", 3);
    player.Database().setAttr("bubbleClearTime", static_cast<int>(clock.now) + 90);
    PowerUpPanel panel;
    panel.Update(0.016f);
    EXPECT_EQ(Shown(0), "2/3");
    EXPECT_EQ(Shown(1), "00:01:30");
    clock.now += 1;
    panel.Update(0.016f);
    EXPECT_EQ(Shown(1), "00:01:29");

    inventory.counts["CoinMagnet"] = 1;
    // The new count reaches the items manager through this refresh. Only the bought power-up's row
    // may change; the bubble's countdown stays as it was.
    items.RefreshInventory(false);
    panel.Update(0.016f);
    EXPECT_EQ(Shown(0), "UNLIMITED");
    EXPECT_EQ(Shown(1), "00:01:29");
}

TEST_F(Panel, ATimerNamesItsPowerUpAndAnythingElseStopsTheScript)
{
    PowerUpPanel panel;
    Component* holder = manager.CreateComponent(nullptr, AsciiString("Component"), AsciiString("holder"));
    ASSERT_NE(holder, nullptr);
    manager.GetRootComponent()->AddChild(holder, GameCore::HierarchyChangeReason::Detach);
    std::vector<std::string> names;
    for (const PowerUp& p : powerUps->GetPowerUps())
    {
        // The cast is unchecked and relies on the type name asked for; a failed creation stays
        // null through it and is caught below.
        auto* trigger = static_cast<ComponentTrigger*>(
            manager.CreateComponent(holder, AsciiString("ComponentTrigger"), AsciiString(p.shortName.c_str())));
        ASSERT_NE(trigger, nullptr);
        // The trigger is named by the short name but carries the inventory name, and the latter is
        // what the store must be asked for.
        trigger->SetTriggerPacket(AsciiString(p.inventoryName.c_str()));
        EXPECT_EQ(manager.TriggerUICallback(trigger, AsciiString("PowerUpTimerPressed"), {}), 0u);
        names.push_back(p.inventoryName);
    }
    EXPECT_EQ(store.prompts, names);
    // The literal list matters as well: with no power-ups at all, the comparison above would hold
    // between two empty lists.
    EXPECT_EQ(store.prompts, (std::vector<std::string>{"CoinMagnet", "Incredibubble"}));

    // A component that is no trigger, and no component at all, both get 2, the verdict that stops
    // the script, where a served timer got 0.
    EXPECT_EQ(manager.TriggerUICallback(holder, AsciiString("PowerUpTimerPressed"), {}), 2u);
    EXPECT_EQ(manager.TriggerUICallback(nullptr, AsciiString("PowerUpTimerPressed"), {}), 2u);
    // Neither refused call reached the store.
    EXPECT_EQ(store.prompts.size(), 2u);
}
} // namespace
