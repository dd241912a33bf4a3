/*
 * Drives the process-wide NotificationsSandbox against a temporary documents folder, with the
 * fixture's m_now as its clock. Cases schedule notifications or write the file by hand, then call
 * Relaunch so that the next use has to read the file again. They check both what the sandbox
 * returns and what the file holds afterwards. The sandbox reads its answers at first use, so a
 * case that changes them must relaunch before they count.
 */
#include "engine/platform/kits/notifications/notifications_sandbox.h"

#include "engine/core/test_temp_folder.h"
#include "engine/platform/kits/sandbox/sandbox_answers.h"
#include "engine/platform/kits/sandbox/sandbox_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace Plinth::Kits;

namespace
{
// A double holds this exactly, together with the whole and half seconds the tests add to it, so
// times can be compared with EXPECT_EQ.
constexpr double c_start = 1.7e9;

// The sandbox and its answers are singletons that outlive each test, so the fixture resets both
// before and after the body.
class NotificationsSandboxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetSandboxFolders(m_documents.Path().string(), m_documents.Path().string());
        SandboxAnswers::Get().Clear();
        // Comes last, so whatever an earlier test left in memory is dropped with the new folders
        // already in place.
        Relaunch();
    }
    void TearDown() override
    {
        // Also drops the clock, whose lambda holds this fixture's address and must not be called
        // once the fixture is gone.
        NotificationsSandbox::Get().Reset();
        SandboxAnswers::Get().Clear();
        SetSandboxFolders("", "");
    }

    // A new launch on the same documents folder, at the test's time.
    void Relaunch()
    {
        // Reset forgets the clock as well, so the test's clock has to be set after it, not before.
        NotificationsSandbox::Get().Reset();
        // Captures the fixture, not the time: assigning m_now moves the sandbox's clock at once,
        // with no relaunch.
        NotificationsSandbox::Get().SetClockForTesting([this] { return m_now; });
    }

    std::filesystem::path File() const { return m_documents.Path() / "sandbox" / "notifications.json"; }
    std::string ReadFile(const std::filesystem::path& path) const
    {
        // A missing file gives an empty text here, not a failure.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void WriteFile(const std::string& text) const
    {
        // An output stream creates no folders, and a test may write the file before the sandbox
        // has saved anything.
        std::filesystem::create_directories(File().parent_path());
        // The unnamed stream closes at the end of the statement, so the text is on disk before the
        // next read.
        std::ofstream(File(), std::ios::binary) << text;
    }
    std::vector<LocalNotification> FileNotifications() const
    {
        std::vector<LocalNotification> read;
        std::string error;
        // ASSERT_TRUE needs a function returning void, so a failed read is recorded here and the
        // test goes on with what was read.
        EXPECT_TRUE(ParseScheduledNotifications(ReadFile(File()), read, error)) << error;
        return read;
    }

    static LocalNotification Make(double fireTime, const std::string& identifier)
    {
        LocalNotification notification;
        notification.fireTime = fireTime;
        notification.timeZone = "Europe/Paris";
        notification.alertBody = "Come back: " + identifier;
        notification.alertAction = "Open";
        notification.soundName = LocalNotificationDefaultSoundName;
        // Keys that look like numbers, one of them negative, must come back from the file as the
        // same texts.
        notification.userInfo = {{"0", "Hooray!"}, {"-3", "minus"}, {"identifier", identifier}};
        return notification;
    }

    static std::vector<std::string> Identifiers(const std::vector<LocalNotification>& notifications)
    {
        std::vector<std::string> identifiers;
        for (const LocalNotification& notification : notifications)
        {
            const std::string* identifier = notification.Find("identifier");
            identifiers.push_back(identifier != nullptr ? *identifier : "?");
        }
        return identifiers;
    }

    Plinth::Testing::TempFolder m_documents{"notifications"};
    double m_now = c_start;
};

TEST_F(NotificationsSandboxTest, TheScheduleIsKeptInTheFileSoonestFirstAndReadAtTheNextLaunch)
{
    NotificationsSandbox& sandbox = NotificationsSandbox::Get();
    // Scheduled out of order and with two equal times: "soon" must move to the front, while "late"
    // stays ahead of "late-too" because it was scheduled first.
    sandbox.ScheduleLocalNotification(Make(c_start + 600, "late"));
    sandbox.ScheduleLocalNotification(Make(c_start + 60, "soon"));
    sandbox.ScheduleLocalNotification(Make(c_start + 600, "late-too"));

    const std::vector<LocalNotification> written = FileNotifications();
    EXPECT_EQ(Identifiers(written), (std::vector<std::string>{"soon", "late", "late-too"}));
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[0].fireTime, c_start + 60);
    EXPECT_EQ(written[0].timeZone, "Europe/Paris");
    EXPECT_EQ(written[0].alertBody, "Come back: soon");
    EXPECT_EQ(written[0].alertAction, "Open");
    EXPECT_EQ(written[0].soundName, "default");
    // Make's user info depends on the identifier alone, so the fire time of 0 plays no part.
    EXPECT_EQ(written[0].userInfo, (Make(0, "soon").userInfo));
    // The mask leaves the read, write and execute bits; the file must be readable and writable by
    // its owner and nobody else.
    EXPECT_EQ(std::filesystem::status(File()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // With the memory forgotten, the list compared next can come only from the file.
    Relaunch();
    EXPECT_EQ(Identifiers(sandbox.ScheduledLocalNotifications()), Identifiers(written));
    sandbox.CancelAllLocalNotifications();
    EXPECT_TRUE(sandbox.ScheduledLocalNotifications().empty());
    // Cancelling must leave a file with an empty list: an absent one would fail inside
    // FileNotifications.
    EXPECT_TRUE(FileNotifications().empty());
    EXPECT_FALSE(std::filesystem::exists(File().string() + ".tmp"));
}

TEST_F(NotificationsSandboxTest, ANotificationFallsDueAtItsTimeOnTheDevicesClockAndLeavesTheFile)
{
    NotificationsSandbox& sandbox = NotificationsSandbox::Get();
    sandbox.ScheduleLocalNotification(Make(c_start + 10, "first"));
    sandbox.ScheduleLocalNotification(Make(c_start + 20, "second"));
    std::vector<LocalNotification> due;
    // Half a second early nothing is due, and TakeDue leaves the caller's list as it was.
    m_now = c_start + 9.5;
    EXPECT_FALSE(sandbox.HasDue());
    sandbox.TakeDue(due);
    EXPECT_TRUE(due.empty());

    // The exact fire time already counts as due.
    m_now = c_start + 10;
    EXPECT_TRUE(sandbox.HasDue());
    sandbox.TakeDue(due);
    EXPECT_EQ(Identifiers(due), std::vector<std::string>{"first"});
    EXPECT_EQ(Identifiers(FileNotifications()), std::vector<std::string>{"second"});
    EXPECT_FALSE(sandbox.HasDue());

    // The run's answers move the device's clock.
    Json::Value answers(Json::objectValue);
    // The clock becomes c_start + 10 + 30, past "second" at c_start + 20, although m_now itself
    // has not reached it.
    answers["clockOffsetSeconds"] = 30;
    SandboxAnswers::Get().SetMember("notifications", answers);
    Relaunch();
    EXPECT_EQ(sandbox.Now(), m_now + 30);
    EXPECT_TRUE(sandbox.HasDue());
}

TEST_F(NotificationsSandboxTest, OnlyTheSoonestSixtyFourAreKept)
{
    NotificationsSandbox& sandbox = NotificationsSandbox::Get();
    // Fills the schedule to its bound with "0" at c_start + 100 up to "63" at c_start + 163.
    for (int i = 0; i < 64; ++i)
        sandbox.ScheduleLocalNotification(Make(c_start + 100 + i, std::to_string(i)));
    // Later than all: it is the one dropped. Sooner than the latest: the latest goes.
    sandbox.ScheduleLocalNotification(Make(c_start + 1000, "later"));
    sandbox.ScheduleLocalNotification(Make(c_start + 1, "sooner"));
    const std::vector<std::string> kept = Identifiers(FileNotifications());
    ASSERT_EQ(kept.size(), 64u);
    EXPECT_EQ(kept.front(), "sooner");
    // "sooner" pushed out "63", the latest one then held, so "62" is now last.
    EXPECT_EQ(kept.back(), "62");
}

TEST_F(NotificationsSandboxTest, WhatFellDueWhileAwayLeavesAtLaunchAndTheLatestIsTheOneOpened)
{
    struct Case
    {
        const char* deliverAtLaunch;
        bool opens;
    };
    for (const Case& c : {Case{nullptr, true}, Case{"latest", true}, Case{"none", false}})
    {
        SCOPED_TRACE(c.deliverAtLaunch != nullptr ? c.deliverAtLaunch : "(unset)");
        // The clock goes back before scheduling, so that "a", "b" and "c" still lie ahead when
        // they are added.
        m_now = c_start;
        Relaunch();
        NotificationsSandbox& sandbox = NotificationsSandbox::Get();
        // The case before left "future" in the file, which would otherwise be counted again below.
        sandbox.CancelAllLocalNotifications();
        sandbox.ScheduleLocalNotification(Make(c_start + 100, "b"));
        sandbox.ScheduleLocalNotification(Make(c_start + 50, "a"));
        sandbox.ScheduleLocalNotification(Make(c_start + 150, "c"));
        sandbox.ScheduleLocalNotification(Make(c_start + 5000, "future"));

        Json::Value answers(Json::objectValue);
        if (c.deliverAtLaunch != nullptr)
            answers["deliverAtLaunch"] = c.deliverAtLaunch;
        // The whole member is replaced, so the unset case passes an object without the key.
        SandboxAnswers::Get().SetMember("notifications", answers);
        // Past "a", "b" and "c" at 50, 100 and 150 seconds, but short of "future" at 5000.
        m_now = c_start + 1000;
        Relaunch();
        LocalNotification opened;
        std::vector<LocalNotification> away;
        EXPECT_EQ(sandbox.TakeLaunchNotifications(opened, away), c.opens);
        if (c.opens)
        {
            // "c" has the latest fire time, so it is opened and kept out of the other list, which
            // is sorted by time and not by order of scheduling.
            EXPECT_EQ(Identifiers({opened}), std::vector<std::string>{"c"});
            EXPECT_EQ(Identifiers(away), (std::vector<std::string>{"a", "b"}));
        }
        else
        {
            EXPECT_EQ(Identifiers(away), (std::vector<std::string>{"a", "b", "c"}));
        }
        // What was handed over has left the file too, whether or not one was opened.
        EXPECT_EQ(Identifiers(FileNotifications()), std::vector<std::string>{"future"});
        away.clear();
        // A second call in the same launch finds nothing more to hand over.
        EXPECT_FALSE(sandbox.TakeLaunchNotifications(opened, away));
        EXPECT_TRUE(away.empty());
    }
}

TEST_F(NotificationsSandboxTest, AFileThatDoesNotReadIsPutAsideAndNothingIsScheduled)
{
    const std::string entry = "{\"fireTime\": 1, \"timeZone\": \"UTC\", \"alertBody\": \"b\", \"alertAction\": "
                              "\"Open\", \"soundName\": \"default\", \"userInfo\": [[\"1\", \"store\"]]}";
    // About 300 KB of text, well under c_maxNotificationsFileBytes, so the file's size alone is no
    // ground for refusing it.
    std::string manyEntries = "{\"scheduled\": [";
    for (int i = 0; i < 100000; ++i)
        manyEntries += (i > 0 ? "," : "") + std::string("{}");
    manyEntries += "]}";
    const std::string longKey = "{\"scheduled\": [{\"fireTime\": 1, \"timeZone\": \"UTC\", \"alertBody\": \"b\", "
                                "\"alertAction\": \"\", \"soundName\": \"\", \"userInfo\": [[\"" +
                                std::string(1000000, '7') + "\", \"x\"]]}]}";
    // 1048576 characters against c_maxNotificationText's 4096, again within the file's size bound.
    const std::string longBody = "{\"scheduled\": [{\"fireTime\": 1, \"timeZone\": \"UTC\", \"alertBody\": \"" +
                                 std::string(1 << 20, 'b') +
                                 "\", \"alertAction\": \"\", \"soundName\": \"\", \"userInfo\": []}]}";
    // Each entry is valid by itself; only their number, one past c_maxScheduledNotifications, is
    // wrong.
    std::string sixtyFive = "{\"scheduled\": [";
    for (int i = 0; i < 65; ++i)
        sixtyFive += (i > 0 ? "," : "") + entry;
    sixtyFive += "]}";
    struct Case
    {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"not JSON", "{\"scheduled\": [ oops"},
        {"two values", "{\"scheduled\": []} {}"},
        {"not an object", "[]"},
        {"no list", "{}"},
        {"list of the wrong type", "{\"scheduled\": {}}"},
        {"fire time a text", "{\"scheduled\": [{\"fireTime\": \"soon\"}]}"},
        {"a text missing", "{\"scheduled\": [{\"fireTime\": 1, \"timeZone\": \"UTC\"}]}"},
        {"user info not pairs",
         "{\"scheduled\": [{\"fireTime\": 1, \"timeZone\": \"UTC\", \"alertBody\": \"b\", \"alertAction\": \"\", "
         "\"soundName\": \"\", \"userInfo\": [[\"1\"]]}]}"},
        {"user info value a number",
         "{\"scheduled\": [{\"fireTime\": 1, \"timeZone\": \"UTC\", \"alertBody\": \"b\", \"alertAction\": \"\", "
         "\"soundName\": \"\", \"userInfo\": [[\"1\", 2]]}]}"},
        {"a million-digit key", longKey},
        {"100 000 entries", manyEntries},
        {"65 entries", sixtyFive},
        {"a 1 MiB body", longBody},
        {"nested past the depth", std::string(100, '[') + std::string(100, ']')},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clears the copy set aside by the previous case. Removing a file that is not there is no
        // error, so the first case passes too.
        std::filesystem::remove(File().string() + ".bad");
        WriteFile(c.text);
        Relaunch();
        // This call does the reading, since Relaunch only forgets; the checks on the files have to
        // follow it.
        EXPECT_TRUE(NotificationsSandbox::Get().ScheduledLocalNotifications().empty());
        EXPECT_FALSE(std::filesystem::exists(File()));
        // The player's text is kept byte for byte under the new name.
        EXPECT_EQ(ReadFile(File().string() + ".bad"), c.text);
    }

    // The bounds' own edge still reads.
    std::string sixtyFour = "{\"scheduled\": [";
    for (int i = 0; i < 64; ++i)
        sixtyFour += (i > 0 ? "," : "") + entry;
    WriteFile(sixtyFour + "]}");
    Relaunch();
    // All 64 have a fire time of 1, long past, and are still listed: asking for the schedule does
    // not take out what is due.
    EXPECT_EQ(NotificationsSandbox::Get().ScheduledLocalNotifications().size(), 64u);
}

TEST_F(NotificationsSandboxTest, AnswersOfTheWrongKindGiveTheDefaults)
{
    struct Case
    {
        const char* json;
        double offset;
        bool latest;
    };
    // The fourth case has two wrong values, and each falls back by itself.
    const Case cases[] = {
        {"null", 0.0, true},
        {"\"later\"", 0.0, true},
        {"{\"clockOffsetSeconds\": 14401, \"deliverAtLaunch\": \"none\"}", 14401.0, false},
        {"{\"clockOffsetSeconds\": \"lots\", \"deliverAtLaunch\": \"everything\"}", 0.0, true},
        {"{\"clockOffsetSeconds\": -60.5}", -60.5, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.json);
        Json::Value member;
        // ParseSandboxJson accepts any kind of value at the top, so null and a bare text reach the
        // function under test.
        ASSERT_TRUE(ParseSandboxJson(c.json, member));
        const NotificationsAnswers answers = ReadNotificationsAnswers(member);
        EXPECT_EQ(answers.clockOffsetSeconds, c.offset);
        EXPECT_EQ(answers.deliverLatestAtLaunch, c.latest);
    }
}
} // namespace
