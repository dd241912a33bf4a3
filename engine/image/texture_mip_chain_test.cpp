// The CPU mip levels: the rounding and order of the driver's halving, the levels of sides that
// reach 1 before the other, and the inputs refused. That the levels sample exactly as the driver's
// generated ones is shown against the driver itself in the render library's GL texture tests.

#include "engine/image/texture_mip_chain.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
using Plinth::TextureMipChain;

// A texel of four equal channels, so a case reads as one value per texel.
std::vector<uint8_t> Grey(const std::vector<int>& values)
{
    std::vector<uint8_t> texels;
    for (int value : values)
        texels.insert(texels.end(), 4, static_cast<uint8_t>(value));
    return texels;
}

TEST(TextureMipChain, EachTexelHalvesTheRowsPairsFirstRoundingHalvesUp)
{
    struct Case
    {
        int topLeft, topRight, bottomLeft, bottomRight, expected;
    };
    const Case cases[] = {
        {10, 20, 30, 40, 25},
        {255, 255, 255, 255, 255},
        // 0.25 comes out as 1, where a rounded mean of the four would give 0.
        {0, 1, 0, 0, 1},
        // The rows' pairs before the columns': columns first would give 2.
        {0, 0, 1, 3, 1},
        {0, 255, 255, 0, 128},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> pixels = Grey({c.topLeft, c.topRight, c.bottomLeft, c.bottomRight});
        TextureMipChain chain;
        ASSERT_TRUE(chain.Build(pixels.data(), static_cast<uint32_t>(pixels.size()), 2, 2));
        ASSERT_EQ(chain.GetLevelCount(), 1u);
        unsigned width = 0;
        unsigned height = 0;
        const uint8_t* level = chain.GetLevel(1, width, height);
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(width, 1u);
        EXPECT_EQ(height, 1u);
        for (int channel = 0; channel < 4; ++channel)
            EXPECT_EQ(level[channel], c.expected) << c.topLeft << " " << c.topRight << " " << c.bottomLeft << " "
                                                  << c.bottomRight;
    }
}

TEST(TextureMipChain, ChannelsStayApartAndANarrowSideStaysOneTexel)
{
    // 4x1: the height is 1 from the start, so each texel pairs with itself vertically. The channels
    // hold extremes side by side, where a carry or borrow between bytes would show.
    const std::vector<uint8_t> pixels = {0xFF, 0x00, 0x01, 0x80, 0x00, 0xFF, 0x02, 0x7F,
                                         0x10, 0x20, 0x30, 0x40, 0x11, 0x21, 0x31, 0x41};
    TextureMipChain chain;
    ASSERT_TRUE(chain.Build(pixels.data(), static_cast<uint32_t>(pixels.size()), 4, 1));
    ASSERT_EQ(chain.GetLevelCount(), 2u);
    unsigned width = 0;
    unsigned height = 0;
    const uint8_t* first = chain.GetLevel(1, width, height);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(width, 2u);
    EXPECT_EQ(height, 1u);
    const std::vector<uint8_t> expectedFirst = {0x80, 0x80, 0x02, 0x80, 0x11, 0x21, 0x31, 0x41};
    EXPECT_EQ(std::vector<uint8_t>(first, first + 8), expectedFirst);
    const uint8_t* last = chain.GetLevel(2, width, height);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(width, 1u);
    EXPECT_EQ(height, 1u);
    const std::vector<uint8_t> expectedLast = {0x49, 0x51, 0x1A, 0x61};
    EXPECT_EQ(std::vector<uint8_t>(last, last + 4), expectedLast);
    EXPECT_EQ(chain.GetLevel(0, width, height), nullptr);
    EXPECT_EQ(chain.GetLevel(3, width, height), nullptr);

    // 2x8 reaches a width of 1 first and goes on halving its height alone.
    std::vector<uint8_t> tall(2 * 8 * 4, 0);
    for (size_t i = 0; i < tall.size(); ++i)
        tall[i] = static_cast<uint8_t>(i * 7);
    ASSERT_TRUE(chain.Build(tall.data(), static_cast<uint32_t>(tall.size()), 2, 8));
    ASSERT_EQ(chain.GetLevelCount(), 3u);
    const unsigned sides[][2] = {{1, 4}, {1, 2}, {1, 1}};
    for (unsigned level = 1; level <= 3; ++level)
    {
        ASSERT_NE(chain.GetLevel(level, width, height), nullptr);
        EXPECT_EQ(width, sides[level - 1][0]);
        EXPECT_EQ(height, sides[level - 1][1]);
    }
    EXPECT_EQ(chain.GetByteCount(), (4u + 2u + 1u) * 4u);
}

TEST(TextureMipChain, RefusesSidesThatAreNotPowersOfTwoAndShortBlocks)
{
    const std::vector<uint8_t> pixels(6 * 4 * 4, 0x55);
    TextureMipChain chain;
    ASSERT_TRUE(chain.Build(pixels.data(), static_cast<uint32_t>(pixels.size()), 4, 4));
    EXPECT_FALSE(chain.Build(pixels.data(), static_cast<uint32_t>(pixels.size()), 6, 4));
    EXPECT_EQ(chain.GetLevelCount(), 0u) << "a refused build leaves no levels of the one before";
    EXPECT_FALSE(chain.Build(pixels.data(), 4 * 4 * 4 - 1, 4, 4));
    EXPECT_FALSE(chain.Build(pixels.data(), static_cast<uint32_t>(pixels.size()), 0, 4));
    EXPECT_FALSE(chain.Build(nullptr, 64, 4, 4));
    // A single texel has no levels below it.
    EXPECT_TRUE(chain.Build(pixels.data(), 4, 1, 1));
    EXPECT_EQ(chain.GetLevelCount(), 0u);
}
} // namespace
