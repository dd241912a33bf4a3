/*
 * Supplies the defaults of the operation base class, the registry that turns a type name into an
 * operation, and the path helpers that operations use on JSON user data. The registry must be
 * filled by RegisterCloudOperationTypes before a batch is read, since Create answers null for
 * unknown names. ValueSnapshot uses the non-adding walk to record a path before a change and to
 * find it again on restore.
 */
#include "online/client/state/transaction.h"

#include "online/client/json/json_value.h"
#include "online/client/state/carrier_transactions.h"
#include "online/client/state/record_transactions.h"
#include "online/client/state/transaction_batch.h"

namespace Aerie
{

// The cast holds because SetBatch is the one writer of the link. The batch owns its operations, so
// the link back is weak; a strong one would keep both alive forever.
TransactionBatch* Transaction::GetBatch() const
{
    return static_cast<TransactionBatch*>(m_batchLink.GetTarget());
}

// A batch calls this when a later operation fails; an operation that keeps this default leaves its
// changes in the data.
void Transaction::Revert(IValue*) {}

void Transaction::OnResult(bool, IValue*) {}

void Transaction::ReplaceUserId(const char*, const char*) {}

void Transaction::SetBatch(TransactionBatch* batch)
{
    m_batchLink.Attach(batch);
}

TransactionFactories& Transaction::GetFactories()
{
    static TransactionFactories factories;
    return factories;
}

// The null test comes first because a string_view cannot be built from null. A name registered
// with a null factory counts as unknown.
Transaction* Transaction::Create(const TransactionFactories& factories, const char* typeName, Client* owner)
{
    if (!typeName)
        return nullptr;
    const auto it = factories.find(std::string_view(typeName));
    if (it == factories.end() || !it->second)
        return nullptr;
    return it->second(owner);
}

// A repeated name replaces the earlier factory, so running the whole registration again leaves the
// same table.
void RegisterCloudOperationType(TransactionFactories& factories, const char* name, TransactionFactory factory)
{
    if (name)
        factories[name] = factory;
}

namespace
{

template <typename T>
Transaction* Make(Client* owner)
{
    return new T(owner);
}

} // namespace

// These names are matched against each entry's "type" when a batch is read. Renaming one makes
// entries stored under the old name be skipped.
void RegisterCloudOperationTypes()
{
    TransactionFactories& factories = Transaction::GetFactories();
    RegisterCloudOperationType(factories, "achievement", &Make<AchievementTransaction>);
    RegisterCloudOperationType(factories, "bank", &Make<BankTransaction>);
    RegisterCloudOperationType(factories, "challenge", &Make<ChallengeTransaction>);
    RegisterCloudOperationType(factories, "challengeSystemMeta", &Make<ChallengeSystemMetaTransaction>);
    RegisterCloudOperationType(factories, "challengeProgress", &Make<ChallengeProgressTransaction>);
    RegisterCloudOperationType(factories, "inventory", &Make<InventoryTransaction>);
    RegisterCloudOperationType(factories, "skytrailMigration", &Make<SkytrailMigrationTransaction>);
    RegisterCloudOperationType(factories, "metaData", &Make<MetaDataTransaction>);
    RegisterCloudOperationType(factories, "migration", &Make<MigrationTransaction>);
    RegisterCloudOperationType(factories, "reason", &Make<ReasonTransaction>);
    RegisterCloudOperationType(factories, "clearData", &Make<ClearDataTransaction>);
    RegisterCloudOperationType(factories, "iap", &Make<IapTransaction>);
    RegisterCloudOperationType(factories, "cloudObject", &Make<CloudObjectTransaction>);
    RegisterCloudOperationType(factories, "marker", &Make<MarkerTransaction>);
    RegisterCloudOperationType(factories, "msg", &Make<MessageTransaction>);
    RegisterCloudOperationType(factories, "deleteNotification", &Make<DeleteNotificationTransaction>);
}

// "a..b" gives "a", "", "b"; "a.b." gives "a", "b"; an empty path gives just lastKey, which may
// itself contain dots.
std::vector<std::string> SplitValuePath(std::string_view path, const char* lastKey)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < path.size())
    {
        const size_t dot = path.find('.', start);
        if (dot == std::string_view::npos)
        {
            parts.emplace_back(path.substr(start));
            break;
        }
        parts.emplace_back(path.substr(start, dot - start));
        start = dot + 1;
    }
    if (lastKey)
        parts.emplace_back(lastKey);
    return parts;
}

IValue* ResolveValuePath(IValue* root, const std::vector<std::string>& parts)
{
    IValue* value = root;
    for (const std::string& part : parts)
    {
        if (!value)
            return nullptr;
        value = value->GetMember(part.c_str());
    }
    return value;
}

IValue* ResolveValuePath(IValue* root, const char* path, const char* lastKey)
{
    return ResolveValuePath(root, SplitValuePath(path ? path : "", lastKey));
}

// HasMember is asked before GetMember because GetMember would add a missing member. A count of 0
// gives root.
IValue* FindValuePath(IValue* root, const std::vector<std::string>& parts, size_t count)
{
    IValue* value = root;
    for (size_t i = 0; i < count && i < parts.size(); ++i)
    {
        if (!value || !value->IsObject() || !value->HasMember(parts[i].c_str()))
            return nullptr;
        value = value->GetMember(parts[i].c_str());
    }
    return value;
}

// For the path a.b.c, {"a": {}} stops at the missing "b": absent, depth 2. {"a": 5} stops at the
// 5, which is no object: it is copied at depth 1. A null root takes nothing.
void ValueSnapshot::Take(IValue* root, std::vector<std::string> parts)
{
    m_parts = std::move(parts);
    m_copy = nullptr;
    m_absent = false;
    m_taken = root != nullptr;
    IValue* value = root;
    size_t depth = 0;
    for (; value && depth < m_parts.size(); ++depth)
    {
        if (!value->IsObject())
            break;
        if (!value->HasMember(m_parts[depth].c_str()))
        {
            m_absent = true;
            // Counts the missing part too, so m_depth is at least 1 and the m_depth - 1 in Restore
            // cannot wrap.
            ++depth;
            break;
        }
        value = value->GetMember(m_parts[depth].c_str());
    }
    m_depth = depth;
    if (!m_absent && value)
        m_copy = StrongPtr<IValue>::Adopt(value->CreateCopy());
}

void ValueSnapshot::Restore(IValue* root) const
{
    if (!m_taken)
        return;
    if (m_absent)
    {
        // Removing the first missing member also removes whatever was added below it. If the
        // parent has gone, nothing is done.
        IValue* parent = FindValuePath(root, m_parts, m_depth - 1);
        if (parent && parent->IsObject())
            parent->RemoveMember(m_parts[m_depth - 1].c_str());
        return;
    }
    IValue* value = FindValuePath(root, m_parts, m_depth);
    if (value && m_copy)
        value->Assign(*m_copy);
}

// m_depth can stay as it is, because Restore does not read it until Take has set it again.
void ValueSnapshot::Clear()
{
    m_parts.clear();
    m_copy = nullptr;
    m_absent = false;
    m_taken = false;
}

} // namespace Aerie
