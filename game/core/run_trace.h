#pragma once

#include <cstdint>
#include <cstdio>

// A text record of one run, for comparing a scripted run with an earlier one: one compact line per
// frame and one line per event, each starting with the frame it belongs to. The game and the
// actors report events through the sink below; with no sink set, a report costs one test of a
// null pointer. Writing allocates nothing after Open: the file's buffer is the trace's own.
// Main thread only.

enum class RunEvent : uint8_t
{
    // An actor of a type made, or removed.
    Made,
    Removed,
    // The hero fired: the weapon.
    Shot,
    // A monster was killed: its type.
    Kill,
    // The hero picked up an actor: its type, and for a crate its pickup type.
    Pickup,
    // The hero was hurt: the lives taken and the lives left.
    Hurt,
    // The hero stomped on a monster: whether it bounced.
    Stomp,
    // A sound effect was asked for: its number.
    Sound,
    // A line the economy recorded: an achievement, an analytics event or a save.
    Record,
    // The level changed environment: the old one and the new one.
    Environment,
    // The hero died: the cause.
    Death,
    Count,
};

// The event's word in the trace ("made", "kill", ...).
const char* RunEventName(RunEvent event);

// What the per-frame line shows, in its order.
struct RunTraceFrame
{
    int32_t frame = 0;
    // Seconds of game logic this frame.
    float step = 0.0f;
    float scroll = 0.0f;
    float speed = 0.0f;
    int32_t distance = 0;
    int32_t environment = 0;
    int32_t mode = 0;
    int32_t heroState = -1;
    float x = 0.0f;
    float y = 0.0f;
    int32_t lives = 0;
    int32_t weapon = -1;
    int32_t rounds = 0;
    int32_t score = 0;
    int32_t coins = 0;
};

class RunTrace
{
public:
    RunTrace() = default;
    ~RunTrace();
    RunTrace(const RunTrace&) = delete;
    RunTrace& operator=(const RunTrace&) = delete;

    // Starts a new file (replacing one that is there) with a line naming the columns. False when it
    // cannot be made.
    bool Open(const char* path);
    // Writes out what is buffered; false when any write failed.
    bool Close();
    bool IsOpen() const { return m_file != nullptr; }

    // The frame that events belong to until the next call.
    void SetFrame(int32_t frame) { m_frame = frame; }
    int32_t GetFrame() const { return m_frame; }

    void WriteFrame(const RunTraceFrame& frame);
    void WriteEvent(RunEvent event, int32_t a, int32_t b);
    // An event named by a text (a recorded line); the text is written as it is, up to its end or
    // a line break.
    void WriteEvent(RunEvent event, const char* text);

    // Lines written since Open, by event (frame lines are not counted).
    int32_t GetEventCount(RunEvent event) const;

private:
    FILE* m_file = nullptr;
    bool m_failed = false;
    int32_t m_frame = 0;
    int32_t m_counts[static_cast<int>(RunEvent::Count)] = {};
    char m_buffer[1 << 16];
};

// The trace the game reports to, or null (the default): no trace is being written.
void SetRunTraceSink(RunTrace* trace);
extern RunTrace* g_runTraceSink;

inline void TraceRunEvent(RunEvent event, int32_t a = 0, int32_t b = 0)
{
    if (g_runTraceSink != nullptr)
        g_runTraceSink->WriteEvent(event, a, b);
}

inline void TraceRunEvent(RunEvent event, const char* text)
{
    if (g_runTraceSink != nullptr)
        g_runTraceSink->WriteEvent(event, text);
}
