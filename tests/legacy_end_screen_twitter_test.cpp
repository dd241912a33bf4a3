// Runs the built program headless on the older end screen, taps its Twitter button and answers the
// tweet sheet's dialog: a post is recorded in the sandbox's posts with the end screen's message and
// link, and the button shows its posted picture; a cancelled sheet is recorded as not completed and
// the button is released.

#include "engine/platform/kits/views/views_test_support.h"
#include "engine/platform/linux/frame_capture.h"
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
// The Twitter button at 480 x 320, in pixels.
constexpr int c_left = 272;
constexpr int c_top = 138;
constexpr int c_side = 30;

std::vector<uint8_t> ButtonPixels(const std::filesystem::path& png)
{
    std::vector<uint8_t> rgba;
    int width = 0;
    int height = 0;
    EXPECT_TRUE(Plinth::Linux::ReadPngRGBA(png.string(), rgba, width, height)) << png;
    std::vector<uint8_t> button;
    if (width != 480 || height != 320)
        return button;
    for (int y = c_top; y < c_top + c_side; ++y)
        button.insert(button.end(), rgba.begin() + (y * width + c_left) * 4,
                      rgba.begin() + (y * width + c_left + c_side) * 4);
    return button;
}

struct Outcome
{
    std::vector<Json::Value> posts;
    std::vector<uint8_t> before;
    std::vector<uint8_t> after;
};

Outcome TapAndAnswer(int button)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("grave_runner_twitter_" + std::to_string(getpid()) + "_" +
                                          std::to_string(button));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // The menu shows at frame 180 or so; the end screen has settled by frame 260.
    std::ofstream(folder / "timeline.txt") << "270 touch down 0 0.598 0.475\n"
                                              "273 touch up 0\n"
                                              "300 dialog-answer "
                                           << button << "\n";
    const std::vector<std::string> arguments = {
        GRAVE_RUNNER_PROGRAM, "--headless", "--no-menu-lessons", "--layout", "480x320", "--legacy-state", "3",
        "--frames", "340", "--frame-interval", "0.016666", "--documents", (folder / "documents").string(),
        "--caches", (folder / "caches").string(), "--timeline", (folder / "timeline.txt").string(),
        "--save-frame", "260:" + (folder / "before.png").string(),
        "--save-frame", "335:" + (folder / "after.png").string()};
    const std::string output = (folder / "output.txt").string();
    Outcome outcome;
    EXPECT_EQ(RunProgram(arguments, nullptr, output.c_str()), 0);
    outcome.posts = Plinth::Testing::ViewsSandboxScope::ReadPostLines(folder / "caches" / "sandbox" / "social" /
                                                                     "posts.jsonl");
    outcome.before = ButtonPixels(folder / "before.png");
    outcome.after = ButtonPixels(folder / "after.png");
    std::filesystem::remove_all(folder);
    return outcome;
}

TEST(LegacyEndScreenTwitter, APostedTweetIsRecordedAndTicksTheButton)
{
    const Outcome outcome = TapAndAnswer(1);
    ASSERT_EQ(outcome.posts.size(), 1u);
    EXPECT_EQ(outcome.posts[0]["kind"].asString(), "tweet");
    EXPECT_TRUE(outcome.posts[0]["completed"].asBool());
    const std::string text = outcome.posts[0]["text"].asString();
    EXPECT_NE(text.find("Grave Runner"), std::string::npos) << text;
    EXPECT_NE(text.find("! https://"), std::string::npos) << "the message, one space, the link: " << text;
    ASSERT_FALSE(outcome.before.empty());
    EXPECT_NE(outcome.after, outcome.before) << "the button shows its posted picture";
}

TEST(LegacyEndScreenTwitter, ACancelledTweetIsRecordedAndReleasesTheButton)
{
    const Outcome outcome = TapAndAnswer(0);
    ASSERT_EQ(outcome.posts.size(), 1u);
    EXPECT_FALSE(outcome.posts[0]["completed"].asBool());
    ASSERT_FALSE(outcome.before.empty());
    EXPECT_EQ(outcome.after, outcome.before) << "the button is up again, as before the tap";
}
} // namespace
