#pragma once

#include "engine/ui/core/lattice_util.h"

#include <cstdint>

namespace Plinth
{
// A point in an animation, kept twice: float seconds to accumulate frame steps in, whole
// milliseconds to compare. Every change sets one form and derives the other, so they agree up to
// rounding; arithmetic always goes through the seconds.
class UIAnimationTime
{
public:
    static constexpr uint32_t c_infinityMillis = 0xFFFFFFFFu;
    static const UIAnimationTime Zero;
    static const UIAnimationTime Infinity;

    constexpr UIAnimationTime() = default;
    UIAnimationTime(const UIAnimationTime&) = default;
    UIAnimationTime& operator=(const UIAnimationTime&) = default;

    static UIAnimationTime FromMillis(uint32_t millis)
    {
        UIAnimationTime time;
        time.SetMillis(millis);
        return time;
    }
    static UIAnimationTime FromSeconds(float seconds)
    {
        UIAnimationTime time;
        time.SetSeconds(seconds);
        return time;
    }

    void SetZero()
    {
        m_seconds = 0.0f;
        m_millis = 0;
    }
    void SetMillis(uint32_t millis)
    {
        m_millis = millis;
        m_seconds = LatticeUtil::MillisToSeconds(millis);
    }
    // Anything not above zero, NaN included, is zero.
    void SetSeconds(float seconds)
    {
        m_seconds = seconds > 0.0f ? seconds : 0.0f;
        m_millis = LatticeUtil::SecondsToMillis(m_seconds);
    }
    UIAnimationTime& operator=(uint32_t millis)
    {
        SetMillis(millis);
        return *this;
    }
    UIAnimationTime& operator=(float seconds)
    {
        SetSeconds(seconds);
        return *this;
    }

    UIAnimationTime operator+(float dt) const { return FromSeconds(m_seconds + dt); }
    UIAnimationTime& operator+=(float dt)
    {
        SetSeconds(m_seconds + dt);
        return *this;
    }
    UIAnimationTime& operator-=(float dt)
    {
        SetSeconds(m_seconds - dt);
        return *this;
    }

    float Seconds() const { return m_seconds; }
    uint32_t Millis() const { return m_millis; }
    // The seconds decide: 0.4 ms is not zero although it has no whole millisecond.
    bool IsZero() const { return m_seconds == 0.0f; }
    bool IsInfinity() const { return m_millis == c_infinityMillis; }

private:
    constexpr UIAnimationTime(float seconds, uint32_t millis) : m_seconds(seconds), m_millis(millis) {}

    float m_seconds = 0.0f;
    uint32_t m_millis = 0;
};

inline constexpr UIAnimationTime UIAnimationTime::Zero{};
inline constexpr UIAnimationTime UIAnimationTime::Infinity{static_cast<float>(0xFFFFFFFFu) * 0.001f, 0xFFFFFFFFu};

// The time stamp every keyframe starts with, in whole milliseconds only.
class UIGenericKeyFrame
{
public:
    UIGenericKeyFrame() = default;
    explicit UIGenericKeyFrame(uint32_t millis) : m_timeMillis(millis) {}

    void SetTimeMillis(uint32_t millis) { m_timeMillis = millis; }
    uint32_t GetTimeMillis() const { return m_timeMillis; }
    void SetTimeSeconds(float seconds) { m_timeMillis = LatticeUtil::SecondsToMillis(seconds); }
    float GetTimeSeconds() const { return LatticeUtil::MillisToSeconds(m_timeMillis); }

    static bool SortPredicate_KeyframeTimes(const UIGenericKeyFrame& a, const UIGenericKeyFrame& b)
    {
        return a.m_timeMillis < b.m_timeMillis;
    }

private:
    uint32_t m_timeMillis = 0;
};
} // namespace Plinth
