// The two texts that make their own text: the timer (its formats, units, templates and countdown)
// and the text format (its placeholders and parameters).
#include "engine/resources/baked_string_box.h"
#include "engine/ui/widgets/component_text_format.h"
#include "engine/ui/widgets/component_timer.h"
#include "engine/ui/widgets/text_widget_test_support.h"

#include <functional>
#include <string>

namespace
{
using namespace Plinth;
using Plinth::TextTest::TextFixture;

class Timer : public TextFixture
{
protected:
    // Self countdown is switched off before the case's own settings run, so a frame cannot change
    // the text under test. Since configure comes second, a case could still switch it back on.
    ComponentTimer* MakeTimer(const std::function<void(ComponentTimer&)>& configure)
    {
        return Make<ComponentTimer>("ComponentTimer", [&](ComponentTimer& t) {
            Set(t, "selfCountdown", false);
            configure(t);
        });
    }
};

// Each row builds its own timer, takes off time if asked, compares the text and destroys the
// timer, so no row sees the units or fraction of the one before.
TEST_F(Timer, TextsOfEachFormatUnitAndTemplate)
{
    struct Case
    {
        const char* name;
        std::function<void(ComponentTimer&)> configure;
        // Seconds taken off after loading (the fraction of a second shows in the Short format).
        float subtract;
        const char* text;
    };
    const Case cases[] = {
        {"defaults", [](ComponentTimer& t) { Set(t, "seconds", 90); }, 0.0f, "1:30"},
        {"minimum minutes", [](ComponentTimer& t) {
             // Five seconds alone have no minutes, but a smallest unit of minutes keeps the zero
             // in front, and the seconds after it take two digits.
             Set(t, "seconds", 5);
             Set(t, "minDisplayItem", AsciiString("Minutes"));
         }, 0.0f, "0:05"},
        {"day to seconds", [](ComponentTimer& t) {
             // The leading unit is written as it is and the hours, minutes and seconds after it
             // are padded to two digits.
             Set(t, "days", 1);
             Set(t, "hours", 2);
             Set(t, "minutes", 3);
             Set(t, "seconds", 4);
         }, 0.0f, "1:02:03:04"},
        {"minimum weeks", [](ComponentTimer& t) {
             // The smallest unit forces a zero week in front. The day after it stays a single
             // digit, unlike the hours, minutes and seconds.
             Set(t, "days", 1);
             Set(t, "hours", 2);
             Set(t, "minutes", 3);
             Set(t, "seconds", 4);
             Set(t, "minDisplayItem", AsciiString("Weeks"));
         }, 0.0f, "0:1:02:03:04"},
        {"maximum minutes", [](ComponentTimer& t) {
             // With minutes as the largest unit nothing carries into hours: 3661 = 61 * 60 + 1,
             // hence 61:01.
             Set(t, "seconds", 3661);
             Set(t, "maxDisplayItem", AsciiString("Minutes"));
         }, 0.0f, "61:01"},
        {"two digits", [](ComponentTimer& t) {
             // Taking 0.5 from 6 leaves 5 whole seconds and a fraction of 0.5, which two digits
             // show as 50.
             Set(t, "seconds", 6);
             Set(t, "millisecondDigitsToDisplay", 2);
         }, 0.5f, "5:50"},
        {"one digit", [](ComponentTimer& t) {
             Set(t, "seconds", 6);
             Set(t, "millisecondDigitsToDisplay", 1);
         }, 0.5f, "5:5"},
        {"four digits", [](ComponentTimer& t) {
             // Asking for four digits gives three, so the count is capped at thousandths.
             Set(t, "seconds", 6);
             Set(t, "millisecondDigitsToDisplay", 4);
         }, 0.5f, "5:500"},
        {"medium padded", [](ComponentTimer& t) {
             // Padding covers hours, minutes and seconds, while the leading day count keeps one
             // digit.
             Set(t, "seconds", 90);
             Set(t, "timeFormat", AsciiString("Medium"));
             Set(t, "alwaysPadSeconds", true);
             Set(t, "alwaysPadMinutes", true);
             Set(t, "alwaysPadHours", true);
         }, 0.0f, "0:00:01:30"},
        {"medium", [](ComponentTimer& t) {
             // Medium writes days to seconds even where they are zero, whereas Short drops leading
             // zero units.
             Set(t, "seconds", 90);
             Set(t, "timeFormat", AsciiString("Medium"));
         }, 0.0f, "0:0:1:30"},
        {"medium template", [](ComponentTimer& t) {
             // In Medium the template receives the units as separate values, not one finished
             // time.
             Set(t, "seconds", 90);
             Set(t, "timeFormat", AsciiString("Medium"));
             Set(t, "text", AsciiString("TIMER_PARTS"));
         }, 0.0f, "0d 0h 1m 30s"},
        {"medium missing template", [](ComponentTimer& t) {
             // A name absent from the string table leaves Medium with no text at all; in Short,
             // the same situation uses the name itself as the template, as a later row shows.
             Set(t, "seconds", 90);
             Set(t, "timeFormat", AsciiString("Medium"));
             Set(t, "text", AsciiString("NO_SUCH_TEMPLATE"));
         }, 0.0f, ""},
        {"short template", [](ComponentTimer& t) {
             Set(t, "seconds", 90);
             Set(t, "text", AsciiString("TIMER_LEFT"));
         }, 0.0f, "1:30 left"},
        {"short missing template", [](ComponentTimer& t) {
             Set(t, "seconds", 90);
             Set(t, "text", AsciiString("Only {0} to go"));
         }, 0.0f, "Only 1:30 to go"},
        {"long", [](ComponentTimer& t) {
             // 3725 = 3600 + 2 * 60 + 5, so one hour, two minutes and five seconds, padded after
             // the leading unit.
             Set(t, "seconds", 3725);
             Set(t, "timeFormat", AsciiString("Long"));
         }, 0.0f, "1h 02m 05s"},
        {"long template", [](ComponentTimer& t) {
             // Long leaves out leading zero units, so 42 seconds become 42s before they go into
             // the template.
             Set(t, "seconds", 42);
             Set(t, "timeFormat", AsciiString("Long"));
             Set(t, "text", AsciiString("TIMER_LEFT"));
         }, 0.0f, "42s left"},
    };
    for (const Case& c : cases)
    {
        ComponentTimer* timer = MakeTimer(c.configure);
        // The false argument asks for no finished event; these rows check only the text.
        if (c.subtract > 0.0f)
            timer->SubtractSeconds(c.subtract, false);
        EXPECT_EQ(std::string(timer->GetText()._GetPtr()), c.text) << c.name;
        GameCore::DestroyEntity(timer);
    }
}

// The units are normalised when loading finishes, when the largest unit changes and at each
// step of the countdown; a unit set later shows as it is.
TEST_F(Timer, UnitsSetAfterLoadingShowAsTheyAre)
{
    ComponentTimer* timer = MakeTimer([](ComponentTimer&) {});
    // Loading is already over, so 90 is not carried into a minute, though the total is right
    // either way.
    Set(*timer, "seconds", 90);
    EXPECT_STREQ(timer->GetText()._GetPtr(), "90");
    EXPECT_EQ(timer->GetTotalSeconds(), 90);
    // Changing the largest unit normalises again: 90 becomes 1 minute 30, and the zero hours are
    // not shown.
    Set(*timer, "maxDisplayItem", AsciiString("Hours"));
    EXPECT_STREQ(timer->GetText()._GetPtr(), "1:30");
    // A format name in another letter case is not one: the format stays.
    Set(*timer, "timeFormat", AsciiString("Medium"));
    Set(*timer, "timeFormat", AsciiString("short"));
    EXPECT_EQ(timer->GetFormat(), ComponentTimer::Medium);
}

// Mended: the last partial second counts, so a 2 s timer in half-second steps finishes at the
// fourth step, showing whole seconds meanwhile, and then stays at zero.
TEST_F(Timer, ATwoSecondCountdownFinishesAtItsFourthHalfSecond)
{
    // Made without MakeTimer, so self countdown keeps its default and Frame alone moves the time
    // on.
    ComponentTimer* timer = Make<ComponentTimer>("ComponentTimer", [](ComponentTimer& t) { Set(t, "seconds", 2); });
    int fired = 0;
    std::function<void()> count = [&fired] { ++fired; };
    struct Counter
    {
        // Only a pointer is held, so the function it points to must outlive every frame that can
        // fire the event.
        std::function<void()>* call;
        void OnFinished(Component*, bool&) const { (*call)(); }
    };
    const Counter counter{&count};
    timer->GetCountdownFinishedEvent().AddDelegate(
        Component::ComponentEvent::DelegateType(counter, &Counter::OnFinished));
    // The time left after each step is 1.5, 1.0, 0.5 and 0. The text drops the fraction, so 0
    // already shows at the third step while the event waits for the fourth. The last two steps
    // prove it fires once.
    const char* const shown[] = {"1", "1", "0", "0", "0", "0"};
    const int firedAfter[] = {0, 0, 0, 1, 1, 1};
    for (int step = 0; step < 6; ++step)
    {
        Frame(0.5f);
        EXPECT_STREQ(timer->GetText()._GetPtr(), shown[step]) << step;
        EXPECT_EQ(fired, firedAfter[step]) << step;
    }
    EXPECT_EQ(timer->GetTotalSeconds(), 0);
    EXPECT_FLOAT_EQ(timer->GetFraction(), 0.0f);
}

class TextFormat : public TextFixture
{
};

TEST_F(TextFormat, PlaceholdersTakeTheParametersAndLeaveTheRest)
{
    struct Case
    {
        const char* format;
        const char* param0;
        bool localise0;
        const char* param1;
        const char* shown;
    };
    // Anything that is not a closed brace pair with a usable number is copied through unchanged. A
    // suffix such as :05 is accepted but does not pad a text parameter. A localised key with no
    // entry shows as the key behind a star.
    const Case cases[] = {
        {"{0} of {1}", "3", false, "10", "3 of 10"},
        {"{1}:{0:05}", "3", false, "10", "10:3"},
        {"{3} stays", "3", false, "10", "{3} stays"},
        {"{} and {a} stay", "3", false, "10", "{} and {a} stay"},
        {"open {0", "3", false, "10", "open {0"},
        {"{0}!", "GREETING", true, "", "Hello!"},
        {"{0}!", "GREETING", false, "", "GREETING!"},
        {"{0}!", "NO_SUCH_KEY", true, "", "*NO_SUCH_KEY!"},
    };
    for (const Case& c : cases)
    {
        ComponentTextFormat* text = Make<ComponentTextFormat>("ComponentTextFormat", [&](ComponentTextFormat& t) {
            Set(t, "text", AsciiString(c.format));
            Set(t, "param0text", AsciiString(c.param0));
            Set(t, "param0localiseText", c.localise0);
            Set(t, "param1text", AsciiString(c.param1));
        });
        EXPECT_EQ(Shown(*text), c.shown) << c.format;
        GameCore::DestroyEntity(text);
    }
}

TEST_F(TextFormat, AParameterReTextsOnlyOnceLoaded)
{
    // Built by hand rather than with Make, so the state before loading finishes can be checked.
    Component* made = manager->CreateComponent(nullptr, AsciiString("ComponentTextFormat"), AsciiString("format"));
    ComponentTextFormat* text = static_cast<ComponentTextFormat*>(made);
    Set(*text, "text", AsciiString("{0} points"));
    Set(*text, "param0text", AsciiString("7"));
    // Before loading, a parameter change must not mark the text; loading makes the first text from
    // the values set so far.
    EXPECT_FALSE(text->GetTextDirty());
    screen->AddChild(text, GameCore::HierarchyChangeReason::Detach);
    text->FinishLoading(true);
    Frame();
    ASSERT_NE(text->GetBakedStringBox(), nullptr);
    EXPECT_STREQ(text->GetBakedStringBox()->GetText(), "7 points");
    // Once loaded, the same change only marks the text, and the next frame bakes it.
    Set(*text, "param0text", AsciiString("8"));
    EXPECT_TRUE(text->GetTextDirty());
    Frame();
    EXPECT_STREQ(text->GetBakedStringBox()->GetText(), "8 points");
}
} // namespace
