/*
 * Turns nanosecond ticks into frame deltas and elapsed times. Readings go through
 * _ReadMachineClock, which prefers an installed clock source over the monotonic clock. Update
 * writes the frame state that the delta and frame count getters read, while the elapsed-time
 * getters take a fresh reading and work between updates. Nothing here locks the frame state or the
 * clock source.
 */
#include "engine/core/timing.h"

#include <time.h>

namespace Plinth
{

namespace
{

// CLOCK_MONOTONIC counts nanoseconds, so one tick is one nanosecond. The conversions still go through
// the ratio so they keep the shape of a clock with any tick length.
constexpr double c_nanosecondsPerTick = 1.0;

Timing::ClockSource s_clockSource = nullptr;
void* s_clockUser = nullptr;

} // namespace

void Timing::SetClockSource(ClockSource source, void* user)
{
    s_clockUser = user;
    s_clockSource = source;
}

uint64_t Timing::_ReadMachineClock()
{
    if (s_clockSource != nullptr)
    {
        return s_clockSource(s_clockUser);
    }
    return ReadMachineClock();
}

uint64_t Timing::ReadMachineClock()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec);
}

Timing::TimingInternals& Timing::_Internals()
{
    static TimingInternals s_internals;
    return s_internals;
}

double Timing::machTimeToNSeconds(uint64_t ticks)
{
    return static_cast<double>(ticks) * c_nanosecondsPerTick;
}

float Timing::machTimeToMicSeconds(uint64_t ticks)
{
    return static_cast<float>(machTimeToNSeconds(ticks) / 1000.0);
}

void Timing::Init()
{
    (void)GetMachineClocksAtStart();
}

void Timing::Update()
{
    TimingInternals& state = _Internals();
    state.m_lastUpdate = _ReadMachineClock();
    if (state.m_started)
    {
        // Whole microseconds are kept and the rest is dropped: a gap of 16666700 ticks gives
        // 16666, which GetTimeDeltaSeconds reports as 0.016666.
        state.m_delta =
            static_cast<uint64_t>(machTimeToNSeconds(state.m_lastUpdate - state.m_previousUpdate) / 1000.0);
        state.m_previousUpdate = state.m_lastUpdate;
        ++state.m_frameCount;
    }
    else
    {
        // The first update only sets the baseline, so the frame count stays 0 and runs one behind
        // the number of updates.
        state.m_previousUpdate = _ReadMachineClock();
        state.m_delta = 0;
        state.m_started = true;
    }
}

double Timing::GetTimeDeltaSeconds()
{
    return static_cast<double>(_Internals().m_delta) / 1000000.0;
}

uint64_t Timing::GetCurrentFrameCount()
{
    return _Internals().m_frameCount;
}

uint64_t Timing::GetMachineClocksAtStart()
{
    // The first call fixes the start for the whole process. Setting a clock source later does not
    // move it, so a source has to be in place before Init for both to count from the same clock.
    static const uint64_t s_start = _ReadMachineClock();
    return s_start;
}

uint64_t Timing::GetCurrentMicroseconds()
{
    const uint64_t now = _ReadMachineClock();
    const uint64_t start = GetMachineClocksAtStart();
    // Without Init the start time is taken after "now" was read; report 0 rather than a wrapped value.
    if (now < start)
    {
        return 0;
    }
    return static_cast<uint64_t>(machTimeToNSeconds(now - start) / 1000.0);
}

uint64_t Timing::GetCurrentMilliseconds()
{
    return GetCurrentMicroseconds() / 1000;
}

uint64_t Timing::GetMachineTimeMicroseconds()
{
    return static_cast<uint64_t>(machTimeToNSeconds(_ReadMachineClock()) / 1000.0);
}

} // namespace Plinth
