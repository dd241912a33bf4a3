// Runs the built program headless: resigning schedules the game's reminders in the sandbox's
// notifications file, each resign in place of the last one's; started again with the device's
// clock moved past them, the latest that fell due is the one the game is opened from and the
// others are logged as shown while away, after the provider list that ends with the local
// notifications' provider.

#include "tests/run_program.h"

#include <json/reader.h>
#include <json/value.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

Json::Value ReadJson(const std::filesystem::path& path)
{
    Json::Value root;
    Json::Reader().parse(ReadText(path), root);
    return root;
}

std::vector<std::string> LinesWith(const std::string& text, const std::string& part)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
    {
        if (line.find(part) != std::string::npos)
            lines.push_back(line);
    }
    return lines;
}

TEST(LocalNotificationsProgram, ResignsScheduleTheRemindersAndTheNextLaunchOpensTheLatestDue)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("grave_runner_notify_" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "timeline.txt") << "30 resign-active\n40 become-active\n50 resign-active\n";
    const std::vector<std::string> common = {GRAVE_RUNNER_PROGRAM, "--headless", "--documents",
                                             (folder / "documents").string(), "--caches",
                                             (folder / "caches").string()};
    std::vector<std::string> first = common;
    first.insert(first.end(), {"--frames", "60", "--timeline", (folder / "timeline.txt").string()});
    ASSERT_EQ(RunProgram(first, nullptr, (folder / "first.txt").string().c_str()), 0);

    const std::filesystem::path file = folder / "documents" / "sandbox" / "notifications.json";
    const Json::Value scheduled = ReadJson(file)["scheduled"];
    // The second resign's set alone: the shipped ladder's four, none for a full energy or unused
    // power-ups, the soonest first.
    ASSERT_EQ(scheduled.size(), 4u) << ReadText(file);
    const double first4h = scheduled[0u]["fireTime"].asDouble();
    const double after[] = {0, 86400 - 14400, 259200 - 14400, 604800 - 14400};
    for (Json::ArrayIndex i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const Json::Value& entry = scheduled[i];
        EXPECT_NEAR(entry["fireTime"].asDouble() - first4h, after[i], 2.0);
        EXPECT_EQ(entry["alertAction"].asString(), "Open");
        EXPECT_EQ(entry["soundName"].asString(), "default");
        EXPECT_FALSE(entry["timeZone"].asString().empty());
        const Json::Value& pairs = entry["userInfo"];
        ASSERT_EQ(pairs.size(), 2u);
        EXPECT_EQ(pairs[0u][0u].asString() + pairs[0u][1u].asString(), "0Hooray!");
        EXPECT_EQ(pairs[1u][0u].asString() + pairs[1u][1u].asString(), "identifierdailyevent");
    }
    EXPECT_NE(scheduled[1u]["alertBody"].asString().find(" 2 "), std::string::npos) << "two gems after a day";
    EXPECT_NE(scheduled[2u]["alertBody"].asString().find(" 5 "), std::string::npos) << "five after three days";

    // A day and a bit later: the four-hour and the one-day reminders have come.
    std::ofstream(folder / "answers.json") << R"({"notifications": {"clockOffsetSeconds": 90000}})";
    std::vector<std::string> second = common;
    second.insert(second.end(), {"--frames", "30", "--platform-sandbox", (folder / "answers.json").string()});
    ASSERT_EQ(RunProgram(second, nullptr, (folder / "second.txt").string().c_str()), 0);
    const std::string log = ReadText(folder / "second.txt");
    const std::vector<std::string> opened = LinesWith(log, "the game is opened from");
    ASSERT_EQ(opened.size(), 1u) << log;
    EXPECT_NE(opened[0].find(scheduled[1u]["alertBody"].asString()), std::string::npos) << opened[0];
    EXPECT_NE(opened[0].find("(dailyevent)"), std::string::npos) << opened[0];
    const std::vector<std::string> away = LinesWith(log, "shown while the game was away");
    ASSERT_EQ(away.size(), 1u) << log;
    EXPECT_NE(away[0].find(scheduled[0u]["alertBody"].asString()), std::string::npos) << away[0];
    const std::vector<std::string> providers = LinesWith(log, "Services: provider ");
    ASSERT_FALSE(providers.empty()) << log;
    EXPECT_NE(providers.back().find("Provider_LocalNotify started"), std::string::npos) << providers.back();
    EXPECT_EQ(ReadJson(file)["scheduled"].size(), 2u) << "the two that came are gone from the file";
    std::filesystem::remove_all(folder);
}
} // namespace
