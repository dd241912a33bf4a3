// The scripted classic run at the largest layout, 1024x768, where a world unit takes 2.4 pixels:
// the frame of its first jump against a golden image, and the hero's outline in that frame, which
// must meet the sky as a sharp edge rather than the blur of art magnified past its pixels. The
// moment is the classic run's "jump" (tests/testdata/classic_run/frames.txt), when the hero is in
// the air against the sky. PLINTH_UPDATE_GOLDENS=1 rewrites the golden from the run;
// scripts/record_demo_run.sh does that with the classic run's.

#include "engine/platform/linux/frame_capture.h"
#include "tests/run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

fs::path TestData(const char* folder)
{
    const std::string source = __FILE__;
    return fs::path(source.substr(0, source.rfind('/'))) / "testdata" / folder;
}

bool Updating()
{
    const char* update = std::getenv("PLINTH_UPDATE_GOLDENS");
    return update != nullptr && std::string(update) == "1";
}

// The host frame of the named moment in frames.txt ("name frame" lines), or -1.
long MomentOf(const std::string& name)
{
    std::ifstream in(TestData("classic_run") / "frames.txt");
    for (std::string line; std::getline(in, line);)
    {
        std::istringstream words(line);
        std::string word;
        long frame = -1;
        if (words >> word >> frame && word == name)
            return frame;
    }
    return -1;
}

struct Rgb
{
    int r, g, b;
};

// The hero's outline and skin, as scripts/hero_art.py draws them.
constexpr Rgb c_outline = {0x26, 0x30, 0x4D};
constexpr Rgb c_skin = {0xF2, 0xC3, 0x9B};

struct Frame
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    Rgb At(int x, int y) const
    {
        const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
        return {p[0], p[1], p[2]};
    }
};

int Distance(const Rgb& a, const Rgb& b)
{
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

class LargeLayoutRun : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_moment = MomentOf("jump");
        if (s_moment < 0)
            return;
        s_folder = fs::temp_directory_path() / ("grave_runner_large_layout_" + std::to_string(getpid()));
        fs::remove_all(s_folder);
        fs::create_directories(s_folder);
        const fs::path data = TestData("classic_run");
        const std::vector<std::string> arguments = {GRAVE_RUNNER_PROGRAM,
                                                    "--headless",
                                                    "--classic-run",
                                                    "--layout",
                                                    "1024x768",
                                                    "--frames",
                                                    std::to_string(s_moment + 1),
                                                    "--run-profile",
                                                    (data / "profile.json").string(),
                                                    "--run-touches",
                                                    (data / "touches.txt").string(),
                                                    "--documents",
                                                    (s_folder / "documents").string(),
                                                    "--caches",
                                                    (s_folder / "caches").string(),
                                                    "--save-frame",
                                                    std::to_string(s_moment) + ":" +
                                                        (s_folder / "jump.png").string()};
        s_status = RunProgram(arguments, nullptr, (s_folder / "output.txt").c_str());
        s_read = Plinth::Linux::ReadPngRGBA((s_folder / "jump.png").string(), s_frame.rgba, s_frame.width,
                                            s_frame.height, nullptr);
    }
    static void TearDownTestSuite()
    {
        if (!s_keep)
            fs::remove_all(s_folder);
    }
    void SetUp() override
    {
        ASSERT_GE(s_moment, 0) << "no jump moment in frames.txt";
        ASSERT_EQ(s_status, 0) << "the run failed; its output is in " << (s_folder / "output.txt");
        ASSERT_TRUE(s_read) << "the frame was not saved";
        ASSERT_EQ(s_frame.width, 1024);
        ASSERT_EQ(s_frame.height, 768);
    }
    void TearDown() override { s_keep = s_keep || HasFailure(); }

    static long s_moment;
    static fs::path s_folder;
    static int s_status;
    static bool s_read;
    static bool s_keep;
    static Frame s_frame;
};

long LargeLayoutRun::s_moment = -1;
fs::path LargeLayoutRun::s_folder;
int LargeLayoutRun::s_status = -1;
bool LargeLayoutRun::s_read = false;
bool LargeLayoutRun::s_keep = false;
Frame LargeLayoutRun::s_frame;

TEST_F(LargeLayoutRun, TheJumpFrameMatchesItsGolden)
{
    const fs::path golden = TestData("large_layout") / "jump.png";
    if (Updating())
    {
        fs::create_directories(golden.parent_path());
        fs::copy_file(s_folder / "jump.png", golden, fs::copy_options::overwrite_existing);
        return;
    }
    std::vector<uint8_t> expected;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(Plinth::Linux::ReadPngRGBA(golden.string(), expected, width, height, nullptr)) << golden;
    ASSERT_EQ(width, s_frame.width);
    ASSERT_EQ(height, s_frame.height);
    // The tolerance of the classic run's goldens.
    size_t wrong = 0;
    size_t first = 0;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        if (i % 4 != 3 && std::abs(int(s_frame.rgba[i]) - int(expected[i])) > 3 && wrong++ == 0)
            first = i;
    }
    if (wrong != 0)
    {
        fs::copy_file(s_folder / "jump.png", "large_layout_jump_actual.png",
                      fs::copy_options::overwrite_existing);
        ADD_FAILURE() << wrong << " channels differ, first at pixel " << first / 4
                      << "; wrote large_layout_jump_actual.png";
    }
}

// Across the hero's outline from the sky: on every row of the hero, walking in from either side,
// the first pixel that leaves the sky's colour and the first of the outline's colour are at most
// two pixels apart, with at most one pixel between them. Art drawn from fewer pixels than the
// screen shows spreads that step over two or three pixels blended from both.
TEST_F(LargeLayoutRun, TheHerosOutlineMeetsTheSkyWithinTwoPixels)
{
    // The hero runs in the left quarter of the view and jumps above the roofs, below the score
    // display: his face is the skin that has his outline within a few pixels.
    const int searchWidth = s_frame.width / 4;
    const int searchHeight = s_frame.height * 3 / 5;
    int left = searchWidth;
    int right = -1;
    int top = searchHeight;
    int bottom = -1;
    // The in-game screen's score bucket holds the top eighth of that corner, in colours near his.
    for (int y = s_frame.height / 8; y < searchHeight - 3; ++y)
    {
        for (int x = 3; x < searchWidth - 3; ++x)
        {
            if (Distance(s_frame.At(x, y), c_skin) > 24)
                continue;
            bool outlined = false;
            for (int dy = -3; dy <= 3 && !outlined; ++dy)
            {
                for (int dx = -3; dx <= 3 && !outlined; ++dx)
                    outlined = Distance(s_frame.At(x + dx, y + dy), c_outline) <= 30;
            }
            if (!outlined)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    ASSERT_GE(right, left) << "no hero in the frame's upper left";
    // From the face to the whole figure: his hat above, his body and gun below and ahead.
    const int x0 = std::max(0, left - 40);
    const int x1 = std::min(s_frame.width, right + 41);
    const int y0 = std::max(0, top - 30);
    const int y1 = std::min(s_frame.height, bottom + 61);

    int edges = 0;
    int sharp = 0;
    std::string blurred;
    for (int y = y0; y < y1; ++y)
    {
        for (const int step : {1, -1})
        {
            const int start = step > 0 ? x0 : x1 - 1;
            const int end = step > 0 ? x1 : x0 - 1;
            const Rgb sky = s_frame.At(start, y);
            int x = start;
            while (x != end && Distance(s_frame.At(x, y), sky) <= 12)
                x += step;
            if (x == end)
                continue;
            // Rows where the sky meets the scarf or the gun rather than the outline say nothing.
            for (int n = 0; n < 6 && x + n * step != end; ++n)
            {
                if (Distance(s_frame.At(x + n * step, y), c_outline) > 30)
                    continue;
                ++edges;
                if (n <= 1)
                    ++sharp;
                else if (edges - sharp <= 20)
                    blurred += " (" + std::to_string(x) + ", " + std::to_string(y) + ")";
                break;
            }
        }
    }
    ASSERT_GE(edges, 40) << "too few rows of the hero against the sky";
    EXPECT_GE(sharp * 10, edges * 8)
        << sharp << " of " << edges << " edges reach the outline within two pixels; blurred at (the first 20)"
        << blurred;
}
} // namespace
