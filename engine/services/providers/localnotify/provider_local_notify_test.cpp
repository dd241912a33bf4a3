/*
 * Runs the provider from configuration file to callback against a sandboxed notification kit. A
 * test starts the provider with a piece of configuration, schedules through the service, moves a
 * fake clock, and calls Frame to deliver what fell due. What the listeners hear collects in static
 * lists that are compared with the expected options. The tests cover which services get filed, the
 * record given to the kit, the data read back from it, the key mapping with its whitelist, and the
 * order of callbacks.
 */
#include "engine/services/providers/localnotify/provider_local_notify.h"

#include "engine/platform/kits/notifications/notifications_sandbox.h"
#include "engine/platform/kits/sandbox/sandbox_answers.h"
#include "engine/platform/kits/sandbox/sandbox_folders.h"
#include "engine/services/providers/localnotify/deep_link_service_local.h"
#include "engine/services/providers/localnotify/notification_service_local.h"
#include "engine/services/service_manager.h"
#include "engine/services/services_test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace Plinth;

namespace
{
using Options = std::map<std::string, std::string>;

// The fake clock's starting time in seconds. Whole numbers of this size are exact in a double, so
// fire times can be compared for equality.
constexpr double c_start = 1.8e9;

// Gives each test its own folder, a reset notification kit and a clock that moves only when the
// test changes m_now.
class ProviderLocalNotifyTest : public Testing::ServicesTest
{
protected:
    void SetUp() override
    {
        Testing::ServicesTest::SetUp();
        Kits::SetSandboxFolders(m_sandbox.Path().string(), m_sandbox.Path().string());
        Kits::SandboxAnswers::Get().Clear();
        Kits::NotificationsSandbox::Get().Reset();
        // The lambda reads m_now at every call, so assigning the member is enough to move time.
        Kits::NotificationsSandbox::Get().SetClockForTesting([this] { return m_now; });
        // The list is static and outlives the fixture, so records of an earlier test would
        // otherwise still be in it.
        s_heard.clear();
    }
    void TearDown() override
    {
        Kits::NotificationsSandbox::Get().Reset();
        Kits::SetSandboxFolders("", "");
        Testing::ServicesTest::TearDown();
    }

    // The provider started over a configuration file holding `services`.
    void StartProvider(const std::string& services)
    {
        // Drops the provider of an earlier call, which lets one test start several configurations
        // in turn.
        Manager().Reset();
        ServiceConfiguration::SetResolverFactory([](bool) -> IRemoteConfigurationResolver* { return nullptr; });
        // Written before the providers initialise, because the deep-link service reads its mapping
        // and whitelist at that point and not again.
        Write("xml/Services/Provider_LocalNotify.xml", "<provider>" + services + "</provider>");
        Start();
        ServiceProviders::RegisterProvider_LocalNotify();
        Manager().InitialiseProviders();
    }
    // Null when the configuration keeps the service out, which the first test relies on.
    INotificationService* Notifications() { return Manager().GetService<INotificationService>("Provider_LocalNotify"); }
    IDeepLinkService* DeepLinks() { return Manager().GetService<IDeepLinkService>("Provider_LocalNotify"); }

    // What the application delegate does at a frame: each notification that fell due goes to the
    // application's local-notification event.
    void Frame()
    {
        std::vector<Kits::LocalNotification> due;
        Kits::NotificationsSandbox::Get().TakeDue(due);
        for (const Kits::LocalNotification& notification : due)
        {
            // The event carries only a pointer to this local, so a listener has to read the
            // payload during the dispatch.
            NotificationPayload payload = Kits::PayloadOf(notification);
            AppEvents::GetInstance()->OnLocalNotification.Dispatch(&payload);
        }
    }

    static void Schedule(INotificationService* service, const std::string& identifier, int delay,
                         const std::map<int, std::string>& userData)
    {
        LocalNotificationData data;
        data.m_identifier = identifier;
        data.m_body = "Come back for " + identifier;
        data.m_delaySeconds = delay;
        for (const auto& [key, value] : userData)
            data.m_userData[key] = AsciiString(value.c_str());
        service->ScheduleNotification(data);
    }

    struct Heard
    {
        std::string who;
        Options options;
    };
    // Static because a Listener has no pointer to the fixture it would record into.
    static std::vector<Heard> s_heard;
    struct Listener
    {
        std::string name;
        void Hear(DeepLinkOptions options)
        {
            // Recorded before the change below. Were the options shared between listeners, the
            // next one's record would hold the extra "touched" entry and fail its comparison.
            s_heard.push_back({name, options.m_parameters});
            // Each hears its own copy.
            options.m_parameters["touched"] = name;
        }
    };

    Testing::TempFolder m_sandbox{"localnotify"};
    double m_now = c_start;
};
std::vector<ProviderLocalNotifyTest::Heard> ProviderLocalNotifyTest::s_heard;

TEST_F(ProviderLocalNotifyTest, BothServicesAreFiledUnderTheProviderUnlessConfiguredOff)
{
    struct Case
    {
        const char* services;
        bool notifications;
        bool deepLinks;
    };
    // Each row switches off at most one service, showing that the other is still filed.
    const Case cases[] = {
        {"", true, true},
        {"<INotificationService enabled=\"false\"/>", false, true},
        {"<IDeepLinkService enabled=\"false\"/>", true, false},
    };
    for (const Case& c : cases)
    {
        // Names the row's configuration in any failure message, since all rows share the same
        // assertions.
        SCOPED_TRACE(c.services);
        StartProvider(c.services);
        ASSERT_TRUE(Manager().IsProviderRegistered("Provider_LocalNotify"));
        EXPECT_EQ(Notifications() != nullptr, c.notifications);
        EXPECT_EQ(DeepLinks() != nullptr, c.deepLinks);
        if (INotificationService* service = Notifications())
        {
            EXPECT_STREQ(service->GetProviderName()._GetPtr(), "Provider_LocalNotify");
            // The registered name is the provider's name, a slash and the interface's name.
            EXPECT_EQ(Manager().FindRegisteredService(AsciiString("Provider_LocalNotify/INotificationService")),
                      service);
        }
        if (IDeepLinkService* service = DeepLinks())
        {
            EXPECT_TRUE(service->IsInitialised());
            EXPECT_EQ(Manager().FindRegisteredService(AsciiString("Provider_LocalNotify/IDeepLinkService")), service);
        }
    }
}

TEST_F(ProviderLocalNotifyTest, ScheduledNotificationsReachTheKitWithTheirUserDataThenTheIdentifier)
{
    StartProvider("");
    // Given out of key order on purpose; the map sorts them, so the kit should see -12, 0, 7.
    Schedule(Notifications(), "energy", 3000, {{0, "Hooray!"}, {-12, "minus"}, {7, "seven"}});
    Schedule(Notifications(), "dailyevent", 0, {{0, "Hooray!"}});
    const std::vector<Kits::LocalNotification> scheduled =
        Kits::NotificationsSandbox::Get().ScheduledLocalNotifications();
    // The kit lists by fire time, not by order of scheduling: "dailyevent" was scheduled second
    // but fires at c_start, ahead of "energy" at c_start + 3000.
    ASSERT_EQ(scheduled.size(), 2u);
    EXPECT_EQ(scheduled[0].fireTime, c_start);
    EXPECT_EQ(scheduled[0].alertBody, "Come back for dailyevent");
    const Kits::LocalNotification& energy = scheduled[1];
    EXPECT_EQ(energy.fireTime, c_start + 3000);
    // Filled in by ScheduleNotification, not by MakeNotification, so this checks the full
    // scheduling path.
    EXPECT_FALSE(energy.timeZone.empty());
    // No string table: no action text.
    EXPECT_EQ(energy.alertAction, "");
    EXPECT_EQ(energy.soundName, "default");
    EXPECT_EQ(energy.userInfo, (std::vector<std::pair<std::string, std::string>>{
                                   {"-12", "minus"}, {"0", "Hooray!"}, {"7", "seven"}, {"identifier", "energy"}}));
    Notifications()->CancelAllNotifications();
    EXPECT_TRUE(Kits::NotificationsSandbox::Get().ScheduledLocalNotifications().empty());
}

// Collects whole records through a static function, which the received callback can point to
// without an object.
struct Received
{
    static std::vector<LocalNotificationData>& All()
    {
        static std::vector<LocalNotificationData> s_all;
        return s_all;
    }
    static void Hear(LocalNotificationData data) { All().push_back(data); }
};

TEST_F(ProviderLocalNotifyTest, ADeliveredNotificationReachesTheReceivedCallbackWithTheIdentifierAtKeyZero)
{
    StartProvider("");
    // The list lasts as long as the process, so it starts empty only if the test clears it.
    Received::All().clear();
    Notifications()->SetNotificationReceivedCallback(Delegate1<void, LocalNotificationData>(&Received::Hear));
    Schedule(Notifications(), "energy", 10, {{0, "Hooray!"}, {-5, "back"}});
    Schedule(Notifications(), "now", 0, {});
    // Delay 0 is due at the next frame; the other only at its time.
    Frame();
    // At c_start only "now" has reached its fire time; "energy" is due at c_start + 10.
    ASSERT_EQ(Received::All().size(), 1u);
    // Scheduled with no user data at all, so what sits at key 0 can only be the identifier.
    EXPECT_STREQ(Received::All()[0].m_userData.at(0)._GetPtr(), "now");
    // One second short of the fire time: nothing new may arrive.
    m_now = c_start + 9;
    Frame();
    EXPECT_EQ(Received::All().size(), 1u);
    m_now = c_start + 10;
    // Two frames at the same time show that a notification is delivered once and then gone from
    // the kit.
    Frame();
    Frame();
    ASSERT_EQ(Received::All().size(), 2u);
    const LocalNotificationData& data = Received::All()[1];
    // The delay of 10 is not carried back; a delivered record has delay 0.
    EXPECT_EQ(data.m_delaySeconds, 0);
    EXPECT_EQ(data.m_body, "Come back for energy");
    // Not restored as the identifier: it lands at key 0 and, written last, wins over the action.
    EXPECT_EQ(data.m_identifier, "");
    // Two entries, not three: keys 0 and -5 were scheduled, and the identifier shares key 0 with
    // "Hooray!".
    ASSERT_EQ(data.m_userData.size(), 2u);
    EXPECT_STREQ(data.m_userData.at(0)._GetPtr(), "energy");
    EXPECT_STREQ(data.m_userData.at(-5)._GetPtr(), "back");
}

// Each row schedules one notification with no delay, so a single Frame delivers it, and compares
// the full option map. An unexpected extra option fails as surely as a missing one.
TEST_F(ProviderLocalNotifyTest, DeepLinksTakeTheMappedWhitelistedEntriesAndAlwaysTheSource)
{
    const char* const mappings = "<IDeepLinkService>"
                                 "<keyMapping key=\"5\" value=\"createdTime\"/>"
                                 "<keyMapping key=\"2\" value=\"actionType\"/>"
                                 "<keyMapping key=\"-5\" value=\"actionObject\"/>"
                                 "<keyMapping key=\"6\"/>"
                                 "<whitelistItem value=\"actionType\"/>"
                                 "<whitelistItem value=\"actionObject\"/>"
                                 "</IDeepLinkService>";
    // The mapping and whitelist elements close themselves with "/>", so the first "</" is the end
    // tag of IDeepLinkService and the new item lands just inside it.
    const std::string withCreated = std::string(mappings).insert(std::string(mappings).find("</"),
                                                                 "<whitelistItem value=\"createdTime\"/>");
    struct Case
    {
        const char* what;
        std::string services;
        std::map<int, std::string> userData;
        Options options;
    };
    // The identifier also arrives, at key 0, but no row maps that key, so "reminder" appears in no
    // expected result.
    const Case cases[] = {
        {"1 is the screen to open", "", {{1, "store"}},
         {{"openScreen", "store"}, {"originalSource", "local_notification"}}},
        {"the defaults", "", {{1, "store"}, {2, "gun"}, {3, "gems"}, {4, "hat"}},
         {{"openScreen", "store"},
          {"highlightItem", "gun"},
          {"giveCurrency", "gems"},
          {"giveItem", "hat"},
          {"originalSource", "local_notification"}}},
        {"no mapped key", "", {{9, "x"}, {-1, "y"}}, {{"originalSource", "local_notification"}}},
        {"5 mapped but not whitelisted", mappings, {{5, "1234"}}, {{"originalSource", "local_notification"}}},
        {"5 mapped and whitelisted", withCreated, {{5, "1234"}},
         {{"createdTime", "1234"}, {"originalSource", "local_notification"}}},
        {"2 mapped anew", mappings, {{2, "jump"}}, {{"actionType", "jump"}, {"originalSource", "local_notification"}}},
        {"a negative key", mappings, {{-5, "rocket"}},
         {{"actionObject", "rocket"}, {"originalSource", "local_notification"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StartProvider(c.services);
        s_heard.clear();
        Listener single{"single"};
        // The delegate points at this iteration's listener. Nothing is dispatched between the end
        // of the iteration and the next StartProvider, which drops the service holding it.
        DeepLinks()->SetDeepLinkActionCallback(Delegate<void(DeepLinkOptions)>(&single, &Listener::Hear));
        Schedule(Notifications(), "reminder", 0, c.userData);
        Frame();
        // Exactly one call even when no key matched, as the source alone still makes a link. The
        // assertion also guards the index below.
        ASSERT_EQ(s_heard.size(), 1u);
        EXPECT_EQ(s_heard[0].options, c.options);
    }

    // A replaced key keeps its old name in the whitelist; a mapping without a value is no mapping.
    StartProvider(mappings);
    // The cast gives access to the getters for the mapping and whitelist, which the interface
    // pointer is not used for.
    const auto* local = static_cast<DeepLinkService_Local*>(DeepLinks());
    // Key 2 now reads actionType instead of highlightItem, -5 and 5 are new, 1, 3 and 4 keep their
    // defaults, and 6 is absent.
    EXPECT_EQ(local->GetKeyMapping(), (std::map<int, std::string>{{-5, "actionObject"},
                                                                  {1, "openScreen"},
                                                                  {2, "actionType"},
                                                                  {3, "giveCurrency"},
                                                                  {4, "giveItem"},
                                                                  {5, "createdTime"}}));
    // The four defaults come first, then the configured items in file order. The mapped name
    // createdTime is missing, which is why key 5 yields nothing under this configuration.
    EXPECT_EQ(local->GetWhitelist(), (std::vector<std::string>{"openScreen", "highlightItem", "giveCurrency",
                                                               "giveItem", "actionType", "actionObject"}));
}

TEST_F(ProviderLocalNotifyTest, TheSingleCallbackHearsFirstThenTheAddedOnesInOrderEachWithItsOwnCopy)
{
    StartProvider("");
    Listener single{"single"};
    Listener first{"first"};
    Listener second{"second"};
    Listener third{"third"};
    IDeepLinkService* links = DeepLinks();
    // Added before the single callback is set, so the expected order cannot come from the order of
    // the calls.
    links->AddDeepLinkActionCallback(Delegate<void(DeepLinkOptions)>(&first, &Listener::Hear));
    links->AddDeepLinkActionCallback(Delegate<void(DeepLinkOptions)>(&second, &Listener::Hear));
    links->AddDeepLinkActionCallback(Delegate<void(DeepLinkOptions)>(&third, &Listener::Hear));
    links->SetDeepLinkActionCallback(Delegate<void(DeepLinkOptions)>(&first, &Listener::Hear));
    // Replaces the single callback set just above; otherwise "first" would be heard twice, once in
    // each role.
    links->SetDeepLinkActionCallback(Delegate<void(DeepLinkOptions)>(&single, &Listener::Hear));
    // A newly built delegate for the same object and method is enough to remove the one added
    // earlier.
    links->RemoveDeepLinkActionCallback(Delegate<void(DeepLinkOptions)>(&second, &Listener::Hear));
    Schedule(Notifications(), "reminder", 0, {{1, "store"}});
    Frame();
    const Options expected{{"openScreen", "store"}, {"originalSource", "local_notification"}};
    ASSERT_EQ(s_heard.size(), 3u);
    // "second" was removed, and "third" keeps its place behind "first".
    const char* const order[] = {"single", "first", "third"};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(s_heard[i].who, order[i]);
        EXPECT_EQ(s_heard[i].options, expected) << order[i];
    }

    // Gone with the provider: a notification delivered afterwards reaches nobody.
    Manager().Reset();
    // Emptied after the reset, so anything found below must come from the dispatch that follows.
    s_heard.clear();
    NotificationPayload payload;
    // Key 1 is mapped by default, so a deep-link service still subscribed would pass on a store
    // link here. The payload goes directly to the event, without the kit.
    payload.m_entries.push_back({"1", "store", {}});
    AppEvents::GetInstance()->OnLocalNotification.Dispatch(&payload);
    EXPECT_TRUE(s_heard.empty());
}
} // namespace
