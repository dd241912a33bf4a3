#pragma once

// For the tests of the economy and of what stands on it: a game context that hands out the
// economy's queries, and the economy put back as a new player with no event finds it.

#include "engine/services/service_interfaces.h"
#include "engine/services/service_manager.h"
#include "game/core/game_core_test_support.h"
#include "game/economy/aerie_settings_manager.h"
#include "game/economy/economy_stand_in.h"
#include "game/economy/game_economy.h"
#include "game/economy/game_services.h"
#include "game/economy/inventory_items_manager.h"
#include "game/economy/player_cosmetics.h"

#include <json/reader.h>
#include <json/value.h>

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

// What the helpers below put in the economy: the tests' own settings manager and inventory copy.
struct Installed
{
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
    EconomyInstall(nullptr, Installation().settings, Installation().inventory);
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

// The economy's record lines ("achievement PIN_NUMBER 1", "save game 1" ...) in call order, kept
// from the start of the test program; ResetEconomy clears them.
inline std::vector<std::string>& Records()
{
    static std::vector<std::string> records;
    return records;
}
inline const bool c_recorderInstalled = (SetEconomyRecorder(&Records()), true);

// Forgets the records, the stand-in's profile, settings, event and records, and the characters and the costume
// variation: what a test set in the economy is not left for the next.
inline void ResetEconomy()
{
    EconomyStandIn::GetInstance().Reset();
    ResetSettings();
    Records().clear();
    PlayerCosmetics::characterList.clear();
    PlayerCosmetics::SetCharacterVariation(PlayerCosmetics::VARIATION_NORMAL);
}
} // namespace EconomyTest
