#include "engine/ui/widgets/component_slide_bar.h"

#include "engine/core/timing.h"
#include "engine/ui/widgets/widget_test_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <type_traits>

namespace
{
using namespace Plinth;

// A bar 200 wide whose thumbs are 20 wide, so a centred thumb at fraction f has its x at
// 200 f - 10. Drags go through the thumbs' multi-touch listeners with a touch the thumb owns.
class SlideBarFixture : public WidgetTest::WidgetFixture
{
protected:
    ComponentSlideBar* MakeBar(const std::function<void(ComponentSlideBar&)>& before = {})
    {
        Component* made = manager.CreateComponent(manager.GetRootComponent(), AsciiString("ComponentSlideBar"),
                                                  AsciiString("Bar"));
        EXPECT_NE(made, nullptr);
        if (made == nullptr || !made->GetInheritsFrom(ComponentSlideBar::TypeInfo))
            return nullptr;
        auto* bar = static_cast<ComponentSlideBar*>(made);
        bar->SetSize(_Vector2<float>(200.0f, 20.0f));
        EXPECT_NE(bar->GetSliderOne(), nullptr);
        if (bar->GetSliderOne() != nullptr)
            bar->GetSliderOne()->SetSize(_Vector2<float>(20.0f, 20.0f));
        if (before)
            before(*bar);
        bar->FinishLoading(true);
        Frame();
        return bar;
    }

    void Frame()
    {
        Timing::Update();
        manager.Update(0.016f);
    }

    // Drags the thumb so that its x moves to `toX` (bar client space), one move.
    static void Drag(ComponentSlideBar& bar, ComponentTexture* thumb, float toX)
    {
        ASSERT_NE(thumb, nullptr);
        UITouchInfo touch;
        touch.state = 1;
        touch.owner = thumb;
        const float fromX = thumb->GetPosition().x;
        const _Vector2<float> start = bar.ClientToScreen(_Vector2<float>(fromX, 5.0f));
        const _Vector2<float> now = bar.ClientToScreen(_Vector2<float>(toX, 5.0f));
        touch.startPosition[0] = touch.position[0] = start.x;
        touch.startPosition[1] = touch.position[1] = start.y;
        bool handled = false;
        bar.OnSliderTouchDown(thumb, touch, handled);
        EXPECT_TRUE(handled);
        touch.position[0] = now.x;
        touch.position[1] = now.y;
        handled = false;
        bar.OnSliderMoved(thumb, touch, handled);
        EXPECT_TRUE(handled);
    }

    static float Pos(ComponentSlideBar& bar, const char* name)
    {
        return bar.GetPropertyMap().GetProperty<float>(AsciiString(name))->GetValue();
    }
    static unsigned int Index(ComponentSlideBar& bar, const char* name)
    {
        return bar.GetPropertyMap().GetProperty<unsigned int>(AsciiString(name))->GetValue();
    }
};

TEST_F(SlideBarFixture, OneFreeThumbFollowsTheDragAndStopsAtTheEnds)
{
    struct Case
    {
        float toX;
        float value;
    };
    const Case cases[] = {{90.0f, 0.5f}, {-500.0f, 0.0f}, {700.0f, 1.0f}, {40.0f, 0.25f}};
    ComponentSlideBar* bar = MakeBar();
    ASSERT_NE(bar, nullptr);
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.toX);
        Drag(*bar, bar->GetSliderOne(), test.toX);
        EXPECT_FLOAT_EQ(Pos(*bar, "sliderPosOne"), test.value);
        Frame();
        EXPECT_FLOAT_EQ(bar->GetSliderOne()->GetPosition().x, 200.0f * test.value - 10.0f);
    }
}

TEST_F(SlideBarFixture, SnappingKeepsTheValueAndShowsTheNotch)
{
    ComponentSlideBar* bar = MakeBar([](ComponentSlideBar& b) {
        Set(b, "snapSliders", true);
        Set(b, "totalValues", 5u);
    });
    ASSERT_NE(bar, nullptr);
    Drag(*bar, bar->GetSliderOne(), 110.0f);
    EXPECT_FLOAT_EQ(Pos(*bar, "sliderPosOne"), 0.6f);
    EXPECT_EQ(Index(*bar, "sliderSnapIndexOne"), 2u);
    Frame();
    EXPECT_FLOAT_EQ(bar->GetSliderOne()->GetPosition().x, 90.0f);
}

TEST_F(SlideBarFixture, TooFewNotchesDoNotSnap)
{
    for (unsigned int total : {0u, 1u})
    {
        SCOPED_TRACE(total);
        ComponentSlideBar* bar = MakeBar([&](ComponentSlideBar& b) {
            Set(b, "snapSliders", true);
            Set(b, "totalValues", total);
        });
        ASSERT_NE(bar, nullptr);
        Drag(*bar, bar->GetSliderOne(), 110.0f);
        EXPECT_FLOAT_EQ(Pos(*bar, "sliderPosOne"), 0.6f);
        EXPECT_FLOAT_EQ(bar->GetDisplayedFraction(0), 0.6f);
        EXPECT_EQ(Index(*bar, "sliderSnapIndexOne"), 0u);
        Component* gone = bar;
        manager.DeleteComponent(gone);
        GameCore::Internal::FlushEntityDeleteQueue();
    }
}

TEST_F(SlideBarFixture, TwoThumbsKeepTheirOrder)
{
    // Free thumbs: the first pushes the second along, edge to edge.
    ComponentSlideBar* bar = MakeBar([](ComponentSlideBar& b) { Set(b, "hasSecondSlider", true); });
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->GetSliderTwo(), nullptr);
    Set(*bar, "sliderPosTwo", 0.5f);
    Frame();
    // Paired without snapping the first thumb's right edge names its value.
    Drag(*bar, bar->GetSliderOne(), 140.0f - 20.0f);
    EXPECT_FLOAT_EQ(Pos(*bar, "sliderPosOne"), 0.7f);
    EXPECT_FLOAT_EQ(Pos(*bar, "sliderPosTwo"), 0.7f);
    Frame();
    EXPECT_FLOAT_EQ(bar->GetSliderOne()->GetPosition().x + 20.0f, bar->GetSliderTwo()->GetPosition().x);
}

TEST_F(SlideBarFixture, SnappingPairsStayANotchApart)
{
    struct Case
    {
        const char* name;
        float two;       // the second thumb's value before the drag
        unsigned int thumb;
        float toX;       // where the dragged thumb's centre goes, minus 10
        float one;       // values after
        float twoAfter;
    };
    const Case cases[] = {
        // The second stands at the end: the first stops a notch short of it.
        {"short of the end", 1.0f, 0, 190.0f, 0.75f, 1.0f},
        // The first pushes the second a notch ahead.
        {"pushed ahead", 0.5f, 0, 140.0f, 0.75f, 1.0f},
        // The second dragged onto the first, which stands at notch 0: it stops at notch 1.
        {"second stops at notch 1", 0.5f, 1, -10.0f, 0.0f, 0.25f},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        ComponentSlideBar* bar = MakeBar([](ComponentSlideBar& b) {
            Set(b, "snapSliders", true);
            Set(b, "totalValues", 5u);
            Set(b, "hasSecondSlider", true);
        });
        ASSERT_NE(bar, nullptr);
        Set(*bar, "sliderPosTwo", test.two);
        Frame();
        Drag(*bar, test.thumb == 0 ? bar->GetSliderOne() : bar->GetSliderTwo(), test.toX);
        EXPECT_FLOAT_EQ(Pos(*bar, "sliderPosOne"), test.one);
        EXPECT_FLOAT_EQ(Pos(*bar, "sliderPosTwo"), test.twoAfter);
        Component* gone = bar;
        manager.DeleteComponent(gone);
        GameCore::Internal::FlushEntityDeleteQueue();
    }
}

TEST_F(SlideBarFixture, TheSecondThumbIsAClonedChildThatGoesAgain)
{
    ComponentSlideBar* bar = MakeBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetSliderTwo(), nullptr);
    Set(*bar, "hasSecondSlider", true);
    ASSERT_NE(bar->GetSliderTwo(), nullptr);
    EXPECT_EQ(bar->GetChild(AsciiString("sliderTwo")), bar->GetSliderTwo());
    EXPECT_FLOAT_EQ(bar->GetSliderTwo()->GetWidth(), 20.0f);
    EXPECT_TRUE(bar->GetSliderTwo()->GetMultiTouchEnabled());
    EXPECT_FALSE(bar->GetSliderTwo()->GetCanDelete());
    Set(*bar, "hasSecondSlider", false);
    EXPECT_EQ(bar->GetSliderTwo(), nullptr);
    GameCore::Internal::FlushEntityDeleteQueue();
    EXPECT_EQ(bar->GetChild(AsciiString("sliderTwo")), nullptr);
}

TEST_F(SlideBarFixture, ValuesFromOutsideTheTrackPlaceTheThumbAtItsEnds)
{
    ComponentSlideBar* bar = MakeBar();
    ASSERT_NE(bar, nullptr);
    Set(*bar, "sliderPosOne", 1.7f);
    Frame();
    EXPECT_FLOAT_EQ(bar->GetSliderOne()->GetPosition().x, 190.0f);
    Set(*bar, "sliderPosOne", -3.0f);
    Frame();
    EXPECT_FLOAT_EQ(bar->GetSliderOne()->GetPosition().x, -10.0f);
}
} // namespace
