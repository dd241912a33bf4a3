/*
 * Drives the analytics system through a real client on a scripted platform and checks where events
 * go, what a record contains, which clock stamps it and how a damaged file is treated. The fixture
 * supplies a fixed clock and keeps one platform across clients, so calling Start again acts as a
 * restart over the same stored files. The tests read their results straight from the JSON of the
 * system's file and of the user's analytics file.
 */
#include "online/client/messaging/analytics.h"

#include "online/client/client.h"
#include "online/client/core/device_clock.h"
#include "online/client/core/log.h"
#include "online/client/json/json_value.h"
#include "online/client/net/server_time.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/user/user.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

namespace
{

using Aerie::AnalyticsSystem;
using Aerie::JsonValue;
using Aerie::StrongPtr;
using Aerie::User;
using Aerie::Testing::ScriptedPlatform;

void Quiet(const char*) {}

std::string Json(const Aerie::IValue& value)
{
    // Adopt takes over the reference that ToString returns, so it is released here once the
    // characters have been copied into the result.
    StrongPtr<Aerie::IString> text = StrongPtr<Aerie::IString>::Adopt(value.ToString());
    return text->GetString();
}

class AnalyticsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Aerie::SetLogHook(&Quiet);
        Aerie::SetDeviceClock(&AnalyticsTest::Now, this);
        m_platform = new ScriptedPlatform();
    }
    void TearDown() override
    {
        // The client goes first, while the clock and the log hook it may still call are in place.
        // The clock holds a plain pointer to this fixture, so it must be unset before the fixture
        // is destroyed.
        m_client = nullptr;
        Aerie::SetDeviceClock(nullptr, nullptr);
        Aerie::SetLogHook(nullptr);
    }
    static int64_t Now(void* self) { return static_cast<AnalyticsTest*>(self)->m_now; }

    // The library's own events (a missing offline set's, at start-up) are kept out unless asked for,
    // so that only the test's events are counted.
    void Start(const char* family = "runner", bool libraryEvents = false)
    {
        // The old client is let go before its successor is created on the same platform, so a
        // second Start reads what the first one saved.
        m_client = nullptr;
        Aerie::ClientSettings settings;
        settings.m_gameFamily = family;
        m_client = StrongPtr<Aerie::Client>::Adopt(Aerie::CreateClient(settings, m_platform.Get()));
        // Set before Initialise, because start-up itself can raise library events that would
        // otherwise be counted.
        if (!libraryEvents)
            m_client->SetLibraryEventHandler([](const char*, Aerie::IValue&) {});
        m_client->Initialise();
    }

    AnalyticsSystem& Analytics() { return *m_client->GetAnalytics(); }

    // What waits without a user, as the system's file holds it.
    Aerie::IValue& Unknown() { return Analytics().GetFile()->GetData()["unknown"]; }

    static Aerie::IValue& Pending(User& user) { return user.GetAnalyticsFile()->GetData()["pending"]; }

    int64_t m_now = 1'700'000'000;
    StrongPtr<ScriptedPlatform> m_platform;
    StrongPtr<Aerie::Client> m_client;
};

TEST_F(AnalyticsTest, EventsWithoutAUserWaitTheLastHundredAndMoveToTheNextActiveUserInOrder)
{
    Start();
    for (int32_t i = 0; i < 150; ++i)
    {
        JsonValue meta;
        meta["n"] = i;
        Analytics().TrackEvent("aerie.test", &meta, nullptr);
    }
    ASSERT_EQ(Unknown().Size(), 100u);
    // Of the events 0 to 149 the first fifty were pushed out, so index 0 holds 50 and index 99
    // holds 149.
    EXPECT_EQ(Unknown().GetAt(0)->GetMember("meta")->GetMember("n")->AsInt(), 50);
    EXPECT_EQ(Unknown().GetAt(99)->GetMember("meta")->GetMember("n")->AsInt(), 149);

    // They survive a restart, and the first user made active takes them all, in order.
    Start();
    StrongPtr<User> user = m_client->CreateUser(nullptr);
    m_client->SetActiveUser(user.Get());
    EXPECT_TRUE(Unknown().IsNull());
    Aerie::IValue& pending = Pending(*user);
    ASSERT_EQ(pending.Size(), 100u);
    for (uint32_t i = 0; i < 100; ++i)
        EXPECT_EQ(pending.GetAt(i)->GetMember("meta")->GetMember("n")->AsInt(), static_cast<int32_t>(50 + i));
    // Another restart shows that the emptied list was saved and not just cleared in memory.
    Start();
    EXPECT_TRUE(Unknown().IsNull());

    // With an active user present nothing more waits.
    user = m_client->CreateUser(nullptr);
    m_client->SetActiveUser(user.Get());
    Analytics().TrackEvent("aerie.after", nullptr, nullptr);
    EXPECT_TRUE(Unknown().IsNull());
    ASSERT_EQ(Pending(*user).Size(), 1u);
    EXPECT_STREQ(Pending(*user).GetAt(0)->GetMember("evt")->AsString(), "aerie.after");
    // An explicit user takes the event even when another is active.
    StrongPtr<User> named = m_client->CreateUser(nullptr);
    Analytics().TrackEventWithValue("aerie.named", nullptr, named.Get(), 2.5);
    // Still the one event from before: the named user's event did not go to the active user as
    // well.
    EXPECT_EQ(Pending(*user).Size(), 1u);
    EXPECT_EQ(Pending(*named).Size(), 1u);
}

TEST_F(AnalyticsTest, ARecordHoldsWhatItWasGiven)
{
    Start();
    JsonValue meta;
    ASSERT_TRUE(meta.Parse(R"({"errorcode":7,"errormsg":"bad"})"));
    JsonValue null;
    struct Case
    {
        const char* what;
        const Aerie::IValue* meta;
        bool withValue;
        double value;
        const char* members;
    };
    // The expected members are in alphabetical order because the loop below asks for the names in
    // that order.
    const Case cases[] = {
        {"no meta, no value", nullptr, false, 0.0, "evt ts"},
        {"a null meta", &null, false, 0.0, "evt ts"},
        {"a meta", &meta, false, 0.0, "evt meta ts"},
        {"value 0", nullptr, true, 0.0, "evt ts val"},
        {"a value and a meta", &meta, true, 12.5, "evt meta ts val"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.withValue)
            Analytics().TrackEventWithValue("aerie.ota.revision_downloaded", c.meta, nullptr, c.value);
        else
            Analytics().TrackEvent("aerie.ota.revision_downloaded", c.meta, nullptr);
        // All the cases append to the same waiting list, so the record just made is the last one.
        Aerie::IValue& record = *Unknown().GetAt(Unknown().Size() - 1);
        std::string members;
        for (const char* name : {"evt", "meta", "ts", "val"})
        {
            if (record.HasMember(name))
                members += (members.empty() ? "" : " ") + std::string(name);
        }
        EXPECT_EQ(members, c.members);
        // The names are joined by single spaces, so the spaces plus one give the count: "evt meta
        // ts" has two spaces and three names. Comparing it with the record's size catches a member
        // outside the four names asked for.
        EXPECT_EQ(record.Size(), static_cast<uint32_t>(std::count(members.begin(), members.end(), ' ') + 1));
        EXPECT_STREQ(record.GetMember("evt")->AsString(), "aerie.ota.revision_downloaded");
        if (c.withValue)
        {
            EXPECT_EQ(record.GetMember("val")->AsDouble(-1.0), c.value);
        }
        if (c.meta != nullptr && !c.meta->IsNull())
        {
            EXPECT_EQ(Json(*record.GetMember("meta")), Json(meta));
        }
    }
    // Neither a null nor an empty name records anything.
    const uint32_t count = Unknown().Size();
    // The null name comes without a meta and the empty name with one, so a meta does not make a
    // nameless event count.
    Analytics().TrackEvent(nullptr, nullptr, nullptr);
    Analytics().TrackEvent("", &meta, nullptr);
    EXPECT_EQ(Unknown().Size(), count);
}

TEST_F(AnalyticsTest, TheTimeStampIsTheServersClockOrTheDevicesWithoutOne)
{
    // The clock's stored difference puts the service 500 seconds behind the device.
    {
        Start();
        StrongPtr<Aerie::EncryptedJsonFile> time = m_client->CreateJsonFile(m_client->GetStoragePath("Time.json").c_str());
        // With the device at 1700000000 the stored service time is 1699999500. The next Start
        // loads this file.
        Aerie::WriteTimeData(time->GetDataObject(), static_cast<uint32_t>(m_now - 500), 500);
        ASSERT_TRUE(time->Save());
    }
    Start();
    // If the two clocks agreed, the check below could not tell which of them gave the stamp.
    ASSERT_NE(m_client->GetServerTime(), static_cast<uint32_t>(m_now));
    Analytics().TrackEvent("aerie.a", nullptr, nullptr);
    EXPECT_EQ(Unknown().GetAt(0)->GetMember("ts")->AsUInt(), m_client->GetServerTime());

    // A client without its sub-systems has no server clock: the device's time is used.
    Start("");
    ASSERT_EQ(m_client->GetServerTimeSystem(), nullptr);
    StrongPtr<AnalyticsSystem> bare(new AnalyticsSystem(m_client.Get()));
    bare->Load();
    bare->TrackEvent("aerie.b", nullptr, nullptr);
    Aerie::IValue& waiting = bare->GetFile()->GetData()["unknown"];
    // The first record is "aerie.a", saved by the previous client, so the new event sits at index
    // 1.
    ASSERT_EQ(waiting.Size(), 2u);
    EXPECT_EQ(waiting.GetAt(1)->GetMember("ts")->AsUInt(), static_cast<uint32_t>(m_now));
}

TEST_F(AnalyticsTest, NothingIsRecordedBeforeTheFileIsOpenAndAFileThatWillNotLoadIsEmpty)
{
    Start();
    StrongPtr<User> user = m_client->CreateUser(nullptr);
    StrongPtr<AnalyticsSystem> unopened(new AnalyticsSystem(m_client.Get()));
    // The name and the user are both valid here, which leaves the missing file as the reason that
    // nothing is recorded.
    unopened->TrackEvent("aerie.a", nullptr, user.Get());
    unopened->MoveUnknownEventsToUser(user.Get());
    EXPECT_EQ(unopened->GetFile(), nullptr);
    EXPECT_FALSE(user->GetAnalyticsFile()->GetData().HasMember("pending"));

    // Replaced before Start, so that the new client meets the unreadable content when it loads the
    // file.
    m_platform->Files()["save/Analytics.json"] = "not a sealed file at all";
    Start();
    Analytics().TrackEvent("aerie.b", nullptr, nullptr);
    ASSERT_EQ(Unknown().Size(), 1u);
    // A file whose "unknown" is not a list counts as nothing waiting.
    Unknown() = "damaged";
    // The text is replaced by a list that holds just this event; "aerie.b" went when the text was
    // written over it.
    Analytics().TrackEvent("aerie.c", nullptr, nullptr);
    ASSERT_EQ(Unknown().Size(), 1u);
    EXPECT_STREQ(Unknown().GetAt(0)->GetMember("evt")->AsString(), "aerie.c");
}

// The library's own events are recorded like the game's: a start-up without its offline set
// leaves the static data's error waiting for a user.
TEST_F(AnalyticsTest, TheLibrarysOwnEventsAreRecorded)
{
    Start("runner", true);
    ASSERT_TRUE(Unknown().IsArray());
    bool found = false;
    // The whole list is searched, since the test does not rely on the error being the only event
    // of a start-up.
    for (uint32_t i = 0; i < Unknown().Size(); ++i)
    {
        Aerie::IValue& record = *Unknown().GetAt(i);
        if (std::string(record.GetMember("evt")->AsString("")) == "aerie.static_data.error")
            found = record.GetMember("meta")->GetMember("errorcode")->AsInt() == 1000;
    }
    EXPECT_TRUE(found) << Json(Unknown());
}

} // namespace
