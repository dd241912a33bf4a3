// The scripted classic run's timeline of touches: what it reads and what it refuses.

#include "game/classic_runs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
TEST(ClassicRunTouches, ReadsTheStartFramesSidesAndHolds)
{
    ClassicRuns::Timeline timeline;
    std::string error;
    ASSERT_TRUE(ClassicRuns::ParseTouches(
        "# a comment\nstart 5\n\n10 left\n10 right 6 # fire\r\n\t12  left  2\n40 right", timeline, error))
        << error;
    EXPECT_EQ(timeline.startFrame, 5);
    ASSERT_EQ(timeline.touches.size(), 4u);
    const ClassicRuns::Touch expected[] = {{10, false, 1}, {10, true, 6}, {12, false, 2}, {40, true, 1}};
    for (size_t i = 0; i < timeline.touches.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(timeline.touches[i].frame, expected[i].frame);
        EXPECT_EQ(timeline.touches[i].fire, expected[i].fire);
        EXPECT_EQ(timeline.touches[i].frames, expected[i].frames);
    }
    // Without a start line the run starts at once.
    ASSERT_TRUE(ClassicRuns::ParseTouches("3 left\n", timeline, error)) << error;
    EXPECT_EQ(timeline.startFrame, 0);
}

TEST(ClassicRunTouches, RefusesMalformedLinesNamingTheLineAndKeepsWhatWasThere)
{
    struct Case
    {
        const char* text;
        const char* line;
    };
    const Case cases[] = {
        {"10\n", "line 1"},                // no side
        {"5 left\n10 up\n", "line 2"},     // not a side
        {"-1 left\n", "line 1"},           // a frame before the first
        {"x left\n", "line 1"},            // not a number
        {"20 left\n10 right\n", "line 2"}, // frames going back
        {"10 left 0\n", "line 1"},         // held for no frame
        {"10 left 99999\n", "line 1"},     // held past any run
        {"10 left 2 3\n", "line 1"},       // a word too many
        {"99999999999 left\n", "line 1"},  // past a frame counter
        {"10 left 2x\n", "line 1"},        // trailing text in a number
        {"10 left\nstart 4\n", "line 2"},  // a start after the touches
        {"start 4\nstart 5\n", "line 2"},  // two starts
        {"start -2\n", "line 1"},          // a start before the first frame
        {"start 99999999\n", "line 1"},    // a start the program would wait minutes for
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        ClassicRuns::Timeline timeline;
        timeline.startFrame = 9;
        timeline.touches = {{7, true, 3}};
        std::string error;
        EXPECT_FALSE(ClassicRuns::ParseTouches(c.text, timeline, error));
        EXPECT_EQ(error.rfind(c.line, 0), 0u) << error;
        EXPECT_EQ(timeline.startFrame, 9);
        ASSERT_EQ(timeline.touches.size(), 1u);
        EXPECT_EQ(timeline.touches[0].frame, 7);
    }
}
} // namespace
