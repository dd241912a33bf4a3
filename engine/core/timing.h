#pragma once

#include <cstdint>

namespace Plinth
{

// The engine's frame clock. The start-up code calls Init once, the frame step calls Update once per
// frame; everything else only reads. Ticks are the machine's monotonic counter.
class Timing
{
public:
    // The frame clock's state; one instance, built on first use.
    struct TimingInternals
    {
        uint64_t m_frameCount = 0; // updates after the first
        bool m_started = false;
        uint64_t m_lastUpdate = 0;     // ticks at the latest update
        uint64_t m_previousUpdate = 0; // ticks the next delta is measured from
        uint64_t m_delta = 0;          // microseconds between the last two updates
    };

    static double machTimeToNSeconds(uint64_t ticks);
    static float machTimeToMicSeconds(uint64_t ticks);

    static void Init();
    static void Update();

    static double GetTimeDeltaSeconds();
    static uint64_t GetCurrentFrameCount();
    static uint64_t GetMachineClocksAtStart();
    static uint64_t GetCurrentMicroseconds();
    static uint64_t GetCurrentMilliseconds();
    static uint64_t GetMachineTimeMicroseconds();

    // Replaces the machine clock, for hosts that run on a clock of their own (a fixed frame step
    // makes runs reproducible). The source answers ticks (nanoseconds) and must never go back;
    // null restores the machine clock.
    using ClockSource = uint64_t (*)(void* user);
    static void SetClockSource(ClockSource source, void* user);
    // The machine's own clock, whatever source is set.
    static uint64_t ReadMachineClock();

private:
    static uint64_t _ReadMachineClock();
    static TimingInternals& _Internals();
};

} // namespace Plinth
