#pragma once

// The remote configuration over DNS TXT records: a main record at the address names a family of
// part records carrying the signature and the Base64 ciphertext in pieces.

#include "engine/services/remote_configuration.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Plinth
{
class DnsPacket;

class RemoteConfigurationDNS : public IRemoteConfigurationResolver
{
public:
    enum State : int
    {
        State_Idle = 0,
        State_Resolving = 1,
        State_Unchanged = 3,
        State_PartMissing = 4,
        State_Failed = 5,
    };

    RemoteConfigurationDNS();
    ~RemoteConfigurationDNS() override;
    RemoteConfigurationDNS(const RemoteConfigurationDNS&) = delete;
    RemoteConfigurationDNS& operator=(const RemoteConfigurationDNS&) = delete;

    void Resolve(const char* address, const RemoteConfigCheckChangeDelegate& checkChange,
                 const RemoteConfigResolvedDelegate& resolved) override;
    void Update() override;

    void OnMainDnsResponse(const DnsPacket& packet);
    void OnChunkDnsResponse(const DnsPacket& packet);

    int GetState() const { return m_state; }

    // Answers of queries still in flight reach this rather than the resolver, so a resolver deleted
    // early (its configuration torn down) is never called; it outlives the last answer.
    struct Link;

private:
    void Query(const std::string& name, bool main);
    void Fail();
    void Assemble();

    int m_state = State_Idle;
    RemoteConfigCheckChangeDelegate m_checkChange;
    RemoteConfigResolvedDelegate m_resolved;
    int m_partsReceived = 0;
    int m_partCount = 0;
    std::vector<std::string> m_fields;
    std::string m_partName;
    std::map<std::string, std::string> m_parts;
    unsigned long long m_expiry = 0;
    std::string m_address;
    RemoteConfigEnvelope::SignedPayload m_payload;
    Link* m_link = nullptr;
    bool m_mainAnswered = false;
    bool m_reported = false;
};
} // namespace Plinth
