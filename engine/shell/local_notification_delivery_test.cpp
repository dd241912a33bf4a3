/*
 * Runs the delivery on the sandboxed notification center, with a clock that moves only when a test
 * assigns it, and compares the lines a listener on the application's event has collected. A
 * relaunch is played by resetting the center: the schedule outlives the reset, and a new delivery
 * object then takes from it what fell due. One test covers a notification due while the game runs,
 * the other those overdue at launch.
 */
#include "engine/shell/local_notification_delivery.h"

#include "engine/core/test_temp_folder.h"
#include "engine/platform/app_events.h"
#include "engine/platform/kits/notifications/notifications_sandbox.h"
#include "engine/platform/kits/sandbox/sandbox_answers.h"
#include "engine/platform/kits/sandbox/sandbox_folders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Plinth;

namespace
{
// Times in the tests are offsets from this fixed base, so the results do not depend on the real
// clock.
constexpr double c_start = 1.75e9;

// The listener is a plain function without user data, so what it hears is kept in a static that
// SetUp empties.
std::vector<std::string>& Heard()
{
    static std::vector<std::string> s_heard;
    return s_heard;
}

// What the provider does first with a delivered notification: the body, then the entries.
void Hear(void* notification)
{
    // The event hands its argument over untyped, so the cast has to match the NotificationPayload
    // that the delivery dispatches.
    const auto* payload = static_cast<const NotificationPayload*>(notification);
    std::string line = payload->m_alertBody;
    for (const NotificationPayload::Entry& entry : payload->m_entries)
        line += " " + entry.m_key + "=" + entry.m_value;
    Heard().push_back(line);
}

class LocalNotificationDeliveryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kits::SetSandboxFolders(m_documents.Path().string(), m_documents.Path().string());
        Kits::SandboxAnswers::Get().Clear();
        Relaunch();
        Heard().clear();
        AppEvents::GetInstance()->OnLocalNotification.Add(&Hear);
    }
    void TearDown() override
    {
        // The event outlives the fixture: a listener left on it would hear each notification of
        // the next test twice.
        AppEvents::GetInstance()->OnLocalNotification.Remove(&Hear);
        Kits::NotificationsSandbox::Get().Reset();
        Kits::SandboxAnswers::Get().Clear();
        Kits::SetSandboxFolders("", "");
    }
    void Relaunch()
    {
        Kits::NotificationsSandbox::Get().Reset();
        // Set again after each reset. The lambda reads m_now through the fixture, so assigning
        // m_now moves the center's time, and the center must not call it once the fixture is gone.
        Kits::NotificationsSandbox::Get().SetClockForTesting([this] { return m_now; });
    }
    void Schedule(double at, const char* identifier)
    {
        Kits::LocalNotification notification;
        notification.fireTime = at;
        notification.alertBody = std::string("body-") + identifier;
        notification.userInfo = {{"0", "Hooray!"}, {"identifier", identifier}};
        Kits::NotificationsSandbox::Get().ScheduleLocalNotification(notification);
    }

    Testing::TempFolder m_documents{"delivery"};
    double m_now = c_start;
};

TEST_F(LocalNotificationDeliveryTest, OneDueWhileRunningGoesOutOnceAtTheFrameItFallsDue)
{
    LocalNotificationDelivery delivery(Kits::NotificationsSandbox::Get());
    delivery.Launch();
    // Scheduled after Launch, so it can only go out as one that falls due, not as the opened one.
    Schedule(c_start + 5, "energy");
    delivery.Frame(true);
    m_now = c_start + 4.9;
    delivery.Frame(true);
    EXPECT_TRUE(Heard().empty());
    // The fire time itself already counts as due, while a tenth of a second earlier nothing goes
    // out.
    m_now = c_start + 5;
    delivery.Frame(true);
    EXPECT_EQ(Heard(), std::vector<std::string>{"body-energy 0=Hooray! identifier=energy"});
    delivery.Frame(true);
    m_now = c_start + 500;
    delivery.Frame(true);
    EXPECT_EQ(Heard().size(), 1u);
    EXPECT_TRUE(Kits::NotificationsSandbox::Get().ScheduledLocalNotifications().empty());
}

TEST_F(LocalNotificationDeliveryTest, AtLaunchTheLatestOverdueIsOpenedOnceTheGameIsReady)
{
    struct Case
    {
        const char* deliverAtLaunch;
        std::vector<std::string> heard;
    };
    // All three are overdue, and "latest" picks c for its fire time of 30 although b was scheduled
    // after it. With "none" nothing is heard, yet the schedule is emptied all the same.
    const Case cases[] = {
        {"latest", {"body-c 0=Hooray! identifier=c"}},
        {"none", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.deliverAtLaunch);
        m_now = c_start;
        Relaunch();
        Kits::NotificationsSandbox::Get().CancelAllLocalNotifications();
        Schedule(c_start + 10, "a");
        Schedule(c_start + 30, "c");
        Schedule(c_start + 20, "b");
        Json::Value answers(Json::objectValue);
        answers["deliverAtLaunch"] = c.deliverAtLaunch;
        Kits::SandboxAnswers::Get().SetMember("notifications", answers);
        Heard().clear();

        // The clock moves before the relaunch, so the new center starts with all three fire times
        // in the past.
        m_now = c_start + 100;
        Relaunch();
        LocalNotificationDelivery delivery(Kits::NotificationsSandbox::Get());
        delivery.Launch();
        EXPECT_TRUE(Kits::NotificationsSandbox::Get().ScheduledLocalNotifications().empty());
        // The start-up has not registered the providers yet: nobody would hear it.
        delivery.Frame(false);
        delivery.Frame(false);
        EXPECT_TRUE(Heard().empty());
        delivery.Frame(true);
        // A second ready frame would reveal an opened notification that goes out twice.
        delivery.Frame(true);
        EXPECT_EQ(Heard(), c.heard);
    }
}
} // namespace
