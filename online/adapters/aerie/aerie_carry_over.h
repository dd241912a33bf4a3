#pragma once

// The one-time carry-over of the local provider's store ("local_service.json") into the guest of
// the online client. While the store reads and the guest's working data lacks the mark
// "localStoreCarriedOver":
//   1. each member of the five objects is set with Newer and the objects saved; doing it again
//      sets the same values, so a kill here only repeats it;
//   2. one batch: the bank's "add" of stored − current per stored balance, the inventory's "add"
//      of stored − current per stored item, and the mark (the store's SHA-1), so the log takes the
//      amounts and the mark in one write: after a kill either both are there or neither;
//   3. once a sync reply holds the mark, the store becomes "local_service.json.carried".
// A marked guest never carries again; a batch the service refuses takes the mark with it, so the
// next start carries again. A store that does not read is moved aside as ".bad".

#include <cstdint>
#include <map>
#include <string>

#include "online/client/core/ref_counted.h"

#include "online/adapters/local/local_store.h"

namespace Aerie
{
class Client;
class IValue;
class User;
} // namespace Aerie

namespace Plinth
{
constexpr const char* c_carryOverMark = "localStoreCarriedOver";
constexpr const char* c_carriedFileName = "local_service.json.carried";

struct AerieCarryOverPlan
{
    enum class Step
    {
        Nothing,   // no store, no player of this guest in it, or the guest is marked already
        MoveAside, // the store does not read: it goes to ".bad"
        Carry,
    };
    Step m_step = Step::Nothing;
    // Why, in words, for the log.
    std::string m_reason;
    // The store's SHA-1 (40 lower-case hex digits): the mark.
    std::string m_mark;
    // The stored objects whose members are set, by object name (only the five).
    std::map<std::string, Aerie::StrongPtr<Aerie::JsonValue>> m_objects;
    // Stored − current, left out where they are equal.
    std::map<std::string, int64_t> m_bank;
    std::map<std::string, int64_t> m_items;
};

// The current values a guest's working data holds: "bank".<id>."qty" (its floor), and
// "inventory".<id>."count".
int64_t WorkingBalance(const Aerie::IValue& workingData, const std::string& currency);
int64_t WorkingCount(const Aerie::IValue& workingData, const std::string& item);
// Whether the working data's "metaData" holds the mark as text.
bool HasCarryOverMark(const Aerie::IValue& workingData);

// The plan for a state (a store's player or a run profile): what makes the guest hold exactly it.
AerieCarryOverPlan PlanStateCarryOver(const LocalUserState& stored, const Aerie::IValue& workingData);
// The plan for the store's text (null: there is no store) and the guest of that local GUID with
// its working data. Pure: it reads nothing else and changes nothing.
AerieCarryOverPlan PlanAerieCarryOver(const std::string* storeText, const std::string& guid,
                                      const Aerie::IValue& workingData);

// Steps 1 and 2 of a Carry plan on the guest; with markIt false the batch carries no mark (a run
// profile is no store to be carried once).
void ApplyAerieCarryOver(const AerieCarryOverPlan& plan, Aerie::Client& client, Aerie::User& guest, bool markIt);

// Whether a sync reply holds the mark: the guest's synchronised data (not its working data, which
// holds the batch still waiting for the service) has it.
bool AerieCarryOverConfirmed(Aerie::User& guest);

// The provider's side: the carry-over at start-up over the store in the client's storage folder,
// then the developer's run profile when one is given; the store's rename once the service has
// confirmed the mark. Main thread only.
class AerieCarryOver
{
public:
    AerieCarryOver();
    ~AerieCarryOver();
    AerieCarryOver(const AerieCarryOver&) = delete;
    AerieCarryOver& operator=(const AerieCarryOver&) = delete;

    void Start(Aerie::Client& client, const Aerie::StrongPtr<Aerie::User>& guest, const std::string& storageRoot,
               const std::string& runProfile);
    // Looks for the confirmation only after a synchronisation has ended, so it costs nothing on
    // other frames.
    void Update();
    // Lets the guest go: before its client goes.
    void Stop();

private:
    class SyncListener;

    Aerie::StrongPtr<Aerie::User> m_guest;
    Aerie::StrongPtr<SyncListener> m_listener;
    std::string m_storePath;
    bool m_waiting = false;
    bool m_checkDue = false;
};
} // namespace Plinth
