// The program's menu with its leaderboard screen opened and closed again and again headless: each
// visit taps the screen's rows, its toggle, its paging and its platform buttons at random, then
// closes it. Each seed's soak must open and close the screen on every visit, switch boards, log no
// failure of the screen, and peak where a shorter soak of the same seed peaks once warmed up: a
// visit that leaks (rows, bindings, listeners) grows with the visits.

#include "tests/run_program.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
namespace fs = std::filesystem;

constexpr int c_frames = 3000;
constexpr int c_warmFrames = 1000;
constexpr int c_visit = 120;
constexpr long c_growthLimitKilobytes = 16 * 1024;

size_t Count(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// At 568 x 320 the workspace maps one to one from the top left; the menu's leaderboard button is
// anchored to the bottom right.
std::string RandomTimeline(uint32_t seed, size_t& visits)
{
    visits = 0;
    std::mt19937 random(seed);
    std::vector<std::pair<int, std::string>> lines;
    const auto tap = [&lines](int frame, float x, float y)
    {
        char at[48];
        std::snprintf(at, sizeof(at), " touch down 0 %.4f %.4f", x / 568.0f, y / 320.0f);
        lines.emplace_back(frame, at);
        lines.emplace_back(frame + 2, " touch up 0");
    };
    tap(250, 150, 160);
    // The screen's rows (six in sight), the toggle, "more" and the two platform buttons.
    const std::pair<float, float> targets[] = {{150, 80},  {150, 116}, {150, 152}, {150, 188}, {150, 224},
                                               {150, 260}, {340, 206}, {426, 206}, {340, 256}, {426, 256}};
    for (int start = 320; start + c_visit < c_frames; start += c_visit)
    {
        ++visits;
        tap(start, 478, 286);
        for (int frame = start + 20; frame < start + c_visit - 30; frame += 8 + static_cast<int>(random() % 10))
        {
            const auto& target = targets[random() % std::size(targets)];
            tap(frame, target.first, target.second);
        }
        tap(start + c_visit - 15, 446, 34);
    }
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::ostringstream text;
    for (const auto& line : lines)
        text << line.first << line.second << "\n";
    return text.str();
}

class LeaderboardSoak : public ::testing::TestWithParam<uint32_t>
{
};

TEST_P(LeaderboardSoak, VisitsToTheBoardsOpenCloseAndHoldTheirSize)
{
    const uint32_t seed = GetParam();
    const fs::path folder = fs::temp_directory_path() /
                            ("grave_runner_leaderboard_soak_" + std::to_string(getpid()) + "_" + std::to_string(seed));
    fs::create_directories(folder);
    size_t visits = 0;
    std::ofstream(folder / "timeline.txt") << RandomTimeline(seed, visits);
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string options = std::string(sanitizer != nullptr ? sanitizer : "") +
                                ":quarantine_size_mb=1:thread_local_quarantine_size_kb=64";
    setenv("ASAN_OPTIONS", options.c_str(), 1);

    long peak[2] = {0, 0};
    std::string log;
    const int frames[2] = {c_warmFrames, c_frames};
    for (int run = 0; run < 2; ++run)
    {
        fs::remove_all(folder / "documents");
        fs::remove_all(folder / "caches");
        const fs::path output = folder / "output.txt";
        ASSERT_EQ(RunProgram({GRAVE_RUNNER_PROGRAM, "--headless", "--layout", "568x320", "--frames",
                              std::to_string(frames[run]), "--frame-interval", "0.016666", "--timeline",
                              (folder / "timeline.txt").string(), "--screen-trace", (folder / "trace.txt").string(),
                              "--documents", (folder / "documents").string(),
                              "--caches", (folder / "caches").string()},
                             &peak[run], output.string().c_str()),
                  0);
        std::ifstream in(output);
        std::stringstream text;
        text << in.rdbuf();
        log = text.str();
    }
    std::ifstream in(folder / "trace.txt");
    std::stringstream trace;
    trace << in.rdbuf();
    EXPECT_GE(visits, 20u);
    EXPECT_EQ(Count(trace.str(), " show Leaderboards\n"), visits) << trace.str();
    EXPECT_EQ(Count(trace.str(), " remove Leaderboards\n"), visits);
    EXPECT_GE(Count(trace.str(), " trigger ToggleLeaderboards\n"), 2u);
    EXPECT_GE(Count(trace.str(), " trigger ShowMedalTally\n"), 2u);
    EXPECT_EQ(Count(log, "does not load"), 0u) << log;
    EXPECT_LE(peak[1] - peak[0], c_growthLimitKilobytes) << "peak " << peak[0] << " kB after " << c_warmFrames
                                                         << " frames, " << peak[1] << " kB after " << c_frames;
    if (!HasFailure())
        fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Seeds, LeaderboardSoak, ::testing::Values(11u, 4242u));
} // namespace
