// Runs the built program headless on the older end screen, taps its Facebook button and answers the
// feed dialog's confirmation: a post goes to the loopback social peer's feed dialog with the end
// screen's link and picture, and the button shows its posted picture; a cancelled dialog sends
// nothing and releases the button.

#include "engine/platform/linux/frame_capture.h"
#include "tests/peers/social_peer.h"
#include "tests/program_bundle.h"
#include "tests/run_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// The Facebook button at 480 x 320, in pixels.
constexpr int c_left = 236;
// The square spans x 236 to 265 and y 138 to 167. The timeline's touch at 0.523, 0.475 of a 480 x
// 320 display lands at about 251, 152, near its middle, so moving the button means changing both.
constexpr int c_top = 138;
constexpr int c_side = 30;

// Crops the button out of a saved frame as RGBA bytes. A picture of another size gives an empty
// result, which the tests rule out before they compare.
std::vector<uint8_t> ButtonPixels(const std::filesystem::path& png)
{
    std::vector<uint8_t> rgba;
    int width = 0;
    int height = 0;
    EXPECT_TRUE(Plinth::Linux::ReadPngRGBA(png.string(), rgba, width, height)) << png;
    std::vector<uint8_t> button;
    if (width != 480 || height != 320)
        return button;
    // Each pass copies one row of 30 pixels, 120 bytes. The first row starts at byte (138 * 480 +
    // 236) * 4 = 265904, and 30 rows make 3600 bytes.
    for (int y = c_top; y < c_top + c_side; ++y)
        button.insert(button.end(), rgba.begin() + (y * width + c_left) * 4,
                      rgba.begin() + (y * width + c_left + c_side) * 4);
    return button;
}

struct Outcome
{
    std::vector<Peers::SocialSeenCall> calls;
    std::vector<uint8_t> before;
    std::vector<uint8_t> after;
    std::string output;
};

// Runs the program once against a fresh peer and gathers what the tests compare. The argument is
// written to the timeline as the dialog's answer: 1 posts, 0 cancels.
Outcome TapAndAnswer(int button)
{
    // The process id and the answer keep concurrent runs and the two tests out of each other's
    // folders.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("grave_runner_facebook_" + std::to_string(getpid()) + "_" +
                                          std::to_string(button));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // The peer has to exist before the provider file is written, since its address goes into that
    // file.
    Peers::SocialPeer peer;
    const std::filesystem::path bundle = Testing::LinkedContent(GRAVE_RUNNER_CONTENT_DIR, folder / "bundle");
    std::ofstream(bundle / "xml/Services/Provider_Facebook.xml", std::ios::trunc)
        << "<provider><facebookAppId value=\"sandbox\"/><graphBaseUrl value=\"" << peer.BaseUrl()
        << "\"/><dialogBaseUrl value=\"" << peer.BaseUrl() << "\"/></provider>";
    // The menu shows at frame 180 or so; the end screen has settled by frame 260.
    std::ofstream(folder / "timeline.txt") << "270 touch down 0 0.523 0.475\n"
                                              "273 touch up 0\n"
                                              "300 dialog-answer "
                                           << button << "\n";
    // The first frame is saved at 260, before the touch at 270, and the second at 395, after the
    // answer at 300 and within the 400 frames run.
    const std::vector<std::string> arguments = {
        GRAVE_RUNNER_PROGRAM, "--headless", "--no-menu-lessons", "--layout", "480x320", "--legacy-state", "3",
        "--frames", "400", "--frame-interval", "0.016666", "--bundle", bundle.string(), "--documents",
        (folder / "documents").string(), "--caches", (folder / "caches").string(), "--timeline",
        (folder / "timeline.txt").string(), "--save-frame", "260:" + (folder / "before.png").string(),
        "--save-frame", "395:" + (folder / "after.png").string()};
    const std::string output = (folder / "output.txt").string();
    Outcome outcome;
    // A failed run is recorded without returning, so the output is still read for the failure
    // message.
    EXPECT_EQ(RunProgram(arguments, nullptr, output.c_str()), 0);
    std::ifstream in(output);
    outcome.output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Everything is read into the outcome before the folder is removed.
    outcome.calls = peer.Calls();
    outcome.before = ButtonPixels(folder / "before.png");
    outcome.after = ButtonPixels(folder / "after.png");
    peer.Stop();
    std::filesystem::remove_all(folder);
    return outcome;
}

TEST(LegacyEndScreenFacebook, APostGoesThroughTheFeedDialogAndTicksTheButton)
{
    const Outcome outcome = TapAndAnswer(1);
    // Stops here unless there is exactly one call, as the next line indexes it.
    ASSERT_EQ(outcome.calls.size(), 1u) << outcome.output;
    const std::string& path = outcome.calls[0].m_path;
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(path.rfind("/dialog/feed?app_id=sandbox&", 0), 0u) << path;
    EXPECT_NE(path.find("&name=Grave%20Runner"), std::string::npos) << path;
    EXPECT_NE(path.find("&link=https%3A%2F%2F"), std::string::npos) << path;
    ASSERT_FALSE(outcome.before.empty());
    EXPECT_NE(outcome.after, outcome.before) << "the button shows its posted picture";
}

TEST(LegacyEndScreenFacebook, ACancelledDialogSendsNothingAndReleasesTheButton)
{
    const Outcome outcome = TapAndAnswer(0);
    EXPECT_TRUE(outcome.calls.empty());
    // Two empty crops would compare equal and hide a missing button.
    ASSERT_FALSE(outcome.before.empty());
    EXPECT_EQ(outcome.after, outcome.before) << "the button is up again, as before the tap";
}
} // namespace
