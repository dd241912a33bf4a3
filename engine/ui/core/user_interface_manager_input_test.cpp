#include "engine/ui/core/user_interface_manager.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_memory.h"
#include "engine/core/string_hash.h"
#include "engine/platform/input_event.h"
#include "engine/platform/input_manager.h"
#include "engine/platform/touch_input_device.h"
#include "engine/platform/ui_input_hooks.h"
#include "engine/ui/core/component_visual.h"
#include "engine/ui/core/touch_area_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using namespace Plinth::InputFixture;
using Lines = std::vector<std::string>;

constexpr unsigned int c_mountId = 0x7a11;
constexpr float c_width = 480.0f;
constexpr float c_height = 320.0f;

unsigned int Hash(const char* name)
{
    return StringHash(name, static_cast<int>(std::strlen(name)));
}

// The real input manager with its touch device, the manager's hooks installed as start-up installs
// them, one game action bound to every pointer event, and an initialised user-interface manager
// over a 480 x 320 viewport holding one screen.
class UserInterfaceInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_files = new FileSystem_BasicMemFS();
        FileManager::GetInstance()->AddSystem(m_files, c_mountId, 0);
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
        auto record = [this](InputEvent* event) {
            static const char* const names[] = {"pressed", "down", "released"};
            const unsigned int bits = event->GetEventBits();
            for (unsigned int i = 0; i < 3; ++i)
            {
                if (bits == (1u << i))
                    m_game.push_back(names[i]);
            }
            return true;
        };
        m_input->RegisterInputCallback(Hash("Game"),
                                       InputActionMapper::Callback(record, &decltype(record)::operator()));
        UserInterfaceManager::InstallInputHooks();

        m_ui = new UserInterfaceManager();
        m_ui->SetViewportSize(c_width, c_height);
        m_ui->Init(LatticeProjectConfiguration(), AsciiString("~base"));
        ASSERT_TRUE(m_ui->IsInitialised());
        m_screen = Make<TouchScreen>(m_ui->GetRootComponent(), "Screen");
        m_screen->SetViewport(c_width, c_height);
    }

    void TearDown() override
    {
        delete m_ui;
        m_input->Destroy();
        SetUserInterfaceInputHooks(UserInterfaceInputHooks());
        FileManager::GetInstance()->RemoveSystem(m_files);
    }

    TouchArea* Area(const char* id, float left, float top, float right, float bottom, Component* parent = nullptr)
    {
        return MakeArea(parent ? parent : m_screen, id, left, top, right, bottom, &m_log);
    }

    // One engine frame of input; the bounds stand where the update pass would leave them.
    void Frame()
    {
        if (m_ui->GetRootComponent() != nullptr)
            RefreshCachedBounds(m_ui->GetRootComponent());
        m_input->Update(1.0f / 60.0f);
    }

    // A finger at UI pixels (x, y).
    void Touch(uint64_t finger, bool down, float x, float y)
    {
        m_touch->TouchEventRecieved(finger, down, x / c_width, y / c_height, 0.0f);
    }

    Lines TakeLog()
    {
        Lines out;
        out.swap(m_log);
        return out;
    }
    Lines TakeGame()
    {
        Lines out;
        out.swap(m_game);
        return out;
    }

    FileSystem_BasicMemFS* m_files = nullptr;
    InputManager* m_input = nullptr;
    TouchInputDevice* m_touch = nullptr;
    UserInterfaceManager* m_ui = nullptr;
    TouchScreen* m_screen = nullptr;
    Lines m_log;
    Lines m_game;
};

TEST_F(UserInterfaceInputTest, AHandledTouchDownIsWithheldFromTheGameForThatFrameAndTheNext)
{
    Area("Button", 100, 100, 200, 200);
    Touch(1, true, 120, 160);
    Frame();
    EXPECT_EQ(TakeLog(), (Lines{"Button down 120,160"}));
    // The press and the "down" that follows it in the same frame.
    EXPECT_EQ(TakeGame(), Lines{});
    Frame();
    EXPECT_EQ(TakeGame(), Lines{});
    Frame();
    EXPECT_EQ(TakeGame(), (Lines{"down"}));
    // Nothing had focus, so the release goes to nobody and the game hears it.
    Touch(1, false, 120, 160);
    Frame();
    EXPECT_EQ(TakeLog(), Lines{});
    EXPECT_EQ(TakeGame(), (Lines{"released"}));
}

// A positioned component at the origin, whose outline is its own rectangle, so its client space is
// the screen's without an update pass.
class HoldingVisual : public ComponentVisual
{
public:
    static inline UIComponentTypeInfo TypeInfo{"InputFixtureHoldingVisual", GenerateCustomTypeId(), 1, nullptr,
                                               &ComponentVisual::TypeInfo, nullptr};
    const Lattice::Clipping::UIConvexHull& GetScreenSpaceClippingBounds() const override
    {
        Lattice::Clipping::SetConvexHullFromRectangle(PlinthRectangleT<float>(0.0f, 0.0f, GetWidth(), GetHeight()),
                                                      m_hull);
        return m_hull;
    }

private:
    mutable Lattice::Clipping::UIConvexHull m_hull;
};

// A touch that goes down on a component that holds input, or on one that blocks input from the
// game, reaches no game action in any frame of it; one on empty space reaches the game in its own
// press frame.
TEST_F(UserInterfaceInputTest, KeptTouchesReachNoGameActionInAnyFrame)
{
    struct Case
    {
        const char* name;
        Lines pressFrame;
    };
    // Empty space first: the components made for the others stay until the manager's next update.
    const Case cases[] = {
        {"empty space", {"pressed", "down"}},
        {"holds input", {}},
        {"blocking panel", {}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        Component* made = nullptr;
        if (std::string(test.name) == "holds input")
        {
            // A positioned component at the origin, so its client space is the screen's.
            HoldingVisual* holder = Make<HoldingVisual>(m_screen, "Holder");
            holder->SetInputEnabled(true);
            holder->SetSize(_Vector2<float>(200.0f, 200.0f));
            holder->GetPropertyMap().GetProperty<bool>(AsciiString("holdsInput"))->SetValue(true);
            holder->FinishLoading(true);
            made = holder;
        }
        else if (std::string(test.name) == "blocking panel")
        {
            TouchArea* panel = Area("Panel", 0, 0, 200, 200);
            panel->blocks = true;
            panel->takeDown = false;
            panel->takeUp = false;
            made = panel;
        }
        Touch(1, true, 100, 100);
        Frame();
        EXPECT_EQ(TakeGame(), test.pressFrame);
        for (int held = 0; held < 3; ++held)
        {
            Frame();
            const Lines game = TakeGame();
            if (test.pressFrame.empty())
            {
                EXPECT_EQ(game, Lines{}) << held;
            }
        }
        Touch(1, false, 100, 100);
        Frame();
        const Lines release = TakeGame();
        if (test.pressFrame.empty())
        {
            EXPECT_EQ(release, Lines{});
        }
        Frame();
        TakeGame();
        TakeLog();
        if (made != nullptr)
        {
            EXPECT_EQ(m_ui->GetFocusedComponent(), nullptr);
            m_ui->DeleteComponent(made);
            GameCore::Internal::FlushEntityDeleteQueue();
        }
    }
}

TEST_F(UserInterfaceInputTest, AButtonThatTookFocusGetsTheReleaseAfterTheFingerLeftIt)
{
    TouchArea* button = Area("Button", 100, 100, 200, 200);
    button->focusOnDown = true;
    TouchArea* other = Area("Other", 300, 100, 400, 200);
    Lines focusEvents;
    auto noteFocus = [&](const char* what) {
        return [&focusEvents, what](Component*, bool&) { focusEvents.push_back(what); };
    };
    auto gained = noteFocus("gained");
    auto lost = noteFocus("lost");
    button->GetOnFocusGainedEvent().AddDelegate(Delegate<void(Component*, bool&)>(gained, &decltype(gained)::operator()));
    button->GetOnFocusLostEvent().AddDelegate(Delegate<void(Component*, bool&)>(lost, &decltype(lost)::operator()));

    Touch(1, true, 150, 150);
    Frame();
    EXPECT_EQ(m_ui->GetFocusedComponent(), button);
    EXPECT_TRUE(button->HasFocus());
    EXPECT_TRUE(m_screen->ContainsFocus());
    EXPECT_FALSE(other->ContainsFocus());
    Touch(1, true, 350, 150);
    Frame();
    Touch(1, false, 350, 150);
    Frame();
    // The other button under the finger hears none of it; the focused one hears the move and the
    // release from outside, which it did not take, so its focus goes.
    EXPECT_EQ(TakeLog(), (Lines{"Button down 150,150", "Button moved-outside 350,150", "Button up-outside 350,150"}));
    EXPECT_EQ(m_ui->GetFocusedComponent(), nullptr);
    EXPECT_FALSE(button->GetHasFocus());
    EXPECT_EQ(focusEvents, (Lines{"gained", "lost"}));
    // While it held the focus every event was consumed.
    EXPECT_EQ(TakeGame(), Lines{});
}

TEST_F(UserInterfaceInputTest, ASecondFingerIsNotPrimary)
{
    Area("Single", 300, 0, 480, 320);
    TouchArea* multi = Area("Multi", 0, 200, 200, 320);
    multi->multiTouch = true;

    // The first finger lands on nothing.
    Touch(1, true, 50, 50);
    Frame();
    TakeGame();
    Touch(2, true, 350, 100);
    Frame();
    Touch(2, true, 360, 110);
    Frame();
    Touch(2, false, 360, 110);
    Frame();
    // The single-touch area ignores the second finger, and the pointer stays with the first.
    EXPECT_EQ(TakeLog(), Lines{});
    EXPECT_FLOAT_EQ(m_ui->GetCursorPosition()[0], 50.0f);
    EXPECT_FLOAT_EQ(m_ui->GetCursorPosition()[1], 50.0f);

    Touch(3, true, 100, 250);
    Frame();
    Touch(3, true, 110, 260);
    Frame();
    Touch(3, false, 110, 260);
    Frame();
    EXPECT_EQ(TakeLog(), (Lines{"Multi multi-down 100,250", "Multi multi-moved 110,260", "Multi multi-up 110,260"}));
    EXPECT_FLOAT_EQ(m_ui->GetCursorPosition()[0], 50.0f);
    EXPECT_NE(m_ui->GetCapturedPointerId(), 0u);
}

TEST_F(UserInterfaceInputTest, TheFocusedComponentHearsATouchDownOutsideIt)
{
    struct Case
    {
        bool handles;
        bool keepsFocus;
    };
    for (const Case c : {Case{false, false}, Case{true, true}})
    {
        SCOPED_TRACE(c.handles);
        TouchArea* field = Area("Field", 100, 100, 200, 200);
        field->takeDownOutside = c.handles;
        field->RequestFocus();
        ASSERT_TRUE(field->HasFocus());
        Touch(1, true, 300, 300);
        Frame();
        EXPECT_EQ(TakeLog(), (Lines{"Field down-outside 300,300"}));
        EXPECT_EQ(field->HasFocus(), c.keepsFocus);
        Touch(1, false, 300, 300);
        Frame();
        Frame();
        field->DropFocus();
        TakeLog();
        GameCore::DestroyEntity(field);
    }
}

TEST_F(UserInterfaceInputTest, ExclusiveFocusRefusesOtherRequestsUntilDropped)
{
    TouchArea* a = Area("A", 0, 0, 10, 10);
    TouchArea* b = Area("B", 20, 0, 30, 10);
    int gainedA = 0;
    auto countA = [&gainedA](Component*, bool&) { ++gainedA; };
    a->GetOnFocusGainedEvent().AddDelegate(Delegate<void(Component*, bool&)>(countA, &decltype(countA)::operator()));

    a->RequestExclusiveFocus();
    a->RequestExclusiveFocus();
    EXPECT_EQ(gainedA, 1);
    EXPECT_TRUE(m_ui->GetFocusExclusive());
    b->RequestFocus();
    b->RequestExclusiveFocus();
    EXPECT_EQ(m_ui->GetFocusedComponent(), a);
    EXPECT_FALSE(b->GetHasFocus());

    // Dropping is for the holder only.
    m_ui->RequestComponentDropFocus(b);
    EXPECT_EQ(m_ui->GetFocusedComponent(), a);
    a->DropFocus();
    EXPECT_EQ(m_ui->GetFocusedComponent(), nullptr);
    EXPECT_FALSE(m_ui->GetFocusExclusive());
    b->RequestFocus();
    EXPECT_EQ(m_ui->GetFocusedComponent(), b);
    // Plain focus gives way, with the loser told.
    a->RequestFocus();
    EXPECT_EQ(m_ui->GetFocusedComponent(), a);
    EXPECT_FALSE(b->GetHasFocus());

    // A destroyed holder is forgotten.
    GameCore::DestroyEntity(a);
    EXPECT_EQ(m_ui->GetFocusedComponent(), nullptr);
}

TEST_F(UserInterfaceInputTest, ATouchOnNothingReachesTheGameAndTheOutsideHandlers)
{
    Area("Button", 100, 100, 200, 200);
    Lines outside;
    auto down = [&outside](const UITouchInfo& touch, bool& handled) {
        outside.push_back("down " + std::to_string(static_cast<int>(touch.position[0])));
        handled = false;
    };
    auto up = [&outside](const UITouchInfo&, bool&) { outside.push_back("up"); };
    auto tap = [&outside](const UITouchInfo&, bool&) { outside.push_back("tap"); };
    m_ui->SetTouchHandlers(UserInterfaceManager::TouchHandler(down, &decltype(down)::operator()),
                           UserInterfaceManager::TouchHandler(),
                           UserInterfaceManager::TouchHandler(up, &decltype(up)::operator()),
                           UserInterfaceManager::TouchHandler(tap, &decltype(tap)::operator()));
    Touch(1, true, 300, 50);
    Frame();
    Touch(1, false, 300, 50);
    Frame();
    EXPECT_EQ(TakeLog(), Lines{});
    EXPECT_EQ(TakeGame(), (Lines{"pressed", "down", "released"}));
    EXPECT_EQ(outside, (Lines{"down 300", "up", "tap"}));
}

TEST_F(UserInterfaceInputTest, ABlockingComponentEndsTheWalkAndConsumes)
{
    TouchArea* below = Area("Below", 0, 0, 480, 320);
    below->takeDown = false;
    TouchArea* panel = Area("Panel", 100, 100, 300, 300);
    panel->blocks = true;
    panel->takeDown = false;

    // A finger that lands beside the panel reaches the game; once it slides onto the panel it is
    // withheld, though nothing under it takes the move, and stays withheld while it rests there.
    Touch(1, true, 50, 50);
    Frame();
    EXPECT_EQ(TakeGame(), (Lines{"pressed", "down"}));
    Touch(1, true, 150, 150);
    Frame();
    EXPECT_EQ(TakeGame(), Lines{});
    Frame();
    Frame();
    EXPECT_EQ(TakeGame(), Lines{});
    Touch(1, false, 150, 150);
    Frame();
    EXPECT_EQ(TakeGame(), Lines{});
    TakeLog();

    // A touch-down on the panel stops there: the component below hears nothing.
    Touch(2, true, 150, 150);
    Frame();
    EXPECT_EQ(TakeLog(), (Lines{"Panel down 150,150"}));
    EXPECT_EQ(TakeGame(), Lines{});
}

TEST_F(UserInterfaceInputTest, LostTouchesClearThePrimaryTouchAndTheFocus)
{
    TouchArea* button = Area("Button", 100, 100, 200, 200);
    button->focusOnDown = true;
    Touch(1, true, 150, 150);
    Frame();
    ASSERT_TRUE(button->HasFocus());
    const uint32_t primary = m_ui->GetCapturedPointerId();
    ASSERT_NE(primary, 0u);
    m_touch->Clear();
    // The device learns of the loss in its update; the next frame's opening sees no finger.
    Frame();
    Frame();
    EXPECT_EQ(m_ui->GetCapturedPointerId(), 0u);
    EXPECT_FALSE(button->HasFocus());
    // A new finger is primary again.
    Touch(2, true, 400, 50);
    Frame();
    EXPECT_NE(m_ui->GetCapturedPointerId(), 0u);
    EXPECT_NE(m_ui->GetCapturedPointerId(), primary);
    EXPECT_FLOAT_EQ(m_ui->GetCursorPosition()[0], 400.0f);
}

TEST_F(UserInterfaceInputTest, WhileInputIsBlockedEverythingIsConsumedAndNothingTouched)
{
    Area("Button", 100, 100, 200, 200);
    int outside = 0;
    auto handler = [&outside](const UITouchInfo&, bool&) { ++outside; };
    const UserInterfaceManager::TouchHandler counted(handler, &decltype(handler)::operator());
    m_ui->SetTouchHandlers(counted, counted, counted, counted);
    m_ui->SetInputBlocked(true);
    Touch(1, true, 300, 300);
    Frame();
    Touch(1, true, 150, 150);
    Frame();
    const unsigned int finger = m_touch->GetMostRecentActiveTouch();
    ASSERT_NE(finger, 0u);
    Touch(1, false, 150, 150);
    Frame();
    EXPECT_EQ(TakeLog(), Lines{});
    EXPECT_EQ(TakeGame(), Lines{});
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(m_ui->GetCapturedPointerId(), 0u);
    EXPECT_EQ(m_ui->GetTouchInfo(finger), nullptr);

    m_ui->SetInputBlocked(false);
    Touch(2, true, 150, 150);
    Frame();
    EXPECT_EQ(TakeLog(), (Lines{"Button down 150,150"}));
}

TEST_F(UserInterfaceInputTest, BeforeInitNothingIsConsumed)
{
    delete m_ui;
    m_ui = new UserInterfaceManager();
    Touch(1, true, 150, 150);
    Frame();
    EXPECT_EQ(TakeGame(), (Lines{"pressed", "down"}));
}

TEST_F(UserInterfaceInputTest, OverlappingButtonsGiveTheTouchToTheTopmost)
{
    struct Case
    {
        const char* name;
        bool earlierObscured;
        int earlierLayer;
        Lines heard;
    };
    const Case cases[] = {
        {"later in tree order first", false, -1, {"Later down 150,150"}},
        {"earlier hears obscured touch-downs", true, -1, {"Later down 150,150", "Earlier down-obscured 150,150"}},
        {"a higher draw layer wins", false, 3, {"Earlier down 150,150"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TouchArea* earlier = Area("Earlier", 100, 100, 200, 200);
        TouchArea* later = Area("Later", 120, 120, 220, 220);
        earlier->SetReceivesObscuredTouchDown(c.earlierObscured);
        earlier->SetResolvedDrawLayer(c.earlierLayer);
        Touch(1, true, 150, 150);
        Frame();
        Touch(1, false, 150, 150);
        Frame();
        Frame();
        EXPECT_EQ(TakeLog(), c.heard);
        GameCore::DestroyEntity(earlier);
        GameCore::DestroyEntity(later);
    }
}

// A handler may destroy components that the walk has still to visit, or the one that holds the
// focus; the walk goes on past them and the manager forgets them.
TEST_F(UserInterfaceInputTest, ComponentsDestroyedByAHandlerAreSkippedAndForgotten)
{
    TouchArea* lower = Area("Lower", 100, 100, 200, 200);
    lower->SetReceivesObscuredTouchDown(true);
    lower->RequestFocus();
    TouchArea* upper = Area("Upper", 100, 100, 200, 200);
    upper->onDown = [&lower]() {
        GameCore::DestroyEntity(lower);
        lower = nullptr;
    };
    Touch(1, true, 150, 150);
    Frame();
    EXPECT_EQ(lower, nullptr);
    EXPECT_EQ(m_ui->GetFocusedComponent(), nullptr);
    // Nobody else heard it: the focused one lay under the touch, so only the walk would have told
    // it, and it went before its turn.
    EXPECT_EQ(TakeLog(), (Lines{"Upper down 150,150"}));
    upper->RequestFocus();
    EXPECT_EQ(m_ui->GetFocusedComponent(), upper);
}

TEST_F(UserInterfaceInputTest, APointOnTheBoundsEdgeIsInside)
{
    Area("Button", 120, 80, 240, 160);
    struct Case
    {
        float x;
        float y;
        bool inside;
    };
    const Case cases[] = {{120, 80, true},  {240, 160, true}, {240, 80, true},
                          {241, 120, false}, {180, 161, false}, {119, 120, false}};
    uint64_t finger = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        Touch(finger, true, c.x, c.y);
        Frame();
        Touch(finger, false, c.x, c.y);
        Frame();
        Frame();
        ++finger;
        EXPECT_EQ(TakeLog().size(), c.inside ? 1u : 0u);
    }
}

TEST_F(UserInterfaceInputTest, TouchOwnershipGoesToOneComponentAtATime)
{
    TouchArea* pane = Area("Pane", 0, 0, 480, 320);
    TouchArea* other = Area("Other", 0, 0, 10, 10);
    pane->multiTouch = true;
    pane->takeMulti = false;
    EXPECT_FALSE(m_ui->RequestTouchOwnership(99, pane));
    Touch(1, true, 100, 100);
    Frame();
    const uint32_t id = m_ui->GetCapturedPointerId();
    EXPECT_TRUE(m_ui->RequestTouchOwnership(id, pane));
    EXPECT_TRUE(m_ui->RequestTouchOwnership(id, pane));
    EXPECT_FALSE(m_ui->RequestTouchOwnership(id, other));
    m_ui->DropTouchOwnership(id, other);
    EXPECT_EQ(m_ui->GetTouchInfo(id)->owner, pane);
    TakeLog();
    // The owner hears the release, and the walk tells nobody else.
    Touch(1, false, 100, 100);
    Frame();
    EXPECT_EQ(TakeLog(), (Lines{"Pane multi-up 100,100"}));
    m_ui->DropTouchOwnership(id, pane);
    EXPECT_EQ(m_ui->GetTouchInfo(id)->owner, nullptr);
}

// Keys come from no device of this platform; they are handed to the manager as a device would.
TEST_F(UserInterfaceInputTest, KeysGoToTheFocusThenToTheTopmostComponentThatUsesThem)
{
    auto send = [this](unsigned int key, unsigned int bits) {
        InputEvent event{};
        event.m_type = (InputEventKind::Button << 16) | bits;
        event.m_button.m_key = key;
        m_ui->BeginHandleInput();
        const bool consumed = m_ui->HandleInput(&event);
        m_ui->EndHandleInput();
        // The latch of one key must not carry into the next.
        m_ui->BeginHandleInput();
        m_ui->EndHandleInput();
        return consumed;
    };
    auto press = [&send](unsigned int key) { return send(key, InputEventBits::Pressed); };
    TouchArea* lower = Area("Lower", 0, 0, 1, 1);
    TouchArea* upper = Area("Upper", 0, 0, 1, 1);
    lower->usesKey = upper->usesKey = 40;
    lower->takeKey = upper->takeKey = true;
    EXPECT_TRUE(press(40));
    EXPECT_EQ(TakeLog(), (Lines{"Upper key 40"}));
    lower->SetReceivesObscuredKeyPressed(true);
    EXPECT_TRUE(press(40));
    EXPECT_EQ(TakeLog(), (Lines{"Upper key 40", "Lower key 40"}));
    // What no component takes goes to the outside handlers: presses to the first, releases to
    // the second.
    Lines outside;
    auto pressed = [&outside](unsigned int key, bool&) { outside.push_back("pressed " + std::to_string(key)); };
    auto released = [&outside](unsigned int key, bool& handled) {
        outside.push_back("released " + std::to_string(key));
        handled = true;
    };
    m_ui->SetKeyPressedHandlers(UserInterfaceManager::KeyHandler(pressed, &decltype(pressed)::operator()),
                                UserInterfaceManager::KeyHandler(released, &decltype(released)::operator()));
    EXPECT_FALSE(press(41));
    EXPECT_TRUE(send(41, InputEventBits::Released));
    EXPECT_EQ(TakeLog(), Lines{});
    EXPECT_EQ(outside, (Lines{"pressed 41", "released 41"}));

    TouchArea* field = Area("Field", 0, 0, 1, 1);
    field->takeKey = true;
    field->RequestFocus();
    EXPECT_TRUE(press(41));
    EXPECT_EQ(TakeLog(), (Lines{"Field key 41"}));
}
} // namespace
