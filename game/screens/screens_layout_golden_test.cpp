// The shipped menu-side screens at the three display sizes the game runs at, against golden
// images: what a file places without anchors sits in the middle of a display of another shape, and
// its backdrops and anchored corners reach the display's edges.
#include "game/screens/screens_golden_test_support.h"

#include <string>

namespace
{
using namespace Plinth;

class ScreenLayoutGolden : public ScreensTest::ShippedScreenGolden
{
};

TEST_F(ScreenLayoutGolden, EachScreenIsCentredOrAnchoredAtEachDisplaySize)
{
    struct Case
    {
        const char* screen;
        const char* golden;
    };
    for (const Case& c : {Case{"TitleScreen", "layout_title"}, Case{"Pause", "layout_pause"},
                          Case{"SettingsScreen", "layout_settings"}, Case{"News", "layout_news"}})
    {
        for (const ScreensTest::DisplaySize& size : ScreensTest::c_displaySizes)
        {
            const std::string name = c.golden + size.Suffix();
            SCOPED_TRACE(name);
            ASSERT_TRUE(Start(size));
            ASSERT_NE(Display(c.screen), nullptr);
            // Past the screens' fades in.
            Frames(30);
            EXPECT_EQ(Check(name, size), "");
            Reset();
        }
    }
}

TEST_F(ScreenLayoutGolden, TheCreditsOpenOverTheSettings)
{
    for (const ScreensTest::DisplaySize& size : ScreensTest::c_displaySizes)
    {
        SCOPED_TRACE(size.Suffix());
        ASSERT_TRUE(Start(size));
        ASSERT_NE(Display("SettingsScreen"), nullptr);
        Frames(30);
        ASSERT_NE(Display("CreditsScreen"), nullptr);
        // Half-way through its transition in, then open.
        Frames(3);
        EXPECT_EQ(Check("credits_opening" + size.Suffix(), size), "");
        Frames(30);
        EXPECT_EQ(Check("credits_open" + size.Suffix(), size), "");
        Reset();
    }
}
} // namespace
