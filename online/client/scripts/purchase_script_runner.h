#pragma once

// The runner used for a purchase preview: the script reads the user's state but changes nothing;
// what it gives out is collected as a list of deliverables for the purchase to hand out later.

#include "online/client/scripts/script_runner.h"
#include "online/client/store/purchase_deliverables.h"

namespace Aerie
{

class PurchaseScriptRunner : public ScriptRunner
{
public:
    // depth counts the runners giving items out around this one; the outermost is 1.
    PurchaseScriptRunner(Client* client, User* user, const IStoreItem* item, IStateServices* services,
                         int32_t depth = 1);
    ~PurchaseScriptRunner() override;

    // The first deliverable with a reference added, or null.
    PurchaseDeliverable* GetUnpackedItems() const;
    // Moves the list out (for the preview that owns it from then on).
    StrongPtr<PurchaseDeliverable> TakeUnpackedItems();
    void Append(PurchaseDeliverable* deliverable);

    // Nine levels of nested scripts, as the inventory allows; a script asking for a tenth ends.
    static constexpr int32_t c_maxDepth = 9;
    // One preview's list is bounded: a script that loops giving things out ends its run instead.
    static constexpr uint32_t c_maxDeliverables = 10000;

protected:
    bool UnpackItem(const char* id, int32_t count, const IValue& data, uint32_t time, uint32_t seed) override;
    bool ModifyInventory(const char* id, int32_t count, bool clipped) override;
    bool ModifyCurrency(const char* id, double amount, bool clipped) override;
    bool ModifyAchievement(const char* id, int32_t amount) override;

private:
    bool GiveOut(const char* id, int32_t bundleCount, const IValue* data, uint32_t time, uint32_t seed);
    bool AppendSimple(int32_t kind, const char* id, double count);

    int32_t m_depth = 1;
    StrongPtr<PurchaseDeliverable> m_head;
    PurchaseDeliverable* m_tail = nullptr;
    uint32_t m_count = 0;
};

} // namespace Aerie
