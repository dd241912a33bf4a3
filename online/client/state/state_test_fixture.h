#pragma once

// A test's stand-in for the client's systems: the catalogue of the test static data and one
// inventory, bank and achievements object per user, for the state objects and the item scripts.

#include <map>
#include <string>

#include "online/client/client.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/state/catalogue.h"
#include "online/client/state/user_state.h"
#include "online/client/user/user.h"

namespace Aerie
{
namespace Testing
{

inline const char* TestItems()
{
    return R"([
  {"referenceId":"revive","itemName":"Revive","itemMaxQty":5,"itemDefaultQty":1,
   "itemPricing":[{"v":[{"amount":2,"currency":"gems"}]}]},
  {"referenceId":"magnet","itemName":"Magnet","itemPricing":[{"a":"real","b":[{"amount":300,"currency":"coins"}]}]},
  {"referenceId":"starter_bundle","itemName":"Starter bundle","itemPricing":[{"p":"real"}],
   "itemUnpackJS":"modifyCurrency('coins', 500); modifyInventory('revive', 2); setFinalBundleCount(0);"},
  {"referenceId":"gem_pack_small","itemName":"Gems","itemPricing":[{"p":"real"}]}
])";
}

class StateServices : public IStateServices
{
public:
    explicit StateServices(Client* client) : m_client(client)
    {
        m_catalogue = new CatalogueSystem(client);
        m_inventories = new InventorySystem(client, this);
        SetItems(TestItems());
    }
    ~StateServices() override
    {
        m_banks.clear();
        m_achievements.clear();
        m_inventories = nullptr;
    }
    // Items of the catalogue, replacing what an earlier call added.
    void SetItems(const char* json)
    {
        m_catalogue = new CatalogueSystem(m_client);
        JsonValue items, providers, groups;
        items.Parse(json);
        providers.Parse(
            R"([{"paymentProviderId":"appstore","skusLookup":{"magnet":"sku.magnet"},"prices":{"magnet":199}}])");
        groups.Parse("[]");
        m_catalogue->ApplyStaticData(items, providers, groups);
    }

    CatalogueSystem* GetCatalogue() override { return m_catalogue.Get(); }
    UserInventory* GetUserInventory(User* user) override
    {
        StrongPtr<UserInventory> inventory =
            StrongPtr<UserInventory>::Adopt(m_inventories->GetUserInventory(user));
        return inventory.Get();
    }
    UserBank* GetUserBank(User* user) override
    {
        StrongPtr<UserBank>& bank = m_banks[user];
        if (!bank)
            bank = new UserBank(m_client, user);
        return bank.Get();
    }
    UserAchievements* GetUserAchievements(User* user) override
    {
        StrongPtr<UserAchievements>& achievements = m_achievements[user];
        if (!achievements)
            achievements = new UserAchievements(m_client, user);
        return achievements.Get();
    }
    bool GetAchievementMaximum(const char* id, int32_t& maximum) override
    {
        const auto found = m_maxima.find(id ? id : "");
        if (found == m_maxima.end())
            return false;
        maximum = found->second;
        return true;
    }

    Client* m_client;
    StrongPtr<CatalogueSystem> m_catalogue;
    StrongPtr<InventorySystem> m_inventories;
    std::map<User*, StrongPtr<UserBank>> m_banks;
    std::map<User*, StrongPtr<UserAchievements>> m_achievements;
    std::map<std::string, int32_t> m_maxima{{"runner", 10}, {"collector", 50}};
};

} // namespace Testing
} // namespace Aerie
