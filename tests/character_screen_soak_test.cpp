// The character screen opened from the menu's hero button again and again, headless, with a
// player's random taps on its buttons (stats, swap, the selection arrows and page, level-up, buy,
// restore) before leaving through the exit, which first closes a stats table left open. Each seed's
// soak must keep coming back to the menu, reopen the screen every round, and peak where a shorter
// soak of the same seed peaks once warmed up.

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

constexpr int c_frames = 2700;
constexpr int c_warmFrames = 900;
constexpr int c_round = 220;
constexpr long c_growthLimitKilobytes = 16 * 1024;

size_t Count(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// A point of the 480 x 320 workspace at 568 x 320, where it maps one to one from the top left.
std::string At(int x, int y)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f %.4f", x / 568.0, y / 320.0);
    return text;
}

std::string RandomTimeline(uint32_t seed, size_t& rounds)
{
    rounds = 0;
    std::mt19937 random(seed);
    std::vector<std::pair<int, std::string>> lines;
    const auto tap = [&lines](int frame, const std::string& at)
    {
        lines.emplace_back(frame, " touch down 0 " + at);
        lines.emplace_back(frame + 2, " touch up 0");
    };
    // The screen's buttons: the four stats, swap, the arrows, the page, level-up, buy and restore.
    const std::pair<int, int> targets[] = {{383, 58},  {383, 88}, {383, 118}, {383, 148}, {228, 250}, {23, 92},
                                           {153, 92},  {88, 92},  {383, 212}, {228, 212}, {85, 293}};
    tap(250, At(150, 160));
    for (int start = 300; start + c_round < c_frames; start += c_round)
    {
        ++rounds;
        // The hero button, bottom left.
        tap(start, At(34, 286));
        int frame = start + 30;
        const int presses = 3 + static_cast<int>(random() % 4);
        for (int i = 0; i < presses; ++i)
        {
            const auto& [x, y] = targets[random() % std::size(targets)];
            tap(frame, At(x, y));
            frame += 12 + static_cast<int>(random() % 14);
        }
        // Exit: the first press may only close the stats table.
        tap(start + c_round - 70, At(446, 290));
        tap(start + c_round - 40, At(446, 290));
    }
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::ostringstream text;
    for (const auto& line : lines)
        text << line.first << line.second << "\n";
    return text.str();
}

class CharacterScreenSoak : public ::testing::TestWithParam<uint32_t>
{
};

TEST_P(CharacterScreenSoak, VisitsKeepComingBackAndHoldTheirSize)
{
    const uint32_t seed = GetParam();
    const fs::path folder = fs::temp_directory_path() /
                            ("grave_runner_character_soak_" + std::to_string(getpid()) + "_" + std::to_string(seed));
    fs::create_directories(folder);
    size_t rounds = 0;
    std::ofstream(folder / "timeline.txt") << RandomTimeline(seed, rounds);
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
                              "--documents", (folder / "documents").string(), "--caches", (folder / "caches").string()},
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
    // Every round opens the screen and leaves it again.
    EXPECT_GE(rounds, 10u);
    EXPECT_EQ(Count(trace.str(), " show RufusScreen\n"), rounds) << trace.str();
    EXPECT_EQ(Count(trace.str(), " remove RufusScreen\n"), rounds) << trace.str();
    EXPECT_GE(Count(trace.str(), " trigger Stat"), 1u);
    // Nothing is bought or levelled without coins or a store.
    EXPECT_EQ(Count(log, "RufusScreen: the purchase"), 0u) << log;
    EXPECT_EQ(Count(log, "Tutorial: "), 0u) << log;
    EXPECT_LE(peak[1] - peak[0], c_growthLimitKilobytes) << "peak " << peak[0] << " kB after " << c_warmFrames
                                                         << " frames, " << peak[1] << " kB after " << c_frames;
    if (!HasFailure())
        fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Seeds, CharacterScreenSoak, ::testing::Values(11u, 4242u));
} // namespace
