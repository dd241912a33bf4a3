#pragma once

#include <cstdint>
#include <cstdio>

// A text record of the program's flow through its screens, for comparing a played road with an
// earlier one: one line "FRAME KIND NAME" per screen shown or removed, code trigger fired, game
// script callback answered, game-state switch, fade and tutorial step shown. The frame is the game's frame counter.
// With no sink set a report costs one test of a null pointer; writing allocates nothing after
// Open, the file's buffer being the trace's own. Main thread only.

enum class ScreenEvent : uint8_t
{
    // A screen shown (enabled), or removed from the interface.
    Shown,
    Removed,
    // A code trigger fired: its id.
    Trigger,
    // A game script callback answered: its name and verdict.
    Callback,
    // A game state became current: its number.
    State,
    // A full-screen fade started: "black" or "normal".
    Fade,
    // A tutorial step came on screen: its name.
    Step,
    Count,
};

// The event's word in the trace ("show", "remove", ...).
const char* ScreenEventName(ScreenEvent event);

class ScreenTrace
{
public:
    ScreenTrace() = default;
    ~ScreenTrace();
    ScreenTrace(const ScreenTrace&) = delete;
    ScreenTrace& operator=(const ScreenTrace&) = delete;

    // Starts a new file (replacing one that is there); false when it cannot be made. Every line is
    // handed to the file as it is written, so a reader following the file (a driver waiting for a
    // screen) sees it at once.
    bool Open(const char* path);
    // False when any write failed.
    bool Close();
    bool IsOpen() const { return m_file != nullptr; }

    // The frame is asked of the running game when none is given.
    void Write(ScreenEvent event, const char* name, int32_t frame);
    void Write(ScreenEvent event, int32_t value, int32_t frame);

    int32_t GetEventCount(ScreenEvent event) const;

private:
    FILE* m_file = nullptr;
    bool m_failed = false;
    int32_t m_counts[static_cast<int>(ScreenEvent::Count)] = {};
    char m_buffer[1 << 14];
};

// The trace the game reports to, or null (the default).
void SetScreenTraceSink(ScreenTrace* trace);
extern ScreenTrace* g_screenTraceSink;

// The running game's frame, for the lines; 0 without a game.
int32_t ScreenTraceFrame();

inline void TraceScreenEvent(ScreenEvent event, const char* name)
{
    if (g_screenTraceSink != nullptr)
        g_screenTraceSink->Write(event, name, ScreenTraceFrame());
}

inline void TraceScreenEvent(ScreenEvent event, int32_t value)
{
    if (g_screenTraceSink != nullptr)
        g_screenTraceSink->Write(event, value, ScreenTraceFrame());
}
