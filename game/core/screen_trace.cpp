/*
 * Writes the screen flow as lines of frame, event word and name or number, and holds the global
 * sink for the inline reporters. The caller passes the frame in, and ScreenTraceFrame supplies it
 * from the running game. Write failures are gathered in m_failed and told by Close, while the
 * trace goes on.
 */
#include "game/core/screen_trace.h"

#include "game/core/game_context.h"

#include <cstring>

ScreenTrace* g_screenTraceSink = nullptr;

namespace
{
// The words stand in the order of ScreenEvent, whose value is the index.
const char* const c_screenEventNames[static_cast<int>(ScreenEvent::Count)] = {
    "show", "remove", "trigger", "callback", "state", "fade", "step",
};
} // namespace

const char* ScreenEventName(ScreenEvent event)
{
    const int index = static_cast<int>(event);
    return index >= 0 && index < static_cast<int>(ScreenEvent::Count) ? c_screenEventNames[index] : "?";
}

void SetScreenTraceSink(ScreenTrace* trace)
{
    g_screenTraceSink = trace;
}

int32_t ScreenTraceFrame()
{
    const GameContext* game = GameContext::GetInstance();
    return game != nullptr ? game->GetFrameCounter() : 0;
}

ScreenTrace::~ScreenTrace()
{
    Close();
}

bool ScreenTrace::Open(const char* path)
{
    // An earlier file is closed first, since its late failure would otherwise mark the new trace
    // as failed.
    Close();
    m_failed = false;
    std::memset(m_counts, 0, sizeof(m_counts));
    if (path == nullptr || path[0] == '\0')
        return false;
    m_file = std::fopen(path, "w");
    if (m_file == nullptr)
        return false;
    // Line by line: the windowed driver clicks once the screen it waits for appears here.
    std::setvbuf(m_file, m_buffer, _IOLBF, sizeof(m_buffer));
    return true;
}

bool ScreenTrace::Close()
{
    if (m_file == nullptr)
        return !m_failed;
    // The close can still flush data, so its result counts as a write too.
    if (std::fclose(m_file) != 0)
        m_failed = true;
    m_file = nullptr;
    return !m_failed;
}

void ScreenTrace::Write(ScreenEvent event, const char* name, int32_t frame)
{
    if (m_file == nullptr)
        return;
    ++m_counts[static_cast<int>(event)];
    // The line is built in pieces: this prefix, then the name one character at a time, then the
    // line break. With line buffering it is the break that hands the line to a waiting reader.
    if (std::fprintf(m_file, "%d %s ", frame, ScreenEventName(event)) < 0)
        m_failed = true;
    // A name is one field: a blank or a line break in it would split the line.
    const char* text = name != nullptr && name[0] != '\0' ? name : "-";
    // "main menu" is written as "main_menu". A null or empty name has already become "-", so the
    // line still has three fields.
    for (const char* c = text; *c != '\0'; ++c)
    {
        const char shown = (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\r') ? '_' : *c;
        if (std::fputc(shown, m_file) == EOF)
            m_failed = true;
    }
    if (std::fputc('\n', m_file) == EOF)
        m_failed = true;
}

// A number cannot hold a blank or a break, so this form writes the whole line at once.
void ScreenTrace::Write(ScreenEvent event, int32_t value, int32_t frame)
{
    if (m_file == nullptr)
        return;
    ++m_counts[static_cast<int>(event)];
    if (std::fprintf(m_file, "%d %s %d\n", frame, ScreenEventName(event), value) < 0)
        m_failed = true;
}

int32_t ScreenTrace::GetEventCount(ScreenEvent event) const
{
    const int index = static_cast<int>(event);
    // Count and values past it answer 0 instead of reading beyond the array.
    return index >= 0 && index < static_cast<int>(ScreenEvent::Count) ? m_counts[index] : 0;
}
