#include "engine/services/remote_configuration_cdn.h"

#include "engine/platform/linux/network_reachability.h"
#include "engine/services/service_configuration.h"
#include "engine/services/services_test_support.h"
#include "tests/peers/envelope_maker.h"
#include "tests/peers/http_peer.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

using namespace Plinth;
using namespace std::chrono_literals;
using Peers::Bytes;
using Peers::EnvelopeMaker;
using Peers::HttpPeer;

namespace
{
const char c_testKey[] = "Cdn-Route-Key-16";
const char c_testIv[] = "Cdn-Route-IV-16b";
const char c_address[] = "cfg.example.test.";
const char c_path[] = "/cfg.example.test.json";
const char c_text[] = R"({"version": "4.2", "storeUrl": "http://127.0.0.1/store"})";

EnvelopeMaker& Maker()
{
    static EnvelopeMaker s_maker(65537, c_testKey, c_testIv);
    return s_maker;
}

long long s_now = 700000;
long long Now()
{
    return s_now;
}

struct Report
{
    int calls = 0;
    REMOTECONFIG_STATUS status = REMOTECONFIG_FAILED;
    std::string text;
    unsigned long long expiry = 0;
    bool changed = true;
    int checks = 0;

    bool OnCheck(const unsigned char*)
    {
        ++checks;
        return changed;
    }
    void OnResolved(REMOTECONFIG_STATUS reported, const char*, const char* configuration, const unsigned char*,
                    const unsigned char*, int, unsigned long long at)
    {
        ++calls;
        status = reported;
        text = configuration != nullptr ? configuration : "";
        expiry = at;
    }
};

// One resolution pumped to its report, bounded.
Report Resolve(bool changed = true, std::chrono::milliseconds limit = 4000ms)
{
    Report report;
    report.changed = changed;
    RemoteConfigurationCDN resolver;
    resolver.Resolve(c_address, RemoteConfigCheckChangeDelegate(&report, &Report::OnCheck),
                     RemoteConfigResolvedDelegate(&report, &Report::OnResolved));
    const auto end = std::chrono::steady_clock::now() + limit;
    while (report.calls == 0 && std::chrono::steady_clock::now() < end)
    {
        resolver.Update();
        std::this_thread::sleep_for(1ms);
    }
    for (int i = 0; i < 5; ++i)
        resolver.Update();
    return report;
}

class RemoteCdn : public ::testing::Test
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
        RemoteConfigurationCDN::SetBaseUrls(m_first.BaseUrl().c_str(), m_second.BaseUrl().c_str());
        RemoteConfigurationCDN::SetTimeoutSeconds(1);
        m_data = Maker().Encrypt(std::string(c_text));
        m_signature = Maker().Sign(m_data);
    }
    void TearDown() override
    {
        RemoteConfigurationCDN::SetBaseUrls(nullptr, nullptr);
        RemoteConfigurationCDN::SetTimeoutSeconds(0);
        SetRemoteConfigClock(nullptr);
        RemoteConfigEnvelope::RestoreBuildRSAKey();
        RemoteConfigEnvelope::RestoreBuildCipher();
    }

    void Publish(const std::string& expire)
    {
        const std::string file = EnvelopeMaker::CdnEnvelope(m_signature, m_data, expire);
        m_first.SetFile(c_path, file);
        m_second.SetFile(c_path, file);
    }

    HttpPeer m_first;
    HttpPeer m_second;
    Bytes m_data;
    Bytes m_signature;
};
} // namespace

TEST_F(RemoteCdn, TheSecondHostFirstThenAlternatingWithTheExpireBounded)
{
    const struct
    {
        const char* expire;
        REMOTECONFIG_STATUS status;
        long long seconds;
    } cases[] = {
        {"0", REMOTECONFIG_SUCCESS, 60},      {"86400", REMOTECONFIG_SUCCESS, 3600},
        {"120", REMOTECONFIG_SUCCESS, 120},   {"\"600\"", REMOTECONFIG_FAILED, 0},
        {"-20", REMOTECONFIG_SUCCESS, 60},    {"600.9", REMOTECONFIG_SUCCESS, 600},
        {"1e12", REMOTECONFIG_SUCCESS, 3600}, {"true", REMOTECONFIG_FAILED, 0},
    };
    int resolutions = 0;
    for (const auto& c : cases)
    {
        Publish(c.expire);
        const Report report = Resolve();
        ++resolutions;
        EXPECT_EQ(report.calls, 1) << c.expire;
        EXPECT_EQ(report.status, c.status) << c.expire;
        if (c.status == REMOTECONFIG_SUCCESS)
        {
            EXPECT_EQ(report.text, c_text) << c.expire;
            EXPECT_EQ(report.expiry, static_cast<unsigned long long>(s_now + c.seconds)) << c.expire;
        }
        // The second host took the first, third, ... resolution.
        EXPECT_EQ(m_second.Seen().size(), static_cast<size_t>((resolutions + 1) / 2)) << c.expire;
        EXPECT_EQ(m_first.Seen().size(), static_cast<size_t>(resolutions / 2)) << c.expire;
    }
    ASSERT_FALSE(m_second.Seen().empty());
    EXPECT_EQ(m_second.Seen()[0].m_method, "GET");
    EXPECT_EQ(m_second.Seen()[0].m_path, c_path);
}

TEST_F(RemoteCdn, EveryFaultIsOneFailureAndAnUnchangedSignatureStartsNoVerification)
{
    Publish("300");
    const struct
    {
        const char* what;
        HttpPeer::Fault fault;
        int status;
    } cases[] = {
        {"304", HttpPeer::Fault::Status, 304},   {"404", HttpPeer::Fault::Status, 404},
        {"500", HttpPeer::Fault::Status, 500},   {"503", HttpPeer::Fault::Status, 503},
        {"206", HttpPeer::Fault::Status, 206},   {"a cut body", HttpPeer::Fault::Cut, 0},
        {"a corrupt body", HttpPeer::Fault::Corrupt, 0}, {"a reset", HttpPeer::Fault::Reset, 0},
        {"a stall past the time-out", HttpPeer::Fault::Stall, 0},
    };
    for (const auto& c : cases)
    {
        m_first.SetFault(c_path, c.fault, c.status);
        m_second.SetFault(c_path, c.fault, c.status);
        const Report report = Resolve();
        EXPECT_EQ(report.calls, 1) << c.what;
        EXPECT_EQ(report.status, REMOTECONFIG_FAILED) << c.what;
    }
    m_first.SetFault(c_path, HttpPeer::Fault::None);
    m_second.SetFault(c_path, HttpPeer::Fault::None);
    const Report unchanged = Resolve(false);
    EXPECT_EQ(unchanged.status, REMOTECONFIG_UNCHANGED);
    EXPECT_EQ(unchanged.checks, 1);
    EXPECT_EQ(unchanged.expiry, static_cast<unsigned long long>(s_now + 300));
    EXPECT_EQ(unchanged.text, "");
}

// Through every fault, the configuration in place and the last verified cache stay.
class RemoteCdnSchedule : public Testing::ServicesTest
{
};

TEST_F(RemoteCdnSchedule, NothingIsLostThroughTheFaults)
{
    HttpPeer first, second;
    ASSERT_TRUE(Maker().IsReady());
    const Bytes modulus = Maker().Modulus();
    const Bytes exponent = Maker().Exponent();
    RemoteConfigEnvelope::OverrideRSAKey(modulus.data(), static_cast<unsigned int>(modulus.size()), exponent.data(),
                                         static_cast<unsigned int>(exponent.size()));
    RemoteConfigEnvelope::OverrideCipher(c_testKey, c_testIv);
    SetRemoteConfigClock(&Now);
    RemoteConfigurationCDN::SetBaseUrls(first.BaseUrl().c_str(), second.BaseUrl().c_str());
    RemoteConfigurationCDN::SetTimeoutSeconds(1);
    ServiceConfiguration::SetResolverFactory([](bool) -> IRemoteConfigurationResolver*
                                             { return new RemoteConfigurationCDN(); });
    Linux::SetForcedReachability(1);
    Write("xml/Services/ServiceManager.xml", std::string("<serviceManager><remoteConfig value=\"") + c_address +
                                                 "\"/></serviceManager>");

    const Bytes data = Maker().Encrypt(std::string(c_text));
    const Bytes signature = Maker().Sign(data);
    const std::string good = EnvelopeMaker::CdnEnvelope(signature, data, "60");
    first.SetFile(c_path, good);
    second.SetFile(c_path, good);
    Start();
    ServiceConfiguration& configuration = *Manager().GetConfiguration();
    auto runUntilIdle = [&]
    {
        const auto end = std::chrono::steady_clock::now() + 4s;
        // The first frame starts the fetch, later ones advance it until the resolver is gone.
        ++s_now;
        configuration.Update();
        while (configuration.IsFetching() && std::chrono::steady_clock::now() < end)
        {
            configuration.Update();
            std::this_thread::sleep_for(1ms);
        }
    };
    runUntilIdle();
    ASSERT_TRUE(configuration.HasRemoteConfig());
    auto cached = [&](const char* extension)
    {
        std::ifstream in(m_documents.Path() / (std::string(c_address) + extension), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string dat = cached(".dat");
    const std::string sig = cached(".sig");
    EXPECT_EQ(sig, std::string(signature.begin(), signature.end()));

    // Another configuration under a signature that is not its own.
    Bytes otherSignature = signature;
    otherSignature[40] ^= 0x10;
    const std::string forged =
        EnvelopeMaker::CdnEnvelope(otherSignature, Maker().Encrypt(std::string(R"({"version": "evil"})")), "60");
    const struct
    {
        HttpPeer::Fault fault;
        int status;
        const std::string* body;
    } faults[] = {
        {HttpPeer::Fault::Status, 500, &good}, {HttpPeer::Fault::Cut, 0, &good}, {HttpPeer::Fault::Corrupt, 0, &good},
        {HttpPeer::Fault::Reset, 0, &good},    {HttpPeer::Fault::Stall, 0, &good}, {HttpPeer::Fault::None, 0, &forged},
    };
    for (const auto& f : faults)
    {
        first.SetFile(c_path, *f.body);
        second.SetFile(c_path, *f.body);
        first.SetFault(c_path, f.fault, f.status);
        second.SetFault(c_path, f.fault, f.status);
        s_now += 120; // past the expiry and the retry delay
        runUntilIdle();
        ASSERT_NE(configuration.GetRemoteConfig("version"), nullptr);
        EXPECT_EQ(configuration.GetRemoteConfig("version")->asString(), "4.2");
        EXPECT_EQ(cached(".dat"), dat);
        EXPECT_EQ(cached(".sig"), sig);
    }
    Linux::ClearForcedReachability();
    RemoteConfigurationCDN::SetBaseUrls(nullptr, nullptr);
    RemoteConfigurationCDN::SetTimeoutSeconds(0);
    SetRemoteConfigClock(nullptr);
    RemoteConfigEnvelope::RestoreBuildRSAKey();
    RemoteConfigEnvelope::RestoreBuildCipher();
}
