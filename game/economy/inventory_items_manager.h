#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace Plinth
{
class IInventoryService;
}

// The game's own copy of which store items the player owns, read from the inventory service, so
// that game code asks HasItem at any time without going to the service. Refreshed whenever the
// service reports a change and after every synchronisation of the player. Main thread only.
class InventoryItemsManager
{
public:
    struct InventoryItemInfo
    {
        std::string m_id;
        int64_t m_count = 0;
    };

    InventoryItemsManager() = default;
    ~InventoryItemsManager();
    InventoryItemsManager(const InventoryItemsManager&) = delete;
    InventoryItemsManager& operator=(const InventoryItemsManager&) = delete;

    // Takes the first inventory service, listens to its changes and reads it; without one the copy
    // stays empty.
    void Init();
    // Stops listening (the service may go before the manager does).
    void Release();
    void OnInventoryChanged();
    // Rebuilds the copy: items the service no longer lists are gone. With `notify`, and no purchase
    // in progress, each item whose count changed is noted: "+" or "-" and its translated name.
    void RefreshInventory(bool notify);
    // Set while the game runs a purchase of its own: what it buys is no news to the player.
    void SetPurchaseInProgress(bool inProgress) { m_purchaseInProgress = inProgress; }
    bool IsPurchaseInProgress() const { return m_purchaseInProgress; }
    // True for the empty id; else whether the item is held with a count that is not 0.
    bool HasItem(const std::string& id) const;

    const std::map<std::string, InventoryItemInfo>& GetItems() const { return m_items; }

    // Where the notes of changed items go: the tutorial's extra lines, which sit above the economy
    // and are filled in at the game's registration.
    using ChangeNotes = void (*)(const std::string& line);
    static void SetChangeNotes(ChangeNotes notes) { s_changeNotes = notes; }
    static bool HasChangeNotes() { return s_changeNotes != nullptr; }

private:
    static inline ChangeNotes s_changeNotes = nullptr;
    std::map<std::string, InventoryItemInfo> m_items;
    bool m_purchaseInProgress = false;
    Plinth::IInventoryService* m_listening = nullptr;
};
