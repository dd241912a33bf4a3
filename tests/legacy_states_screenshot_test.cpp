// Runs the built program headless with --legacy-state at each of the three display sizes and holds
// the frames it saves against golden images: the older end screen after a run of 0 m (its award
// popping in, then settled), the older credits rising and the statistics rising. The program
// enters each state as the main menu does, once the menu has shown.
// PLINTH_UPDATE_GOLDENS=1 rewrites the golden images from the frames of the run.

#include "engine/platform/linux/frame_capture.h"
#include "tests/golden_frame.h"
#include "tests/run_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
struct Shot
{
    int frame;
    const char* name;
};

void RunState(const char* state, const std::vector<Shot>& shots)
{
    const char* layouts[] = {"480x320", "568x320", "1024x768"};
    for (const char* layout : layouts)
    {
        SCOPED_TRACE(layout);
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() /
            ("grave_runner_legacy_" + std::string(state) + "_" + std::to_string(getpid()) + "_" + layout);
        std::filesystem::create_directories(folder);
        std::vector<std::string> arguments = {GRAVE_RUNNER_PROGRAM, "--headless", "--no-menu-lessons", "--layout", layout,
                                              "--legacy-state", state, "--frames", "300", "--frame-interval",
                                              "0.016666", "--documents", (folder / "documents").string(),
                                              "--caches", (folder / "caches").string()};
        for (const Shot& shot : shots)
        {
            arguments.push_back("--save-frame");
            arguments.push_back(std::to_string(shot.frame) + ":" + (folder / (std::string(shot.name) + ".png")).string());
        }
        const std::string output = (folder / "output.txt").string();
        ASSERT_EQ(RunProgram(arguments, nullptr, output.c_str()), 0);
        std::ifstream in(output);
        std::stringstream log;
        log << in.rdbuf();
        EXPECT_EQ(log.str().find("Legacy screens: cannot read"), std::string::npos) << log.str();
        for (const Shot& shot : shots)
        {
            Frame frame;
            ASSERT_TRUE(Plinth::Linux::ReadPngRGBA((folder / (std::string(shot.name) + ".png")).string(), frame.rgba,
                                                   frame.width, frame.height))
                << shot.name;
            EXPECT_EQ(Compare(frame, std::string("legacy_") + shot.name + "_" + layout), "") << shot.name;
        }
        std::filesystem::remove_all(folder);
    }
}

// The menu shows at frame 180 or so and its fade to the state takes two frames.
TEST(LegacyStates, TheEndScreenAfterARunOfNoMetresWithItsAwardPoppingAndSettled)
{
    RunState("3", {{200, "end_screen_award_popping"}, {260, "end_screen"}});
}

TEST(LegacyStates, TheCreditsRising)
{
    RunState("4", {{290, "credits"}});
}

TEST(LegacyStates, TheStatisticsRising)
{
    RunState("5", {{290, "statistics"}});
}
} // namespace
