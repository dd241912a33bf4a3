/*
 * Tests the orientation queries, the URL hand-over and the notification readers through small
 * listener functions that write what they hear into g_delivered and g_rotations, which the tests
 * compare with literal lists. AppEvents and HandleOpenURL are process-wide, so their state
 * outlives a test: tests that add to an AppEvents list take their listener out again, and the URL
 * tests start from a fixture that resets the held URL and its callbacks. The notification tests
 * build payloads by hand and read them into records, some already filled, to tell what is
 * overwritten from what is kept.
 */
#include "engine/platform/app_events.h"
#include "engine/platform/orientation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> g_delivered;

void Deliver(const char* url)
{
    g_delivered.push_back(url);
}

// Like the other orientation listeners, this one writes false and never true, so the answer does
// not depend on the order they run in and none undoes another's refusal.
void RefuseLandscapeLeft(Plinth::Orientation orientation, bool& allowed)
{
    if (orientation == Plinth::Orientation_LandscapeLeft)
        allowed = false;
}

void LandscapeOnly(Plinth::Orientation orientation, bool& allowed)
{
    if (orientation == Plinth::Orientation_Portrait || orientation == Plinth::Orientation_PortraitUpsideDown)
        allowed = false;
}

void RefuseAll(Plinth::Orientation, bool& allowed)
{
    allowed = false;
}

std::vector<std::string> g_rotations;
void WillRotate(Plinth::Orientation to, Plinth::Orientation from, float duration)
{
    // The duration is logged in whole tenths to keep the text simple to compare: 0.5 gives 5.
    g_rotations.push_back("will " + std::to_string(to) + " " + std::to_string(from) + " " +
                          std::to_string(static_cast<int>(duration * 10)));
}
void DidRotate(Plinth::Orientation now, Plinth::Orientation from)
{
    g_rotations.push_back("did " + std::to_string(now) + " " + std::to_string(from));
}

void RefuseURL(const char*, const char*)
{
    // The listener's signature returns nothing, so the refusal travels through this flag.
    Plinth::AppEvents::GetInstance()->m_urlOpenRefused = true;
}

// The URL state is process-wide; each test starts from the state the process starts in.
class HandleOpenURLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Plinth::HandleOpenURL::s_url.clear();
        Plinth::HandleOpenURL::s_sourceApp.clear();
        // Tests may end with Deliver still registered; left in, it would be called twice per URL
        // by the next test that registers it.
        Plinth::HandleOpenURL::s_callbacks.clear();
        // Set by hand because HandleOpenURL declares no call that turns it off; a leftover true
        // would deliver at once the URLs a test expects to be held.
        Plinth::HandleOpenURL::s_hasNotified = false;
        g_delivered.clear();
    }
};

Plinth::NotificationPayload::Entry Entry(const char* key, const char* value)
{
    // A leaf without children. Both texts are copied into strings, so a caller may pass a
    // temporary's c_str().
    return Plinth::NotificationPayload::Entry{key, value, {}};
}
} // namespace

TEST(Orientation, PlatformValuesMapToEngineValues)
{
    EXPECT_EQ(Plinth::Orientation_Portrait, Plinth::ToEngineOrientation(1));
    EXPECT_EQ(Plinth::Orientation_PortraitUpsideDown, Plinth::ToEngineOrientation(2));
    EXPECT_EQ(Plinth::Orientation_LandscapeRight, Plinth::ToEngineOrientation(3));
    EXPECT_EQ(Plinth::Orientation_LandscapeLeft, Plinth::ToEngineOrientation(4));
    // Values outside 1 to 4 fall back to landscape left.
    EXPECT_EQ(Plinth::Orientation_LandscapeLeft, Plinth::ToEngineOrientation(0));
    EXPECT_EQ(Plinth::Orientation_LandscapeLeft, Plinth::ToEngineOrientation(99));
}

TEST(Orientation, ListenersNarrowTheSupportedSet)
{
    Plinth::AppEvents* events = Plinth::AppEvents::GetInstance();
    // Each platform value sets the bit of that number, so 1 to 4 give 2 + 4 + 8 + 16 = 30. Without
    // the two portraits 8 + 16 = 24 remain, and refusing landscape left, platform value 4, takes
    // 16 away and leaves 8.
    EXPECT_EQ(30u, Plinth::GetSupportedOrientations());
    EXPECT_TRUE(Plinth::AreAnyOrientationsSupported());
    for (int o = 0; o < 4; ++o)
        EXPECT_TRUE(Plinth::IsOrientationSupported(static_cast<Plinth::Orientation>(o)));

    events->OnIsOrientationSupported.Add(&LandscapeOnly);
    EXPECT_EQ(24u, Plinth::GetSupportedOrientations());
    events->OnIsOrientationSupported.Add(&RefuseLandscapeLeft);
    EXPECT_EQ(8u, Plinth::GetSupportedOrientations());
    EXPECT_FALSE(Plinth::IsOrientationSupported(Plinth::Orientation_LandscapeLeft));
    EXPECT_TRUE(Plinth::IsOrientationSupported(Plinth::Orientation_LandscapeRight));
    events->OnIsOrientationSupported.Add(&RefuseAll);
    EXPECT_FALSE(Plinth::AreAnyOrientationsSupported());
    // The list belongs to the single AppEvents instance, so a listener left in would narrow the
    // set for later tests too.
    events->OnIsOrientationSupported.Remove(&RefuseAll);
    events->OnIsOrientationSupported.Remove(&RefuseLandscapeLeft);
    events->OnIsOrientationSupported.Remove(&LandscapeOnly);
    EXPECT_EQ(30u, Plinth::GetSupportedOrientations());
}

TEST(Orientation, RotationsAreReportedInEngineValues)
{
    Plinth::AppEvents* events = Plinth::AppEvents::GetInstance();
    events->OnOrientationWillChange.Add(&WillRotate);
    events->OnOrientationDidChange.Add(&DidRotate);
    // Platform 3 and 4 arrive as engine 3 and 2. In the call after it 1 becomes 0, and 0, no known
    // orientation, becomes landscape left, 2.
    Plinth::SendOrientationWillChange(3, 4, 0.5);
    Plinth::SendOrientationDidChange(1, 0);
    EXPECT_EQ((std::vector<std::string>{"will 3 2 5", "did 0 2"}), g_rotations);
    events->OnOrientationWillChange.Remove(&WillRotate);
    events->OnOrientationDidChange.Remove(&DidRotate);
}

TEST_F(HandleOpenURLTest, HeldUntilTheGameAsksThenDeliveredAsTheyCome)
{
    Plinth::HandleOpenURL::RegisterCallback(&Deliver);
    // An empty delegate must neither break a delivery nor add a call: the counts below come from
    // Deliver alone.
    Plinth::HandleOpenURL::RegisterCallback(Plinth::Delegate1<void, const char*>());
    Plinth::HandleOpenURL::SetSourceApp("com.example.first");
    Plinth::HandleOpenURL::SetSourceApp(nullptr);
    EXPECT_EQ("com.example.first", Plinth::HandleOpenURL::s_sourceApp);

    // Only one URL is held at a time: the second replaces the first, so Deliver never hears of the
    // first.
    Plinth::HandleOpenURL::OpenedFromURL("graverunner://one");
    Plinth::HandleOpenURL::OpenedFromURL("graverunner://two");
    EXPECT_TRUE(g_delivered.empty());
    Plinth::HandleOpenURL::NotifyOfOpen();
    EXPECT_EQ((std::vector<std::string>{"graverunner://two"}), g_delivered);
    EXPECT_TRUE(Plinth::HandleOpenURL::s_url.empty());

    Plinth::HandleOpenURL::OpenedFromURL("graverunner://three");
    EXPECT_EQ(2u, g_delivered.size());
    EXPECT_EQ("graverunner://three", g_delivered.back());
    EXPECT_TRUE(Plinth::HandleOpenURL::s_url.empty());
}

TEST_F(HandleOpenURLTest, NotifyWithNothingHeldStillMarksLaterOpeningsForDelivery)
{
    Plinth::HandleOpenURL::RegisterCallback(&Deliver);
    // The call counts even with no URL held, because it sets the flag that sends the next opening
    // straight to the callbacks.
    Plinth::HandleOpenURL::NotifyOfOpen();
    EXPECT_TRUE(g_delivered.empty());
    EXPECT_TRUE(Plinth::HandleOpenURL::s_hasNotified);
    Plinth::HandleOpenURL::OpenedFromURL("graverunner://now");
    EXPECT_EQ((std::vector<std::string>{"graverunner://now"}), g_delivered);
}

TEST_F(HandleOpenURLTest, OpenURLCanBeRefusedByAListener)
{
    Plinth::AppEvents* events = Plinth::AppEvents::GetInstance();
    EXPECT_TRUE(Plinth::DispatchOpenURL("graverunner://a", "com.example.app"));
    EXPECT_EQ("com.example.app", Plinth::HandleOpenURL::s_sourceApp);
    // NotifyOfOpen has not been called in this test, so the URL stays held and shows that the
    // dispatch handed it over.
    EXPECT_EQ("graverunner://a", Plinth::HandleOpenURL::s_url);
    events->OnOpenURL.Add(&RefuseURL);
    EXPECT_FALSE(Plinth::DispatchOpenURL("graverunner://b", nullptr));
    events->OnOpenURL.Remove(&RefuseURL);
    // The refusal does not stick to the next opening.
    EXPECT_TRUE(Plinth::DispatchOpenURL("graverunner://c", nullptr));
}

TEST(Notifications, RemotePayloadIsReadIntoTheRecord)
{
    Plinth::NotificationPayload payload;
    // The alert sits one level down and after another entry, so it has to be found by key, not by
    // position.
    payload.m_entries.push_back({"aps", "", {Entry("badge", "1"), Entry("alert", "Come back!")}});
    payload.m_entries.push_back(Entry("p", "promo"));
    payload.m_entries.push_back(Entry("s", "42"));
    payload.m_entries.push_back(Entry("t", "7"));
    // Options are separated by "|,|" and a key from its value by "||". Here 1 is first "abc" and
    // then "replaced", since the later one wins; "nosplit" has no value and is dropped, as is the
    // third part "extra".
    payload.m_entries.push_back(Entry("o", "1||abc|,|2||def|,|nosplit|,|1||replaced||extra"));

    Plinth::PushNotificationData data;
    data.m_extras[Plinth::AsciiString("old")] = Plinth::AsciiString("value");
    Plinth::SetApplicationActiveForNotifications(true);
    Plinth::ExtractRemoteNotificationData(&payload, data);
    EXPECT_TRUE(data.m_receivedWhileRunning);
    EXPECT_EQ(2, data.m_source);
    EXPECT_STREQ("Come back!", data.m_alert._GetPtr());
    EXPECT_STREQ("promo", data.m_p._GetPtr());
    EXPECT_STREQ("42", data.m_s._GetPtr());
    EXPECT_STREQ("7", data.m_t._GetPtr());
    // The size is checked before the lookups because operator[] on a map inserts a missing key.
    ASSERT_EQ(2u, data.m_options.size());
    EXPECT_STREQ("replaced", data.m_options[1]._GetPtr());
    EXPECT_STREQ("def", data.m_options[2]._GetPtr());
    EXPECT_TRUE(data.m_extras.empty());

    // At launch the application is not active yet; a payload without the keys leaves them empty.
    Plinth::NotificationPayload bare;
    // "x" has no digits, so the option lands under key 0.
    bare.m_entries.push_back(Entry("o", "x||y"));
    Plinth::SetApplicationActiveForNotifications(false);
    // The record from the first read is reused on purpose: its alert and options 1 and 2 must not
    // survive.
    Plinth::ExtractRemoteNotificationData(&bare, data);
    EXPECT_FALSE(data.m_receivedWhileRunning);
    EXPECT_EQ(0u, data.m_alert.GetLength());
    ASSERT_EQ(1u, data.m_options.size());
    EXPECT_STREQ("y", data.m_options[0]._GetPtr());
}

TEST(Notifications, LocalNotificationKeysAreNumbers)
{
    Plinth::NotificationPayload notification;
    notification.m_alertBody = "Your energy is full";
    notification.m_entries.push_back(Entry("0", "Hooray!"));
    notification.m_entries.push_back(Entry("-7", "minus seven"));
    notification.m_entries.push_back(Entry("5", "five"));
    // No digits again, so this key also reads as 0 and four entries yield three values.
    notification.m_entries.push_back(Entry("identifier", "energy"));
    Plinth::LocalNotificationData data;
    data.m_delaySeconds = 30;
    data.m_identifier = "kept";
    // A leftover that the read must remove; with it the size below would be 4.
    data.m_userData[9] = Plinth::AsciiString("old");
    Plinth::ExtractLocalNotificationData(&notification, data);
    EXPECT_EQ(0, data.m_delaySeconds);
    EXPECT_EQ("Your energy is full", data.m_body);
    EXPECT_EQ("kept", data.m_identifier);
    ASSERT_EQ(3u, data.m_userData.size());
    // The identifier is read after entry 0 and takes its place.
    EXPECT_STREQ("energy", data.m_userData[0]._GetPtr());
    EXPECT_STREQ("minus seven", data.m_userData[-7]._GetPtr());
    EXPECT_STREQ("five", data.m_userData[5]._GetPtr());
}

// The keys come from files the player can edit: a number past the int range must not wrap round
// to some other key.
TEST(Notifications, NotificationKeysReadAsSignedDecimalsWithinTheIntRange)
{
    struct Case
    {
        const char* text;
        int key;
    };
    // The last rows would turn into valid keys if they wrapped at 32 bits: 4294967297 would become
    // 1 and -2147483649 would become 2147483647. The smallest int is written as a subtraction
    // because 2147483648 alone does not fit an int.
    const Case cases[] = {
        {"12", 12},           {"-5", -5},          {"+8", 8},
        {"  42abc", 42},      {"abc", 0},          {"", 0},
        {"-", 0},             {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},          {"2147483648", 0},
        {"-2147483649", 0},   {"4294967297", 0},   {"99999999999999999999999", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.key, Plinth::ReadNotificationKey(c.text));
        Plinth::NotificationPayload notification;
        notification.m_entries.push_back(Entry(c.text, "v"));
        Plinth::LocalNotificationData data;
        Plinth::ExtractLocalNotificationData(&notification, data);
        // count() does not insert, whereas operator[] would create the key being looked for.
        ASSERT_EQ(1u, data.m_userData.count(c.key));
        Plinth::NotificationPayload remote;
        // The same text now goes in as an option's key, so both readers are held to the rule of
        // ReadNotificationKey.
        remote.m_entries.push_back(Entry("o", (std::string(c.text) + "||v").c_str()));
        Plinth::PushNotificationData pushed;
        Plinth::ExtractRemoteNotificationData(&remote, pushed);
        EXPECT_EQ(1u, pushed.m_options.count(c.key));
    }
    // A million digits must still end in 0, however far the number runs past the range.
    std::string longKey(1000000, '7');
    EXPECT_EQ(0, Plinth::ReadNotificationKey(longKey.c_str()));
}

namespace
{
// Goes away when told of a URL, taking the other listener's registration with it first.
struct LeavingListener
{
    std::vector<std::string>* heard;
    // Held by value, to be compared with the registrations when it is taken out.
    Plinth::Delegate1<void, const char*> other;
    void Heard(const char* url)
    {
        heard->push_back(std::string("leaving ") + url);
        // Runs while HandleOpenURL is still going through its callbacks, so the list changes in
        // mid-delivery.
        Plinth::HandleOpenURL::UnregisterCallback(other);
    }
};
} // namespace

TEST_F(HandleOpenURLTest, AnUnregisteredCallbackIsNotCalledEvenInTheDeliveryThatTookItOut)
{
    Plinth::HandleOpenURL::RegisterCallback(&Deliver);
    Plinth::HandleOpenURL::UnregisterCallback(&Deliver);
    Plinth::HandleOpenURL::NotifyOfOpen();
    // NotifyOfOpen came first, so this URL is delivered at once, to no one.
    Plinth::HandleOpenURL::OpenedFromURL("first://");
    EXPECT_TRUE(g_delivered.empty());

    LeavingListener leaving{&g_delivered, Plinth::Delegate1<void, const char*>(&Deliver)};
    Plinth::HandleOpenURL::RegisterCallback(Plinth::Delegate1<void, const char*>(&leaving, &LeavingListener::Heard));
    // Registered after the leaving listener, so its turn has not yet come when it is taken out.
    Plinth::HandleOpenURL::RegisterCallback(&Deliver);
    Plinth::HandleOpenURL::OpenedFromURL("second://");
    EXPECT_EQ(g_delivered, std::vector<std::string>{"leaving second://"});
    // A newly built delegate with the same object and method equals the registered one. The object
    // is a local, so its registration must go before the test returns.
    Plinth::HandleOpenURL::UnregisterCallback(Plinth::Delegate1<void, const char*>(&leaving, &LeavingListener::Heard));
    EXPECT_TRUE(Plinth::HandleOpenURL::s_callbacks.empty());
}
