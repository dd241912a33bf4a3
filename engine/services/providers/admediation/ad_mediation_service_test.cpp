// The ad-mediation service over a setting service whose values the tests replace: the placements
// its settings build, the events it counts, and its operations by placement name.
#include "engine/services/providers/admediation/ad_mediation_service.h"

#include "engine/core/event.h"
#include "engine/services/providers/admediation/admediation_test_support.h"
#include "engine/services/providers/admediation/provider_admediation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Plinth;
using namespace Plinth::Testing;

namespace
{
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Yields two placements: "skipped" holds the number 7 instead of an object, and "orphan" names a
// template that "waterfalls" lacks, so its alias list comes out empty. The "show" rule of "revive"
// must let a show through, as a later test shows that placement and expects true.
const char* const c_settings = R"({"adMediationSettings":{
    "waterfalls":{"main":["a","b"],"other":["b"]},
    "placements":{"revive":{"waterfall":"main","mediation":{"show":[{"RANDOM":[100]}]}},
                  "skipped":7,
                  "orphan":{"waterfall":"missing"}},
    "trackedEvents":["runEnd"]}})";

// Collects the heard events as words in order of arrival, so one ElementsAre checks their order,
// their number and the absence of others. The callbacks carry this object's address, so it has to
// stay in place while events can arrive.
struct Heard
{
    std::vector<std::string> events;
    void Failed(AdPlacement*) { events.push_back("failed"); }
    void Ready(AdPlacement*) { events.push_back("ready"); }
    void Finished(AdPlacement*) { events.push_back("finished"); }
    void Reset(AdPlacement*) { events.push_back("reset"); }
    // Registers through the aggregate instead of the service, so the forwarding is exercised too.
    // Just these four types are heard; an event of another type leaves no trace in the list.
    void Listen(IAdMediationServiceAggregate& mediation, const char* name)
    {
        mediation.RegisterPlacementEventCallback(name, PLACEMENT_EVENT_FAILED,
                                                 AdPlacementCallback(this, &Heard::Failed));
        mediation.RegisterPlacementEventCallback(name, PLACEMENT_EVENT_READY,
                                                 AdPlacementCallback(this, &Heard::Ready));
        mediation.RegisterPlacementEventCallback(name, PLACEMENT_EVENT_FINISHED,
                                                 AdPlacementCallback(this, &Heard::Finished));
        mediation.RegisterPlacementEventCallback(name, PLACEMENT_EVENT_RESET,
                                                 AdPlacementCallback(this, &Heard::Reset));
    }
};

// Copies the aliases in waterfall order into standard strings, which gmock can compare with
// literals and print. The placement and its waterfall are dereferenced unchecked, so the placement
// must exist.
std::vector<std::string> Aliases(const AdPlacement* placement)
{
    std::vector<std::string> aliases;
    for (const AsciiString& alias : placement->GetWaterfall()->GetAliases())
        aliases.push_back(alias._GetPtr());
    return aliases;
}

using AdMediationSettingsTest = AdMediationServiceTest;

TEST_F(AdMediationSettingsTest, SettingsBuildThePlacementsTheirWaterfallsAndRules)
{
    AdMediationService& service = Begin(c_settings);
    const auto placements = service.GetAvailableAdPlacements();
    // An ASSERT, because the at() calls below throw when a name is not in the map.
    ASSERT_EQ(placements.size(), 2u) << "an entry that is not an object is skipped";
    EXPECT_THAT(Aliases(placements.at("revive")), ElementsAre("a", "b"));
    EXPECT_THAT(Aliases(placements.at("orphan")), IsEmpty()) << "a template that does not exist";
    EXPECT_EQ(placements.at("revive")->GetMediationState()->GetRule("show").GetMemberCount(), 1);
    EXPECT_EQ(service.FindWaterfallTemplate("other").GetMemberCount(), 1);
    EXPECT_TRUE(service.FindWaterfallTemplate("missing").IsNull());

    Heard heard;
    IAdMediationServiceAggregate& mediation = *Manager().GetServiceAggregate<IAdMediationService>();
    heard.Listen(mediation, "orphan");
    // No ad space and no Update are needed: with no alias to try, the failure is reported before
    // PreparePlacement returns.
    mediation.PreparePlacement("orphan");
    EXPECT_THAT(heard.events, ElementsAre("failed")) << "an empty waterfall fails when started";
}

TEST_F(AdMediationSettingsTest, ASettingsChangeUpdatesNamedPlacementsAndKeepsTheOthers)
{
    AdMediationService& service = Begin(c_settings);
    AdPlacement* revive = service.FindPlacement("revive");
    // The new object leaves out "revive", the "other" template and the tracked events. "main" now
    // reads ["c"], yet "revive" was built from it as ["a","b"] and must keep those, since an
    // unnamed placement is not rebuilt from the new templates.
    m_settings.Change(R"({"adMediationSettings":{
        "waterfalls":{"main":["c"]},
        "placements":{"orphan":{"waterfall":"main","mediation":{"prepare":[{"RANDOM":[0]}]}}}}})");
    // Comparing addresses shows that it is the same object, not an equal new one, so pointers
    // handed out before the change stay valid.
    EXPECT_EQ(service.FindPlacement("revive"), revive) << "a dropped placement stays";
    EXPECT_THAT(Aliases(revive), ElementsAre("a", "b")) << "with its last waterfall";
    EXPECT_EQ(revive->GetMediationState()->GetRule("show").GetMemberCount(), 1) << "and its rules";
    EXPECT_THAT(Aliases(service.FindPlacement("orphan")), ElementsAre("c"));
    EXPECT_TRUE(service.FindWaterfallTemplate("other").IsNull()) << "the templates are replaced whole";

    // The dropped placement still prepares and shows.
    Space("a");
    Heard heard;
    IAdMediationServiceAggregate& mediation = *Manager().GetServiceAggregate<IAdMediationService>();
    heard.Listen(mediation, "revive");
    // Only "a" has an ad space, and it answers its load at once, so the placement is ready without
    // an Update in between. The show then passes the "show" rule kept from the first settings.
    mediation.PreparePlacement("revive");
    EXPECT_TRUE(mediation.IsPlacementReady("revive"));
    EXPECT_TRUE(mediation.ShowPlacement("revive"));
    EXPECT_THAT(heard.events, ElementsAre("ready"));
}

TEST_F(AdMediationSettingsTest, TrackedEventsArrivingTwiceAreStillCountedOncePerOccurrence)
{
    AdMediationService& service = Begin(c_settings);
    // Reads the same "trackedEvents" a second time. If that registered the listener again for
    // "runEnd", the two triggers below would count 4 instead of 2.
    m_settings.Change(c_settings);
    Event("runEnd").Trigger();
    Event("runEnd").Trigger();
    Event("other").Trigger();
    EXPECT_EQ(service.GetEventCount("runEnd"), 2u);
    EXPECT_EQ(service.GetEventCount("other"), 0u) << "an event that is not tracked";
    EXPECT_EQ(service.GetEventCount("never"), 0u);
    service.ResetEventCounter("runEnd");
    // Resetting a name that was never counted must be harmless and leave its count at 0.
    service.ResetEventCounter("never");
    EXPECT_EQ(service.GetEventCount("runEnd"), 0u);
    EXPECT_EQ(service.GetEventCount("never"), 0u);
    Stop();
    Event("runEnd").Trigger() /* reaches no destroyed service */;
}

TEST_F(AdMediationSettingsTest, WithoutSettingsThereAreNoPlacements)
{
    const struct
    {
        const char* what;
        bool withService;
        const char* values;
    } cases[] = {
        {"no setting service", false, c_settings},
        {"no member of the name", true, R"({"otherSettings":{}})"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (!c.withService)
            Backend().RemoveService<ISettingService>(&m_settings);
        AdMediationService& service = Begin(c.values);
        EXPECT_TRUE(service.GetAvailableAdPlacements().empty());
        EXPECT_TRUE(service.FindWaterfallTemplate("main").IsNull()) << "before any settings";
        // Operations on a name without a placement answer false or null; callers need not check
        // first that the placement exists.
        EXPECT_FALSE(service.ShowPlacement("revive"));
        EXPECT_FALSE(service.IsPlacementReady("revive"));
        EXPECT_EQ(service.GetPreparedAdSpace("revive"), nullptr);
        Stop();
    }
}

TEST_F(AdMediationSettingsTest, TheSettingsObjectNameComesFromTheProvidersFile)
{
    // The file is in place before the manager starts again and before Begin initialises the
    // service, which takes the object's name from it and only then loads the settings.
    Write(
        "xml/Services/Provider_AdMediation.xml",
        R"(<provider><IAdMediationService><settingsObjectName value="mine"/></IAdMediationService></provider>)");
    // The restart undoes part of SetUp, so the storage mount and the setting service are put back
    // by hand. The clock and the advertising service are left out because nothing is prepared
    // here.
    Manager().Reset();
    Start();
    Manager().SetStorageMount(StringHash("save", 4));
    Backend().AddService<ISettingService>(&m_settings);
    m_settings.SetInitialised(true);
    // Both names are present in the values. Finding "p" but not "q" shows that the configured name
    // replaces the default and is not read in addition to it.
    AdMediationService& service =
        Begin(R"({"mine":{"placements":{"p":{}}},"adMediationSettings":{"placements":{"q":{}}}})");
    EXPECT_EQ(service.GetSettingsObjectName(), AsciiString("mine"));
    EXPECT_NE(service.FindPlacement("p"), nullptr);
    EXPECT_EQ(service.FindPlacement("q"), nullptr);
}

TEST_F(AdMediationSettingsTest, OperationsByPlacementName)
{
    AdMediationService& service = Begin(c_settings);
    // With this answer the load stays open, so "a" remains the current space until the test resets
    // the placement.
    AdSpace& a = Space("a", AnsweringAdvertisingService::Waits);
    IAdMediationServiceAggregate& mediation = *Manager().GetServiceAggregate<IAdMediationService>();
    Heard heard;
    heard.Listen(mediation, "revive");

    mediation.ResetPlacement("revive");
    EXPECT_THAT(heard.events, ElementsAre("reset")) << "a reset without a current space";

    mediation.PreparePlacement("revive");
    EXPECT_EQ(mediation.GetPreparedAdSpace("revive"), &a);
    // Set by hand to stand for a load in progress, so that the status NONE expected below can only
    // come from the reset.
    a.SetStatus(AD_STATUS_LOADING);
    mediation.ResetPlacement("revive");
    EXPECT_THAT(heard.events, ElementsAre("reset", "reset"));
    EXPECT_EQ(a.GetAdStatus(), AD_STATUS_NONE);
    EXPECT_EQ(mediation.GetPreparedAdSpace("revive"), nullptr);
    // With its callbacks gone from the space, a late answer to the load can no longer move the
    // placement.
    EXPECT_FALSE(a.RespondsToAdEvent(AD_EVENT_LOADED)) << "the reset waterfall stopped listening";

    // Emptied first, so the check after the three calls proves that an unknown name raises nothing
    // on "revive" either.
    heard.events.clear();
    EXPECT_FALSE(mediation.ShowPlacement("unknown"));
    mediation.PreparePlacement("unknown");
    mediation.ResetPlacement("unknown");
    EXPECT_THAT(heard.events, IsEmpty());

    // Unregistering by event and from every event.
    mediation.UnregisterPlacementEventCallback("revive", PLACEMENT_EVENT_RESET,
                                               AdPlacementCallback(&heard, &Heard::Reset));
    // The delegate passed for removal was built anew; it matches the registered one by object and
    // method, so callers need not keep the original.
    mediation.ResetPlacement("revive");
    EXPECT_THAT(heard.events, IsEmpty());
    mediation.UnregisterPlacementEventCallback("revive", AdPlacementCallback(&heard, &Heard::Failed));
    service.SetWaterfallTemplates(JsonTreeNode::Parse("{}"));
    // A null template leaves "revive" with an empty waterfall, which fails when started. "failed"
    // would be heard here if the removal without an event type had missed that registration.
    service.FindPlacement("revive")->UpdateWaterfall(SmartConstValue());
    mediation.PreparePlacement("revive");
    EXPECT_THAT(heard.events, IsEmpty());
}

TEST_F(AdMediationSettingsTest, ConditionsAndPlacementsKeepTheirFirstRegistration)
{
    AdMediationService& service = Begin(c_settings);
    // Returns a fixed value, so the result of a rule tells which of the two functions is
    // registered.
    struct Answer
    {
        bool value;
        bool Run(MediationCondition*, SmartConstValue, AdMediationState*) { return value; }
    } yes{true}, no{false};
    MediationCondition* made = service.AddMediationCondition(
        "ReviveCountTest", MediationFunction(&yes, &Answer::Run), 0, SmartConstValue());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(service.AddMediationCondition("ReviveCountTest", MediationFunction(&no, &Answer::Run), 0,
                                            SmartConstValue()),
              nullptr);
    // The built-in conditions are registered by Initialise, so their names are already taken and
    // refused in the same way.
    EXPECT_EQ(
        service.AddMediationCondition("RANDOM", MediationFunction(&no, &Answer::Run), 0, SmartConstValue()),
        nullptr);
    EXPECT_TRUE(Evaluate(R"([{"ReviveCountTest":[]}])"));
    // Replacing a function takes this call, not a second add: the same rule was true above and is
    // false afterwards.
    service.SetMediationFunction("ReviveCountTest", MediationFunction(&no, &Answer::Run));
    EXPECT_FALSE(Evaluate(R"([{"ReviveCountTest":[]}])"));
    // Nothing is expected afterwards; for an unknown name the call merely has to return.
    service.SetMediationFunction("Unknown", MediationFunction(&yes, &Answer::Run));

    // The name exists, so null comes back and the waterfall stays ["a","b"] from "main" instead of
    // becoming ["b"] from "other".
    EXPECT_EQ(service.AddPlacement("revive", "other"), nullptr);
    EXPECT_THAT(Aliases(service.FindPlacement("revive")), ElementsAre("a", "b"));
    AdPlacement* added = service.AddPlacement("added", "other");
    ASSERT_NE(added, nullptr);
    EXPECT_THAT(Aliases(added), ElementsAre("b"));
}

TEST_F(AdMediationSettingsTest, UpdateSavesTheChangedStatesOfThePlacements)
{
    AdMediationService& service = Begin(c_settings);
    // Marks the state as changed without any ad being shown; no ad space is needed for it.
    service.FindPlacement("revive")->GetMediationState()->WasShown(nullptr);
    // Goes through the manager, which reaches the service because Begin registered it, and from
    // there the placements, whose update does the saving.
    Manager().Update(0.016f);
    EXPECT_FALSE(service.FindPlacement("revive")->GetMediationState()->HasStateChanged());
    EXPECT_TRUE(std::filesystem::exists(m_documents.Path() / "advertising/placement/revive.state"));
    // The state of "orphan" never changed, so no file may appear for it.
    EXPECT_FALSE(std::filesystem::exists(m_documents.Path() / "advertising/placement/orphan.state"));
}

TEST_F(AdMediationSettingsTest, TheProviderAddsItsServiceUnderTheInterfaceUnlessItsFileSwitchesItOff)
{
    const struct
    {
        const char* file;
        bool added;
    } cases[] = {
        {R"(<provider><IAdMediationService><settingsObjectName value="adMediationSettings"/></IAdMediationService></provider>)",
         true},
        {R"(<provider><IAdMediationService enabled="false"/></provider>)", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        Write("xml/Services/Provider_AdMediation.xml", c.file);
        // Begin is not used here: the service has to come from the provider, so the manager is
        // restarted with the file of this case already written.
        Manager().Reset();
        Start();
        ServiceProviders::RegisterProvider_AdMediation();
        Manager().InitialiseProviders();
        IAdMediationService* service =
            Manager().GetService<IAdMediationService>(Provider_AdMediation::GetStaticProviderName());
        // A switched-off service must be missing under the provider's name and must leave no
        // aggregate for the interface either.
        EXPECT_EQ(service != nullptr, c.added);
        EXPECT_EQ(Manager().GetServiceAggregate<IAdMediationService>() != nullptr, c.added);
        if (service != nullptr)
        {
            EXPECT_TRUE(service->IsInitialised());
        }
        // Drops this case's provider and service, so that the next case cannot find them.
        Manager().Reset();
    }
}
} // namespace
