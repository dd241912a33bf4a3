#pragma once

// Operations made at the same moment: applied to the working data as a whole, stamped with a clock
// when they enter the user's log, and sent together until the service reports that clock.

#include <cstdint>
#include <vector>

#include "online/client/core/ref_counted.h"
#include "online/client/json/ivalue.h"
#include "online/client/state/transaction.h"

namespace Aerie
{

class Client;

class TransactionBatch : public RefCounted
{
public:
    TransactionBatch(Client* owner, bool oneShot);
    ~TransactionBatch() override;

    void AddTransaction(Transaction* transaction);
    // All or nothing: when one operation fails, those before it are reverted, last first.
    bool Apply(IValue* userData);
    // Applies what was added since the last successful call (everything with restart).
    bool ApplyRemaining(IValue* userData, bool restart);
    bool WriteForSync(IValue* entry);
    void Write(IValue* entry);
    void Read(IValue* entry);
    void ProcessResults(bool success, IValue* results);

    uint32_t GetClock() const { return m_clock; }
    void SetClock(uint32_t clock) { m_clock = clock; }
    uint32_t GetId() const { return m_id; }
    void SetId(uint32_t id) { m_id = id; }
    uint32_t GetResetCount() const { return m_resetCount; }
    void SetResetCount(uint32_t count) { m_resetCount = count; }
    int32_t GetChangeBits() const { return m_changeBits; }
    void SetChangeBits(int32_t bits) { m_changeBits = bits; }
    bool IsUrgent() const { return m_urgent; }
    void SetUrgent(bool urgent) { m_urgent = urgent; }
    bool IsOneShot() const { return m_oneShot; }
    void SetOneShot(bool oneShot) { m_oneShot = oneShot; }
    size_t GetAppliedCount() const { return m_appliedCount; }
    const std::vector<StrongPtr<Transaction>>& GetTransactions() const { return m_transactions; }
    // The user that owns the batch, once the user object links it; null when it has gone.
    RefCounted* GetUser() const { return m_user.GetTarget(); }
    void SetUser(RefCounted* user) { m_user.Attach(user); }

private:
    bool ApplyFrom(IValue* userData, size_t first);
    void WriteInto(IValue* entry, bool forSync, bool* wroteAny);

    Client* m_owner = nullptr;
    WeakLink m_user;
    std::vector<StrongPtr<Transaction>> m_transactions;
    uint32_t m_id = 0;
    uint32_t m_clock = 0;
    size_t m_appliedCount = 0;
    uint32_t m_resetCount = 0;
    int32_t m_changeBits = 0;
    bool m_urgent = false;
    bool m_oneShot = false;
};

} // namespace Aerie
