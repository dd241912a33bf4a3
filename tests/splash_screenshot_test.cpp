// Runs the built program headless with its start-up splash at each of the three display sizes and
// holds the frames it saves against golden images: the first card held, the background half way
// through its blend to the second card, the second card fading in with the loading dots and held.
// Both cards load from the content.
// PLINTH_UPDATE_GOLDENS=1 rewrites the golden images from the frames of the run.

#include "engine/platform/linux/frame_capture.h"
#include "tests/golden_frame.h"
#include "tests/run_program.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
TEST(Splash, TheCardsAndTheBlendAtEachDisplaySize)
{
    // At 16 ms a step the first card is held to frame 62 and gone by 78, the blend runs to 94, the
    // second card fades in to 110 and is held to 173.
    struct Shot
    {
        int frame;
        const char* name;
    };
    const Shot shots[] = {{30, "card_b"}, {86, "blend"}, {104, "card_a_fading_in"}, {140, "card_a"}};
    const char* layouts[] = {"480x320", "568x320", "1024x768"};

    for (const char* layout : layouts)
    {
        SCOPED_TRACE(layout);
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() /
            ("grave_runner_splash_" + std::to_string(getpid()) + "_" + layout);
        std::filesystem::create_directories(folder);
        std::vector<std::string> arguments = {GRAVE_RUNNER_PROGRAM,
                                              "--splash",
                                              "--headless",
                                              "--layout",
                                              layout,
                                              "--frames",
                                              "200",
                                              "--frame-interval",
                                              "0.016666",
                                              "--documents",
                                              (folder / "documents").string(),
                                              "--caches",
                                              (folder / "caches").string()};
        for (const Shot& shot : shots)
        {
            arguments.push_back("--save-frame");
            arguments.push_back(std::to_string(shot.frame) + ":" +
                                (folder / (std::string(shot.name) + ".png")).string());
        }
        const std::string output = (folder / "output.txt").string();
        ASSERT_EQ(RunProgram(arguments, nullptr, output.c_str()), 0);
        std::ifstream in(output);
        std::stringstream log;
        log << in.rdbuf();
        EXPECT_EQ(log.str().find("does not load"), std::string::npos) << "both cards are in the content\n"
                                                                      << log.str();

        const auto load = [&folder](const std::string& file, Frame& frame) {
            return Plinth::Linux::ReadPngRGBA((folder / file).string(), frame.rgba, frame.width,
                                              frame.height);
        };
        for (const Shot& shot : shots)
        {
            Frame frame;
            ASSERT_TRUE(load(std::string(shot.name) + ".png", frame)) << shot.name;
            EXPECT_EQ(Compare(frame, std::string("splash_") + shot.name + "_" + layout), "") << shot.name;
        }
        std::filesystem::remove_all(folder);
    }
}
} // namespace
