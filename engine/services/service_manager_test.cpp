/*
 * Drives the service manager through registration, replacement, look-up, start-up and the frame;
 * the last two tests check an error's text and a provider's flags without it. A typical test calls
 * Start, adds providers that have been offered services, calls InitialiseProviders, then compares
 * the manager's answers or the Trace lines that the recording providers and services leave behind.
 * The trace accumulates, so a test clears it before the step it wants to measure. Added providers
 * belong to the manager, while services on a test's stack have to be withdrawn before they go out
 * of scope, because the process-wide manager holds plain pointers to them.
 */
#include "engine/services/service_manager.h"

#include "engine/services/providers/provider_default.h"
#include "engine/services/service_configuration.h"
#include "engine/services/services_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

using namespace Plinth;
using namespace Plinth::Testing;

namespace
{
using ::testing::ElementsAre;

// One entry fits a provider's name letter for letter and the other fits only when case is ignored,
// so a single start covers both outcomes.
const char* c_managerWithDisables = R"(<serviceManager>
  <disableProvider provider="Provider_Off"/>
  <disableProvider provider="provider_default"/>
</serviceManager>)";

TEST_F(ServicesTest, TheDefaultProviderAloneGivesOneVersionServiceUnderItsKey)
{
    Start();
    Manager().InitialiseProviders();
    IVersionServiceAggregate* versions = Manager().GetServiceAggregate<IVersionService>();
    ASSERT_NE(versions, nullptr);
    ASSERT_EQ(versions->GetServiceCount(), 1);
    EXPECT_EQ(Manager().FindRegisteredService("Provider_Default/IVersionService"), versions->GetServiceAt(0));
    EXPECT_EQ(Manager().GetService<IVersionService>("Provider_Default"), versions->GetServiceAt(0));
    // Nobody has filed a leaderboard service, so there is no aggregate at all, and the look-up has
    // to give null even for a null name, which otherwise means the first member. An interface that
    // has lost its last service is different: its aggregate stays, with a count of 0.
    EXPECT_EQ(Manager().GetService<ILeaderboardService>(nullptr), nullptr);
    EXPECT_EQ(Manager().GetServiceAggregate<ILeaderboardService>(), nullptr);
    EXPECT_NE(Manager().GetProvider<Provider_Default>(), nullptr);
}

TEST_F(ServicesTest, DisableProviderMatchesTheNameExactly)
{
    Write("xml/Services/ServiceManager.xml", c_managerWithDisables);
    Start();
    // "provider_default" differs from the default provider's name in case only: it disables nothing.
    EXPECT_TRUE(Manager().IsProviderRegistered("Provider_Default"));

    auto* off = new RecordingProvider(&Backend(), "Provider_Off");
    FixedBuilder offBuilder(off, "Provider_Off");
    Manager().RequestProvider(&offBuilder);
    EXPECT_FALSE(Manager().IsProviderRegistered("Provider_Off"));
    // The refused request left the provider out of the manager, so the test still owns it and has
    // to delete it here. Providers that went in through AddProvider must not be deleted this way.
    delete off;

    Write("xml/Services/ServiceManager.xml",
          R"(<serviceManager><disableProvider provider="Provider_Default"/></serviceManager>)");
    // The rewritten file counts only for a fresh start, hence Reset and then Start. With the
    // default provider now named exactly, the provider list ends up empty.
    Manager().Reset();
    Start();
    EXPECT_FALSE(Manager().IsProviderRegistered("Provider_Default"));
    EXPECT_TRUE(Manager().GetProviders().empty());
}

TEST_F(ServicesTest, AProviderAddedTwiceStaysOnceAndASecondOfTheSameNameReplacesTheFirst)
{
    Start();
    auto* first = new RecordingProvider(&Backend(), "Provider_A");
    auto* other = new RecordingProvider(&Backend(), "Provider_B");
    Manager().AddProvider(first);
    Manager().AddProvider(other);
    Manager().AddProvider(first);
    // Three are the default provider, Provider_A and Provider_B; adding the same pointer again
    // neither duplicates nor destroys it.
    ASSERT_EQ(Manager().GetProviders().size(), 3u);

    auto* second = new RecordingProvider(&Backend(), "Provider_A");
    Manager().AddProvider(second);
    // AddProvider itself destroys the provider that held the name, so the pointer in first is
    // dangling from here on and must not be used.
    EXPECT_THAT(Trace(), ElementsAre("destroy Provider_A"));
    const std::vector<IProvider*>& order = Manager().GetProviders();
    // The replacement goes to the end instead of taking over the old slot: default, A, B becomes
    // default, B, new A. Update and start-up order shift accordingly.
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[1], other);
    EXPECT_EQ(order[2], second);
    EXPECT_EQ(Manager().FindProvider("Provider_A"), second);
}

// The replaced provider deletes its services without withdrawing them: nothing of it may stay
// reachable (the address sanitizer build catches any read of the freed services).
TEST_F(ServicesTest, AReplacedProviderLeavesNoneOfItsServicesReachable)
{
    Start();
    auto* first = new RecordingProvider(&Backend(), "Provider_A");
    first->Offer(new RecordingLeaderboardService("Provider_A"));
    first->Offer(new RecordingVersionService("Provider_A", "extra"));
    Manager().AddProvider(first);
    Manager().InitialiseProviders();
    ASSERT_EQ(Manager().GetServiceAggregate<ILeaderboardService>()->GetServiceCount(), 1);
    // Two members: the default provider's version service and the one filed under
    // "Provider_A/IVersionService/extra".
    ASSERT_EQ(Manager().GetServiceAggregate<IVersionService>()->GetServiceCount(), 2);

    auto* second = new RecordingProvider(&Backend(), "Provider_A");
    Manager().AddProvider(second);
    // The aggregate outlives its members, so this call through the returned pointer is valid
    // although no leaderboard service is left. The version aggregate keeps the default provider's
    // service.
    EXPECT_EQ(Manager().GetServiceAggregate<ILeaderboardService>()->GetServiceCount(), 0);
    EXPECT_EQ(Manager().GetServiceAggregate<IVersionService>()->GetServiceCount(), 1);
    EXPECT_EQ(Manager().GetService<ILeaderboardService>("Provider_A"), nullptr);
    EXPECT_EQ(Manager().FindRegisteredService("Provider_A/ILeaderboardService"), nullptr);
    EXPECT_EQ(Manager().FindRegisteredService("Provider_A/IVersionService/extra"), nullptr);
    // Start-up already traced lines containing "Provider_A/", such as the services' PostInit; left
    // in place, they would fail the loop below.
    Trace().clear();
    Manager().Update(0.5f);
    // A call on the aggregate is passed on to its members, so a stale member pointer would be
    // reached here as well as in the frame above.
    Manager().GetServiceAggregate<ILeaderboardService>()->SetLeaderboardScore(nullptr, "board", 1, {});
    for (const std::string& line : Trace())
        EXPECT_EQ(line.find("Provider_A/"), std::string::npos) << line;
}

TEST_F(ServicesTest, RegistrationKeysDecideWhichServicesJoin)
{
    Start();
    struct Case
    {
        const char* name;
        const char* secondProvider;
        const char* secondCustom;
        bool sameObject;
        int members;
    };
    // The key decides. A second service of P without a custom name also maps to
    // "P/ILeaderboardService" and is dropped, whereas "P/ILeaderboardService/alt" and
    // "Q/ILeaderboardService" are new keys and join as second members.
    const Case cases[] = {
        {"the same service twice", "P", "", true, 1},
        {"a second service of the same provider", "P", "", false, 1},
        {"a second service with a custom name", "P", "alt", false, 2},
        {"a second service of another provider", "Q", "", false, 2},
    };
    for (const Case& c : cases)
    {
        // Aggregates survive the removal of their services, so each case resets the manager to
        // begin with an empty registry.
        Manager().Reset();
        Start();
        RecordingLeaderboardService first("P");
        RecordingLeaderboardService second(c.secondProvider, c.secondCustom);
        Backend().AddService<ILeaderboardService>(&first);
        Backend().AddService<ILeaderboardService>(c.sameObject ? &first : &second);
        ILeaderboardServiceAggregate* boards = Manager().GetServiceAggregate<ILeaderboardService>();
        ASSERT_NE(boards, nullptr) << c.name;
        EXPECT_EQ(boards->GetServiceCount(), c.members) << c.name;
        EXPECT_EQ(boards->GetServiceAt(0), &first) << c.name;
        // Withdrawing the one that was dropped must leave the first one's registration alone.
        if (c.members == 1 && !c.sameObject)
        {
            Backend().RemoveService<ILeaderboardService>(&second);
            EXPECT_EQ(Manager().FindRegisteredService("P/ILeaderboardService"), &first) << c.name;
            EXPECT_EQ(boards->GetServiceCount(), 1) << c.name;
        }
        // Both services are locals of this loop pass and have to leave the registry before they
        // are destroyed. Withdrawing second is harmless even when it was never filed or has
        // already been withdrawn.
        Backend().RemoveService<ILeaderboardService>(&first);
        Backend().RemoveService<ILeaderboardService>(&second);
        EXPECT_EQ(Manager().GetServiceAggregate<ILeaderboardService>(), boards) << c.name;
        EXPECT_EQ(boards->GetServiceCount(), 0) << c.name;
    }
}

TEST_F(ServicesTest, ServicesAreFoundByProviderNameAndIndex)
{
    Start();
    RecordingLeaderboardService named("Provider_Named");
    RecordingLeaderboardService unnamed("");
    Backend().AddService<ILeaderboardService>(&named);
    struct Case
    {
        const char* provider;
        ILeaderboardService* expected;
    };
    // An empty name is not treated like null: it asks for a service whose provider name is empty,
    // and none is filed until unnamed is added below.
    const Case byName[] = {{nullptr, &named},
                           {"Provider_Named", &named},
                           {"provider_named", nullptr},
                           {"", nullptr},
                           {"Other", nullptr}};
    for (const Case& c : byName)
        EXPECT_EQ(Manager().GetService<ILeaderboardService>(c.provider), c.expected)
            << (c.provider ? c.provider : "null");
    Backend().AddService<ILeaderboardService>(&unnamed);
    EXPECT_EQ(Manager().GetService<ILeaderboardService>(""), &unnamed);
    // The literal 0 is an int, so it picks the index overload; nullptr picks the name overload.
    // Indices follow the order of filing here, and one outside 0 to 1 gives null.
    EXPECT_EQ(Manager().GetService<ILeaderboardService>(0), &named);
    EXPECT_EQ(Manager().GetService<ILeaderboardService>(1), &unnamed);
    EXPECT_EQ(Manager().GetService<ILeaderboardService>(2), nullptr);
    EXPECT_EQ(Manager().GetService<ILeaderboardService>(-1), nullptr);
    Backend().RemoveService<ILeaderboardService>(&named);
    Backend().RemoveService<ILeaderboardService>(&unnamed);
}

// Providers initialise in provider order, the guest reaches every provider (a failed one too),
// then the initialised providers and the services, in registry order, get PostInit.
TEST_F(ServicesTest, StartUpRunsInProviderThenRegistryOrder)
{
    Start();
    auto* b = new RecordingProvider(&Backend(), "Provider_B");
    auto* failing = new RecordingProvider(&Backend(), "Provider_Failing", false);
    auto* a = new RecordingProvider(&Backend(), "Provider_A");
    // Registry order is by length first: "Zed/ILeaderboardService" before "Provider_A/...", not alphabetical.
    b->Offer(new RecordingLeaderboardService("Zed"));
    // The key uses the provider name the service itself reports, not that of the provider offering
    // it, which is why Provider_B can bring a service filed under "Zed".
    a->Offer(new RecordingLeaderboardService("Provider_A"));
    Manager().AddProvider(b);
    Manager().AddProvider(failing);
    Manager().AddProvider(a);
    Manager().InitialiseProviders();

    // The guest user is announced to Provider_Failing too, but PostInit skips it. Both providers'
    // PostInit calls come before those of the services, where the 23 characters of
    // "Zed/ILeaderboardService" sort ahead of the 30 of "Provider_A/ILeaderboardService".
    EXPECT_THAT(Trace(),
                ElementsAre("init Provider_B", "init Provider_Failing", "init Provider_A",
                            "user Provider_B Guest", "user Provider_Failing Guest", "user Provider_A Guest",
                            "postinit Provider_B", "postinit Provider_A", "postinit Zed/ILeaderboardService",
                            "postinit Provider_A/ILeaderboardService"));
    EXPECT_FALSE(failing->IsInitialised());
    ASSERT_NE(ServiceManager::GetDefaultUser(), nullptr);
    EXPECT_TRUE(ServiceManager::GetDefaultUser()->IsGuest());
}

TEST_F(ServicesTest, AFrameUpdatesProvidersThenAggregatesAndHoldsTheStep)
{
    // The step reads -1 outside a frame, both before the first one and after Update returns.
    EXPECT_EQ(Manager().GetDeltaTime(), -1.0f);
    Start();
    auto* p = new RecordingProvider(&Backend(), "P");
    auto* failing = new RecordingProvider(&Backend(), "Failing", false);
    p->Offer(new RecordingLeaderboardService("P"));
    p->Offer(new RecordingVersionService("P"));
    Manager().AddProvider(p);
    Manager().AddProvider(failing);
    Manager().InitialiseProviders();
    // Filed after InitialiseProviders has run, this service stays uninitialised, so the aggregate
    // must leave it out of the frame.
    RecordingLeaderboardService uninitialised("Q");
    Backend().AddService<ILeaderboardService>(&uninitialised);
    Trace().clear();

    Manager().Update(0.25f);
    // The provider reads the step while Update is running and sees 0.25. The version service comes
    // first although it was offered second, because the shorter interface name sorts first: 15
    // characters against 19.
    EXPECT_THAT(Trace(), ElementsAre("update P step 0.250000", "update P/IVersionService",
                                     "update P/ILeaderboardService"));
    EXPECT_EQ(Manager().GetDeltaTime(), -1.0f);
    Backend().RemoveService<ILeaderboardService>(&uninitialised);
}

TEST_F(ServicesTest, RemoteConfigurationChangesReachOnlyInitialisedProviders)
{
    Start();
    Manager().AddProvider(new RecordingProvider(&Backend(), "Up"));
    Manager().AddProvider(new RecordingProvider(&Backend(), "Down", false));
    Manager().InitialiseProviders();
    Trace().clear();
    Manager().OnRemoteConfigChanged();
    EXPECT_THAT(Trace(), ElementsAre("remote Up"));
    // The notification only tells providers about a change; it does not make a remote
    // configuration available by itself.
    EXPECT_FALSE(Manager().GetConfiguration()->HasRemoteConfig());
    EXPECT_EQ(Manager().GetConfiguration()->GetRemoteConfig("update"), nullptr);
}

TEST(ServiceError, ToStringPrintsTheCodeAndDescriptionInOneReusedBuffer)
{
    ServiceError notFound(404, "not found");
    ServiceError empty(-3, nullptr);
    // The text is copied into a string at once, since the next ToString call on any error
    // overwrites the shared buffer.
    const std::string first = notFound.ToString();
    EXPECT_EQ(first, "404: not found");
    EXPECT_STREQ(empty.ToString(), "-3: ");
    EXPECT_STREQ(empty.GetDescription(), "");
    // This compares two char pointers, not their text: equal addresses prove that both errors
    // print into the same buffer.
    EXPECT_EQ(notFound.ToString(), empty.ToString());
}

TEST(ProviderFlags, InitialisedChangesNotifyOnceAndEnabledNeedsBoth)
{
    struct Flags : IProvider
    {
        bool Initialise() override { return true; }
        const char* GetProviderName() override { return "Flags"; }
        void Update() override {}
        void OnInitialised() override { calls += "+"; }
        void OnUninitialised() override { calls += "-"; }
        std::string calls;
    } provider;
    // Initialisation alone turns this to true below, so the enabled flag starts out set and only
    // the initialised flag is missing here.
    EXPECT_FALSE(provider.IsEnabled());
    provider.SetInitialised(true);
    provider.SetInitialised(true);
    EXPECT_TRUE(provider.IsEnabled());
    provider.SetEnabled(false);
    EXPECT_FALSE(provider.IsEnabled());
    provider.SetInitialised(false);
    // Four setter calls leave two notifications: repeating SetInitialised(true) changes nothing,
    // and SetEnabled(false) does not count as uninitialising.
    EXPECT_EQ(provider.calls, "+-");
}
} // namespace
