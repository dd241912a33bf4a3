/*
 * Writes a run's frames and events as text lines through a buffered file, and holds the global
 * sink that the inline reporters use. Open resets the counts and the failure flag, the write calls
 * add lines, and Close flushes and gives the verdict. A failed write does not stop the trace; it
 * sets m_failed, which stays set until the next Open.
 */
#include "game/core/run_trace.h"

#include <cstring>

RunTrace* g_runTraceSink = nullptr;

namespace
{
// Indexed by the enum's value, so the words must stand in the order of RunEvent. A new event
// without a word here would leave a null pointer at the end.
const char* const c_eventNames[static_cast<int>(RunEvent::Count)] = {
    "made", "removed", "shot", "kill", "pickup", "hurt", "stomp", "sound", "record", "environment", "death",
};

// A float as the trace shows it: two decimals, with no "-0.00" for a value that rounds to zero
// from below, so a sign lost in the last bit does not change a line.
double Shown(float value)
{
    const double rounded = static_cast<double>(value);
    // For example -0.001 would print as "-0.00" and is turned into 0.0, while -240.004 passes
    // through and prints as "-240.00".
    return rounded > -0.005 && rounded < 0.005 ? 0.0 : rounded;
}
} // namespace

const char* RunEventName(RunEvent event)
{
    const int index = static_cast<int>(event);
    return index >= 0 && index < static_cast<int>(RunEvent::Count) ? c_eventNames[index] : "?";
}

void SetRunTraceSink(RunTrace* trace)
{
    // Only the pointer is kept. Whoever sets a trace must set null again before that trace is
    // destroyed.
    g_runTraceSink = trace;
}

RunTrace::~RunTrace()
{
    Close();
}

bool RunTrace::Open(const char* path)
{
    // This comes before the resets because closing an earlier file can set m_failed, which must
    // not count against the new one.
    Close();
    m_failed = false;
    m_frame = 0;
    std::memset(m_counts, 0, sizeof(m_counts));
    if (path == nullptr || path[0] == '\0')
        return false;
    m_file = std::fopen(path, "w");
    if (m_file == nullptr)
        return false;
    // The buffer must be set before the first write to the stream. As it is a member, the file has
    // to be closed before the trace goes, which the destructor does.
    std::setvbuf(m_file, m_buffer, _IOFBF, sizeof(m_buffer));
    if (std::fputs(
            "# f frame step scroll speed distance environment mode hero x y lives weapon rounds score coins\n"
            "# e frame event values\n",
            m_file) < 0)
        m_failed = true;
    return true;
}

bool RunTrace::Close()
{
    // With nothing open, the last result is repeated, so a second Close gives the same answer as
    // the first.
    if (m_file == nullptr)
        return !m_failed;
    // Closing flushes what is still buffered, so a full disk may show up only here.
    if (std::fclose(m_file) != 0)
        m_failed = true;
    m_file = nullptr;
    return !m_failed;
}

void RunTrace::WriteFrame(const RunTraceFrame& f)
{
    if (m_file == nullptr)
        return;
    m_frame = f.frame;
    if (std::fprintf(m_file, "f %d %.5f %.2f %.2f %d %d %d %d %.2f %.2f %d %d %d %d %d\n", f.frame,
                     static_cast<double>(f.step), Shown(f.scroll), Shown(f.speed), f.distance, f.environment,
                     f.mode, f.heroState, Shown(f.x), Shown(f.y), f.lives, f.weapon, f.rounds, f.score,
                     f.coins) < 0)
        m_failed = true;
}

void RunTrace::WriteEvent(RunEvent event, int32_t a, int32_t b)
{
    // The index is checked before it is used, as Count itself would reach past the end of both
    // m_counts and the words.
    const int index = static_cast<int>(event);
    if (m_file == nullptr || index < 0 || index >= static_cast<int>(RunEvent::Count))
        return;
    ++m_counts[index];
    if (std::fprintf(m_file, "e %d %s %d %d\n", m_frame, c_eventNames[index], a, b) < 0)
        m_failed = true;
}

void RunTrace::WriteEvent(RunEvent event, const char* text)
{
    const int index = static_cast<int>(event);
    if (m_file == nullptr || index < 0 || index >= static_cast<int>(RunEvent::Count))
        return;
    ++m_counts[index];
    const char* safe = text != nullptr ? text : "";
    // Cutting at the first line break keeps one event to one line: "achievement CHEERS 21\nsecond
    // line" is written with a length of 21. A null text gives a length of 0.
    const int length = static_cast<int>(std::strcspn(safe, "\r\n"));
    if (std::fprintf(m_file, "e %d %s %.*s\n", m_frame, c_eventNames[index], length, safe) < 0)
        m_failed = true;
}

int32_t RunTrace::GetEventCount(RunEvent event) const
{
    const int index = static_cast<int>(event);
    return index >= 0 && index < static_cast<int>(RunEvent::Count) ? m_counts[index] : 0;
}
