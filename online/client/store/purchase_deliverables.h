#pragma once

// What a purchase of a catalogue item will deliver, worked out before the purchase by running the
// item's unpack script with fixed parameters, time and seed; the purchase later hands the same
// inputs to the grant, so the grant runs the script the same way.

#include <cstdint>
#include <set>

#include "online/client/core/ref_counted.h"
#include "online/client/json/json_value.h"

namespace Aerie
{

class Client;
class IStateServices;
class IStoreItem;
class User;

enum DeliverableKind : int32_t
{
    DeliverableKind_Item = 32,
    DeliverableKind_Achievement = 33,
    DeliverableKind_Currency = 34,
};

// One element of a list kept in production order: each holds its follower, the list's owner its
// first element.
class PurchaseDeliverable : public RefCounted
{
public:
    explicit PurchaseDeliverable(int32_t kind) : m_kind(kind) {}
    ~PurchaseDeliverable() override;

    int32_t GetKind() const { return m_kind; }
    const char* GetString(const char* name, const char* defaultValue) const;
    double GetDouble(const char* name, double defaultValue) const;
    int32_t GetInt(const char* name, int32_t defaultValue) const;
    void SetString(const char* name, const char* value);
    void SetDouble(const char* name, double value);
    void SetInt(const char* name, int32_t value);

    PurchaseDeliverable* GetNext() const { return m_next.Get(); }
    PurchaseDeliverable* GetPrevious() const { return m_previous; }
    // Links deliverable right after predecessor (which may already have a follower).
    static void LinkAfter(PurchaseDeliverable* deliverable, PurchaseDeliverable* predecessor);
    // Releases a whole list from its head one element at a time, however long it is.
    static void ReleaseList(StrongPtr<PurchaseDeliverable>& head);

private:
    IValue* Field(const char* name) const;

    int32_t m_kind;
    JsonValue m_fields;
    StrongPtr<PurchaseDeliverable> m_next;
    PurchaseDeliverable* m_previous = nullptr;
};

class PurchaseDeliverables : public RefCounted
{
public:
    // The time is the service's clock now, the seed a new random number.
    PurchaseDeliverables(Client* client, User* user, IStoreItem* item, IStateServices* services);
    ~PurchaseDeliverables() override;

    void SetRandomSeed(uint32_t seed) { m_seed = seed; }
    void SetTime(uint32_t time) { m_time = time; }
    void SetParam(const char* name, int32_t value);
    void SetParam(const char* name, double value);
    void SetParam(const char* name, const char* value);
    void Generate();
    // A null cursor starts at the first deliverable; true while the cursor is not null.
    bool Query(PurchaseDeliverable*& cursor) const;
    // With a reference added.
    IStoreItem* GetSourceStoreItem() const;

    uint32_t GetSeed() const { return m_seed; }
    uint32_t GetTime() const { return m_time; }
    const JsonValue& GetParams() const { return m_params; }
    User* GetUser() const { return m_user; }

private:
    Client* m_client = nullptr;
    User* m_user = nullptr;
    StrongPtr<IStoreItem> m_item;
    IStateServices* m_services = nullptr;
    JsonValue m_params;
    uint32_t m_time = 0;
    uint32_t m_seed = 0;
    StrongPtr<PurchaseDeliverable> m_head;
};

} // namespace Aerie
