// The built program headless through two turns of a classic run, from the title and the play
// screen: the hero's death answered with a revive paid from the content's starting gems, and the
// run resumed from the pause menu through its countdown, whose numbers are held against golden
// images at the three display sizes. PLINTH_UPDATE_GOLDENS=1 rewrites those from the run's frames.

#include "engine/platform/linux/frame_capture.h"
#include "tests/golden_frame.h"
#include "tests/menu_soak_support.h"
#include "tests/run_program.h"
#include "tests/workspace_layout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// The taps that open a classic run: the title, the classic badge, PLAY.
constexpr int c_titleTap = 250;
constexpr int c_classicTap = 330;
constexpr int c_playTap = 380;

fs::path Folder(const std::string& name)
{
    const fs::path folder = fs::temp_directory_path() / ("grave_runner_" + name + "_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

void OpenClassicRun(SoakTimeline& timeline, const WorkspaceLayout& layout)
{
    timeline.Tap(c_titleTap, layout.At(150, 160));
    timeline.Tap(c_classicTap, layout.At(380, 150));
    timeline.Tap(c_playTap, layout.At(240, 235));
}

std::vector<std::string> Arguments(const fs::path& folder, const WorkspaceLayout& layout, int frames)
{
    return {GRAVE_RUNNER_PROGRAM, "--headless", "--no-menu-lessons", "--layout", layout.name, "--frames",
            std::to_string(frames), "--frame-interval", "0.016666", "--timeline", (folder / "timeline.txt").string(),
            "--screen-trace", (folder / "trace.txt").string(), "--documents", (folder / "documents").string(),
            "--caches", (folder / "caches").string()};
}

// The frames of the trace's lines that end with the text, in order.
std::vector<int> FramesOf(const std::string& trace, const std::string& what)
{
    std::vector<int> frames;
    std::istringstream lines(trace);
    std::string line;
    while (std::getline(lines, line))
    {
        if (line.size() > what.size() && line.compare(line.size() - what.size(), what.size(), what) == 0)
            frames.push_back(std::atoi(line.c_str()));
    }
    return frames;
}

// Where the digits of the first number under a JSON text's key begin and end, or false. (Plain
// scanning: the standard library's regular expressions trip this compiler's warnings under the
// sanitizers.)
bool NumberOf(const std::string& text, const std::string& key, size_t& begin, size_t& end)
{
    const size_t at = text.find("\"" + key + "\"");
    if (at == std::string::npos)
        return false;
    begin = text.find_first_not_of(" \t\r\n:", at + key.size() + 2);
    if (begin == std::string::npos || text[begin - 1] == '"' || text.find(':', at) >= begin)
        return false;
    end = text.find_first_not_of("0123456789", begin);
    end = end == std::string::npos ? text.size() : end;
    return end > begin;
}

// The first "gems" balance of a JSON text, or -1.
int GemsIn(const std::string& text)
{
    size_t begin = 0;
    size_t end = 0;
    if (!NumberOf(text, "gems", begin, end))
        return -1;
    return std::atoi(text.substr(begin, end - begin).c_str());
}

// The "gems" balance the last analytics event carrying one reported, or -1.
int LastGemsInAnalytics(const std::string& log)
{
    const std::string marker = "\"gems\":\"";
    const size_t at = log.rfind(marker);
    if (at == std::string::npos)
        return -1;
    return std::atoi(log.c_str() + at + marker.size());
}

// The player the content starts a new player as, once past the first two events: only then does
// the end screen offer a revive.
TEST(ReviveAndResume, TheStartingGemsPayForOneReviveAndTheRunGoesOn)
{
    const WorkspaceLayout layout = c_displayLayouts[0];
    const fs::path folder = Folder("revive");
    std::string profile = ReadText(fs::path(GRAVE_RUNNER_CONTENT_DIR) / "xml/player_profile.json");
    const int startingGems = GemsIn(profile);
    ASSERT_GE(startingGems, 0) << profile;
    size_t begin = 0;
    size_t end = 0;
    ASSERT_TRUE(NumberOf(profile, "highestUnlockedLevel", begin, end)) << profile;
    profile.replace(begin, end - begin, "2");
    std::ofstream(folder / "profile.json") << profile;

    SoakTimeline timeline;
    OpenClassicRun(timeline, layout);
    // REVIVE on the offer, once the untouched hero has died; the taps that come after it fall on the
    // run's middle, which steers nothing.
    for (int frame = 560; frame <= 900; frame += 40)
        timeline.Tap(frame, layout.At(240, 180));
    std::ofstream(folder / "timeline.txt") << timeline.Text();

    std::vector<std::string> arguments = Arguments(folder, layout, 2600);
    arguments.push_back("--run-profile");
    arguments.push_back((folder / "profile.json").string());
    const fs::path output = folder / "output.txt";
    ASSERT_EQ(RunProgram(arguments, nullptr, output.string().c_str(), Pixels::Skipped), 0)
        << ReadText(output);
    const std::string trace = ReadText(folder / "trace.txt");

    // The first death offers the revive, which is paid; the second, at twice the price, cannot be.
    const std::vector<int> deaths = FramesOf(trace, " show EndScreen");
    const std::vector<int> offers = FramesOf(trace, " trigger StartReviveTimer");
    const std::vector<int> revives = FramesOf(trace, " trigger YesButtonPressed");
    ASSERT_EQ(deaths.size(), 2u) << trace;
    ASSERT_EQ(offers.size(), 2u) << trace;
    ASSERT_EQ(revives.size(), 1u) << trace;
    EXPECT_TRUE(FramesOf(trace, " trigger NotEnoughGems").empty()) << trace;
    EXPECT_LT(deaths[0], offers[0]);
    EXPECT_LT(offers[0], revives[0]);
    // The revived hero runs on for a good while before he dies again.
    EXPECT_GT(deaths[1] - revives[0], 300) << trace;
    // The second offer runs out and the results follow.
    ASSERT_EQ(FramesOf(trace, " trigger ReviveClosed").size(), 1u) << trace;

    // The revive took its five gems from the bank: the analytics events that follow it carry the
    // bank's balance, which the online provider keeps in files of its own that are not plain text.
    const std::string analytics = ReadText(folder / "documents" / "kontagent-precompiled.dat");
    EXPECT_EQ(LastGemsInAnalytics(analytics), startingGems - 5) << analytics;
    if (!HasFailure())
        fs::remove_all(folder);
}

// RESUME on the pause menu counts the run back in: "3", "2" and "1" over the dial, a second each.
TEST(ReviveAndResume, TheResumeCountdownShowsItsNumbersAtEachDisplaySize)
{
    constexpr int pauseTap = 430;
    constexpr int resumeTap = 480;
    const struct
    {
        int frame;
        const char* name;
    } shots[] = {{resumeTap + 30, "three"}, {resumeTap + 90, "two"}, {resumeTap + 150, "one"}};
    for (const WorkspaceLayout& layout : c_displayLayouts)
    {
        SCOPED_TRACE(layout.name);
        const fs::path folder = Folder(std::string("resume_") + layout.name);
        SoakTimeline timeline;
        OpenClassicRun(timeline, layout);
        // The pause button at the top right, then RESUME.
        timeline.Tap(pauseTap, layout.AtDisplay(layout.width / layout.Scale() - 24, 22));
        timeline.Tap(resumeTap, layout.At(156, 166));
        std::ofstream(folder / "timeline.txt") << timeline.Text();
        std::vector<std::string> arguments = Arguments(folder, layout, resumeTap + 200);
        for (const auto& shot : shots)
        {
            arguments.push_back("--save-frame");
            arguments.push_back(std::to_string(shot.frame) + ":" + (folder / (std::string(shot.name) + ".png")).string());
        }
        const fs::path output = folder / "output.txt";
        ASSERT_EQ(RunProgram(arguments, nullptr, output.string().c_str()), 0) << ReadText(output);
        const std::string trace = ReadText(folder / "trace.txt");
        ASSERT_EQ(FramesOf(trace, " trigger ResumeButtonPressed").size(), 1u) << trace;

        for (const auto& shot : shots)
        {
            Frame frame;
            ASSERT_TRUE(Plinth::Linux::ReadPngRGBA((folder / (std::string(shot.name) + ".png")).string(), frame.rgba,
                                                   frame.width, frame.height))
                << shot.name;
            EXPECT_EQ(Compare(frame, std::string("resume_countdown_") + shot.name + "_" + layout.name), "")
                << shot.name;
        }
        if (!HasFailure())
            fs::remove_all(folder);
    }
}
} // namespace
