// The news reader opened from the settings round and round headless, with a player's random taps on
// its arrows, its link and its board between, then closed and the settings left. Each seed's soak
// must show and remove the reader every round and peak where a shorter soak of the same seed peaks:
// a visit that leaks (screens, bindings, callbacks) grows with the visits.

#include "tests/menu_soak_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace
{
namespace fs = std::filesystem;

constexpr int c_frames = 2400;
constexpr int c_warmFrames = 900;
constexpr int c_round = 120;

// At 480 x 320 the workspace maps one to one from the top left.
std::string RandomTimeline(uint32_t seed, size_t& rounds)
{
    rounds = 0;
    std::mt19937 random(seed);
    SoakTimeline timeline;
    const auto tap = [&timeline](int frame, const std::string& at) { timeline.Tap(frame, at); };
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
    return timeline.Text();
}

class NewsReaderSoak : public ::testing::TestWithParam<uint32_t>
{
};

TEST_P(NewsReaderSoak, TheReaderOpensAndClosesEveryRoundAndHoldsItsSize)
{
    const uint32_t seed = GetParam();
    const fs::path folder = SoakFolder("grave_runner_news_soak", seed);
    size_t rounds = 0;
    std::ofstream(folder / "timeline.txt") << RandomTimeline(seed, rounds);
    KeepSanitizerQuarantineSmall();

    const SoakRuns soak = RunSoak(folder, "480x320", c_warmFrames, c_frames);
    ASSERT_EQ(soak.status, 0);
    const std::string& trace = soak.trace;
    EXPECT_GE(rounds, 15u);
    EXPECT_EQ(Count(trace, " show News\n"), rounds) << trace;
    EXPECT_EQ(Count(trace, " remove News\n"), rounds) << trace;
    EXPECT_EQ(Count(trace, " remove SettingsScreen\n"), rounds) << trace;
    EXPECT_TRUE(SizeHolds(soak));
    if (!HasFailure())
        fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Seeds, NewsReaderSoak, ::testing::Values(11u, 4242u));
} // namespace
