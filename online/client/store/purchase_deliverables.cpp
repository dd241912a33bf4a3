/*
 * Works out and holds the list of things a purchase will deliver. Generate runs the item's unpack
 * script through a PurchaseScriptRunner and takes over the list it built, or makes a single
 * element when there is no script. The elements form a chain with owning pointers forward and
 * plain pointers back, so links are changed only by LinkAfter and ReleaseList, which keep both
 * directions in step. Parameters, seed and time have to be set before Generate, because the runner
 * gets them there.
 */
#include "online/client/store/purchase_deliverables.h"

#include "online/client/client.h"
#include "online/client/crypto/random.h"
#include "online/client/scripts/purchase_script_runner.h"
#include "online/client/state/catalogue.h"
#include "online/client/state/user_state.h"

namespace Aerie
{

PurchaseDeliverable::~PurchaseDeliverable()
{
    // The follower may outlive this element if someone else holds it, and its back pointer owns
    // nothing, so it must be cleared here.
    if (m_next)
        m_next->m_previous = nullptr;
    ReleaseList(m_next);
}

IValue* PurchaseDeliverable::Field(const char* name) const
{
    if (!name || !m_fields.IsObject() || !m_fields.HasMember(name))
        return nullptr;
    return const_cast<JsonValue&>(m_fields).GetMember(name);
}

const char* PurchaseDeliverable::GetString(const char* name, const char* defaultValue) const
{
    IValue* field = Field(name);
    return field ? field->AsString(defaultValue) : defaultValue;
}

double PurchaseDeliverable::GetDouble(const char* name, double defaultValue) const
{
    IValue* field = Field(name);
    return field ? field->AsDouble(defaultValue) : defaultValue;
}

int32_t PurchaseDeliverable::GetInt(const char* name, int32_t defaultValue) const
{
    IValue* field = Field(name);
    return field ? field->AsInt(defaultValue) : defaultValue;
}

void PurchaseDeliverable::SetString(const char* name, const char* value)
{
    if (name)
        m_fields[name] = value ? value : "";
}

void PurchaseDeliverable::SetDouble(const char* name, double value)
{
    if (name)
        m_fields[name] = value;
}

void PurchaseDeliverable::SetInt(const char* name, int32_t value)
{
    if (name)
        m_fields[name] = value;
}

void PurchaseDeliverable::LinkAfter(PurchaseDeliverable* deliverable, PurchaseDeliverable* predecessor)
{
    if (!deliverable || !predecessor)
        return;
    // The old follower is taken out first, since overwriting m_next could release it. With A
    // before C, linking B after A gives A, B, C, and C's back pointer moves from A to B.
    StrongPtr<PurchaseDeliverable> follower = std::move(predecessor->m_next);
    deliverable->m_previous = predecessor;
    predecessor->m_next = deliverable;
    if (follower)
    {
        follower->m_previous = deliverable;
        deliverable->m_next = std::move(follower);
    }
}

// Releasing the head alone would release each follower from inside its predecessor's destructor,
// one stack frame per element.
void PurchaseDeliverable::ReleaseList(StrongPtr<PurchaseDeliverable>& head)
{
    StrongPtr<PurchaseDeliverable> current = std::move(head);
    head = nullptr;
    while (current)
    {
        StrongPtr<PurchaseDeliverable> next;
        // A count of 1 means that only this loop holds the element, so its follower is moved out
        // before the element dies and its destructor finds nothing left to release. With other
        // holders the walk stops here, and the rest of the list stays with that element.
        if (current->GetRefCount() == 1)
        {
            next = std::move(current->m_next);
            current->m_next = nullptr;
            if (next)
                next->m_previous = nullptr;
        }
        current = std::move(next);
    }
}

PurchaseDeliverables::PurchaseDeliverables(Client* client, User* user, IStoreItem* item,
                                           IStateServices* services)
    : m_client(client), m_user(user), m_item(item), m_services(services)
{
    m_params.Parse("{}");
    // Without a client the time is 0 until SetTime is called.
    m_time = client ? client->GetServerTime() : 0;
    m_seed = RandomNext();
}

PurchaseDeliverables::~PurchaseDeliverables()
{
    PurchaseDeliverable::ReleaseList(m_head);
}

void PurchaseDeliverables::SetParam(const char* name, int32_t value)
{
    if (name)
        m_params[name] = value;
}

void PurchaseDeliverables::SetParam(const char* name, double value)
{
    if (name)
        m_params[name] = value;
}

void PurchaseDeliverables::SetParam(const char* name, const char* value)
{
    if (name)
        m_params[name] = value ? value : "";
}

void PurchaseDeliverables::Generate()
{
    // The old list goes first, so cursors from an earlier Query must not be used after this call.
    PurchaseDeliverable::ReleaseList(m_head);
    if (!m_item)
        return;
    const CatalogueItem* catalogueItem = nullptr;
    if (m_services && m_services->GetCatalogue())
        catalogueItem = m_services->GetCatalogue()->FindItem(m_item->GetReferenceId());
    const char* script = catalogueItem ? catalogueItem->GetUnpackScript() : nullptr;
    // With no catalogue entry or no unpack script, the purchase delivers the item itself, once.
    if (!script)
    {
        m_head = new PurchaseDeliverable(DeliverableKind_Item);
        m_head->SetString("id", m_item->GetReferenceId());
        m_head->SetInt("count", 1);
        return;
    }
    StrongPtr<PurchaseScriptRunner> runner =
        new PurchaseScriptRunner(m_client, m_user, m_item.Get(), m_services);
    runner->SetParams(m_params);
    runner->SetSeed(m_seed);
    runner->SetBundleCount(1);
    runner->SetTime(m_time);
    runner->Run(script);
    // The runner starts with one bundle and is asked afterwards for the final count. Above 0, the
    // item itself is appended behind the script's output with that count; at 0 only the script's
    // output remains.
    const int32_t finalCount = runner->GetFinalBundleCount();
    if (finalCount > 0)
    {
        StrongPtr<PurchaseDeliverable> bundle = new PurchaseDeliverable(DeliverableKind_Item);
        bundle->SetString("id", m_item->GetReferenceId());
        bundle->SetInt("count", finalCount);
        runner->Append(bundle.Get());
    }
    m_head = runner->TakeUnpackedItems();
}

bool PurchaseDeliverables::Query(PurchaseDeliverable*& cursor) const
{
    // After the last element the cursor is null again, so one more call would start over from the
    // head; callers have to stop at the first false.
    cursor = cursor ? cursor->GetNext() : m_head.Get();
    return cursor != nullptr;
}

IStoreItem* PurchaseDeliverables::GetSourceStoreItem() const
{
    if (m_item)
        m_item->AddRef();
    return m_item.Get();
}

} // namespace Aerie
