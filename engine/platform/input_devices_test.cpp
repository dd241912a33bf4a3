/*
 * Runs the touch, simulated mouse and controller devices one update at a time and checks the
 * events they send. A hook installed as the user interface writes each event down as text, and the
 * fixture's Update returns the lines of a single update, so the tests can compare both content and
 * order. Touches are fed straight to the touch device, while controllers come from a fake
 * framework or from events given to the Linux pad list. That list, the hook and the touch start
 * slot are process-wide, so the fixtures set them afresh for each test.
 */
#include "engine/platform/input_device_controller.h"
#include "engine/platform/input_device_controller_linux.h"
#include "engine/platform/simulated_mouse_device.h"
#include "engine/platform/touch_input_device.h"
#include "engine/platform/ui_input_hooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Plinth;

namespace
{
// The hook gets just the event, so it finds the running test's log through this pointer. It is set
// before the hook is installed and cleared after the hook is removed; Record must not run without
// it.
std::vector<std::string>* s_events = nullptr;

// Every event offered to the interface, as "kind:key:bit" plus the value for buttons and axes.
bool Record(InputEvent* event)
{
    std::string text = std::to_string(event->GetKind()) + ":" + std::to_string(event->GetKeyType()) + ":" +
                       std::to_string(event->GetEventBits());
    if (event->GetKind() == InputEventKind::Button)
        text += "=" + std::to_string(event->m_button.m_value).substr(0, 3) + "#" +
                std::to_string(event->m_button.m_deviceIndex);
    // The text is cut, not rounded, to four characters with a minus sign included: 0.25 stays
    // 0.25, but -0.25 becomes -0.2.
    if (event->GetKind() == InputEventKind::Axis)
        text += "=" + std::to_string(event->m_axis.m_value).substr(0, 4) + "#" +
                std::to_string(event->m_axis.m_deviceIndex);
    s_events->push_back(text);
    return false;
}

class DevicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_events = &m_events;
        UserInterfaceInputHooks hooks;
        hooks.HandleInput = &Record;
        SetUserInterfaceInputHooks(hooks);
        // The start slot is shared by all touch devices; fixing it makes the slots a test's
        // touches take independent of the tests before it.
        TouchInputDevice::_SetRotatingStartSlot(0);
    }
    void TearDown() override
    {
        SetUserInterfaceInputHooks(UserInterfaceInputHooks());
        s_events = nullptr;
    }

    // Empties the log first, so what was sent outside this call is left out, and returns a copy
    // that stays valid when the next update clears the log.
    std::vector<std::string> Update(InputDevice& device)
    {
        m_events.clear();
        device.Update(1.0f / 60.0f);
        return m_events;
    }

    // Matches the start of the line, so "1:" does not catch kind 16. A prefix ending in event bit
    // 1 would also catch bit 16, which matters when choosing one.
    static unsigned int Count(const std::vector<std::string>& events, const std::string& prefix)
    {
        unsigned int n = 0;
        for (const std::string& e : events)
            n += e.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        return n;
    }

    std::vector<std::string> m_events;
};

// A pointer id of 0 marks a slot without a touch. It has to be tested as well because 0 is a valid
// touch id, and an empty slot could otherwise pass for that touch.
bool Holds(const TouchInputDevice& touch, uint64_t touchId)
{
    for (unsigned int slot = 0; slot < TouchInputDevice::SlotCount; ++slot)
    {
        if (touch.GetPublishedSlot(slot).m_pointerId != 0 &&
            touch.GetPublishedSlot(slot).m_touchId == touchId)
            return true;
    }
    return false;
}

// Sixteen slots are filled, a seventeenth finger is refused, and the lifted finger's slot takes
// two updates to become usable: one sends the release, the next frees the slot.
TEST_F(DevicesTest, SlotsFillAndFreeOneUpdateAfterRelease)
{
    TouchInputDevice touch;
    for (uint64_t finger = 1; finger <= 16; ++finger)
        touch.TouchEventRecieved(finger, true, 0.5f, 0.5f, 0.0f);
    touch.TouchEventRecieved(17, true, 0.5f, 0.5f, 0.0f);
    std::vector<std::string> events = Update(touch);
    EXPECT_EQ(touch.ActivePointerCount(), 16u);
    EXPECT_EQ(Count(events, "16:240:1"), 16u) << "nothing for the 17th";
    EXPECT_FALSE(Holds(touch, 17));
    const unsigned int sixteenth = touch.GetMostRecentActiveTouch();

    touch.TouchEventRecieved(16, false, 0.5f, 0.5f, 0.0f);
    events = Update(touch);
    EXPECT_EQ(Count(events, "16:240:4"), 1u);
    touch.TouchEventRecieved(17, true, 0.5f, 0.5f, 0.0f);
    Update(touch);
    EXPECT_FALSE(Holds(touch, 17)) << "the lifted slot is not free until this update's publish";

    touch.TouchEventRecieved(17, true, 0.5f, 0.5f, 0.0f);
    events = Update(touch);
    EXPECT_TRUE(Holds(touch, 17));
    // The ignored attempts took no pointer id.
    EXPECT_EQ(touch.GetMostRecentActiveTouch(), sixteenth + 1);
    EXPECT_EQ(Count(events, "16:240:1"), 1u);
}

TEST_F(DevicesTest, PositionAndDeltaQueries)
{
    TouchInputDevice touch;
    touch.TouchEventRecieved(5, true, 0.5f, 0.25f, 0.0f);
    Update(touch);
    const unsigned int id = touch.GetMostRecentActiveTouch();
    float x = -1.0f;
    float y = -1.0f;
    float dx = -1.0f;
    float dy = -1.0f;
    EXPECT_TRUE(touch.GetTouchDelta(id, dx, dy));
    EXPECT_EQ(dx, 0.0f) << "no delta in the frame the touch goes down";
    EXPECT_EQ(dy, 0.0f);

    touch.TouchEventRecieved(5, true, 0.75f, 0.5f, 0.0f);
    std::vector<std::string> events = Update(touch);
    EXPECT_TRUE(touch.GetTouchPos(id, x, y));
    EXPECT_EQ(x, 0.75f);
    EXPECT_EQ(y, 0.5f);
    EXPECT_TRUE(touch.GetTouchDelta(id, dx, dy));
    // The queries answer previous minus current, the axis events current minus previous.
    EXPECT_EQ(dx, -0.25f);
    EXPECT_EQ(dy, -0.25f);
    EXPECT_EQ(Count(events, "2:168:16=0.75#0"), 1u);

    // A failed position query leaves its outputs alone, so the 9 stays, while a failed delta query
    // overwrites them with zero: dx was -0.25 before the call.
    x = y = 9.0f;
    EXPECT_FALSE(touch.GetTouchPos(id + 100, x, y));
    EXPECT_EQ(x, 9.0f);
    EXPECT_FALSE(touch.GetTouchDelta(id + 100, dx, dy));
    EXPECT_EQ(dx, 0.0f);

    // The release comes with a position of 0, 0, which is not taken over. The query answers false
    // but still writes x, which goes from 9 back to 0.75.
    touch.TouchEventRecieved(5, false, 0.0f, 0.0f, 0.0f);
    Update(touch);
    EXPECT_FALSE(touch.GetTouchPos(id, x, y)) << "found, but up";
    EXPECT_EQ(x, 0.75f) << "an ended touch keeps its last position";
}

TEST_F(DevicesTest, ClearForgetsHeldTouches)
{
    TouchInputDevice touch;
    touch.TouchEventRecieved(3, true, 0.5f, 0.5f, 0.0f);
    Update(touch);
    const unsigned int first = touch.GetMostRecentActiveTouch();
    touch.Reset();
    std::vector<std::string> events = Update(touch);
    EXPECT_EQ(Count(events, "1:152:4"), 0u) << "no release for a cleared touch";
    EXPECT_EQ(Count(events, "1:"), 16u) << "only the per-frame up of every slot";
    EXPECT_EQ(touch.ActivePointerCount(), 0u);

    // The finger's next move starts a new touch.
    touch.TouchEventRecieved(3, true, 0.6f, 0.5f, 0.0f);
    // Touch id 3 is the same finger as before, but the device has forgotten it, so it gets a new,
    // higher pointer id and a new press.
    events = Update(touch);
    EXPECT_GT(touch.GetMostRecentActiveTouch(), first);
    EXPECT_EQ(Count(events, "16:240:1"), 1u);
    // Notices that are not down for touches no slot holds are ignored.
    touch.TouchEventRecieved(99, false, 0.6f, 0.5f, 0.0f);
    touch.TouchEventRecieved(0, true, 0.1f, 0.1f, 0.0f);
    // Touch 0 goes down and up before the same update. Its press is still sent and it still counts
    // as active, which with finger 3 makes two.
    touch.TouchEventRecieved(0, false, 0.1f, 0.1f, 0.0f);
    events = Update(touch);
    EXPECT_EQ(touch.ActivePointerCount(), 2u) << "a touch whose id is 0 is still a touch";
    EXPECT_EQ(Count(events, "16:240:1"), 1u);
}

TEST_F(DevicesTest, EnumeratorWalksLiveSlots)
{
    TouchInputDevice touch;
    touch.TouchEventRecieved(1, true, 0.1f, 0.1f, 0.0f); // slot 15
    touch.TouchEventRecieved(2, true, 0.2f, 0.2f, 0.0f); // slot 0
    touch.TouchEventRecieved(3, true, 0.3f, 0.3f, 0.0f); // slot 1
    Update(touch);
    Enumerator<const PointerState> walk = touch.GetEnumerator();
    std::vector<uint64_t> touches;
    while (walk.MoveNext())
        touches.push_back(walk.Current().m_touchId);
    // The walk goes by slot number and not by age: slots 0, 1 and 15 hold touches 2, 3 and 1.
    EXPECT_EQ(touches, (std::vector<uint64_t>{2, 3, 1}));
    EXPECT_FALSE(walk.MoveNext());

    walk.Reset();
    ASSERT_TRUE(walk.MoveNext());
    // The clone takes over the position but then moves by itself: it goes on to touch 3 while walk
    // stays at touch 2.
    Enumerator<const PointerState> copy = walk.Clone();
    EXPECT_TRUE(copy.Equals(walk));
    copy.MoveNext();
    EXPECT_FALSE(copy.Equals(walk));
    EXPECT_EQ(copy.Current().m_touchId, 3u);
}

TEST_F(DevicesTest, MouseFollowsTheNewestTouch)
{
    TouchInputDevice touch;
    SimulatedMouseDevice mouse(&touch);
    // The mouse reads the touch device, so that one is updated first. Its events land in the same
    // log but are cleared by Update before the mouse sends its own.
    auto frame = [&]()
    {
        touch.Update(0.0f);
        return Update(mouse);
    };
    EXPECT_EQ(frame(), (std::vector<std::string>{"1:126:8=1.0#0"}));
    touch.TouchEventRecieved(1, true, 0.25f, 0.5f, 0.0f);
    touch.TouchEventRecieved(2, true, 0.75f, 0.5f, 0.0f);
    frame();
    const unsigned int newest = touch.GetMostRecentActiveTouch();
    EXPECT_EQ(mouse.GetFollowedPointerId(), newest);
    // Lifting the followed touch gives one frame of released and up with nothing followed, even
    // though touch 1 is still down. The frame after takes up touch 1, sending its position first,
    // then pressed and down.
    touch.TouchEventRecieved(2, false, 0.75f, 0.5f, 0.0f);
    EXPECT_EQ(frame(), (std::vector<std::string>{"1:126:4=1.0#0", "1:126:8=1.0#0"}));
    EXPECT_EQ(mouse.GetFollowedPointerId(), 0u);
    EXPECT_EQ(frame(), (std::vector<std::string>{"2:134:16=0.25#0", "2:135:16=0.50#0", "1:126:1=1.0#0",
                                                 "1:126:2=1.0#0"}));
    EXPECT_EQ(mouse.GetFollowedPointerId(), newest - 1);
}

// A controller framework with one or two scripted controllers.
class FakeController : public GameController
{
public:
    int GetPlayerIndex() const override { return m_player; }
    void SetPlayerIndex(int index) override { m_player = index; }
    bool HasGamepadProfile() const override { return true; }
    bool HasExtendedGamepadProfile() const override { return m_extended; }
    unsigned int ReadGamepadButtons() const override { return m_buttons; }
    void ReadExtendedAxes(float axes[6]) const override
    {
        for (int i = 0; i < 6; ++i)
            axes[i] = 0.25f * static_cast<float>(i + 1);
    }
    const char* GetVendorName() const override { return "Fake Pad"; }
    void SetPausedHandler(const Delegate0<void>& handler) override { m_paused = handler; }
    void SetValueChangedHandler(const Delegate1<void, GameController*>& handler) override
    {
        m_changed = handler;
    }

    // Takes the full set of held buttons, not a change to it. The set is stored before the handler
    // runs because the device reads it back from the controller, and the handler is there only
    // after the device's set-up.
    void Press(unsigned int buttons)
    {
        m_buttons = buttons;
        m_changed(this);
    }

    int m_player = -1;
    bool m_extended = false;
    unsigned int m_buttons = 0;
    Delegate0<void> m_paused;
    Delegate1<void, GameController*> m_changed;
};

// Holds the controllers without owning them, so they must outlive its use. ControllerAt does not
// check the index; the device does that before it asks.
class FakeFramework : public GameControllerClass
{
public:
    unsigned int ControllerCount() const override { return static_cast<unsigned int>(m_controllers.size()); }
    GameController* ControllerAt(unsigned int index) const override { return m_controllers[index]; }
    std::vector<GameController*> m_controllers;
};

TEST_F(DevicesTest, ControllersWithoutFrameworkSendNothing)
{
    InputDeviceController plain;
    EXPECT_TRUE(Update(plain).empty());
    EXPECT_EQ(plain.GetControllerProfileType(0), 3u);
    EXPECT_FALSE(InputDeviceControllerApple::IsSupported()) << "no device table";
    InputDeviceControllerApple apple;
    apple.Init();
    // Without a framework Update returns before the pause part, so not even the pause button's up
    // is sent.
    EXPECT_TRUE(Update(apple).empty());
    EXPECT_STREQ(apple.GetControllerName(0), "Unknown");
}

TEST_F(DevicesTest, ControllerButtonsSticksAndPause)
{
    FakeFramework framework;
    FakeController pad;
    pad.m_extended = true;
    GameControllerClass::Register(&framework);
    InputDeviceControllerApple device;
    device.Init();
    EXPECT_EQ(device.AttachedControllerCount(), 0u);

    // Connected while running: set up at the next update.
    framework.m_controllers.push_back(&pad);
    Update(device);
    EXPECT_EQ(pad.m_player, 0);
    EXPECT_EQ(device.GetAppleControllerProfileType(0), 1u);
    EXPECT_EQ(device.GetAppleControllerProfileType(1), 2u);

    // From an empty start the held set runs 0x10, 0x11, 0x01. That leaves 0x11 in the pressed set,
    // 0x10 in the released set and 0x01 held.
    pad.Press(1u << 4);               // A down
    pad.Press((1u << 4) | (1u << 0)); // and d-pad up
    pad.Press(1u << 0);               // A up again
    pad.m_paused();
    std::vector<std::string> events = Update(device);
    const std::vector<std::string> expected = {
        "1:219:1=1.0#0", "1:223:1=1.0#0", // pressed since the last update
        "1:223:4=0.0#0",                  // released since the last update
        "1:219:2=1.0#0",                  // held now
    };
    // Four lines for pressed, released and held, 13 ups, 6 axes and 2 for the pause. A shortfall
    // ends the test here, since the iterator arithmetic below needs that many lines.
    ASSERT_GE(events.size(), 4u + 13u + 6u + 2u);
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 4), expected);
    EXPECT_EQ(Count(events, "1:") - 4u, 13u + 2u) << "up for every other button, then the pause";
    // Skips the 4 + 13 button lines. The two y axes, 0.5 and 1.0 in the fake, arrive negated, and
    // trigger values above 1 pass unchanged.
    EXPECT_EQ(
        std::vector<std::string>(events.begin() + 17, events.end()),
        (std::vector<std::string>{"2:234:16=0.25#0", "2:235:16=-0.5#0", "2:236:16=0.75#0", "2:237:16=-1.0#0",
                                  "2:238:16=1.25#0", "2:239:16=1.50#0", "1:229:1=1.0#0", "1:229:2=1.0#0"}));

    events = Update(device);
    EXPECT_EQ(Count(events, "1:219:2"), 1u);
    EXPECT_EQ(Count(events, "1:219:1"), 0u) << "pressed sets are emptied once sent";
    EXPECT_EQ(events.back(), "1:229:8=0.0#0");

    GameControllerClass::Register(nullptr);
}
// The Linux host's pads as a host reports them.
void Pad(Linux::PadEvent::Type type, int32_t pad, uint8_t control = 0, float value = 0.0f)
{
    Linux::PadEvent event;
    event.m_type = type;
    event.m_pad = pad;
    event.m_control = control;
    event.m_value = value;
    Linux::GamePads::Get().Handle(event);
}

void Attach(int32_t pad, bool sticks, const char* name)
{
    Linux::PadEvent event;
    event.m_type = Linux::PadEvent::Attached;
    event.m_pad = pad;
    event.m_sticksAndTriggers = sticks;
    event.m_name = name;
    Linux::GamePads::Get().Handle(event);
}

void Button(int32_t pad, Linux::PadButton button, bool down)
{
    Pad(down ? Linux::PadEvent::ButtonDown : Linux::PadEvent::ButtonUp, pad, static_cast<uint8_t>(button));
}

void Axis(int32_t pad, Linux::PadAxis axis, float value)
{
    Pad(Linux::PadEvent::AxisMoved, pad, static_cast<uint8_t>(axis), value);
}

// The "pressed", "released" and "down" events of one update (the per-frame "up" of buttons not
// held left out), in the order sent.
std::vector<std::string> Changes(const std::vector<std::string>& events)
{
    std::vector<std::string> out;
    for (const std::string& e : events)
    {
        // Bit 8 is the up event. Axis lines carry 16 before the equals sign and so are kept.
        if (e.find(":8=") == std::string::npos)
            out.push_back(e);
    }
    return out;
}

// The pad list is one object for the whole process, so it is emptied before and after each test.
// Support has to be switched on after Reset, which turns it off.
class LinuxPadsTest : public DevicesTest
{
protected:
    void SetUp() override
    {
        DevicesTest::SetUp();
        Linux::GamePads::Get().Reset();
        Linux::GamePads::Get().SetSupported(true);
    }
    void TearDown() override
    {
        Linux::GamePads::Get().Reset();
        DevicesTest::TearDown();
    }
};

TEST_F(LinuxPadsTest, ButtonsSticksAndPauseOfPadsAttachedAndRemovedWhileRunning)
{
    ASSERT_TRUE(InputDeviceControllerLinux::IsSupported());
    // A pad already plugged in when the device starts is set up at once.
    Attach(7, true, "Stick Pad");
    // The pad ids, 7 above and 9 below, are the host's. Players are numbered by position in the
    // list, so these two play as 0 and 1.
    InputDeviceControllerLinux device;
    device.Init();
    EXPECT_EQ(device.GetDeviceType(), 14u);
    EXPECT_EQ(device.GetMaxControllerCount(), 4u);
    // One plugged in while running is set up at the next update.
    Attach(9, false, "");
    Update(device);
    EXPECT_EQ(device.AttachedControllerCount(), 2u);
    EXPECT_EQ((std::vector<unsigned int>{device.GetControllerProfileType(0), device.GetControllerProfileType(1),
                                         device.GetControllerProfileType(2)}),
              (std::vector<unsigned int>{1, 0, 2}));
    EXPECT_STREQ(device.GetControllerName(0), "Stick Pad");
    EXPECT_STREQ(device.GetControllerName(1), "Unknown");
    EXPECT_TRUE(device.IsControllerAttached(1));
    EXPECT_FALSE(device.IsControllerAttached(2));

    // Between two updates: A goes down and up again, d-pad up goes down, the start button is
    // pressed and the sticks move; the second pad holds B.
    Button(7, Linux::PadButton::A, true);
    Button(7, Linux::PadButton::DPadUp, true);
    Button(7, Linux::PadButton::A, false);
    Button(7, Linux::PadButton::Start, true);
    Button(7, Linux::PadButton::Start, false);
    Axis(7, Linux::PadAxis::LeftX, 0.5f);
    Axis(7, Linux::PadAxis::LeftY, 0.25f);
    Axis(7, Linux::PadAxis::RightTrigger, 2.0f);
    Button(9, Linux::PadButton::B, true);
    std::vector<std::string> events = Update(device);
    EXPECT_EQ(Changes(events),
              (std::vector<std::string>{
                  "1:219:1=1.0#0", "1:223:1=1.0#0", // pressed since the last update
                  "1:223:4=0.0#0",                  // released since the last update
                  "1:219:2=1.0#0",                  // held now
                  // The stick's y is sent pointing down; a trigger stops at 1.
                  "2:234:16=0.50#0", "2:235:16=-0.2#0", "2:236:16=0.00#0", "2:237:16=-0.0#0", "2:238:16=0.00#0",
                  "2:239:16=1.00#0",
                  // The pad without sticks sends buttons only.
                  "1:224:1=1.0#1", "1:224:2=1.0#1",
                  // The start button is the pause button, of whichever pad.
                  "1:229:1=1.0#0", "1:229:2=1.0#0"}));
    // Of the button lines listed above, 4 are the first pad's, 2 the second's and 2 the pause,
    // which makes 8. One held button leaves each pad 13 of its 14 as up.
    EXPECT_EQ(Count(events, "1:") - 8u, 2u * 13u) << "up for every button each pad does not hold";

    events = Update(device);
    EXPECT_EQ(Changes(events), (std::vector<std::string>{"1:219:2=1.0#0", "2:234:16=0.50#0", "2:235:16=-0.2#0",
                                                         "2:236:16=0.00#0", "2:237:16=-0.0#0", "2:238:16=0.00#0",
                                                         "2:239:16=1.00#0", "1:224:2=1.0#1"}));
    EXPECT_EQ(events.back(), "1:229:8=0.0#0") << "no pause without a new press";

    // The first pad goes: the other moves up to player 0 at the next update.
    Pad(Linux::PadEvent::Removed, 7);
    // Pad 9 still holds B while it moves from player 1 to 0. The set-up takes B as already held,
    // so it goes on as down on device 0 without a second press.
    events = Update(device);
    EXPECT_EQ(device.AttachedControllerCount(), 1u);
    EXPECT_EQ(Changes(events), (std::vector<std::string>{"1:224:2=1.0#0"}));

    // One pad unplugged and another plugged in between two updates: the count is unchanged, but
    // the new pad is set up and plays.
    Pad(Linux::PadEvent::Removed, 9);
    Attach(11, false, "Third");
    // This update sets pad 11 up. Without it the press would become part of the set-up's baseline
    // and come out as down alone.
    Update(device);
    Button(11, Linux::PadButton::X, true);
    EXPECT_EQ(Changes(Update(device)), (std::vector<std::string>{"1:225:1=1.0#0", "1:225:2=1.0#0"}));
}

TEST_F(LinuxPadsTest, OnlyFourPadsPlay)
{
    InputDeviceControllerLinux device;
    device.Init();
    for (int32_t pad = 0; pad < 5; ++pad)
        Attach(pad, false, "Pad");
    Update(device);
    // The fifth pad's buttons and start button change nothing.
    Button(4, Linux::PadButton::Y, true);
    Button(4, Linux::PadButton::Start, true);
    Button(3, Linux::PadButton::Y, true);
    // Index 3 is the last that plays: the fifth pad's Y gives no line, and its start button no
    // pause.
    EXPECT_EQ(Changes(Update(device)), (std::vector<std::string>{"1:226:1=1.0#3", "1:226:2=1.0#3"}));
    EXPECT_EQ(device.AttachedControllerCount(), 5u);
    EXPECT_TRUE(device.IsControllerAttached(4));

    // Without pad support the device sends nothing, not even the pause button's "up".
    Linux::GamePads::Get().Reset();
    EXPECT_TRUE(Update(device).empty());
}
} // namespace
