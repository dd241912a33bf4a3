/*
 * Checks the frame clock against real sleeps. The clock's state is shared by the whole process and
 * is never reset, so the tests either skip when it has already been updated or compare with a
 * count read beforehand. Lower bounds rely on a sleep lasting at least as long as asked.
 */
#include "engine/core/timing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using Plinth::Timing;

namespace
{

void SleepMicroseconds(int microseconds)
{
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds));
}

} // namespace

// The clock is process-wide; this test only checks the first update when nothing has updated it yet.
TEST(Timing, FirstUpdateMeasuresNothingAndSecondMeasuresTheGap)
{
    const uint64_t countBefore = Timing::GetCurrentFrameCount();
    Timing::Update();
    // A count of 0 beforehand is not enough, because one earlier update also leaves it at 0. It is
    // still 0 after this update only if this was the first.
    if (countBefore != 0 || Timing::GetCurrentFrameCount() != 0)
    {
        GTEST_SKIP() << "the frame clock was already running";
    }
    EXPECT_EQ(Timing::GetTimeDeltaSeconds(), 0.0);

    SleepMicroseconds(3000);
    Timing::Update();
    EXPECT_EQ(Timing::GetCurrentFrameCount(), 1u);
    EXPECT_GE(Timing::GetTimeDeltaSeconds(), 0.003);
    EXPECT_LT(Timing::GetTimeDeltaSeconds(), 1.0);
}

TEST(Timing, EachUpdateCountsOneFrameAndMeasuresOnlyTheLastInterval)
{
    Timing::Update();
    const uint64_t count = Timing::GetCurrentFrameCount();

    SleepMicroseconds(20000);
    Timing::Update();
    EXPECT_EQ(Timing::GetCurrentFrameCount(), count + 1);
    const double longFrame = Timing::GetTimeDeltaSeconds();
    EXPECT_GE(longFrame, 0.020);

    // With no sleep before it, this update should give a much shorter delta; one that added up
    // across frames would be at least longFrame.
    Timing::Update();
    EXPECT_EQ(Timing::GetCurrentFrameCount(), count + 2);
    EXPECT_LT(Timing::GetTimeDeltaSeconds(), longFrame);
}

TEST(Timing, ClockSinceStartGrowsWithoutUpdates)
{
    Timing::Init();
    const uint64_t start = Timing::GetMachineClocksAtStart();
    Timing::Init(); // a second Init keeps the first start time
    EXPECT_EQ(Timing::GetMachineClocksAtStart(), start);

    const uint64_t frames = Timing::GetCurrentFrameCount();
    const uint64_t ms0 = Timing::GetCurrentMilliseconds();
    const uint64_t us0 = Timing::GetCurrentMicroseconds();
    SleepMicroseconds(15000);
    const uint64_t us1 = Timing::GetCurrentMicroseconds();
    const uint64_t ms1 = Timing::GetCurrentMilliseconds();

    EXPECT_GE(us1 - us0, 15000u);
    // The millisecond readings enclose the microsecond ones, so they span at least the same sleep;
    // 14 leaves one millisecond of slack.
    EXPECT_GE(ms1 - ms0, 14u);
    EXPECT_EQ(Timing::GetCurrentFrameCount(), frames);
}

TEST(Timing, AbsoluteTimeAndConversionsUseNanosecondTicks)
{
    EXPECT_DOUBLE_EQ(Timing::machTimeToNSeconds(1234567), 1234567.0);
    EXPECT_FLOAT_EQ(Timing::machTimeToMicSeconds(2500000), 2500.0f);

    // The absolute clock is the start time plus the time since it, in microseconds.
    Timing::Init();
    const uint64_t before = Timing::GetMachineTimeMicroseconds();
    const uint64_t sinceStart = Timing::GetCurrentMicroseconds();
    const uint64_t after = Timing::GetMachineTimeMicroseconds();
    const uint64_t startMicroseconds = Timing::GetMachineClocksAtStart() / 1000;
    // Start and elapsed time are each cut to whole microseconds, so their sum can fall one short:
    // a start of 1900 ns and a reading at 3800 ns give 1 + 1, while the absolute clock says 3.
    EXPECT_LE(before, startMicroseconds + sinceStart + 1);
    EXPECT_GE(after + 1, startMicroseconds + sinceStart);
}
