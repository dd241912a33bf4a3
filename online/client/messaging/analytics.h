#pragma once

// The library's own operational events ("aerie." names): small records that travel to the service
// with a user's next synchronisation. Events that arise while there is no user wait in
// "Analytics.json", at most the last 100, until a user becomes active.

#include <cstdint>

#include "online/client/core/ref_counted.h"
#include "online/client/files/json_file.h"

namespace Aerie
{

class Client;
class IValue;
class User;

class AnalyticsSystem final : public RefCounted
{
public:
    explicit AnalyticsSystem(Client* client);

    // Opens and loads "Analytics.json"; nothing is recorded before. A file that does not load
    // counts as empty.
    void Load();

    // Files the event with the given user, else the active user, else among those that wait. A null
    // meta gives no "meta"; a null or empty name records nothing.
    void TrackEvent(const char* name, const IValue* meta, User* user);
    void TrackEventWithValue(const char* name, const IValue* meta, User* user, double value);
    // Hands the waiting events to the user, in their order.
    void MoveUnknownEventsToUser(User* user);
    // The service's clock when the client keeps one, else the device's.
    uint32_t GetTimestamp();

    JsonFile* GetFile() const { return m_file.Get(); }

private:
    void Record(const char* name, const IValue* meta, User* user, const double* value);

    Client* m_client;
    StrongPtr<EncryptedJsonFile> m_file;
};

} // namespace Aerie
