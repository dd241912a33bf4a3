#include "engine/core/timing.h"
#include "engine/render/display_manager.h"
#include "engine/ui/core/component_visual.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/widgets/component_screen_widget.h"
#include "engine/ui/widgets/widget_test_fixture.h"

#include <gtest/gtest.h>

namespace
{
using namespace Plinth;
using Plinth::WidgetTest::WidgetFixture;
using Rect = PlinthRectangleT<float>;

void ExpectRect(const Rect& actual, const Rect& expected)
{
    EXPECT_NEAR(actual.left, expected.left, 1e-3f);
    EXPECT_NEAR(actual.top, expected.top, 1e-3f);
    EXPECT_NEAR(actual.right, expected.right, 1e-3f);
    EXPECT_NEAR(actual.bottom, expected.bottom, 1e-3f);
}

// Grows once, in the post-update of the frame it is told to: after the screen's own layout ran.
class LateGrower : public ComponentVisual
{
public:
    static UIComponentTypeInfo TypeInfo;
    void PostUpdate() override
    {
        ComponentVisual::PostUpdate();
        if (growTo > 0.0f)
        {
            SetHeight(growTo);
            growTo = 0.0f;
        }
    }
    float growTo = 0.0f;
};
UIComponentTypeInfo
    LateGrower::TypeInfo("ScreenLayoutLateGrower", GenerateCustomTypeId(), 1, nullptr,
                         &ComponentVisual::TypeInfo,
                         new GameCore::Entities::EntityBuilder<LateGrower>("ScreenLayoutLateGrower"));

class ScreenLayout : public WidgetFixture
{
protected:
    // Fills `child` through a fatal check, so a failed creation stops the caller's steps rather than
    // crashing the program on the next line.
    void Child(ComponentVisual*& child, Component& screen, const char* id, float width, float height)
    {
        child = manager.CreateComponent<ComponentVisual>(&screen, AsciiString(id));
        ASSERT_NE(child, nullptr) << id;
        child->SetWidth(width);
        child->SetHeight(height);
    }
};

TEST_F(ScreenLayout, PercentagesAnchorsAndDocksFollowTheScreensClientArea)
{
    ComponentVisual* panel = nullptr;
    ComponentVisual* corner = nullptr;
    ComponentVisual* top = nullptr;
    ComponentVisual* fill = nullptr;
    // Set before loading, as a screen file sets them.
    ComponentScreenWidget* screen =
        LoadScreen("ComponentScreen", "Layout",
                   [&](ComponentScreenWidget& s)
                   {
                       ASSERT_NO_FATAL_FAILURE(Child(panel, s, "panel", 10, 10));
                       Set(*panel, "percentageSizeEnabledX", true);
                       Set(*panel, "percentageSizeEnabledY", true);
                       Set(*panel, "percentageSize", _Vector2<float>(50, 25));
                       Set(*panel, "percentagePositionEnabledX", true);
                       Set(*panel, "percentagePositionEnabledY", true);
                       Set(*panel, "percentagePosition", _Vector2<float>(50, 50));
                       ASSERT_NO_FATAL_FAILURE(Child(corner, s, "corner", 50, 30));
                       Set(*corner, "anchor", AsciiString("Right, Bottom"));
                       Set(*corner, "anchorValues", _Vector4<float>(340, 160, -10, -10));
                       ASSERT_NO_FATAL_FAILURE(Child(top, s, "top", 10, 20));
                       Set(*top, "dock", AsciiString("Top"));
                       ASSERT_NO_FATAL_FAILURE(Child(fill, s, "fill", 10, 10));
                       Set(*fill, "dock", AsciiString("Fill"));
                   });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(screen, nullptr);
    screen->UpdateScreen(0.0f);
    EXPECT_TRUE(screen->IsLayoutDone());
    ExpectRect(screen->GetClientSpaceLayoutBounds(), Rect(0, 0, 400, 200));
    // 50 % by 25 % of 400 x 200, its origin at the centre.
    ExpectRect(panel->GetLocalBounds(), Rect(200, 100, 400, 150));
    ExpectRect(corner->GetLocalBounds(), Rect(340, 160, 390, 190));
    ExpectRect(top->GetLocalBounds(), Rect(0, 0, 400, 20));
    ExpectRect(fill->GetLocalBounds(), Rect(0, 20, 400, 200));

    // A larger workspace: the next update lays everything out again in it.
    screen->SetWorkspaceSize(_Vector2<float>(500, 300));
    screen->UpdateScreen(0.0f);
    ExpectRect(panel->GetLocalBounds(), Rect(250, 150, 500, 225));
    ExpectRect(corner->GetLocalBounds(), Rect(440, 260, 490, 290));
    ExpectRect(top->GetLocalBounds(), Rect(0, 0, 500, 20));
    ExpectRect(fill->GetLocalBounds(), Rect(0, 20, 500, 300));
}

TEST_F(ScreenLayout, TheUpdateLaysOutAgainWhatThePostUpdateInvalidated)
{
    LateGrower* header = nullptr;
    ComponentVisual* body = nullptr;
    ComponentScreenWidget* screen =
        LoadScreen("ComponentScreen", "Late",
                   [&](ComponentScreenWidget& s)
                   {
                       header = manager.CreateComponent<LateGrower>(&s, AsciiString("header"));
                       header->SetHeight(20);
                       Set(*header, "dock", AsciiString("Top"));
                       ASSERT_NO_FATAL_FAILURE(Child(body, s, "body", 10, 10));
                       Set(*body, "dock", AsciiString("Fill"));
                   });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(screen, nullptr);
    screen->SetEnabled(true);
    // The update reads the viewport from the display: the fixture's own.
    DisplayManager::GetInstance()->SetNativeResolution(1000, 500);
    auto frame = [this]
    {
        Timing::Update();
        manager.Update(0.016f);
    };
    frame();
    ExpectRect(body->GetLocalBounds(), Rect(0, 20, 400, 200));

    // The header grows after the screen laid out this frame; the body follows before the frame is
    // drawn, not one frame late.
    header->growTo = 50;
    frame();
    ExpectRect(header->GetLocalBounds(), Rect(0, 0, 400, 50));
    ExpectRect(body->GetLocalBounds(), Rect(0, 50, 400, 200));
    EXPECT_TRUE(screen->IsLayoutDone());
}
} // namespace
