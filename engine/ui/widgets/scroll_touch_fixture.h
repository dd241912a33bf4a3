/*
 * Runs each test against a live input manager, touch device and interface holding one enabled
 * screen. SetUp writes the input bindings into an in-memory file system and loads them from there,
 * then installs the hooks and builds the screen. A touch passes from the device through the input
 * manager to the interface, which then advances one frame. TearDown takes the interface down
 * first, then puts back the empty hooks and the saved display size.
 */
#pragma once

// For the scrolling widgets' touch tests: the real input manager and touch device feed a 480 x 320
// screen whose workspace fills the display, in fixed 60 Hz frames.

#include "engine/core/file_manager.h"
#include "engine/core/file_system_memory.h"
#include "engine/core/timing.h"
#include "engine/platform/input_manager.h"
#include "engine/platform/touch_input_device.h"
#include "engine/platform/ui_input_hooks.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/ui/widgets/widget_test_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace Plinth
{
namespace ScrollTouchTest
{
class ScrollTouchFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_files = new FileSystem_BasicMemFS();
        FileManager::GetInstance()->AddSystem(m_files, 0x7a13u, 0);
        const std::string bindings = "Game: Pointer; pressed, down, released\n";
        void* buffer = m_files->CreateFile("xml/Input.txt", static_cast<int>(bindings.size()));
        ASSERT_NE(buffer, nullptr);
        std::memcpy(buffer, bindings.data(), bindings.size());
        m_input = InputManager::GetInstance();
        // The instance is shared, so it is torn down before Init to keep an earlier test's state
        // out of this one.
        m_input->Destroy();
        m_input->Init(0);
        TouchInputDevice::_SetRotatingStartSlot(0);
        m_touch = TouchInputDevice::GetInstance();
        ASSERT_NE(m_touch, nullptr);
        ASSERT_TRUE(m_input->LoadConfigFile("xml/Input.txt"));
        UserInterfaceManager::InstallInputHooks();
        Lattice::InstallWidgets();
        // Read before the resize below, or TearDown would restore the test's own size.
        m_saved = DisplayManager::GetInstance()->GetViewport();
        // The order is y0, y1, x0, x1, so this is 480 wide and 320 high.
        DisplayManager::GetInstance()->SetWindowSize(0, 320, 0, 480);
        m_ui.SetViewportSize(480.0f, 320.0f);
        m_ui.SetScreenSafeZoneMargins(0.0f, 0.0f, 0.0f, 0.0f);
        m_ui.Init(LatticeProjectConfiguration(), AsciiString("~base"));
        Component* made = m_ui.CreateComponent(nullptr, AsciiString("ComponentScreen"), AsciiString("touches"));
        ASSERT_NE(made, nullptr);
        m_screen = static_cast<ComponentScreenWidget*>(made);
        m_screen->SetWorkspaceSize(_Vector2<float>(480.0f, 320.0f));
        m_screen->SetInputEnabled(true);
        m_ui.GetRootComponent()->AddChild(m_screen, GameCore::HierarchyChangeReason::Detach);
        m_screen->FinishLoading(true);
        m_screen->SetEnabled(true);
        Timing::Update();
    }
    void TearDown() override
    {
        m_ui.Destroy();
        // Runs after Destroy, so that entities it queued for deletion go now and not during a
        // later test.
        GameCore::Internal::FlushEntityDeleteQueue();
        m_input->Destroy();
        SetUserInterfaceInputHooks(UserInterfaceInputHooks());
        FileManager::GetInstance()->RemoveSystem(m_files);
        DisplayManager::GetInstance()->SetWindowSize(m_saved.y0, m_saved.y1, m_saved.x0, m_saved.x1);
    }

    // T must be the property's own type. On a null entry the assertion returns from this helper
    // only, so the calling test carries on unless it checks for fatal failures.
    template <typename T>
    static void Set(Component& component, const char* name, const T& value)
    {
        UIPropertyMapEntry<T>* entry = component.GetPropertyMap().GetProperty<T>(AsciiString(name));
        ASSERT_NE(entry, nullptr) << name;
        entry->SetValue(value);
    }

    // Interface time moves by fixed steps: Frame(30) passes 30 × 1/60 = 0.5 s. The input manager
    // is not updated here, only in Touch.
    void Frame(int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            Timing::Update();
            m_ui.Update(1.0f / 60.0f);
        }
    }
    // One touch event at screen point (x, y), handed on, then a frame.
    void Touch(bool down, float x, float y)
    {
        // The device is given fractions of the display: (240, 80) becomes (0.5, 0.25). The input
        // manager must update before Frame, so that this frame already sees the event.
        m_touch->TouchEventRecieved(1, down, x / 480.0f, y / 320.0f, 0.0f);
        m_input->Update(1.0f / 60.0f);
        Frame();
    }

    FileSystem_BasicMemFS* m_files = nullptr;
    InputManager* m_input = nullptr;
    TouchInputDevice* m_touch = nullptr;
    UserInterfaceManager m_ui;
    ComponentScreenWidget* m_screen = nullptr;
    DisplayManager::Viewport m_saved{};
};
} // namespace ScrollTouchTest
} // namespace Plinth
