/*
 * Checks the heights an Interpolator works out for strips of linked chunks and the ground offsets
 * it reads back from them. A test builds a Strip, adds its chunks from left to right and then
 * compares whole nodes. Adding a chunk can rewrite the nodes of the two before it, so the expected
 * heights are those of the finished strip, not those a chunk had when it went in.
 */
#include "game/run/interpolator.h"

#include "game/run/level_chunk.h"
#include "game/run/level_parts_test_support.h"

#include <gtest/gtest.h>

using LevelPartsTest::Strip;

namespace
{
// Adds each chunk of the strip as the level does once it has linked it.
void AddAll(Interpolator& interpolator, Strip& strip)
{
    // Left to right matters: AddChunkNode eases a chunk against the node of its Previous(), which
    // has to exist by then.
    for (size_t i = 0; i < strip.Size(); ++i)
        interpolator.AddChunkNode(&strip[i], static_cast<int>(strip[i].startHeight), strip[i].GetWidthValue());
}

// In the order the ground is crossed, so a braced list such as {100, 112, 124} reads as a slope.
struct Heights
{
    int start;
    int middle;
    int end;
};

// A missing node ends this helper alone; the test that called it carries on.
void ExpectNode(const Interpolator& interpolator, const LevelChunk* chunk, Heights expected)
{
    const Interpolator::ChunkNode* node = interpolator.FindNode(chunk);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->start, expected.start);
    EXPECT_EQ(node->middle, expected.middle);
    EXPECT_EQ(node->end, expected.end);
}

// The ground rises 48 over the gap. The approach's middle takes a quarter (100 + 12) and its end a
// half (100 + 24); the gap starts there and its middle takes three quarters (100 + 36).
TEST(Interpolator, GroundRisingAcrossAGapEasesTheApproachAndTheGap)
{
    Strip strip;
    strip.Ground(100.0f);
    LevelChunk& before = strip.Ground(100.0f);
    LevelChunk& gap = strip.Gap(3, 100.0f);
    LevelChunk& after = strip.Ground(148.0f);
    Interpolator interpolator;
    AddAll(interpolator, strip);

    ExpectNode(interpolator, &before, {100, 112, 124});
    ExpectNode(interpolator, &gap, {124, 136, 148});
    ExpectNode(interpolator, &after, {148, 148, 148});
    EXPECT_EQ(interpolator.FindNode(&gap)->width, 96);
    EXPECT_TRUE(interpolator.FindNode(&gap)->gap);

    // Offsets run from the start at 0 through the middle to the end at the width.
    EXPECT_EQ(interpolator.GetOffset(&before, 0), 16 - 100 + 100);
    EXPECT_EQ(interpolator.GetOffset(&before, 32), 16 - 100 + 112);
    EXPECT_EQ(interpolator.GetOffset(&before, 64), 16 - 100 + 124);
    EXPECT_EQ(interpolator.GetOffset(&gap, 0), 16 - 100 + 124);
    EXPECT_EQ(interpolator.GetOffset(&gap, 96), 16 - 100 + 148);
    // 16 is half way through the first half of 32, so the height lies midway between 100 and 112.
    EXPECT_EQ(interpolator.GetOffset(&before, 16), 16 - 100 + 106);
}

// The step from 148 to 100 meets at (148 + 100) / 2 = 124. The gap ends at the lower 52, so its
// middle becomes (100 + 52) / 2 = 76.
TEST(Interpolator, StepsDownMeetHalfWayAndGapsAfterLowerGroundKeepTheirLevel)
{
    Strip strip;
    LevelChunk& high = strip.Ground(148.0f);
    LevelChunk& low = strip.Ground(100.0f);
    LevelChunk& gap = strip.Gap(2, 100.0f);
    LevelChunk& lower = strip.Ground(52.0f);
    Interpolator interpolator;
    AddAll(interpolator, strip);

    ExpectNode(interpolator, &high, {148, 148, 124});
    ExpectNode(interpolator, &low, {124, 100, 100});
    // A gap takes the ground's middle; ground below it pulls the gap's middle between its ends.
    ExpectNode(interpolator, &gap, {100, 76, 52});
    ExpectNode(interpolator, &lower, {52, 52, 52});
    EXPECT_EQ(interpolator.GetOffset(&lower, 0), 16);
}

TEST(Interpolator, NarrowNodesAndRemoval)
{
    Strip strip;
    LevelChunk& first = strip.Ground(100.0f);
    LevelChunk& closed = strip.Gap(0, 100.0f);
    LevelChunk& next = strip.Ground(100.0f);
    Interpolator interpolator;
    AddAll(interpolator, strip);
    Strip single;
    LevelChunk& sliver = single.Ground(80.0f);
    interpolator.AddChunkNode(&sliver, 80, 1);

    // Nodes 0 and 1 unit wide have no halves to ease across: a plain offset, no division.
    for (int x : {0, 1, 5})
    {
        EXPECT_EQ(interpolator.GetOffset(&closed, x), 16) << x;
        EXPECT_EQ(interpolator.GetOffset(&sliver, x), 16) << x;
    }

    interpolator.AddChunkNode(&first, 100, 64);
    // Three strip chunks, the sliver and a second node for the first chunk; removing that chunk
    // takes both of its nodes.
    EXPECT_EQ(interpolator.GetNodeCount(), 5u);
    interpolator.RemoveChunkNode(&first);
    EXPECT_EQ(interpolator.GetNodeCount(), 3u);
    EXPECT_EQ(interpolator.FindNode(&first), nullptr);
    EXPECT_EQ(interpolator.GetOffset(&first, 10), 0) << "no node";
    EXPECT_NE(interpolator.FindNode(&next), nullptr);
    interpolator.Clear();
    EXPECT_EQ(interpolator.GetNodeCount(), 0u);
}
} // namespace
