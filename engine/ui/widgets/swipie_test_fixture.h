#pragma once

// For the Swipie's tests and benchmarks: a running manager over a 1000 x 500 display whose screen
// (workspace 400 x 200) fills the safe zone at twice its size, and Swipies made on it with pages of
// a given size. Frames are fixed 60 Hz steps.

#include "engine/core/timing.h"
#include "engine/render/display_manager.h"
#include "engine/ui/widgets/component_swipie.h"
#include "engine/ui/widgets/component_swipie_dots.h"
#include "engine/ui/widgets/widget_test_fixture.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace Plinth
{
namespace SwipieTest
{
class SwipieFixture : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        // The interface takes its viewport from the display at each update.
        savedViewport = DisplayManager::GetInstance()->GetViewport();
        DisplayManager::GetInstance()->SetWindowSize(0, 500, 0, 1000);
        WidgetFixture::SetUp();
        screen = LoadScreen("ComponentScreen", "swipies");
        ASSERT_NE(screen, nullptr);
        screen->SetEnabled(true);
        screen->SetInputEnabled(true);
        // The frame clock counts from its second reading.
        Timing::Update();
    }
    void TearDown() override
    {
        WidgetFixture::TearDown();
        DisplayManager::GetInstance()->SetWindowSize(savedViewport.y0, savedViewport.y1, savedViewport.x0,
                                                     savedViewport.x1);
    }

    // A Swipie of `pages` pages, each `pageSize` along both axes, `width` x `height` itself.
    ComponentSwipie* MakeSwipie(const char* id, int pages, float pageSize = 100.0f, float width = 200.0f,
                                float height = 100.0f, const std::function<void(ComponentSwipie&)>& configure = {})
    {
        Component* made = manager.CreateComponent(screen, AsciiString("ComponentSwipie"), AsciiString(id));
        auto* swipie = Component::TryCast<ComponentSwipie>(made);
        EXPECT_NE(swipie, nullptr);
        if (swipie == nullptr)
            return nullptr;
        swipie->SetSize(_Vector2<float>(width, height));
        swipie->SetInputEnabled(true);
        swipie->SetClipsChildren(true);
        swipie->GetPageTemplate()->SetSize(_Vector2<float>(pageSize, pageSize));
        if (configure)
            configure(*swipie);
        swipie->ResizePageArray(pages);
        Frame();
        return swipie;
    }

    void Frame(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            Timing::Update();
            manager.Update(1.0f / 60.0f);
        }
    }

    // Listeners that write "name a→b" (or the name alone) into the log.
    void LogPageEvents(ComponentSwipie& swipie)
    {
        pageClosures.push_back([this](ComponentSwipie*, int a, int b) {
            log.push_back("current " + std::to_string(a) + ">" + std::to_string(b));
        });
        swipie.GetOnCurrentPageChangedEventEx().AddDelegate(
            ComponentSwipie::PageChangeEvent::DelegateType(&pageClosures.back(), &PageClosure::operator()));
        pageClosures.push_back([this](ComponentSwipie*, int a, int b) {
            log.push_back("target " + std::to_string(a) + ">" + std::to_string(b));
        });
        swipie.GetOnTargetPageChangedEvent().AddDelegate(
            ComponentSwipie::PageChangeEvent::DelegateType(&pageClosures.back(), &PageClosure::operator()));
        plainClosures.push_back([this](ComponentSwipie*) { log.push_back("drag started"); });
        swipie.GetOnDragStartedEvent().AddDelegate(
            ComponentSwipie::SwipieEvent::DelegateType(&plainClosures.back(), &PlainClosure::operator()));
        plainClosures.push_back([this](ComponentSwipie*) { log.push_back("drag stopped"); });
        swipie.GetOnDragStoppedEvent().AddDelegate(
            ComponentSwipie::SwipieEvent::DelegateType(&plainClosures.back(), &PlainClosure::operator()));
        flagClosures.push_back([this](Component*, bool&) { log.push_back("scroll started"); });
        swipie.GetOnScrollStartedEvent().AddDelegate(
            ComponentGenericScrollingPane::ScrollEvent::DelegateType(&flagClosures.back(), &FlagClosure::operator()));
        flagClosures.push_back([this](Component*, bool&) { log.push_back("scroll stopped"); });
        swipie.GetOnScrollStoppedEvent().AddDelegate(
            ComponentGenericScrollingPane::ScrollEvent::DelegateType(&flagClosures.back(), &FlagClosure::operator()));
    }

    using PageClosure = std::function<void(ComponentSwipie*, int, int)>;
    using PlainClosure = std::function<void(ComponentSwipie*)>;
    using FlagClosure = std::function<void(Component*, bool&)>;
    ComponentScreenWidget* screen = nullptr;
    DisplayManager::Viewport savedViewport{};
    std::deque<PageClosure> pageClosures;
    std::deque<PlainClosure> plainClosures;
    std::deque<FlagClosure> flagClosures;
};
} // namespace SwipieTest
} // namespace Plinth
