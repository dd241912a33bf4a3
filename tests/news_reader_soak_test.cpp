// The news reader opened from the settings round and round headless, with a player's random taps on
// its arrows, its link and its board between, then closed and the settings left. Each seed's soak
// must show and remove the reader every round and peak where a shorter soak of the same seed peaks:
// a visit that leaks (screens, bindings, callbacks) grows with the visits.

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

constexpr int c_frames = 2400;
constexpr int c_warmFrames = 900;
constexpr int c_round = 120;
constexpr long c_growthLimitKilobytes = 16 * 1024;

size_t Count(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// At 480 x 320 the workspace maps one to one from the top left.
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
    // The reader's arrows, its link and a point of its board.
    const char* const inside[] = {"0.175 0.494", "0.825 0.494", "0.5 0.731", "0.5 0.35"};
    tap(250, "0.3125 0.5");
    for (int start = 300; start + c_round < c_frames; start += c_round)
    {
        ++rounds;
        tap(start, "0.929 0.894");
        tap(start + 40, "0.5 0.881");
        for (int frame = start + 52; frame < start + 76; frame += 6 + static_cast<int>(random() % 4))
            tap(frame, inside[random() % 4]);
        tap(start + 80, "0.846 0.131");
        tap(start + 100, "0.95 0.0688");
    }
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::ostringstream text;
    for (const auto& line : lines)
        text << line.first << line.second << "\n";
    return text.str();
}

class NewsReaderSoak : public ::testing::TestWithParam<uint32_t>
{
};

TEST_P(NewsReaderSoak, TheReaderOpensAndClosesEveryRoundAndHoldsItsSize)
{
    const uint32_t seed = GetParam();
    const fs::path folder =
        fs::temp_directory_path() / ("grave_runner_news_soak_" + std::to_string(getpid()) + "_" + std::to_string(seed));
    fs::create_directories(folder);
    size_t rounds = 0;
    std::ofstream(folder / "timeline.txt") << RandomTimeline(seed, rounds);
    // The address sanitizer's quarantine would grow the peak however steady the program is.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string options = std::string(sanitizer != nullptr ? sanitizer : "") +
                                ":quarantine_size_mb=1:thread_local_quarantine_size_kb=64";
    setenv("ASAN_OPTIONS", options.c_str(), 1);

    long peak[2] = {0, 0};
    std::string trace;
    const int frames[2] = {c_warmFrames, c_frames};
    for (int run = 0; run < 2; ++run)
    {
        fs::remove_all(folder / "documents");
        fs::remove_all(folder / "caches");
        ASSERT_EQ(RunProgram({GRAVE_RUNNER_PROGRAM, "--headless", "--layout", "480x320", "--frames",
                              std::to_string(frames[run]), "--frame-interval", "0.016666", "--timeline",
                              (folder / "timeline.txt").string(), "--screen-trace", (folder / "trace.txt").string(),
                              "--documents", (folder / "documents").string(), "--caches", (folder / "caches").string()},
                             &peak[run], (folder / "output.txt").string().c_str()),
                  0);
        std::ifstream in(folder / "trace.txt");
        std::stringstream text;
        text << in.rdbuf();
        trace = text.str();
    }
    EXPECT_GE(rounds, 15u);
    EXPECT_EQ(Count(trace, " show News\n"), rounds) << trace;
    EXPECT_EQ(Count(trace, " remove News\n"), rounds) << trace;
    EXPECT_EQ(Count(trace, " remove SettingsScreen\n"), rounds) << trace;
    EXPECT_LE(peak[1] - peak[0], c_growthLimitKilobytes) << "peak " << peak[0] << " kB after " << c_warmFrames
                                                         << " frames, " << peak[1] << " kB after " << c_frames;
    if (!HasFailure())
        fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Seeds, NewsReaderSoak, ::testing::Values(11u, 4242u));
} // namespace
