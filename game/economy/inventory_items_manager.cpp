/*
 * Keeps a map of item counts read from the first inventory service and answers ownership from that
 * map. Init subscribes and does a first read; a change the service reports comes back through
 * OnInventoryChanged into RefreshInventory, which builds a new map, compares it with the old one
 * and swaps it in. Release ends the subscription.
 */
#include "game/economy/inventory_items_manager.h"

#include "engine/platform/platform_log.h"
#include "engine/services/service_interfaces.h"
#include "engine/services/service_manager.h"
#include "game/economy/game_economy.h"

namespace
{
Plinth::IInventoryService* FirstInventoryService()
{
    return Plinth::ServiceManager::GetInstance()->GetService<Plinth::IInventoryService>(
        static_cast<const char*>(nullptr));
}
} // namespace

InventoryItemsManager::~InventoryItemsManager()
{
    Release();
}

void InventoryItemsManager::Init()
{
    Plinth::IInventoryService* service = FirstInventoryService();
    if (service == nullptr)
    {
        Plinth::PlatformLog("Inventory: there is no inventory service; the player owns nothing");
        return;
    }
    // Drops an earlier subscription first, so that a second Init does not leave the callback added
    // twice.
    Release();
    service->AddInventoryChangedCallback(Plinth::Delegate0<void>(this, &InventoryItemsManager::OnInventoryChanged));
    m_listening = service;
    // Silent, because against an empty map everything owned would be noted as a gain.
    RefreshInventory(false);
}

void InventoryItemsManager::Release()
{
    // The stored pointer may outlive its service, so it is compared with the registered one before
    // any call through it.
    if (m_listening != nullptr && m_listening == FirstInventoryService())
        m_listening->RemoveInventoryChangedCallback(
            Plinth::Delegate0<void>(this, &InventoryItemsManager::OnInventoryChanged));
    m_listening = nullptr;
}

void InventoryItemsManager::OnInventoryChanged()
{
    RefreshInventory(true);
}

void InventoryItemsManager::RefreshInventory(bool notify)
{
    Plinth::IInventoryService* service = FirstInventoryService();
    if (service == nullptr)
        return;
    Plinth::User* user = Plinth::ServiceManager::GetDefaultUser();
    const int count = service->GetInventoryCount(user);
    std::map<std::string, InventoryItemInfo> items;
    for (int i = 0; i < count; ++i)
    {
        const char* id = service->GetInventoryItem(user, i);
        if (id == nullptr)
            continue;
        InventoryItemInfo& info = items[id];
        info.m_id = id;
        info.m_count = service->GetItemCount(user, id);
    }
    // The comparison needs the old map, so it runs before the swap below.
    if (notify && !m_purchaseInProgress && s_changeNotes != nullptr)
    {
        const auto note = [](const char* sign, const std::string& id)
        {
            std::string name;
            if (!GameTranslate(id.c_str(), name))
                name = id;
            s_changeNotes(sign + name);
        };
        for (const auto& [id, info] : items)
        {
            const auto before = m_items.find(id);
            // An unlisted item counts as 0: going from nothing to 3 gives one "+", and a new entry
            // with 0 gives no note.
            const int64_t was = before != m_items.end() ? before->second.m_count : 0;
            if (info.m_count != was)
                note(info.m_count > was ? "+" : "-", id);
        }
        for (const auto& [id, info] : m_items)
        {
            // An item last held at 0 was not owned, so its disappearance is no loss.
            if (items.count(id) == 0 && info.m_count != 0)
                note("-", id);
        }
    }
    m_items.swap(items);
}

bool InventoryItemsManager::HasItem(const std::string& id) const
{
    if (id.empty())
        return true;
    const auto found = m_items.find(id);
    return found != m_items.end() && found->second.m_count != 0;
}
