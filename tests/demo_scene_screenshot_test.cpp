// Runs the built program headless and reads back the frame it saves: the engine's demo scene (behind
// the developer option "--demo-scene") must
// show the content pack's background texture, its UI panels, its opaque and blended sprites and its
// particles. The frame stays beside the
// test log as demo_scene.png.

#include "tests/run_program.h"

#include <gtest/gtest.h>

#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
struct Image
{
    unsigned width = 0;
    unsigned height = 0;
    std::vector<uint8_t> rgba;

    // Row 0 is the top of the frame.
    const uint8_t* At(unsigned x, unsigned y) const
    {
        return &rgba[(static_cast<size_t>(y) * width + x) * 4];
    }
};

bool ReadPng(const std::string& path, Image& image)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return false;
    png.format = PNG_FORMAT_RGBA;
    image.width = png.width;
    image.height = png.height;
    image.rgba.resize(PNG_IMAGE_SIZE(png));
    const bool ok = png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr) != 0;
    png_image_free(&png);
    return ok;
}

bool Near(const uint8_t* pixel, int r, int g, int b, int tolerance)
{
    return std::abs(pixel[0] - r) <= tolerance && std::abs(pixel[1] - g) <= tolerance &&
           std::abs(pixel[2] - b) <= tolerance;
}

TEST(DemoScene, TheHeadlessFrameShowsArtPanelsSpritesAndParticles)
{
    char folderTemplate[] = "/tmp/grave_runner_scene_XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    ASSERT_NE(folder, nullptr);
    const std::string frame = "demo_scene.png";
    // The developer option shows the engine's demo scene over the game's frame.
    ASSERT_EQ(RunProgram({GRAVE_RUNNER_PROGRAM, "--demo-scene", "--headless", "--frames", "120", "--frame-interval",
                          "0.016666", "--save-frame", "119:" + frame, "--documents",
                          std::string(folder) + "/documents", "--caches", std::string(folder) + "/caches"}),
              0);
    EXPECT_EQ(std::system(("rm -rf " + std::string(folder)).c_str()), 0);

    Image image;
    ASSERT_TRUE(ReadPng(frame, image)) << "no readable " << frame;
    ASSERT_EQ(image.width, 480u);
    ASSERT_EQ(image.height, 320u);

    // The background strip drawn from the content pack's SVG art: its full moon, and the dusk sky
    // above the hills.
    const uint8_t* moon = image.At(395, 94);
    EXPECT_GT(moon[0], 200);
    EXPECT_GT(moon[1], 180);
    const uint8_t* sky = image.At(60, 100);
    EXPECT_GT(sky[2], sky[1]);
    EXPECT_LT(sky[0], 140);
    // The two translucent panels at the top: slate on the left, amber on the right.
    const uint8_t* left = image.At(100, 36);
    const uint8_t* right = image.At(380, 36);
    EXPECT_LT(left[0], 110);
    EXPECT_GT(left[2], left[0]);
    EXPECT_GT(right[0], 120);
    EXPECT_GT(right[0], right[2]);

    // Both squares of the checker sprites show (opaque list), and the soft discs lighten what they
    // cover (blended list); above the button, the sparkles are the only near-white pixels.
    size_t lightSquares = 0, darkSquares = 0, sparkles = 0;
    for (unsigned y = 0; y < image.height; ++y)
    {
        for (unsigned x = 0; x < image.width; ++x)
        {
            const uint8_t* pixel = image.At(x, y);
            lightSquares += Near(pixel, 0xE8, 0xC8, 0x72, 10) ? 1 : 0;
            darkSquares += Near(pixel, 0x5A, 0x3A, 0x22, 10) ? 1 : 0;
            sparkles += (y < 240 && pixel[0] > 215 && pixel[1] > 215 && pixel[2] > 215) ? 1 : 0;
        }
    }
    EXPECT_GT(lightSquares, 1000u);
    EXPECT_GT(darkSquares, 1000u);
    EXPECT_GT(sparkles, 20u);
}

// The other developer option shows neither demonstration: the game's own frame, which has nothing
// to draw yet.
TEST(DemoScene, TheDeveloperOptionLeavesTheBareGameFrame)
{
    char folderTemplate[] = "/tmp/grave_runner_bare_XXXXXX";
    const char* folder = mkdtemp(folderTemplate);
    ASSERT_NE(folder, nullptr);
    const std::string frame = std::string(folder) + "/bare.png";
    ASSERT_EQ(RunProgram({GRAVE_RUNNER_PROGRAM, "--no-demo-scene", "--headless", "--frames", "30", "--frame-interval",
                          "0.016666", "--save-frame", "29:" + frame, "--documents",
                          std::string(folder) + "/documents", "--caches", std::string(folder) + "/caches"}),
              0);
    Image image;
    ASSERT_TRUE(ReadPng(frame, image)) << "no readable " << frame;
    EXPECT_EQ(std::system(("rm -rf " + std::string(folder)).c_str()), 0);
    size_t lit = 0;
    for (unsigned y = 0; y < image.height; ++y)
        for (unsigned x = 0; x < image.width; ++x)
            lit += image.At(x, y)[0] > 40 || image.At(x, y)[1] > 40 || image.At(x, y)[2] > 40 ? 1 : 0;
    EXPECT_EQ(lit, 0u);
}
} // namespace
