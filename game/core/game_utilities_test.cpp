/*
 * Checks the free helpers against tables of inputs and, where a helper reads process-wide state,
 * sets that state first. The badge number and the main view are put back at the end of their
 * tests, and the display keeps the last size given to it. The native scale test relies on no view
 * being registered when it starts.
 */
#include "game/core/game_utilities.h"

#include "engine/platform/application_badge.h"
#include "engine/platform/main_view.h"
#include "engine/render/display_manager.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
// A separator goes in wherever the digits still to come are a multiple of three: 1234 gets one
// before the 2, while 123 would get it only at the very front, which is skipped. The largest
// 64-bit value has 20 digits, so its first group holds two.
TEST(GameUtilities, PrettifyIntegerGroupsDigitsInThreesFromTheRight)
{
    struct Case
    {
        uint64_t value;
        char separator;
        const char* expected;
    };
    const Case cases[] = {
        {0u, ',', "0"},
        {123u, ',', "123"},
        {1234u, ',', "1,234"},
        {123456u, '.', "123.456"},
        {1234567u, ',', "1,234,567"},
        {18446744073709551615u, ' ', "18 446 744 073 709 551 615"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrettifyInteger(c.value, c.separator), c.expected) << c.value;
}

// 3725 seconds are 1 hour with 125 left, which are 2 minutes and 5 seconds. 360000 shows that
// hours neither wrap at a day nor get cut to two digits, since the format's width is only a
// minimum.
TEST(GameUtilities, ColonSeparateTimeGivesHoursMinutesAndSeconds)
{
    struct Case
    {
        int seconds;
        bool hoursAndMinutesOnly;
        const char* expected;
    };
    const Case cases[] = {
        {3725, false, "01:02:05"}, {3725, true, "01:02"},   {0, false, "00:00:00"},
        {59, false, "00:00:59"},   {60, false, "00:01:00"}, {86399, false, "23:59:59"},
        {360000, true, "100:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColonSeparateTime(c.seconds, c.hoursAndMinutesOnly), c.expected) << c.seconds;
}

TEST(GameUtilities, TheBadgeNumberIsKeptByThePlatform)
{
    SetBadgeNumber(3);
    EXPECT_EQ(Plinth::GetApplicationIconBadgeNumber(), 3);
    // Also leaves the badge cleared for whatever runs next.
    SetBadgeNumber(0);
    EXPECT_EQ(Plinth::GetApplicationIconBadgeNumber(), 0);
}

// Its drawable is 960 wide over bounds of 480, which gives the scale of 2 expected below. The
// context methods only report failure, as the scale needs no rendering.
class ScaledView : public PlinthView
{
public:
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

TEST(GameUtilities, TheNativeScaleIsTheHostViewsPixelsPerPoint)
{
    EXPECT_EQ(GetNativeScale(), 1.0f) << "without a view";
    ScaledView view;
    Plinth::SetMainView(&view);
    EXPECT_EQ(GetNativeScale(), 2.0f);
    // The view is a local object, so it is unregistered before it goes out of scope.
    Plinth::SetMainView(nullptr);
}

TEST(GameUtilities, TheBestFitResolutionFollowsTheDisplaysAspect)
{
    Plinth::DisplayManager* display = Plinth::DisplayManager::GetInstance();
    // Taken from the same query the code uses, so the test holds on a tablet as well as elsewhere.
    const float height = IsiPadResolution() ? 384.0f : 320.0f;
    display->SetNativeResolution(0, 0);
    EXPECT_EQ(GetBestFitResolution().x, height * 1.5f) << "an unsized display counts as 3:2";
    display->SetNativeResolution(1136, 640);
    // The code divides first and multiplies after, so rounding may differ from this expression;
    // hence the tolerant comparison.
    EXPECT_FLOAT_EQ(GetBestFitResolution().x, height * 1136.0f / 640.0f);
    EXPECT_EQ(GetBestFitResolution().y, height);
}

// The art holds two pixels a unit: halved wherever a unit takes a pixel or less, so the small layouts
// keep one texel a pixel, and whole wherever it takes more, which the halved art would blur.
TEST(GameUtilities, TheArtIsHalvedWhereAUnitTakesAPixelOrLess)
{
    const struct
    {
        const char* display;
        float pixelsPerUnit;
        int factor;
    } cases[] = {
        {"not sized yet", 0.0f, 2},
        {"a game test's small frame", 0.4f, 2},
        {"480x320 and 568x320", 1.0f, 2},
        {"a window a little larger", 1.2f, 1},
        {"960x640", 2.0f, 1},
        {"1024x768", 2.4f, 1},
    };
    // The threshold is strict: exactly 1.0 still gets the halved art, 1.2 the whole. The display
    // text only labels a failure.
    for (const auto& c : cases)
        EXPECT_EQ(ArtDownscaleFor(c.pixelsPerUnit), c.factor) << c.display;
}
} // namespace
