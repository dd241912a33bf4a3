/*
 * Exercises Timeline through its public calls: a script is parsed from memory or from a temporary
 * file, and the resulting events, the error text or the frames handed out are compared with what
 * the script says. Parsing either yields the whole list of events or refuses the text, and the
 * tests pin both sides, including that a refusal leaves the earlier events in place. Error
 * messages are matched as substrings, so a change of wording or of line counting in the parser
 * shows up here. Frames are then taken in rising order, which TakeFrame needs.
 */
#include "engine/platform/linux/timeline.h"

#include "engine/platform/linux/game_pads.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <unistd.h>

using namespace Plinth::Linux;

namespace
{

// Passes the length explicitly instead of relying on a terminator, so a text with a NUL inside
// reaches the parser whole.
bool Parse(Timeline& timeline, const std::string& text, std::string& error)
{
    return timeline.Parse(text.data(), text.size(), error);
}

TEST(Timeline, ReadsEveryEventKind)
{
    // The script varies its layout on purpose: a comment, a blank line, a CRLF line end, leading
    // spaces, a tab as separator and a last line without a line end. Frame numbers may repeat (0,
    // 4, 5, 11 and 12 do) but do not fall, since a falling number is refused. The same event twice
    // in one frame is kept as two events.
    const std::string text = "# two fingers and the life cycle\n"
                             "\n"
                             "0 touch down 1 0.25 0.5\r\n"
                             "  0\ttouch down 2 1 1\n"
                             "3 touch move 1 0.5 0.75\n"
                             "4 touch up 1\n"
                             "4 touch cancel 2\n"
                             "5 resign-active\n"
                             "5 resign-active\n"
                             "6 become-active\n"
                             "7 background\n"
                             "8 foreground\n"
                             "9 memory-warning\n"
                             "10 open-url  graverunner://level/3?x=1 y  \n"
                             "11 key down 8\n"
                             "11 key up 8\n"
                             "11 text héllo wörld\n"
                             "12 terminate\n"
                             "12 page-link   aerie-bridge:close?x=1 y ";
    Timeline timeline;
    std::string error;
    ASSERT_TRUE(Parse(timeline, text, error)) << error;
    const auto& events = timeline.GetEvents();
    // The text has 19 lines; the comment and the blank line give no event, which leaves 17.
    ASSERT_EQ(events.size(), 17u);

    EXPECT_EQ(events[0].m_type, TimelineEvent::TouchDown);
    EXPECT_EQ(events[0].m_finger, 1u);
    EXPECT_FLOAT_EQ(events[0].m_x, 0.25f);
    EXPECT_FLOAT_EQ(events[0].m_y, 0.5f);
    EXPECT_EQ(events[0].m_line, 3u);
    EXPECT_EQ(events[1].m_finger, 2u);
    EXPECT_EQ(events[2].m_type, TimelineEvent::TouchMove);
    EXPECT_EQ(events[2].m_frame, 3u);
    // An up without a position lifts where the finger last was.
    EXPECT_EQ(events[3].m_type, TimelineEvent::TouchUp);
    EXPECT_FLOAT_EQ(events[3].m_x, 0.5f);
    EXPECT_FLOAT_EQ(events[3].m_y, 0.75f);
    EXPECT_EQ(events[4].m_type, TimelineEvent::TouchCancel);
    EXPECT_EQ(events[5].m_type, TimelineEvent::ResignActive);
    EXPECT_EQ(events[6].m_type, TimelineEvent::ResignActive);
    EXPECT_EQ(events[7].m_type, TimelineEvent::BecomeActive);
    EXPECT_EQ(events[8].m_type, TimelineEvent::EnterBackground);
    EXPECT_EQ(events[9].m_type, TimelineEvent::EnterForeground);
    EXPECT_EQ(events[10].m_type, TimelineEvent::MemoryWarning);
    EXPECT_EQ(events[11].m_type, TimelineEvent::OpenURL);
    // The URL is the rest of the line, not one field: the spaces around it are cut, while the one
    // before "y" stays.
    EXPECT_EQ(events[11].m_text, "graverunner://level/3?x=1 y");
    EXPECT_EQ(events[12].m_type, TimelineEvent::KeyDown);
    EXPECT_EQ(events[12].m_keyCode, 8);
    EXPECT_EQ(events[13].m_type, TimelineEvent::KeyUp);
    EXPECT_EQ(events[14].m_type, TimelineEvent::Text);
    // Text beyond ASCII must come through byte for byte, with its inner space.
    EXPECT_EQ(events[14].m_text, "héllo wörld");
    EXPECT_EQ(events[15].m_type, TimelineEvent::Terminate);
    EXPECT_EQ(events[15].m_frame, 12u);
    EXPECT_EQ(events[16].m_type, TimelineEvent::PageLink);
    EXPECT_EQ(events[16].m_text, "aerie-bridge:close?x=1 y");
}

TEST(Timeline, ReadsPadsAndTheScreenKeyboard)
{
    // Pads 3 and 0 are attached at once, so each command has to find its pad by number and not by
    // order of attachment. The name is optional and may contain spaces; only those around it are
    // cut. The buttons and axes are used after the attach because a pad that is not attached
    // refuses them.
    const std::string text = "1 pad attach 3 extended  Left Hand Pad \n"
                             "1 pad attach 0 gamepad\n"
                             "2 pad down 3 dpright\n"
                             "2 pad up 3 start\n"
                             "2 pad axis 3 lefty -0.75\n"
                             "2 pad axis 0 righttrigger 1\n"
                             "3 pad remove 3\n"
                             "3 pad attach 3 gamepad\n"
                             "4 keyboard show 162.5\n"
                             "5 keyboard hide\n";
    Timeline timeline;
    std::string error;
    ASSERT_TRUE(Parse(timeline, text, error)) << error;
    const auto& events = timeline.GetEvents();
    ASSERT_EQ(events.size(), 10u);
    EXPECT_EQ(events[0].m_type, TimelineEvent::PadAttach);
    EXPECT_EQ(events[0].m_pad, 3u);
    EXPECT_TRUE(events[0].m_sticksAndTriggers);
    EXPECT_EQ(events[0].m_text, "Left Hand Pad");
    EXPECT_FALSE(events[1].m_sticksAndTriggers);
    // An attach without a name is accepted and leaves the text empty.
    EXPECT_EQ(events[1].m_text, "");
    EXPECT_EQ(events[2].m_type, TimelineEvent::PadButtonDown);
    EXPECT_EQ(events[2].m_control, static_cast<uint8_t>(PadButton::DPadRight));
    EXPECT_EQ(events[3].m_type, TimelineEvent::PadButtonUp);
    EXPECT_EQ(events[3].m_control, static_cast<uint8_t>(PadButton::Start));
    EXPECT_EQ(events[4].m_type, TimelineEvent::PadAxisMove);
    EXPECT_EQ(events[4].m_control, static_cast<uint8_t>(PadAxis::LeftY));
    // The parser keeps the sign as written; a stick runs from -1 to 1, while a trigger starts at
    // 0.
    EXPECT_FLOAT_EQ(events[4].m_value, -0.75f);
    EXPECT_EQ(events[5].m_control, static_cast<uint8_t>(PadAxis::RightTrigger));
    EXPECT_FLOAT_EQ(events[5].m_value, 1.0f);
    EXPECT_EQ(events[6].m_type, TimelineEvent::PadRemove);
    EXPECT_EQ(events[7].m_type, TimelineEvent::PadAttach) << "a removed pad number may be attached again";
    EXPECT_EQ(events[8].m_type, TimelineEvent::KeyboardShow);
    EXPECT_FLOAT_EQ(events[8].m_value, 162.5f);
    EXPECT_EQ(events[9].m_type, TimelineEvent::KeyboardHide);
}

TEST(Timeline, RefusesBadLinesNamingTheLineAndKeepsWhatItHad)
{
    struct Case
    {
        const char* m_text;
        // A fragment that must occur in the error. Where it begins with "line N:", the case checks
        // the line number too.
        const char* m_message;
    };
    const Case cases[] = {
        {"touch down 1 0 0", "line 1: the line does not start with a frame number"},
        {"-1 terminate", "line 1: the line does not start with a frame number"},
        {"99999999999999999999999 terminate", "line 1: the line does not start with a frame number"},
        {"5", "line 1: no event after the frame number"},
        {"5 jump", "line 1: unknown event \"jump\""},
        {"5 terminate now", "line 1: \"terminate\" takes no arguments"},
        {"5 touch press 1 0 0", "\"touch\" is followed by"},
        {"5 touch down", "a touch needs a finger number"},
        {"5 touch down 256 0 0", "a touch needs a finger number"},
        {"5 touch down x 0 0", "a touch needs a finger number"},
        {"5 touch down 1", "a touch position is two decimal numbers from 0 to 1"},
        {"5 touch down 1 0.5", "a touch position is two decimal numbers from 0 to 1"},
        {"5 touch down 1 1.5 0", "a touch position is two decimal numbers from 0 to 1"},
        {"5 touch down 1 -0.5 0", "a touch position is two decimal numbers from 0 to 1"},
        {"5 touch down 1 nan 0", "a touch position is two decimal numbers from 0 to 1"},
        {"5 touch down 1 0.5 0.5 9", "too many fields for a touch"},
        {"5 touch move 1 0.5 0.5", "finger 1 is not down"},
        {"5 touch up 1", "finger 1 is not down"},
        {"1 touch down 1 0 0\n2 touch down 1 0 0", "line 2: finger 1 is already down"},
        {"1 touch down 1 0 0\n2 touch cancel 1 0 0", "line 2: \"touch cancel\" takes only the finger"},
        {"1 touch down 1 0 0\n2 touch up 1\n3 touch up 1", "line 3: finger 1 is not down"},
        {"5 open-url", "\"open-url\" needs a URL"},
        {"5 page-link  ", "\"page-link\" needs a URL"},
        {"5 text   ", "\"text\" needs the text"},
        {"5 key press 8", "\"key\" is followed by \"down\" or \"up\""},
        {"5 key down", "\"key\" needs one decimal key code"},
        {"5 key down 8 9", "\"key\" needs one decimal key code"},
        {"# fine\n9 terminate\n3 terminate", "line 3: frame 3 comes after frame 9"},
        {"5 pad plug 0 extended", "\"pad\" is followed by"},
        {"5 pad attach 16 extended", "a pad needs a pad number from 0 to 15"},
        {"5 pad attach 0", "\"pad attach\" needs \"extended\" or \"gamepad\""},
        {"5 pad attach 0 gamepad\n6 pad attach 0 extended", "line 2: pad 0 is already attached"},
        {"5 pad down 0 a", "pad 0 is not attached"},
        {"5 pad attach 0 gamepad\n6 pad remove 0\n7 pad axis 0 leftx 0", "line 3: pad 0 is not attached"},
        {"5 pad attach 0 gamepad\n6 pad remove 0 now", "\"pad remove\" takes only the pad number"},
        {"5 pad attach 0 gamepad\n6 pad down 0 select", "a pad button is one of"},
        {"5 pad attach 0 gamepad\n6 pad down 0 a b", "a pad button is one of"},
        {"5 pad attach 0 gamepad\n6 pad axis 0 leftz 0", "\"pad axis\" needs an axis"},
        {"5 pad attach 0 gamepad\n6 pad axis 0 leftx", "\"pad axis\" needs an axis"},
        {"5 pad attach 0 gamepad\n6 pad axis 0 leftx -1.5", "a stick's value is a decimal number from -1 to 1"},
        {"5 pad attach 0 gamepad\n6 pad axis 0 lefttrigger -0.5", "a trigger's value is a decimal number from 0"},
        {"5 pad attach 0 gamepad\n6 pad axis 0 righty nan", "a stick's value"},
        {"5 keyboard show", "\"keyboard\" is followed by \"show HEIGHT\""},
        {"5 keyboard show -1", "\"keyboard\" is followed by \"show HEIGHT\""},
        {"5 keyboard show 1e9", "\"keyboard\" is followed by \"show HEIGHT\""},
        {"5 keyboard open 100", "\"keyboard\" is followed by \"show HEIGHT\""},
        {"5 keyboard hide now", "\"keyboard hide\" takes no arguments"},
    };
    for (const Case& testCase : cases)
    {
        Timeline timeline;
        std::string error;
        // One good event goes in first, so that the refused parse has something it could wrongly
        // clear; the size check below expects that event still there.
        ASSERT_TRUE(Parse(timeline, "0 memory-warning", error));
        EXPECT_FALSE(Parse(timeline, testCase.m_text, error)) << testCase.m_text;
        EXPECT_NE(error.find(testCase.m_message), std::string::npos) << testCase.m_text << " -> " << error;
        ASSERT_EQ(timeline.GetEvents().size(), 1u) << "a refused text must leave the old events";
    }
}

TEST(Timeline, RefusesNulBytesAndOverlongLines)
{
    Timeline timeline;
    std::string error;
    // The count of 10 is needed: built from the literal alone, the string would end at the NUL and
    // the parser would see only "1 text a".
    EXPECT_FALSE(Parse(timeline, std::string("1 text a\0b", 10), error));
    EXPECT_NE(error.find("NUL"), std::string::npos);
    // The line is 5007 characters long and otherwise valid, so its length is the only ground for
    // refusing it.
    EXPECT_FALSE(Parse(timeline, "1 text " + std::string(5000, 'a'), error));
    EXPECT_NE(error.find("longer than"), std::string::npos);
}

TEST(Timeline, ArbitraryBytesNeverCrash)
{
    // The fixed seed gives the same 2000 texts on every run, so a failure can be repeated.
    std::mt19937 random(1234);
    // Drawn from digits, separators and the letters of event words, so that some texts may get
    // past the frame number instead of failing at the first byte. The byte 0xff never occurs in
    // valid UTF-8.
    const std::string alphabet = "0123456789 .\t\n\r#-touchdownmoveupresign-activetextkeyopen-url\xff";
    for (int round = 0; round < 2000; ++round)
    {
        std::string text;
        // Lengths run from 0 to 199, so the empty text can come up too.
        const size_t length = random() % 200;
        for (size_t i = 0; i < length; ++i)
            text.push_back(alphabet[random() % alphabet.size()]);
        Timeline timeline;
        std::string error;
        if (!Parse(timeline, text, error))
        {
            // Searching backwards from position 0 can match only at the start, so this tests the
            // prefix. An accepted text is fine as well; what matters then is that parsing
            // returned.
            EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
        }
    }
}

TEST(Timeline, HandsOutFramesInOrderAndDropsSkippedOnes)
{
    Timeline timeline;
    std::string error;
    ASSERT_TRUE(Parse(timeline, "2 resign-active\n2 become-active\n4 memory-warning\n9 terminate", error));
    size_t count = 0;
    // A frame without events gives a null pointer and a count of 0, so callers must go by the
    // count before reading.
    EXPECT_EQ(timeline.TakeFrame(0, count), nullptr);
    EXPECT_EQ(count, 0u);
    const TimelineEvent* events = timeline.TakeFrame(2, count);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(events[0].m_type, TimelineEvent::ResignActive);
    EXPECT_EQ(events[1].m_type, TimelineEvent::BecomeActive);
    // Going from frame 2 to 5 passes over the memory warning of frame 4. It is dropped, not
    // delivered late, and so the count is 0.
    events = timeline.TakeFrame(5, count);
    EXPECT_EQ(count, 0u);
    // Dropping the skipped event must not disturb the later ones: frame 9 still gets its
    // terminate.
    events = timeline.TakeFrame(9, count);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(events[0].m_type, TimelineEvent::Terminate);
}

TEST(Timeline, LoadFileReportsThePath)
{
    Timeline timeline;
    std::string error;
    EXPECT_FALSE(timeline.LoadFile("/nonexistent/timeline.txt", error));
    EXPECT_NE(error.find("/nonexistent/timeline.txt"), std::string::npos);

    // An array and not a pointer to a literal, because mkstemp writes the final name over the X's.
    char path[] = "/tmp/plinth_timeline_XXXXXX";
    const int descriptor = mkstemp(path);
    ASSERT_GE(descriptor, 0);
    const char text[] = "3 touch down 0 0.1 0.2\n3 touch up 0\nbogus\n";
    // One byte less than the array, to keep the terminating NUL out of the file; the parser
    // refuses NUL bytes.
    ASSERT_EQ(write(descriptor, text, sizeof(text) - 1), static_cast<ssize_t>(sizeof(text) - 1));
    close(descriptor);
    EXPECT_FALSE(timeline.LoadFile(path, error));
    // For a file, the path is put in front of the parser's own "line N:" message.
    EXPECT_NE(error.find(std::string(path) + ": line 3:"), std::string::npos) << error;
    std::remove(path);
}

} // namespace
