// A push button pressed through the real input manager and touch device, with the interface's
// input hooks installed as start-up installs them: the stone button's two input settings make the
// press release when the finger lifts and keep the touch from the game's own actions.
#include "game/screens/components/component_button_push.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_memory.h"
#include "engine/core/string_hash.h"
#include "engine/core/timing.h"
#include "engine/platform/input_event.h"
#include "engine/platform/input_manager.h"
#include "engine/platform/touch_input_device.h"
#include "engine/platform/ui_input_hooks.h"
#include "engine/render/display_manager.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/lattice_project_configuration.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/builtin_components.h"
#include "engine/ui/widgets/component_screen_widget.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;

// The length leaves out the terminating zero, so the hash covers the letters alone. The name given
// here has to match the "Game" group in the bindings text of SetUp, or the counting callback would
// hear nothing.
unsigned int Hash(const char* name)
{
    return StringHash(name, static_cast<int>(std::strlen(name)));
}

// The input manager, file manager and display manager are singletons that outlive a test, while
// the interface manager is a member. SetUp therefore clears the input manager before use, and
// TearDown has to undo what was installed.
class PushButtonInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_files = new FileSystem_BasicMemFS();
        FileManager::GetInstance()->AddSystem(m_files, 0x7a13u, 0);
        // The bindings live in a memory file system, so LoadConfigFile reads them by path without
        // a real file. They tie the pointer to a single group, the one whose events m_gameEvents
        // counts.
        const std::string bindings = "Game: Pointer; pressed, down, released\n";
        void* buffer = m_files->CreateFile("xml/Input.txt", static_cast<int>(bindings.size()));
        ASSERT_NE(buffer, nullptr);
        std::memcpy(buffer, bindings.data(), bindings.size());
        m_input = InputManager::GetInstance();
        m_input->Destroy();
        m_input->Init(0);
        TouchInputDevice::_SetRotatingStartSlot(0);
        m_touch = TouchInputDevice::GetInstance();
        ASSERT_NE(m_touch, nullptr);
        ASSERT_TRUE(m_input->LoadConfigFile("xml/Input.txt"));
        m_record = [this](InputEvent*) {
            ++m_gameEvents;
            return true;
        };
        m_input->RegisterInputCallback(Hash("Game"), InputActionMapper::Callback(m_record, &Record::operator()));
        UserInterfaceManager::InstallInputHooks();

        Lattice::InstallWidgets();
        // Window, viewport, screen and workspace all measure 480 by 320, the figures Finger
        // divides by. Change one and the others must follow, or a touch lands somewhere other than
        // where the test says.
        DisplayManager::GetInstance()->SetWindowSize(0, 320, 0, 480);
        m_ui.SetViewportSize(480.0f, 320.0f);
        m_ui.SetScreenSafeZoneMargins(0.0f, 0.0f, 0.0f, 0.0f);
        m_ui.Init(LatticeProjectConfiguration(), AsciiString("~base"));
        m_screen = static_cast<ComponentScreenWidget*>(
            m_ui.CreateComponent(nullptr, AsciiString("ComponentScreen"), AsciiString("Menu")));
        ASSERT_NE(m_screen, nullptr);
        m_screen->SetWorkspaceSize(_Vector2<float>(480.0f, 320.0f));
        m_screen->SetInputEnabled(true);
        m_ui.GetRootComponent()->AddChild(m_screen, GameCore::HierarchyChangeReason::Detach);
        m_screen->FinishLoading(true);
        m_screen->SetEnabled(true);
        Timing::Update();
    }
    void TearDown() override
    {
        // The interface goes first and its queued deletions are flushed while the input manager
        // and the file system still exist. The hooks are then replaced by a default-constructed
        // set, so the next test does not start with these.
        m_ui.Destroy();
        GameCore::Internal::FlushEntityDeleteQueue();
        m_input->Destroy();
        SetUserInterfaceInputHooks(UserInterfaceInputHooks());
        FileManager::GetInstance()->RemoveSystem(m_files);
    }

    // The button covers x 100 to 220 and y 100 to 148, which puts its centre at (160, 124), the
    // point the test taps. The flag drives both input settings together.
    ComponentButtonPush* MakeButton(bool holds)
    {
        auto* button = static_cast<ComponentButtonPush*>(
            m_ui.CreateComponent(m_screen, AsciiString("ComponentButtonPush"), AsciiString("Play")));
        button->SetPosition(_Vector3<float>(100.0f, 100.0f, 0.0f));
        button->SetSize(_Vector2<float>(120.0f, 48.0f));
        button->SetInputEnabled(true);
        // What the stone button's style carries.
        button->GetPropertyMap().GetProperty<bool>(AsciiString("holdsInput"))->SetValue(holds);
        button->GetPropertyMap().GetProperty<bool>(AsciiString("blocksinputfromgame"))->SetValue(holds);
        button->GetPropertyMap().GetProperty<bool>(AsciiString("scaleChangeWhenPush"))->SetValue(true);
        button->GetPropertyMap().GetProperty<float>(AsciiString("scalePush"))->SetValue(0.9f);
        button->FinishLoading(true);
        // The delegate is given a pointer to this closure, so it is kept in a member that lasts as
        // long as the fixture; a local would be gone before the first press.
        m_pressed = [this](Component*, bool&) { ++m_clicks; };
        button->GetOnButtonPressedEvent().AddDelegate(
            ComponentButtonPush::ButtonPressedEvent::DelegateType(&m_pressed, &Pressed::operator()));
        return button;
    }

    void Frame()
    {
        Timing::Update();
        m_ui.Update(0.016f);
    }
    // The touch device takes fractions of the screen: (160, 124) becomes about (0.333, 0.3875).
    // The input update that follows delivers the event at once, which is why the test can read
    // IsPushed without running a frame in between.
    void Finger(bool down, float x, float y)
    {
        m_touch->TouchEventRecieved(1, down, x / 480.0f, y / 320.0f, 0.0f);
        m_input->Update(1.0f / 60.0f);
    }

    using Record = std::function<bool(InputEvent*)>;
    using Pressed = std::function<void(Component*, bool&)>;
    FileSystem_BasicMemFS* m_files = nullptr;
    InputManager* m_input = nullptr;
    TouchInputDevice* m_touch = nullptr;
    UserInterfaceManager m_ui;
    ComponentScreenWidget* m_screen = nullptr;
    Record m_record;
    Pressed m_pressed;
    int m_gameEvents = 0;
    int m_clicks = 0;
};

TEST_F(PushButtonInput, ATapOnAStonePushButtonReleasesItAndReachesNoGameAction)
{
    ComponentButtonPush* button = MakeButton(true);
    Frame();
    Frame();
    Finger(true, 160.0f, 124.0f);
    EXPECT_TRUE(button->IsPushed());
    EXPECT_FLOAT_EQ(button->GetScale().x, 0.9f);
    Frame();
    Finger(false, 160.0f, 124.0f);
    Frame();
    // The finger lifts on the spot where it went down, so this counts as one click and the scale
    // returns from 0.9 to 1. The game's callback is registered throughout, so a zero count means
    // the button kept both halves of the tap.
    EXPECT_FALSE(button->IsPushed());
    EXPECT_FLOAT_EQ(button->GetScale().x, 1.0f);
    EXPECT_EQ(m_clicks, 1);
    EXPECT_EQ(m_gameEvents, 0);

    // A tap beside it is the game's.
    Finger(true, 400.0f, 300.0f);
    // (400, 300) lies outside the button on both axes. The check asks for more than zero rather
    // than an exact number because the bindings name three phases, and one tap may report several
    // of them.
    Finger(false, 400.0f, 300.0f);
    EXPECT_GT(m_gameEvents, 0);
}
} // namespace
