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
        Plinth::DisplayManager::GetInstance()->SetNativeResolution(1000, 500);
    }
    void Frame(float dt = 0.016f)
    {
        Plinth::Timing::Update();
        manager.Update(dt);
    }
};
} // namespace ScreensTest
