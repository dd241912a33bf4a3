/*
 * Checks which members an aggregate asks, in what order, and whose answer it returns. Test
 * services append a line to a shared trace on each recorded call, and the tests compare that trace
 * with an exact list, so a member asked needlessly fails a test just as a wrong result does. The
 * package aggregate covers most rules from one table; separate tests cover app stores, settings
 * and leaderboards, and a template checks the registry names of the interfaces. Services are added
 * through the backend and taken out again before they are destroyed, since the registry works with
 * pointers to them.
 */
#include "engine/services/service_aggregates.h"

#include "engine/core/package_service.h"
#include "engine/services/services_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Plinth;
using namespace Plinth::Testing;

namespace
{
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Makes a distinct non-null pointer without needing a real package: PackageToken(3) is address
// 0x1003. The tests only compare such pointers or test them for null; dereferencing one would be
// undefined behaviour.
IPackage* PackageToken(int n)
{
    return reinterpret_cast<IPackage*>(static_cast<uintptr_t>(0x1000 + n));
}

// A package service whose answers the test sets; it records each call with its id.
class RecordingPackageService : public Recorded<IPackageService>
{
public:
    // Keeps its own copy of the id, because Note builds the trace text from it.
    RecordingPackageService(const char* id) : Recorded(id), m_id(id) {}

    // The arguments are ignored here and in the answers below, so the names the tests pass do not
    // matter; only the fields decide the result.
    IPackage* GetPackage(const char*) const override { return Note("package", m_package); }
    IPackageFile* OpenFile(const char*, int) const override { return Note("open", m_file); }
    bool FileExists(const char*) const override { return Note("exists", m_exists); }
    unsigned int FileSize(const char*) const override { return Note("size", m_size); }
    bool ApplyPackageUpdates() override { return Note("apply", m_apply); }
    const char* GetPackageName(const char*) const override { return Note("name", m_name); }
    // There is no result to return, so the 0 only gives Note a type to deduce.
    void AddPackagesChangedCallback(const Delegate0<void>&) override { Note("changed", 0); }
    void Startup(const char*) override { Note("startup", 0); }
    // These three give fixed answers and leave no trace, so a call to one of them would not show
    // up in a test.
    unsigned int GetPackageCount() const override { return 0; }
    IPackage* GetPackage(unsigned int) const override { return nullptr; }
    IPackage* GetPackageAt(int) const override { return nullptr; }

    // The defaults mean "nothing here", so a member answers with something only where the fixture
    // or a test sets a field.
    IPackage* m_package = nullptr;
    IPackageFile* m_file = nullptr;
    bool m_exists = false;
    unsigned int m_size = 0;
    bool m_apply = false;
    const char* m_name = nullptr;

private:
    // Records first and then hands back the answer. T is deduced from the field, so a null file
    // stays an IPackageFile pointer and one helper serves the different return types. It is const
    // because const questions call it too. FileSize on the member "second" records "size second".
    template <typename T>
    T Note(const char* what, T answer) const
    {
        Record(std::string(what) + " " + m_id);
        return answer;
    }
    std::string m_id;
};

class RecordingAppStoreService : public Recorded<IAppStoreService>
{
public:
    RecordingAppStoreService(const char* id, bool installed) : Recorded(id), m_id(id), m_installed(installed)
    {
    }
    bool IsAppInstalled(const IApplication*) const override
    {
        // Recorded before answering, so a member that says no still appears in the trace.
        Record("installed " + m_id);
        return m_installed;
    }
    const char* GetStoreName() const override { return "Test"; }
    bool ShowAppInStore(const IApplication*) override { return false; }

private:
    std::string m_id;
    bool m_installed;
};

// Sets up three package services that differ in flag and content, so that a wrong choice of member
// gives a different result or a different trace.
class AggregateRulesTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first, because the backend and the trace used below belong to it.
        ServicesTest::SetUp();
        Start();
        // "off" is a member that has not initialised; it is first so every rule shows whether it asks it.
        m_off.m_package = PackageToken(1);
        m_off.m_exists = true;
        m_off.m_apply = true;
        m_off.m_name = "from-off";
        // "second" has an answer for each question while "first" keeps its empty defaults apart
        // from the size, so a result from "second" shows that the aggregate went on past an empty
        // answer.
        m_second.m_package = PackageToken(3);
        m_second.m_exists = true;
        m_second.m_size = 30;
        m_second.m_apply = true;
        m_second.m_name = "from-second";
        // A size without a file is a trap: an aggregate that did not ask FileExists first would
        // return 10 instead of 30.
        m_first.m_size = 10;
        // The order of adding is the order of asking, and the expected traces depend on it.
        for (RecordingPackageService* member : {&m_off, &m_first, &m_second})
            Backend().AddService<IPackageService>(member);
        m_first.SetInitialised(true);
        m_second.SetInitialised(true);
        // Drops whatever the setup recorded, so a test that does not clear the trace itself starts
        // from an empty one.
        Trace().clear();
    }
    void TearDown() override
    {
        // The members are fields of the fixture, so they are taken out while the manager is still
        // up; a registry that kept them would be left with pointers to destroyed objects.
        for (RecordingPackageService* member : {&m_off, &m_first, &m_second})
            Backend().RemoveService<IPackageService>(member);
        ServicesTest::TearDown();
    }
    // Dereferences without a check, which holds only once a package service has been added: before
    // the first one, the manager has no aggregate to return.
    IPackageServiceAggregate& Packages() { return *Manager().GetServiceAggregate<IPackageService>(); }

    RecordingPackageService m_off{"off"};
    RecordingPackageService m_first{"first"};
    RecordingPackageService m_second{"second"};
};

TEST_F(AggregateRulesTest, EachRuleAsksTheMembersItShould)
{
    // One row of the table. The call turns its result into text so that pointers, flags and
    // numbers fit one column, and asked lists the expected trace in order. The rule is only a
    // label printed on failure, so rows may share one.
    struct Case
    {
        const char* rule;
        std::function<std::string(IPackageServiceAggregate&)> call;
        std::string result;
        std::vector<std::string> asked;
    };
    // Reduces a pointer to whether it is null. That cannot tell one package from another, so the
    // exact pointer is checked after the loop.
    auto text = [](const void* p) { return p == nullptr ? std::string("null") : std::string("set"); };
    const Case cases[] = {
        {"B",
         [](IPackageServiceAggregate& a)
         {
             // An empty delegate is enough, since the test service ignores it. The operation has
             // no result, so this row is decided by its trace.
             a.AddPackagesChangedCallback({});
             return std::string();
         },
         "",
         {"changed first", "changed second"}},
        {"F",
         [](IPackageServiceAggregate& a) { return std::string(a.GetPackageName("f")); },
         "from-off",
         {"name off"}},
        {"FI",
         [&](IPackageServiceAggregate& a) { return text(a.GetPackage("p")); },
         "set",
         {"package first", "package second"}},
        {"FI",
         [](IPackageServiceAggregate& a) { return std::string(a.FileExists("f") ? "true" : "false"); },
         "true",
         {"exists first", "exists second"}},
        {"FI null",
         [&](IPackageServiceAggregate& a) { return text(a.OpenFile("f", 1)); },
         "null",
         {"open first", "open second"}},
        {"O",
         [](IPackageServiceAggregate& a) { return std::string(a.ApplyPackageUpdates() ? "true" : "false"); },
         "true",
         {"apply first", "apply second"}},
        {"S",
         [](IPackageServiceAggregate& a) { return std::string(a.MountPackages() ? "true" : "false"); },
         "true",
         {"apply first", "apply second"}},
        // The size comes from the first initialised member that has the file; no other is asked its size.
        {"size",
         [](IPackageServiceAggregate& a) { return std::to_string(a.FileSize("f")); },
         "30",
         {"exists first", "exists second", "size second"}},
    };
    for (const Case& c : cases)
    {
        // Cleared for each row, otherwise the calls of earlier rows would break the exact match.
        Trace().clear();
        EXPECT_EQ(c.call(Packages()), c.result) << c.rule;
        // Order and number must both match. If the uninitialised member were asked as well, an
        // extra entry naming "off" would fail the row even when the result is right.
        EXPECT_THAT(Trace(), ElementsAreArray(c.asked)) << c.rule;
    }
    // "off" holds token 1 and "second" holds token 3, and both would have read as "set" in the
    // table.
    EXPECT_EQ(Packages().GetPackage("p"), PackageToken(3));
}

TEST_F(AggregateRulesTest, FileSizeAsksNoMemberThatLacksTheFile)
{
    // Now no initialised member has the file, yet "first" still offers 10 and "second" 30. A
    // result of 0 and a trace without a size entry show that neither was asked for it.
    m_second.m_exists = false;
    EXPECT_EQ(Packages().FileSize("f"), 0u);
    EXPECT_THAT(Trace(), ElementsAre("exists first", "exists second"));
}

TEST_F(ServicesTest, AnyAsksUntilTheFirstYesInitialisedOrNot)
{
    Start();
    // None of the three is ever initialised, so a yes from one of them proves that the flag is not
    // consulted.
    RecordingAppStoreService off("off", false);
    RecordingAppStoreService yes("yes", true);
    RecordingAppStoreService later("later", true);
    IAppStoreServiceAggregate* none = nullptr;
    Backend().AddService<IAppStoreService>(&off);
    // Fetched after the first service is added, because the aggregate does not exist before that.
    // The same pointer is then used for the rest of the test.
    none = Manager().GetServiceAggregate<IAppStoreService>();
    EXPECT_FALSE(none->IsAppInstalled(nullptr));
    Backend().AddService<IAppStoreService>(&yes);
    Backend().AddService<IAppStoreService>(&later);
    Trace().clear();
    EXPECT_TRUE(none->IsAppInstalled(nullptr));
    // "later" would also say yes, so its absence from the trace shows that the search ended at the
    // first yes.
    EXPECT_THAT(Trace(), ElementsAre("installed off", "installed yes"));
    // The services are locals and have to leave the registry before they go out of scope.
    for (auto* member : {&off, &yes, &later})
        Backend().RemoveService<IAppStoreService>(member);
    // The aggregate outlives its last member: the old pointer still works, answers no, counts 0
    // and returns null for index 0.
    EXPECT_FALSE(none->IsAppInstalled(nullptr));
    EXPECT_EQ(none->GetServiceCount(), 0);
    EXPECT_EQ(none->GetServiceAt(0), nullptr);
}

// A callback registered through the aggregate before a member initialised never reaches it.
TEST_F(ServicesTest, RegistrationsReachOnlyMembersInitialisedAtTheTime)
{
    Start();
    // Stores each delegate it is given, so the test can count the registrations that arrived at
    // each member.
    struct Settings : Recorded<ISettingService>
    {
        using Recorded::Recorded;
        void AddSettingChangedCallback(const Delegate0<void>& callback) override
        {
            callbacks.push_back(callback);
        }
        SmartConstValue GetValues() const override { return SmartConstValue(); }
        std::vector<Delegate0<void>> callbacks;
    } early("early"), late("late");
    Backend().AddService<ISettingService>(&early);
    Backend().AddService<ISettingService>(&late);
    early.SetInitialised(true);
    int calls = 0;
    auto count = [&calls]() { ++calls; };
    // The delegate is built from the closure and the address of its call operator; decltype is
    // needed because a closure type has no name to write.
    Manager().GetServiceAggregate<ISettingService>()->AddSettingChangedCallback(
        Delegate0<void>(count, &decltype(count)::operator()));
    // Happens after the registration on purpose. Initialising earlier would let the callback reach
    // this member too, and the list checked below would not be empty.
    late.SetInitialised(true);
    EXPECT_EQ(early.callbacks.size(), 1u);
    EXPECT_TRUE(late.callbacks.empty());
    Backend().RemoveService<ISettingService>(&early);
    Backend().RemoveService<ISettingService>(&late);
}

TEST_F(ServicesTest, OneScoreSubmissionHandsTheCompletionToEveryInitialisedLeaderboard)
{
    Start();
    // "Off" is added like the others but never initialised, so it must add neither a trace entry
    // nor a completion.
    RecordingLeaderboardService a("A"), b("B"), off("Off");
    for (auto* member : {&a, &b, &off})
        Backend().AddService<ILeaderboardService>(member);
    a.SetInitialised(true);
    b.SetInitialised(true);
    int completions = 0;
    auto done = [&completions](LeaderboardErrorType) { ++completions; };
    Trace().clear();
    Manager().GetServiceAggregate<ILeaderboardService>()->SetLeaderboardScore(
        nullptr, "classic", 42, Delegate1<void, LeaderboardErrorType>(done, &decltype(done)::operator()));
    EXPECT_THAT(Trace(), ElementsAre("score A/ILeaderboardService classic 42",
                                     "score B/ILeaderboardService classic 42"));
    // Three members minus the uninitialised one gives two completions from a single submission.
    EXPECT_EQ(completions, 2);
    for (auto* member : {&a, &b, &off})
        Backend().RemoveService<ILeaderboardService>(member);
}

// Every interface's aggregate is named and keyed by its interface's name text.
template <typename Interface>
void ExpectNamed(ServiceManagerBackend& backend, const char* name)
{
    // Derives from the aggregate's base type, where the two name getters are all it takes to make
    // an object. That lets one template serve each interface without a test service per interface.
    struct Probe : Interface::BaseAggregateType
    {
        Probe(const char* provider, const char* custom) : m_provider(provider), m_custom(custom) {}
        const AsciiString& GetProviderName() const override { return m_provider; }
        const AsciiString& GetCustomName() const override { return m_custom; }
        // Held by value because the getters return references, which need storage that lives as
        // long as the probe.
        AsciiString m_provider, m_custom;
    };
    using Aggregate = typename Interface::BaseAggregateType;
    EXPECT_STREQ(Aggregate::GetServiceName()._GetPtr(), name);
    ServiceManager& manager = *ServiceManager::GetInstance();
    // Holds only until the first service of the interface is added, so this function can run once
    // per interface within a test.
    EXPECT_EQ(manager.GetServiceAggregate<Interface>(), nullptr) << name;
    // The probe stands in for a concrete service: the registry only reads the common slots.
    Probe plain("Provider_T", ""), custom("Provider_T", "second");
    backend.AddService<Aggregate>(&plain);
    backend.AddService<Aggregate>(&custom);
    IService* aggregate = manager.FindAggregate(AsciiString(name));
    // Stops here on null, since the lines below dereference the pointer.
    ASSERT_NE(aggregate, nullptr) << name;
    EXPECT_STREQ(aggregate->ServiceName()._GetPtr(), name);
    EXPECT_EQ(aggregate->GetServiceCount(), 2) << name;
    // The key is the provider, a slash and the interface name, as in Provider_T/IBankService. A
    // custom name adds a further part, giving Provider_T/IBankService/second, which keeps two
    // services of one provider apart.
    EXPECT_EQ(manager.FindRegisteredService(AsciiString((std::string("Provider_T/") + name).c_str())),
              static_cast<IService*>(&plain))
        << name;
    EXPECT_EQ(
        manager.FindRegisteredService(AsciiString((std::string("Provider_T/") + name + "/second").c_str())),
        static_cast<IService*>(&custom))
        << name;
    // Both probes are locals, so they are removed before the function returns.
    backend.RemoveService<Aggregate>(&plain);
    backend.RemoveService<Aggregate>(&custom);
    // Updating an aggregate whose members have all gone must still work.
    aggregate->Update();
}

// The names are written out as text instead of being generated from the types, so a changed name
// shows up as a failure. A new interface needs a line of its own here to be covered.
TEST_F(ServicesTest, EveryInterfaceHasItsNameAndKey)
{
    ExpectNamed<IAchievementService>(Backend(), "IAchievementService");
    ExpectNamed<IActionService>(Backend(), "IActionService");
    ExpectNamed<IAdMediationService>(Backend(), "IAdMediationService");
    ExpectNamed<IAdvertisingService>(Backend(), "IAdvertisingService");
    ExpectNamed<IAnalyticsService>(Backend(), "IAnalyticsService");
    ExpectNamed<IAppStoreService>(Backend(), "IAppStoreService");
    ExpectNamed<IApplicationService>(Backend(), "IApplicationService");
    ExpectNamed<IAuthenticationService>(Backend(), "IAuthenticationService");
    ExpectNamed<IBankService>(Backend(), "IBankService");
    ExpectNamed<IChallengeService>(Backend(), "IChallengeService");
    ExpectNamed<ICloudService>(Backend(), "ICloudService");
    ExpectNamed<IDashboardService>(Backend(), "IDashboardService");
    ExpectNamed<IDeepLinkService>(Backend(), "IDeepLinkService");
    ExpectNamed<IDeviceIdService>(Backend(), "IDeviceIdService");
    ExpectNamed<IFriendsService>(Backend(), "IFriendsService");
    ExpectNamed<IInventoryService>(Backend(), "IInventoryService");
    ExpectNamed<ILeaderboardService>(Backend(), "ILeaderboardService");
    ExpectNamed<ILeaguesService>(Backend(), "ILeaguesService");
    ExpectNamed<ILocationService>(Backend(), "ILocationService");
    ExpectNamed<ILoginService>(Backend(), "ILoginService");
    ExpectNamed<IMessageService>(Backend(), "IMessageService");
    ExpectNamed<IMonetizationStatusService>(Backend(), "IMonetizationStatusService");
    ExpectNamed<INewsService>(Backend(), "INewsService");
    ExpectNamed<INotificationService>(Backend(), "INotificationService");
    ExpectNamed<IObjectSetService>(Backend(), "IObjectSetService");
    ExpectNamed<IPackageService>(Backend(), "IPackageService");
    ExpectNamed<IPlayerPoolService>(Backend(), "IPlayerPoolService");
    ExpectNamed<IPurchaseService>(Backend(), "IPurchaseService");
    ExpectNamed<IRewardedAdvertisingService>(Backend(), "IRewardedAdvertisingService");
    ExpectNamed<ISettingService>(Backend(), "ISettingService");
    ExpectNamed<IShareService>(Backend(), "IShareService");
    ExpectNamed<ISocialNotificationService>(Backend(), "ISocialNotificationService");
    ExpectNamed<ISocialService>(Backend(), "ISocialService");
    ExpectNamed<ISplitTestService>(Backend(), "ISplitTestService");
    ExpectNamed<IStoreService>(Backend(), "IStoreService");
    ExpectNamed<ITimeService>(Backend(), "ITimeService");
    ExpectNamed<IValueService>(Backend(), "IValueService");
    ExpectNamed<IVersionService>(Backend(), "IVersionService");
    ExpectNamed<IWebViewService>(Backend(), "IWebViewService");
}
} // namespace
