/*
 * Turns sections of static data into tables of achievements, actions and currencies, and makes
 * each user's achievements and bank on demand. ApplyStaticData walks its section: a known id
 * re-reads its record in place, a new one is filed in a map by id and in a vector by position, and
 * then the listeners are told. Lookups add a reference that the caller must release. Changes to
 * one user's data arrive through the Notify methods or the achievements forwarder and go out to
 * the same listeners.
 */
#include "online/client/state/static_data_systems.h"

#include "online/client/json/json_value.h"
#include "online/client/state/user_state.h"
#include "online/client/user/user.h"

namespace Aerie
{

namespace
{

// A member of an object element, or null: the static-data tree is read, never grown, so asking an
// element of the wrong shape for a member must not turn it into an object.
IValue* FindMember(IValue& element, const char* name)
{
    if (!element.IsObject() || !element.HasMember(name))
        return nullptr;
    return element.GetMember(name);
}

void ReadText(IValue& element, const char* name, std::string& field)
{
    IValue* member = FindMember(element, name);
    if (member != nullptr && member->IsString())
    {
        uint32_t length = 0;
        const char* bytes = member->AsSizedString(&length);
        // Assigned by length, not up to a terminator, so a zero byte inside the text is kept.
        field.assign(bytes, length);
    }
}

// Any number, a bool included: non-zero is true.
void ReadFlag(IValue& element, const char* name, bool& field)
{
    IValue* member = FindMember(element, name);
    if (member != nullptr && member->IsNumber())
        field = member->AsBool();
}

void ReadInt(IValue& element, const char* name, int32_t& field)
{
    IValue* member = FindMember(element, name);
    if (member != nullptr && member->IsNumber())
        field = member->AsInt();
}

// The id of an element worth reading, or null for one to skip.
IValue* ReferenceId(IValue& element)
{
    IValue* id = FindMember(element, "referenceId");
    return id != nullptr && id->IsString() ? id : nullptr;
}

// The walk both array sections share: elements by position (an object's members count as
// positions too), an existing record reading its element again, a new one filed under its id and
// appended in first-seen order. The record is made with the one reference that map and vector share.
template <typename Record>
void ApplyArraySection(Client* owner, IValue& section, std::map<std::string, Record*, std::less<>>& byId,
                       std::vector<Record*>& ordered)
{
    // A section of any other kind, such as the null value of a set without it, counts as empty and
    // leaves the table as it was.
    const uint32_t count = section.IsArray() || section.IsObject() ? section.Size() : 0;
    for (uint32_t position = 0; position < count; ++position)
    {
        IValue* element = section.GetMemberAt(position);
        if (element == nullptr || element->IsNull())
            continue;
        IValue* idValue = ReferenceId(*element);
        if (idValue == nullptr)
            continue;
        uint32_t length = 0;
        const char* bytes = idValue->AsSizedString(&length);
        std::string id(bytes, length);
        auto found = byId.find(id);
        // The same path serves a later set and a repeated id within one: two elements "a" with
        // maxima 10 and 20 leave one record, at the first one's position, with 20.
        if (found != byId.end())
        {
            found->second->ReadStaticData(*element);
            continue;
        }
        Record* record = new Record(owner);
        // This is the reference ReleaseRecords drops; the raw pointers in the map and vector add
        // none.
        record->AddRef();
        record->ReadStaticData(*element);
        byId.emplace(std::move(id), record);
        ordered.push_back(record);
    }
}

// Both tables are emptied before the first Release, so neither holds a pointer to a record that is
// going away. A record the host still references lives on.
template <typename Record>
void ReleaseRecords(std::map<std::string, Record*, std::less<>>& byId, std::vector<Record*>& ordered)
{
    byId.clear();
    std::vector<Record*> records;
    records.swap(ordered);
    for (Record* record : records)
        record->Release();
}

template <typename Record>
Record* RecordAt(const std::vector<Record*>& ordered, int32_t index)
{
    // With three records, index 2 gives the last, while 3 and -1 give null.
    if (index < 0 || static_cast<size_t>(index) >= ordered.size())
        return nullptr;
    Record* record = ordered[static_cast<size_t>(index)];
    record->AddRef();
    return record;
}

template <typename Record>
Record* RecordById(const std::map<std::string, Record*, std::less<>>& byId, const char* referenceId)
{
    if (referenceId == nullptr)
        return nullptr;
    // The map's std::less<> comparator accepts a string_view, so the search builds no temporary
    // std::string.
    auto found = byId.find(std::string_view(referenceId));
    if (found == byId.end())
        return nullptr;
    found->second->AddRef();
    return found->second;
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Achievements

void IAchievementListener::OnUserDataChanged(AchievementSystem*, IUser*, int32_t) {}
void IAchievementListener::OnAchievementsChanged(AchievementSystem*) {}
void IAchievementListener::OnUserAchievementsChanged(UserAchievements*) {}

// The metadata pointer is set here and later replaced only by an object, so GetMetaData never
// returns a null pointer.
Achievement::Achievement(Client* owner) : m_owner(owner), m_metaData(new JsonValue()) {}

Achievement::~Achievement() = default;

void Achievement::ReadStaticData(IValue& element)
{
    ReadText(element, "referenceId", m_id);
    ReadText(element, "achievementName", m_name);
    ReadFlag(element, "achievementVisible", m_visible);
    ReadInt(element, "achievementMaxProgress", m_maxProgress);
    IValue* metaData = FindMember(element, "achievementMetaData");
    if (metaData != nullptr && metaData->IsObject())
        m_metaData = metaData;
}

// Passes a change in one user's achievements on to the system's listeners. The system owns its
// forwarder, so a strong pointer back would form a cycle and keep both alive for good.
class AchievementSystem::Forwarder final : public IUserAchievementsListener
{
public:
    explicit Forwarder(AchievementSystem* system) : m_system(system) {}
    void OnUserAchievementsChanged(UserAchievements* achievements) override
    {
        // Weak: an achievements object a host keeps may outlive its system.
        const StrongPtr<AchievementSystem> system(m_system.Get());
        // While listeners run, the local strong pointer keeps the system alive even if one of them
        // drops the last other reference.
        if (!system)
            return;
        system->Listeners().Notify([achievements](IAchievementListener& listener)
                                   { listener.OnUserAchievementsChanged(achievements); });
    }

private:
    WeakPtr<AchievementSystem> m_system;
};

AchievementSystem::AchievementSystem(Client* owner) : m_owner(owner) {}

AchievementSystem::~AchievementSystem()
{
    m_users.clear();
    // The table holds raw pointers, so the records' references must be given up by hand.
    ReleaseRecords(m_byId, m_ordered);
}

UserAchievements* AchievementSystem::GetUserAchievements(IUser* user)
{
    if (user == nullptr)
        return nullptr;
    // The library's only user class is User.
    User* owner = static_cast<User*>(user);
    // For a new user this adds an empty entry, which is then filled through the reference;
    // std::map entries do not move when others are added.
    StrongPtr<UserAchievements>& achievements = m_users[owner];
    if (!achievements)
    {
        // Made with the first user's object and shared by those of later users.
        if (!m_forwarder)
            m_forwarder = new Forwarder(this);
        achievements = new UserAchievements(m_owner, owner);
        achievements->AddListener(m_forwarder.Get());
    }
    // One reference stays with the map and this one goes to the caller, so releasing the result
    // does not destroy the object.
    achievements->AddRef();
    return achievements.Get();
}

void AchievementSystem::NotifyUserDataChanged(IUser* user, int32_t source)
{
    // A listener may drop the last outside reference to the system, and the lambda still needs
    // this for the listeners after it.
    const StrongPtr<AchievementSystem> keep(this);
    Listeners().Notify([this, user, source](IAchievementListener& listener)
                       { listener.OnUserDataChanged(this, user, source); });
}

IAchievement* AchievementSystem::GetAchievement(int32_t index) const
{
    return RecordAt(m_ordered, index);
}

IAchievement* AchievementSystem::GetAchievement(const char* referenceId) const
{
    return RecordById(m_byId, referenceId);
}

void AchievementSystem::ApplyStaticData(IValue& section)
{
    ApplyArraySection(m_owner, section, m_byId, m_ordered);
    // Sent once, after the whole section is read, so listeners see the finished table. It is sent
    // even if nothing changed.
    Listeners().Notify([this](IAchievementListener& listener) { listener.OnAchievementsChanged(this); });
}

// ---------------------------------------------------------------------------------------------------
// Actions

void IActionListener::OnActionsChanged(ActionSystem*) {}

void Action::ReadStaticData(IValue& element)
{
    ReadText(element, "actionName", m_actionName);
    ReadText(element, "objectName", m_objectName);
    ReadText(element, "endActionName", m_endActionName);
}

ActionSystem::ActionSystem(Client* owner) : m_owner(owner) {}

// The index is unsigned, so the upper bound is the one check needed.
IAction* ActionSystem::GetAction(uint32_t index) const
{
    if (index >= m_ordered.size())
        return nullptr;
    IAction* action = m_ordered[index].Get();
    action->AddRef();
    return action;
}

void ActionSystem::ApplyStaticData(IValue& section)
{
    // Actions are filed under their member keys, which an array lacks, so an array adds none.
    const uint32_t count = section.IsObject() ? section.Size() : 0;
    for (uint32_t position = 0; position < count; ++position)
    {
        IValue* key = section.GetMemberName(position);
        IValue* value = section.GetMemberAt(position);
        if (key == nullptr || !key->IsString() || value == nullptr || !value->IsObject())
            continue;
        uint32_t length = 0;
        const char* bytes = key->AsSizedString(&length);
        std::string name(bytes, length);
        auto found = m_byKey.find(name);
        if (found != m_byKey.end())
        {
            // An action already filed under this key keeps its position and its object; pointers
            // held by a host see the new texts.
            found->second->ReadStaticData(*value);
            continue;
        }
        StrongPtr<Action> action(new Action(m_owner));
        action->ReadStaticData(*value);
        // The map takes a copy and the vector the original, so each holds its own reference and
        // the default destructor suffices. The move must come last, since it empties action.
        m_byKey.emplace(std::move(name), action);
        m_ordered.push_back(std::move(action));
    }
    m_listeners.Notify([this](IActionListener& listener) { listener.OnActionsChanged(this); });
}

// ---------------------------------------------------------------------------------------------------
// Currencies

void IBankListener::OnUserBankChanged(UserBank*) {}
void IBankListener::OnUserDataChanged(CurrencySystem*, IUser*, int32_t) {}
void IBankListener::OnCurrenciesChanged(CurrencySystem*) {}

// The id is read again along with the other fields, but on a repeat it equals the key the record
// is filed under.
void Currency::ReadStaticData(IValue& element)
{
    ReadText(element, "referenceId", m_id);
    ReadText(element, "currencyName", m_name);
    ReadFlag(element, "currencyEarnable", m_earnable);
    ReadInt(element, "currencyInitialGiftAmount", m_initialGiftAmount);
}

CurrencySystem::CurrencySystem(Client* owner) : m_owner(owner) {}

CurrencySystem::~CurrencySystem()
{
    m_users.clear();
    ReleaseRecords(m_byId, m_ordered);
}

UserBank* CurrencySystem::GetUserBank(IUser* user)
{
    if (user == nullptr)
        return nullptr;
    User* owner = static_cast<User*>(user);
    StrongPtr<UserBank>& bank = m_users[owner];
    // The bank is handed this system to report to, so no forwarder is needed as with achievements.
    if (!bank)
        bank = new UserBank(m_owner, owner, this);
    bank->AddRef();
    return bank.Get();
}

void CurrencySystem::NotifyUserBankChanged(UserBank* bank)
{
    // Keeps the system, and with it the listener set being walked, alive until the last listener
    // returns.
    const StrongPtr<CurrencySystem> keep(this);
    Listeners().Notify([bank](IBankListener& listener) { listener.OnUserBankChanged(bank); });
}

void CurrencySystem::NotifyUserDataChanged(IUser* user, int32_t source)
{
    const StrongPtr<CurrencySystem> keep(this);
    // The user and source are passed on unread, so a null user would reach the listeners as null.
    Listeners().Notify([this, user, source](IBankListener& listener)
                       { listener.OnUserDataChanged(this, user, source); });
}

Currency* CurrencySystem::GetCurrency(int32_t index) const
{
    return RecordAt(m_ordered, index);
}

// A null or unknown id gives null; otherwise the caller owns one reference to the result.
Currency* CurrencySystem::GetCurrency(const char* referenceId) const
{
    return RecordById(m_byId, referenceId);
}

void CurrencySystem::ApplyStaticData(IValue& section)
{
    // Records are updated before the notice goes out, so a listener may look currencies up from
    // its callback.
    ApplyArraySection(m_owner, section, m_byId, m_ordered);
    Listeners().Notify([this](IBankListener& listener) { listener.OnCurrenciesChanged(this); });
}

} // namespace Aerie
