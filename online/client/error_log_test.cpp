/*
 * Runs a whole client on a scripted platform with a clock the tests set by hand, then decrypts the
 * stored log file and compares its lines. The expectations thus cover what reached storage, not
 * what the log holds in memory. Moving the clock between creation, logging and release tells the
 * stamps apart.
 */
#include "online/client/error_log.h"

#include "online/client/client.h"
#include "online/client/core/device_clock.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "tools/online_data_tool/online_data_tool.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using Aerie::StrongPtr;

class ErrorLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock gets the fixture itself, so a later change of m_now shows in the next stamp
        // without another call here.
        Aerie::SetDeviceClock(&ErrorLogTest::Now, this);
        m_platform = new Aerie::Testing::ScriptedPlatform();
    }
    // Without this the clock would keep a pointer to a destroyed fixture.
    void TearDown() override { Aerie::SetDeviceClock(nullptr, nullptr); }
    static int64_t Now(void* self) { return static_cast<ErrorLogTest*>(self)->m_now; }

    StrongPtr<Aerie::Client> Make()
    {
        Aerie::ClientSettings settings;
        settings.m_gameFamily = "runner";
        return StrongPtr<Aerie::Client>::Adopt(Aerie::CreateClient(settings, m_platform.Get()));
    }

    // The lines as the reference reader finds them in the file; empty when there is no file.
    std::vector<std::string> Lines()
    {
        std::vector<std::string> lines;
        auto found = m_platform->Files().find("save/ErrorLog.json");
        if (found == m_platform->Files().end())
            return lines;
        std::string text;
        std::string error;
        EXPECT_TRUE(OnlineData::Unseal(found->second, OnlineData::DefaultFileKeys(), false, text, error)) << error;
        Aerie::JsonValue data;
        EXPECT_TRUE(data.Parse(text.c_str()));
        Aerie::IValue& errors = data["errors"];
        for (uint32_t i = 0; i < errors.Size(); ++i)
            lines.emplace_back(errors.GetAt(i)->AsString(""));
        return lines;
    }

    int64_t m_now = 1000;
    StrongPtr<Aerie::Testing::ScriptedPlatform> m_platform;
};

TEST_F(ErrorLogTest, ARunIsFramedByItsCreationTimeAndItsEnd)
{
    StrongPtr<Aerie::Client> client = Make();
    m_now = 1005;
    client->GetErrorLog()->Log("Error %d: %s", 7, "bad package");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"1000: -- ErrorLog::Initialise --", "1005: Error 7: bad package"}));
    m_now = 1010;
    // Dropping the last reference destroys the client and its log, whose destructor writes the
    // closing line at 1010.
    client = nullptr;
    EXPECT_EQ(Lines().back(), "1010: -- ErrorLog::Destroy --");
    EXPECT_EQ(Lines().size(), 3u);

    // The next run keeps the earlier lines and frames its own.
    m_now = 2000;
    client = Make();
    client->GetErrorLog()->Log("again");
    // Three lines of the first run plus a new opening line and the message make five, so index 3
    // is the new opening.
    EXPECT_EQ(Lines().size(), 5u);
    EXPECT_EQ(Lines()[3], "2000: -- ErrorLog::Initialise --");
}

TEST_F(ErrorLogTest, KeepsTheLastThirtyLinesAndCutsLongMessages)
{
    StrongPtr<Aerie::Client> client = Make();
    for (int i = 0; i < 40; ++i)
        client->GetErrorLog()->Log("message %d", i);
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 30u);
    // One opening line and 40 messages make 41; the 11 dropped are the opening line and messages 0
    // to 9.
    EXPECT_EQ(lines.front(), "1000: message 10");
    EXPECT_EQ(lines.back(), "1000: message 39");

    client->GetErrorLog()->Log("%s", std::string(5000, 'y').c_str());
    // The 1024-byte buffer holds 1023 characters and the terminating zero; the stamp is added
    // afterwards and doesn't count.
    EXPECT_EQ(Lines().back(), "1000: " + std::string(1023, 'y'));
}

TEST_F(ErrorLogTest, ARunWithoutErrorsWritesNothingAndADamagedFileStartsAfresh)
{
    Make() = nullptr;
    EXPECT_EQ(m_platform->Files().count("save/ErrorLog.json"), 0u);

    m_platform->Files()["save/ErrorLog.json"] = std::string(32, '\x01');
    StrongPtr<Aerie::Client> client = Make();
    client->GetErrorLog()->Log("fresh");
    EXPECT_EQ(Lines(), (std::vector<std::string>{"1000: -- ErrorLog::Initialise --", "1000: fresh"}));
}

} // namespace
