#include "game/core/run_trace.h"

#include "engine/core/test_temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace
{
std::string Read(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines after the two that name the columns.
std::string Body(const std::string& text)
{
    size_t at = 0;
    for (int i = 0; i < 2 && at != std::string::npos; ++i)
        at = text.find('\n', at) + 1;
    return at == std::string::npos ? std::string() : text.substr(at);
}

TEST(RunTrace, FramesAndEventsAsLinesInTheOrderTheyCame)
{
    Plinth::Testing::TempFolder folder("run-trace");
    const std::filesystem::path path = folder.Path() / "trace.txt";
    RunTrace trace;
    ASSERT_TRUE(trace.Open(path.c_str()));
    SetRunTraceSink(&trace);

    RunTraceFrame frame;
    frame.frame = 7;
    frame.step = 0.01625f;
    frame.scroll = -240.004f; // rounds to two places
    frame.speed = -0.001f;    // too small to keep its sign
    frame.distance = 12;
    frame.environment = 3;
    frame.mode = 1;
    frame.heroState = 2;
    frame.x = 31.5f;
    frame.y = -80.0f;
    frame.lives = 3;
    frame.weapon = 4;
    frame.rounds = 18;
    frame.score = 1200;
    frame.coins = 5;
    trace.WriteFrame(frame);
    // Events belong to the frame last written until another is set.
    TraceRunEvent(RunEvent::Kill, 3, 0);
    trace.SetFrame(8);
    TraceRunEvent(RunEvent::Pickup, 33, 0);
    TraceRunEvent(RunEvent::Record, "achievement CHEERS 21\nsecond line");
    TraceRunEvent(RunEvent::Record, nullptr);
    SetRunTraceSink(nullptr);
    // Not traced: no sink.
    TraceRunEvent(RunEvent::Death, 1, 0);
    ASSERT_TRUE(trace.Close());

    EXPECT_EQ(Body(Read(path)), "f 7 0.01625 -240.00 0.00 12 3 1 2 31.50 -80.00 3 4 18 1200 5\n"
                                "e 7 kill 3 0\n"
                                "e 8 pickup 33 0\n"
                                "e 8 record achievement CHEERS 21\n"
                                "e 8 record \n");
    EXPECT_EQ(trace.GetEventCount(RunEvent::Record), 2);
    EXPECT_EQ(trace.GetEventCount(RunEvent::Kill), 1);
    EXPECT_EQ(trace.GetEventCount(RunEvent::Death), 0);
}

TEST(RunTrace, WritesThatFailAreReportedAtClose)
{
    RunTrace trace;
    // A device that refuses every write: the buffer fills and its flushes fail.
    ASSERT_TRUE(trace.Open("/dev/full"));
    for (int i = 0; i < 5000; ++i)
        trace.WriteEvent(RunEvent::Sound, i, 0);
    EXPECT_FALSE(trace.Close());
    // A path that cannot be made is refused, and a closed trace takes nothing.
    EXPECT_FALSE(trace.Open("/nonexistent-folder/trace.txt"));
    EXPECT_FALSE(trace.IsOpen());
    trace.WriteEvent(RunEvent::Shot, 4, 10);
    EXPECT_EQ(trace.GetEventCount(RunEvent::Shot), 0);
}

TEST(RunTrace, EveryEventHasItsOwnWord)
{
    std::string seen;
    for (int i = 0; i < static_cast<int>(RunEvent::Count); ++i)
    {
        const std::string name = RunEventName(static_cast<RunEvent>(i));
        EXPECT_NE(name, "?");
        EXPECT_EQ(seen.find(" " + name + " "), std::string::npos) << name;
        seen += " " + name + " ";
    }
    EXPECT_STREQ(RunEventName(RunEvent::Count), "?");
}
} // namespace
