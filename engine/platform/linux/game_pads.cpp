/*
 * Keeps the attached pads packed at the front of a fixed array and folds each host event into the
 * matching pad's stored state. Handle looks the pad up by host id, then adds it, closes the gap it
 * leaves, or updates its buttons or axes. Button changes reach the listener during the call, while
 * axis values are only stored for readers to fetch. The name lookups at the end turn text into the
 * enum values that index the tables.
 */
#include "engine/platform/linux/game_pads.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace Plinth
{
namespace Linux
{

namespace
{

// Indexed by PadButton value, so the order must follow the enum. The assert below catches a
// missing or extra name, but not two swapped ones.
const char* const c_buttonNames[] = {
    "a",
    "b",
    "x",
    "y",
    "back",
    "guide",
    "start",
    "leftstick",
    "rightstick",
    "leftshoulder",
    "rightshoulder",
    "dpup",
    "dpdown",
    "dpleft",
    "dpright",
};
static_assert(sizeof(c_buttonNames) / sizeof(c_buttonNames[0]) == static_cast<size_t>(PadButton::Count));

const char* const c_axisNames[] = {"leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger"};
static_assert(sizeof(c_axisNames) / sizeof(c_axisNames[0]) == static_cast<size_t>(PadAxis::Count));

// The name need not end in a null, so its length is compared first; that keeps memcmp inside both
// strings and stops "dp" from matching "dpup".
bool NameIs(const char* wanted, const char* name, size_t length)
{
    return std::strlen(wanted) == length && std::memcmp(wanted, name, length) == 0;
}

} // namespace

GamePads& GamePads::Get()
{
    static GamePads pads;
    return pads;
}

int GamePads::Find(int32_t id) const
{
    for (unsigned int i = 0; i < m_count; ++i)
    {
        if (m_pads[i].m_id == id)
            return static_cast<int>(i);
    }
    return -1;
}

PadState* GamePads::At(unsigned int index)
{
    return index < m_count ? &m_pads[index] : nullptr;
}

void GamePads::Handle(const PadEvent& event)
{
    const int found = Find(event.m_pad);
    switch (event.m_type)
    {
    case PadEvent::Attached:
    {
        if (found >= 0)
            return;
        if (m_count == c_maxPads)
        {
            std::fprintf(stderr, "grave-runner: more than %u game pads; \"%s\" is not used\n", c_maxPads,
                         event.m_name != nullptr ? event.m_name : "");
            return;
        }
        PadState& pad = m_pads[m_count++];
        // Clears the slot first, so a new pad starts with no buttons held, centred axes and player
        // index -1.
        pad = PadState();
        pad.m_id = event.m_pad;
        pad.m_name = event.m_name != nullptr ? event.m_name : "";
        pad.m_sticksAndTriggers = event.m_sticksAndTriggers;
        ++m_generation;
        return;
    }
    case PadEvent::Removed:
        if (found < 0)
            return;
        // Closes the gap in order: with ids 5, 7, 9, removing 7 moves 9 to index 1, and index 2 is
        // then cleared as the count drops to 2. Pointers from At may afterwards refer to another
        // pad.
        for (unsigned int i = static_cast<unsigned int>(found); i + 1 < m_count; ++i)
            m_pads[i] = std::move(m_pads[i + 1]);
        m_pads[--m_count] = PadState();
        ++m_generation;
        return;
    case PadEvent::ButtonDown:
    case PadEvent::ButtonUp:
    {
        if (found < 0 || event.m_control >= static_cast<uint8_t>(PadButton::Count))
            return;
        PadState& pad = m_pads[found];
        const uint32_t bit = 1u << event.m_control;
        const uint32_t before = pad.m_buttons;
        pad.m_buttons = event.m_type == PadEvent::ButtonDown ? before | bit : before & ~bit;
        // A repeated down or up leaves the bits as they were, so the listener hears only real
        // changes, and holding start cannot report pause twice.
        if (pad.m_buttons == before || m_listener == nullptr)
            return;
        m_listener->PadButtonsChanged(pad);
        // The listener may have been removed by the call above.
        if (m_listener != nullptr && event.m_type == PadEvent::ButtonDown &&
            event.m_control == static_cast<uint8_t>(PadButton::Start))
            m_listener->PadPausePressed(pad);
        return;
    }
    case PadEvent::AxisMoved:
    {
        // NaN must be refused here, because both comparisons in the clamp below would be false for
        // it and let it through.
        if (found < 0 || event.m_control >= static_cast<uint8_t>(PadAxis::Count) ||
            !std::isfinite(event.m_value))
            return;
        // Relies on the triggers coming last in PadAxis. A value of -0.2 becomes 0 on a trigger
        // but stays -0.2 on a stick.
        const bool trigger = event.m_control >= static_cast<uint8_t>(PadAxis::LeftTrigger);
        const float low = trigger ? 0.0f : -1.0f;
        m_pads[found].m_axes[event.m_control] =
            event.m_value < low ? low : (event.m_value > 1.0f ? 1.0f : event.m_value);
        return;
    }
    }
}

void GamePads::Reset()
{
    for (unsigned int i = 0; i < m_count; ++i)
        m_pads[i] = PadState();
    m_count = 0;
    // Counts as a change even when the list was already empty.
    ++m_generation;
    m_supported = false;
}

bool PadButtonFromName(const char* name, size_t length, PadButton& button)
{
    for (size_t i = 0; i < static_cast<size_t>(PadButton::Count); ++i)
    {
        if (NameIs(c_buttonNames[i], name, length))
        {
            button = static_cast<PadButton>(i);
            return true;
        }
    }
    return false;
}

bool PadAxisFromName(const char* name, size_t length, PadAxis& axis)
{
    for (size_t i = 0; i < static_cast<size_t>(PadAxis::Count); ++i)
    {
        if (NameIs(c_axisNames[i], name, length))
        {
            axis = static_cast<PadAxis>(i);
            return true;
        }
    }
    return false;
}

} // namespace Linux
} // namespace Plinth
