/*
 * Steps the rolling text by hand and compares the string it shows for a full roll, a new target
 * mid-roll, signs and truncation, the int limits and the first update. Except in the last check,
 * Update and FirstUpdate are called directly, so the elapsed time is just what the test passes in.
 */
#include "game/screens/components/component_rolling_text.h"

#include "engine/ui/widgets/widget_test_fixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace
{
using namespace Plinth;

class RollingText : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        screen = LoadScreen("ComponentScreen", "Score");
    }
    ComponentRollingText* Make(const char* prefix, const char* postfix, int target)
    {
        auto* text = static_cast<ComponentRollingText*>(
            manager.CreateComponent(screen, AsciiString("ComponentRollingText"), AsciiString("Total")));
        EXPECT_NE(text, nullptr);
        Set(*text, "prefix", AsciiString(prefix));
        Set(*text, "postfix", AsciiString(postfix));
        Set(*text, "targetValue", target);
        return text;
    }
    static std::string Text(const ComponentRollingText& text) { return text.GetText()._GetPtr(); }
    // Updates the component alone, as the frame does, by steps of dt.
    static void Run(ComponentRollingText& text, float seconds, float dt = 0.125f)
    {
        // Steps of 0.125 add up exactly in floats, so 0.5 s makes four updates. The small margin
        // keeps rounding with other steps from adding one more.
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt)
            text.Update(dt);
    }

    ComponentScreenWidget* screen = nullptr;
};

TEST_F(RollingText, ItRollsToANewTargetInTwoSeconds)
{
    ComponentRollingText* text = Make("x", " pts", 0);
    text->FirstUpdate();
    EXPECT_EQ(Text(*text), "0");
    Set(*text, "targetValue", 1000);
    Run(*text, 0.5f);
    EXPECT_EQ(Text(*text), "x250 pts");
    // Elapsed time reaches exactly 2.0, which still takes the interpolating branch and gives 1000.
    Run(*text, 1.5f);
    EXPECT_EQ(Text(*text), "x1000 pts");
    Run(*text, 1.0f);
    EXPECT_EQ(Text(*text), "x1000 pts");

    // A new target mid-roll rolls afresh from the value on screen.
    Set(*text, "targetValue", 0);
    // The clock restarted with the new target: 1000 + (0 - 1000) * 1 / 2 = 500.
    Run(*text, 1.0f);
    EXPECT_EQ(Text(*text), "x500 pts");
}

TEST_F(RollingText, TheSignComesBeforeThePrefixAndFractionsTruncate)
{
    struct Case
    {
        int start;
        int target;
        float seconds;
        const char* shown;
    };
    // 0 to -1 over 2 s shows -0 at 1 s: the sign of a value below 0, the digits of its truncation.
    const Case cases[] = {{-5, -5, 0.0f, "-$5"},
                          {0, -1, 1.0f, "-$0"},
                          {0, 500, 0.999f, "$249"},
                          {INT_MIN, INT_MIN, 0.0f, "-$2147483648"},
                          {INT_MAX, INT_MAX, 0.0f, "$2147483647"}};
    for (const Case& c : cases)
    {
        ComponentRollingText* text = Make("$", "", c.start);
        text->FirstUpdate();
        Set(*text, "targetValue", c.target);
        // A single step: 500 * 0.999 / 2 = 249.75, shown as 249. Cases of zero seconds check the
        // text FirstUpdate wrote.
        if (c.seconds > 0.0f)
            text->Update(c.seconds);
        EXPECT_EQ(Text(*text), c.shown) << c.start << " to " << c.target;
        // Every case uses the same id, so each component is removed before the next is made.
        Component* gone = text;
        manager.DeleteComponent(gone);
        GameCore::Internal::FlushEntityDeleteQueue();
    }
}

TEST_F(RollingText, ATargetOfZeroAtTheFirstUpdateShowsTheBareZero)
{
    ComponentRollingText* text = Make("[", "]", 0);
    text->FirstUpdate();
    text->Update(0.1f);
    EXPECT_EQ(Text(*text), "0");
    // Through the real frame the first update happens once the component updates.
    ComponentRollingText* framed = Make("[", "]", 42);
    // One update is enough for 42 to appear, as the first update does not roll.
    manager.Update(0.016f);
    EXPECT_EQ(Text(*framed), "[42]");
}
} // namespace
