#include "engine/services/remote_configuration_dns.h"

#include "engine/platform/dns_client.h"
#include "engine/services/service_configuration.h"

namespace Plinth
{
struct RemoteConfigurationDNS::Link
{
    void OnMain(const DnsPacket& packet)
    {
        --m_pending;
        if (m_owner != nullptr)
            m_owner->OnMainDnsResponse(packet);
        else if (m_pending == 0)
            delete this;
    }
    void OnChunk(const DnsPacket& packet)
    {
        --m_pending;
        if (m_owner != nullptr)
            m_owner->OnChunkDnsResponse(packet);
        else if (m_pending == 0)
            delete this;
    }

    RemoteConfigurationDNS* m_owner = nullptr;
    int m_pending = 0;
};

namespace
{
constexpr int c_maxParts = 0x100;

// The part count: hexadecimal digits only, below 256.
bool ReadPartCount(const std::string& field, int& count)
{
    if (field.empty() || field.size() > 8)
        return false;
    int value = 0;
    for (char c : field)
    {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        value = value * 16 + digit;
    }
    if (value >= c_maxParts)
        return false;
    count = value;
    return true;
}

} // namespace

RemoteConfigurationDNS::RemoteConfigurationDNS() : m_link(new Link())
{
    m_link->m_owner = this;
}

RemoteConfigurationDNS::~RemoteConfigurationDNS()
{
    if (m_link->m_pending == 0)
        delete m_link;
    else
        m_link->m_owner = nullptr;
}

void RemoteConfigurationDNS::Resolve(const char* address, const RemoteConfigCheckChangeDelegate& checkChange,
                                     const RemoteConfigResolvedDelegate& resolved)
{
    m_checkChange = checkChange;
    m_resolved = resolved;
    m_address = address != nullptr ? address : "";
    m_expiry = 0;
    m_state = State_Resolving;
    m_mainAnswered = false;
    m_reported = false;
    m_payload.Clear();
    Query(m_address, true);
}

void RemoteConfigurationDNS::Query(const std::string& name, bool main)
{
    DnsPacket packet;
    packet.m_flags = 0x0100; // recursion desired
    DnsQuestion& question = packet.CreateQuestion();
    question.m_name = name;
    question.m_type = 16; // TXT
    question.m_class = 1; // IN
    ++m_link->m_pending;
    DnsResolver::GetInstance().Query(packet, main ? DnsCallback(m_link, &Link::OnMain)
                                                  : DnsCallback(m_link, &Link::OnChunk));
}

void RemoteConfigurationDNS::Fail()
{
    if (m_reported)
        return;
    m_reported = true;
    m_state = State_Failed;
    m_payload.Clear();
    m_resolved(REMOTECONFIG_FAILED, m_address.c_str(), nullptr, nullptr, nullptr, 0, 0);
}

void RemoteConfigurationDNS::OnMainDnsResponse(const DnsPacket& packet)
{
    // One main answer per resolution; nothing reaches a resolver that has reported.
    if (m_state != State_Resolving || m_mainAnswered || m_reported)
        return;
    m_mainAnswered = true;
    if (packet.m_answers.empty())
    {
        Fail();
        return;
    }
    const DnsResourceRecord& record = packet.m_answers[0];
    std::string text;
    DnsTxtReader(record).Read(text);
    m_expiry = static_cast<unsigned long long>(RemoteConfigNow()) + record.m_timeToLive;

    m_fields.clear();
    ServiceConfiguration::Explode(text, ';', m_fields);
    if (m_fields.size() != 3 || !ReadPartCount(m_fields[1], m_partCount))
    {
        Fail();
        return;
    }
    m_partName = m_fields[0];
    m_partsReceived = 0;
    m_parts.clear();
    // Every query is answered once (empty on failure or time-out), so part count + 1 answers follow.
    Query(m_partName, false);
    for (int i = 0; i < m_partCount; ++i)
        Query(std::to_string(i) + "." + m_partName, false);
}

void RemoteConfigurationDNS::OnChunkDnsResponse(const DnsPacket& packet)
{
    // Part count + 1 answers belong to this resolution; no more are taken.
    if (!m_mainAnswered || m_reported || m_partsReceived > m_partCount)
        return;
    const int before = m_partsReceived++;
    if (m_state == State_PartMissing && before == m_partCount)
    {
        Fail();
        return;
    }
    if (m_state != State_Resolving && m_state != State_PartMissing)
        return;
    if (packet.m_answers.empty())
    {
        // Wait for the rest: no answer may reach a resolver that has already reported.
        if (before != m_partCount)
            m_state = State_PartMissing;
        else
            Fail();
        return;
    }
    const DnsResourceRecord& record = packet.m_answers[0];
    std::string text;
    DnsTxtReader(record).Read(text);
    m_parts[record.m_question.m_name] = text;
    if (m_state == State_Resolving && m_partsReceived == m_partCount + 1)
        Assemble();
}

void RemoteConfigurationDNS::Assemble()
{
    std::string dataText = m_fields[2];
    for (int i = 0; i < m_partCount; ++i)
    {
        const auto part = m_parts.find(std::to_string(i) + "." + m_partName);
        if (part == m_parts.end())
        {
            Fail();
            return;
        }
        dataText += part->second;
    }
    const auto signature = m_parts.find(m_partName);
    if (signature == m_parts.end())
    {
        Fail();
        return;
    }
    if (!m_payload.Take(dataText, signature->second))
    {
        Fail();
        return;
    }
    if (m_payload.BeginIfChanged(m_checkChange))
        return;
    m_state = State_Unchanged;
    m_reported = true;
    m_resolved(REMOTECONFIG_UNCHANGED, m_address.c_str(), nullptr, nullptr, nullptr, 0, m_expiry);
}

void RemoteConfigurationDNS::Update()
{
    DnsResolver::GetInstance().Update();
    if (m_state != State_Resolving)
        return;
    using Progress = RemoteConfigEnvelope::SignedPayload::Progress;
    std::string text;
    const Progress progress = m_payload.Step(text);
    if (progress == Progress::Rejected)
        Fail();
    if (progress != Progress::Accepted)
        return;
    m_reported = true;
    m_resolved(REMOTECONFIG_SUCCESS, m_address.c_str(), text.c_str(), m_payload.Signature(), m_payload.Data(),
               m_payload.DataLength(), m_expiry);
}
} // namespace Plinth
