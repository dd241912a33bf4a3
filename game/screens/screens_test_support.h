#pragma once

#include "engine/core/timing.h"
#include "engine/render/display_manager.h"
#include "engine/ui/widgets/widget_test_fixture.h"

namespace ScreensTest
{
// The widgets' running manager over a 1000 × 500 display, whose frames lay the screens out the
// way the game's frame does (a screen scales to the display only in a frame).
class ScreensFixture : public Plinth::WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        Plinth::DisplayManager* display = Plinth::DisplayManager::GetInstance();
        m_nativeWidth = display->GetNativeWidth();
        m_nativeHeight = display->GetNativeHeight();
        m_viewport = display->GetViewport();
        display->SetNativeResolution(1000, 500);
    }
    // The display is the process's: the next test meets the resolution and viewport this one found
    // (the menu's lab picks its art by them).
    void TearDown() override
    {
        Plinth::DisplayManager* display = Plinth::DisplayManager::GetInstance();
        display->SetNativeResolution(m_nativeWidth, m_nativeHeight);
        display->SetWindowSize(m_viewport.y0, m_viewport.y1, m_viewport.x0, m_viewport.x1);
        WidgetFixture::TearDown();
    }
    void Frame(float dt = 0.016f)
    {
        Plinth::Timing::Update();
        manager.Update(dt);
    }

private:
    int m_nativeWidth = 0;
    int m_nativeHeight = 0;
    Plinth::DisplayManager::Viewport m_viewport{};
};
} // namespace ScreensTest
