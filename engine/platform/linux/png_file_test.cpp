/*
 * Checks the PNG writer and reader against real files, each test in its own fresh folder under
 * /tmp. One test sends a small picture through both and compares the bytes; the other feeds them
 * bad files, paths and sizes and checks that they refuse.
 */
#include "engine/platform/linux/frame_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace Plinth::Linux;

namespace
{

TEST(PngFile, RoundTripKeepsRowOrderAndAlpha)
{
    char folder[] = "/tmp/plinth_png_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/picture.png";

    // 3 x 2, every pixel different, so a flipped or shifted row shows.
    std::vector<uint8_t> pixels;
    // The factor 40 keeps the red of the last pixel, 5 * 40 = 200, within a byte; that pixel is
    // (200, 250, 5, 105). Alpha varies too, so a lost or premultiplied alpha would show.
    for (int i = 0; i < 6; ++i)
        pixels.insert(pixels.end(), {uint8_t(i * 40), uint8_t(255 - i), uint8_t(i), uint8_t(100 + i)});
    std::string error;
    ASSERT_TRUE(WritePngRGBA(path, pixels.data(), 3, 2, &error)) << error;
    EXPECT_FALSE(std::filesystem::exists(path + "tmp"));

    std::vector<uint8_t> read;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(ReadPngRGBA(path, read, width, height, &error)) << error;
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(read, pixels);
    std::filesystem::remove_all(folder);
}

TEST(PngFile, RefusalsAreReported)
{
    char folder[] = "/tmp/plinth_png_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string garbage = std::string(folder) + "/garbage.png";
    // The text starts with a valid PNG signature, so the refusal has to come from what follows it.
    std::ofstream(garbage) << "\x89PNG\r\n\x1a\nnot really";
    // Recognisable values, so that a write to the outputs on failure shows.
    std::vector<uint8_t> read = {1, 2, 3};
    int width = 5;
    int height = 5;
    std::string error;
    EXPECT_FALSE(ReadPngRGBA(garbage, read, width, height, &error));
    EXPECT_NE(error.find("garbage.png"), std::string::npos);
    EXPECT_EQ(read.size(), 3u) << "a refused file leaves the caller's pixels";
    EXPECT_EQ(width, 5);
    EXPECT_FALSE(ReadPngRGBA(std::string(folder) + "/missing.png", read, width, height, &error));

    const uint8_t pixel[4] = {1, 2, 3, 4};
    EXPECT_FALSE(WritePngRGBA(std::string(folder) + "/no/such/folder.png", pixel, 1, 1, &error));
    EXPECT_FALSE(WritePngRGBA(std::string(folder) + "/empty.png", pixel, 0, 1, &error));
    EXPECT_FALSE(WritePngRGBA(std::string(folder) + "/null.png", nullptr, 1, 1, &error));
    std::filesystem::remove_all(folder);
}

} // namespace
