/*
 * Applies a group of operations to the user data as a unit, and converts the group to and from its
 * JSON entry. ApplyFrom does the work for both apply calls, and WriteInto for both the log and the
 * sync form. Read rebuilds operations through the type registry, and ProcessResults later hands
 * each one its part of the reply. The order of m_transactions matters throughout: it sets the
 * order of applying, reverting and matching results.
 */
#include "online/client/state/transaction_batch.h"

#include <cstdio>
#include <string>

#include "online/client/json/json_value.h"

namespace Aerie
{

namespace
{

IValue* Member(IValue* object, const char* name)
{
    if (!object || !object->IsObject() || !object->HasMember(name))
        return nullptr;
    return object->GetMember(name);
}

// A boolean is refused even if IsNumber accepts it, so an "id" of true leaves m_id unchanged.
bool IsPlainNumber(const IValue* value)
{
    return value && value->IsNumber() && !value->IsBool();
}

} // namespace

TransactionBatch::TransactionBatch(Client* owner, bool oneShot) : m_owner(owner), m_oneShot(oneShot) {}

TransactionBatch::~TransactionBatch() = default;

void TransactionBatch::AddTransaction(Transaction* transaction)
{
    if (!transaction)
        return;
    transaction->SetBatch(this);
    m_transactions.emplace_back(transaction);
}

// A failure reverts back to index 0, not just to first: if operation 3 fails with first at 2, then
// 2, 1 and 0 are reverted and the applied count returns to 0. The failing operation is not
// reverted, so its Apply must leave the data untouched when it returns false.
bool TransactionBatch::ApplyFrom(IValue* userData, size_t first)
{
    for (size_t i = first; i < m_transactions.size(); ++i)
    {
        if (m_transactions[i]->Apply(userData, &m_changeBits))
            continue;
        for (size_t j = i; j-- > 0;)
            m_transactions[j]->Revert(userData);
        m_changeBits = 0;
        m_appliedCount = 0;
        return false;
    }
    return true;
}

bool TransactionBatch::Apply(IValue* userData)
{
    return ApplyFrom(userData, 0);
}

// Restart reverts nothing; it suits data that does not yet hold the effects of the earlier
// operations.
bool TransactionBatch::ApplyRemaining(IValue* userData, bool restart)
{
    if (restart)
        m_appliedCount = 0;
    if (!ApplyFrom(userData, m_appliedCount))
        return false;
    m_appliedCount = m_transactions.size();
    return true;
}

// The old list is cleared first, so a reused entry does not collect duplicates. wroteAny is only
// ever set to true, so the caller must start it at false.
void TransactionBatch::WriteInto(IValue* entry, bool forSync, bool* wroteAny)
{
    IValue& list = (*entry)["transactionals"];
    list.Assign(JsonValue());
    for (const StrongPtr<Transaction>& transaction : m_transactions)
    {
        if (forSync && transaction->IsLocalOnly())
            continue;
        JsonValue element;
        transaction->Write(&element);
        if (!forSync)
            transaction->WriteLogOnly(&element);
        list.PushBack(element);
        *wroteAny = true;
    }
    if (m_id != 0)
        (*entry)["id"] = m_id;
    (*entry)["clock"] = m_clock;
    if (m_resetCount != 0)
        (*entry)["resetCount"] = m_resetCount;
}

bool TransactionBatch::WriteForSync(IValue* entry)
{
    bool wroteAny = false;
    WriteInto(entry, true, &wroteAny);
    if (!wroteAny)
    {
        // The caller leaves the entry out; nothing of this batch stays in it.
        entry->RemoveMember("transactionals");
        entry->RemoveMember("id");
        entry->RemoveMember("clock");
        entry->RemoveMember("resetCount");
    }
    return wroteAny;
}

void TransactionBatch::Write(IValue* entry)
{
    bool wroteAny = false;
    WriteInto(entry, false, &wroteAny);
}

// An element without a registered type is skipped and the rest still load. Operations are appended
// but not applied, and a missing or non-numeric field keeps its current value.
void TransactionBatch::Read(IValue* entry)
{
    if (!entry || !entry->IsObject())
        return;
    IValue* list = Member(entry, "transactionals");
    if (list && list->IsArray())
    {
        const TransactionFactories& factories = Transaction::GetFactories();
        for (uint32_t i = 0; i < list->Size(); ++i)
        {
            IValue* element = list->GetAt(i);
            IValue* type = Member(element, "type");
            if (!type || type->IsNull())
                continue;
            StrongPtr<Transaction> transaction = Transaction::Create(factories, type->AsString(""), m_owner);
            if (!transaction)
                continue;
            // Linked before Read, so that the operation can already reach its batch while reading.
            transaction->SetBatch(this);
            transaction->Read(element);
            // Asked after Read, so that an operation whose urgency depends on its fields answers for them.
            m_urgent = m_urgent || transaction->IsUrgent();
            m_transactions.push_back(std::move(transaction));
        }
    }
    if (IValue* id = Member(entry, "id"); IsPlainNumber(id))
        m_id = id->AsUInt();
    if (IValue* clock = Member(entry, "clock"); IsPlainNumber(clock))
        m_clock = clock->AsUInt();
    if (IValue* resetCount = Member(entry, "resetCount"); IsPlainNumber(resetCount))
        m_resetCount = resetCount->AsUInt();
}

// Results are looked up by decimal position in m_transactions, "0" for the first. An operation
// without a result is still told, with null.
void TransactionBatch::ProcessResults(bool success, IValue* results)
{
    for (size_t i = 0; i < m_transactions.size(); ++i)
    {
        IValue* result = nullptr;
        if (results && results->IsObject())
        {
            const std::string key = std::to_string(i);
            result = Member(results, key.c_str());
        }
        m_transactions[i]->OnResult(success, result);
    }
}

} // namespace Aerie
