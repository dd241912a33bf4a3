#pragma once

#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/lattice_project_configuration.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/builtin_components.h"
#include "engine/ui/widgets/component_screen_widget.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace Plinth
{
namespace WidgetTest
{
// A running manager over a 1000 × 500 viewport with a 10% safe-zone margin on every side, so the
// safe zone is (100, 50, 900, 450); the widgets are installed.
class WidgetFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Lattice::InstallWidgets();
        manager.SetViewportSize(1000.0f, 500.0f);
        manager.SetScreenSafeZoneMargins(0.1f, 0.1f, 0.1f, 0.1f);
        manager.Init(LatticeProjectConfiguration(), AsciiString("~base"));
        ASSERT_NE(manager.GetRootComponent(), nullptr);
    }
    void TearDown() override { GameCore::Internal::FlushEntityDeleteQueue(); }

    // A screen made by name, given its properties before it joins the root and finishes loading,
    // the way a screen file makes it.
    ComponentScreenWidget* LoadScreen(const char* type, const char* id,
                                      const std::function<void(ComponentScreenWidget&)>& configure = {},
                                      _Vector2<float> workspace = _Vector2<float>(400.0f, 200.0f))
    {
        Component* made = manager.CreateComponent(nullptr, AsciiString(type), AsciiString(id));
        EXPECT_NE(made, nullptr);
        if (made == nullptr || !made->GetInheritsFrom(ComponentScreen::TypeInfo))
            return nullptr;
        ComponentScreenWidget* screen = static_cast<ComponentScreenWidget*>(made);
        screen->SetWorkspaceSize(workspace);
        if (configure)
            configure(*screen);
        manager.GetRootComponent()->AddChild(screen, GameCore::HierarchyChangeReason::Detach);
        screen->FinishLoading(true);
        return screen;
    }

    template <typename T>
    static void Set(Component& component, const char* name, const T& value)
    {
        UIPropertyMapEntry<T>* entry = component.GetPropertyMap().GetProperty<T>(AsciiString(name));
        ASSERT_NE(entry, nullptr) << name;
        entry->SetValue(value);
    }

    // Listeners that write their name into the log; the closures stay put in a deque.
    ComponentScreenWidget::ScreenEvent::DelegateType Logger(const std::string& name)
    {
        screenClosures.push_back([this, name](ComponentScreen*) { log.push_back(name); });
        return ComponentScreenWidget::ScreenEvent::DelegateType(&screenClosures.back(),
                                                                &ScreenClosure::operator());
    }

    using ScreenClosure = std::function<void(ComponentScreen*)>;
    UserInterfaceManager manager;
    std::vector<std::string> log;
    std::deque<ScreenClosure> screenClosures;
};
} // namespace WidgetTest
} // namespace Plinth
