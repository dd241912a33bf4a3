// The inventory copy over the local provider's inventory and over one that stops listing items.

#include "game/economy/inventory_items_manager.h"
#include "game/economy/player_progress_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using EconomyTest::PlayerProgressTest;

TEST_F(PlayerProgressTest, TheInventoryCopyFollowsTheServicesChanges)
{
    // Without a service only the empty id is owned.
    {
        InventoryItemsManager none;
        none.Init();
        EXPECT_TRUE(none.HasItem(""));
        EXPECT_FALSE(none.HasItem("magnet"));
    }
    SetProfile(R"({"inventory": {"magnet": 1, "Magnum": 2, "spent": 0}})");
    StartProvider();
    InventoryItemsManager items;
    items.Init();
    EXPECT_TRUE(items.HasItem(""));
    EXPECT_TRUE(items.HasItem("magnet"));
    EXPECT_TRUE(items.HasItem("Magnum"));
    EXPECT_FALSE(items.HasItem("spent"));
    EXPECT_FALSE(items.HasItem("MAGNUM"));

    // The service's change reaches the copy: a count down to 0 stays listed and is not owned.
    Inventory()->ModifyItemCount(Player(), "magnet", -1);
    Inventory()->ModifyItemCount(Player(), "bubble", 3);
    ASSERT_EQ(items.GetItems().count("magnet"), 1u);
    EXPECT_EQ(items.GetItems().at("magnet").m_count, 0);
    EXPECT_FALSE(items.HasItem("magnet"));
    EXPECT_TRUE(items.HasItem("bubble"));
    items.Release();
}

// An inventory that forgets an item altogether.
class ShrinkingInventory : public Plinth::IInventoryService
{
public:
    const Plinth::AsciiString& GetProviderName() const override { return m_name; }
    int GetItemCount(Plinth::User*, const char* id) const override
    {
        for (const auto& [name, count] : items)
            if (name == id)
                return count;
        return 0;
    }
    int ModifyItemCount(Plinth::User*, const char*, int) override { return 0; }
    int ModifyItemCountWithClipping(Plinth::User*, const char*, int) override { return 0; }
    int GetInventoryCount(Plinth::User*) const override { return static_cast<int>(items.size()); }
    const char* GetInventoryItem(Plinth::User*, int index) const override
    {
        return index >= 0 && index < static_cast<int>(items.size()) ? items[index].first.c_str() : nullptr;
    }
    std::vector<std::pair<std::string, int>> items = {{"CoinMagnet", 1}, {"Magnum", 1}};

private:
    Plinth::AsciiString m_name{"Few"};
};

// The player's services with the shrinking inventory as the only one.
class ShrinkingInventoryTest : public PlayerProgressTest
{
protected:
    ShrinkingInventory* Offer()
    {
        Start();
        auto* provider = new Plinth::Testing::RecordingProvider(&Backend(), "Few");
        ShrinkingInventory* inventory = provider->Offer(new ShrinkingInventory());
        Manager().AddProvider(provider);
        Manager().InitialiseProviders();
        return inventory;
    }
};

TEST_F(ShrinkingInventoryTest, AnItemTheServiceStopsListingIsGoneAfterTheNextRefresh)
{
    ShrinkingInventory* inventory = Offer();
    InventoryItemsManager items;
    items.Init();
    EXPECT_TRUE(items.HasItem("CoinMagnet"));
    inventory->items.erase(inventory->items.begin());
    EXPECT_TRUE(items.HasItem("CoinMagnet"));
    items.RefreshInventory(true);
    EXPECT_FALSE(items.HasItem("CoinMagnet"));
    EXPECT_EQ(items.GetItems().size(), 1u);
}

std::vector<std::string> g_notes;

// Changes the player did not make through the game are noted, item by item, with their direction;
// a purchase the game runs itself, and the first read, note nothing.
TEST_F(ShrinkingInventoryTest, ChangesOutsideAPurchaseAreNotedAndAPurchasesAreNot)
{
    g_notes.clear();
    InventoryItemsManager::SetChangeNotes([](const std::string& line) { g_notes.push_back(line); });
    ShrinkingInventory* inventory = Offer();
    InventoryItemsManager items;
    items.Init();
    EXPECT_EQ(g_notes, std::vector<std::string>{});

    // Bought by the game: no news.
    inventory->items.emplace_back("bubble", 2);
    items.SetPurchaseInProgress(true);
    items.RefreshInventory(true);
    items.SetPurchaseInProgress(false);
    EXPECT_TRUE(items.HasItem("bubble"));
    EXPECT_EQ(g_notes, std::vector<std::string>{});

    // From elsewhere (another device, a restore): one more, one fewer, one gone. A refresh that is
    // asked not to notify notes nothing.
    inventory->items = {{"CoinMagnet", 2}, {"bubble", 1}};
    items.RefreshInventory(true);
    EXPECT_EQ(g_notes, (std::vector<std::string>{"+CoinMagnet", "-bubble", "-Magnum"}));
    g_notes.clear();
    inventory->items = {{"CoinMagnet", 3}};
    items.RefreshInventory(false);
    EXPECT_EQ(g_notes, std::vector<std::string>{});
    InventoryItemsManager::SetChangeNotes(nullptr);
}
} // namespace
