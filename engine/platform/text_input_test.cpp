/*
 * Checks text editing at two levels. The first tests drive a PlinthViewKeyboardExtensionImpl
 * through the Editor fixture, which collects its reports, so that both the state and the number of
 * reports can be compared. The later ones put a KeyboardLinux or the Keyboard singleton above it,
 * with a FakeField behind a set of hooks as the engine's field, and follow view movement, keyboard
 * notices and whole headless runs fed from a timeline file. The hooks and the main view are shared
 * by the process, so a test that sets them clears them before it ends.
 */
#include "engine/platform/keyboard.h"
#include "engine/platform/main_view.h"
#include "engine/platform/linux/application.h"
#include "engine/platform/linux/host_events.h"
#include "engine/platform/linux/options.h"
#include "engine/platform/linux/view.h"
#include "engine/platform/text_input.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Plinth;

namespace
{

// Ends are positions, not lengths, so a caret shows as start equal to end, and a missing
// composition is -1 for both.
struct Report
{
    std::string m_text;
    int m_selectStart;
    int m_selectEnd;
    int m_composeStart;
    int m_composeEnd;

    bool operator==(const Report&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Report& r)
{
    return out << "\"" << r.m_text << "\" sel " << r.m_selectStart << ".." << r.m_selectEnd << " compose "
               << r.m_composeStart << ".." << r.m_composeEnd;
}

// An editing object with its reports collected, as the keyboard would receive them.
struct Editor
{
    PlinthViewKeyboardExtensionImpl m_edit;
    std::vector<Report> m_reports;
    std::vector<bool> m_shownChanges;

    Editor()
    {
        // The sinks are bound to this object's address, so an Editor must stay where it was built;
        // the deleted copy of m_edit sees to that.
        m_edit.SetSinks(PlinthViewKeyboardExtensionImpl::UpdateSink(this, &Editor::Update),
                        PlinthViewKeyboardExtensionImpl::ShownSink(this, &Editor::Shown));
        // Showing the keyboard sets return to end the editing and lets OnKey and OnText through,
        // which would ignore their input before this.
        m_edit.ShowKeyboard(0);
    }
    void Update(const char* text, int ss, int se, int cs, int ce)
    {
        m_reports.push_back({text, ss, se, cs, ce});
    }
    void Shown(bool shown) { m_shownChanges.push_back(shown); }

    // Text before + selected + after with the selected part as the selection (a caret when it
    // is empty), built only through the editing operations, then the reports forgotten.
    void Place(const char* before, const char* selected, const char* after)
    {
        m_edit.SetKeyboardText(before);
        const std::u16string chosen = PlinthViewKeyboardExtensionImpl::FromUtf8(selected);
        // The marked text goes in at the caret, which SetKeyboardText left at the end, and is
        // selected from its first unit to its last. UnmarkText then drops the composition without
        // touching the selection.
        m_edit.SetMarkedText(chosen, TextRange{0, static_cast<int32_t>(chosen.size())});
        m_edit.UnmarkText();
        // An insertion at the end of the text does not move a selection or caret that ends there,
        // which is why this part can be added last.
        m_edit.ReplaceNSRange(TextRange{static_cast<int32_t>(m_edit.GetText().size()), 0},
                              PlinthViewKeyboardExtensionImpl::FromUtf8(after));
        m_reports.clear();
    }
    Report State() const
    {
        const TextRange compose = m_edit.GetComposeRange();
        const TextRange select = m_edit.GetSelectRange();
        const bool composing = compose.m_location != -1;
        return Report{m_edit.GetTextUtf8(), select.m_location, select.End(),
                      composing ? compose.m_location : -1, composing ? compose.End() : -1};
    }
    Report Last() const { return m_reports.empty() ? Report{"<none>", 0, 0, 0, 0} : m_reports.back(); }
};

// The steps build on one another in a single editor. "ab" composes 0..2; the blank stretches that
// to 0..3, and since the break position 3 is also its end, the composition is dropped. With "d,ef"
// the composition 3..4 becomes 3..8, and the comma at 5 leaves 6..8.
TEST(TextInput, TypingGrowsAndSplitsTheCompositionAtWordBreaks)
{
    Editor e;
    struct Step
    {
        const char16_t* m_typed;
        Report m_expected;
    };
    const Step steps[] = {
        {u"a", {"a", 1, 1, 0, 1}},
        {u"b", {"ab", 2, 2, 0, 2}},
        // The blank ends the word: no composition after it.
        {u" ", {"ab ", 3, 3, -1, -1}},
        // A new word starts its own composition at the caret.
        {u"c", {"ab c", 4, 4, 3, 4}},
        // Punctuation breaks inside a pasted run leave only what follows the last break.
        {u"d,ef", {"ab cd,ef", 8, 8, 6, 8}},
    };
    for (const Step& step : steps)
    {
        const size_t before = e.m_reports.size();
        e.m_edit.InsertText(step.m_typed);
        ASSERT_EQ(e.m_reports.size(), before + 1) << "one report per edit";
        EXPECT_EQ(e.State(), step.m_expected);
        EXPECT_EQ(e.Last().m_text, step.m_expected.m_text);
    }
}

// The edit asks for a report twice, after the deletion and after the insertion, but both fall
// within one delay. The composition starts at 1, where the selection began, and covers the two
// typed characters.
TEST(TextInput, TypingIntoASelectionReplacesItWithOneReport)
{
    Editor e;
    e.Place("h", "ell", "o");
    ASSERT_EQ(e.State(), (Report{"hello", 1, 4, -1, -1}));
    e.m_edit.InsertText(u"XY");
    ASSERT_EQ(e.m_reports.size(), 1u);
    EXPECT_EQ(e.Last(), (Report{"hXYo", 3, 3, 1, 3}));
}

// The break is taken out of the middle and the rest still goes in: "ab" plus "cd". The whole text
// is inserted as one edit, so the shown sink hears a single false.
TEST(TextInput, ReturnEndsEditingWithoutALineBreak)
{
    Editor e;
    e.m_edit.SetKeyboardText("ab");
    e.m_edit.OnText("c\nd");
    EXPECT_EQ(e.m_edit.GetTextUtf8(), "abcd");
    EXPECT_EQ(e.Last().m_text, "abcd");
    EXPECT_FALSE(e.m_edit.ShouldKeyboardBeShown());
    EXPECT_EQ(e.m_shownChanges, std::vector<bool>{false});

    // Hidden: typing is no longer the editor's.
    e.m_edit.OnText("z");
    e.m_edit.OnKey(Linux::KeyEvent{true, false, 8, 0});
    EXPECT_EQ(e.m_edit.GetTextUtf8(), "abcd");

    // The return key itself.
    e.m_edit.ShowKeyboard(0);
    e.m_edit.OnKey(Linux::KeyEvent{true, false, 13, 0});
    EXPECT_EQ(e.m_edit.GetTextUtf8(), "abcd");
    EXPECT_FALSE(e.m_edit.ShouldKeyboardBeShown());
}

// The typed "wor" is there so that a composition exists to be dropped. No report may follow, or
// the engine would be told of its own text; 11 is the length of "hello world".
TEST(TextInput, EngineTextDropsCompositionAndPutsTheCaretAtTheEnd)
{
    Editor e;
    e.m_edit.InsertText(u"wor");
    ASSERT_NE(e.m_edit.GetComposeRange().m_location, -1);
    e.m_reports.clear();
    e.m_edit.SetKeyboardText("hello world");
    EXPECT_TRUE(e.m_reports.empty());
    EXPECT_EQ(e.m_edit.GetComposeRange().m_location, -1);
    EXPECT_EQ(e.m_edit.GetSelectRange().m_location, 11);
    EXPECT_EQ(e.m_edit.GetSelectRange().m_length, 0);
}

TEST(TextInput, MarkedTextStartsAndReplacesAComposition)
{
    Editor e;
    e.m_edit.SetKeyboardText("hello");
    e.m_edit.SetMarkedText(u"abc", TextRange{1, 0});
    ASSERT_EQ(e.m_reports.size(), 1u);
    EXPECT_EQ(e.Last(), (Report{"helloabc", 6, 6, 5, 8}));

    // A second marked text replaces the composition instead of adding to it.
    e.m_edit.SetMarkedText(u"xy", TextRange{2, 0});
    ASSERT_EQ(e.m_reports.size(), 2u);
    EXPECT_EQ(e.Last(), (Report{"helloxy", 7, 7, 5, 7}));

    // Committing it reports nothing and leaves the text.
    e.m_edit.UnmarkText();
    EXPECT_EQ(e.m_reports.size(), 2u);
    EXPECT_EQ(e.m_edit.GetComposeRange().m_location, -1);

    // A selection beyond the marked text is cut to the text.
    e.m_edit.SetMarkedText(u"q", TextRange{50, 9});
    // The composition starts at 7, so the selection asked for is 57..66, which is cut to a caret
    // at 8, the end of "helloxyq".
    EXPECT_EQ(e.m_edit.GetSelectRange().End(), static_cast<int32_t>(e.m_edit.GetText().size()));
}

TEST(TextInput, DeleteBackward)
{
    struct Case
    {
        const char* m_name;
        const char* m_before;
        const char* m_selected;
        const char* m_after;
        Report m_expected;
        size_t m_reports;
    };
    // In the selection case the caret lands at 2, right behind the blank, with "e" still after it,
    // so the composition exists but is empty, 2..2. In the last case the removed character takes
    // two code units and the caret goes from 3 to 1.
    const Case cases[] = {
        {"at the start nothing happens", "", "", "ab", {"ab", 0, 0, -1, -1}, 0},
        {"the word after the last blank becomes the composition", "ab cd", "", "", {"ab c", 4, 4, 3, 4}, 1},
        {"mid-text: the composition runs to the caret", "ab cd", "", "ef", {"ab cef", 4, 4, 3, 4}, 1},
        {"no break: no composition", "abc", "", "", {"ab", 2, 2, -1, -1}, 1},
        {"a selection goes as a whole", "a ", "bcd", "e", {"a e", 2, 2, 2, 2}, 1},
        {"down to empty", "a", "", "", {"", 0, 0, -1, -1}, 1},
        {"a character outside the basic plane goes as a whole",
         "x\xF0\x9F\x98\x80",
         "",
         "",
         {"x", 1, 1, -1, -1},
         1},
    };
    for (const Case& c : cases)
    {
        Editor e;
        e.Place(c.m_before, c.m_selected, c.m_after);
        e.m_edit.DeleteBackward();
        EXPECT_EQ(e.State(), c.m_expected) << c.m_name;
        EXPECT_EQ(e.m_reports.size(), c.m_reports) << c.m_name;
    }
}

// Ranges are written as location and length, not start and end. For {5, 3} with {6, 1} replaced by
// 3 characters, the end 8 lies past 7 and moves by 3 - 1 to 10, while the start 5 lies before 6
// and stays, which gives {5, 5}.
TEST(TextInput, AdjustRangeForAReplacement)
{
    struct Case
    {
        TextRange m_range;
        TextRange m_modified;
        int32_t m_newLength;
        TextRange m_expected;
    };
    const Case cases[] = {
        {{5, 3}, {0, 2}, 4, {7, 3}},   // wholly before: shifted by n - k
        {{5, 3}, {9, 1}, 4, {5, 3}},   // wholly after: unchanged
        {{5, 3}, {4, 2}, 0, {4, 2}},   // overlapping the start: start moves to m
        {{5, 3}, {6, 1}, 3, {5, 5}},   // inside: the end grows by n - k
        {{5, 3}, {7, 4}, 1, {5, 3}},   // overlapping the end: ends at m + n
        {{5, 0}, {5, 0}, 3, {5, 0}},   // insertion at a caret leaves the caret
        {{-1, 0}, {0, 0}, 3, {-1, 0}}, // no composition stays none
    };
    for (const Case& c : cases)
    {
        const TextRange r =
            PlinthViewKeyboardExtensionImpl::AdjustRange(c.m_range, c.m_modified, c.m_newLength);
        EXPECT_EQ(r.m_location, c.m_expected.m_location) << c.m_range.m_location << "+" << c.m_range.m_length;
        EXPECT_EQ(r.m_length, c.m_expected.m_length) << c.m_range.m_location << "+" << c.m_range.m_length;
    }
}

// The two typed characters are six bytes but three code units, one for the first and two for the
// second, so the caret stands at 3.
TEST(TextInput, PositionsCountUtf16UnitsAndTextStaysUtf8)
{
    Editor e;
    e.m_edit.OnText("\xC3\xA9\xF0\x9F\x98\x80"); // é and a character outside the basic plane
    EXPECT_EQ(e.Last(), (Report{"\xC3\xA9\xF0\x9F\x98\x80", 3, 3, 0, 3}));
    // Malformed bytes become replacement characters instead of travelling on.
    e.m_edit.SetKeyboardText("a\xFF");
    EXPECT_EQ(e.m_edit.GetTextUtf8(), "a\xEF\xBF\xBD");
    // Ranges outside the text are cut to it.
    e.m_edit.ReplaceNSRange(TextRange{40, 10}, u"z");
    // The text had 2 units, so location 40 was cut to 2 and the length to 0, which made the
    // replacement an insertion at the end.
    EXPECT_EQ(e.m_edit.GetTextUtf8(), "a\xEF\xBF\xBDz");
}

// ---- the keyboard singleton's side ----

struct FakeField
{
    KeyboardType m_type = KeyboardTypeDefault;
    std::string m_text;
    TextInputFieldRect m_rect;
    std::vector<Report> m_updates;
};

TextInputFieldHooks FakeHooks()
{
    TextInputFieldHooks hooks;
    hooks.GetType = [](TextInputField* f) { return reinterpret_cast<FakeField*>(f)->m_type; };
    hooks.GetText = [](TextInputField* f) { return reinterpret_cast<FakeField*>(f)->m_text; };
    hooks.GetRect = [](TextInputField* f) { return reinterpret_cast<FakeField*>(f)->m_rect; };
    hooks.KeyboardUpdate = [](TextInputField* f, const std::string& text, int ss, int se, int cs, int ce) {
        reinterpret_cast<FakeField*>(f)->m_updates.push_back({text, ss, se, cs, ce});
    };
    return hooks;
}

// The result is only a handle: the hooks cast it back to FakeField before reading it. Reading it
// as a TextInputField would be wrong, since no such object lies behind it.
TextInputField* AsField(FakeField& field)
{
    return reinterpret_cast<TextInputField*>(&field);
}

// Follows a field from activation to deactivation. Its text is loaded without a report, hence no
// update at first; the typed "3" starts a composition at the caret, 2..3, and reaches both the
// field and the text callback.
TEST(Keyboard, ActiveFieldIsShownWithItsTypeAndTextAndReceivesEdits)
{
    SetTextInputFieldHooks(FakeHooks());
    KeyboardLinux keyboard;
    FakeField field;
    field.m_type = KeyboardTypeNumberPad;
    field.m_text = "12";
    std::vector<std::string> callbackTexts;
    struct Collect
    {
        std::vector<std::string>* m_texts;
        bool operator()(char* text) const
        {
            m_texts->push_back(text);
            return true;
        }
    } collect{&callbackTexts};
    keyboard.SetTextCallback(Delegate<bool(char*)>(collect, &Collect::operator()));

    keyboard.SetActiveField(AsField(field));
    EXPECT_TRUE(keyboard.IsShown());
    EXPECT_EQ(keyboard.GetExtension().GetKeyboardType(), 4);
    EXPECT_EQ(keyboard.GetExtension().GetTextUtf8(), "12");
    EXPECT_TRUE(field.m_updates.empty());

    keyboard.GetExtension().OnText("3");
    ASSERT_EQ(field.m_updates.size(), 1u);
    EXPECT_EQ(field.m_updates[0], (Report{"123", 3, 3, 2, 3}));
    EXPECT_EQ(callbackTexts, std::vector<std::string>{"123"});

    // Return hides text entry on the platform side only; the field stays active.
    keyboard.GetExtension().OnKey(Linux::KeyEvent{true, false, 13, 0});
    EXPECT_FALSE(keyboard.IsShown());
    EXPECT_EQ(keyboard.GetActiveField(), AsField(field));

    keyboard.SetActiveField(nullptr);
    keyboard.GetExtension().OnText("4");
    // The second update came from the return key, which reports the unchanged text; the "4" typed
    // after deactivation adds none.
    EXPECT_EQ(field.m_updates.size(), 2u);
    SetTextInputFieldHooks(TextInputFieldHooks());
}

TEST(Keyboard, PlatformKeyboardTypes)
{
    EXPECT_EQ(KeyboardLinux::PlatformKeyboardType(KeyboardTypeDefault), 0);
    EXPECT_EQ(KeyboardLinux::PlatformKeyboardType(KeyboardTypeNumberPad), 4);
    EXPECT_EQ(KeyboardLinux::PlatformKeyboardType(KeyboardTypeEmailAddress), 7);
    EXPECT_EQ(KeyboardLinux::PlatformKeyboardType(KeyboardTypeUrl), 3);
}

// A 480 x 320 point view over a drawable of twice as many pixels each way.
class RetinaView : public Linux::View
{
public:
    // Twice the bounds below: that ratio is what turns a field's pixels into points.
    int GetDrawableWidth() const override { return 960; }
    int GetDrawableHeight() const override { return 640; }
    float GetBoundsWidth() const override { return 480.0f; }
    float GetBoundsHeight() const override { return 320.0f; }
    int GetScreenModeWidth() const override { return 960; }
    int GetScreenModeHeight() const override { return 640; }
    bool CreateContext() override { return false; }
    bool HasContext() const override { return false; }
    bool MakeCurrent() override { return false; }
    void ClearCurrent() override {}
    unsigned int GetFrameBuffer() const override { return 0; }
};

// The view rises by the field's bottom minus the keyboard's top, when that is positive. First
// case: (316 + 80) / 2 is 198 and the top is 320 - 162 = 158, so the centre goes from 160 to 120.
// The oversized keyboard has its top at -80; the field's bottom at 50 lies 130 below it, and the
// centre ends at 30.
TEST(Keyboard, TheViewRisesByTheOverlapOfFieldAndKeyboard)
{
    struct Case
    {
        const char* m_what;
        bool m_active;
        float m_fieldTop;    // pixels
        float m_fieldHeight; // pixels
        float m_keyboard;    // points
        float m_centerY;     // points
    };
    // The view is 320 points tall, at rest its centre is at 160; a field's pixels are halved.
    const Case cases[] = {
        {"bottom 40 points below the keyboard's top", true, 316, 80, 162, 120},
        {"bottom above the keyboard", true, 100, 60, 162, 160},
        {"bottom exactly at the keyboard's top", true, 236, 80, 162, 160},
        {"bottom on the view's bottom edge", true, 560, 80, 160, 0},
        {"a keyboard taller than the view", true, 20, 80, 400, 30},
        {"no keyboard", true, 560, 80, 0, 160},
        {"a negative height reads as none", true, 560, 80, -50, 160},
        {"no active field", false, 560, 80, 162, 160},
    };
    SetTextInputFieldHooks(FakeHooks());
    for (const Case& c : cases)
    {
        KeyboardLinux keyboard;
        RetinaView view;
        FakeField field;
        field.m_rect = TextInputFieldRect{10, c.m_fieldTop, 200, c.m_fieldHeight};
        if (c.m_active)
            keyboard.SetActiveField(AsField(field));
        // Whatever stood before, the view starts from rest.
        view.SetCenter(240, -500);
        keyboard.MoveGLViewToFitKeyboard(&view, c.m_keyboard);
        EXPECT_FLOAT_EQ(view.GetCenterY(), c.m_centerY) << c.m_what;
        EXPECT_FLOAT_EQ(view.GetCenterX(), 240) << c.m_what;
        // The field is declared after the keyboard and so destroyed before it; it must be let go
        // first.
        keyboard.SetActiveField(nullptr);
    }
    // Without a way to ask a field where it is, nothing is covered.
    SetTextInputFieldHooks(TextInputFieldHooks());
    KeyboardLinux keyboard;
    RetinaView view;
    FakeField field;
    keyboard.SetActiveField(AsField(field));
    keyboard.MoveGLViewToFitKeyboard(&view, 300);
    EXPECT_FLOAT_EQ(view.GetCenterY(), 160);
    keyboard.SetActiveField(nullptr);
}

// Activating a field starts the system's text input where the field is; the notices of a screen
// keyboard raise the main view and lower it again; deactivating stops the text input.
TEST(Keyboard, FieldActivationAndKeyboardNoticesMoveTheMainView)
{
    SetTextInputFieldHooks(FakeHooks());
    RetinaView view;
    SetMainView(&view);
    KeyboardLinux keyboard;
    FakeField field;
    field.m_rect = TextInputFieldRect{100, 500, 300, 80};
    keyboard.SetActiveField(AsField(field));
    ASSERT_TRUE(Linux::IsTextInputActive());
    const Linux::ViewRect rect = Linux::GetTextInputRect();
    EXPECT_EQ((std::vector<float>{rect.m_x, rect.m_y, rect.m_width, rect.m_height}),
              (std::vector<float>{50, 250, 150, 40}))
        << "in window points";

    // The field's bottom, 290 points, lies 130 below the top of a 160-point keyboard.
    Linux::PostKeyboardShown(160, 480, 320);
    EXPECT_TRUE(keyboard.IsShown());
    // The notice has gone through the extension to the keyboard and on to the main view. Centre
    // and frame tell of the same move: 160 - 130 is 30, and the frame's top edge goes from 0 to
    // -130.
    EXPECT_FLOAT_EQ(view.GetCenterY(), 30);
    EXPECT_FLOAT_EQ(view.GetFrameY(), -130);
    Linux::PostKeyboardHidden(480, 320);
    EXPECT_FALSE(keyboard.IsShown());
    EXPECT_FLOAT_EQ(view.GetFrameY(), 0);

    keyboard.SetActiveField(nullptr);
    EXPECT_FALSE(Linux::IsTextInputActive());
    SetMainView(nullptr);
    SetTextInputFieldHooks(TextInputFieldHooks());
}

// The observer found at the start is put back, as another object may rely on its notices. A shown
// keyboard starts at the view's bottom edge, 320, and ends at 320 - 162 = 158; hiding it gives the
// same two frames the other way round.
TEST(Keyboard, NoticesGiveTheKeyboardsFrames)
{
    struct Observer : Linux::IKeyboardNoticeObserver
    {
        void KeyboardNoticed(const Linux::KeyboardNotice& notice) override
        {
            m_details.push_back(KeyboardAnimationDetails::FromNotification(notice));
        }
        std::vector<KeyboardAnimationDetails> m_details;
    } observer;
    Linux::IKeyboardNoticeObserver* before = Linux::GetKeyboardNoticeObserver();
    Linux::SetKeyboardNoticeObserver(&observer);
    Linux::PostKeyboardShown(162, 480, 320);
    Linux::PostKeyboardHidden(480, 320);
    Linux::SetKeyboardNoticeObserver(before);
    ASSERT_EQ(observer.m_details.size(), 2u);
    const auto frame = [](const Linux::ViewRect& r) { return std::vector<float>{r.m_x, r.m_y, r.m_width, r.m_height}; };
    EXPECT_EQ(frame(observer.m_details[0].m_beginFrame), (std::vector<float>{0, 320, 480, 162}));
    EXPECT_EQ(frame(observer.m_details[0].m_endFrame), (std::vector<float>{0, 158, 480, 162}));
    EXPECT_EQ(frame(observer.m_details[1].m_beginFrame), (std::vector<float>{0, 158, 480, 162}));
    EXPECT_EQ(frame(observer.m_details[1].m_endFrame), (std::vector<float>{0, 320, 480, 162}));
    EXPECT_EQ(observer.m_details[0].m_duration, 0.0);
    EXPECT_EQ(observer.m_details[0].m_curve, 0);
}

// The headless host's timeline types into the active field through the host's own events, handed
// on to the keyboard the way the application shell does.
class TypingController : public Linux::IHostEvents
{
public:
    explicit TypingController(FakeField& field) : m_field(field) {}
    bool DidFinishLaunching(Linux::Application&, const Linux::LaunchOptions&) override { return true; }
    void ViewDidLoad(Linux::View&) override {}
    void Update() override
    {
        // Activation waits for frame 1, so that text sent in frame 0 meets no active field.
        if (Linux::Application::GetShared()->GetFrameNumber() == 1)
            Keyboard::GetInstance()->SetActiveField(AsField(m_field));
    }
    void Draw() override {}
    void Touches(const Linux::Touch*, unsigned int) override {}
    bool IsPaused() const override { return false; }
    void OnKey(const Linux::KeyEvent& event) override { HandleHostKey(event); }
    void OnText(const char* utf8) override { HandleHostText(utf8); }

private:
    FakeField& m_field;
};

// "hi there" typed after ">" makes 9 units, and the blank at index 3 leaves the composition 4..9.
// The backspace brings text and composition to an end at 8. Return reports the same text once more
// and hides the keyboard, so "late" in frame 5 adds no fourth update.
TEST(Keyboard, HeadlessTimelineTypesIntoTheActiveField)
{
    // mkdtemp writes the final name over the X characters, so this has to be a writable array.
    char folder[] = "/tmp/plinth_text_input_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    Linux::Options options;
    options.m_headless = true;
    options.m_frameInterval = 0.025;
    options.m_frameLimit = 6;
    options.m_documentsPath = std::string(folder) + "/documents";
    options.m_cachesPath = std::string(folder) + "/caches";
    options.m_timelinePath = std::string(folder) + "/timeline.txt";
    // Frame 0 types before any field is active: dropped, not typed later.
    std::ofstream(options.m_timelinePath) << "0 text early\n"
                                             "2 text hi there\n"
                                             "3 key down 8\n"
                                             "4 key down 13\n"
                                             "5 text late\n";
    SetTextInputFieldHooks(FakeHooks());
    FakeField field;
    field.m_text = ">";
    TypingController controller(field);
    // The timeline file is complete by now: the unnamed stream closed it at the end of its
    // statement.
    EXPECT_EQ(Linux::RunApplication(options, controller), 0);
    // The singleton outlives this test and the field does not, so the field is let go, while the
    // hooks are still set.
    Keyboard::GetInstance()->SetActiveField(nullptr);
    SetTextInputFieldHooks(TextInputFieldHooks());
    std::filesystem::remove_all(folder);

    ASSERT_EQ(field.m_updates.size(), 3u);
    EXPECT_EQ(field.m_updates[0], (Report{">hi there", 9, 9, 4, 9}));
    EXPECT_EQ(field.m_updates[1], (Report{">hi ther", 8, 8, 4, 8}));
    EXPECT_EQ(field.m_updates[2].m_text, ">hi ther");
}

// A field near the bottom of a headless view, and the timeline's screen keyboard over it: the view
// rises while the keyboard is up and touches land where the field is seen.
class FieldNearTheBottom : public Linux::IHostEvents
{
public:
    explicit FieldNearTheBottom(FakeField& field) : m_field(field) {}
    bool DidFinishLaunching(Linux::Application&, const Linux::LaunchOptions&) override { return true; }
    void ViewDidLoad(Linux::View& view) override
    {
        // Kept for Update, which reads the frame position. It is also made the main view, since
        // that is the one the keyboard moves.
        m_view = &view;
        SetMainView(&view);
    }
    void Update() override
    {
        if (Linux::Application::GetShared()->GetFrameNumber() == 1)
        {
            Keyboard::GetInstance()->SetActiveField(AsField(m_field));
            // Read during the run, while the text input is active; the test lets the field go
            // afterwards.
            m_textInputRect = Linux::GetTextInputRect();
        }
        m_frameY.push_back(m_view->GetFrameY());
    }
    void Draw() override {}
    void Touches(const Linux::Touch* touches, unsigned int count) override
    {
        // Positions are in the view's own coordinates. Half the window's height is 160; with the
        // view's top at -120 in frame 3 the touch lands at 280 in the view, and in frame 5 at 160
        // again.
        for (unsigned int i = 0; i < count; ++i)
            m_touchY.push_back(touches[i].m_y);
    }
    bool IsPaused() const override { return false; }

    Linux::View* m_view = nullptr;
    Linux::ViewRect m_textInputRect;
    std::vector<float> m_frameY;
    std::vector<float> m_touchY;

private:
    FakeField& m_field;
};

// The field's bottom is at 200 + 80 = 280 and the keyboard's top at 320 - 160 = 160, so the view
// rises by 120 in frame 2 and comes back in frame 4. A point is one pixel here, so the text input
// rectangle equals the field's.
TEST(Keyboard, HeadlessScreenKeyboardRaisesTheViewOverTheActiveField)
{
    char folder[] = "/tmp/plinth_screen_keyboard_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    Linux::Options options;
    options.m_headless = true;
    options.m_frameInterval = 0.025;
    options.m_frameLimit = 6;
    options.m_documentsPath = std::string(folder) + "/documents";
    options.m_cachesPath = std::string(folder) + "/caches";
    options.m_timelinePath = std::string(folder) + "/timeline.txt";
    // The field's bottom lies at 280 of the view's 320 points: a 160-point keyboard covers 120.
    std::ofstream(options.m_timelinePath) << "2 keyboard show 160\n"
                                             "3 touch down 0 0.5 0.5\n"
                                             "3 touch up 0\n"
                                             "4 keyboard hide\n"
                                             "5 touch down 1 0.5 0.5\n"
                                             "5 touch up 1\n";
    SetTextInputFieldHooks(FakeHooks());
    FakeField field;
    field.m_rect = TextInputFieldRect{10, 200, 200, 80};
    FieldNearTheBottom app(field);
    EXPECT_EQ(Linux::RunApplication(options, app), 0);
    EXPECT_FALSE(Keyboard::GetInstance()->IsShown()) << "hidden by the last notice";
    Keyboard::GetInstance()->SetActiveField(nullptr);
    SetMainView(nullptr);
    SetTextInputFieldHooks(TextInputFieldHooks());
    std::filesystem::remove_all(folder);

    EXPECT_EQ((std::vector<float>{app.m_textInputRect.m_x, app.m_textInputRect.m_y, app.m_textInputRect.m_width,
                                  app.m_textInputRect.m_height}),
              (std::vector<float>{10, 200, 200, 80}));
    // One entry for each frame. The timeline's events come before that frame's Update, so the -120
    // already shows at index 2.
    EXPECT_EQ(app.m_frameY, (std::vector<float>{0, 0, -120, -120, 0, 0}));
    // The middle of the window is 120 points further down the raised view.
    EXPECT_EQ(app.m_touchY, (std::vector<float>{280, 280, 160, 160}));
}
} // namespace
