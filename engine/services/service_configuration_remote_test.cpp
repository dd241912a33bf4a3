#include "engine/services/service_configuration.h"

#include "engine/platform/key_store.h"
#include "engine/platform/linux/network_reachability.h"
#include "engine/services/services_test_support.h"
#include "tests/peers/envelope_maker.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Plinth;
using namespace Plinth::Testing;
using Peers::Bytes;
using Peers::EnvelopeMaker;
using ::testing::ElementsAre;

namespace
{
const char c_testKey[] = "Schedule-Key-16!";
const char c_testIv[] = "Schedule-IV-16b!";
const char c_address[] = "cfg.example.test.";

EnvelopeMaker& Maker()
{
    static EnvelopeMaker s_maker(65537, c_testKey, c_testIv);
    return s_maker;
}

long long s_now = 0;
long long Now()
{
    return s_now;
}

// A resolver that reports only when the test says so, and records which route was asked.
struct FakeResolver;
struct Fakes
{
    std::vector<std::string> routes;
    FakeResolver* current = nullptr;
    int updates = 0;
};
Fakes& Made()
{
    static Fakes s_fakes;
    return s_fakes;
}

struct FakeResolver : IRemoteConfigurationResolver
{
    explicit FakeResolver(bool cdn) : m_cdn(cdn) {}
    ~FakeResolver() override
    {
        if (Made().current == this)
            Made().current = nullptr;
    }
    void Resolve(const char* address, const RemoteConfigCheckChangeDelegate& checkChange,
                 const RemoteConfigResolvedDelegate& resolved) override
    {
        m_address = address;
        m_checkChange = checkChange;
        m_resolved = resolved;
        Made().routes.push_back(m_cdn ? "cdn" : "dns");
        Made().current = this;
    }
    void Update() override { ++Made().updates; }

    bool m_cdn;
    std::string m_address;
    RemoteConfigCheckChangeDelegate m_checkChange;
    RemoteConfigResolvedDelegate m_resolved;
};

IRemoteConfigurationResolver* MakeFake(bool cdn)
{
    return new FakeResolver(cdn);
}

struct Envelope
{
    Bytes data;
    Bytes signature;
    std::string text;
};

Envelope Make(const std::string& text)
{
    Envelope envelope;
    envelope.text = text;
    envelope.data = Maker().Encrypt(text);
    envelope.signature = Maker().Sign(envelope.data);
    return envelope;
}

std::string Text(const Json::Value* value)
{
    if (value == nullptr)
        return "(null)";
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, *value);
}

class RemoteSchedule : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        ASSERT_TRUE(Maker().IsReady());
        const Bytes modulus = Maker().Modulus();
        const Bytes exponent = Maker().Exponent();
        RemoteConfigEnvelope::OverrideRSAKey(modulus.data(), static_cast<unsigned int>(modulus.size()),
                                             exponent.data(), static_cast<unsigned int>(exponent.size()));
        RemoteConfigEnvelope::OverrideCipher(c_testKey, c_testIv);
        s_now = 100000;
        SetRemoteConfigClock(&Now);
        ServiceConfiguration::SetResolverFactory(&MakeFake);
        Made() = Fakes();
        Linux::SetForcedReachability(1);
        WriteManager(c_address);
    }
    void TearDown() override
    {
        ServicesTest::TearDown();
        Linux::ClearForcedReachability();
        SetRemoteConfigClock(nullptr);
        RemoteConfigEnvelope::RestoreBuildRSAKey();
        RemoteConfigEnvelope::RestoreBuildCipher();
    }

    void WriteManager(const char* address)
    {
        Write("xml/Services/ServiceManager.xml",
              address == nullptr ? "<serviceManager/>"
                                 : std::string("<serviceManager><remoteConfig value=\"") + address +
                                       "\"/></serviceManager>");
    }

    ServiceConfiguration& Configuration() { return *Manager().GetConfiguration(); }

    // Frames one second apart.
    void Seconds(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            ++s_now;
            Configuration().Update();
        }
    }

    // The current fake answers: a verified envelope, unchanged, or failed.
    void Succeed(const Envelope& envelope, long long expiry)
    {
        FakeResolver* fake = Made().current;
        ASSERT_NE(fake, nullptr);
        if (!fake->m_checkChange(envelope.signature.data()))
        {
            fake->m_resolved(REMOTECONFIG_UNCHANGED, fake->m_address.c_str(), nullptr, nullptr, nullptr, 0,
                             static_cast<unsigned long long>(expiry));
            return;
        }
        fake->m_resolved(REMOTECONFIG_SUCCESS, fake->m_address.c_str(), envelope.text.c_str(),
                         envelope.signature.data(), envelope.data.data(), static_cast<int>(envelope.data.size()),
                         static_cast<unsigned long long>(expiry));
    }
    void Fail()
    {
        FakeResolver* fake = Made().current;
        ASSERT_NE(fake, nullptr);
        fake->m_resolved(REMOTECONFIG_FAILED, fake->m_address.c_str(), nullptr, nullptr, nullptr, 0, 0);
    }

    void SetOverride(const Envelope& envelope)
    {
        ASSERT_TRUE(KeyStore::SetValue("configOverride",
                                       EnvelopeMaker::OverrideEnvelope(envelope.signature, envelope.data).c_str()));
    }

    std::string File(const std::string& name)
    {
        std::ifstream in(m_documents.Path() / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};
} // namespace

TEST_F(RemoteSchedule, AVerifiedCacheIsInUseAtTheFirstFrameAndAFetchFollowsASecondLater)
{
    const Envelope cached = Make(R"({"version": "1.5", "update": 2})");
    ServiceConfiguration::SaveRemoteConfigCache(c_address, cached.signature.data(), 128, cached.data.data(),
                                                static_cast<unsigned int>(cached.data.size()));
    EXPECT_EQ(File(std::string(c_address) + ".dat"), std::string(cached.data.begin(), cached.data.end()));
    Start();
    EXPECT_TRUE(Configuration().HasRemoteConfig());
    EXPECT_EQ(Text(Configuration().GetRemoteConfig("version")), "\"1.5\"");
    EXPECT_EQ(Configuration().GetUpdateValue(), 2);
    Configuration().Update();
    EXPECT_TRUE(Made().routes.empty());
    Seconds(1);
    EXPECT_THAT(Made().routes, ElementsAre("dns"));

    // A cache that no longer verifies is not used.
    Manager().Reset();
    Bytes other = cached.signature;
    other[3] ^= 1;
    ServiceConfiguration::SaveRemoteConfigCache(c_address, other.data(), 128, cached.data.data(),
                                                static_cast<unsigned int>(cached.data.size()));
    Start();
    EXPECT_FALSE(Configuration().HasRemoteConfig());
}

TEST_F(RemoteSchedule, FourFailedDnsAttemptsThenTheCdnThenDnsAndFreshUntilExpiryPlusFive)
{
    Start();
    Seconds(1);
    ASSERT_THAT(Made().routes, ElementsAre("dns"));
    for (int attempt = 1; attempt < 6; ++attempt)
    {
        Fail();
        // Deleted at the next frame; the next attempt 5 seconds after the failure.
        Seconds(5);
        EXPECT_EQ(Made().routes.size(), static_cast<size_t>(attempt)) << attempt;
        Seconds(1);
        ASSERT_EQ(Made().routes.size(), static_cast<size_t>(attempt + 1)) << attempt;
    }
    EXPECT_THAT(Made().routes, ElementsAre("dns", "dns", "dns", "dns", "cdn", "dns"));
    EXPECT_EQ(Configuration().GetFetchAttempt(), 6);

    const Envelope first = Make(R"({"version": "2.0"})");
    const long long expiry = s_now + 600;
    Succeed(first, expiry);
    EXPECT_EQ(Configuration().GetFetchAttempt(), 6); // a success leaves the counter
    EXPECT_TRUE(Configuration().HasRemoteConfig());
    // Fresh for the time to live plus 5 seconds.
    while (s_now < expiry + 5)
        Seconds(1);
    EXPECT_EQ(Made().routes.size(), 6u);
    Seconds(1);
    EXPECT_EQ(Made().routes.size(), 7u);
}

TEST_F(RemoteSchedule, AnUnchangedAnswerMovesOnlyTheExpiryAndTellsNoProvider)
{
    Start();
    Manager().AddProvider(new RecordingProvider(&Backend(), "P"));
    Manager().InitialiseProviders();
    Seconds(1);
    const Envelope envelope = Make(R"({"update": 1, "list": [1, 2]})");
    Succeed(envelope, s_now + 60);
    EXPECT_EQ(std::count(Trace().begin(), Trace().end(), "remote P"), 1);
    EXPECT_EQ(File(std::string(c_address) + ".sig"), std::string(envelope.signature.begin(), envelope.signature.end()));

    Seconds(70);
    ASSERT_EQ(Made().routes.size(), 2u);
    Trace().clear();
    Succeed(envelope, s_now + 300);
    EXPECT_EQ(Configuration().GetExpiryTime(), s_now + 300);
    EXPECT_EQ(std::count(Trace().begin(), Trace().end(), "remote P"), 0);
    EXPECT_EQ(Configuration().GetUpdateValue(), 1);
}

TEST_F(RemoteSchedule, AVerifiedAnswerThatIsNotAConfigurationCountsAsAFailure)
{
    Start();
    Seconds(1);
    const Envelope notJson = Make("this is not json");
    Succeed(notJson, s_now + 600);
    EXPECT_FALSE(Configuration().HasRemoteConfig());
    EXPECT_EQ(Configuration().GetFetchAttempt(), 2);
    EXPECT_EQ(Configuration().GetNextFetchTime(), s_now + 5);
    EXPECT_EQ(File(std::string(c_address) + ".dat"), "");
}

TEST_F(RemoteSchedule, TheOverrideMergesOverTheRemoteConfigurationOnceVerified)
{
    SetOverride(Make(R"({"a": {"b": 1}, "list": ["x"], "update": 3, "extra": true})"));
    Start();
    // Alone it has no effect.
    EXPECT_FALSE(Configuration().HasRemoteConfig());
    EXPECT_EQ(Configuration().GetRemoteConfig("a"), nullptr);

    Seconds(1);
    Succeed(Make(R"({"a": {"b": 0, "c": 2}, "list": [1, 2, 3], "update": 1})"), s_now + 600);
    EXPECT_EQ(Text(Configuration().GetRemoteConfig("a")), R"({"b":1,"c":2})");
    EXPECT_EQ(Text(Configuration().GetRemoteConfig("list")), R"(["x"])");
    EXPECT_EQ(Text(Configuration().GetRemoteConfig("extra")), "true");
    EXPECT_EQ(Configuration().GetUpdateValue(), 1); // "update" from the remote configuration only

    // Overrides that do not verify, or with a 127-byte signature, are ignored.
    Envelope forged = Make(R"({"a": {"b": 9}})");
    forged.signature[10] ^= 4;
    SetOverride(forged);
    Seconds(11);
    EXPECT_EQ(Text(Configuration().GetRemoteConfig("a")), R"({"b":1,"c":2})");
    Envelope truncated = Make(R"({"a": {"b": 8}})");
    truncated.signature.pop_back();
    SetOverride(truncated);
    Seconds(11);
    EXPECT_EQ(Text(Configuration().GetRemoteConfig("a")), R"({"b":1,"c":2})");

    // A removed override stays merged until the next remote configuration arrives.
    ASSERT_TRUE(KeyStore::SetValue("configOverride", ""));
    Seconds(11);
    EXPECT_EQ(Text(Configuration().GetRemoteConfig("extra")), "true");
    while (Made().current == nullptr)
        Seconds(1);
    Succeed(Make(R"({"a": {"b": 5}})"), s_now + 600);
    EXPECT_EQ(Text(Configuration().GetRemoteConfig("a")), R"({"b":5})");
    EXPECT_EQ(Configuration().GetRemoteConfig("extra"), nullptr);
}

TEST_F(RemoteSchedule, WithoutAnAddressNothingIsFetchedOrReadFromTheCache)
{
    const Envelope cached = Make(R"({"version": "1.0"})");
    ServiceConfiguration::SaveRemoteConfigCache(c_address, cached.signature.data(), 128, cached.data.data(),
                                                static_cast<unsigned int>(cached.data.size()));
    WriteManager(nullptr);
    Start();
    EXPECT_FALSE(Configuration().HasRemoteConfig());
    Seconds(30);
    EXPECT_TRUE(Made().routes.empty());

    // Unreachable: the schedule keeps its times but starts no resolver.
    Manager().Reset();
    WriteManager(c_address);
    Linux::SetForcedReachability(0);
    Start();
    Seconds(30);
    EXPECT_TRUE(Made().routes.empty());
    EXPECT_TRUE(Configuration().HasRemoteConfig());
}

TEST_F(RemoteSchedule, DeepMergeReplacesEverythingButObjects)
{
    const struct
    {
        const char* target;
        const char* source;
        const char* merged;
    } cases[] = {
        {R"({"a":{"b":0,"c":2}})", R"({"a":{"b":1}})", R"({"a":{"b":1,"c":2}})"},
        {R"({"a":[1,2,3]})", R"({"a":[9]})", R"({"a":[9]})"},
        {R"({"a":1})", R"({"a":{"x":{"y":1}}})", R"({"a":{"x":{"y":1}}})"},
        {R"({"a":{"x":1}})", R"({"a":"text"})", R"({"a":"text"})"},
        {R"([1])", R"({"k":1})", R"({"k":1})"},
        {R"({"k":1})", R"({})", R"({"k":1})"},
    };
    for (const auto& c : cases)
    {
        Json::Value target, source;
        ASSERT_TRUE(RemoteConfigEnvelope::ReadConfiguration(c.target, target) || Json::Reader().parse(c.target, target));
        ASSERT_TRUE(Json::Reader().parse(c.source, source));
        ServiceConfiguration::DeepMerge(target, source);
        EXPECT_EQ(Text(&target), c.merged) << c.target << " <- " << c.source;
    }
}

// The cache is replaced by a child process that is killed at a random moment: what is left on disk
// either verifies as one of the two configurations written or does not verify at all.
TEST_F(RemoteSchedule, AKillWhileReplacingTheCacheLeavesAVerifiedPairOrNone)
{
    const Envelope envelopes[2] = {Make(R"({"which": "first"})"),
                                   Make(R"({"which": "second", "padding": ")" + std::string(3000, 'p') + "\"}")};
    std::mt19937 random(12345);
    for (int round = 0; round < 12; ++round)
    {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            for (int i = 0;; ++i)
            {
                const Envelope& e = envelopes[i % 2];
                ServiceConfiguration::SaveRemoteConfigCache(c_address, e.signature.data(), 128, e.data.data(),
                                                            static_cast<unsigned int>(e.data.size()));
            }
        }
        usleep(1000 + random() % 20000);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        Manager().Reset();
        Start();
        if (Configuration().HasRemoteConfig())
        {
            const std::string which = Text(Configuration().GetRemoteConfig("which"));
            EXPECT_TRUE(which == "\"first\"" || which == "\"second\"") << which;
        }
        // Whatever the child left, a later save puts a verified pair back.
        ServiceConfiguration::SaveRemoteConfigCache(c_address, envelopes[0].signature.data(), 128,
                                                    envelopes[0].data.data(),
                                                    static_cast<unsigned int>(envelopes[0].data.size()));
        Manager().Reset();
        Start();
        EXPECT_EQ(Text(Configuration().GetRemoteConfig("which")), "\"first\"");
    }
}
