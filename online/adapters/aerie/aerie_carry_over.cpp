/*
 * Turns a locally stored player state into differences against a guest's working data, applies
 * them to the guest, and renames the store file once the guest's synchronised data shows the mark.
 * The planning functions only read; ApplyAerieCarryOver writes the objects, the bank, the
 * inventory and the mark. Start reads the file, plans and applies, and only then plans a run
 * profile, against working data that already holds the carry. After that the sync listener merely
 * raises a flag, and Update does the check and the rename. Stop has to run while the guest's
 * client still exists.
 */
#include "online/adapters/aerie/aerie_carry_over.h"

#include "online/adapters/aerie/aerie_bank_value.h"
#include "online/adapters/aerie/aerie_offline_set.h"
#include "online/adapters/aerie/provider_aerie_log.h"
#include "online/client/client.h"
#include "online/client/cloud/cloud_object.h"
#include "online/client/cloud/cloud_object_system.h"
#include "online/client/crypto/digest.h"
#include "online/client/files/json_file.h"
#include "online/client/state/static_data_systems.h"
#include "online/client/state/user_state.h"
#include "online/client/user/user.h"

#include "engine/platform/platform_log.h"
#include "online/client/settings_system.h"

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace Plinth
{
namespace
{

// Null and non-objects pass through as null, so nested lookups such as "bank", currency, "qty"
// need one null check at the end. GetMember is reached only after HasMember has said yes.
const Aerie::IValue* MemberOf(const Aerie::IValue* value, const char* name)
{
    return value != nullptr && value->IsObject() && value->HasMember(name)
               ? const_cast<Aerie::IValue*>(value)->GetMember(name)
               : nullptr;
}

std::string Sha1Hex(const std::string& bytes)
{
    uint8_t digest[Aerie::Sha1::c_digestSize];
    Aerie::Sha1 sha;
    sha.Init();
    sha.Update(bytes.data(), static_cast<uint32_t>(bytes.size()));
    sha.Final(digest);
    static const char c_hex[] = "0123456789abcdef";
    std::string text(2 * Aerie::Sha1::c_digestSize, '0');
    for (uint32_t i = 0; i < Aerie::Sha1::c_digestSize; ++i)
    {
        // High nibble first: the byte 0xA7 gives 'a', then '7'.
        text[2 * i] = c_hex[digest[i] >> 4];
        text[2 * i + 1] = c_hex[digest[i] & 15];
    }
    return text;
}

// The comparison is exact, case included; a stored object whose name is not in the list is left
// out of the plan.
bool IsCarriedObject(const std::string& name)
{
    for (const char* known : c_aerieObjectNames)
        if (name == known)
            return true;
    return false;
}

} // namespace

int64_t WorkingBalance(const Aerie::IValue& workingData, const std::string& currency)
{
    // A missing or non-numeric quantity counts as 0, so the whole stored amount then becomes the
    // difference. A fraction is floored: 7.5 compares as 7.
    const Aerie::IValue* quantity = MemberOf(MemberOf(MemberOf(&workingData, "bank"), currency.c_str()), "qty");
    return quantity != nullptr && quantity->IsNumber() ? BankValueFloor(quantity->AsDouble(0.0)) : 0;
}

int64_t WorkingCount(const Aerie::IValue& workingData, const std::string& item)
{
    const Aerie::IValue* count = MemberOf(MemberOf(MemberOf(&workingData, "inventory"), item.c_str()), "count");
    return count != nullptr && count->IsNumber() ? BankValueFloor(count->AsDouble(0.0)) : 0;
}

// Only the type is checked, not the text: a mark left by a different store counts just as well,
// while a number under the same key does not.
bool HasCarryOverMark(const Aerie::IValue& workingData)
{
    const Aerie::IValue* mark = MemberOf(MemberOf(&workingData, "metaData"), c_carryOverMark);
    return mark != nullptr && mark->IsString();
}

// Only the stored entries are walked, so a currency or item that the state does not name gets no
// difference and keeps its current value. The mark stays empty here; PlanAerieCarryOver fills it
// in for a store.
AerieCarryOverPlan PlanStateCarryOver(const LocalUserState& stored, const Aerie::IValue& workingData)
{
    AerieCarryOverPlan plan;
    plan.m_step = AerieCarryOverPlan::Step::Carry;
    for (const auto& [name, tree] : stored.objects)
    {
        if (IsCarriedObject(name) && tree.Get() != nullptr && tree->IsObject() && tree->Size() > 0)
            plan.m_objects[name] = tree;
    }
    // Each amount is what makes the current one the stored one; the service's "add" takes a
    // double, and both sides lie within the store's range, so the difference is exact.
    for (const auto& [currency, amount] : stored.bank)
    {
        // With 4500 stored and 6000 held the difference is -1500; the bank is only ever told to
        // add, so lowering a balance takes a negative amount.
        const int64_t delta = LocalStore::Clamp(amount) - LocalStore::Clamp(WorkingBalance(workingData, currency));
        if (delta != 0)
            plan.m_bank[currency] = delta;
    }
    for (const auto& [item, count] : stored.inventory)
    {
        // The inventory counts in 32 bits.
        const int64_t target = std::min<int64_t>(std::max<int64_t>(count, 0), INT_MAX);
        // Both sides lie in 0..INT_MAX, so the difference lies within ±INT_MAX and the narrowing
        // to int32_t in ApplyAerieCarryOver loses nothing. A stored count of -5 is treated as 0.
        const int64_t delta = target - std::min<int64_t>(std::max<int64_t>(WorkingCount(workingData, item), 0), INT_MAX);
        if (delta != 0)
            plan.m_items[item] = delta;
    }
    return plan;
}

AerieCarryOverPlan PlanAerieCarryOver(const std::string* storeText, const std::string& guid,
                                      const Aerie::IValue& workingData)
{
    AerieCarryOverPlan plan;
    // The mark is tested before the text is parsed, so for a marked guest even an unreadable store
    // yields Nothing and is not moved aside. The early returns rely on Nothing being the default
    // step.
    if (HasCarryOverMark(workingData))
    {
        plan.m_reason = "the guest carried a store over already";
        return plan;
    }
    if (storeText == nullptr)
    {
        plan.m_reason = "there is no store";
        return plan;
    }
    LocalUserStates users;
    std::string reason;
    if (!LocalStore::Read(storeText->data(), storeText->size(), users, reason))
    {
        plan.m_step = AerieCarryOverPlan::Step::MoveAside;
        plan.m_reason = reason;
        return plan;
    }
    const auto found = users.find(guid);
    if (found == users.end())
    {
        plan.m_reason = "the store holds no player of this guest";
        return plan;
    }
    plan = PlanStateCarryOver(found->second, workingData);
    // Set after the assignment above, which replaces the whole plan. The hash covers the raw text,
    // not the parsed users, so a store differing only in spacing has another mark.
    plan.m_mark = Sha1Hex(*storeText);
    return plan;
}

// The differences hold only against the working data they were planned from. Apply a plan once,
// before anything else changes the balances; a second call would add the amounts again.
void ApplyAerieCarryOver(const AerieCarryOverPlan& plan, Aerie::Client& client, Aerie::User& guest, bool markIt)
{
    if (plan.m_step != AerieCarryOverPlan::Step::Carry)
        return;
    Aerie::CloudObjectSystem* objects = client.GetCloudObjectSystem();
    const Aerie::StrongPtr<Aerie::UserCloudObjects> container =
        objects != nullptr ? objects->GetUserObjects(&guest) : Aerie::StrongPtr<Aerie::UserCloudObjects>();
    for (const auto& [name, stored] : plan.m_objects)
    {
        const Aerie::StrongPtr<Aerie::CloudObject> object =
            container ? container->GetUserObject(name.c_str()) : Aerie::StrongPtr<Aerie::CloudObject>();
        if (!object)
            continue;
        const Aerie::StrongPtr<Aerie::IValue> value = Aerie::StrongPtr<Aerie::IValue>::Adopt(object->GetValue());
        if (!value)
            continue;
        for (uint32_t i = 0; i < stored->Size(); ++i)
        {
            Aerie::IValue* key = stored->GetMemberName(i);
            Aerie::IValue* member = stored->GetMemberAt(i);
            // Setting member by member leaves alone those members of the guest's object that the
            // store does not have.
            if (key != nullptr && member != nullptr)
                object->ConditionalSet(&(*value)[key->AsString("")], Aerie::CLOUDCONDITION_NEWER, *member);
        }
        object->SaveLocalChanges();
    }

    Aerie::CurrencySystem* currencies = client.GetCurrencySystem();
    const Aerie::StrongPtr<Aerie::UserBank> bank = Aerie::StrongPtr<Aerie::UserBank>::Adopt(
        currencies != nullptr ? currencies->GetUserBank(&guest) : nullptr);
    Aerie::IStateServices* services = client.GetStateServices();
    Aerie::UserInventory* inventory = services != nullptr ? services->GetUserInventory(&guest) : nullptr;
    // The amounts and the mark must stay inside this one transaction. Split apart, the mark could
    // survive while the amounts were lost, and the guest would never carry again.
    guest.BeginTransaction();
    for (const auto& [currency, delta] : plan.m_bank)
        if (bank)
            bank->Add(currency.c_str(), static_cast<double>(delta));
    for (const auto& [item, delta] : plan.m_items)
        if (inventory != nullptr)
            inventory->Add(item.c_str(), static_cast<int32_t>(delta));
    // A plan made from a run profile has no mark, so nothing is written for it even if markIt were
    // true.
    if (markIt && !plan.m_mark.empty())
        guest.SetMetaData(c_carryOverMark, plan.m_mark.c_str());
    guest.EndTransaction();
}

bool AerieCarryOverConfirmed(Aerie::User& guest)
{
    Aerie::JsonFile* synced = guest.GetUserDataFile();
    // With no synchronised file the answer is false, so Update goes on waiting.
    return synced != nullptr && HasCarryOverMark(synced->GetData());
}

// Only raises a flag, which keeps the rename and the listener's own removal out of the guest's
// notification. The owner is a plain pointer and the listener is reference-counted, so it can
// outlive the owner; Detach turns later notifications into no-ops.
class AerieCarryOver::SyncListener : public Aerie::IUserListener
{
public:
    explicit SyncListener(AerieCarryOver* owner) : m_owner(owner) {}
    void OnSynchronize(Aerie::User*, int32_t, const char*) override
    {
        if (m_owner != nullptr)
            m_owner->m_checkDue = true;
    }
    void Detach() { m_owner = nullptr; }

private:
    AerieCarryOver* m_owner;
};

AerieCarryOver::AerieCarryOver() : m_listener(new SyncListener(this)) {}

AerieCarryOver::~AerieCarryOver()
{
    Stop();
    m_listener->Detach();
}

// May be called repeatedly, and before any Start: without a guest it only resets the flags.
void AerieCarryOver::Stop()
{
    if (m_guest)
        m_guest->RemoveListener(m_listener.Get());
    m_guest = Aerie::StrongPtr<Aerie::User>();
    m_waiting = false;
    m_checkDue = false;
}

void AerieCarryOver::Start(Aerie::Client& client, const Aerie::StrongPtr<Aerie::User>& guest,
                           const std::string& storageRoot, const std::string& runProfile)
{
    // Takes the listener off the guest of an earlier Start before m_guest is replaced.
    Stop();
    if (!guest)
        return;
    m_guest = guest;
    const std::filesystem::path folder(storageRoot);
    m_storePath = (folder / LocalStore::c_fileName).string();
    std::string text;
    bool present = false;
    {
        // Binary mode keeps the bytes unchanged for the hash. The enclosing braces close the file
        // before the renames below, which an open handle can block on Windows. A file that cannot
        // be opened counts as no store, whereas an empty one is present and goes to the reader.
        std::ifstream in(m_storePath, std::ios::binary);
        if (in)
        {
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            present = !in.bad();
        }
    }
    const AerieCarryOverPlan plan = PlanAerieCarryOver(present ? &text : nullptr, guest->GetId(), guest->GetWorkingData());
    switch (plan.m_step)
    {
    case AerieCarryOverPlan::Step::MoveAside:
    {
        std::error_code error;
        // The error_code overload does not throw; a failed move is only logged, and the file stays
        // for the next start to judge again.
        std::filesystem::rename(m_storePath, folder / LocalStore::c_badFileName, error);
        LogProviderAerie(std::string("the store ") + LocalStore::c_fileName + " is refused (" + plan.m_reason + "); it is moved aside as " +
            LocalStore::c_badFileName + (error ? " but the move failed (" + error.message() + ")" : std::string()));
        break;
    }
    case AerieCarryOverPlan::Step::Carry:
        ApplyAerieCarryOver(plan, client, *guest, true);
        LogProviderAerie(std::string("the store ") + LocalStore::c_fileName + " is carried over to the guest");
        m_waiting = true;
        break;
    case AerieCarryOverPlan::Step::Nothing:
        // A carried store stays until the service has the mark.
        m_waiting = present && HasCarryOverMark(guest->GetWorkingData());
        if (present && !m_waiting)
            LogProviderAerie(std::string("the store ") + LocalStore::c_fileName + " is not carried over: " + plan.m_reason);
        break;
    }

    if (!runProfile.empty())
    {
        std::vector<std::string> ladder;
        Aerie::SettingsSystem* settings = client.GetSettingsSystem();
        const Aerie::StrongPtr<Aerie::IValue> values =
            Aerie::StrongPtr<Aerie::IValue>::Adopt(settings != nullptr ? settings->GetSettings() : nullptr);
        if (values)
            ladder = LocalStore::LadderKeys(*values);
        LocalUserState state;
        if (LocalStore::ReadProfile(runProfile.c_str(), ladder, state))
        {
            // Planned afresh, because the carry above may have changed the balances: with 1234
            // coins just carried and 52 in the profile, the difference is -1182.
            ApplyAerieCarryOver(PlanStateCarryOver(state, guest->GetWorkingData()), client, *guest, false);
            LogProviderAerie("the run profile replaces the guest's state");
        }
        else
        {
            LogProviderAerie("the run profile is not a profile; it is not used");
        }
    }
    if (m_waiting)
        m_guest->AddListener(m_listener.Get());
    // Forces one check without waiting for a sync, since the synchronised data may already hold
    // the mark from an earlier run.
    m_checkDue = true;
    Update();
}

void AerieCarryOver::Update()
{
    if (!m_checkDue)
        return;
    // Cleared before the check, so each notification leads to at most one look; an unconfirmed
    // mark waits for the next one.
    m_checkDue = false;
    if (!m_waiting || !m_guest || !AerieCarryOverConfirmed(*m_guest))
        return;
    // Waiting ends even if the rename fails. The file then stays in place, and the next Start
    // finds store and mark together and takes up the wait again.
    m_waiting = false;
    m_guest->RemoveListener(m_listener.Get());
    std::error_code error;
    const std::filesystem::path store(m_storePath);
    std::filesystem::rename(store, store.parent_path() / c_carriedFileName, error);
    LogProviderAerie(error ? "the carried store could not be renamed (" + error.message() + ")"
              : std::string("the service holds the carried store; it is kept as ") + c_carriedFileName);
}
} // namespace Plinth
