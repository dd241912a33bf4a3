// The economy stand-in: the shipped profile and settings it reads, and its records as the run's
// trace sees them.

#include "game/economy/economy_stand_in.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/test_temp_folder.h"
#include "game/core/run_trace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
const std::filesystem::path c_content = GRAVE_RUNNER_CONTENT_DIR;

std::string ReadText(const std::filesystem::path& path)
{
    // Binary mode keeps line ends as written, which the trace test's search for "64\n" relies on.
    // A file that does not open gives an empty string, so the first search in either test fails
    // rather than passing by accident.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(EconomyStandInContent, ReadsTheShippedProfileAndSettings)
{
    // The online settings open with the members gameplay reads first.
    const std::string text = ReadText(c_content / EconomyStandIn::c_onlineSettingsFile);
    size_t previous = 0;
    // Each search starts from the beginning of the text, so the comparison with the previous
    // position is what proves the order. The npos check has to stop the test first: npos is the
    // largest size_t and would pass as "later".
    for (const char* member : {"\"scores\"", "\"revive\"", "\"classic\"", "\"ammoCost180\""})
    {
        const size_t at = text.find(member);
        ASSERT_NE(at, std::string::npos) << member;
        EXPECT_GE(at, previous) << member;
        previous = at;
    }

    Plinth::FileSystem_Direct* content = new Plinth::FileSystem_Direct();
    content->Initialise(GRAVE_RUNNER_CONTENT_DIR, true);
    // Mounted for the first load alone; it is removed right after, so that the last load finds no
    // content.
    FileManager::GetInstance()->AddSystem(content, 0xEC0u, 1);
    EconomyStandIn& economy = EconomyStandIn::GetInstance();
    economy.Reset();
    EXPECT_TRUE(economy.LoadContent());
    FileManager::GetInstance()->RemoveSystem(content);
    EXPECT_TRUE(economy.GetSettings()["ammoCost180"].isObject());
    EXPECT_EQ(economy.GetSettings()["scores"]["coin"].asInt(), 100);
    EXPECT_EQ(economy.GetBalance("energy"), 6000);
    EXPECT_EQ(economy.GetHighestUnlockedLevel(), 0);
    economy.Reset();
    EXPECT_FALSE(economy.LoadContent()); // nothing mounted
}

// The records reach the run's trace as they are made, unless a benchmark turned that off.
TEST(EconomyStandInRecords, ReachTheTraceAsTheyAreMade)
{
    Plinth::Testing::TempFolder folder("stand-in-trace");
    const std::filesystem::path path = folder.Path() / "trace.txt";
    RunTrace trace;
    // Opened before it becomes the sink, so a failed open leaves the test with no sink set.
    ASSERT_TRUE(trace.Open(path.c_str()));
    SetRunTraceSink(&trace);
    EconomyStandIn& economy = EconomyStandIn::GetInstance();
    economy.Reset();
    economy.Record("analytics first 64");
    economy.SetRecordsLogged(false);
    economy.Record("achievement quiet 1");
    // The sink points at a local, so it is taken away before the trace goes out of scope. The
    // trace is then closed before its file is read back.
    SetRunTraceSink(nullptr);
    ASSERT_TRUE(trace.Close());
    // Turning the logging off keeps a record out of the trace, not out of the list: both are here,
    // in call order.
    EXPECT_EQ(economy.GetRecords(), (std::vector<std::string>{"analytics first 64", "achievement quiet 1"}));
    economy.Reset();

    const std::string text = ReadText(path);
    EXPECT_NE(text.find("record analytics first 64\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("quiet"), std::string::npos) << text;
}
} // namespace
