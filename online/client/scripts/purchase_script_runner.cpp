/*
 * Collects what a script gives out as a linked list and leaves the user's inventory, bank and
 * achievements alone. Simple grants become one entry each, while an item with an unpack script is
 * run in a nested runner whose list is spliced into this one. Returning false from a grant ends
 * the script, which happens when the nesting or the list grows too large. m_head, m_tail and
 * m_count describe the same list and must change together.
 */
#include "online/client/scripts/purchase_script_runner.h"

#include <ctime>

#include "online/client/client.h"
#include "online/client/core/log.h"
#include "online/client/crypto/random.h"
#include "online/client/state/catalogue.h"
#include "online/client/state/user_state.h"

namespace Aerie
{

PurchaseScriptRunner::PurchaseScriptRunner(Client* client, User* user, const IStoreItem* item,
                                           IStateServices* services, int32_t depth)
    : ScriptRunner(client, user, item, services), m_depth(depth)
{
}

PurchaseScriptRunner::~PurchaseScriptRunner()
{
    PurchaseDeliverable::ReleaseList(m_head);
}

PurchaseDeliverable* PurchaseScriptRunner::GetUnpackedItems() const
{
    // The added reference belongs to the caller, while the list stays with the runner.
    if (m_head)
        m_head->AddRef();
    return m_head.Get();
}

StrongPtr<PurchaseDeliverable> PurchaseScriptRunner::TakeUnpackedItems()
{
    StrongPtr<PurchaseDeliverable> head = std::move(m_head);
    // The tail is a plain pointer into the list just handed over, so it is cleared with the head;
    // the next Append then starts a new list.
    m_head = nullptr;
    m_tail = nullptr;
    m_count = 0;
    return head;
}

void PurchaseScriptRunner::Append(PurchaseDeliverable* deliverable)
{
    if (!deliverable)
        return;
    if (!m_head)
        m_head = deliverable;
    else
        PurchaseDeliverable::LinkAfter(deliverable, m_tail);
    m_tail = deliverable;
    // The argument may be a whole chain, so the tail moves to its last node. The count still rises
    // by one, and GiveOut adds the rest.
    while (m_tail->GetNext())
        m_tail = m_tail->GetNext();
    ++m_count;
}

bool PurchaseScriptRunner::AppendSimple(int32_t kind, const char* id, double count)
{
    if (m_count >= c_maxDeliverables)
        return false;
    StrongPtr<PurchaseDeliverable> deliverable = new PurchaseDeliverable(kind);
    deliverable->SetString("id", id);
    deliverable->SetDouble("count", count);
    Append(deliverable.Get());
    return true;
}

bool PurchaseScriptRunner::GiveOut(const char* id, int32_t bundleCount, const IValue* data, uint32_t time,
                                   uint32_t seed)
{
    CatalogueSystem* catalogue = m_services ? m_services->GetCatalogue() : nullptr;
    const CatalogueItem* item = catalogue ? catalogue->FindItem(id) : nullptr;
    // An unknown item is skipped and the script goes on.
    if (!item)
        return true;
    const char* script = item->GetUnpackScript();
    // The grant adds a scriptless item in the count asked for, so the preview lists that count: a
    // preview that said 1 would promise less (or more) than the purchase gives.
    if (!script)
        return bundleCount == 0 || AppendSimple(DeliverableKind_Item, item->GetReferenceId(), bundleCount);
    // The outermost runner has depth 1, so the runner at depth 9 may still list scriptless items
    // but not start another script.
    if (m_depth >= c_maxDepth)
    {
        Log("purchase script of %s: nested deeper than %d levels", item->GetReferenceId(), c_maxDepth);
        return false;
    }
    StrongPtr<PurchaseScriptRunner> nested =
        new PurchaseScriptRunner(m_client, m_user, item, m_services, m_depth + 1);
    if (data)
        nested->SetParams(*data);
    nested->SetSeed(seed);
    nested->SetBundleCount(bundleCount);
    nested->SetTime(time);
    nested->Run(script);
    // Must be read before TakeUnpackedItems, which resets it to 0.
    const uint32_t nestedCount = nested->m_count;
    StrongPtr<PurchaseDeliverable> list = nested->TakeUnpackedItems();
    // The nested list is taken whole or not at all: 9,990 entries here plus 11 nested make 10,001,
    // so all 11 are released.
    if (m_count + nestedCount > c_maxDeliverables)
    {
        PurchaseDeliverable::ReleaseList(list);
        return false;
    }
    if (list)
    {
        Append(list.Get());
        // Append counted the chain as one, so a nested list of 3 adds 2 more here.
        m_count += nestedCount - 1;
    }
    // What is left of the item itself is listed after its contents.
    if (nested->GetFinalBundleCount() > 0)
        return AppendSimple(DeliverableKind_Item, item->GetReferenceId(), nested->GetFinalBundleCount());
    return true;
}

bool PurchaseScriptRunner::UnpackItem(const char* id, int32_t count, const IValue& data, uint32_t time,
                                      uint32_t seed)
{
    return GiveOut(id, count, data.IsObject() || data.IsArray() ? &data : nullptr, time, seed);
}

bool PurchaseScriptRunner::ModifyInventory(const char* id, int32_t count, bool clipped)
{
    // A clipped grant is listed as it stands, without running the item's unpack script.
    if (clipped)
        return AppendSimple(DeliverableKind_Item, id, count);
    const uint32_t now = m_client ? m_client->GetServerTime() : static_cast<uint32_t>(std::time(nullptr));
    return GiveOut(id, count, nullptr, now, RandomNext());
}

bool PurchaseScriptRunner::ModifyCurrency(const char* id, double amount, bool)
{
    // The clipped flag is not used: the full amount is listed either way.
    return AppendSimple(DeliverableKind_Currency, id, amount);
}

bool PurchaseScriptRunner::ModifyAchievement(const char* id, int32_t amount)
{
    return AppendSimple(DeliverableKind_Achievement, id, amount);
}

} // namespace Aerie
