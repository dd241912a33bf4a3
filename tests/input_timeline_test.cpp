// Touches from a timeline file, through the headless host, the application shell, the input
// manager and its devices, to an interface that sees every event first and to action callbacks
// bound from a bindings file on disk. Every event of every frame is checked, in order.

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/string_hash.h"
#include "engine/platform/input_event.h"
#include "engine/platform/input_manager.h"
#include "engine/platform/linux/application.h"
#include "engine/platform/linux/options.h"
#include "engine/platform/touch_input_device.h"
#include "engine/platform/ui_input_hooks.h"
#include "engine/shell/plinth_app_delegate.h"
#include "engine/shell/plinth_game.h"
#include "engine/shell/plinth_host_events.h"
#include "engine/shell/plinth_view_controller.h"
#include "engine/shell/system_manager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

using Lines = std::vector<std::string>;

namespace
{
// One input update: the host frame it ran in, then everything the interface was offered and every
// callback that followed, interleaved in the order they happened.
struct InputUpdate
{
    uint64_t m_frame = 0;
    Lines m_lines;
};

std::vector<InputUpdate> g_updates;
std::map<std::string, int> g_calls;
bool g_bindingsLoaded = false;
int g_gamesDeleted = 0;
// Pointer ids as the touch device published them, read after the update that landed each finger.
unsigned int g_firstFinger = 0;
unsigned int g_secondFinger = 0;
unsigned int g_tap = 0;

const char* const c_actions[] = {"Tap", "Hold", "Mouse", "Slide"};

unsigned int Hash(const char* name)
{
    return StringHash(name, static_cast<int>(std::strlen(name)));
}

std::string Describe(const Plinth::InputEvent* event)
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
    case Plinth::InputEventKind::Button:
        std::snprintf(text, sizeof(text), "B%u %s %g @%u", event->m_button.m_key, bit.c_str(),
                      event->m_button.m_value, event->m_button.m_frameStamp);
        break;
    case Plinth::InputEventKind::Axis:
        std::snprintf(text, sizeof(text), "A%u %s %g %+g @%u", event->m_axis.m_key, bit.c_str(),
                      event->m_axis.m_value, event->m_axis.m_delta, event->m_axis.m_frameStamp);
        break;
    case Plinth::InputEventKind::Pointer:
        std::snprintf(text, sizeof(text), "P%u %s", event->m_pointer.m_pointer.m_pointerId, bit.c_str());
        break;
    default:
        std::snprintf(text, sizeof(text), "kind %u", event->GetKind());
    }
    return text;
}

Lines& Current()
{
    return g_updates.back().m_lines;
}

void UiBegin()
{
    const Plinth::Linux::Application* application = Plinth::Linux::Application::GetShared();
    g_updates.push_back({application != nullptr ? application->GetFrameNumber() : ~0ull, {"begin"}});
}
bool UiHandle(Plinth::InputEvent* event)
{
    Current().push_back(Describe(event));
    return false;
}
void UiEnd()
{
    Current().push_back("end");
}

// Mounts the bundle folder, where the test has put the bindings file, and drives the input manager
// from its update as the game does.
class InputGame : public Plinth::PlinthGame
{
public:
    ~InputGame() override { ++g_gamesDeleted; }

    void CreateFileSystems(const char* bundle, const char*, const char*, const char*) override
    {
        Plinth::FileSystem_Direct* files = new Plinth::FileSystem_Direct();
        files->Initialise(bundle, true);
        FileManager::GetInstance()->AddSystem(files, Hash("base"), 1);
    }
    using Plinth::PlinthGame::CreateFileSystems;

    void SystemInit(int, const char**) override
    {
        // Start-up has handed input to the user-interface manager by now; this stands in for it.
        Plinth::UserInterfaceInputHooks hooks;
        hooks.BeginHandleInput = &UiBegin;
        hooks.HandleInput = &UiHandle;
        hooks.EndHandleInput = &UiEnd;
        Plinth::SetUserInterfaceInputHooks(hooks);
        SystemManager::m_instance.Init();
        Plinth::InputManager* input = Plinth::InputManager::GetInstance();
        input->Init(15);
        g_bindingsLoaded = input->LoadConfigFile("xml/Input.txt");
        for (const char* action : c_actions)
        {
            const std::string name = action;
            auto record = [name](Plinth::InputEvent*)
            {
                ++g_calls[name];
                Current().push_back("-> " + name);
                return true;
            };
            input->RegisterInputCallback(
                Hash(action), Plinth::InputActionMapper::Callback(record, &decltype(record)::operator()));
        }
    }
    void GameInit(int, const char**) override {}

    void Update(float dt) override
    {
        Plinth::InputManager::GetInstance()->Update(dt);
        const Plinth::TouchInputDevice* touch = Plinth::TouchInputDevice::GetInstance();
        const uint64_t frame = Plinth::Linux::Application::GetShared()->GetFrameNumber();
        if (frame == 3)
        {
            g_firstFinger = touch->GetPublishedSlot(15).m_pointerId;
            g_secondFinger = touch->GetPublishedSlot(0).m_pointerId;
        }
        else if (frame == 7)
        {
            g_tap = touch->GetPublishedSlot(1).m_pointerId;
        }
    }

    void End() override
    {
        Plinth::InputManager::GetInstance()->Destroy();
        SystemManager::m_instance.Destroy();
    }
};

std::string MakeTempFolder()
{
    char pattern[] = "/tmp/input-timeline-XXXXXX";
    const char* made = mkdtemp(pattern);
    return made != nullptr ? made : "";
}

void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The per-frame "up" of the touch slots first to last that hold no finger.
Lines Idle(unsigned int first, unsigned int last)
{
    Lines out;
    for (unsigned int slot = first; slot <= last; ++slot)
        out.push_back("B" + std::to_string(137 + slot) + " up 1 @0");
    return out;
}

Lines Join(std::initializer_list<Lines> parts)
{
    Lines out;
    for (const Lines& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

std::string P(unsigned int id, const char* what)
{
    return "P" + std::to_string(id) + " " + what;
}

std::string Stamp(const char* event, unsigned int stamp)
{
    return std::string(event) + " @" + std::to_string(stamp);
}
} // namespace

namespace
{
class RegisterInputGame : public ::testing::Environment
{
public:
    void SetUp() override { Plinth::PlinthGame::SetInstance(new InputGame()); }
};
::testing::Environment* const g_registerInputGame = ::testing::AddGlobalTestEnvironment(new RegisterInputGame);
} // namespace

// Blank and blank-looking lines sit between the bindings: each must bind nothing, or the action
// above it would be bound a second time and its callback run twice per event. One line ends in a
// carriage return and the last has no line end at all.
const char* const c_bindings = "Tap: Touch1, Touch2, Touch16; pressed\r\n"
                               "\n"
                               "Hold: Pointer; down\n"
                               "   \n"
                               "Mouse: MouseButton1; pressed, released\n"
                               "Slide: TouchAxisX16; move";

// Two fingers land together; the first slides while the second lifts; then a tap that goes down
// and up between two updates; then the first finger lifts. Frame 0 only shows the launch image and
// frame 1 starts the game up, so the fingers begin at frame 3.
const char* const c_timeline = "# two fingers\n"
                               "3 touch down 0 0.25 0.5\n"
                               "3 touch down 1 0.75 0.5\n"
                               "4 touch move 0 0.375 0.5\n"
                               "4 touch up 1 0.9 0.9\n"
                               "\n"
                               "# a tap within one frame, then the first finger lifts\n"
                               "7 touch down 2 0.5 0.25\n"
                               "7 touch up 2\n"
                               "9 touch up 0\n";

TEST(InputTimeline, TwoFingersAndATapThroughTheHostReachTheInterfaceFirstAndEachActionOnce)
{
    const std::string root = MakeTempFolder();
    ASSERT_FALSE(root.empty());
    WriteFile(root + "/bundle/xml/Input.txt", c_bindings);
    WriteFile(root + "/timeline.txt", c_timeline);

    Plinth::Linux::Options options;
    options.m_headless = true;
    options.m_frameLimit = 11;
    options.m_frameInterval = 1.0 / 60.0;
    options.m_timelinePath = root + "/timeline.txt";
    options.m_bundlePath = root + "/bundle";
    options.m_documentsPath = root + "/documents";
    options.m_cachesPath = root + "/caches";
    {
        PlinthAppDelegate delegate;
        PlinthViewController controller;
        controller.awakeFromNib();
        PlinthHostEvents events(delegate, controller);
        ASSERT_EQ(Plinth::Linux::RunApplication(options, events), 0);
    }
    Plinth::SetUserInterfaceInputHooks(Plinth::UserInterfaceInputHooks());
    std::filesystem::remove_all(root);

    EXPECT_TRUE(g_bindingsLoaded);
    EXPECT_EQ(g_gamesDeleted, 1);
    EXPECT_EQ(Plinth::TouchInputDevice::GetInstance(), nullptr);

    // The first finger down takes the last slot: the search for a free slot keeps the last free
    // one it passes, starting one slot further for every new touch.
    const unsigned int a = g_firstFinger;
    const unsigned int b = g_secondFinger;
    const unsigned int c = g_tap;
    ASSERT_NE(a, 0u);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, a + 2);

    // The simulated mouse stamps its events with its own update count, one ahead of the frame.
    const auto idleFrame = [](unsigned int stamp) {
        return Join({{"begin"}, Idle(0, 15), {Stamp("B126 up 1", stamp), "end"}});
    };
    // The first finger, held in slot 15 at 0.375, 0.5, after its slide: its pointer event opens the
    // frame, its axes and button follow the other slots'.
    const Lines firstFingerPointer = {P(a, "down"), "-> Hold"};
    const Lines firstFingerHeld = {"A168 move 0.375 +0 @0", "-> Slide", "A184 move 0.5 +0 @0", "B152 down 1 @0"};
    const auto mouseHeld = [](unsigned int stamp)
    {
        return Lines{Stamp("A134 move 0.375 +0", stamp), Stamp("A135 move 0.5 +0", stamp),
                     Stamp("B126 down 1", stamp)};
    };

    // Each frame the touch device reports every pointer event first, slot by slot, and then the
    // slots' axes and buttons, so the interface has decided on each touch before an action hears it.
    std::vector<Lines> expected = {
        // Frames 1 and 2: start-up, no fingers (frame 0 showed the launch image and ran no update).
        idleFrame(1),
        idleFrame(2),
        // Frame 3: both fingers land; slot 0 (the second finger) is reported before slot 15. The
        // mouse takes the newest finger.
        Join({{"begin", P(b, "pressed"), P(b, "down"), "-> Hold", P(a, "pressed"), P(a, "down"), "-> Hold",
               "A153 move 0.75 +0.75 @0", "A169 move 0.5 +0.5 @0", "B137 pressed 1 @0", "-> Tap",
               "B137 down 1 @0"},
              Idle(1, 14),
              {"A168 move 0.25 +0.25 @0", "-> Slide", "A184 move 0.5 +0.5 @0", "B152 pressed 1 @0", "-> Tap",
               "B152 down 1 @0", "A134 move 0.75 +0.75 @3", "A135 move 0.5 +0.5 @3", "B126 pressed 1 @3",
               "-> Mouse", "B126 down 1 @3", "end"}}),
        // Frame 4: the first finger slides, the second lifts, and the mouse lets go with it.
        Join({{"begin", P(b, "released"), P(a, "down"), "-> Hold", "B137 released 1 @0", "B137 up 1 @0"},
              Idle(1, 14),
              {"A168 move 0.375 +0.125 @0", "-> Slide", "A184 move 0.5 +0 @0", "B152 down 1 @0",
               "B126 released 1 @4", "-> Mouse", "B126 up 1 @4", "end"}}),
        // Frame 5: the lifted slot is listed, up, once more; the mouse picks up the remaining finger
        // with deltas from where it last was.
        Join({{"begin"},
              firstFingerPointer,
              {"B137 up 1 @0"},
              Idle(1, 14),
              firstFingerHeld,
              {"A134 move 0.375 -0.375 @5", "A135 move 0.5 +0 @5", "B126 pressed 1 @5", "-> Mouse",
               "B126 down 1 @5", "end"}}),
        // Frame 6: one finger held.
        Join({{"begin"}, firstFingerPointer, Idle(0, 14), firstFingerHeld, mouseHeld(6), {"end"}}),
        // Frame 7: the tap went down and up before this update; it takes slot 1 and is reported
        // down, its deltas measured from the never-used slot's zero position.
        Join({{"begin", P(c, "pressed"), P(c, "down"), "-> Hold"},
              firstFingerPointer,
              {"B137 up 1 @0", "A154 move 0.5 +0.5 @0", "A170 move 0.25 +0.25 @0", "B138 pressed 1 @0", "-> Tap",
               "B138 down 1 @0"},
              Idle(2, 14),
              firstFingerHeld,
              mouseHeld(7),
              {"end"}}),
        // Frame 8: the tap is released one update later.
        Join({{"begin", P(c, "released")},
              firstFingerPointer,
              {"B137 up 1 @0", "B138 released 1 @0", "B138 up 1 @0"},
              Idle(2, 14),
              firstFingerHeld,
              mouseHeld(8),
              {"end"}}),
        // Frame 9: the first finger lifts, and the mouse with it.
        Join({{"begin", P(a, "released")},
              Idle(0, 14),
              {"B152 released 1 @0", "B152 up 1 @0", "B126 released 1 @9", "-> Mouse", "B126 up 1 @9", "end"}}),
        // Frame 10: no fingers.
        idleFrame(10),
    };

    // The controller device updates last: with no pad attached it only reports the pause button
    // up, every frame.
    for (Lines& frameLines : expected)
        frameLines.insert(frameLines.end() - 1, "B229 up 0 @0");

    // One update a frame from frame 1 on.
    ASSERT_EQ(g_updates.size(), expected.size());
    for (size_t update = 0; update < expected.size(); ++update)
    {
        EXPECT_EQ(g_updates[update].m_frame, update + 1);
        EXPECT_EQ(g_updates[update].m_lines, expected[update]) << "frame " << update + 1;
    }
    EXPECT_EQ(g_calls, (std::map<std::string, int>{{"Tap", 3}, {"Hold", 8}, {"Mouse", 4}, {"Slide", 6}}));
}
