#include "online/client/store/purchase_system.h"

namespace Aerie
{

PurchaseSystem::PurchaseSystem(Client* owner, IStateServices* services) : m_owner(owner), m_services(services) {}

PurchaseSystem::~PurchaseSystem() = default;

PurchaseDeliverables* PurchaseSystem::CreateDeliverables(User* user, IStoreItem* item)
{
    if (!item)
        return nullptr;
    PurchaseDeliverables* preview = new PurchaseDeliverables(m_owner, user, item, m_services);
    preview->AddRef();
    return preview;
}

} // namespace Aerie
