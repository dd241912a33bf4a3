// The shipped end screen's results at the three display sizes the game runs at, against golden
// images: an event run short of its next medal, a classic run short of its best, and a classic run
// past its best. The death dialog's data is written the way the level leaves it between deaths: a
// layout sets only its own keys, so the best-beaten layout comes on top of a medal layout's keys.
#include "game/screens/screens_golden_test_support.h"

#include <json/value.h>

#include <string>

namespace
{
using namespace Plinth;
using ScreensTest::Source;

// One of the death dialog's three layouts, with only the keys that layout writes.
void WriteLayout(int layout, int remaining, const char* icon)
{
    Lattice::DataSourceModifier dialog = Source("InGame")->GetModifier();
    dialog["endText1"] = layout == 3 ? "KEEP GOING TO SET AN" : "";
    if (layout != 3)
    {
        dialog["endText2"] = "MORE FOR A";
        dialog["endScoreRemaining"] = remaining;
    }
    dialog["endPointsEnabled"] = layout != 3;
    dialog["endMedalEnabled"] = layout == 1;
    dialog["endHighScoreEnabled"] = layout == 2;
    dialog["endEpicHighScoreEnabled"] = layout == 3;
    dialog["endFriendEnabled"] = false;
    if (layout == 1)
        dialog["endMedalIcon"] = icon;
}

struct RunCase
{
    const char* name;
    int score, best;
    // The layouts written in turn, the last one on screen.
    int layouts[2];
};

class EndScreenGolden : public ScreensTest::ShippedScreenGolden
{
protected:
    void Show(const RunCase& run, const ScreensTest::DisplaySize& size)
    {
        ASSERT_TRUE(Start(size));
        Lattice::DataSourceModifier info = Source("DailyEvent")->GetModifier();
        info["MedalsInfo"]["CurrentScore"] = run.score;
        info["MedalsInfo"]["BestScore"] = run.best;
        Source("Globals")->GetModifier()["Currency"]["Coins"] = "1,250";
        for (int layout : run.layouts)
            if (layout != 0)
                WriteLayout(layout, run.best - run.score, "medal_silver.png");
        Component* screen = Display("EndScreen");
        ASSERT_NE(screen, nullptr);
        // The offer has gone and the results are up, as the end-of-run triggers leave them.
        Component* offer = screen->GetComponent(AsciiString("RevivePanel"));
        Component* results = screen->GetComponent(AsciiString("ResultsPanel"));
        ASSERT_NE(offer, nullptr);
        ASSERT_NE(results, nullptr);
        offer->SetEnabled(false);
        results->SetEnabled(true);
        Frames(10);
    }
};

TEST_F(EndScreenGolden, TheResultsOfEachKindOfRunAtEachDisplaySize)
{
    const RunCase runs[] = {
        {"end_screen_event_medal", 736, 1000, {1, 0}},
        {"end_screen_classic_missed_best", 880, 1144, {2, 0}},
        {"end_screen_classic_best", 1300, 1300, {1, 3}},
    };
    for (const RunCase& run : runs)
    {
        for (const ScreensTest::DisplaySize& size : ScreensTest::c_displaySizes)
        {
            const std::string name = run.name + size.Suffix();
            SCOPED_TRACE(name);
            Show(run, size);
            if (HasFatalFailure())
                return;
            EXPECT_EQ(Check(name, size), "");
            Reset();
        }
    }
}
} // namespace
