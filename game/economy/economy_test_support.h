#pragma once

// For the tests of the economy and of what stands on it: a game context that hands out the
// economy's queries, a player database and a ladder of the test's own, and the economy put back as
// a new player with no event finds it.

#include "engine/services/service_interfaces.h"
#include "engine/services/service_manager.h"
#include "game/core/game_core_test_support.h"
#include "game/economy/aerie_settings_manager.h"
#include "game/core/settings_tree.h"
#include "game/core/singleton.h"
#include "game/economy/daily_event_manager.h"
#include "game/economy/game_economy.h"
#include "game/economy/game_services.h"
#include "game/economy/internal_database.h"
#include "game/economy/inventory_items_manager.h"
#include "game/economy/player_cosmetics.h"

#include <json/reader.h>
#include <json/value.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>
#include <memory>
#include <map>
#include <string>
#include <vector>

namespace EconomyTest
{
// A game context with no game behind it, whose services are its own.
class TestGameContext : public GameCoreTest::TestGameContext
{
public:
    TestGameContext() { m_services = &m_ownServices; }

private:
    GameServices m_ownServices;
};

// What the helpers below put in the economy: the tests' own player database, settings manager and
// inventory copy.
struct Installed
{
    InternalDatabase* database = nullptr;
    AerieSettingsManager* settings = nullptr;
    InventoryItemsManager* inventory = nullptr;
};
inline Installed& Installation()
{
    static Installed installed;
    return installed;
}
inline void Reinstall()
{
    EconomyInstall(Installation().database, Installation().settings, Installation().inventory);
}

// The settings manager the tests answer with: no setting service behind it, its tree the test's.
inline AerieSettingsManager& TestSettings()
{
    static AerieSettingsManager settings;
    return settings;
}
// The online settings tree, installed, for the test to change in place.
inline Json::Value& OnlineSettings()
{
    Installation().settings = &TestSettings();
    Reinstall();
    return TestSettings().GetMutableSettingsJson();
}
// Settings as JSON text: false for text that is not an object, which keeps the tree as it was.
inline bool LoadOnlineSettings(const std::string& json)
{
    Json::Value document;
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    if (!reader->parse(json.data(), json.data() + json.size(), &document, &errors) || !document.isObject())
        return false;
    OnlineSettings() = document;
    return true;
}
// No settings: every reader takes its default.
inline void ResetSettings()
{
    OnlineSettings() = Json::Value();
}

// An inventory service of the store items a test gives the player, registered while it lives, and
// the game's inventory copy over it installed in the economy.
class OwnedItems : public Plinth::IInventoryService
{
public:
    OwnedItems()
    {
        m_backend.AddService(this);
        SetInitialised(true);
        m_copy.Init();
        Installation().inventory = &m_copy;
        Reinstall();
    }
    ~OwnedItems() override
    {
        Installation().inventory = nullptr;
        Reinstall();
        m_copy.Release();
        m_backend.RemoveService(this);
    }
    OwnedItems(const OwnedItems&) = delete;
    OwnedItems& operator=(const OwnedItems&) = delete;

    // One more of the item; the copy reads it as the service announces the change.
    void Add(const std::string& id)
    {
        ++m_items[id];
        m_copy.OnInventoryChanged();
    }
    // One more, announced later if at all, as a purchase's delivery reaches the service before the
    // service's change does.
    void AddUnannounced(const std::string& id) { ++m_items[id]; }

    const Plinth::AsciiString& GetProviderName() const override { return m_name; }
    int GetItemCount(Plinth::User*, const char* id) const override
    {
        const auto found = m_items.find(id);
        return found != m_items.end() ? found->second : 0;
    }
    int ModifyItemCount(Plinth::User*, const char* id, int delta) override { return m_items[id] += delta; }
    int ModifyItemCountWithClipping(Plinth::User*, const char* id, int delta) override
    {
        int& count = m_items[id];
        count = count + delta < 0 ? 0 : count + delta;
        return count;
    }
    int GetInventoryCount(Plinth::User*) const override { return static_cast<int>(m_items.size()); }
    const char* GetInventoryItem(Plinth::User*, int index) const override
    {
        auto item = m_items.begin();
        std::advance(item, index);
        return item->first.c_str();
    }

private:
    Plinth::AsciiString m_name{"TestInventory"};
    Plinth::ServiceManagerBackend m_backend{Plinth::ServiceManager::GetInstance()};
    std::map<std::string, int> m_items;
    InventoryItemsManager m_copy;
};

// A player database over a bank of the test's own, registered and installed in the economy while it
// lives: the attributes are kept in memory (there is no cloud), the coins, gems and energy in the bank.
// Without the bank the balances are never read.
class TestPlayer : public Plinth::IBankService
{
public:
    explicit TestPlayer(bool bank = true) : m_bankRegistered(bank)
    {
        if (m_bankRegistered)
        {
            m_backend.AddService(this);
            SetInitialised(true);
            SetBalances(0, 0, 0);
        }
        Installation().database = &m_database;
        Reinstall();
    }
    ~TestPlayer() override
    {
        Installation().database = nullptr;
        Reinstall();
        if (m_bankRegistered)
            m_backend.RemoveService(this);
    }
    TestPlayer(const TestPlayer&) = delete;
    TestPlayer& operator=(const TestPlayer&) = delete;

    InternalDatabase& Database() { return m_database; }
    // The bank's balances, read into the database at once.
    void SetBalances(int coins, int gems, int energy)
    {
        m_bank["coins"] = coins;
        m_bank["gems"] = gems;
        m_bank["energy"] = energy;
        m_database.AddCoins(0);
        m_database.AddGems(0);
        m_database.AddEnergy(0);
    }
    // More in a bank balance ("coins", "gems", "energy"), read into the database at once.
    void Give(const std::string& name, int amount)
    {
        m_bank[name] += amount;
        m_database.AddCoins(0);
        m_database.AddGems(0);
        m_database.AddEnergy(0);
    }
    int64_t Balance(const std::string& name) const
    {
        const auto found = m_bank.find(name);
        return found != m_bank.end() ? found->second : 0;
    }

    const Plinth::AsciiString& GetProviderName() const override { return m_name; }
    int64_t GetBankValue(Plinth::User*, const char* name) const override { return Balance(name); }
    int64_t ModifyBankValue(Plinth::User*, const char* name, long long delta, Plinth::TransactionReason) override
    {
        return m_bank[name] += delta;
    }
    int64_t ModifyBankValueWithClipping(Plinth::User*, const char* name, long long delta,
                                        Plinth::TransactionReason) override
    {
        int64_t& value = m_bank[name];
        value = std::max<int64_t>(value + delta, 0);
        return value;
    }
    int GetCurrencyCount() const override { return 0; }
    Plinth::ICurrency* GetCurrency(int) const override { return nullptr; }

private:
    Plinth::AsciiString m_name{"TestBank"};
    Plinth::ServiceManagerBackend m_backend{Plinth::ServiceManager::GetInstance()};
    std::map<std::string, int64_t> m_bank;
    InternalDatabase m_database;
    bool m_bankRegistered = false;
};

// A daily-event ladder of the test's own, the game's ladder and settings manager while it lives,
// over a settings service whose "events230" tree it writes: rungs "e00", "e01" ... (their keys sort
// in ladder order) open up to the highest unlocked one, and the current event among them.
class TestLadder : public Plinth::ISettingService
{
public:
    // The current event as the run reads it.
    struct Event
    {
        // Its key is made from the name ("Free Gems" is "FrGe").
        std::string name = "Test Event";
        // The attribute it counts.
        std::string statistic;
        std::string icon;
        int best = 0;
        int targets[3] = {100, 200, 1000};
        int index = 0;
    };

    TestLadder()
    {
        m_priorLadder = Singleton<DailyEventManager>::instance;
        m_priorSettings = Singleton<AerieSettingsManager>::instance;
        Singleton<DailyEventManager>::instance = &m_ladder;
        Singleton<AerieSettingsManager>::instance = &m_settings;
        m_backend.AddService(this);
        SetInitialised(true);
        m_settings.Init();
    }
    ~TestLadder() override
    {
        m_settings.Release();
        m_backend.RemoveService(this);
        Singleton<DailyEventManager>::instance = m_priorLadder;
        Singleton<AerieSettingsManager>::instance = m_priorSettings;
    }
    TestLadder(const TestLadder&) = delete;
    TestLadder& operator=(const TestLadder&) = delete;

    DailyEventManager& Ladder() { return m_ladder; }

    // Rungs up to the highest unlocked index, all open, and no current event.
    void Unlock(int highest) { Build(highest, nullptr, false); }
    // The event current at its index, the rungs up to the highest unlocked index (and the event's)
    // open; with armour an armour prize follows, open too, and counts as the highest.
    void Start(const Event& event, int highest = 0, bool armour = false) { Build(highest, &event, armour); }
    // No event: the ladder holds none.
    void Clear()
    {
        m_values = Plinth::SmartConstValue();
        m_settings.LoadAerieSettings();
        m_ladder = DailyEventManager();
    }

    const Plinth::AsciiString& GetProviderName() const override { return m_name; }
    Plinth::SmartConstValue GetValues() const override { return m_values; }

private:
    void Build(int highest, const Event* event, bool armour)
    {
        const int last = std::max(highest, event != nullptr ? event->index : 0);
        Json::Value events(Json::objectValue);
        const auto keyOf = [](int i)
        {
            char key[16];
            std::snprintf(key, sizeof key, "e%02d", i);
            return std::string(key);
        };
        for (int i = 0; i <= last; ++i)
        {
            Json::Value rung(Json::objectValue);
            rung["name"] = "Rung " + std::to_string(i);
            rung["bronze"] = 1;
            if (event != nullptr && i == event->index)
            {
                rung["name"] = event->name;
                rung["attr"] = event->statistic;
                rung["eventIcon"] = event->icon;
                rung["bronze"] = event->targets[0];
                rung["silver"] = event->targets[1];
                rung["gold"] = event->targets[2];
            }
            events[keyOf(i)] = rung;
        }
        if (armour)
            events["perkArmour"]["reward"] = "armour";
        Json::Value tree(Json::objectValue);
        tree["events230"] = events;
        m_values = MakeSettingsTree(tree);
        m_settings.LoadAerieSettings();
        m_ladder = DailyEventManager();
        m_ladder.UpdateEventData(true);
        for (DailyEvent& rung : m_ladder.Events())
            rung.locked = false;
        if (event != nullptr)
        {
            m_ladder.SetCurrentEvent(keyOf(event->index).c_str());
            m_ladder.Events()[static_cast<size_t>(event->index)].bestScore = event->best;
        }
    }

    Plinth::AsciiString m_name{"TestSettings"};
    Plinth::ServiceManagerBackend m_backend{Plinth::ServiceManager::GetInstance()};
    Plinth::SmartConstValue m_values;
    AerieSettingsManager m_settings;
    DailyEventManager m_ladder;
    DailyEventManager* m_priorLadder = nullptr;
    AerieSettingsManager* m_priorSettings = nullptr;
};

// The economy's record lines ("achievement PIN_NUMBER 1", "save game 1" ...) in call order, kept
// from the start of the test program; ResetEconomy clears them.
inline std::vector<std::string>& Records()
{
    static std::vector<std::string> records;
    return records;
}
inline const bool c_recorderInstalled = (SetEconomyRecorder(&Records()), true);

// Forgets the records, the settings, and the characters and the costume variation: what a test set
// in the economy is not left for the next.
inline void ResetEconomy()
{
    ResetSettings();
    Records().clear();
    PlayerCosmetics::characterList.clear();
    PlayerCosmetics::SetCharacterVariation(PlayerCosmetics::VARIATION_NORMAL);
}
} // namespace EconomyTest
