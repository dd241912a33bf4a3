// The program's first frame at each display size, headless: the launch image stands over the view
// before the engine starts, and it stands upright. The splash view turns a phone's launch image a
// quarter round for the landscape view, so the content must hold it stored for that; upright art
// stored as it is shown came out on its side. The art's marks tell its orientation: the moon at
// its top right, the grass along its bottom edge and night sky along its top.

#include "engine/platform/linux/frame_capture.h"
#include "tests/run_program.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// The art's colours, as scripts/launch_art.py draws them.
constexpr uint8_t c_moon[3] = {232, 228, 200};
constexpr uint8_t c_grass[3] = {24, 56, 32};

bool Near(const uint8_t* pixel, const uint8_t (&colour)[3])
{
    for (int i = 0; i < 3; ++i)
    {
        if (std::abs(int(pixel[i]) - int(colour[i])) > 6)
            return false;
    }
    return true;
}

struct Layout
{
    const char* name;
    int width;
    int height;
};

TEST(LaunchImage, TheFirstFrameShowsTheLaunchImageUprightAtEverySize)
{
    const fs::path folder =
        fs::temp_directory_path() / ("grave_runner_launch_image_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const Layout layouts[] = {{"480x320", 480, 320}, {"568x320", 568, 320}, {"1024x768", 1024, 768}};
    for (const Layout& layout : layouts)
    {
        SCOPED_TRACE(layout.name);
        const fs::path frame = folder / (std::string(layout.name) + ".png");
        ASSERT_EQ(RunProgram({GRAVE_RUNNER_PROGRAM, "--headless", "--frames", "1", "--layout", layout.name,
                              "--save-frame", "0:" + frame.string(), "--documents",
                              (folder / "documents").string(), "--caches", (folder / "caches").string()},
                             nullptr, (folder / "output.txt").c_str()),
                  0);
        std::vector<uint8_t> rgba;
        int width = 0;
        int height = 0;
        std::string error;
        ASSERT_TRUE(Plinth::Linux::ReadPngRGBA(frame.string(), rgba, width, height, &error)) << error;
        ASSERT_EQ(layout.width, width);
        ASSERT_EQ(layout.height, height);
        auto pixel = [&](int x, int y) { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4u]; };

        // The moon's pixels gather in the top right quarter of the view.
        int64_t moonPixels = 0;
        int64_t sumX = 0;
        int64_t sumY = 0;
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                if (!Near(pixel(x, y), c_moon))
                    continue;
                ++moonPixels;
                sumX += x;
                sumY += y;
            }
        }
        ASSERT_GT(moonPixels, int64_t(width) * height / 200) << "the moon is not in the frame";
        EXPECT_GT(sumX / moonPixels, width / 2) << "the moon stands left of the middle";
        EXPECT_LT(sumY / moonPixels, height / 2) << "the moon stands below the middle";

        // The grass runs the whole bottom edge and reaches neither the top edge nor up a side.
        int grassBottom = 0;
        int grassTop = 0;
        for (int x = 0; x < width; ++x)
        {
            grassBottom += Near(pixel(x, height - 1), c_grass) ? 1 : 0;
            grassTop += Near(pixel(x, 0), c_grass) ? 1 : 0;
        }
        int grassLeft = 0;
        int grassRight = 0;
        for (int y = 0; y < height; ++y)
        {
            grassLeft += Near(pixel(0, y), c_grass) ? 1 : 0;
            grassRight += Near(pixel(width - 1, y), c_grass) ? 1 : 0;
        }
        EXPECT_EQ(width, grassBottom) << "grass along the bottom edge";
        EXPECT_EQ(0, grassTop) << "grass along the top edge";
        EXPECT_LT(grassLeft, height / 2) << "grass up the left edge";
        EXPECT_LT(grassRight, height / 2) << "grass up the right edge";
    }
    fs::remove_all(folder);
}
} // namespace
