#pragma once

// The device-id service of the online provider. The service knows each account by the device id it
// was made or last moved under, which this device records per user. When the engine's device id is
// no longer the recorded one (a new id file, a restored save), the account is moved to the current
// id; when the service asks for a new device id, the engine makes one and every account made under
// the old id is renewed there. The answers replace each account's token, or unlink an account the
// service no longer accepts, so that the guest logs in afresh. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/services/service_interfaces.h"
#include "online/client/client.h"
#include "online/client/core/ref_counted.h"

namespace Plinth
{
class Provider_Aerie;
class User;

class AerieDeviceIdService : public IDeviceIdService
{
public:
    explicit AerieDeviceIdService(Provider_Aerie* provider);
    ~AerieDeviceIdService() override;

    const AsciiString& GetProviderName() const override;
    // Listens to the client: the service's request for a new id and the answers of both calls.
    bool Initialise() override;
    // The engine's id changed under the provider: the accounts follow it.
    void OnDeviceIdChanged() override { CheckUsers(); }

    // Moves every account of a slot's user recorded under another device id to the current one,
    // one call per old id; an account without a record is taken as made under the current id.
    // Does nothing offline, or for users whose call is in flight.
    void CheckUsers();
    // The account of the user's GUID was made under this device id.
    static void RecordDeviceId(const char* localGUID, const char* deviceId);
    static std::string RecordedDeviceId(const char* localGUID);

    // What the provider's listener hears from the client.
    void Regenerate();
    void Answered(int32_t callNumber, int32_t status, const char* message,
                  const Aerie::IAerieProvider::TokenResult* results, int32_t resultCount);

private:
    class Listener;
    struct Move
    {
        int32_t m_callNumber = -1;
        std::string m_newDeviceId;
        std::vector<std::string> m_localGUIDs;
    };
    // Sends one call for the slots' users with an account recorded under oldDeviceId (with
    // unrecorded ones too when asked), unless each already has a call in flight.
    void Send(bool regenerate, const std::string& oldDeviceId, const std::string& newDeviceId, bool withUnrecorded);
    bool InFlight(const std::string& localGUID) const;
    // The engine user of a slot whose client user has the account id, or null.
    User* UserOfAccount(const char* aerieId) const;

    Provider_Aerie* m_provider;
    Aerie::StrongPtr<Listener> m_listener;
    std::vector<Move> m_moves;
};
} // namespace Plinth
