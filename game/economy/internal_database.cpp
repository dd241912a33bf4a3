/*
 * Keeps the player's persistent numbers and texts in memory and moves them between the run
 * counters, the cloud objects "save" and "strings", and the bank that holds coins, gems, energy
 * and experience. LoadGame pulls the bank balances, settles energy for the time gone by, reads the
 * cloud members into the attribute maps and then fills the run counters from them. SaveGame goes
 * the other way. Attributes remember what they last sent, so that counters from several devices
 * can be added together. Init has to run before the first LoadGame, and a foreign cloud change
 * marks the attributes for another reading.
 */
#include "game/economy/internal_database.h"
#include "game/economy/achievement_manager.h"

#include "engine/core/event.h"
#include "engine/platform/platform_log.h"
#include "engine/services/cloud_object.h"
#include "engine/services/service_manager.h"
#include "engine/services/user.h"
#include "engine/ui/core/data_source.h"
#include "game/core/game_context.h"
#include "game/core/game_interfaces.h"
#include "game/core/game_utilities.h"
#include "game/core/settings.h"
#include "game/core/singleton.h"
#include "game/economy/aerie_settings_manager.h"
#include "game/economy/analytics_bridge.h"
#include "game/economy/daily_event_manager.h"
#include "game/economy/game_economy.h"
#include "game/economy/game_services.h"
#include "game/economy/player_cosmetics.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace
{
// Borrowed from the caller of SetWriteRecorder and not owned here, so the vector has to outlive
// its registration; passing null stops the recording.
std::vector<std::string>* s_writeRecorder = nullptr;

constexpr int32_t c_signInGems = 20;
constexpr int32_t c_economyBonusGems = 30;
// LoadGame compares the "economy" attribute with this number and stores it there. A player found
// at 1 receives the bonus gems, while one at 0, who has no stored version, is just marked.
constexpr int32_t c_currentEconomy = 2;
constexpr int c_defaultFreeAmmoMax = 3;

void Log(const std::string& line)
{
    Plinth::PlatformLog(("Player database: " + line).c_str());
}

void RecordWrite(Plinth::ICloudObject* object, const char* name, const char* kind, long long value)
{
    // Only while a test listens: a save writes every changed attribute, and the log stays sparse.
    if (s_writeRecorder == nullptr)
        return;
    const std::string line = std::string(object->GetObjectId()) + " " + name + " " + kind + " " + std::to_string(value);
    if (s_writeRecorder != nullptr)
        s_writeRecorder->push_back(line);
}

// Clamps a float into the int range; NaN reads 0. No infinity or NaN may reach an integer.
int32_t ClampToInt(float value)
{
    if (std::isnan(value))
        return 0;
    // The constant is not representable as a float and rounds up to 2147483648. The next smaller
    // float, 2147483520, still fits an int, so the comparison separates exactly the values that
    // can be cast.
    if (value >= 2147483647.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int32_t>(value);
}

// For sums and differences worked out in 64 bits, such as a balance plus a change, which may leave
// the int range before being stored.
int32_t ClampToInt(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

// A member's integer: numbers outside the int range are held at its edge, anything else reads 0.
int32_t MemberInt(const Plinth::SmartConstValue& member)
{
    if (!member.IsNumber() || member.GetPtr() == nullptr)
        return 0;
    // A double represents each 32-bit integer exactly, so the clamp below has exact edges: a
    // stored 3000000000 reads as 2147483647, and 2.9 is cut to 2.
    const double number = member.GetPtr()->AsDouble(0.0);
    if (std::isnan(number))
        return 0;
    return static_cast<int32_t>(std::clamp<double>(number, INT_MIN, INT_MAX));
}

// Returns 0 when there is no time service. The callers take 0 to mean that no clock is known and
// leave the energy time alone.
int64_t ServerTime()
{
    const Plinth::ITimeService* time =
        Plinth::ServiceManager::GetInstance()->GetService<Plinth::ITimeService>(static_cast<const char*>(nullptr));
    return time != nullptr ? static_cast<int64_t>(time->GetTime()) : 0;
}

bool StartsWith(const std::string& name, const char* prefix)
{
    // A name shorter than the prefix is compared as a whole and comes out different, so no length
    // check is needed.
    return name.compare(0, std::strlen(prefix), prefix) == 0;
}

// The current daily event's attribute, which a run in progress keeps to itself; empty outside an
// event.
std::string EventAttribute()
{
    return GameEventStatistic();
}

DailyEventManager* InternalDatabaseLadder()
{
    return Singleton<DailyEventManager>::instance;
}

// True while the play state is current. Loading and saving ask this to leave the event's attribute
// to the run in progress.
bool InRun()
{
    GameContext* game = GameContext::GetInstance();
    return game != nullptr && game->GetTaskManager() != nullptr && game->GetCurrentState() == GameContext::StatePlayGame;
}

// The order is demon, mummy, vampire, zombie, yeti. Both copy methods list their counters in that
// same order, so a change here has to be made in both of them, or saved kills turn up under
// another monster.
const char* const c_kindKills[5] = {"acKills0", "acKills1", "acKills2", "acKills3", "acKills4"};
} // namespace

InternalDatabase::InternalDatabase() = default;

InternalDatabase::~InternalDatabase()
{
    // The registered callback holds this object's pointer, so it has to be gone before the object
    // is.
    ReleaseCloudCallback();
}

void InternalDatabase::SetWriteRecorder(std::vector<std::string>* recorder)
{
    s_writeRecorder = recorder;
}

void InternalDatabase::Init()
{
    // Coins and energy start at -1, not 0. For energy that marks "not loaded yet": UpdateEnergy
    // does nothing while it is negative, and LoadGame takes the bank's figure when it finds -1.
    m_attributes.clear();
    m_stringAttributes.clear();
    m_runCoins = 0;
    m_coins = -1;
    m_shards = 0;
    m_runGems = 0;
    m_gems = 0;
    m_energy = -1;
    m_energyTime = 0;
    m_energyAtTime = 0;
    m_firstLoadPending = true;
    m_reloadAttributes = true;
    m_economyBonusGiven = false;
    m_newPurchases.clear();
}

// Attributes.

int32_t InternalDatabase::getAttr(const char* name) const
{
    if (name == nullptr)
        return 0;
    // A lookup with find keeps a mere read from adding an entry that the next save would have to
    // consider. Missing names read 0, which matches how SetIntValue treats a missing cloud member.
    const auto found = m_attributes.find(name);
    return found != m_attributes.end() ? found->second.m_value : 0;
}

// Changes the value in memory and leaves m_syncedValue as it was, because the difference between
// the two is what a counter sends at the next save. Setting a value also ends a reservation.
void InternalDatabase::setAttr(const char* name, int32_t value)
{
    if (name == nullptr)
        return;
    BufferedInt& entry = m_attributes[name];
    entry.m_value = value;
    entry.m_reserved = false;
}

// Makes a placeholder that saves skip until setAttr or a cloud load gives it a value. An attribute
// that already exists is left untouched, including its reserved mark.
void InternalDatabase::ReserveAttr(const std::string& name)
{
    const auto [entry, made] = m_attributes.try_emplace(name);
    if (made)
        entry->second.m_reserved = true;
}

void InternalDatabase::setStringAttr(const std::string& name, const std::string& value)
{
    m_stringAttributes[name] = value;
}

std::string& InternalDatabase::getStringAttr(const std::string& name)
{
    // A missing name is created as an empty text, and from then on SaveAttribute treats that name
    // as a text and SaveGame includes it.
    return m_stringAttributes[name];
}

// Sends one attribute without waiting for SaveGame. The text map is asked first, so a name present
// in both maps is saved as a text.
void InternalDatabase::SaveAttribute(const char* name)
{
    if (name == nullptr || !Available(true, false))
        return;
    const auto text = m_stringAttributes.find(name);
    Plinth::ICloudObject* object = nullptr;
    if (text != m_stringAttributes.end())
    {
        object = StringsObject();
        SetStrValue(object, name, text->second.c_str());
    }
    else
    {
        object = SaveObject();
        BufferedInt& entry = m_attributes[name];
        if (!entry.m_reserved)
            SetIntValue(object, name, &entry);
    }
    if (object != nullptr)
        object->SaveLocalChanges();
}

// Chooses how SetIntValue merges a value with the cloud: 2 keeps the greater one, 1 adds the
// change since the last sync, 0 lets the newest write win. For example "maxDistance" gives 2,
// "acKills3" gives 1 and "economy" gives 0. A new attribute that counts up on several devices
// belongs under 1, or one device overwrites the other's count.
int InternalDatabase::GetVariableType(const std::string& name)
{
    if (StartsWith(name, "max") || name == "distOnHog" || name.find("_free_ammo_count") != std::string::npos)
        return 2;
    if (StartsWith(name, "acKills") || StartsWith(name, "acShots") || StartsWith(name, "tute"))
        return 1;
    static const char* const c_counters[] = {"gameCount", "acDeaths",        "acStomps",  "highFives",
                                             "specialKills", "shardsCollected", "gemsCreated"};
    for (const char* counter : c_counters)
    {
        if (name == counter)
            return 1;
    }
    return 0;
}

// Writes one attribute to the cloud object if it differs, merging by its kind, and records in the
// entry what has been sent. The object, name and entry may be null, in which case nothing happens.
void InternalDatabase::SetIntValue(Plinth::ICloudObject* object, const char* name, BufferedInt* entry,
                                   const int32_t* valueIfMissing)
{
    if (object == nullptr || name == nullptr || entry == nullptr)
        return;
    const Plinth::SmartConstValue member = object->GetValue()[name];
    // A missing or non-numeric member counts as valueIfMissing, or as 0 without one. An attribute
    // of 0 therefore creates no member in a fresh save.
    const bool unchanged = member.IsNumber() ? MemberInt(member) == entry->m_value
                                             : entry->m_value == (valueIfMissing != nullptr ? *valueIfMissing : 0);
    if (unchanged)
        return;
    // 0 always goes out newest-wins: resetting a counter or a best must reach the cloud as 0.
    const int kind = entry->m_value == 0 ? 0 : GetVariableType(name);
    // During an event its attribute takes over the merged result from the cloud, while other
    // attributes keep this device's own value until the next load.
    const bool eventAttribute = name == EventAttribute();
    if (kind == 1)
    {
        // Sending the change instead of the value keeps counts made elsewhere. With 10 last synced
        // and 13 now, 3 is sent; if another device has raised the cloud to 14, the result there is
        // 17. The subtraction is done in 64 bits because two ints of opposite sign can differ by
        // more than an int holds.
        const int64_t delta = static_cast<int64_t>(entry->m_value) - entry->m_syncedValue;
        entry->m_syncedValue = entry->m_value;
        // The cloud can differ from this device's value although nothing was counted here, as with
        // 17 there and 13 here. The difference since the last sync is then 0 and nothing is
        // written.
        if (delta != 0)
        {
            RecordWrite(object, name, "add", delta);
            const int64_t merged = object->AtomicAdd(name, delta);
            if (eventAttribute)
                entry->m_value = ClampToInt(merged);
        }
    }
    else if (kind == 2)
    {
        RecordWrite(object, name, "greater", entry->m_value);
        object->ConditionalSetGreaterThan(name, entry->m_value);
        if (eventAttribute)
            entry->m_value = MemberInt(object->GetValue()[name]);
        entry->m_syncedValue = std::max(entry->m_value, entry->m_syncedValue);
    }
    else
    {
        RecordWrite(object, name, "newer", entry->m_value);
        object->ConditionalSetNewer(name, static_cast<int64_t>(entry->m_value));
        entry->m_syncedValue = entry->m_value;
    }
}

void InternalDatabase::SetStrValue(Plinth::ICloudObject* object, const char* name, const char* value)
{
    if (object == nullptr || name == nullptr || value == nullptr)
        return;
    // A member that is not a string counts as different and is replaced by the text. Equal texts
    // cause no write, which spares the cloud a newer time stamp without a change.
    const Plinth::SmartConstValue member = object->GetValue()[name];
    if (!member.IsString() || std::strcmp(member.AsString(""), value) != 0)
    {
        // Records the length in place of the text itself, since the recorder's lines carry a
        // number.
        RecordWrite(object, name, "text", static_cast<long long>(std::strlen(value)));
        object->ConditionalSetNewer(name, value);
    }
    object->SaveLocalChanges();
}

// The fallback covers a null object, a null name and a member that is missing or not a number. A
// stored 0 is returned as 0 and does not bring in the fallback.
int32_t InternalDatabase::GetIntValue(Plinth::ICloudObject* object, const char* name, int32_t fallback)
{
    if (object == nullptr || name == nullptr)
        return fallback;
    const Plinth::SmartConstValue member = object->GetValue()[name];
    return member.IsNumber() ? MemberInt(member) : fallback;
}

std::string InternalDatabase::GetStrValue(Plinth::ICloudObject* object, const char* name)
{
    if (object == nullptr || name == nullptr)
        return std::string();
    const Plinth::SmartConstValue member = object->GetValue()[name];
    return member.IsString() ? std::string(member.AsString("")) : std::string();
}

void InternalDatabase::ClearAttributes()
{
    m_attributes.clear();
    m_stringAttributes.clear();
}

// Services.

bool InternalDatabase::Available(bool wantCloud, bool wantBank) const
{
    Plinth::ServiceManager* services = Plinth::ServiceManager::GetInstance();
    bool available = true;
    if (wantCloud && services->GetService<Plinth::ICloudService>(static_cast<const char*>(nullptr)) == nullptr)
    {
        if (!m_loggedNoCloud)
            Log("there is no cloud service; the attributes are neither read nor written");
        m_loggedNoCloud = true;
        available = false;
    }
    if (wantBank && Bank() == nullptr)
    {
        if (!m_loggedNoBank)
            Log("there is no bank service; the coins, gems and energy are neither read nor written");
        m_loggedNoBank = true;
        available = false;
    }
    return available;
}

// Integers live in the user's "save" object and texts in "strings". Both getters return null
// without a cloud service, which the value helpers accept.
Plinth::ICloudObject* InternalDatabase::SaveObject() const
{
    Plinth::ICloudService* cloud =
        Plinth::ServiceManager::GetInstance()->GetService<Plinth::ICloudService>(static_cast<const char*>(nullptr));
    return cloud != nullptr ? cloud->GetUserObject(Plinth::ServiceManager::GetDefaultUser(), "save") : nullptr;
}

Plinth::ICloudObject* InternalDatabase::StringsObject() const
{
    Plinth::ICloudService* cloud =
        Plinth::ServiceManager::GetInstance()->GetService<Plinth::ICloudService>(static_cast<const char*>(nullptr));
    return cloud != nullptr ? cloud->GetUserObject(Plinth::ServiceManager::GetDefaultUser(), "strings") : nullptr;
}

Plinth::IBankService* InternalDatabase::Bank() const
{
    return Plinth::ServiceManager::GetInstance()->GetService<Plinth::IBankService>(static_cast<const char*>(nullptr));
}

// An empty name reads 0, as does a missing bank, so a caller that must tell "no bank" from "no
// balance" has to check Bank() itself.
int64_t InternalDatabase::BankValue(const std::string& name) const
{
    Plinth::IBankService* bank = Bank();
    return bank != nullptr && !name.empty() ? bank->GetBankValue(Plinth::ServiceManager::GetDefaultUser(), name.c_str())
                                            : 0;
}

// Applies a change to one balance inside a user transaction and returns the resulting balance held
// to the int range. The bank is used without a check, so callers have to make sure it exists
// first. Clipping is requested for energy; coins, gems and experience go through the plain call.
int32_t InternalDatabase::ModifyBank(const char* name, int64_t delta, bool clip)
{
    Plinth::IBankService* bank = Bank();
    Plinth::User* user = Plinth::ServiceManager::GetDefaultUser();
    if (user != nullptr)
        user->BeginTransaction();
    const int64_t result = clip ? bank->ModifyBankValueWithClipping(user, name, delta, Plinth::TransactionReason(0))
                                : bank->ModifyBankValue(user, name, delta, Plinth::TransactionReason(0));
    if (user != nullptr)
        user->EndTransaction();
    return ClampToInt(result);
}

// Energy.

int32_t InternalDatabase::MaxEnergy()
{
    // Energy is held in units of c_energyPerPip, so partial pips can regenerate. The clamp covers
    // a setting that is huge or not a number.
    return ClampToInt(Settings::ENERGY_MAX_PIPS * static_cast<float>(c_energyPerPip));
}

float InternalDatabase::EnergyPerSecond()
{
    // A recovery time of 0 or below (or not a number) regenerates nothing, rather than dividing by
    // it.
    const float recovery = Settings::ENERGY_RECOVERY_TIME;
    if (!(recovery > 0.0f) || !std::isfinite(recovery))
        return 0.0f;
    // A tiny positive recovery time can overflow this division to infinity, which is then read as
    // no regeneration.
    const float rate = static_cast<float>(c_energyPerPip) / recovery;
    return std::isfinite(rate) ? rate : 0.0f;
}

// Turns the time since m_energyTime into banked energy and makes now the new starting point.
// UpdateEnergy merely estimates the current figure in memory; this is where regenerated energy
// reaches the bank. Without a stored time or a clock it does nothing, since the elapsed time would
// be meaningless.
void InternalDatabase::SynchEnergyAndTime()
{
    const int64_t now = ServerTime();
    if (m_energyTime == 0 || now == 0)
        return;
    const int64_t elapsed = now - m_energyTime;
    if (elapsed >= 1 && Bank() != nullptr)
    {
        // With a pip of 1000 units and a recovery time of 500 seconds the rate is 2 per second, so
        // 90 seconds yield 180.
        const int32_t gain = ClampToInt(static_cast<float>(elapsed) * EnergyPerSecond());
        const int32_t bankEnergy = ClampToInt(BankValue("energy"));
        // Regeneration stops at the maximum: at 4900 of 5000 the room is 100, and a gain of 180
        // adds 100. A balance of 6000 gives a room of -1000, so nothing is added and the surplus
        // stays.
        const int64_t room = static_cast<int64_t>(MaxEnergy()) - bankEnergy;
        if (gain >= 1 && room >= 1)
            AddEnergy(static_cast<int32_t>(std::min<int64_t>(gain, room)));
        else if (m_energy != bankEnergy)
            m_energy = bankEnergy;
        if (DailyEventManager* ladder = InternalDatabaseLadder())
            ladder->ProcessTimeDelta(ClampToInt(elapsed));
    }
    m_energyTime = ClampToInt(now);
    m_energyAtTime = m_energy;
    // The time is written through a temporary entry and kept out of m_attributes. LoadGame skips
    // the "time" member for the same reason: m_energyTime is its one copy in memory.
    BufferedInt time;
    time.m_value = ClampToInt(now);
    SetIntValue(SaveObject(), "time", &time);
}

void InternalDatabase::UpdateEnergy()
{
    // Nothing to regenerate from before the first load, or without a clock.
    if (m_energy < 0 || m_energyTime == 0)
        return;
    const int32_t max = MaxEnergy();
    // Energy above the maximum is left as it is; going on would clamp it down and hide the
    // surplus.
    if (m_energy > max)
        return;
    const int64_t now = ServerTime();
    if (now == 0)
        return;
    int64_t elapsed = now - m_energyTime;
    if (elapsed < 0)
    {
        // The clock went back: start again from now.
        SynchEnergyAndTime();
        elapsed = 0;
    }
    // Computed from the last settled point instead of adding to m_energy, so frequent calls do not
    // lose fractions to rounding. From 1000 at a rate of 2 per second, 30 seconds later gives 1060
    // however often this ran in between.
    const float regenerated = static_cast<float>(elapsed) * EnergyPerSecond() + static_cast<float>(m_energyAtTime);
    // std::clamp needs its upper bound to be no lower than its lower one, hence the 0 in place of
    // a negative maximum.
    m_energy = std::clamp(ClampToInt(regenerated), 0, std::max(max, 0));
}

void InternalDatabase::AddEnergy(int32_t amount)
{
    if (!Available(false, true))
        return;
    // The bank's answer becomes the new base, while m_energyTime stays. The energy regenerated
    // since then is not in the bank yet, and the next UpdateEnergy adds it on top of this balance.
    m_energy = ModifyBank("energy", amount, true);
    m_energyAtTime = m_energy;
    RefreshCurrencyDataSource();
}

void InternalDatabase::AddCoins(int32_t amount)
{
    if (!Available(false, true))
        return;
    m_coins = ModifyBank("coins", amount, false);
    RefreshCurrencyDataSource();
}

void InternalDatabase::AddGems(int32_t amount)
{
    if (!Available(false, true))
        return;
    m_gems = ModifyBank("gems", amount, false);
    RefreshCurrencyDataSource();
}

// Lowers the copy in memory and the shown figure without touching the bank. LoadGame later
// replaces the copy with the bank's balance.
void InternalDatabase::SpendCoins(int32_t amount)
{
    m_coins = ClampToInt(static_cast<int64_t>(m_coins) - amount);
    RefreshCurrencyDataSource();
}

void InternalDatabase::SpendGems(int32_t amount)
{
    m_gems = ClampToInt(static_cast<int64_t>(m_gems) - amount);
    RefreshCurrencyDataSource();
}

void InternalDatabase::RefreshCurrencyDataSource()
{
    // The value is widened before its sign is flipped because the negative of INT_MIN does not fit
    // an int. -1500 is printed as a minus sign followed by the grouped 1500.
    const auto pretty = [](int32_t value)
    { return value < 0 ? "-" + PrettifyInteger(static_cast<uint64_t>(-static_cast<int64_t>(value)), ',')
                       : PrettifyInteger(static_cast<uint64_t>(value), ','); };
    Plinth::SmartPtr<Plinth::Lattice::DataSource>& globals =
        Plinth::Lattice::DataSourceManager::GetInstance().GetSource("Globals");
    Plinth::Lattice::DataSourceModifier root = globals->GetModifier();
    Plinth::Lattice::DataSourceModifier currency = root["Currency"];
    currency["Coins"] = Json::Value(pretty(m_coins));
    // This figure includes the gems collected in the current run, whereas "Gems" below shows
    // m_gems alone. The sum is formed in 64 bits and then clamped.
    currency["CurrentGems"] = Json::Value(pretty(ClampToInt(static_cast<int64_t>(m_gems) + m_runGems)));
    currency["Gems"] = Json::Value(pretty(m_gems));
    // Integer division shows whole pips: at 1000 units a pip, 2500 units appear as 2.
    currency["Energy"] = Json::Value(m_energy / c_energyPerPip);
    currency["coglings"] = Json::Value(std::to_string(GetCoglingCount()) + "/" + std::to_string(GetMaxCoglings()));
}

int InternalDatabase::GetMaxCoglings()
{
    const DailyEventManager* ladder = InternalDatabaseLadder();
    if (ladder == nullptr)
        return 0;
    return static_cast<int>(std::count_if(ladder->GetEvents().begin(), ladder->GetEvents().end(),
                                          [](const DailyEvent& entry) { return entry.collectibleCount > 0; }));
}

int InternalDatabase::GetCoglingCount()
{
    const DailyEventManager* ladder = InternalDatabaseLadder();
    return ladder != nullptr ? ladder->GetNumCoglings() : 0;
}

void InternalDatabase::IncrementCoglingCount()
{
    DailyEventManager* ladder = InternalDatabaseLadder();
    DailyEvent* event = ladder != nullptr ? ladder->GetCurrentEvent() : nullptr;
    // The find is a flag on the current event, not a number, so calling this twice for the same
    // event counts once. The count shown to the player comes from the ladder.
    if (event == nullptr || event->collectibleFound)
        return;
    event->collectibleFound = true;
    ladder->SetListDirty();
}

void InternalDatabase::DebugResetCoglings()
{
    if (DailyEventManager* ladder = InternalDatabaseLadder())
        ladder->ResetAllCoglings();
    setAttr("coglingState", 0);
    RefreshCurrencyDataSource();
}

// Loading and saving.

void InternalDatabase::CopyCountersToAttributes()
{
    GameContext* game = GameContext::GetInstance();
    if (game == nullptr)
        return;
    // The lifetime counters are the working copy during play; SaveGame calls this first so that
    // the attributes it sends are current.
    const MonsterRunCounters::Lifetime& lifetime = game->runCounters.lifetime;
    setAttr("acKills", lifetime.kills);
    const int32_t kinds[5] = {lifetime.demonKills, lifetime.mummyKills, lifetime.vampireKills, lifetime.zombieKills,
                              lifetime.yetiKills};
    for (int i = 0; i < 5; ++i)
        setAttr(c_kindKills[i], kinds[i]);
    setAttr("acRideBy", lifetime.rideByKills);
    setAttr("acAirStomps", lifetime.airStomps);
    setAttr("acStomps", lifetime.stomps);
    setAttr("acDeaths", lifetime.deaths);
    for (int i = 0; i < MonsterRunCounters::c_weaponTypes; ++i)
        setAttr("acShots" + std::to_string(i), lifetime.shots[i]);
    // The version is stored next to the rated mark because loading accepts the mark only for the
    // same version.
    setAttr("gameVersion", game->GetVersionNumber());
    setAttr("gameRated", lifetime.rated ? 1 : 0);
}

void InternalDatabase::CopyAttributesToCounters()
{
    GameContext* game = GameContext::GetInstance();
    if (game == nullptr)
        return;
    MonsterRunCounters::Lifetime& lifetime = game->runCounters.lifetime;
    lifetime.kills = getAttr("acKills");
    int32_t* kinds[5] = {&lifetime.demonKills, &lifetime.mummyKills, &lifetime.vampireKills, &lifetime.zombieKills,
                         &lifetime.yetiKills};
    for (int i = 0; i < 5; ++i)
        *kinds[i] = getAttr(c_kindKills[i]);
    lifetime.rideByKills = getAttr("acRideBy");
    lifetime.airStomps = static_cast<uint16_t>(getAttr("acAirStomps"));
    lifetime.stomps = getAttr("acStomps");
    lifetime.deaths = getAttr("acDeaths");
    for (int i = 0; i < MonsterRunCounters::c_weaponTypes; ++i)
        lifetime.shots[i] = getAttr("acShots" + std::to_string(i));
    // A new version asks to be rated again.
    lifetime.rated = getAttr("gameRated") != 0 && getAttr("gameVersion") == game->GetVersionNumber();
}

// Sets the character's level from its experience and pays experience beyond the last whole level
// back as coins, for each character that has a currency. If the levels reached account for 1200 of
// 1300 points, the rest is 100: coins rise by 100 and the experience drops to 1200. Running it
// again finds no rest and pays nothing.
void InternalDatabase::RefundExperience()
{
    if (m_services == nullptr || Bank() == nullptr)
        return;
    int64_t rest = 0;
    const int64_t experience = BankValue(PlayerCosmetics::GetXPCurrency(-1));
    m_services->SetCharacterLevel(m_services->GetPlayerLevelFromXP(experience, rest));
    GetGameScreens().UpdateRufusScreen();
    // Without level costs (no settings yet) every point of experience would look like a rest to
    // refund.
    if (m_services->GetNextLevelCost(1) <= 0)
        return;
    const std::string current = PlayerCosmetics::GetXPCurrency(-1);
    for (int i = 0; i < PlayerCosmetics::GetNumberOfCharacters(); ++i)
    {
        const std::string currency = PlayerCosmetics::GetXPCurrency(i);
        if (currency.empty())
            continue;
        const int64_t value = BankValue(currency);
        m_services->GetPlayerLevelFromXP(value, rest);
        if (rest <= 0)
            continue;
        // The level costs changed: what lies beyond the last whole level goes back as coins.
        m_coins = ModifyBank("coins", rest, false);
        const int32_t left = ModifyBank(currency.c_str(), -rest, false);
        if (currency == current)
            m_services->SetCharacterLevel(m_services->GetPlayerLevelFromXP(left, rest));
    }
}

// Brings the state in memory up to date with the bank and the cloud. Bank balances are read on
// each load, cloud attributes only while m_reloadAttributes is set. A call made while a load is
// running returns at once, so screens and managers called from here cannot start a second one.
void InternalDatabase::LoadGame()
{
    if (m_loading)
        return;
    m_loading = true;
    const bool bank = Available(false, true);
    Available(true, false);

    if (bank)
    {
        m_coins = ClampToInt(BankValue("coins"));
        m_gems = ClampToInt(BankValue("gems"));
        const int32_t bankEnergy = ClampToInt(BankValue("energy"));
        // The figure in memory may include regeneration the bank has not received, so it is kept
        // unless nothing was loaded yet or the bank holds a surplus above the maximum.
        if (m_energy == -1 || bankEnergy > MaxEnergy())
            m_energy = bankEnergy;
    }
    // The days the ladder is shifted by travel with the player's bank.
    if (bank && InternalDatabaseLadder() != nullptr)
    {
        const int64_t days = BankValue("timeShift");
        if (days != InternalDatabaseLadder()->GetTimeShift() / 86400)
        {
            // The shift is kept in seconds as an int, so the days are limited to 24855 either way:
            // 24855 times 86400 is 2147472000, which still fits.
            const int64_t held = std::clamp<int64_t>(days, INT_MIN / 86400, INT_MAX / 86400);
            InternalDatabaseLadder()->SetTimeShift(static_cast<int>(held) * 86400);
            InternalDatabaseLadder()->OnGameLoad();
        }
    }

    Plinth::ICloudObject* save = SaveObject();
    // The stored time has to be read before the sync below, which measures the time away from it
    // and then overwrites it.
    m_energyTime = GetIntValue(save, "time", 0);
    m_energyAtTime = m_energy;
    SynchEnergyAndTime();

    if (m_reloadAttributes && save != nullptr)
    {
        const std::string eventAttribute = EventAttribute();
        const bool inRun = InRun();
        const Plinth::SmartConstValue tree = save->GetValue();
        const int count = tree.IsObject() ? tree.GetMemberCount() : 0;
        for (int i = 0; i < count; ++i)
        {
            const Plinth::SmartConstValue key = tree.GetMemberName(static_cast<unsigned>(i));
            const char* name = key.AsString(nullptr);
            if (name == nullptr || strcasecmp(name, "time") == 0)
                continue;
            // The running event owns this value; taking the cloud's copy now would discard what
            // the run has counted so far.
            if (inRun && !eventAttribute.empty() && strcasecmp(name, eventAttribute.c_str()) == 0)
                continue;
            BufferedInt& entry = m_attributes[name];
            entry.m_value = MemberInt(tree.GetMemberAt(static_cast<unsigned>(i)));
            // Value and synced value start equal, so the next save sends just what is counted
            // after this load: loaded at 40 and raised to 42, it sends 2.
            entry.m_syncedValue = entry.m_value;
            entry.m_reserved = false;
        }
        if (Plinth::ICloudObject* strings = StringsObject())
        {
            const Plinth::SmartConstValue texts = strings->GetValue();
            const int textCount = texts.IsObject() ? texts.GetMemberCount() : 0;
            for (int i = 0; i < textCount; ++i)
            {
                const Plinth::SmartConstValue key = texts.GetMemberName(static_cast<unsigned>(i));
                const char* name = key.AsString(nullptr);
                const Plinth::SmartConstValue value = texts.GetMemberAt(static_cast<unsigned>(i));
                // A member of another kind is left out; the attribute keeps its default.
                if (name != nullptr && value.IsString())
                    m_stringAttributes[name] = value.AsString("");
            }
        }
        m_reloadAttributes = false;
        // A new player has no stored time, and the sync above then returns early with m_energyTime
        // still 0. Setting it here starts the regeneration and lets later syncs write the time.
        if (const int64_t now = ServerTime())
            m_energyTime = ClampToInt(now);
        if (DailyEventManager* ladder = InternalDatabaseLadder())
            ladder->OnGameLoad();
        m_shards = std::max(0, getAttr("shardsCollected"));
        // A finished collection whose ladder has since hidden more Coglings is open again.
        if (getAttr("coglingState") == 2 && GetMaxCoglings() >= 1 && GetCoglingCount() < GetMaxCoglings())
            setAttr("coglingState", 1);
    }

    // Has to follow the reading of the attributes, since the run counters are filled from them.
    CopyAttributesToCounters();
    AchievementManager::GetInstance()->LoadUnlocks();
    RefundExperience();

    Plinth::User* user = Plinth::ServiceManager::GetDefaultUser();
    if (user != nullptr && !user->IsGuest() && Singleton<AnalyticsBridge>::Exists())
        Singleton<AnalyticsBridge>::instance->PostFirstDiscoveryEvent(AnalyticsBridge::Discovery_FirstSignIn);
    if (bank)
    {
        if (user != nullptr && !user->IsGuest() && getAttr("signInReward") == 0)
        {
            m_gems = ModifyBank("gems", c_signInGems, false);
            // This attribute is the mark that the gift was given. It is saved at once instead of
            // waiting for the next SaveGame.
            setAttr("signInReward", 1);
            SaveAttribute("signInReward");
        }
    }
    RefreshCurrencyDataSource();

    if (GetGameScreens().IsComponentEnabled(".MainMenu"))
        GetGameScreens().OnShowMainMenu();

    // Without a bank the bonus could not be given, so the version is left for a load that can.
    const int32_t economy = getAttr("economy");
    if (bank && economy != c_currentEconomy)
    {
        // The old version was read into a local first, because the bonus below depends on it after
        // the attribute has changed. A player at 1 gets 30 gems; one at 0 gets none, and both end
        // at 2.
        setAttr("economy", c_currentEconomy);
        SaveAttribute("economy");
        if (economy == 1)
        {
            m_gems = ModifyBank("gems", c_economyBonusGems, false);
            m_economyBonusGiven = true;
            RefreshCurrencyDataSource();
        }
    }

    // Without a cloud the mark could not be kept, so the first load waits for a launch that can.
    if (m_firstLoadPending && Available(true, false))
    {
        // Cleared before SaveGame and the analytics calls, so this part runs once between two
        // calls of Init. The "firstLoad" attribute is what remembers the first run across
        // launches.
        m_firstLoadPending = false;
        AnalyticsBridge* bridge = Singleton<AnalyticsBridge>::instance;
        if (bridge != nullptr)
            bridge->PostFirstDiscoveryEvent(AnalyticsBridge::Discovery_FirstGameOpen);
        if (getAttr("firstLoad") == 0)
        {
            if (bridge != nullptr)
            {
                bridge->FirstRun();
                bridge->PostTutorialEvent(0);
            }
            setAttr("firstLoad", 1);
            SaveGame(true);
        }
    }
    m_loading = false;
}

// Collects the counters and unlocks into the attributes, settles the energy, and then sends what
// differs. The collecting steps come first because the loop below reads the attributes. Passing
// sync also triggers the "syncpoint" event at the end.
void InternalDatabase::SaveGame(bool sync)
{
    CopyCountersToAttributes();
    AchievementManager::GetInstance()->SaveUnlocks();
    SynchEnergyAndTime();
    if (Available(true, false))
    {
        Plinth::ICloudObject* save = SaveObject();
        const std::string eventAttribute = EventAttribute();
        const bool inRun = InRun();
        for (auto& [name, entry] : m_attributes)
        {
            // Reserved entries have no value of their own to send yet, and the event's attribute
            // stays with the run until that is over.
            if (entry.m_reserved || (inRun && !eventAttribute.empty() && name == eventAttribute))
                continue;
            SetIntValue(save, name.c_str(), &entry);
        }
        Plinth::ICloudObject* strings = StringsObject();
        if (strings != nullptr)
        {
            for (const auto& [name, value] : m_stringAttributes)
                SetStrValue(strings, name.c_str(), value.c_str());
        }
        if (DailyEventManager* ladder = InternalDatabaseLadder())
        {
            if (Bank() != nullptr)
            {
                const int64_t days = ladder->GetTimeShift() / 86400;
                // The bank takes changes, not absolute values, so the difference is sent: a shift
                // of 3 days against a stored 5 sends -2.
                if (days != BankValue("timeShift"))
                    ModifyBank("timeShift", days - BankValue("timeShift"), false);
            }
            ladder->SaveMedalData();
        }
        if (save != nullptr)
            save->SaveLocalChanges();
        if (strings != nullptr)
            strings->SaveLocalChanges();
    }
    if (GameContext* game = GameContext::GetInstance())
        game->CheckAndSetConnectedState();
    if (sync)
        Plinth::Event("syncpoint").Trigger();
}

// Callbacks.

void InternalDatabase::CloudObjectDataChangedCallback(Plinth::User*, Plinth::ICloudObject*,
                                                      Plinth::ICloudService::ChangeSource source)
{
    // Source 1 is this device's own write, which the attributes already hold.
    if (static_cast<int>(source) == 1)
        return;
    // Without this flag LoadGame would refresh the balances but skip the cloud's changed
    // attributes. The event pages are redrawn after the load so that they show the new values.
    m_reloadAttributes = true;
    LoadGame();
    GetGameScreens().RefreshEventPages();
    GetGameScreens().ScrollToLatestEvent();
}

void InternalDatabase::RegisterCloudCallback()
{
    Plinth::ICloudService* cloud =
        Plinth::ServiceManager::GetInstance()->GetService<Plinth::ICloudService>(static_cast<const char*>(nullptr));
    if (cloud == nullptr)
        return;
    // Dropping an earlier registration first keeps a repeated call from leaving two callbacks
    // behind.
    ReleaseCloudCallback();
    cloud->AddChangeCallback(
        Plinth::ICloudService::ChangeCallback(this, &InternalDatabase::CloudObjectDataChangedCallback));
    m_cloudListened = cloud;
}

void InternalDatabase::ReleaseCloudCallback()
{
    Plinth::ICloudService* cloud =
        Plinth::ServiceManager::GetInstance()->GetService<Plinth::ICloudService>(static_cast<const char*>(nullptr));
    // The remembered pointer is compared but not followed, because the service it named may have
    // been replaced since. The callback is removed when that same service is still the current
    // one.
    if (m_cloudListened != nullptr && m_cloudListened == cloud)
        cloud->RemoveChangeCallback(
            Plinth::ICloudService::ChangeCallback(this, &InternalDatabase::CloudObjectDataChangedCallback));
    m_cloudListened = nullptr;
}

// Small operations.

int InternalDatabase::GetFreeAmmoCount(int weapon)
{
    const std::string name = GetGameActors().GetWeaponName(weapon) + "_free_ammo_count";
    int max = c_defaultFreeAmmoMax;
    if (Singleton<AerieSettingsManager>::Exists())
        ReadSettingInt((*Singleton<AerieSettingsManager>::instance->GetSettings())["free_ammo_max"], max);
    // The attribute counts the free ammo used, not what is left: with a maximum of 3 and 1 used, 2
    // remain. The floor of 0 covers a maximum that was lowered after more had been used.
    return std::max(0, max - getAttr(name));
}

bool InternalDatabase::IncrementFreeAmmoCount(int weapon)
{
    const std::string name = GetGameActors().GetWeaponName(weapon) + "_free_ammo_count";
    int max = c_defaultFreeAmmoMax;
    if (Singleton<AerieSettingsManager>::Exists())
        ReadSettingInt((*Singleton<AerieSettingsManager>::instance->GetSettings())["free_ammo_max"], max);
    if (getAttr(name) > max)
        return false;
    setAttr(name, ClampToInt(static_cast<int64_t>(getAttr(name)) + 1));
    SaveAttribute(name);
    return true;
}

// Adds to the attribute when the run is an event run and the name is the one the current event
// counts, ignoring case. Other names are passed over, so callers can report a statistic without
// knowing what the event wants. The result is held to the int range and stays in memory until a
// save.
void InternalDatabase::IncrementCurrentAttr(const std::string& name, int32_t amount, bool eventRun)
{
    const std::string attribute = EventAttribute();
    if (!eventRun || attribute.empty() || strcasecmp(attribute.c_str(), name.c_str()) != 0)
        return;
    setAttr(name, ClampToInt(static_cast<int64_t>(getAttr(name)) + amount));
}
