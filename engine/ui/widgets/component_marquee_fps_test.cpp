// The marquee (its layouts, movement and wrapping, the step that cannot bring an item back) and
// the frame counter (its window on a fixed clock, its interval text, a repeated frame).
#include "engine/core/timing.h"
#include "engine/ui/widgets/component_fps.h"
#include "engine/ui/widgets/component_marquee.h"
#include "engine/ui/widgets/text_widget_test_support.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using Plinth::TextTest::TextFixture;

class Marquee : public TextFixture
{
protected:
    // A marquee at (100, 100) of 100 x 20 with a content of items of 30 x 10.
    ComponentMarquee* MakeMarquee(_Vector2<float> speed, int spacing, int items, bool autoLayout = true)
    {
        ComponentMarquee* marquee =
            Make<ComponentMarquee>("ComponentMarquee",
                                   [&](ComponentMarquee& m)
                                   {
                                       m.SetPosition(_Vector3<float>(100.0f, 100.0f, 0.0f));
                                       m.SetSize(_Vector2<float>(100.0f, 20.0f));
                                       Set(m, "marqueeScrollSpeed", speed);
                                       Set(m, "marqueeSpacing", spacing);
                                       Set(m, "autoLayoutOnLoad", autoLayout);
                                   });
        ComponentVisual* content = marquee->GetContent();
        EXPECT_NE(content, nullptr);
        for (int i = 0; i < items; ++i)
        {
            ComponentVisual* item = manager->CreateComponent<ComponentVisual>(
                content, AsciiString(("item" + std::to_string(i)).c_str()));
            item->SetSize(_Vector2<float>(30.0f, 10.0f));
            item->FinishLoading(true);
        }
        return marquee;
    }
    static std::vector<_Vector3<float>> Positions(ComponentMarquee& marquee)
    {
        std::vector<_Vector3<float>> out;
        for (Component* c = marquee.GetContent()->GetFirstChild(); c != nullptr; c = c->GetNextSibling())
            out.push_back(static_cast<ComponentVisual*>(c)->GetPosition());
        return out;
    }
};

TEST_F(Marquee, ItemsAreLaidOutAgainstTheDirectionOfTravel)
{
    struct Case
    {
        _Vector2<float> speed;
        float dx, dy;
    };
    const Case cases[] = {
        {_Vector2<float>(5.0f, 0.0f), -35.0f, 0.0f}, {_Vector2<float>(-5.0f, 0.0f), 35.0f, 0.0f},
        {_Vector2<float>(0.0f, 0.0f), 35.0f, 0.0f},  {_Vector2<float>(0.0f, 5.0f), 0.0f, -15.0f},
        {_Vector2<float>(0.0f, -5.0f), 0.0f, 15.0f},
    };
    for (const Case& c : cases)
    {
        ComponentMarquee* marquee = MakeMarquee(c.speed, 5, 3);
        marquee->PerformAutoLayout();
        const std::vector<_Vector3<float>> at = Positions(*marquee);
        ASSERT_EQ(at.size(), 3u);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_FLOAT_EQ(at[size_t(i)].x, c.dx * float(i))
                << c.speed.x << "," << c.speed.y << " item " << i;
            EXPECT_FLOAT_EQ(at[size_t(i)].y, c.dy * float(i))
                << c.speed.x << "," << c.speed.y << " item " << i;
        }
        EXPECT_FALSE(Get<bool>(*marquee, "performAutoLayout"));
        GameCore::DestroyEntity(marquee);
    }
}

TEST_F(Marquee, WithoutSpeedNothingMovesAndAResetReturnsTheContent)
{
    ComponentMarquee* marquee = MakeMarquee(_Vector2<float>(0.0f, 0.0f), 5, 3);
    marquee->GetContent()->SetPosition(_Vector3<float>(7.0f, 3.0f, 0.0f));
    for (int i = 0; i < 10; ++i)
        Frame(0.1f);
    EXPECT_FLOAT_EQ(marquee->GetContent()->GetPosition().x, 7.0f);
    Set(*marquee, "resetMarqueeContent", true);
    Frame();
    const _Vector3<float>& p = marquee->GetContent()->GetPosition();
    EXPECT_FLOAT_EQ(p.x, 0.0f);
    EXPECT_FLOAT_EQ(p.y, 0.0f);
    EXPECT_FALSE(Get<bool>(*marquee, "resetMarqueeContent"));
}

// Moving right, an item past the marquee's right edge comes back by whole steps (the items' extent
// plus the spacing, here 105) and then up against the left edge. Items are measured where the last
// post-update put them, so a move shows in the frame after it.
TEST_F(Marquee, AnItemThatLeftComesBackByWholeStepsThenToTheEdge)
{
    struct Case
    {
        float start;
        float expected[3];
    };
    // Just past the edge: item 0 (at 201) one step back to 96 and 26 more to the edge; the others
    // still overlap. Far past: 451 three steps to 136 and 66 more; 416 three steps and 31 more;
    // 381 two steps and 101 more: all three wait at the left edge.
    const Case cases[] = {{100.0f, {-131.0f, -35.0f, -70.0f}}, {350.0f, {-381.0f, -381.0f, -381.0f}}};
    for (const Case& c : cases)
    {
        ComponentMarquee* marquee = MakeMarquee(_Vector2<float>(5.0f, 0.0f), 5, 3);
        Frame(0.0f);
        marquee->GetContent()->SetPosition(_Vector3<float>(c.start, 0.0f, 0.0f));
        Frame(0.2f);
        Frame(0.2f);
        const std::vector<_Vector3<float>> at = Positions(*marquee);
        ASSERT_EQ(at.size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(at[size_t(i)].x, c.expected[i]) << c.start << " item " << i;
        GameCore::DestroyEntity(marquee);
    }
}

// Mended: a step that is not above 0 (a negative spacing wider than the items) moves the item
// straight to the edge instead of looping for ever.
TEST_F(Marquee, AStepNotAboveZeroMovesTheItemStraightToTheEdge)
{
    struct Case
    {
        float speed;
        float start;
        float expected;
    };
    // Right: the item at 601..631 goes to end at 100; left: at -401..-371 to start at 200.
    for (const Case c : {Case{5.0f, 500.0f, -531.0f}, Case{-5.0f, -500.0f, 601.0f}})
    {
        ComponentMarquee* marquee = MakeMarquee(_Vector2<float>(c.speed, 0.0f), -40, 1);
        Frame(0.0f);
        marquee->GetContent()->SetPosition(_Vector3<float>(c.start, 0.0f, 0.0f));
        Frame(0.2f);
        Frame(0.2f);
        ComponentVisual* item = static_cast<ComponentVisual*>(marquee->GetContent()->GetFirstChild());
        EXPECT_FLOAT_EQ(item->GetPosition().x, c.expected) << c.speed;
        GameCore::DestroyEntity(marquee);
    }
}

// The frame counter on a clock that moves exactly 1/60 s a frame.
uint64_t s_clockNanoseconds = 0;
uint64_t FixedClock(void*)
{
    return s_clockNanoseconds;
}

class FrameCounter : public TextFixture
{
protected:
    void SetUp() override
    {
        TextFixture::SetUp();
        // Microseconds count from the process's first clock reading, which an earlier test may
        // have taken from the machine's clock: the fixed clock starts a second after it.
        s_clockNanoseconds = Timing::GetMachineClocksAtStart() + 1000000000ull;
        Timing::SetClockSource(&FixedClock, nullptr);
    }
    void TearDown() override
    {
        Timing::SetClockSource(nullptr, nullptr);
        TextFixture::TearDown();
    }
    void Tick()
    {
        s_clockNanoseconds += 16666667ull;
        Frame(1.0f / 60.0f);
    }
};

TEST_F(FrameCounter, CountsAboutSixtyOneAtSixtyHertzAndTheIntervalOnceASecond)
{
    ComponentFPS* fps = Make<ComponentFPS>("ComponentFPS");
    ComponentText* interval = manager->CreateComponent<ComponentText>(fps, AsciiString("fpsIntervalText"));
    interval->FinishLoading(true);
    // Found again by the search the counter makes as it finishes loading.
    fps->OnFinishedLoading();
    ComponentText* perFrame = fps->GetFpsText();
    ASSERT_NE(perFrame, nullptr);
    EXPECT_FLOAT_EQ(perFrame->GetWidth(), 100.0f);
    EXPECT_EQ(perFrame->GetAlignmentFlags(), 12 | 2);
    int intervalWrites = 0;
    for (int frame = 0; frame < 210; ++frame)
    {
        Tick();
        if (!interval->GetText().IsEmpty())
            ++intervalWrites;
        interval->SetText(AsciiString());
    }
    // The window holds the frames within a second of the previous one, and the new one.
    const int shown = std::atoi(perFrame->GetText()._GetPtr());
    EXPECT_GE(shown, 60);
    EXPECT_LE(shown, 62);
    // Three and a half seconds: the interval text was written three times.
    EXPECT_EQ(intervalWrites, 3);
    EXPECT_GE(fps->GetIntervalFrameCount(), 59u);
    EXPECT_LE(fps->GetIntervalFrameCount(), 62u);
}

TEST_F(FrameCounter, ARepeatedFrameNumberEmptiesTheHistory)
{
    ComponentFPS* fps = Make<ComponentFPS>("ComponentFPS");
    for (int i = 0; i < 20; ++i)
        Tick();
    ASSERT_GT(fps->GetHistorySize(), 10u);
    ComponentFPS::FrameRecord record;
    record.frame = Timing::GetCurrentFrameCount();
    record.microseconds = Timing::GetCurrentMicroseconds();
    fps->PushNewFrameRecord(record);
    EXPECT_EQ(fps->GetHistorySize(), 1u);
}
} // namespace

namespace
{
// Frames a second apart or less, counted the plain way: those within a second of the frame
// before the newest, and the newest.
uint32_t CountedWindow(const std::vector<uint64_t>& times, size_t newest)
{
    if (newest == 0)
        return 0;
    uint32_t count = 1;
    for (size_t i = 0; i < newest; ++i)
        if (times[newest - 1] - times[i] <= 1000000u)
            ++count;
    return count;
}
} // namespace

// The history is a ring that grows when full: a window that fills it, wraps it and grows it
// while the rate changes must count what a plain scan of the same frames counts.
TEST_F(FrameCounter, TheWindowCountsTheSameWhileItsStorageWrapsAndGrows)
{
    struct Phase
    {
        uint64_t step; // microseconds between frames
        int frames;
    };
    struct Case
    {
        const char* name;
        std::vector<Phase> phases;
    };
    const Case cases[] = {
        {"sixty a second", {{16667, 300}}},
        {"a thousand a second, past the ring's first sizes", {{1000, 3500}}},
        {"slow enough to wrap, then fast enough to grow", {{20000, 150}, {500, 3000}}},
        {"bursts and stalls", {{500, 300}, {250000, 6}, {500, 300}, {250000, 6}}},
        {"a frame over a second late", {{16667, 100}, {1200000, 1}, {16667, 100}}},
    };
    for (const Case& c : cases)
    {
        ComponentFPS* fps = Make<ComponentFPS>("ComponentFPS");
        std::vector<uint64_t> times;
        uint64_t now = 1000000u;
        int frame = 0;
        for (const Phase& phase : c.phases)
            for (int i = 0; i < phase.frames; ++i, ++frame)
            {
                now += phase.step;
                times.push_back(now);
                ComponentFPS::FrameRecord record;
                record.frame = uint64_t(frame) + 1u;
                record.microseconds = now;
                fps->PushNewFrameRecord(record);
                if (frame > 0)
                {
                    ASSERT_EQ(fps->GetWindowFrameCount(), CountedWindow(times, times.size() - 1))
                        << c.name << " frame " << frame;
                }
                ASSERT_EQ(fps->GetHistorySize(), frame == 0 ? 1u : size_t(fps->GetWindowFrameCount()))
                    << c.name;
            }
    }
}
