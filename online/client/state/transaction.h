#pragma once

// The typed operations that change a user's synchronised data. An operation is applied at once to
// the working copy of the data, kept in the user's log until the service confirms it, and written
// in the one entry form that both the log file and the service read.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "online/client/core/ref_counted.h"
#include "online/client/json/ivalue.h"

namespace Aerie
{

class Client;
class CloudObjectTransaction;
class Transaction;
class TransactionBatch;

// The parts of the user data an operation touched, ORed into a batch's word.
enum ChangeBits : int32_t
{
    ChangeBits_Achievements = 1,
    ChangeBits_Bank = 2,
    ChangeBits_Challenges = 4,
    ChangeBits_Inventory = 8,
    ChangeBits_All = -1,
};

// A factory returns a new operation that nobody references yet; the caller takes the first reference.
using TransactionFactory = Transaction* (*)(Client* owner);
using TransactionFactories = std::map<std::string, TransactionFactory, std::less<>>;

class Transaction : public RefCounted
{
public:
    explicit Transaction(Client* owner) : m_owner(owner) {}

    virtual TransactionBatch* GetBatch() const;
    virtual bool Apply(IValue* userData, int32_t* changeBits) = 0;
    virtual void Revert(IValue* userData);
    virtual void Read(IValue* entry) = 0;
    virtual void Write(IValue* entry) = 0;
    // Members that only the log file keeps, after Write: the service never sees them.
    virtual void WriteLogOnly(IValue*) {}
    // The operation as the carrier of a cloud object's program, or null.
    virtual CloudObjectTransaction* AsCloudObjectCarrier() { return nullptr; }
    virtual bool IsUrgent() const { return false; }
    virtual bool IsLocalOnly() const { return false; }
    virtual void OnResult(bool success, IValue* result);
    virtual void ReplaceUserId(const char* oldId, const char* newId);
    virtual void SetBatch(TransactionBatch* batch);

    Client* GetOwner() const { return m_owner; }

    // The process-wide registry, empty until the client registers the types.
    static TransactionFactories& GetFactories();
    // Null, and nothing made, for a name that is not registered.
    static Transaction* Create(const TransactionFactories& factories, const char* typeName, Client* owner);

private:
    WeakLink m_batchLink;
    Client* m_owner = nullptr;
};

void RegisterCloudOperationType(TransactionFactories& factories, const char* name, TransactionFactory factory);
// Registers every operation type the client reads from its log. The client's constructor calls it:
// a static initialiser in a static library is dropped when nothing references its object file.
void RegisterCloudOperationTypes();

// The path's parts split at every "." (a trailing empty part dropped), then lastKey unsplit.
std::vector<std::string> SplitValuePath(std::string_view path, const char* lastKey = nullptr);
// Walks down from root, adding each missing member as null; the root itself for no parts.
IValue* ResolveValuePath(IValue* root, const char* path, const char* lastKey = nullptr);
IValue* ResolveValuePath(IValue* root, const std::vector<std::string>& parts);
// The member at the end of the parts, or null when any step is missing or not an object. Never adds.
IValue* FindValuePath(IValue* root, const std::vector<std::string>& parts, size_t count);

// What one path of the user data looked like before an operation changed it: the first value on the
// path that the walk would add or reshape, copied, or noted absent. Restoring it puts back exactly
// what was there, so a revert or a failed apply leaves the data's text as it was. It holds the path,
// not pointers, because operations applied after it may replace the values along the way.
class ValueSnapshot
{
public:
    void Take(IValue* root, std::vector<std::string> parts);
    void Restore(IValue* root) const;
    void Clear();
    bool IsTaken() const { return m_taken; }

private:
    std::vector<std::string> m_parts;
    size_t m_depth = 0;
    StrongPtr<IValue> m_copy;
    bool m_absent = false;
    bool m_taken = false;
};

} // namespace Aerie
