#include "engine/platform/input_manager.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_memory.h"
#include "engine/core/string_hash.h"
#include "engine/platform/input_device_controller.h"
#include "engine/platform/simulated_mouse_device.h"
#include "engine/platform/touch_input_device.h"
#include "engine/platform/ui_input_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace Plinth;

namespace
{
unsigned int Hash(const char* name)
{
    return StringHash(name, static_cast<int>(std::strlen(name)));
}

// A device that only holds bindings and sends what the test tells it to.
class BindingDevice : public InputDevice
{
public:
    void Init() override {}
    void Update(float) override {}
    unsigned int GetDeviceType() override { return 99; }
};

constexpr unsigned int c_mountId = 0x5eed;

// Mounts a memory file system holding the given files for the life of the fixture and gives the
// input manager one binding device to inspect.
class InputManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_files = new FileSystem_BasicMemFS();
        FileManager::GetInstance()->AddSystem(m_files, c_mountId, 0);
        m_manager = InputManager::GetInstance();
        m_manager->Destroy();
        m_device = new BindingDevice();
        m_manager->AddInputDevice(m_device);
    }

    void TearDown() override
    {
        m_manager->Destroy();
        SetUserInterfaceInputHooks(UserInterfaceInputHooks());
        FileManager::GetInstance()->RemoveSystem(m_files);
    }

    void Write(const char* name, const std::string& text)
    {
        void* buffer = m_files->CreateFile(name, static_cast<int>(text.size()));
        ASSERT_NE(buffer, nullptr);
        std::memcpy(buffer, text.data(), text.size());
    }

    bool Load(const std::string& text)
    {
        Write("xml/Input.txt", text);
        return m_manager->LoadConfigFile("xml/Input.txt");
    }

    // "action key bit" for every list entry of the binding device, in key, bit and list order.
    std::vector<std::string> Bindings(const std::vector<const char*>& actions) const
    {
        std::vector<std::string> out;
        for (const auto& [key, groups] : m_device->GetKeyTable())
        {
            for (unsigned int bit = 0; bit < 16; ++bit)
            {
                for (InputActionMapper* mapper : groups.m_lists[bit])
                {
                    std::string name = "?";
                    for (const char* action : actions)
                    {
                        if (Hash(action) == mapper->GetActionNameHash())
                            name = action;
                    }
                    out.push_back(name + " " + std::to_string(key) + " " + std::to_string(1u << bit));
                }
            }
        }
        return out;
    }

    FileSystem_BasicMemFS* m_files = nullptr;
    InputManager* m_manager = nullptr;
    BindingDevice* m_device = nullptr;
};

using Lines = std::vector<std::string>;

TEST_F(InputManagerTest, BindingsFileGrammar)
{
    struct Case
    {
        const char* what;
        std::string text;
        Lines bindings;
    };
    const std::string longName(300, 'x');
    const Case cases[] = {
        {"a well-formed line",
         "A: Touch1, MouseButton1; pressed, down\n",
         {"A 126 1", "A 126 2", "A 137 1", "A 137 2"}},
        {"no line end and no ';'", "A: Touch1", {}},
        {"last line without line end after its ';'", "A: Touch1; released", {"A 137 4"}},
        {"last line ending before its ';'", "A: Touch1; pressed\nB: Touch2", {"A 137 1"}},
        {"names in any case, blanks anywhere", "A: tOuCh 1 ;\tPRES sed\n", {"A 137 1"}},
        {"carriage returns and high bytes are dropped", "A: Touch1; pressed\xc3\r\n", {"A 137 1"}},
        {"unknown event names add nothing", "A: Touch1; pushed\n", {}},
        {"an unknown key binds code 0", "A: Nothing; up\n", {"A 0 8"}},
        {"every key code of the table",
         "A: MouseAxisZ, TouchAxisY16, AccelAxisZ, Gamepad_RightTrigger, Pointer; move\n",
         {"A 136 16", "A 184 16", "A 187 16", "A 239 16", "A 240 16"}},
        {"overlong names are cut, not run into the next byte",
         "A: " + longName + "; pressed\n" + longName + ": Touch1; down\n",
         {"A 0 1", "? 137 2"}},
        // A line without a name of its own must not bind the line before it again.
        {"blank and name-less lines",
         "A: Touch1; pressed\n\n  \nTouch2; released\n; down\n,up\nB: Touch3; up\n",
         {"A 137 1", "B 139 8"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_device->ClearActions(0);
        EXPECT_TRUE(Load(c.text));
        Lines bound = Bindings({"A", "B"});
        // Key table entries stay after clearing; only the lists matter.
        EXPECT_EQ(bound, c.bindings);
    }
}

TEST_F(InputManagerTest, MissingFileBindsNothing)
{
    EXPECT_FALSE(m_manager->LoadConfigFile("xml/Absent.txt"));
    EXPECT_FALSE(m_manager->LoadConfigFile(nullptr));
    EXPECT_TRUE(m_device->GetMappers().empty());
}

TEST_F(InputManagerTest, OneMapperPerActionSharedByEveryDevice)
{
    BindingDevice* second = new BindingDevice();
    m_manager->AddInputDevice(second);
    ASSERT_TRUE(Load("A: Touch1; pressed\nA: Touch2; released\n"
                     "Many: Touch1, Touch2, Touch3, Touch4, Touch5, Touch6, Touch7, Touch8, Touch9, Touch10, "
                     "Touch11, Touch12, Touch13, Touch14, Touch15, Touch16; down\n"));
    EXPECT_EQ(Bindings({"A"}).size(), 2u + 16u);

    ASSERT_EQ(m_device->GetMappers().count(Hash("A")), 1u);
    InputActionMapper* a = m_device->GetMappers().at(Hash("A")).GetPtr();
    EXPECT_EQ(second->GetMappers().at(Hash("A")).GetPtr(), a);
    EXPECT_EQ(m_device->GetKeyTable().at(137).m_lists[0], std::vector<InputActionMapper*>{a});
    EXPECT_EQ(m_device->GetKeyTable().at(138).m_lists[2], std::vector<InputActionMapper*>{a});

    // The second line's mapper gave its parent to the held one: the file's hash twice, gone at once.
    const unsigned int file = Hash("xml/Input.txt");
    // The first line's mapper, then one more copy from each of the two devices that merged the
    // second line's mapper into it.
    EXPECT_EQ(a->GetParentHashes(), (std::vector<unsigned int>{file, file, file}));
    // A mapper bound to further keys gains no parents.
    InputActionMapper* many = m_device->GetMappers().at(Hash("Many")).GetPtr();
    EXPECT_EQ(many->GetParentHashes(), std::vector<unsigned int>{file});

    // One registration reaches every device's binding.
    int calls = 0;
    auto count = [&calls](InputEvent*)
    {
        ++calls;
        return true;
    };
    m_manager->RegisterInputCallback(Hash("A"),
                                     InputActionMapper::Callback(count, &decltype(count)::operator()));
    m_device->ButtonPressed(137, InputEventBits::Pressed, 1.0f, 0, 0);
    second->ButtonPressed(138, InputEventBits::Released, 1.0f, 0, 0);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(a->RemoveParentHash(file));
}

TEST_F(InputManagerTest, DispatchOrderAndRepeatedBindings)
{
    std::vector<std::string> calls;
    auto recorder = [&calls](const char* name)
    {
        return [&calls, name](InputEvent* event)
        {
            calls.push_back(std::string(name) + ":" + std::to_string(event->GetEventBits()));
            return true;
        };
    };
    auto first = recorder("first");
    auto second = recorder("second");
    SmartPtr<InputActionMapper> a(
        new InputActionMapper(InputActionMapper::Callback(first, &decltype(first)::operator()), 1, 7));
    SmartPtr<InputActionMapper> b(new InputActionMapper(InputActionMapper::Callback(), 2, 7));
    m_manager->AddActionMapper({137}, InputEventBits::Down | InputEventBits::Pressed, a.GetPtr());
    m_manager->AddActionMapper({137}, InputEventBits::Pressed, b.GetPtr());
    m_manager->AddActionMapper({137}, InputEventBits::Pressed, a.GetPtr());
    b->SetCallback(InputActionMapper::Callback(second, &decltype(second)::operator()));

    // An event carries one bit; bits are walked in ascending order, lists in binding order, and the
    // callbacks' answers do not stop the walk.
    InputEvent event;
    event.m_type = (InputEventKind::Button << 16) | InputEventBits::Pressed | InputEventBits::Down;
    event.m_button = {0, 137, 1.0f, 0};
    m_device->CheckActions(&event);
    EXPECT_EQ(calls, (Lines{"first:3", "second:3", "first:3", "first:3"}));

    // An axis event is keyed by its stored code, a pointer event by the pointer key.
    calls.clear();
    m_manager->AddActionMapper({InputKey::TouchAxisX1, InputKey::Pointer}, InputEventBits::Move, b.GetPtr());
    m_device->AxisEvent(InputKey::TouchAxisX1, InputEventBits::Move, 0.5f, 0.1f, 0, 0);
    m_device->PointerEvent(PointerStatePtr{nullptr, 3}, InputEventBits::Move, 0);
    m_device->ButtonPressed(InputKey::TouchAxisX1, InputEventBits::Up, 1.0f, 0, 0);
    EXPECT_EQ(calls, (Lines{"second:16", "second:16"}));
}

TEST_F(InputManagerTest, ClearingByParent)
{
    SmartPtr<InputActionMapper> shared(new InputActionMapper(InputActionMapper::Callback(), 1, 10));
    SmartPtr<InputActionMapper> alone(new InputActionMapper(InputActionMapper::Callback(), 2, 10));
    m_manager->AddActionMapper({137}, InputEventBits::Pressed, shared.GetPtr());
    m_manager->AddActionMapper({138}, InputEventBits::Pressed, alone.GetPtr());
    // A second owner joins through a mapper of the same name.
    m_manager->AddActionMapper(
        {139}, InputEventBits::Up,
        SmartPtr<InputActionMapper>(new InputActionMapper(InputActionMapper::Callback(), 1, 20)).GetPtr());

    m_device->ClearActions(10);
    ASSERT_EQ(m_device->GetMappers().size(), 1u);
    EXPECT_EQ(m_device->GetMappers().begin()->second.GetPtr(), shared.GetPtr());
    EXPECT_EQ(shared->GetParentHashes(), std::vector<unsigned int>{20});
    EXPECT_TRUE(m_device->GetKeyTable().at(138).m_lists[0].empty());
    EXPECT_EQ(m_device->GetKeyTable().at(139).m_lists[3].size(), 1u);

    m_device->ClearActions(0);
    EXPECT_TRUE(m_device->GetMappers().empty());
    EXPECT_TRUE(m_device->GetKeyTable().at(137).m_lists[0].empty());
    EXPECT_EQ(shared->GetRefCount(), 1u);
}

TEST_F(InputManagerTest, CallbacksMayRebindDuringDispatch)
{
    ASSERT_TRUE(Load("A: Touch1; pressed\nB: Touch1; pressed\n"));
    int bCalls = 0;
    InputManager* manager = m_manager;
    BindingDevice* device = m_device;
    // Clearing every binding (the running mapper included) and loading a file from inside a callback
    // neither frees what is being called nor waits for the update it runs in.
    auto clearAll = [device, manager](InputEvent*)
    {
        device->ClearActions(0);
        EXPECT_TRUE(manager->LoadConfigFile("xml/Input.txt"));
        return true;
    };
    auto countB = [&bCalls](InputEvent*)
    {
        ++bCalls;
        return true;
    };
    m_manager->RegisterInputCallback(Hash("A"),
                                     InputActionMapper::Callback(clearAll, &decltype(clearAll)::operator()));
    m_manager->RegisterInputCallback(Hash("B"),
                                     InputActionMapper::Callback(countB, &decltype(countB)::operator()));

    struct Sender : public InputDevice
    {
        void Init() override {}
        void Update(float) override { ButtonPressed(137, InputEventBits::Pressed, 1.0f, 0, 0); }
        unsigned int GetDeviceType() override { return 98; }
    };
    // The binding device itself sends during the manager's update.
    Sender* sender = new Sender();
    m_manager->AddInputDevice(sender);
    ASSERT_TRUE(m_manager->LoadConfigFile("xml/Input.txt"));
    m_manager->RegisterInputCallback(Hash("A"),
                                     InputActionMapper::Callback(clearAll, &decltype(clearAll)::operator()));
    m_manager->Update(1.0f / 60.0f);
    // The reloaded bindings have no callbacks yet; nothing else ran, nothing crashed.
    EXPECT_EQ(bCalls, 0);
    EXPECT_EQ(sender->GetMappers().size(), 2u);
}

// --- The whole path: touches fed as the view controller feeds them, bindings from a file. ---

struct Recorded
{
    std::vector<std::string> ui;      // every event the interface was offered, and the brackets
    std::vector<std::string> actions; // every callback run, with the event it received
    bool consumePointers = false;
};
Recorded* s_recorded = nullptr;

std::string Describe(const InputEvent* event)
{
    static const char* const bits[] = {"pressed", "down", "released", "up", "move"};
    std::string bit = "?";
    for (unsigned int i = 0; i < 5; ++i)
    {
        if (event->GetEventBits() == (1u << i))
            bit = bits[i];
    }
    char text[96];
    switch (event->GetKind())
    {
    case InputEventKind::Button:
        std::snprintf(text, sizeof(text), "B%u %s %g @%u", event->m_button.m_key, bit.c_str(),
                      event->m_button.m_value, event->m_button.m_frameStamp);
        break;
    case InputEventKind::Axis:
        std::snprintf(text, sizeof(text), "A%u %s %g %+g @%u", event->m_axis.m_key, bit.c_str(),
                      event->m_axis.m_value, event->m_axis.m_delta, event->m_axis.m_frameStamp);
        break;
    case InputEventKind::Pointer:
        std::snprintf(text, sizeof(text), "P%u %s", event->m_pointer.m_pointer.m_pointerId, bit.c_str());
        break;
    default:
        std::snprintf(text, sizeof(text), "kind %u", event->GetKind());
    }
    return text;
}

void UiBegin()
{
    s_recorded->ui.push_back("begin");
}
bool UiHandle(InputEvent* event)
{
    s_recorded->ui.push_back(Describe(event));
    return s_recorded->consumePointers && event->GetKind() == InputEventKind::Pointer;
}
void UiEnd()
{
    s_recorded->ui.push_back("end");
}

class InputTimelineTest : public InputManagerTest
{
protected:
    void SetUp() override
    {
        InputManagerTest::SetUp();
        m_manager->Destroy();
        m_manager->Init(15);
        TouchInputDevice::_SetRotatingStartSlot(0);
        s_recorded = &m_recorded;
        UserInterfaceInputHooks hooks;
        hooks.BeginHandleInput = &UiBegin;
        hooks.HandleInput = &UiHandle;
        hooks.EndHandleInput = &UiEnd;
        SetUserInterfaceInputHooks(hooks);
    }
    void TearDown() override
    {
        InputManagerTest::TearDown();
        s_recorded = nullptr;
    }

    void Register(const char* action)
    {
        const std::string name = action;
        auto record = [this, name](InputEvent* event)
        {
            m_recorded.actions.push_back(std::string(name) + " <- " + Describe(event));
            return true;
        };
        m_manager->RegisterInputCallback(Hash(action),
                                         InputActionMapper::Callback(record, &decltype(record)::operator()));
    }

    Lines Frame()
    {
        m_recorded.ui.clear();
        m_recorded.actions.clear();
        m_manager->Update(1.0f / 60.0f);
        return m_recorded.ui;
    }

    // The per-frame "up" of the slots between first and last that no finger holds.
    static Lines Idle(unsigned int first, unsigned int last)
    {
        Lines out;
        for (unsigned int slot = first; slot <= last; ++slot)
            out.push_back("B" + std::to_string(137 + slot) + " up 1 @0");
        return out;
    }

    static Lines Join(std::initializer_list<Lines> parts)
    {
        Lines out;
        for (const Lines& part : parts)
            out.insert(out.end(), part.begin(), part.end());
        return out;
    }

    std::string P(unsigned int id, const char* what) const { return "P" + std::to_string(id) + " " + what; }

    Recorded m_recorded;
};
} // namespace

const char* const c_timelineBindings = "Tap: Touch1, Touch16; pressed\n"
                                       "Hold: Pointer; down\n"
                                       "Mouse: MouseButton1; pressed, released\n"
                                       "Slide: TouchAxisX16; move\n";

TEST_F(InputTimelineTest, TwoFingers)
{
    ASSERT_TRUE(Load(c_timelineBindings));
    for (const char* action : {"Tap", "Hold", "Mouse", "Slide"})
        Register(action);
    TouchInputDevice* touch = TouchInputDevice::GetInstance();
    ASSERT_NE(touch, nullptr);
    ASSERT_EQ(m_manager->GetPointerDevices().size(), 1u);
    EXPECT_EQ(m_manager->GetPointerDevices()[0], touch);

    // Frame 1: two fingers land. The search for a free slot keeps the last free one it passes and
    // starts one slot further each time, so the first finger takes slot 15 and the second slot 0.
    touch->TouchEventRecieved(1001, true, 0.25f, 0.5f, 0.0f);
    touch->TouchEventRecieved(1002, true, 0.75f, 0.5f, 0.0f);
    Lines frame = Frame();
    const unsigned int a = touch->GetPublishedSlot(15).m_pointerId;
    const unsigned int b = touch->GetPublishedSlot(0).m_pointerId;
    ASSERT_NE(a, 0u);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(touch->ActivePointerCount(), 2u);
    // Every pointer event of the frame comes before the axes and buttons, so the user interface
    // decides on a touch before any game action hears of it.
    EXPECT_EQ(frame, Join({{"begin", P(b, "pressed"), P(b, "down"), P(a, "pressed"), P(a, "down"),
                            "A153 move 0.75 +0.75 @0", "A169 move 0.5 +0.5 @0", "B137 pressed 1 @0",
                            "B137 down 1 @0"},
                           Idle(1, 14),
                           {"A168 move 0.25 +0.25 @0", "A184 move 0.5 +0.5 @0", "B152 pressed 1 @0",
                            "B152 down 1 @0",
                            // The simulated mouse takes the newest finger.
                            "A134 move 0.75 +0.75 @1", "A135 move 0.5 +0.5 @1", "B126 pressed 1 @1",
                            "B126 down 1 @1", "end"}}));
    EXPECT_EQ(m_recorded.actions, (Lines{"Hold <- " + P(b, "down"), "Hold <- " + P(a, "down"),
                                         "Tap <- B137 pressed 1 @0", "Slide <- A168 move 0.25 +0.25 @0",
                                         "Tap <- B152 pressed 1 @0", "Mouse <- B126 pressed 1 @1"}));

    // Frame 2: the first finger slides, the second lifts; the mouse lets go with it.
    touch->TouchEventRecieved(1001, true, 0.375f, 0.5f, 0.0f);
    touch->TouchEventRecieved(1002, false, 0.9f, 0.9f, 0.0f);
    frame = Frame();
    EXPECT_EQ(frame, Join({{"begin", P(b, "released"), P(a, "down"), "B137 released 1 @0", "B137 up 1 @0"},
                           Idle(1, 14),
                           {"A168 move 0.375 +0.125 @0", "A184 move 0.5 +0 @0", "B152 down 1 @0",
                            "B126 released 1 @2", "B126 up 1 @2", "end"}}));
    EXPECT_EQ(m_recorded.actions, (Lines{"Hold <- " + P(a, "down"), "Slide <- A168 move 0.375 +0.125 @0",
                                         "Mouse <- B126 released 1 @2"}));

    // Frame 3: the lifted slot is still listed, up, for this one update; the mouse picks up the
    // remaining finger, its deltas measured from where it last was.
    frame = Frame();
    EXPECT_EQ(touch->ActivePointerCount(), 2u);
    EXPECT_EQ(frame, Join({{"begin", P(a, "down"), "B137 up 1 @0"},
                           Idle(1, 14),
                           {"A168 move 0.375 +0 @0", "A184 move 0.5 +0 @0", "B152 down 1 @0",
                            "A134 move 0.375 -0.375 @3", "A135 move 0.5 +0 @3", "B126 pressed 1 @3",
                            "B126 down 1 @3", "end"}}));
    EXPECT_EQ(m_recorded.actions, (Lines{"Hold <- " + P(a, "down"), "Slide <- A168 move 0.375 +0 @0",
                                         "Mouse <- B126 pressed 1 @3"}));

    Frame();
    EXPECT_EQ(touch->ActivePointerCount(), 1u);
    EXPECT_EQ(touch->GetPublishedSlot(0).m_pointerId, 0u);
}

TEST_F(InputTimelineTest, ConsumedEventsReachNoMapper)
{
    ASSERT_TRUE(Load(c_timelineBindings));
    for (const char* action : {"Tap", "Hold", "Mouse", "Slide"})
        Register(action);
    m_recorded.consumePointers = true;
    TouchInputDevice::GetInstance()->TouchEventRecieved(7, true, 0.5f, 0.25f, 0.0f);
    const Lines frame = Frame();
    EXPECT_EQ(frame.size(), 2u + 6u + 15u + 4u);
    EXPECT_EQ(m_recorded.actions, (Lines{"Slide <- A168 move 0.5 +0.5 @0", "Tap <- B152 pressed 1 @0",
                                         "Mouse <- B126 pressed 1 @1"}));
}

TEST_F(InputTimelineTest, TouchWithinOneFrameStillPressesAndReleases)
{
    ASSERT_TRUE(Load(c_timelineBindings));
    for (const char* action : {"Tap", "Hold", "Mouse"})
        Register(action);
    TouchInputDevice* touch = TouchInputDevice::GetInstance();
    touch->TouchEventRecieved(42, true, 0.5f, 0.5f, 0.0f);
    touch->TouchEventRecieved(42, true, 0.625f, 0.5f, 0.0f);
    touch->TouchEventRecieved(42, false, 0.0f, 0.0f, 0.0f);
    Frame();
    const unsigned int id = touch->GetPublishedSlot(15).m_pointerId;
    EXPECT_EQ(m_recorded.actions,
              (Lines{"Hold <- " + P(id, "down"), "Tap <- B152 pressed 1 @0", "Mouse <- B126 pressed 1 @1"}));
    const Lines frame = Frame();
    EXPECT_EQ(frame, Join({{"begin", P(id, "released")},
                           Idle(0, 14),
                           {"B152 released 1 @0", "B152 up 1 @0", "B126 released 1 @2", "B126 up 1 @2", "end"}}));
    EXPECT_EQ(m_recorded.actions, (Lines{"Mouse <- B126 released 1 @2"}));
    Frame();
    Frame();
    EXPECT_EQ(touch->ActivePointerCount(), 0u);
}

TEST_F(InputTimelineTest, InitBuildsTheDevicesInUpdateOrder)
{
    const std::vector<InputDevice*>& devices = m_manager->GetDevices();
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0], TouchInputDevice::GetInstance());
    EXPECT_EQ(devices[0]->GetDeviceType(), 13u);
    EXPECT_EQ(devices[1]->GetDeviceType(), 8u);
    EXPECT_EQ(devices[2], m_manager->GetControllerDevice());
    const InputManager::PointerRange& range = m_manager->GetPointerRange();
    EXPECT_EQ((std::vector<float>{range.m_minX, range.m_minY, range.m_maxX, range.m_maxY}),
              (std::vector<float>{0.0f, 0.0f, 1.0f, 1.0f}));
    m_manager->Destroy();
    EXPECT_EQ(TouchInputDevice::GetInstance(), nullptr);
    EXPECT_TRUE(m_manager->GetPointerDevices().empty());
    // A frame without devices still brackets the interface's input handling.
    Frame();
    EXPECT_EQ(m_recorded.ui, (Lines{"begin", "end"}));
}

// The content pack's bindings name every action the game's touch slots register.
TEST_F(InputManagerTest, ShippedBindingsCoverTheGameActions)
{
    std::string path = __FILE__;
    path = path.substr(0, path.rfind("engine/platform/")) + "content/xml/Input.txt";
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_TRUE(Load(text.str()));

    const auto& mappers = m_device->GetMappers();
    const auto& keys = m_device->GetKeyTable();
    auto boundTo = [&](const char* action, unsigned int key, unsigned int bit)
    {
        auto entry = keys.find(key);
        if (entry == keys.end() || mappers.count(Hash(action)) == 0)
            return false;
        const auto& list = entry->second.m_lists[__builtin_ctz(bit)];
        return std::find(list.begin(), list.end(), mappers.at(Hash(action)).GetPtr()) != list.end();
    };
    EXPECT_TRUE(boundTo("OneTouchPressed", InputKey::Touch1, InputEventBits::Pressed));
    EXPECT_TRUE(boundTo("OneTouchMove", InputKey::TouchAxisX1, InputEventBits::Move));
    EXPECT_TRUE(mappers.count(Hash("RegressMenu")));
    EXPECT_TRUE(boundTo("Jump", InputKey::Touch1, InputEventBits::Pressed));
    EXPECT_TRUE(boundTo("Pause", InputKey::Gamepad_Pause, InputEventBits::Pressed));
    for (unsigned int n = 0; n < 16; ++n)
    {
        char down[32];
        char moveX[32];
        char moveY[32];
        std::snprintf(down, sizeof(down), "TouchDown_%u", n);
        std::snprintf(moveX, sizeof(moveX), "TouchMove_X%u", n);
        std::snprintf(moveY, sizeof(moveY), "TouchMove_Y%u", n);
        EXPECT_TRUE(boundTo(down, InputKey::Touch1 + n, InputEventBits::Pressed)) << down;
        EXPECT_TRUE(boundTo(down, InputKey::Touch1 + n, InputEventBits::Released)) << down;
        EXPECT_TRUE(boundTo(moveX, InputKey::TouchAxisX1 + n, InputEventBits::Move)) << moveX;
        EXPECT_TRUE(boundTo(moveY, InputKey::TouchAxisY1 + n, InputEventBits::Move)) << moveY;
    }
    // Every key of every line is a known one.
    EXPECT_EQ(keys.count(0), 0u);
}
