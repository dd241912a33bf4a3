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
    // Rebuilds the copy: items the service no longer lists are gone. The flag only concerns
    // notices nobody reads.
    void RefreshInventory(bool notify);
    // True for the empty id; else whether the item is held with a count that is not 0.
    bool HasItem(const std::string& id) const;

    const std::map<std::string, InventoryItemInfo>& GetItems() const { return m_items; }

private:
    std::map<std::string, InventoryItemInfo> m_items;
    Plinth::IInventoryService* m_listening = nullptr;
};
