#include "engine/services/remote_configuration_dns.h"

#include "engine/platform/dns_client.h"
#include "engine/platform/linux/dns_socket.h"
#include "tests/peers/dns_peer.h"
#include "tests/peers/envelope_maker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Plinth;
using namespace std::chrono_literals;
using Peers::Bytes;
using Peers::DnsPeer;
using Peers::EnvelopeMaker;

namespace
{
const char c_testKey[] = "Dns-Route-Key-16";
const char c_testIv[] = "Dns-Route-IV-16b";
const char c_text[] = R"({"version": "3.1", "aerie": {"universe": "test"}})";

EnvelopeMaker& Maker()
{
    static EnvelopeMaker s_maker(65537, c_testKey, c_testIv);
    return s_maker;
}

long long s_now = 500000;
long long Now()
{
    return s_now;
}

// What one resolution reported, copied out while the pointers are valid.
struct Report
{
    int calls = 0;
    REMOTECONFIG_STATUS status = REMOTECONFIG_FAILED;
    std::string text;
    bool bytesGiven = false;
    unsigned long long expiry = 0;
    bool changed = true; // what the check-change delegate answers
    int checks = 0;

    bool OnCheck(const unsigned char*)
    {
        ++checks;
        return changed;
    }
    void OnResolved(REMOTECONFIG_STATUS reported, const char*, const char* configuration, const unsigned char* signature,
                    const unsigned char* data, int, unsigned long long at)
    {
        ++calls;
        status = reported;
        text = configuration != nullptr ? configuration : "";
        bytesGiven = signature != nullptr && data != nullptr;
        expiry = at;
    }
};

struct Resolution
{
    Report report;
    std::unique_ptr<RemoteConfigurationDNS> resolver = std::make_unique<RemoteConfigurationDNS>();

    void Start(const std::string& address)
    {
        resolver->Resolve(address.c_str(), RemoteConfigCheckChangeDelegate(&report, &Report::OnCheck),
                          RemoteConfigResolvedDelegate(&report, &Report::OnResolved));
    }
};

// Frames of about 2 ms until every resolution has reported, bounded.
bool Pump(std::vector<Resolution*> resolutions, std::chrono::milliseconds limit = 3000ms)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    auto done = [&]
    {
        for (Resolution* r : resolutions)
            if (r->report.calls == 0)
                return false;
        return true;
    };
    while (!done() && std::chrono::steady_clock::now() < end)
    {
        for (Resolution* r : resolutions)
            r->resolver->Update();
        std::this_thread::sleep_for(2ms);
    }
    // A little longer, so a second report would be seen.
    for (int i = 0; i < 10; ++i)
        for (Resolution* r : resolutions)
            r->resolver->Update();
    return done();
}

class RemoteDns : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Maker().IsReady());
        const Bytes modulus = Maker().Modulus();
        const Bytes exponent = Maker().Exponent();
        RemoteConfigEnvelope::OverrideRSAKey(modulus.data(), static_cast<unsigned int>(modulus.size()),
                                             exponent.data(), static_cast<unsigned int>(exponent.size()));
        RemoteConfigEnvelope::OverrideCipher(c_testKey, c_testIv);
        SetRemoteConfigClock(&Now);
        ASSERT_TRUE(m_peer.Start());
        Linux::SetDnsResolverEndpoint("127.0.0.1", m_peer.Port());
        m_data = Maker().Encrypt(std::string(c_text));
        m_signature = Maker().Sign(m_data);
    }
    void TearDown() override
    {
        const auto end = std::chrono::steady_clock::now() + 6s;
        while (DnsResolver::GetInstance().GetQueryCount() > 0 && std::chrono::steady_clock::now() < end)
        {
            DnsResolver::GetInstance().Update();
            std::this_thread::sleep_for(5ms);
        }
        m_peer.Stop();
        Linux::ResetDnsResolverEndpoint();
        SetRemoteConfigClock(nullptr);
        RemoteConfigEnvelope::RestoreBuildRSAKey();
        RemoteConfigEnvelope::RestoreBuildCipher();
    }

    // The envelope's records at the address, with the part name given and pieces of that length.
    void Publish(const std::string& address, const std::string& partName, size_t piece, uint32_t ttl = 300)
    {
        for (const auto& record : EnvelopeMaker::DnsRecords(address, partName, m_signature, m_data, piece))
            m_peer.SetTxt(record.m_name, {record.m_text}, record.m_name == address ? ttl : 60);
    }

    DnsPeer m_peer;
    Bytes m_data;
    Bytes m_signature;
};
} // namespace

TEST_F(RemoteDns, AnEnvelopeInPartsIsFetchedVerifiedAndDecrypted)
{
    Publish("cfg.example.test.", "p.cfg.example.test.", 40, 600);
    Resolution r;
    r.Start("cfg.example.test.");
    ASSERT_TRUE(Pump({&r}));
    EXPECT_EQ(r.report.calls, 1);
    EXPECT_EQ(r.report.status, REMOTECONFIG_SUCCESS);
    EXPECT_EQ(r.report.text, c_text);
    EXPECT_TRUE(r.report.bytesGiven);
    // A time to live of 600 seconds: the configuration's schedule keeps it fresh 5 more.
    EXPECT_EQ(r.report.expiry, static_cast<unsigned long long>(s_now + 600));

    // The same signature again: unchanged, with the new expiry and no verification.
    Resolution again;
    again.report.changed = false;
    again.Start("cfg.example.test.");
    ASSERT_TRUE(Pump({&again}));
    EXPECT_EQ(again.report.status, REMOTECONFIG_UNCHANGED);
    EXPECT_FALSE(again.report.bytesGiven);
    EXPECT_EQ(again.report.expiry, static_cast<unsigned long long>(s_now + 600));
}

TEST_F(RemoteDns, MainRecordsAreReadByTheirThreeFields)
{
    const std::string b64 = EnvelopeMaker::Base64(m_data);
    const std::string signature = EnvelopeMaker::Base64(m_signature);
    m_peer.SetTxt("s.parts.test.", {signature});
    m_peer.SetTxt("0.s.parts.test.", {b64.substr(20)});
    // 255 parts of one character each after the main record's piece.
    const Bytes longData = Maker().Encrypt(std::string(c_text) + std::string(140, ' '));
    const std::string longText = EnvelopeMaker::Base64(longData);
    ASSERT_GE(longText.size(), 256u);
    m_peer.SetTxt("many.parts.test.", {EnvelopeMaker::Base64(Maker().Sign(longData))});
    for (int i = 0; i < 255; ++i)
        m_peer.SetTxt(std::to_string(i) + ".many.parts.test.", {longText.substr(1 + i, i == 254 ? std::string::npos : 1)});

    const struct
    {
        const char* what;
        std::string main;
        REMOTECONFIG_STATUS status;
        size_t queries; // the main one included
    } cases[] = {
        {"count 0: the main piece is the whole data", "s.parts.test.;0;" + b64, REMOTECONFIG_SUCCESS, 2},
        {"count 1", "s.parts.test.;1;" + b64.substr(0, 20), REMOTECONFIG_SUCCESS, 3},
        {"count ff", "many.parts.test.;ff;" + longText.substr(0, 1), REMOTECONFIG_SUCCESS, 257},
        {"count 100", "s.parts.test.;100;" + b64, REMOTECONFIG_FAILED, 1},
        {"count zz", "s.parts.test.;zz;" + b64, REMOTECONFIG_FAILED, 1},
        {"four fields", "s.parts.test.;0;" + b64 + ";more", REMOTECONFIG_FAILED, 1},
        {"an empty middle field", "s.parts.test.;;" + b64, REMOTECONFIG_FAILED, 1},
        {"a part name without the final dot", "s.parts.test;0;" + b64, REMOTECONFIG_FAILED, 2},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        const std::string address = "case" + std::to_string(n++) + ".example.test.";
        m_peer.SetTxt(address, {c.main, "a second string that is not read"});
        const size_t before = m_peer.Asked().size();
        Resolution r;
        r.Start(address);
        ASSERT_TRUE(Pump({&r}, 5000ms)) << c.what;
        EXPECT_EQ(r.report.calls, 1) << c.what;
        EXPECT_EQ(r.report.status, c.status) << c.what;
        EXPECT_EQ(m_peer.Asked().size() - before, c.queries) << c.what;
        if (c.status == REMOTECONFIG_SUCCESS)
        {
            EXPECT_EQ(r.report.text.substr(0, sizeof c_text - 1), c_text) << c.what;
        }
    }
}

TEST_F(RemoteDns, AMissingPartIsReportedOnceAfterTheLastAnswer)
{
    Publish("cfg.example.test.", "p.cfg.example.test.", 15);
    ASSERT_EQ(EnvelopeMaker::DnsRecords("cfg.example.test.", "p.cfg.example.test.", m_signature, m_data, 15).size(), 7u);
    // Parts 0 to 4 exist at least; part 3 answers nothing, and part 4 is slow so the missing one
    // comes back before the last.
    m_peer.RemoveTxt("3.p.cfg.example.test.");
    m_peer.SetResponder(
        [](DnsPeer::Exchange& exchange)
        {
            if (exchange.Name() == "4.p.cfg.example.test")
                std::this_thread::sleep_for(300ms);
            return false;
        });
    Resolution r;
    r.Start("cfg.example.test.");
    const auto end = std::chrono::steady_clock::now() + 3s;
    while (r.report.calls == 0 && std::chrono::steady_clock::now() < end)
    {
        r.resolver->Update();
        if (r.resolver->GetState() == RemoteConfigurationDNS::State_PartMissing)
        {
            EXPECT_EQ(r.report.calls, 0);
        }
        std::this_thread::sleep_for(2ms);
    }
    Pump({&r});
    EXPECT_EQ(r.report.calls, 1);
    EXPECT_EQ(r.report.status, REMOTECONFIG_FAILED);
    EXPECT_EQ(DnsResolver::GetInstance().GetQueryCount(), 0u);
}

// Slow by nature: the silent faults wait out the client's 4-second phase.
TEST_F(RemoteDns, ThePeersFaultsEndInOneFailureOrASuccess)
{
    const struct
    {
        const char* address;
        DnsPeer::Fault fault;
        REMOTECONFIG_STATUS status;
    } cases[] = {
        {"drop.example.test.", DnsPeer::Fault::Drop, REMOTECONFIG_FAILED},
        {"silent.example.test.", DnsPeer::Fault::Silent, REMOTECONFIG_FAILED},
        {"wrongid.example.test.", DnsPeer::Fault::WrongId, REMOTECONFIG_FAILED},
        {"split.example.test.", DnsPeer::Fault::Split, REMOTECONFIG_SUCCESS},
        {"nothing.example.test.", DnsPeer::Fault::None, REMOTECONFIG_FAILED},
    };
    std::vector<std::unique_ptr<Resolution>> resolutions;
    std::vector<Resolution*> all;
    for (const auto& c : cases)
    {
        if (c.fault != DnsPeer::Fault::None)
            Publish(c.address, std::string("p.") + c.address, 60);
        m_peer.SetFault(c.address, c.fault);
        resolutions.push_back(std::make_unique<Resolution>());
        all.push_back(resolutions.back().get());
    }
    // A signature record that is silent: the answer comes within the phase, a failure.
    Publish("quietpart.example.test.", "p.quietpart.example.test.", 60);
    m_peer.SetFault("p.quietpart.example.test.", DnsPeer::Fault::Silent);
    resolutions.push_back(std::make_unique<Resolution>());
    all.push_back(resolutions.back().get());

    const auto start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < std::size(cases); ++i)
        resolutions[i]->Start(cases[i].address);
    resolutions.back()->Start("quietpart.example.test.");
    ASSERT_TRUE(Pump(all, 8000ms));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 6500ms);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_EQ(resolutions[i]->report.calls, 1) << cases[i].address;
        EXPECT_EQ(resolutions[i]->report.status, cases[i].status) << cases[i].address;
    }
    EXPECT_EQ(resolutions.back()->report.status, REMOTECONFIG_FAILED);
}

// A resolver deleted while its queries are out is never called back.
TEST_F(RemoteDns, DeletingAResolverMidWayIsSafe)
{
    Publish("cfg.example.test.", "p.cfg.example.test.", 40);
    m_peer.SetResponder(
        [](DnsPeer::Exchange&)
        {
            std::this_thread::sleep_for(100ms);
            return false;
        });
    {
        Resolution r;
        r.Start("cfg.example.test.");
        r.resolver->Update();
    }
    const auto end = std::chrono::steady_clock::now() + 2s;
    while (DnsResolver::GetInstance().GetQueryCount() > 0 && std::chrono::steady_clock::now() < end)
    {
        DnsResolver::GetInstance().Update();
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(DnsResolver::GetInstance().GetQueryCount(), 0u);
}
