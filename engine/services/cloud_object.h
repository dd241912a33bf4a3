#pragma once

// One named object of a user's cloud data ("save", "strings", "events", "medals", "ach"), as a
// cloud service hands it out. Writes merge the way the service merges them across devices; the
// object keeps them and SaveLocalChanges hands them on (to the device's store, to the next
// synchronisation).

#include "engine/core/value_handles.h"

#include <cstdint>

namespace Plinth
{
class ICloudObject
{
public:
    virtual ~ICloudObject() {}

    // The object's current tree, read-only.
    virtual SmartConstValue GetValue() const = 0;
    virtual const char* GetObjectId() const = 0;

    // Sets the member; the newest write wins when devices meet.
    virtual void ConditionalSetNewer(const char* member, int64_t value) = 0;
    virtual void ConditionalSetNewer(const char* member, const char* text) = 0;
    // Stores the integer only when it is greater than the stored one (a member that is missing or
    // not an integer counts as smaller than anything); true when it was stored.
    virtual bool ConditionalSetGreaterThan(const char* member, int64_t value) = 0;
    // The same two on a field of a member that holds an object, one per key ("medals" keeps each
    // event's medals so): a member that is missing or not an object becomes one.
    virtual void ConditionalSetNewer(const char* member, const char* field, int64_t value) = 0;
    virtual bool ConditionalSetGreaterThan(const char* member, const char* field, int64_t value) = 0;
    // Adds to the member (missing counts as 0) and answers the new value.
    virtual int64_t AtomicAdd(const char* member, int64_t delta) = 0;
    // Keeps the changes made so far; false when they could not be kept.
    virtual bool SaveLocalChanges() = 0;
};
} // namespace Plinth
