/*
 * Tests the dialogs from the queue up to a whole headless run. The first tests press buttons
 * through DialogPresenter::Answer and read the callbacks' log in Presses; the next ones give the
 * presenter requests directly, with Answers as the receiver, and check keys, touches, layout,
 * drawing and text wrapping. The last ones run the application from a timeline file. Manager and
 * presenter are shared by the whole process, so each test has to leave no dialog on screen behind.
 */
#include "engine/platform/dialog.h"
#include "engine/platform/linux/application.h"
#include "engine/platform/linux/dialog_presenter.h"
#include "engine/platform/linux/gl_test_context.h"
#include "engine/platform/linux/host_events.h"
#include "engine/platform/linux/options.h"
#include "engine/platform/linux/timeline.h"
#include "engine/platform/linux/view.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Plinth;
using Linux::DialogPresenter;

namespace
{

// Button presses as "dialog:index".
struct Presses
{
    std::vector<std::string> m_log;

    // Callable put into a button's delegate. It keeps plain pointers, so the Presses object and
    // the name have to outlive every dialog that holds it; the tests pass string literals as
    // names.
    struct Action
    {
        Presses* m_presses;
        const char* m_name;
        void operator()(int index) const
        {
            m_presses->m_log.push_back(std::string(m_name) + ":" + std::to_string(index));
        }
        bool operator==(const Action& other) const
        {
            // Compares the addresses of the names, not their letters.
            return m_presses == other.m_presses && m_name == other.m_name;
        }
    };

    Delegate1<void, int> For(const char* name)
    {
        return Delegate1<void, int>(Action{this, name}, &Action::operator());
    }
};

// The pointer leads into the text of the presented request, so it is to be compared or copied
// before the dialog on screen changes.
const char* ShownTitle()
{
    return DialogPresenter::Get().IsPresenting() ? DialogPresenter::Get().GetPresented().m_title.c_str()
                                                 : "<none>";
}

// The test framework makes a new fixture for each test, so m_presses starts empty, while m_manager
// points to the one manager of the process.
class Dialogs : public ::testing::Test
{
protected:
    // Each Answer(0) closes the front dialog and brings up the next, so the loop drains the queue.
    // Index 0 works for a dialog without buttons too. The callbacks still write to m_presses,
    // which lives until after TearDown.
    void TearDown() override
    {
        // Nothing a test queued may stay for the next one.
        while (DialogPresenter::Get().IsPresenting())
            DialogPresenter::Get().Answer(0);
        EXPECT_EQ(DialogManager::GetInstance()->GetDialogCount(), 0);
    }

    DialogManager* m_manager = DialogManager::GetInstance();
    Presses m_presses;
};

TEST_F(Dialogs, QueuedDialogsAreShownOneAtATimeInOrder)
{
    // With show set the manager keeps the dialog and answers null, although the dialog was made.
    EXPECT_EQ(m_manager->NewDialogWithText("first", "m1", "OK", m_presses.For("first"), true), nullptr);
    EXPECT_EQ(m_manager->NewDialogWithText("second", "m2", "Cancel", m_presses.For("second-cancel"), "Go",
                                           m_presses.For("second-go"), true),
              nullptr);
    // The dialog on screen stays in the queue until it is answered, so it counts as well.
    EXPECT_EQ(m_manager->GetDialogCount(), 2);
    EXPECT_STREQ(ShownTitle(), "first");

    // Answer does the whole step before it returns: the callback runs, the first dialog is deleted
    // and the second one is presented. The checks below need no waiting.
    ASSERT_TRUE(DialogPresenter::Get().Answer(0));
    EXPECT_EQ(m_presses.m_log, std::vector<std::string>{"first:0"});
    EXPECT_EQ(m_manager->GetDialogCount(), 1);
    EXPECT_STREQ(ShownTitle(), "second");
    EXPECT_EQ(DialogPresenter::Get().GetPresented().m_buttonCount, 2);

    ASSERT_TRUE(DialogPresenter::Get().Answer(1));
    EXPECT_EQ(m_presses.m_log, (std::vector<std::string>{"first:0", "second-go:1"}));
    EXPECT_EQ(m_manager->GetDialogCount(), 0);
    EXPECT_FALSE(DialogPresenter::Get().IsPresenting());
    EXPECT_FALSE(DialogPresenter::Get().Answer(0)) << "nothing left to answer";
}

// Each round ends with an empty queue, so the next round's dialog is on screen at once and can be
// answered straight away.
TEST_F(Dialogs, EachButtonRunsItsOwnCallbackWithItsIndex)
{
    for (int pressed = 0; pressed < 3; ++pressed)
    {
        // The log is compared whole, so the press of the round before has to go first.
        m_presses.m_log.clear();
        m_manager->NewDialogWithText("t", "m", "a", m_presses.For("a"), "b", m_presses.For("b"), "c",
                                     m_presses.For("c"), true);
        ASSERT_TRUE(DialogPresenter::Get().Answer(pressed));
        const char* names[] = {"a", "b", "c"};
        EXPECT_EQ(m_presses.m_log,
                  std::vector<std::string>{std::string(names[pressed]) + ":" + std::to_string(pressed)});
    }
}

TEST_F(Dialogs, ShowFalseHandsTheDialogToTheCaller)
{
    Dialog* dialog = m_manager->NewDialogWithText("held", "m", "OK", m_presses.For("held"), false);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(m_manager->GetDialogCount(), 0);
    EXPECT_FALSE(DialogPresenter::Get().IsPresenting());
    // Continues from one button: "b" and "c" take the slots 1 and 2, and "d" finds the dialog
    // full.
    EXPECT_EQ(dialog->GetButtonCount(), 1);
    // Room for three buttons; a fourth is refused.
    dialog->AddButton("b", m_presses.For("b"));
    dialog->AddButton("c", m_presses.For("c"));
    EXPECT_EQ(dialog->AddButton("d", m_presses.For("d")), 3);
    m_manager->AddDialog(dialog);
    EXPECT_STREQ(ShownTitle(), "held");
    // An index past the last button is refused and leaves the dialog up, which is why the next
    // answer still succeeds.
    EXPECT_FALSE(DialogPresenter::Get().Answer(3));
    ASSERT_TRUE(DialogPresenter::Get().Answer(2));
    EXPECT_EQ(m_presses.m_log, std::vector<std::string>{"c:2"});
}

TEST_F(Dialogs, AButtonWithoutCallbackStillClosesTheDialog)
{
    Dialog* dialog = m_manager->NewDialogWithText("plain", "m", false);
    ASSERT_NE(dialog, nullptr);
    // A default delegate has nothing to run, but the dialog is still taken out of the queue and
    // deleted after the press.
    dialog->AddButton("OK", Delegate1<void, int>());
    m_manager->AddDialog(dialog);
    ASSERT_TRUE(DialogPresenter::Get().Answer(0));
    EXPECT_EQ(m_manager->GetDialogCount(), 0);
    EXPECT_FALSE(DialogPresenter::Get().IsPresenting());

    // Without buttons the only way out is the cancel answer.
    m_manager->NewDialogWithText("bare", "m", true);
    // With no buttons, index 1 names nothing and is refused, while 0 is accepted because it equals
    // the cancel index.
    EXPECT_FALSE(DialogPresenter::Get().Answer(1));
    EXPECT_TRUE(DialogPresenter::Get().Answer(0));
    EXPECT_EQ(m_manager->GetDialogCount(), 0);
}

TEST_F(Dialogs, RemovingAndDeletingDialogsKeepsTheScreenRight)
{
    m_manager->NewDialogWithText("front", "m", "OK", m_presses.For("front"), true);
    Dialog* middle = m_manager->NewDialogWithText("middle", "m", "OK", m_presses.For("middle"), false);
    Dialog* back = m_manager->NewDialogWithText("back", "m", "OK", m_presses.For("back"), false);
    // Held by the test and not added to the queue, to stand for a dialog the manager does not
    // know.
    Dialog* stranger = m_manager->NewDialogWithText("stranger", "m", false);
    m_manager->AddDialog(middle);
    m_manager->AddDialog(back);

    // Taking out one that is not queued changes nothing; taking out one behind the front does
    // not show the front a second time.
    testing::internal::CaptureStderr();
    m_manager->RemoveDialog(stranger);
    m_manager->RemoveDialog(middle);
    // The presenter logs a line for each dialog it is given, so an empty capture proves that Show
    // did not present the front again.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(m_manager->GetDialogCount(), 2);
    EXPECT_STREQ(ShownTitle(), "front");
    // The queue does not own dialogs, so the test has to release the two that are no longer in it.
    // Their destructors find neither a dialog of theirs on screen nor an entry in the queue, and
    // the front stays up.
    middle->Release();
    stranger->Release();

    // Deleting the one on screen takes it away unanswered and shows the next.
    Dialog* front =
        const_cast<Dialog*>(static_cast<const Dialog*>(DialogPresenter::Get().GetPresentedUser()));
    // The destructor first withdraws the dialog from the screen and then leaves the queue, which
    // shows "back". The callback of "front" does not run, so the log below holds only the last
    // press.
    front->Release();
    EXPECT_STREQ(ShownTitle(), "back");
    ASSERT_TRUE(DialogPresenter::Get().Answer(0));
    EXPECT_EQ(m_presses.m_log, std::vector<std::string>{"back:0"});
}

// The base manager makes no dialogs, and its null has to come through each NewDialogWithText
// overload without a button being added to it. It is a local object, apart from the shared
// manager.
TEST(DialogManagerBase, WithoutPlatformDialogsNothingIsMadeOrShown)
{
    DialogManager manager;
    Presses presses;
    EXPECT_EQ(manager.NewDialogWithText("t", "m", true), nullptr);
    EXPECT_EQ(manager.NewDialogWithText("t", "m", "a", presses.For("a"), false), nullptr);
    EXPECT_EQ(manager.NewDialogWithText("t", "m", "a", presses.For("a"), "b", presses.For("b"), false),
              nullptr);
    EXPECT_EQ(manager.NewDialogWithText("t", "m", "a", presses.For("a"), "b", presses.For("b"), "c",
                                        presses.For("c"), true),
              nullptr);
    manager.AddDialog(nullptr);
    EXPECT_EQ(manager.GetDialogCount(), 0);
    EXPECT_FALSE(DialogPresenter::Get().IsPresenting());
}

// ---- the presenter: what a key or a click answers ----

struct Answers
{
    // In the order of arrival, so an unwanted second answer shows up as an extra entry.
    std::vector<int> m_buttons;
    static void Record(void* user, int button) { static_cast<Answers*>(user)->m_buttons.push_back(button); }
};

// Leaves the cancel index at the request's default, which the Escape case below expects to be
// button 0. The line break in the message serves the log test and the wrapping tests.
Linux::DialogRequest ThreeButtons()
{
    Linux::DialogRequest request;
    request.m_title = "Quit?";
    request.m_message = "Progress is kept.\nReally quit?";
    request.m_buttons[0] = "Stay";
    request.m_buttons[1] = "Later";
    request.m_buttons[2] = "Quit";
    request.m_buttonCount = 3;
    return request;
}

TEST(DialogPresenter, KeysAnswerTheDialog)
{
    // One key event and the button it should answer. Digits count from one and buttons from zero,
    // so '3' expects 2, and '4' expects nothing because there are only three buttons.
    struct Case
    {
        Linux::KeyEvent m_key;
        int m_expected; // -1: no answer
    };
    const Case cases[] = {
        {{true, false, '1', 0}, 0},   {{true, false, '3', 0}, 2},
        {{true, false, '4', 0}, -1},  {{true, false, 0x4000005A, 0}, 1}, // keypad 2
        {{true, false, 13, 0}, 2},    {{true, false, 0x40000058, 0}, 2}, // Enter: the last button
        {{true, false, 27, 0}, 0},                                       // Escape: the cancel button
        {{false, false, '2', 0}, -1}, {{true, true, '2', 0}, -1},        // releases and repeats
        {{true, false, 'a', 0}, -1},
    };
    DialogPresenter& presenter = DialogPresenter::Get();
    for (const Case& c : cases)
    {
        Answers answers;
        // Present writes a log line; capturing it and dropping the result keeps it out of the test
        // output.
        testing::internal::CaptureStderr();
        presenter.Present(ThreeButtons(), &Answers::Record, &answers);
        testing::internal::GetCapturedStderr();
        // True also for the keys that answer nothing: 'a' or a repeated '2' must not get past the
        // dialog to the game.
        EXPECT_TRUE(presenter.HandleKey(c.m_key)) << "a shown dialog takes every key";
        if (c.m_expected < 0)
        {
            EXPECT_TRUE(answers.m_buttons.empty()) << c.m_key.m_keyCode;
            EXPECT_TRUE(presenter.IsPresenting());
            // A dialog without an answer is still up and holds the address of answers, which ends
            // with this round. Withdraw finds the dialog by that same address.
            presenter.Withdraw(&answers);
        }
        else
            EXPECT_EQ(answers.m_buttons, std::vector<int>{c.m_expected}) << c.m_key.m_keyCode;
        EXPECT_FALSE(presenter.IsPresenting());
    }
    EXPECT_FALSE(presenter.HandleKey(Linux::KeyEvent{true, false, '1', 0})) << "without a dialog keys pass";
}

// Each button inside the panel and past the one before it: to its right in a row, below it in a
// stack.
void ExpectButtonsApartInThePanel(const Linux::DialogLayout& layout)
{
    for (int i = 0; i < layout.m_buttonCount; ++i)
    {
        const Linux::DialogRect& b = layout.m_buttons[i];
        EXPECT_GE(b.m_x, layout.m_panel.m_x) << i;
        EXPECT_LE(b.m_x + b.m_width, layout.m_panel.m_x + layout.m_panel.m_width) << i;
        EXPECT_LE(b.m_y + b.m_height, layout.m_panel.m_y + layout.m_panel.m_height) << i;
        // The first button has none before it to compare with.
        if (i == 0)
            continue;
        const Linux::DialogRect& before = layout.m_buttons[i - 1];
        // Both comparisons are strict, so touching buttons fail: if one ends at 100, the next has
        // to start beyond 100.
        if (layout.m_stacked)
        {
            EXPECT_GT(b.m_y, before.m_y + before.m_height) << i;
        }
        else
        {
            EXPECT_GT(b.m_x, before.m_x + before.m_width) << i;
        }
    }
}

// The touches are sent in points together with the view size, and the same size goes into
// LayoutDialog, so the centres computed here match the buttons the presenter tests against.
TEST(DialogPresenter, AClickIsADownAndUpOnTheSameButton)
{
    const float width = 480.0f;
    const float height = 320.0f;
    const Linux::DialogLayout layout = Linux::LayoutDialog(3, width, height);
    // Gives the middle of a button: one that starts at 100 and is 50 wide gives 125.
    auto centre = [&](int i, float& x, float& y)
    {
        x = layout.m_buttons[i].m_x + layout.m_buttons[i].m_width * 0.5f;
        y = layout.m_buttons[i].m_y + layout.m_buttons[i].m_height * 0.5f;
    };
    // Buttons lie inside the panel, side by side, without overlapping.
    ExpectButtonsApartInThePanel(layout);

    DialogPresenter& presenter = DialogPresenter::Get();
    Answers answers;
    testing::internal::CaptureStderr();
    presenter.Present(ThreeButtons(), &Answers::Record, &answers);
    testing::internal::GetCapturedStderr();
    float x0, y0, x1, y1;
    centre(0, x0, y0);
    centre(1, x1, y1);
    // Down on one button, up on another: nothing. Down and up off the buttons: nothing.
    presenter.HandleTouch(Linux::Touch::Began, x0, y0, width, height);
    presenter.HandleTouch(Linux::Touch::Ended, x1, y1, width, height);
    presenter.HandleTouch(Linux::Touch::Began, 2.0f, 2.0f, width, height);
    presenter.HandleTouch(Linux::Touch::Ended, 2.0f, 2.0f, width, height);
    // A cancelled touch presses nothing.
    presenter.HandleTouch(Linux::Touch::Began, x1, y1, width, height);
    presenter.HandleTouch(Linux::Touch::Cancelled, x1, y1, width, height);
    // The cancel has to forget the button of the Began before it; otherwise this Ended on the same
    // button would press it.
    presenter.HandleTouch(Linux::Touch::Ended, x1, y1, width, height);
    EXPECT_TRUE(answers.m_buttons.empty());
    // Down, a move within, up on the second button.
    presenter.HandleTouch(Linux::Touch::Began, x1, y1, width, height);
    presenter.HandleTouch(Linux::Touch::Moved, x1 + 1.0f, y1, width, height);
    // Ends one point beside where it began. What counts is the button under the finger, not the
    // exact point.
    presenter.HandleTouch(Linux::Touch::Ended, x1 + 1.0f, y1, width, height);
    EXPECT_EQ(answers.m_buttons, std::vector<int>{1});
    EXPECT_FALSE(presenter.IsPresenting());
}

// The message holds a real line break, which the log has to write as a backslash and an n; the
// expected text has the doubled backslash for that.
TEST(DialogPresenter, EveryShownDialogIsLoggedOnOneLine)
{
    Answers answers;
    testing::internal::CaptureStderr();
    DialogPresenter::Get().Present(ThreeButtons(), &Answers::Record, &answers);
    const std::string log = testing::internal::GetCapturedStderr();
    // Comes after the capture has ended, so only the output of Present is compared.
    DialogPresenter::Get().Withdraw(&answers);
    EXPECT_EQ(log, "grave-runner: dialog \"Quit?\": \"Progress is kept.\\nReally quit?\" buttons 0=\"Stay\" "
                   "1=\"Later\" 2=\"Quit\"\n");
}

// Draws one dialog into an offscreen context and reads the picture back. Where no context can be
// made, the test is skipped and does not fail.
TEST(DialogPresenter, DrawsPanelAndButtonsOverTheFrameAndRestoresGlState)
{
    Linux::HeadlessGLContext context(240, 160);
    if (!context.IsValid())
        GTEST_SKIP() << context.GetError();
    // Black and opaque is both the background for the pixel checks and the clear colour that Draw
    // has to put back.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    Answers answers;
    Linux::DialogRequest request = ThreeButtons();
    // The third label stays in the request but lies beyond the count, so the layout below is made
    // for two buttons as well.
    request.m_buttonCount = 2;
    testing::internal::CaptureStderr();
    DialogPresenter::Get().Present(request, &Answers::Record, &answers);
    testing::internal::GetCapturedStderr();
    // The view is half the drawable's size in points, as on a high-density screen.
    DialogPresenter::Get().Draw(240, 160, 120.0f, 80.0f);
    // Done before the checks, because a failing ASSERT leaves the test at once and the presenter
    // would keep the address of answers.
    DialogPresenter::Get().Withdraw(&answers);

    // Draw has to leave the scissor test off and the clear colour as set above, since the game's
    // next frame relies on its own state.
    EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_FALSE);
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0], 0.0f);
    EXPECT_EQ(clear[3], 1.0f);

    std::vector<uint8_t> rgba;
    ASSERT_TRUE(context.ReadPixels(rgba));
    // Takes points and reads the pixel there, with two pixels to a point. For (10, 5) that is x 20
    // and y 10, so the offset is (10 * 240 + 20) * 4 = 9680 bytes.
    auto pixel = [&](float xPoints, float yPoints)
    {
        const int x = static_cast<int>(xPoints * 2.0f);
        const int y = static_cast<int>(yPoints * 2.0f);
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * 240 + static_cast<size_t>(x)) * 4];
        return std::vector<int>{p[0], p[1], p[2]};
    };
    const Linux::DialogLayout layout = Linux::LayoutDialog(2, 120.0f, 80.0f);
    const Linux::DialogRect& panel = layout.m_panel;
    const Linux::DialogRect& cancel = layout.m_buttons[0];
    const Linux::DialogRect& other = layout.m_buttons[1];
    // Allows each channel to be off by two, so that rounding in the driver does not fail the test.
    auto near = [](const std::vector<int>& actual, std::vector<int> expected)
    {
        for (size_t i = 0; i < 3; ++i)
        {
            if (std::abs(actual[i] - expected[i]) > 2)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(near(pixel(1.0f, 1.0f), {0, 0, 0})) << "outside the panel the frame stays";
    // Two points in from the panel's corner, where the panel's own colour is expected and no
    // button. The two checks after it tell the cancel button from the other one by colour.
    EXPECT_TRUE(near(pixel(panel.m_x + 2.0f, panel.m_y + 2.0f), {51, 56, 66}));
    EXPECT_TRUE(
        near(pixel(cancel.m_x + cancel.m_width / 2, cancel.m_y + cancel.m_height / 2), {115, 115, 128}));
    EXPECT_TRUE(near(pixel(other.m_x + other.m_width / 2, other.m_y + other.m_height / 2), {51, 115, 204}));
}

// ---- the dialog's words ----

// Every code point is ten points wide; records what it is asked to draw.
class FixedWidthText : public Linux::IDialogTextDrawer
{
public:
    bool IsReady() override { return m_ready; }
    float GetLineHeight(Linux::DialogTextStyle style) override
    {
        // Title lines are taller than the rest, so a layout that mixes up the styles gets other
        // positions.
        return style == Linux::DialogTextStyle::Title ? 20.0f : 16.0f;
    }
    float MeasureLine(const std::string& text, Linux::DialogTextStyle) override
    {
        float width = 0.0f;
        for (const char c : text)
        {
            // Skips UTF-8 continuation bytes, whose top two bits are 10. In "\xC3\xA9" the first
            // byte counts and the second does not, so the pair is ten points wide.
            if ((static_cast<unsigned char>(c) & 0xC0u) != 0x80u)
                width += 10.0f;
        }
        return width;
    }
    // The markers enter the same list as the lines, so a test can see that all lines were drawn
    // between Begin and End.
    void Begin(int, int, float, float) override { m_drawn.push_back("begin"); }
    void DrawLine(const std::string& text, Linux::DialogTextStyle, float, float) override
    {
        m_drawn.push_back(text);
    }
    void End() override { m_drawn.push_back("end"); }

    // Public, so that a test can switch it off while the drawer is registered.
    bool m_ready = true;
    std::vector<std::string> m_drawn;
};

// The presenter uses the registered drawer for as long as the test runs.
struct RegisteredText
{
    // Has to be declared after the drawer it registers: locals are destroyed in reverse order, so
    // the presenter is cut off from the drawer before the drawer goes away.
    explicit RegisteredText(Linux::IDialogTextDrawer* drawer) { Linux::SetDialogTextDrawer(drawer); }
    ~RegisteredText() { Linux::SetDialogTextDrawer(nullptr); }
};

TEST(DialogText, WrapsAtBreaksAndSpacesAndCutsWhatDoesNotFitWithAnEllipsis)
{
    // One character in three bytes, so FixedWidthText makes it ten points wide like a letter.
    const std::string e = "\xE2\x80\xA6";
    struct Case
    {
        const char* text;
        float width;
        int maxLines;
        std::vector<std::string> lines;
    };
    // The widths are exact at ten points a character. "one two" has seven and just fills 70, so
    // "three" goes to the next line. "cc dd" fills 50 and leaves no room for the ellipsis, so the
    // "d" at its end gives way; at 100 the same words keep all their letters. No lines allowed
    // gives an empty list, but an empty text gives one empty line.
    const Case cases[] = {
        {"one two three", 70.0f, 5, {"one two", "three"}},
        {"  spaced   out  ", 100.0f, 5, {"spaced out"}},
        {"first\n\nthird line", 100.0f, 5, {"first", "", "third line"}},
        // A word wider than a line is broken where the line is full, never inside a character.
        {"abcdefghij", 40.0f, 5, {"abcd", "efgh", "ij"}},
        {"go \xC3\xA9\xC3\xA9\xC3\xA9", 20.0f, 5, {"go", "\xC3\xA9\xC3\xA9", "\xC3\xA9"}},
        // The last line that fits ends with the ellipsis, shortened until it fits beside it.
        {"aa bb cc dd ee", 50.0f, 2, {"aa bb", "cc d" + e}},
        {"aa bb\ncc dd\nee", 100.0f, 2, {"aa bb", "cc dd" + e}},
        {"abcdefghij", 40.0f, 1, {"abc" + e}},
        {"anything", 100.0f, 0, {}},
        {"", 100.0f, 3, {""}},
    };
    FixedWidthText text;
    for (const Case& c : cases)
    {
        // The drawer is passed in directly here and not registered, since wrapping only needs its
        // measurements.
        EXPECT_EQ(Linux::WrapDialogText(c.text, c.width, c.maxLines, text, Linux::DialogTextStyle::Message),
                  c.lines)
            << c.text;
    }
}

// With a drawer registered, the presenter's layout depends on the labels as well as on the number
// of buttons, and touches have to be tested against that same layout.
TEST(DialogPresenter, ButtonsStackWhenTheirLabelsDoNotFitAndTapsFollowWhatIsDrawn)
{
    FixedWidthText text;
    RegisteredText registered(&text);
    DialogPresenter& presenter = DialogPresenter::Get();
    const float width = 480.0f;
    const float height = 320.0f;

    Linux::DialogRequest request = ThreeButtons();
    // Each of three buttons has a third of the row: about 110 points, eleven characters here.
    request.m_buttons[1] = "Restore purchases";
    Answers answers;
    testing::internal::CaptureStderr();
    presenter.Present(request, &Answers::Record, &answers);
    testing::internal::GetCapturedStderr();
    const Linux::DialogLayout stacked = presenter.GetLayout(width, height);
    ASSERT_TRUE(stacked.m_stacked);
    ExpectButtonsApartInThePanel(stacked);
    // The words stand above the buttons, the labels on theirs.
    std::vector<std::string> lines;
    for (const Linux::DialogTextLine& line : stacked.m_lines)
    {
        lines.push_back(line.m_text);
        if (line.m_style != Linux::DialogTextStyle::Button)
        {
            // The bottom edge of a title or message line, its top plus its line height, may reach
            // the first button but not overlap it.
            EXPECT_LE(line.m_top + text.GetLineHeight(line.m_style), stacked.m_buttons[0].m_y) << line.m_text;
        }
    }
    // The break in the message gives two lines, and the labels follow the words in button order.
    EXPECT_EQ(lines, (std::vector<std::string>{"Quit?", "Progress is kept.", "Really quit?", "Stay",
                                               "Restore purchases", "Quit"}));

    // A click on the middle of the stack answers the middle button.
    const Linux::DialogRect& middle = stacked.m_buttons[1];
    const float x = middle.m_x + middle.m_width * 0.5f;
    const float y = middle.m_y + middle.m_height * 0.5f;
    presenter.HandleTouch(Linux::Touch::Began, x, y, width, height);
    presenter.HandleTouch(Linux::Touch::Ended, x, y, width, height);
    // The click also closed the dialog, so the same presenter and answers can take the next
    // request below.
    EXPECT_EQ(answers.m_buttons, std::vector<int>{1});

    // Labels that fit stay side by side; a drawer that is not ready yet leaves the plain layout.
    testing::internal::CaptureStderr();
    presenter.Present(ThreeButtons(), &Answers::Record, &answers);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(presenter.GetLayout(width, height).m_stacked);
    // Equal tops for the first and the last button mean one row.
    EXPECT_EQ(presenter.GetLayout(width, height).m_buttons[2].m_y,
              presenter.GetLayout(width, height).m_buttons[0].m_y);
    // Changes the drawer while the dialog is up; the presenter has to ask it again for the next
    // layout, which then carries no words and places the buttons as LayoutDialog does.
    text.m_ready = false;
    EXPECT_TRUE(presenter.GetLayout(width, height).m_lines.empty());
    EXPECT_EQ(presenter.GetLayout(width, height).m_buttons[1].m_x,
              Linux::LayoutDialog(3, width, height).m_buttons[1].m_x);
    presenter.Withdraw(&answers);
}

TEST(DialogPresenter, DrawsItsWordsThroughTheDrawerAndSaysOnceWhenThereIsNone)
{
    Linux::HeadlessGLContext context(240, 160);
    if (!context.IsValid())
        GTEST_SKIP() << context.GetError();
    DialogPresenter& presenter = DialogPresenter::Get();
    Answers answers;
    Linux::DialogRequest request = ThreeButtons();
    // One button keeps the expected list of drawn lines short: a title, two message lines and one
    // label.
    request.m_buttonCount = 1;

    {
        // The inner block ends the registration while the dialog stays presented, so the draws
        // after it meet the same dialog without a drawer.
        FixedWidthText text;
        RegisteredText registered(&text);
        testing::internal::CaptureStderr();
        presenter.Present(request, &Answers::Record, &answers);
        presenter.Draw(240, 160, 480.0f, 320.0f);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(text.m_drawn, (std::vector<std::string>{"begin", "Quit?", "Progress is kept.",
                                                          "Really quit?", "Stay", "end"}));
        // As long as a drawer is registered, the notice about a missing one must not appear.
        EXPECT_EQ(log.find("text drawer"), std::string::npos) << log;
    }

    // Without a drawer: the rectangles, and one line in the log however many dialogs are drawn.
    testing::internal::CaptureStderr();
    presenter.Draw(240, 160, 480.0f, 320.0f);
    presenter.Draw(240, 160, 480.0f, 320.0f);
    presenter.Present(ThreeButtons(), &Answers::Record, &answers);
    // The third draw follows a new Present, so the notice may be repeated neither for each frame
    // nor for each dialog.
    presenter.Draw(240, 160, 480.0f, 320.0f);
    const std::string log = testing::internal::GetCapturedStderr();
    presenter.Withdraw(&answers);
    const std::string told = "grave-runner: no dialog text drawer is registered; dialogs show no words\n";
    ASSERT_NE(log.find(told), std::string::npos) << log;
    // Searches again from one character past the first find; finding nothing there proves that the
    // notice was written once.
    EXPECT_EQ(log.find(told, log.find(told) + 1), std::string::npos) << log;
}

// ---- both together in the headless host ----

class DialogController : public Linux::IHostEvents
{
public:
    // Keeps a reference, so the Presses object has to outlive the controller.
    explicit DialogController(Presses& presses) : m_presses(presses) {}
    bool DidFinishLaunching(Linux::Application&, const Linux::LaunchOptions&) override { return true; }
    void ViewDidLoad(Linux::View& view) override { view.CreateContext(); }
    void Update() override
    {
        const uint64_t frame = Linux::Application::GetShared()->GetFrameNumber();
        // Queues all three dialogs in a single frame, counted from zero. "Save" comes up at once
        // and the others wait behind it.
        if (frame == 1)
        {
            DialogManager* manager = DialogManager::GetInstance();
            manager->NewDialogWithText("Save", "Keep the run?", "No", m_presses.For("save"), "Yes",
                                       m_presses.For("save"), true);
            manager->NewDialogWithText("Rate", "Like it?", "Never", m_presses.For("rate"), "Later",
                                       m_presses.For("rate"), "Now", m_presses.For("rate"), true);
            manager->NewDialogWithText("Bye", "Leaving", "OK", m_presses.For("bye"), true);
        }
        // Runs on every update, after the dialogs have been queued, so m_shown gets one entry for
        // each frame, starting with frame 0.
        m_shown.push_back(ShownTitle());
    }
    void Draw() override {}
    void Touches(const Linux::Touch* touches, unsigned int count) override
    {
        // Adds the number of touches rather than counting calls, so several touches delivered
        // together are not missed.
        m_touches += count;
        (void)touches;
    }
    bool IsPaused() const override { return false; }

    std::vector<std::string> m_shown;
    unsigned int m_touches = 0;

private:
    Presses& m_presses;
};

TEST(DialogsHeadless, TimelineAndKeysAnswerQueuedDialogsInOrder)
{
    // A writable array, because mkdtemp replaces the X letters in place with the name of the
    // folder it made.
    char folder[] = "/tmp/plinth_dialogs_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    Linux::Options options;
    options.m_headless = true;
    options.m_frameInterval = 0.025;
    // Seven frames, 0 to 6, which gives the seven entries expected in m_shown.
    options.m_frameLimit = 7;
    options.m_documentsPath = std::string(folder) + "/documents";
    options.m_cachesPath = std::string(folder) + "/caches";
    options.m_timelinePath = std::string(folder) + "/timeline.txt";
    // Frame 2: "Save" gets "Yes". Frame 3: "Rate" gets "Now" through the keyboard, and a tap on the
    // dialog away from its buttons reaches neither the dialog's buttons nor the game. Frame 4:
    // "Bye" is answered; frame 5 has nothing left to answer.
    std::ofstream(options.m_timelinePath) << "2 dialog-answer 1\n"
                                             "3 touch down 0 0.5 0.5\n"
                                             "3 touch up 0\n"
                                             "3 key down 51\n"
                                             "4 dialog-answer 0\n"
                                             "5 dialog-answer 0\n"
                                             "6 touch down 1 0.5 0.5\n";
    // The timeline file is complete by now: the stream was a temporary, and its destructor closed
    // the file at the end of that statement.
    Presses presses;
    DialogController controller(presses);
    testing::internal::CaptureStderr();
    EXPECT_EQ(Linux::RunApplication(options, controller), 0);
    const std::string log = testing::internal::GetCapturedStderr();
    std::filesystem::remove_all(folder);

    EXPECT_EQ(presses.m_log, (std::vector<std::string>{"save:1", "rate:2", "bye:0"}));
    // Frame 0 comes before any dialog and frame 1 shows "Save". The timeline's events come before
    // the update of their frame, so the answer in frame 2 already shows "Rate" there, and after
    // "Bye" is answered in frame 4 nothing is left.
    EXPECT_EQ(controller.m_shown,
              (std::vector<std::string>{"<none>", "Save", "Rate", "Bye", "<none>", "<none>", "<none>"}));
    EXPECT_EQ(controller.m_touches, 1u) << "only the touch after the dialogs reaches the game";
    EXPECT_NE(log.find("dialog \"Save\": \"Keep the run?\" buttons 0=\"No\" 1=\"Yes\""), std::string::npos)
        << log;
    EXPECT_NE(log.find("dialog \"Rate\""), std::string::npos);
    EXPECT_NE(log.find("dialog \"Bye\""), std::string::npos);
    // Counts lines of the timeline file: the sixth is the answer in frame 5, when no dialog is up.
    // The host reports it and runs on, and RunApplication still answers 0.
    EXPECT_NE(log.find("timeline line 6: no dialog with button 0 to answer"), std::string::npos) << log;
    EXPECT_EQ(DialogManager::GetInstance()->GetDialogCount(), 0);
}

TEST(DialogsHeadless, TimelineVerb)
{
    Linux::Timeline timeline;
    std::string error;
    // The length 17 leaves out the line break at the end, so a last line without one has to parse
    // as well.
    ASSERT_TRUE(timeline.Parse("4 dialog-answer 2\n", 17, error)) << error;
    ASSERT_EQ(timeline.GetEvents().size(), 1u);
    EXPECT_EQ(timeline.GetEvents()[0].m_type, Linux::TimelineEvent::DialogAnswer);
    EXPECT_EQ(timeline.GetEvents()[0].m_button, 2);
    // In turn: no index, a negative one, one that is not a number, and a word too many. Each has
    // to be refused with an error that names the verb.
    for (const char* bad :
         {"1 dialog-answer\n", "1 dialog-answer -1\n", "1 dialog-answer x\n", "1 dialog-answer 1 2\n"})
    {
        EXPECT_FALSE(timeline.Parse(bad, std::strlen(bad), error)) << bad;
        EXPECT_NE(error.find("dialog-answer"), std::string::npos) << error;
    }
}

} // namespace
