#pragma once

// The purchase sub-system. What it holds so far is the preview: the deliverables a catalogue item
// will give, worked out in advance by running its unpack script. Buying, orders and receipts come
// with the purchases themselves.

#include "online/client/core/ref_counted.h"
#include "online/client/store/purchase_deliverables.h"

namespace Aerie
{

class Client;
class IStateServices;
class IStoreItem;
class User;

class PurchaseSystem : public RefCounted
{
public:
    PurchaseSystem(Client* owner, IStateServices* services);
    ~PurchaseSystem() override;
    PurchaseSystem(const PurchaseSystem&) = delete;
    PurchaseSystem& operator=(const PurchaseSystem&) = delete;

    void SetUserData(void* data) { m_hostData = data; }
    void* GetUserData() const { return m_hostData; }

    // A new preview of what the item delivers to the user, not generated yet, with a reference
    // added; null without an item.
    PurchaseDeliverables* CreateDeliverables(User* user, IStoreItem* item);

private:
    Client* m_owner = nullptr;
    IStateServices* m_services = nullptr;
    void* m_hostData = nullptr;
};

} // namespace Aerie
