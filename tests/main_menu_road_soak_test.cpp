// The program's road played round and round headless: the title tapped, then again and again the
// classic play screen opened, play pressed and the run played with a player's random taps until the
// hero dies, about half the runs paused from their button and resumed through the countdown; the
// end screen's "COLLECT" then returns the run to the menu; a player past the first events is offered
// a revive at each death, which half the rounds take. Each seed's soak must keep
// going through its frames, keep coming back to the menu and starting runs, and peak where a
// shorter soak of the same seed peaks once warmed up: a menu visit that leaks (actors, screens,
// bindings) grows with the visits.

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

// Frames of the long soak and of the short one it is held against.
constexpr int c_frames = 3600;
constexpr int c_warmFrames = 1200;
// One round: the badge, play a little later, then the run's taps. A paused round is longer by the
// pause and the resume's countdown. The player's taps stop this long before a round's end: with
// his three hearts the hero can outrun a round, so a run still going by then is paused and quit.
constexpr int c_round = 360;
constexpr int c_pausedRound = 600;
constexpr int c_untapped = 200;

// At 568 x 320 the workspace sits in the middle, 44 points from either edge. The timeline's lines
// go in frame order; a tap's finger lifts before the next tap of that finger comes down.
std::string RandomTimeline(uint32_t seed, size_t& rounds, bool revives = false)
{
    rounds = 0;
    std::mt19937 random(seed);
    SoakTimeline timeline;
    const auto tap = [&timeline](int frame, int finger, const std::string& at, int held)
    { timeline.Tap(frame, at, finger, held); };
    tap(250, 0, "0.26 0.5", 2);
    for (int start = 300;;)
    {
        const bool paused = random() % 2 == 0;
        const int length = paused ? c_pausedRound : c_round;
        if (start + length >= c_frames)
            break;
        ++rounds;
        tap(start, 0, "0.7465 0.469", 2);
        tap(start + 40, 0, "0.5000 0.734", 2);
        int playFrom = start + 80;
        const int playTo = start + length - c_untapped;
        if (paused)
        {
            // The in-game pause button, top right, then RESUME on the pause menu; the run goes on
            // once the countdown is over.
            tap(start + 90, 0, "0.9577 0.0688", 2);
            tap(start + 130, 0, "0.3521 0.5188", 2);
            playFrom = start + 320;
        }
        // REVIVE, for a player offered one, between the pause's taps and the collecting ones; on a
        // run still going they fall on its middle, which steers nothing. A revived run goes on into
        // the next round, whose pause and QUIT end it.
        if (revives && random() % 2 == 0)
        {
            tap(playTo + 25, 0, "0.5000 0.5625", 2);
            tap(playTo + 50, 0, "0.5000 0.5625", 2);
        }
        // The pause button and QUIT, for a run the hero is still alive in.
        tap(playTo + 10, 0, "0.9577 0.0688", 2);
        tap(playTo + 40, 0, "0.6479 0.516", 2);
        // The end screen's "COLLECT", for a run that has died by then: its coins roll in and the
        // run returns to the menu.
        for (int at = start + length - 140; at < start + length - 10; at += 45)
            tap(at, 0, "0.5000 0.844", 2);
        for (int frame = playFrom + static_cast<int>(random() % 20); frame < playTo;)
        {
            const int held = 3 + static_cast<int>(random() % 6);
            tap(frame, 1, random() % 2 == 0 ? "0.16 0.5" : "0.83 0.5", held);
            frame += held + 3 + static_cast<int>(random() % 28);
        }
        start += length;
    }
    return timeline.Text();
}

class MainMenuRoadSoak : public ::testing::TestWithParam<uint32_t>
{
};

TEST_P(MainMenuRoadSoak, RoundsThroughTheMenuKeepGoingAndHoldTheirSize)
{
    const uint32_t seed = GetParam();
    const fs::path folder = SoakFolder("grave_runner_road_soak", seed);
    size_t rounds = 0;
    std::ofstream(folder / "timeline.txt") << RandomTimeline(seed, rounds);
    KeepSanitizerQuarantineSmall();

    const SoakRuns soak = RunSoak(folder, "568x320", c_warmFrames, c_frames);
    ASSERT_EQ(soak.status, 0);
    const std::string& log = soak.log;
    // Most rounds start a run and come back to the menu.
    const size_t runs = Count(log, "grave-runner: state 1 entered");
    const size_t visits = Count(log, "grave-runner: state 2 entered");
    EXPECT_GE(rounds, 6u);
    EXPECT_GE(runs * 3, rounds * 2) << runs << " runs in " << rounds << " rounds\n" << log;
    EXPECT_GE(visits, runs) << log;
    // And some of the runs were paused and resumed.
    const std::string& trace = soak.trace;
    EXPECT_GE(Count(trace, " show Pause\n"), 2u);
    EXPECT_GE(Count(trace, " trigger ResumeButtonPressed\n"), 2u);
    // The tutorial's screen and steps load whole, and no round asks it for a step it lacks or
    // leaves a lesson dangling.
    EXPECT_EQ(Count(log, "Tutorial: "), 0u) << log;
    EXPECT_EQ(Count(log, "the screen Tutorial does not load"), 0u) << log;
    EXPECT_TRUE(SizeHolds(soak));
    if (!HasFailure())
        fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Seeds, MainMenuRoadSoak, ::testing::Values(7u, 1234u));

// The same rounds for a player past the first events, whom each death offers a revive, with gems
// enough for many: about half the rounds answer it with REVIVE and play the revived run on.
class RevivingRoadSoak : public ::testing::TestWithParam<uint32_t>
{
};

TEST_P(RevivingRoadSoak, RevivedRunsKeepGoingAndHoldTheirSize)
{
    const uint32_t seed = GetParam();
    const fs::path folder = SoakFolder("grave_runner_revive_soak", seed);
    size_t rounds = 0;
    std::ofstream(folder / "timeline.txt") << RandomTimeline(seed, rounds, true);
    std::ofstream(folder / "profile.json")
        << R"({"attributes": {"characterIndex": 0}, "balances": {"coins": 0, "gems": 100000, "energy": 6000},)"
           R"( "inventory": {"Shotgun": 1}, "highestUnlockedLevel": 2})";
    KeepSanitizerQuarantineSmall();

    const SoakRuns soak =
        RunSoak(folder, "568x320", c_warmFrames, c_frames, false, {"--run-profile", (folder / "profile.json").string()});
    ASSERT_EQ(soak.status, 0);
    const std::string& log = soak.log;
    const size_t runs = Count(log, "grave-runner: state 1 entered");
    EXPECT_GE(runs * 3, rounds * 2) << runs << " runs in " << rounds << " rounds\n" << log;
    EXPECT_GE(Count(log, "grave-runner: state 2 entered"), runs) << log;
    // Deaths were offered revives, and some were taken and played on.
    const std::string& trace = soak.trace;
    EXPECT_GE(Count(trace, " trigger StartReviveTimer\n"), 2u) << trace;
    EXPECT_GE(Count(trace, " trigger YesButtonPressed\n"), 2u) << trace;
    EXPECT_EQ(Count(trace, " trigger NotEnoughGems\n"), 0u) << trace;
    EXPECT_TRUE(SizeHolds(soak));
    if (!HasFailure())
        fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RevivingRoadSoak, ::testing::Values(11u));
} // namespace
