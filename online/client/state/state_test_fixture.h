#pragma once

// A test's stand-in for the static data: the client's own state services over the test catalogue,
// for the state objects and the item scripts.

#include <map>
#include <string>

#include "online/client/client.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/state/catalogue.h"
#include "online/client/state/state_services.h"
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

// The client's own services, with the test catalogue and achievement maxima in place of the static
// data's, and an inventory system over that catalogue.
class StateServices : public ClientStateServices
{
public:
    explicit StateServices(Client* client) : ClientStateServices(client)
    {
        m_inventories = new InventorySystem(client, this);
        SetItems(TestItems());
    }
    ~StateServices() override { m_inventories = nullptr; }
    // Items of the catalogue, replacing what an earlier call added.
    void SetItems(const char* json)
    {
        m_catalogue = new CatalogueSystem(GetClient());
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
    bool GetAchievementMaximum(const char* id, int32_t& maximum) override
    {
        const auto found = m_maxima.find(id ? id : "");
        if (found == m_maxima.end())
            return false;
        maximum = found->second;
        return true;
    }

    StrongPtr<CatalogueSystem> m_catalogue;
    StrongPtr<InventorySystem> m_inventories;
    std::map<std::string, int32_t> m_maxima{{"runner", 10}, {"collector", 50}};
};

} // namespace Testing
} // namespace Aerie
