// Feeds arbitrary bytes to the DNS reply parser as the resolver does (the whole buffer is one
// received message), then reads every record's text and writes the packet back out.

#include "engine/platform/dns_client.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace
{

// Touching every byte of every text lets the sanitizers see a read outside the message.
volatile std::size_t g_sink = 0;

void Touch(const std::string& text)
{
    for (char c : text)
        g_sink = g_sink + static_cast<unsigned char>(c);
}

void TouchRecords(const std::vector<Plinth::DnsResourceRecord>& records)
{
    for (const Plinth::DnsResourceRecord& record : records)
    {
        Touch(record.m_question.m_name);
        Touch(record.m_data);
        std::string text;
        Plinth::DnsTxtReader(record).Read(text);
        Touch(text);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The TCP framing cannot carry more than this.
    if (size > 0xFFFF)
        return 0;
    const std::string_view message(reinterpret_cast<const char*>(data), size);
    Plinth::DnsPacket packet;
    const std::uint32_t end = packet.Read(message, 0);
    if (end != Plinth::c_dnsReadFailed && end > size)
        __builtin_trap();
    for (const Plinth::DnsQuestion& question : packet.m_questions)
        Touch(question.m_name);
    TouchRecords(packet.m_answers);
    TouchRecords(packet.m_authorityRecords);
    TouchRecords(packet.m_additionalRecords);
    std::string written;
    packet.Write(written);
    Touch(written);
    return 0;
}
