#pragma once

// The headless host's script: events by frame number (the format is described in timeline.cpp).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Plinth
{
namespace Linux
{

struct TimelineEvent
{
    enum Type
    {
        TouchDown,
        TouchMove,
        TouchUp,
        TouchCancel,
        ResignActive,
        BecomeActive,
        EnterBackground,
        EnterForeground,
        MemoryWarning,
        OpenURL,
        Terminate,
        KeyDown,
        KeyUp,
        Text,
        DialogAnswer,
        PadAttach,
        PadRemove,
        PadButtonDown,
        PadButtonUp,
        PadAxisMove,
        KeyboardShow,
        KeyboardHide,
        PageLink,
    };

    uint64_t m_frame = 0;
    Type m_type = Terminate;
    unsigned int m_finger = 0; // the timeline's own touch number
    float m_x = 0.0f;          // normalised, 0..1 across the window
    float m_y = 0.0f;
    int32_t m_keyCode = 0;
    int32_t m_button = 0; // the dialog button a DialogAnswer presses
    std::string m_text;   // the URL, the text or a pad's name
    unsigned int m_pad = 0;          // the timeline's own pad number
    uint8_t m_control = 0;           // a PadButton or a PadAxis (game_pads.h)
    float m_value = 0.0f;            // a pad axis's value, or the keyboard's height in view points
    bool m_sticksAndTriggers = false; // a pad attached with the extended profile
    unsigned int m_line = 0;
};

class Timeline
{
public:
    // Replaces the events with those of the text. On a refusal the events are left as they were
    // and error holds "line N: why".
    bool Parse(const char* text, size_t length, std::string& error);
    bool LoadFile(const std::string& path, std::string& error);

    const std::vector<TimelineEvent>& GetEvents() const { return m_events; }

    // Hands out the events of one frame in file order; frames must be asked for in rising order.
    // Returns the first event of the frame and its count.
    const TimelineEvent* TakeFrame(uint64_t frame, size_t& count);

    // Files larger than this are refused rather than read.
    static constexpr size_t c_maxFileBytes = 16u * 1024u * 1024u;

private:
    std::vector<TimelineEvent> m_events;
    size_t m_next = 0;
};

} // namespace Linux
} // namespace Plinth
