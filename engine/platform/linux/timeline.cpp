// Timeline files: what the headless host does to the application, frame by frame.
//
//   # a comment; blank lines are ignored too
//   FRAME touch down FINGER X Y   a finger goes down at X, Y (normalised: 0..1 across the window,
//                                 which the view fills at rest; origin top left); FINGER is 0..255
//                                 and names the finger until it goes up
//   FRAME touch move FINGER X Y
//   FRAME touch up FINGER [X Y]   without X Y the finger lifts where it last was
//   FRAME touch cancel FINGER
//   FRAME resign-active | become-active | background | foreground | memory-warning | terminate
//   FRAME open-url URL            the rest of the line
//   FRAME page-link URL           the player follows a link to URL (the rest of the line) on the
//                                 web page on screen, as a tap on it would
//   FRAME key down CODE | FRAME key up CODE     SDL key codes, decimal
//   FRAME text TEXT               the rest of the line, UTF-8
//   FRAME dialog-answer BUTTON    presses button BUTTON (0-based, in the order the buttons were
//                                 added) of the dialog on screen
//   FRAME pad attach PAD extended|gamepad [NAME]
//                                 a game pad is plugged in: PAD is 0..15 and names it until it is
//                                 removed; "extended" pads have two sticks and two triggers,
//                                 "gamepad" ones only buttons; NAME is the rest of the line
//   FRAME pad remove PAD
//   FRAME pad down PAD BUTTON | FRAME pad up PAD BUTTON
//                                 BUTTON is one of a b x y back guide start leftstick rightstick
//                                 leftshoulder rightshoulder dpup dpdown dpleft dpright
//   FRAME pad axis PAD AXIS VALUE AXIS is leftx lefty rightx righty (VALUE -1..1, y positive up)
//                                 or lefttrigger righttrigger (VALUE 0..1)
//   FRAME keyboard show HEIGHT    the system's screen keyboard comes up, HEIGHT view points tall
//   FRAME keyboard hide           and goes away again
//
// FRAME is the 0-based frame number, in decimal; it never goes back from one line to the next.
// The events of a frame are delivered in file order at the start of that frame, before its
// Update. Fields are separated by spaces or tabs; a line may end in "\r". A finger that goes down
// while down, or moves or lifts while up, is refused, so a script that loses track of its fingers
// fails at load time instead of producing touches the platform never would; so is a pad that is
// attached twice, or used or removed while not attached.

#include "engine/platform/linux/timeline.h"

#include "engine/platform/linux/game_pads.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace Plinth
{
namespace Linux
{

namespace
{

constexpr size_t c_maxLineBytes = 4096;
constexpr unsigned int c_fingerCount = 256;
constexpr unsigned int c_padCount = 16;
// Taller than any screen, so a mistyped height is refused rather than taken.
constexpr float c_maxKeyboardHeight = 100000.0f;

// A cursor over one line's fields.
struct Fields
{
    const char* m_at;
    const char* m_end;

    void SkipBlanks()
    {
        while (m_at < m_end && (*m_at == ' ' || *m_at == '\t'))
            ++m_at;
    }

    bool Next(std::string_view& field)
    {
        SkipBlanks();
        const char* start = m_at;
        while (m_at < m_end && *m_at != ' ' && *m_at != '\t')
            ++m_at;
        field = std::string_view(start, static_cast<size_t>(m_at - start));
        return !field.empty();
    }

    std::string_view Rest()
    {
        SkipBlanks();
        const char* end = m_end;
        while (end > m_at && (end[-1] == ' ' || end[-1] == '\t'))
            --end;
        return std::string_view(m_at, static_cast<size_t>(end - m_at));
    }

    bool AtEnd()
    {
        SkipBlanks();
        return m_at == m_end;
    }
};

bool ParseUnsigned(std::string_view text, uint64_t& value)
{
    if (text.empty())
        return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool ParseInt32(std::string_view text, int32_t& value)
{
    if (text.empty())
        return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool ParseCoordinate(std::string_view text, float& value)
{
    if (text.empty())
        return false;
    const auto result =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return false;
    return std::isfinite(value) && value >= 0.0f && value <= 1.0f;
}

bool ParseSigned(std::string_view text, float& value)
{
    if (text.empty())
        return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && std::isfinite(value);
}

// The pads a timeline has attached, as it is read.
struct PadsSoFar
{
    bool m_attached[c_padCount] = {};
};

bool ParsePad(Fields& fields, TimelineEvent& event, PadsSoFar& pads, std::string& error)
{
    std::string_view verb;
    std::string_view padText;
    fields.Next(verb);
    uint64_t pad = 0;
    if (verb == "attach")
        event.m_type = TimelineEvent::PadAttach;
    else if (verb == "remove")
        event.m_type = TimelineEvent::PadRemove;
    else if (verb == "down")
        event.m_type = TimelineEvent::PadButtonDown;
    else if (verb == "up")
        event.m_type = TimelineEvent::PadButtonUp;
    else if (verb == "axis")
        event.m_type = TimelineEvent::PadAxisMove;
    else
    {
        error = "\"pad\" is followed by \"attach\", \"remove\", \"down\", \"up\" or \"axis\"";
        return false;
    }
    if (!fields.Next(padText) || !ParseUnsigned(padText, pad) || pad >= c_padCount)
    {
        error = "a pad needs a pad number from 0 to 15";
        return false;
    }
    event.m_pad = static_cast<unsigned int>(pad);
    const std::string padName = "pad " + std::to_string(pad);

    if (event.m_type == TimelineEvent::PadAttach)
    {
        std::string_view kind;
        fields.Next(kind);
        if (kind != "extended" && kind != "gamepad")
        {
            error = "\"pad attach\" needs \"extended\" or \"gamepad\" after the pad number";
            return false;
        }
        if (pads.m_attached[pad])
        {
            error = padName + " is already attached";
            return false;
        }
        event.m_sticksAndTriggers = kind == "extended";
        const std::string_view name = fields.Rest();
        event.m_text.assign(name.data(), name.size());
        pads.m_attached[pad] = true;
        return true;
    }
    if (!pads.m_attached[pad])
    {
        error = padName + " is not attached";
        return false;
    }
    if (event.m_type == TimelineEvent::PadRemove)
    {
        if (!fields.AtEnd())
        {
            error = "\"pad remove\" takes only the pad number";
            return false;
        }
        pads.m_attached[pad] = false;
        return true;
    }
    std::string_view control;
    fields.Next(control);
    if (event.m_type != TimelineEvent::PadAxisMove)
    {
        PadButton button = PadButton::A;
        if (!PadButtonFromName(control.data(), control.size(), button) || !fields.AtEnd())
        {
            error = "a pad button is one of a b x y back guide start leftstick rightstick leftshoulder "
                    "rightshoulder dpup dpdown dpleft dpright";
            return false;
        }
        event.m_control = static_cast<uint8_t>(button);
        return true;
    }
    PadAxis axis = PadAxis::LeftX;
    std::string_view valueText;
    if (!PadAxisFromName(control.data(), control.size(), axis) || !fields.Next(valueText) || !fields.AtEnd())
    {
        error = "\"pad axis\" needs an axis (leftx lefty rightx righty lefttrigger righttrigger) and a value";
        return false;
    }
    event.m_control = static_cast<uint8_t>(axis);
    const bool trigger = axis == PadAxis::LeftTrigger || axis == PadAxis::RightTrigger;
    if (!ParseSigned(valueText, event.m_value) || event.m_value > 1.0f || event.m_value < (trigger ? 0.0f : -1.0f))
    {
        error = trigger ? "a trigger's value is a decimal number from 0 to 1"
                        : "a stick's value is a decimal number from -1 to 1";
        return false;
    }
    return true;
}

bool ParseKeyboard(Fields& fields, TimelineEvent& event, std::string& error)
{
    std::string_view verb;
    fields.Next(verb);
    if (verb == "hide")
    {
        event.m_type = TimelineEvent::KeyboardHide;
        if (fields.AtEnd())
            return true;
        error = "\"keyboard hide\" takes no arguments";
        return false;
    }
    std::string_view height;
    event.m_type = TimelineEvent::KeyboardShow;
    if (verb != "show" || !fields.Next(height) || !fields.AtEnd() || !ParseSigned(height, event.m_value) ||
        event.m_value < 0.0f || event.m_value > c_maxKeyboardHeight)
    {
        error = "\"keyboard\" is followed by \"show HEIGHT\" (view points, from 0) or \"hide\"";
        return false;
    }
    return true;
}

struct SimpleVerb
{
    const char* m_name;
    TimelineEvent::Type m_type;
};

const SimpleVerb c_simpleVerbs[] = {
    {"resign-active", TimelineEvent::ResignActive},   {"become-active", TimelineEvent::BecomeActive},
    {"background", TimelineEvent::EnterBackground},   {"foreground", TimelineEvent::EnterForeground},
    {"memory-warning", TimelineEvent::MemoryWarning}, {"terminate", TimelineEvent::Terminate},
};

// Parses one line that is neither blank nor a comment. False with why in error.
bool ParseLine(Fields fields, TimelineEvent& event, bool (&fingerDown)[c_fingerCount],
               float (&lastX)[c_fingerCount], float (&lastY)[c_fingerCount], PadsSoFar& pads,
               std::string& error)
{
    std::string_view field;
    fields.Next(field);
    if (!ParseUnsigned(field, event.m_frame))
    {
        error = "the line does not start with a frame number";
        return false;
    }
    if (!fields.Next(field))
    {
        error = "no event after the frame number";
        return false;
    }

    for (const SimpleVerb& verb : c_simpleVerbs)
    {
        if (field == verb.m_name)
        {
            event.m_type = verb.m_type;
            if (!fields.AtEnd())
            {
                error = std::string("\"") + verb.m_name + "\" takes no arguments";
                return false;
            }
            return true;
        }
    }

    if (field == "open-url" || field == "page-link" || field == "text")
    {
        event.m_type = field == "text"        ? TimelineEvent::Text
                       : field == "open-url" ? TimelineEvent::OpenURL
                                             : TimelineEvent::PageLink;
        const std::string_view rest = fields.Rest();
        if (rest.empty())
        {
            error = field == "text" ? std::string("\"text\" needs the text")
                                    : "\"" + std::string(field) + "\" needs a URL";
            return false;
        }
        event.m_text.assign(rest.data(), rest.size());
        return true;
    }

    if (field == "key")
    {
        std::string_view direction;
        std::string_view code;
        fields.Next(direction);
        if (direction != "down" && direction != "up")
        {
            error = "\"key\" is followed by \"down\" or \"up\"";
            return false;
        }
        event.m_type = direction == "down" ? TimelineEvent::KeyDown : TimelineEvent::KeyUp;
        if (!fields.Next(code) || !ParseInt32(code, event.m_keyCode) || !fields.AtEnd())
        {
            error = "\"key\" needs one decimal key code";
            return false;
        }
        return true;
    }

    if (field == "dialog-answer")
    {
        std::string_view button;
        event.m_type = TimelineEvent::DialogAnswer;
        if (!fields.Next(button) || !ParseInt32(button, event.m_button) || event.m_button < 0 ||
            !fields.AtEnd())
        {
            error = "\"dialog-answer\" needs one button number from 0";
            return false;
        }
        return true;
    }

    if (field == "pad")
        return ParsePad(fields, event, pads, error);
    if (field == "keyboard")
        return ParseKeyboard(fields, event, error);

    if (field != "touch")
    {
        error = "unknown event \"" + std::string(field) + "\"";
        return false;
    }

    std::string_view phase;
    fields.Next(phase);
    if (phase == "down")
        event.m_type = TimelineEvent::TouchDown;
    else if (phase == "move")
        event.m_type = TimelineEvent::TouchMove;
    else if (phase == "up")
        event.m_type = TimelineEvent::TouchUp;
    else if (phase == "cancel")
        event.m_type = TimelineEvent::TouchCancel;
    else
    {
        error = "\"touch\" is followed by \"down\", \"move\", \"up\" or \"cancel\"";
        return false;
    }

    std::string_view fingerText;
    uint64_t finger = 0;
    if (!fields.Next(fingerText) || !ParseUnsigned(fingerText, finger) || finger >= c_fingerCount)
    {
        error = "a touch needs a finger number from 0 to 255";
        return false;
    }
    event.m_finger = static_cast<unsigned int>(finger);

    std::string_view xText;
    std::string_view yText;
    const bool hasX = fields.Next(xText);
    const bool hasY = fields.Next(yText);
    if (!fields.AtEnd())
    {
        error = "too many fields for a touch";
        return false;
    }
    const bool needsPosition =
        event.m_type == TimelineEvent::TouchDown || event.m_type == TimelineEvent::TouchMove;
    const bool mayHavePosition = event.m_type != TimelineEvent::TouchCancel;
    if (hasX || hasY || needsPosition)
    {
        if (!mayHavePosition)
        {
            error = "\"touch cancel\" takes only the finger";
            return false;
        }
        if (!hasY || !ParseCoordinate(xText, event.m_x) || !ParseCoordinate(yText, event.m_y))
        {
            error = "a touch position is two decimal numbers from 0 to 1";
            return false;
        }
    }
    else
    {
        event.m_x = lastX[finger];
        event.m_y = lastY[finger];
    }

    if (event.m_type == TimelineEvent::TouchDown)
    {
        if (fingerDown[finger])
        {
            error = "finger " + std::to_string(finger) + " is already down";
            return false;
        }
        fingerDown[finger] = true;
    }
    else
    {
        if (!fingerDown[finger])
        {
            error = "finger " + std::to_string(finger) + " is not down";
            return false;
        }
        if (event.m_type != TimelineEvent::TouchMove)
            fingerDown[finger] = false;
    }
    lastX[finger] = event.m_x;
    lastY[finger] = event.m_y;
    return true;
}

} // namespace

bool Timeline::Parse(const char* text, size_t length, std::string& error)
{
    std::vector<TimelineEvent> events;
    bool fingerDown[c_fingerCount] = {};
    float lastX[c_fingerCount] = {};
    float lastY[c_fingerCount] = {};
    PadsSoFar pads;
    uint64_t previousFrame = 0;
    unsigned int lineNumber = 0;

    const char* at = text;
    const char* const end = text + (text != nullptr ? length : 0);
    while (at < end)
    {
        ++lineNumber;
        const char* lineEnd = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)));
        if (lineEnd == nullptr)
            lineEnd = end;
        const char* next = lineEnd < end ? lineEnd + 1 : end;
        if (lineEnd > at && lineEnd[-1] == '\r')
            --lineEnd;

        const auto refuse = [&](const std::string& why)
        {
            error = "line " + std::to_string(lineNumber) + ": " + why;
            return false;
        };
        if (static_cast<size_t>(lineEnd - at) > c_maxLineBytes)
            return refuse("longer than " + std::to_string(c_maxLineBytes) + " bytes");
        if (std::memchr(at, '\0', static_cast<size_t>(lineEnd - at)) != nullptr)
            return refuse("holds a NUL byte");

        Fields fields{at, lineEnd};
        at = next;
        fields.SkipBlanks();
        if (fields.AtEnd() || *fields.m_at == '#')
            continue;

        TimelineEvent event;
        event.m_line = lineNumber;
        std::string why;
        if (!ParseLine(fields, event, fingerDown, lastX, lastY, pads, why))
            return refuse(why);
        if (event.m_frame < previousFrame)
            return refuse("frame " + std::to_string(event.m_frame) + " comes after frame " +
                          std::to_string(previousFrame));
        previousFrame = event.m_frame;
        events.push_back(std::move(event));
    }

    m_events.swap(events);
    m_next = 0;
    return true;
}

bool Timeline::LoadFile(const std::string& path, std::string& error)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        error = path + ": cannot be opened";
        return false;
    }
    std::string text;
    char buffer[8192];
    size_t got = 0;
    bool tooLarge = false;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
    {
        if (text.size() + got > c_maxFileBytes)
        {
            tooLarge = true;
            break;
        }
        text.append(buffer, got);
    }
    const bool readFailed = std::ferror(file) != 0;
    std::fclose(file);
    if (tooLarge)
    {
        error = path + ": larger than " + std::to_string(c_maxFileBytes) + " bytes";
        return false;
    }
    if (readFailed)
    {
        error = path + ": cannot be read";
        return false;
    }
    if (!Parse(text.data(), text.size(), error))
    {
        error = path + ": " + error;
        return false;
    }
    return true;
}

const TimelineEvent* Timeline::TakeFrame(uint64_t frame, size_t& count)
{
    // Events of frames that were skipped over are dropped rather than delivered late.
    while (m_next < m_events.size() && m_events[m_next].m_frame < frame)
        ++m_next;
    const size_t first = m_next;
    while (m_next < m_events.size() && m_events[m_next].m_frame == frame)
        ++m_next;
    count = m_next - first;
    return count > 0 ? &m_events[first] : nullptr;
}

} // namespace Linux
} // namespace Plinth
