/*
 * Drives text inputs by touch, host text events and frame updates, then checks the field's text,
 * the string shown, the caret and what the keyboard is asked to do. A tap's release makes the
 * input's field the keyboard's active one; text from the host then goes to that field, and the
 * component's edited and finished events land in the fixture's log. The keyboard and the field
 * hooks are global state, so both fixtures install the hooks before the base set-up, clear the
 * active field before the base tear-down and reset the hooks last. The first fixture checks
 * behaviour, and the second lays text out in a real font to compare touches, caret and scrolling
 * in pixels.
 */
#include "engine/ui/widgets/component_text_input.h"

#include "engine/core/timing.h"
#include "engine/platform/keyboard.h"
#include "engine/platform/linux/host_events.h"
#include "engine/resources/baked_string_box.h"
#include "engine/ui/widgets/component_quad.h"
#include "engine/ui/widgets/text_widget_test_support.h"
#include "engine/ui/widgets/ui_builtin_callbacks.h"
#include "engine/ui/widgets/widget_test_fixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
using namespace Plinth;
using Lines = std::vector<std::string>;

// Text inputs under the root with a "caret" quad child, typed into through the Linux keyboard the
// way the host's text events reach it.
class TextInputFixture : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        TextInputField::InstallKeyboardHooks();
        WidgetFixture::SetUp();
    }
    void TearDown() override
    {
        // The keyboard outlives the test and holds a plain pointer to a field inside a component,
        // so it has to let go before the base class takes the components down.
        Keyboard::GetInstance()->SetActiveField(nullptr);
        WidgetFixture::TearDown();
        // Default-made hooks replace the installed ones only at the end, so the hooks are still in
        // place while the widgets are torn down.
        SetTextInputFieldHooks(TextInputFieldHooks());
    }

    // Builds an input in the order the tests depend on: made without a parent, sized, given its
    // caret child, passed to `before`, and only then attached to the root and loaded. Properties
    // set in `before` are therefore there when loading finishes. Gives null when creation fails or
    // yields another type, which is why callers assert on the result.
    ComponentTextInput* MakeInput(const char* id,
                                  const std::type_identity_t<std::function<void(ComponentTextInput&)>>& before = {},
                                  bool caret = true)
    {
        Component* made = manager.CreateComponent(nullptr, AsciiString("ComponentTextInput"), AsciiString(id));
        EXPECT_NE(made, nullptr);
        // The static_cast below checks nothing itself, so the type has to be confirmed here.
        if (made == nullptr || !made->GetInheritsFrom(ComponentTextInput::TypeInfo))
            return nullptr;
        auto* input = static_cast<ComponentTextInput*>(made);
        input->SetInputEnabled(true);
        input->SetSize(_Vector2<float>(200.0f, 40.0f));
        // The caret child has to exist before FinishLoading. Passing false for `caret` leaves
        // GetCaret() null, which one test relies on.
        if (caret)
            manager.CreateComponent(input, AsciiString("ComponentQuad"), AsciiString("caret"));
        if (before)
            before(*input);
        manager.GetRootComponent()->AddChild(input, GameCore::HierarchyChangeReason::Detach);
        input->FinishLoading(true);
        // The edited entry is written with the field's text at the time of the event, so a test
        // can tell from the log what each edit left behind.
        edits.push_back([this](ComponentTextInput* c) { log.push_back(std::string("edited ") + c->GetFieldText()); });
        input->GetOnTextInputEditedEvent().AddDelegate(
            ComponentTextInput::TextInputEvent::DelegateType(&edits.back(), &EditClosure::operator()));
        // edits.back() now names this second closure; each delegate has to be made right after its
        // own push_back.
        edits.push_back([this](ComponentTextInput*) { log.push_back("finished"); });
        input->GetOnTextInputFinishedEditEvent().AddDelegate(
            ComponentTextInput::TextInputEvent::DelegateType(&edits.back(), &EditClosure::operator()));
        return input;
    }

    // Plays a string of touch steps at one point inside the field: 'd' presses and 'u' releases,
    // so the default is a whole tap and "d" alone leaves the finger down. Each step has to be
    // reported as handled, and another letter would fail that check because nothing sets the flag.
    static void Tap(ComponentTextInput& input, const char* steps = "du")
    {
        const _Vector2<float> at(5.0f, 5.0f);
        for (const char* s = steps; *s; ++s)
        {
            bool handled = false;
            if (*s == 'd')
                input.OnTouchDown(at, handled);
            else if (*s == 'u')
                input.OnTouchUp(at, handled);
            EXPECT_TRUE(handled);
        }
    }
    // Goes through the host's handler and not to a given input, so the text lands in whichever
    // field is active, or in none.
    static void Type(const char* utf8) { HandleHostText(utf8); }
    static void Backspace()
    {
        // Only the press is sent, with no release after it; the press alone removes the character.
        Linux::KeyEvent key;
        key.m_down = true;
        key.m_keyCode = 8;
        HandleHostKey(key);
    }
    static std::string Shown(ComponentTextInput& input) { return input.GetDisplayedString()._GetPtr(); }
    // Compares addresses, so it is true only when the keyboard holds this very input's field, not
    // just some field.
    static bool Active(ComponentTextInput& input) { return Keyboard::GetInstance()->GetActiveField() == &input.GetTextField(); }

    using EditClosure = std::function<void(ComponentTextInput*)>;
    // A deque because the delegates keep the addresses of these closures: adding at its end leaves
    // the earlier elements where they are, while a growing vector could move them and leave older
    // delegates pointing at freed memory. Each input adds two, so the test with three inputs holds
    // six.
    std::deque<EditClosure> edits;
};

TEST_F(TextInputFixture, ATapOpensTheKeyboardOnReleaseAndTypingFillsTheField)
{
    // The default text is only shown, never stored: after typing, the field holds "Ada" with
    // nothing of "your name" in it.
    ComponentTextInput* input = MakeInput("Name", [](ComponentTextInput& t) { Set(t, "defaultText", AsciiString("your name")); });
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(Shown(*input), "your name");
    Tap(*input, "d");
    // A press alone must not activate the field, so the tap is split in two and checked in
    // between.
    EXPECT_FALSE(Active(*input));
    Tap(*input, "u");
    EXPECT_TRUE(Active(*input));
    EXPECT_TRUE(Keyboard::GetInstance()->IsShown());
    // Focused and empty: the placeholder is gone.
    EXPECT_EQ(Shown(*input), "");
    Type("Ada");
    EXPECT_EQ(input->GetFieldText(), "Ada");
    EXPECT_EQ(Shown(*input), "Ada");
    EXPECT_EQ(log.back(), "edited Ada");

    // Losing the focus ends the editing and hides the keyboard.
    log.clear();
    manager.RequestComponentDropFocus(input);
    EXPECT_FALSE(Active(*input));
    // The log was emptied before the focus was dropped, so this also shows that ending the edit
    // raises no further edited event.
    EXPECT_EQ(log, Lines{"finished"});
}

TEST_F(TextInputFixture, TheCaretBlinksWithAOneSecondPeriodAndShowsAtOnceAfterAnEdit)
{
    ComponentTextInput* input = MakeInput("Blink");
    ASSERT_NE(input, nullptr);
    ASSERT_NE(input->GetCaret(), nullptr);
    // Loading leaves the caret quad disabled until the input has the focus.
    EXPECT_FALSE(input->GetCaret()->GetEnabledEntry()->GetValue());
    Tap(*input);
    // The first update sees the caret where it now stands: half a second of showing.
    input->Update(0.1f);
    EXPECT_TRUE(input->IsCaretVisible());
    EXPECT_TRUE(input->GetCaret()->GetEnabledEntry()->GetValue());
    // Counted from the first update, the steps add up to 0.3, 0.6, 0.9 and 1.1 seconds: shown,
    // hidden once past 0.5, still hidden, and shown again after the full second.
    const struct
    {
        float dt;
        bool visible;
    } steps[] = {{0.3f, true}, {0.3f, false}, {0.3f, false}, {0.2f, true}};
    for (const auto& step : steps)
    {
        input->Update(step.dt);
        EXPECT_EQ(input->IsCaretVisible(), step.visible) << input->GetCaretBlinkPhase();
        // The quad's enabled entry is checked beside the component's own answer, since the quad is
        // what appears on screen.
        EXPECT_EQ(input->GetCaret()->GetEnabledEntry()->GetValue(), step.visible);
    }
    // Without the focus there is no caret.
    manager.RequestComponentDropFocus(input);
    input->Update(0.1f);
    EXPECT_FALSE(input->IsCaretVisible());
}

TEST_F(TextInputFixture, LimitsFiltersAndMasksShapeTheText)
{
    ComponentTextInput* limited = MakeInput("Limited", [](ComponentTextInput& t) {
        Set(t, "charsLimitEnabled", true);
        Set(t, "charsLimit", 5);
    });
    ASSERT_NE(limited, nullptr);
    Tap(*limited);
    Type("abcde");
    // Emptied so that the last entry can only come from the sixth letter.
    log.clear();
    Type("f");
    EXPECT_EQ(limited->GetFieldText(), "abcde");
    // A letter beyond the limit still raises an edited event, carrying the unchanged five.
    EXPECT_EQ(log.back(), "edited abcde");
    // The keyboard's own text was replaced by the five: one backspace leaves four.
    Backspace();
    EXPECT_EQ(limited->GetFieldText(), "abcd");
    // The focus is given up before the next inputs are made, so the keyboard no longer holds this
    // field.
    manager.RequestComponentDropFocus(limited);

    ComponentTextInput* filtered = MakeInput("Filtered");
    ASSERT_NE(filtered, nullptr);
    // The delegate keeps the address of this local, so it has to be alive whenever the filter
    // runs, as it is for the SetRealText call below.
    std::function<void(Component*, const std::string&, std::string&)> noSpaces =
        [](Component*, const std::string&, std::string& result) {
            // The filter changes the proposed text in place through its last parameter; what is
            // left there is what the field keeps.
            result.erase(std::remove(result.begin(), result.end(), ' '), result.end());
        };
    filtered->GetKeyboardInputEvent().Add(
        ComponentTextInput::InputFilterEvent::DelegateType(&noSpaces, &decltype(noSpaces)::operator()));
    // Text set from code passes the filter too, without a tap or an active keyboard.
    filtered->SetRealText("a b c");
    EXPECT_EQ(filtered->GetFieldText(), "abc");

    ComponentTextInput* masked = MakeInput("Masked", [](ComponentTextInput& t) {
        Set(t, "maskText", true);
        Set(t, "text", AsciiString("Zq9\xC3\xA9x"));
    });
    ASSERT_NE(masked, nullptr);
    EXPECT_EQ(masked->GetFieldText(), "Zq9\xC3\xA9x");
    // The text is six bytes but five characters, as \xC3\xA9 is a single one, and the mask shows
    // one star for each character.
    EXPECT_EQ(Shown(*masked), "*****");
    // The secret is in the field only, never in what describes the component.
    EXPECT_EQ(std::string(masked->ToString()._GetPtr()).find("Zq9"), std::string::npos);
    EXPECT_EQ(std::string(masked->GetDebugStr()._GetPtr()).find("Zq9"), std::string::npos);
}

// The limit counts characters, not bytes, and a cut never splits a well-formed UTF-8 sequence.
// Bytes that form no whole character count as one each, so malformed input is still limited.
TEST_F(TextInputFixture, AnyBytesAreCutAtWholeCharacters)
{
    struct Case
    {
        const char* name;
        // Held as std::string and not as a pointer, so that the embedded-zero case keeps its
        // length of three.
        std::string text;
        int limit;
        std::string kept;
    };
    // With a limit of 5, "abcd" and the two-byte letter are kept whole, six bytes in all. In the
    // truncated case a, b and \xE2 use up the limit of 3, so \x82 is dropped. A negative limit
    // acts as zero.
    const Case cases[] = {
        {"ascii", "abcdefg", 5, "abcde"},
        {"two-byte at the cut", "abcd\xC3\xA9xyz", 5, "abcd\xC3\xA9"},
        {"four-byte", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 1, "\xF0\x9F\x98\x80"},
        {"a truncated sequence counts byte by byte", "ab\xE2\x82", 3, "ab\xE2"},
        {"stray continuation bytes", "\x80\x80\x80", 2, "\x80\x80"},
        {"negative limit empties", "abc", -4, ""},
        {"embedded zero", std::string("a\0b", 3), 2, std::string("a\0", 2)},
    };
    ComponentTextInput* input = MakeInput("Bytes", [](ComponentTextInput& t) { Set(t, "charsLimitEnabled", true); });
    ASSERT_NE(input, nullptr);
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // One input serves all the cases, so the limit has to be set before the text: each
        // SetRealText is cut by the limit that stands at that moment.
        Set(*input, "charsLimit", test.limit);
        input->SetRealText(test.text);
        EXPECT_EQ(input->GetFieldText(), test.kept);
    }
}

TEST_F(TextInputFixture, KeyboardTypesComeFromThePreferenceInAnyCase)
{
    // The spellings mix cases on purpose of the comparison, and "phone", which matches no known
    // preference, falls back to the default type.
    const struct
    {
        const char* preference;
        KeyboardType type;
    } cases[] = {{"NUMBERPAD", KeyboardTypeNumberPad}, {"EmailAddress", KeyboardTypeEmailAddress},
                 {"url", KeyboardTypeUrl}, {"phone", KeyboardTypeDefault}};
    ComponentTextInput* input = MakeInput("Typed");
    ASSERT_NE(input, nullptr);
    for (const auto& test : cases)
    {
        Set(*input, "KeyboardTypePreference", AsciiString(test.preference));
        // Asked through the installed hook, the way a keyboard would learn it; the field need not
        // be active for that.
        EXPECT_EQ(GetTextInputFieldHooks().GetType(&input->GetTextField()), test.type) << test.preference;
    }
}

TEST_F(TextInputFixture, FocusColoursFollowTheEditing)
{
    const Colour focus(0xFF00FF00u);
    const Colour unfocus(0xFF808080u);
    // Capturing by reference is enough here, because `before` runs inside MakeInput while both
    // colours are alive.
    ComponentTextInput* input = MakeInput("Coloured", [&](ComponentTextInput& t) {
        Set(t, "useFocusColours", true);
        Set(t, "focusColour", focus);
        Set(t, "unfocusColour", unfocus);
    });
    ASSERT_NE(input, nullptr);
    // The unfocused colour is already applied by loading, before any touch.
    EXPECT_EQ(input->GetColour().PlatformColour(), unfocus.PlatformColour());
    Tap(*input);
    EXPECT_EQ(input->GetColour().PlatformColour(), focus.PlatformColour());
    manager.RequestComponentDropFocus(input);
    EXPECT_EQ(input->GetColour().PlatformColour(), unfocus.PlatformColour());
    // With text the focus colour stays.
    Tap(*input);
    Type("x");
    manager.RequestComponentDropFocus(input);
    EXPECT_EQ(input->GetColour().PlatformColour(), focus.PlatformColour());
}

TEST_F(TextInputFixture, ClearingEmptiesTheFieldAndTheCallbackRefusesOtherComponents)
{
    // The placeholder tells the two getters apart: after clearing, GetFieldText() is empty while
    // GetText() gives "e-mail".
    ComponentTextInput* input = MakeInput("Cleared", [](ComponentTextInput& t) { Set(t, "defaultText", AsciiString("e-mail")); });
    ASSERT_NE(input, nullptr);
    input->SetRealText("someone@example.org");
    UICallback_ClearTextInput clear;
    // Call gives 0 once the input is cleared, and 2 both for a component of another type and for
    // null, so it checks its target before using it.
    EXPECT_EQ(clear.Call(nullptr, input), 0u);
    EXPECT_EQ(input->GetFieldText(), "");
    EXPECT_EQ(std::string(input->GetText()._GetPtr()), "e-mail");
    Component* other = manager.CreateComponent(manager.GetRootComponent(), AsciiString("ComponentQuad"), AsciiString("Q"));
    EXPECT_EQ(clear.Call(nullptr, other), 2u);
    EXPECT_EQ(clear.Call(nullptr, nullptr), 2u);
}

TEST_F(TextInputFixture, AnActiveInputDestroyedHandsTheKeyboardBack)
{
    ComponentTextInput* input = MakeInput("Gone");
    ASSERT_NE(input, nullptr);
    Tap(*input);
    ASSERT_TRUE(Active(*input));
    // Dropping the focus and tapping again means the input is destroyed in its second round of
    // editing, not its first.
    manager.RequestComponentDropFocus(input);
    Tap(*input);
    Component* gone = input;
    manager.DeleteComponent(gone);
    // Carries out the queued deletions now, so the check below sees the keyboard after the input
    // has really gone.
    GameCore::Internal::FlushEntityDeleteQueue();
    EXPECT_EQ(Keyboard::GetInstance()->GetActiveField(), nullptr);
    // Typing afterwards reaches no field.
    Type("late");
}

// Typing and updating must both cope with a null caret: there is no quad to place or to blink, yet
// the text still arrives.
TEST_F(TextInputFixture, AnInputWithoutACaretStillEdits)
{
    ComponentTextInput* input = MakeInput("NoCaret", {}, false);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->GetCaret(), nullptr);
    Tap(*input);
    Type("ok");
    input->Update(0.1f);
    EXPECT_EQ(input->GetFieldText(), "ok");
}

// The field stores edges while the hook answers with an origin and a size: 300 - 100 gives the
// width 200 and 290 - 250 the height 40. No component is needed for it.
TEST_F(TextInputFixture, TheFieldGivesTheKeyboardItsScreenRectangle)
{
    TextInputField field;
    field.SetPosition(PlinthRectangleT<int>(100, 250, 300, 290));
    const TextInputFieldRect rect = GetTextInputFieldHooks().GetRect(&field);
    EXPECT_EQ(rect.m_x, 100.0f);
    EXPECT_EQ(rect.m_y, 250.0f);
    EXPECT_EQ(rect.m_width, 200.0f);
    EXPECT_EQ(rect.m_height, 40.0f);
}
// Stands in for the platform's keyboard and notes what the fields ask of it.
class RecordingKeyboard : public Keyboard
{
public:
    // Takes over as the global keyboard for as long as the object lives, so a test has to create
    // it before the first tap.
    RecordingKeyboard() { Keyboard::SetInstance(this); }
    // A test's local is destroyed before TearDown, which calls through GetInstance() again, so
    // nothing may go on pointing at this object.
    ~RecordingKeyboard() override { Keyboard::SetInstance(nullptr); }

    void SetActiveField(TextInputField* field) override
    {
        // A null field is how hiding is asked for; there is no separate call.
        calls.push_back(field != nullptr ? "show" : "hide");
        // The override replaces the base behaviour, so it has to keep the active field and the
        // shown flag itself for GetActiveField() to answer properly.
        m_activeField = field;
        m_shown = field != nullptr;
    }
    // Only noted, never applied, so a call here cannot set off another update of the field.
    void SetText(const std::string& text) override { calls.push_back("text " + text); }
    void SetSelectedRegion(int start, int end) override
    {
        calls.push_back("select " + std::to_string(start) + "," + std::to_string(end));
    }

    // The requests in the order they came; tests empty it between steps so that each comparison
    // covers one step alone.
    Lines calls;
};

TEST_F(TextInputFixture, TheKeyboardIsShownForAFieldGivenItsCorrectedTextAndHiddenAgain)
{
    RecordingKeyboard keyboard;
    ComponentTextInput* input = MakeInput("Code", [](ComponentTextInput& t) {
        Set(t, "charsLimitEnabled", true);
        Set(t, "charsLimit", 5);
    });
    ASSERT_NE(input, nullptr);
    Tap(*input, "d");
    EXPECT_EQ(keyboard.calls, Lines{}) << "a press opens nothing";
    Tap(*input, "u");
    EXPECT_EQ(keyboard.calls, Lines{"show"});
    ASSERT_EQ(keyboard.GetActiveField(), &input->GetTextField());

    // What the keyboard reports within the limit stays its own; past it, the keyboard is given
    // the cut text back.
    keyboard.calls.clear();
    // Plays the platform's part by reporting the whole new text. The field takes it without
    // sending anything back, so there is no echo between the two.
    keyboard.KeyboardUpdate("abc", 3, 3, -1, -1);
    EXPECT_EQ(keyboard.calls, Lines{});
    keyboard.KeyboardUpdate("abcdefg", 7, 7, -1, -1);
    // Without the corrected text the keyboard would still hold "abcdefg", and its next report
    // would start from letters the field had refused.
    EXPECT_EQ(keyboard.calls, Lines{"text abcde"});
    EXPECT_EQ(input->GetFieldText(), "abcde");
    // A caret set on the active field reaches the keyboard.
    keyboard.calls.clear();
    input->GetTextField().SetCaretPosition(2);
    // A caret is sent as an empty selection, with start and end both 2.
    EXPECT_EQ(keyboard.calls, Lines{"select 2,2"});

    // Losing the focus hides the keyboard once; a field that is not active asks nothing.
    keyboard.calls.clear();
    manager.RequestComponentDropFocus(input);
    EXPECT_EQ(keyboard.calls, Lines{"hide"});
    input->GetTextField().SetCaretPosition(1);
    input->ClearText();
    // The list was not emptied after the "hide", so being unchanged shows that neither the caret
    // move nor the clearing asked anything of the keyboard.
    EXPECT_EQ(keyboard.calls, Lines{"hide"});

    // Destroyed while active, the input hands the keyboard back.
    Tap(*input);
    // Emptied after the tap, so its "show" is left out and the single "hide" can only come from
    // the destruction.
    keyboard.calls.clear();
    Component* gone = input;
    manager.DeleteComponent(gone);
    GameCore::Internal::FlushEntityDeleteQueue();
    EXPECT_EQ(keyboard.calls, Lines{"hide"});
    EXPECT_EQ(keyboard.GetActiveField(), nullptr);
}

// Text inputs laid out in a real face (the system DejaVu Sans), so the caret meets real glyphs.
class LaidOutTextInput : public TextTest::TextFixture
{
protected:
    void SetUp() override
    {
        TextInputField::InstallKeyboardHooks();
        TextFixture::SetUp();
    }
    // Follows the same order as the other fixture, for the same reasons: field released, widgets
    // gone, hooks reset.
    void TearDown() override
    {
        Keyboard::GetInstance()->SetActiveField(nullptr);
        TextFixture::TearDown();
        SetTextInputFieldHooks(TextInputFieldHooks());
    }

    ComponentTextInput* MakeInput(float width)
    {
        return Make<ComponentTextInput>("ComponentTextInput",
                                        [this, width](ComponentTextInput& input)
                                        {
                                            input.SetInputEnabled(true);
                                            input.SetSize(_Vector2<float>(width, 40.0f));
                                            Set(input, "fontSize", 20.0f);
                                            Component* caret = manager->CreateComponent(
                                                &input, AsciiString("ComponentQuad"), AsciiString("caret"));
                                            // A failure here returns from this lambda only; Make
                                            // carries on, and the test is marked as failed.
                                            ASSERT_NE(caret, nullptr);
                                            // The width is fixed because the scrolling test
                                            // subtracts it from the field's width to find where
                                            // the text may end.
                                            static_cast<ComponentQuad*>(caret)->SetWidth(c_caretWidth);
                                        });
    }
    // A tap opens the keyboard, the text is typed and a frame lays it out.
    void TypeInto(ComponentTextInput& input, const char* text)
    {
        Press(input, 1.0f);
        Release(input, 1.0f);
        // Without an active field the typed text would go nowhere and later checks would fail for
        // a misleading reason. This assertion leaves only the helper, not the calling test.
        ASSERT_TRUE(input.GetTextField().IsActive());
        HandleHostText(text);
        Frame();
    }
    static void Press(ComponentTextInput& input, float x)
    {
        // The height 20 is the middle of the 40-high field, so only x decides the letter. The
        // handled flag is not checked here.
        bool handled = false;
        input.OnTouchDown(_Vector2<float>(x, 20.0f), handled);
    }
    static void Release(ComponentTextInput& input, float x)
    {
        bool handled = false;
        input.OnTouchUp(_Vector2<float>(x, 20.0f), handled);
    }
    static float CaretX(ComponentTextInput& input) { return input.GetCaret()->GetPosition().x; }
    static PlinthRectangleT<int> TextBounds(ComponentTextInput& input)
    {
        // Before the first build there is no box, and an empty rectangle is given in its place.
        return input.GetBakedStringBox() != nullptr ? input.GetBakedStringBox()->GetBounds()
                                                    : PlinthRectangleT<int>();
    }

    static constexpr float c_caretWidth = 2.0f;
};

TEST_F(LaidOutTextInput, ATouchPutsTheCaretAtTheNearestLetterBoundary)
{
    ComponentTextInput* input = MakeInput(200.0f);
    ASSERT_NE(input, nullptr);
    TypeInto(*input, "MWil");
    ASSERT_EQ(input->GetTextField().GetCaretPosition(), 4u);

    // Wide and narrow letters (at 20 points M spans 2-22, W 25-52, i 55-59 and l 64-68): each
    // boundary is chosen by the middles of the letters beside it,
    // and a touch beyond the field's ends is taken at the end it passed.
    const struct
    {
        float x;
        uint32_t index;
    } touches[] = {{-40.0f, 0}, {0.0f, 0},  {11.0f, 0}, {13.0f, 1}, {38.0f, 1},  {39.0f, 2},
                   {56.0f, 2},  {58.0f, 3}, {65.0f, 3}, {67.0f, 4}, {150.0f, 4}, {900.0f, 4}};
    // The middles are M 12, W 38.5, i 57 and l 66, so each pair of touches lies on either side of
    // one: 11 gives 0 and 13 gives 1, 38 gives 1 and 39 gives 2, 56 gives 2 and 58 gives 3, 65
    // gives 3 and 67 gives 4.
    for (const auto& touch : touches)
    {
        Press(*input, touch.x);
        // Checked before the release: on an active field the press itself moves the caret.
        EXPECT_EQ(input->GetTextField().GetCaretPosition(), touch.index) << "touch at " << touch.x;
        Release(*input, touch.x);
    }

    // The caret stands before its letter, and a touch just right of where it stands picks the
    // same place again.
    float previous = -1.0f;
    // Four letters have five boundaries, so the index runs up to and including 4.
    for (uint32_t index = 0; index <= 4; ++index)
    {
        input->GetTextField().SetCaretPosition(index);
        Frame();
        // Read only after a frame, since setting the index alone does not yet move the quad.
        const float x = CaretX(*input);
        EXPECT_GT(x, previous) << "caret " << index;
        previous = x;
        Press(*input, x + 0.5f);
        EXPECT_EQ(input->GetTextField().GetCaretPosition(), index) << "caret drawn at " << x;
        Release(*input, x + 0.5f);
    }
    // The caret is as tall as a line, a little below its top.
    const float spacing = float(input->GetBakedStringBox()->GetCurrentVerticalSpacing());
    // For a spacing of 20, say, the caret would be 24 high with its origin at 2.
    EXPECT_FLOAT_EQ(input->GetCaret()->GetHeight(), 1.2f * spacing);
    EXPECT_FLOAT_EQ(input->GetCaret()->GetOrigin().y, 0.1f * spacing);
}

TEST_F(LaidOutTextInput, TheCaretOfAnEmptyFieldStaysAtItsStartWhateverThePlaceholder)
{
    ComponentTextInput* input =
        Make<ComponentTextInput>("ComponentTextInput",
                                 [](ComponentTextInput& t)
                                 {
                                     t.SetInputEnabled(true);
                                     Set(t, "fontSize", 20.0f);
                                     Set(t, "defaultText", AsciiString("a long placeholder"));
                                 });
    ASSERT_NE(input, nullptr);
    // Lays out the placeholder first, so that the touch really meets letters.
    Frame();
    // The release selects while the box still holds the placeholder's letters.
    Press(*input, 150.0f);
    Release(*input, 150.0f);
    ASSERT_TRUE(input->GetTextField().IsActive());
    // The field itself is empty, so 0 is its only valid index; one counted in the placeholder's
    // letters would lie past the end of the text.
    EXPECT_EQ(input->GetTextField().GetCaretPosition(), 0u);
}

TEST_F(LaidOutTextInput, ALongTextScrollsSoTheCaretStaysInView)
{
    ComponentTextInput* input = MakeInput(120.0f);
    ASSERT_NE(input, nullptr);
    const char* const text = "a text far wider than its field";
    TypeInto(*input, text);
    // 120 less the 2 of the caret gives 118, which leaves room for the caret after the last
    // letter.
    const float spanRight = 120.0f - c_caretWidth;
    auto settle = [&]
    {
        // Frame 0 always runs, because a moved caret starts the scrolling only once a frame has
        // seen it. The cap of 200 frames keeps an endless scroll from hanging the test.
        for (int frame = 0; frame < 200 && (frame == 0 || input->IsAutoScrolling()); ++frame)
            Frame(0.05f);
        // One more frame, so that the caret and the bounds are read after the scrolling has
        // stopped.
        Frame(0.05f);
    };

    // Typing at the end: the text's end comes to the span's end, its start out of sight on the left.
    settle();
    EXPECT_FALSE(input->IsAutoScrolling());
    EXPECT_NEAR(float(TextBounds(*input).right), spanRight, 1.0f);
    EXPECT_LT(TextBounds(*input).left, 0);
    EXPECT_LE(CaretX(*input), spanRight);
    EXPECT_GE(CaretX(*input), spanRight - 4.0f);

    // The caret taken to the start: the text runs right, a frame at a time, until its start shows.
    input->GetTextField().SetCaretPosition(0);
    Frame(0.05f);
    EXPECT_TRUE(input->IsAutoScrolling());
    // Noted after a single frame; the larger value once settled shows that the text moved over
    // several frames and did not jump.
    const float firstStep = input->GetBakedStringBox()->GetScrollPos().x;
    settle();
    EXPECT_GT(input->GetBakedStringBox()->GetScrollPos().x, firstStep);
    EXPECT_NEAR(float(TextBounds(*input).left), 0.0f, 1.0f);
    EXPECT_GE(CaretX(*input), 0.0f);
    // The caret has to end up in the first fifth of the span, that is left of 23.6.
    EXPECT_LT(CaretX(*input), 0.2f * spanRight);

    // A caret in the middle part of the field moves no text.
    const _Vector2<float> still = input->GetBakedStringBox()->GetScrollPos();
    Press(*input, 50.0f);
    Release(*input, 50.0f);
    settle();
    // Compared exactly, as even a small scroll would be wrong here.
    EXPECT_EQ(input->GetBakedStringBox()->GetScrollPos().x, still.x);

    // Back to the end: the text runs left again until its end reaches the span's end.
    input->GetTextField().SetCaretPosition(static_cast<uint32_t>(std::string(text).size()));
    // The index set above is 31, the place after the last of the text's 31 one-byte letters.
    settle();
    EXPECT_NEAR(float(TextBounds(*input).right), spanRight, 1.0f);
    EXPECT_LE(CaretX(*input), spanRight);
    EXPECT_GE(CaretX(*input), spanRight - 4.0f);
}
} // namespace
