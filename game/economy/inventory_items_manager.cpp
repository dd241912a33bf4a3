#include "game/economy/inventory_items_manager.h"

#include "engine/platform/platform_log.h"
#include "engine/services/service_interfaces.h"
#include "engine/services/service_manager.h"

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
    Release();
    service->AddInventoryChangedCallback(Plinth::Delegate0<void>(this, &InventoryItemsManager::OnInventoryChanged));
    m_listening = service;
    RefreshInventory(false);
}

void InventoryItemsManager::Release()
{
    if (m_listening != nullptr && m_listening == FirstInventoryService())
        m_listening->RemoveInventoryChangedCallback(
            Plinth::Delegate0<void>(this, &InventoryItemsManager::OnInventoryChanged));
    m_listening = nullptr;
}

void InventoryItemsManager::OnInventoryChanged()
{
    RefreshInventory(true);
}

void InventoryItemsManager::RefreshInventory(bool)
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
    m_items.swap(items);
}

bool InventoryItemsManager::HasItem(const std::string& id) const
{
    if (id.empty())
        return true;
    const auto found = m_items.find(id);
    return found != m_items.end() && found->second.m_count != 0;
}
