// Feeds a sequence of DNS answers (after the key, see remote_fuzz_harness.h) to the DNS route: the
// rest of the input is split at "\n--\n" into the main record's text, then part answers, each
// "name\ttext" (a piece without a tab is a query that got no answer). Whatever the sequence, the
// route reports at most once.

#include "engine/platform/dns_client.h"
#include "engine/platform/linux/dns_socket.h"
#include "engine/services/remote_configuration_dns.h"
#include "engine/services/remote_fuzz_harness.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
struct Counter
{
    int reports = 0;
    bool OnCheck(const unsigned char*) { return true; }
    void OnResolved(Plinth::REMOTECONFIG_STATUS, const char*, const char*, const unsigned char*, const unsigned char*,
                    int, unsigned long long)
    {
        ++reports;
    }
};

Plinth::DnsPacket Answer(const std::string& name, const std::string& text, bool answered)
{
    Plinth::DnsPacket packet;
    if (answered)
    {
        Plinth::DnsResourceRecord& record = packet.CreateAnswerRR();
        record.m_question.m_name = name;
        record.m_question.m_type = 16;
        record.m_question.m_class = 1;
        record.m_timeToLive = 300;
        const std::string piece = text.substr(0, 255);
        record.m_data = std::string(1, static_cast<char>(piece.size())) + piece;
    }
    return packet;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Plinth;
    if (!FuzzHarness::TakeKey(data, size))
        return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> pieces;
    for (std::size_t start = 0; start <= input.size() && pieces.size() < 300;)
    {
        std::size_t end = input.find("\n--\n", start);
        if (end == std::string::npos)
            end = input.size();
        pieces.push_back(input.substr(start, end - start));
        start = end + 4;
    }
    // Queries go to a port where nothing listens; the answers come from the input instead.
    Linux::SetDnsResolverEndpoint("127.0.0.1", 1);
    Counter counter;
    {
        RemoteConfigurationDNS resolver;
        resolver.Resolve("cfg.example.test.", RemoteConfigCheckChangeDelegate(&counter, &Counter::OnCheck),
                         RemoteConfigResolvedDelegate(&counter, &Counter::OnResolved));
        resolver.OnMainDnsResponse(Answer("cfg.example.test.", pieces[0], true));
        for (std::size_t i = 1; i < pieces.size(); ++i)
        {
            const std::size_t tab = pieces[i].find('\t');
            resolver.OnChunkDnsResponse(tab == std::string::npos
                                            ? Answer("", "", false)
                                            : Answer(pieces[i].substr(0, tab), pieces[i].substr(tab + 1), true));
        }
        for (int frame = 0; frame < 100 && counter.reports == 0; ++frame)
            resolver.Update();
    }
    // The queries it sent are answered (refused) and dropped before the next input.
    for (int i = 0; i < 10000 && DnsResolver::GetInstance().GetQueryCount() > 0; ++i)
        DnsResolver::GetInstance().Update();
    if (counter.reports > 1)
        std::abort();
    return 0;
}
