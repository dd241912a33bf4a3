/*
 * Reads and changes a user's achievements, bank balances and inventory counts. Reads walk the
 * user's working data and take a missing value as zero. A change builds a transaction, gives it to
 * Record, tells the listeners and then reads the value back to return it. Inventory adds may first
 * run an item's script, and a depth counter limits nested adds and keeps them from notifying one
 * by one. InventorySystem hands out one inventory per user and relays their changes to its own
 * listeners through a weakly bound forwarder.
 */
#include "online/client/state/user_state.h"

#include <cmath>
#include <ctime>

#include "online/client/crypto/random.h"
#include "online/client/json/json_value.h"
#include "online/client/scripts/item_script_runner.h"
#include "online/client/state/catalogue.h"
#include "online/client/state/record_transactions.h"
#include "online/client/state/static_data_systems.h"
#include "online/client/user/user.h"

namespace Aerie
{

template <typename Listener>
UserStateObject<Listener>::UserStateObject(Client* owner, User* user) : m_owner(owner), m_user(user)
{
}

template <typename Listener>
UserStateObject<Listener>::~UserStateObject()
{
    for (Listener* listener : m_listeners)
        listener->Release();
}

// The caller receives a reference of its own and must release it; with no user the result is null.
template <typename Listener>
User* UserStateObject<Listener>::GetUser() const
{
    if (m_user)
        m_user->AddRef();
    return m_user.Get();
}

// With a batch open the transaction joins it and the batch is applied at once; otherwise it goes
// to the user directly. Without a user it is dropped.
template <typename Listener>
void UserStateObject<Listener>::Record(Transaction* transaction)
{
    StrongPtr<Transaction> held(transaction);
    if (!m_user)
        return;
    StrongPtr<TransactionBatch> batch = StrongPtr<TransactionBatch>::Adopt(m_user->GetOpenBatch());
    if (!batch)
    {
        m_user->AddTransaction(transaction, false);
        return;
    }
    batch->AddTransaction(transaction);
    batch = nullptr;
    m_user->ApplyOpenBatch();
}

// Reads never add members: a look at an unknown id must not leave a null record in the data.
template <typename Listener>
IValue* UserStateObject<Listener>::Read(const char* section, const char* id, const char* member) const
{
    if (!m_user || !id)
        return nullptr;
    // Walked in place, one look per level: the game reads balances and counts every frame. The
    // working data is the user's own JSON tree, whose members are JSON values.
    IValue* value = &m_user->GetWorkingData();
    for (const char* part : {section, id, member})
        value = value != nullptr ? static_cast<JsonValue*>(value)->FindMemberNamed(part) : nullptr;
    // A stored null counts as absent, so callers fall back to 0. The pointer leads into the
    // working data and carries no reference for the caller.
    return value && !value->IsNull() ? value : nullptr;
}

// The member templates are defined in this source file, so each listener type has to be
// instantiated here; a new one without its line would fail to link.
template class UserStateObject<IUserAchievementsListener>;
template class UserStateObject<IUserBankListener>;
template class UserStateObject<IInventoryListener>;

void IInventoryListener::OnUserDataChanged(InventorySystem*, IUser*, int32_t) {}

// ---- Achievements ---------------------------------------------------------------------------

UserAchievements::UserAchievements(Client* owner, User* user, IUserAchievementsListener* forwarder)
    : UserStateObject(owner, user), m_forwarder(forwarder)
{
}

int32_t UserAchievements::GetProgress(const char* achievementId) const
{
    IValue* progress = Read("achievements", achievementId, "progress");
    return progress ? progress->AsInt(0) : 0;
}

int32_t UserAchievements::GetProgress(const IAchievement* achievement) const
{
    return achievement ? GetProgress(achievement->GetId()) : 0;
}

int32_t UserAchievements::AddProgress(const IAchievement* achievement, int32_t amount)
{
    return achievement ? AddProgress(achievement->GetId(), amount) : 0;
}

int32_t UserAchievements::SetProgress(const IAchievement* achievement, int32_t value)
{
    return achievement ? SetProgress(achievement->GetId(), value) : 0;
}

void UserAchievements::Changed()
{
    // A listener may drop the last outside reference to this object, so self keeps it alive until
    // the forwarder has been called too.
    StrongPtr<UserAchievements> self(this);
    Notify([this](IUserAchievementsListener* listener) { listener->OnUserAchievementsChanged(this); });
    if (m_forwarder)
        m_forwarder->OnUserAchievementsChanged(this);
}

int32_t UserAchievements::AddProgress(const char* achievementId, int32_t amount)
{
    // Adding 0 is a plain read, with no transaction and no notification. SetProgress has no such
    // shortcut, since 0 is a value one can set.
    if (amount == 0)
        return GetProgress(achievementId);
    if (!achievementId)
        return 0;
    StrongPtr<AchievementTransaction> transaction = new AchievementTransaction(m_owner);
    transaction->Set(achievementId, amount, "add");
    // Recorded before Changed, so that a listener asking for the progress reads the data after the
    // transaction.
    Record(transaction.Get());
    Changed();
    return GetProgress(achievementId);
}

int32_t UserAchievements::SetProgress(const char* achievementId, int32_t value)
{
    if (!achievementId)
        return 0;
    StrongPtr<AchievementTransaction> transaction = new AchievementTransaction(m_owner);
    transaction->Set(achievementId, value, "set");
    Record(transaction.Get());
    Changed();
    return GetProgress(achievementId);
}

// ---- Bank -----------------------------------------------------------------------------------

UserBank::UserBank(Client* owner, User* user, CurrencySystem* system)
    : UserStateObject(owner, user), m_system(system)
{
}

double UserBank::GetBalance(const Currency* currency) const
{
    return currency ? GetBalance(currency->GetId()) : 0.0;
}

double UserBank::Add(const Currency* currency, double amount)
{
    return currency ? Add(currency->GetId(), amount) : 0.0;
}

double UserBank::AddClipped(const Currency* currency, double amount)
{
    return currency ? AddClipped(currency->GetId(), amount) : 0.0;
}

double UserBank::GetBalance(const char* currencyId) const
{
    IValue* quantity = Read("bank", currencyId, "qty");
    return quantity ? quantity->AsDouble(0.0) : 0.0;
}

// Add and AddClipped share this and differ only in the op name handed to the transaction. Zero,
// NaN and infinite amounts are turned away before a transaction is made; the caller then just gets
// the current balance, or 0 for a null id.
double UserBank::Change(const char* op, const char* currencyId, double amount)
{
    if (amount == 0.0 || !std::isfinite(amount) || !currencyId)
        return GetBalance(currencyId);
    StrongPtr<BankTransaction> transaction = new BankTransaction(m_owner);
    transaction->Set(op, currencyId, amount);
    Record(transaction.Get());
    StrongPtr<UserBank> self(this);
    Notify([this](IUserBankListener* listener) { listener->OnUserBankChanged(this); });
    // The system may be absent, so it is tested and held by a reference for the length of this
    // call.
    if (StrongPtr<CurrencySystem> system{m_system.Get()})
        system->NotifyUserBankChanged(this);
    return GetBalance(currencyId);
}

double UserBank::Add(const char* currencyId, double amount)
{
    return Change("add", currencyId, amount);
}

double UserBank::AddClipped(const char* currencyId, double amount)
{
    return Change("addC", currencyId, amount);
}

// ---- Inventory ------------------------------------------------------------------------------

UserInventory::UserInventory(Client* owner, User* user, IStateServices* services, InventorySystem* system,
                             IInventoryListener* forwarder)
    : UserStateObject(owner, user), m_system(system), m_services(services), m_forwarder(forwarder)
{
}

// The cap applies to the number returned, not to the stored record: with 12 stored and a maximum
// of 10 the result is 10. A maximum below 1 means no cap.
int32_t UserInventory::GetCount(const char* catalogueId) const
{
    if (!HasSystem())
        return 0;
    IValue* stored = Read("inventory", catalogueId, "count");
    const int32_t count = stored ? stored->AsInt(0) : 0;
    CatalogueSystem* catalogue = m_services ? m_services->GetCatalogue() : nullptr;
    const CatalogueItem* item = catalogue ? catalogue->FindItem(catalogueId) : nullptr;
    if (item && item->GetMaximumCount() >= 1 && count > item->GetMaximumCount())
        return item->GetMaximumCount();
    return count;
}

int32_t UserInventory::GetCount(const IStoreItem* item) const
{
    return item ? GetCount(item->GetReferenceId()) : 0;
}

void UserInventory::Changed()
{
    StrongPtr<UserInventory> self(this);
    Notify([this](IInventoryListener* listener) { listener->OnUserInventoryChanged(this); });
    if (m_forwarder)
        m_forwarder->OnUserInventoryChanged(this);
}

// The amount goes in as the bundle count, and the count the script ends with comes back, to be
// added in place of the amount asked for. Callers must have checked that the item has a script.
int32_t UserInventory::RunScript(const CatalogueItem* item, int32_t amount, const IValue* params,
                                 uint32_t time, uint32_t seed)
{
    StrongPtr<ItemScriptRunner> runner = new ItemScriptRunner(m_owner, m_user.Get(), item, m_services);
    runner->SetTime(time);
    runner->SetSeed(seed);
    runner->SetBundleCount(amount);
    if (params)
        runner->SetParams(*params);
    runner->Run(item->GetUnpackScript());
    return runner->GetFinalBundleCount();
}

// Adds can nest, as when a listener adds an item while being notified. Nested calls record their
// transactions but leave the notification to the outermost one. If a script run for 2 of one item
// adds 5 of another here and ends with a count of 0, the inner call records the 5, and the outer
// one records nothing and notifies once. Every way out must put m_depth back.
int32_t UserInventory::AddWithOp(const char* op, const char* catalogueId, int32_t amount)
{
    if (!HasSystem())
        return 0;
    const int32_t depth = m_depth;
    if (depth == 0)
        m_changed = false;
    m_depth = depth + 1;
    // At the depth limit an add turns into a read, which ends a chain of adds that would otherwise
    // keep triggering each other.
    if (amount == 0 || depth >= c_maxDepth || !catalogueId)
    {
        m_depth = depth;
        return GetCount(catalogueId);
    }
    CatalogueSystem* catalogue = m_services ? m_services->GetCatalogue() : nullptr;
    const CatalogueItem* item = catalogue ? catalogue->FindItem(catalogueId) : nullptr;
    // Only a gain runs the script; a negative amount is recorded as it is.
    if (item && amount >= 1 && item->GetUnpackScript())
        amount = RunScript(item, amount, nullptr, static_cast<uint32_t>(std::time(nullptr)), RandomNext());
    if (amount != 0)
    {
        m_changed = true;
        StrongPtr<InventoryTransaction> transaction = new InventoryTransaction(m_owner);
        transaction->Set(op, catalogueId, amount);
        Record(transaction.Get());
        // Called while m_depth is still 1, so a listener that adds items in turn counts as nested
        // and does not set off another round.
        if (m_depth == 1)
            Changed();
        --m_depth;
    }
    else
    {
        --m_depth;
        // Nothing is recorded for this item, but nested adds may have changed others, so the
        // outermost call still notifies.
        if (m_depth == 0)
            Changed();
    }
    return GetCount(catalogueId);
}

int32_t UserInventory::Add(const char* catalogueId, int32_t amount)
{
    return AddWithOp("add", catalogueId, amount);
}

int32_t UserInventory::Add(const IStoreItem* item, int32_t amount)
{
    return item ? Add(item->GetReferenceId(), amount) : 0;
}

int32_t UserInventory::AddClipped(const char* catalogueId, int32_t amount)
{
    return AddWithOp("addC", catalogueId, amount);
}

int32_t UserInventory::AddClipped(const IStoreItem* item, int32_t amount)
{
    return item ? AddClipped(item->GetReferenceId(), amount) : 0;
}

int32_t UserInventory::AddWithParams(const IStoreItem* item, int32_t amount, const IValue* params,
                                     uint32_t time, uint32_t seed)
{
    if (!item || !HasSystem())
        return 0;
    const char* id = item->GetReferenceId();
    const int32_t depth = m_depth;
    if (depth == 0)
        m_changed = false;
    m_depth = depth + 1;
    if (amount == 0 || depth >= c_maxDepth)
    {
        m_depth = depth;
        return GetCount(id);
    }
    // Zero stands for "not given" in both time and seed, so a caller that wants the script to see
    // chosen values must pass nonzero ones.
    if (time == 0)
        time = static_cast<uint32_t>(std::time(nullptr));
    if (seed == 0)
        seed = RandomNext();
    CatalogueSystem* catalogue = m_services ? m_services->GetCatalogue() : nullptr;
    const CatalogueItem* found = catalogue ? catalogue->FindItem(id) : nullptr;
    if (found && found->GetUnpackScript())
        amount = RunScript(found, amount, params, time, seed);
    if (amount != 0)
    {
        m_changed = true;
        StrongPtr<InventoryTransaction> transaction = new InventoryTransaction(m_owner);
        transaction->Set("add", id, amount);
        Record(transaction.Get());
        if (m_depth == 1)
            Changed();
        --m_depth;
    }
    else
    {
        --m_depth;
        // The script may have brought this item's amount to 0; m_changed then tells whether a
        // nested add recorded anything worth announcing.
        if (m_depth == 0 && m_changed)
            Changed();
    }
    return GetCount(id);
}

int32_t UserInventory::GetItemCount() const
{
    if (!m_user || !HasSystem())
        return 0;
    IValue& data = m_user->GetWorkingData();
    // HasMember is asked first because GetMember would add an "inventory" member to the working
    // data during a mere read.
    IValue* inventory =
        data.IsObject() && data.HasMember("inventory") ? data.GetMember("inventory") : nullptr;
    return inventory && inventory->IsObject() ? static_cast<int32_t>(inventory->Size()) : 0;
}

const char* UserInventory::GetItemId(int32_t index) const
{
    // GetItemCount is 0 without a user, a system or an inventory object, so passing this test also
    // proves that the chain of calls below has something to work on.
    if (index < 0 || index >= GetItemCount())
        return nullptr;
    IValue* record =
        m_user->GetWorkingData().GetMember("inventory")->GetMemberAt(static_cast<uint32_t>(index));
    // A record without a text id gives null, so a loop over the indexes has to expect null within
    // the range.
    if (!record || !record->IsObject() || !record->HasMember("catalogueId"))
        return nullptr;
    IValue* id = record->GetMember("catalogueId");
    return id->IsString() ? id->AsString("") : nullptr;
}

// ---- The inventory system -------------------------------------------------------------------

class InventorySystem::Forwarder : public IInventoryListener
{
public:
    explicit Forwarder(InventorySystem* system) : m_system(system) {}
    void OnUserInventoryChanged(UserInventory* inventory) override
    {
        // The forwarder lives on in every inventory a host still holds, after its system is gone.
        const StrongPtr<InventorySystem> system(m_system.Get());
        if (!system)
            return;
        // A copy that holds references lets a listener add or remove listeners during the round
        // without upsetting the loop; one removed midway is still called this time.
        const std::vector<StrongPtr<IInventoryListener>> listeners(system->m_listeners.begin(),
                                                                   system->m_listeners.end());
        for (const StrongPtr<IInventoryListener>& listener : listeners)
            listener->OnUserInventoryChanged(inventory);
    }

private:
    // Weak because the system holds this forwarder: a strong pointer back would keep both alive.
    WeakPtr<InventorySystem> m_system;
};

InventorySystem::InventorySystem(Client* owner, IStateServices* services)
    : m_owner(owner), m_services(services)
{
}

InventorySystem::~InventorySystem()
{
    m_inventories.clear();
    for (IInventoryListener* listener : m_listeners)
        listener->Release();
}

void InventorySystem::AddListener(IInventoryListener* listener)
{
    // A listener added twice is kept once and referenced once, so RemoveListener releases only
    // when it really erased an entry.
    if (listener && m_listeners.insert(listener).second)
        listener->AddRef();
}

void InventorySystem::RemoveListener(IInventoryListener* listener)
{
    if (listener && m_listeners.erase(listener) > 0)
        listener->Release();
}

// Creates the inventory on the first request for a user and finds it in the map afterwards. The
// caller gets a reference besides the one the map keeps, and must release it.
UserInventory* InventorySystem::GetUserInventory(User* user)
{
    if (!user)
        return nullptr;
    auto found = m_inventories.find(user);
    if (found == m_inventories.end())
    {
        if (!m_forwarder)
            m_forwarder = new Forwarder(this);
        found = m_inventories
                    .emplace(user, StrongPtr<UserInventory>(
                                       new UserInventory(m_owner, user, m_services, this, m_forwarder.Get())))
                    .first;
    }
    found->second->AddRef();
    return found->second.Get();
}

void InventorySystem::NotifyUserDataChanged(IUser* user, int32_t source)
{
    // Keeps the system alive if a listener lets go of the last reference in the middle of the
    // round.
    const StrongPtr<InventorySystem> keep(this);
    const std::vector<StrongPtr<IInventoryListener>> listeners(m_listeners.begin(), m_listeners.end());
    for (const StrongPtr<IInventoryListener>& listener : listeners)
        listener->OnUserDataChanged(this, user, source);
}

} // namespace Aerie
