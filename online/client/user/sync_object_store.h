#pragma once

// The cloud objects build on the user, yet the user's local transactions, its working-data rebuild,
// its resets and its synchronisation must all reach the user's sync objects. The cloud-object system
// registers itself with the client as this store; a client without one gives its users no objects.

#include <cstdint>
#include <string>

#include "online/client/core/ref_counted.h"
#include "online/client/json/json_value.h"
#include "online/client/state/transaction_batch.h"

namespace Aerie
{

class User;

class ISyncObjectStore : public RefCounted
{
public:
    // Visits the user's sync objects (owners, then names, in key order; one whose owner id and the
    // user's service id are both empty is skipped) and takes each one's pending local changes into
    // one new batch (not one-shot) stamped with resetCount when hasResetCount; null when none had
    // changes. When lastCrcs is given it also receives {owner key: {name: last crc}} for every
    // visited object, the owner key being the user's service id for the user's own objects.
    // The objects forget what was taken only once the user's log file holds it: the next
    // successful save of the user's transaction log writes their files, so a caller adds the
    // batch (or its transactions) to the log and saves the log.
    virtual StrongPtr<TransactionBatch> TakePendingTransactions(User* user, bool hasResetCount,
                                                                uint32_t resetCount,
                                                                JsonValue* lastCrcs) = 0;
    // The working data's "cloudObjectData" {owner: {name: server value}}, applied with source.
    virtual void ApplyCloudObjectData(User* user, const JsonValue& cloudObjectData,
                                      int32_t source) = 0;
    // Every cloud object of the user goes back to nothing, without notifications.
    virtual void ResetUserObjects(User* user) = 0;
    // The user's service id changed: its objects filed under oldId move to newId.
    virtual void RefileUserObjects(User* user, const std::string& oldId,
                                   const std::string& newId) = 0;
};

} // namespace Aerie
