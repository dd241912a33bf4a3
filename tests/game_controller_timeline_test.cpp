// Game pads from a timeline file, through the headless host's pad list, the input manager's
// controller device and the bindings of a bindings file on disk, to the game's action callbacks.

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/string_hash.h"
#include "engine/platform/input_device_controller.h"
#include "engine/platform/input_event.h"
#include "engine/platform/input_manager.h"
#include "engine/platform/linux/application.h"
#include "engine/platform/linux/options.h"
#include "engine/shell/plinth_app_delegate.h"
#include "engine/shell/plinth_game.h"
#include "engine/shell/plinth_host_events.h"
#include "engine/shell/plinth_view_controller.h"
#include "engine/shell/system_manager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using Lines = std::vector<std::string>;

namespace
{
// Every callback, as "frame action event".
Lines g_calls;
// Set in SystemInit and checked only after RunApplication has returned, so the result outlives the
// host objects of the run.
unsigned int g_deviceType = 0;
// What the controller device said of its pads at the start of frames 2 and 5.
std::string g_padsAtFrame2;
std::string g_padsAtFrame5;

// Each name is hashed to register its callback, so it must be spelled as in the bindings text
// below.
const char* const c_actions[] = {"Jump", "Steer", "Fire", "Pause"};

unsigned int Hash(const char* name)
{
    return StringHash(name, static_cast<int>(std::strlen(name)));
}

// Turns an event into one comparable line: kind letter and key, event bit, value, then device
// index. A button press of key 223 with value 1 on device 0 becomes "B223 pressed 1 #0".
std::string Describe(const Plinth::InputEvent* event)
{
    static const char* const bits[] = {"pressed", "down", "released", "up", "move"};
    std::string bit = "?";
    for (unsigned int i = 0; i < 5; ++i)
    {
        // The comparison is exact, so an event with no bit or with several bits set keeps the "?"
        // and fails the final comparison. The loop's bound must stay equal to the length of the
        // bits table.
        if (event->GetEventBits() == (1u << i))
            bit = bits[i];
    }
    char text[96];
    if (event->GetKind() == Plinth::InputEventKind::Button)
        std::snprintf(text, sizeof(text), "B%u %s %g #%d", event->m_button.m_key, bit.c_str(),
                      static_cast<double>(event->m_button.m_value), event->m_button.m_deviceIndex);
    else if (event->GetKind() == Plinth::InputEventKind::Axis)
        std::snprintf(text, sizeof(text), "A%u %s %g #%u", event->m_axis.m_key, bit.c_str(),
                      static_cast<double>(event->m_axis.m_value), event->m_axis.m_deviceIndex);
    else
        std::snprintf(text, sizeof(text), "kind %u", event->GetKind());
    // The return builds a std::string from the local buffer, so no pointer to it leaves the
    // function.
    return text;
}

// Joins name and profile type of each attached pad in index order, such as "Stick Pad 1, Button
// Pad 0". With no pad attached the result is empty.
std::string DescribePads(Plinth::InputDeviceController* device)
{
    std::string out;
    for (unsigned int i = 0; i < device->AttachedControllerCount(); ++i)
        out += std::string(out.empty() ? "" : ", ") + device->GetControllerName(i) + " " +
               std::to_string(device->GetControllerProfileType(i));
    return out;
}

// The game under test: it loads the bindings, logs each action callback with its frame number and
// notes the attached pads on two chosen frames.
class PadGame : public Plinth::PlinthGame
{
public:
    // Registers the bundle folder with the file manager, so that SystemInit can load
    // "xml/Input.txt" by its path inside the bundle. The using-declaration below keeps the base
    // class's other overloads visible, which this override would otherwise hide.
    void CreateFileSystems(const char* bundle, const char*, const char*, const char*) override
    {
        Plinth::FileSystem_Direct* files = new Plinth::FileSystem_Direct();
        files->Initialise(bundle, true);
        FileManager::GetInstance()->AddSystem(files, Hash("base"), 1);
    }
    using Plinth::PlinthGame::CreateFileSystems;

    void SystemInit(int, const char**) override
    {
        SystemManager::m_instance.Init();
        Plinth::InputManager* input = Plinth::InputManager::GetInstance();
        input->Init(15);
        EXPECT_TRUE(input->LoadConfigFile("xml/Input.txt"));
        g_deviceType = input->GetControllerDevice()->GetDeviceType();
        for (const char* action : c_actions)
        {
            // The lambda captures this string by value, so every callback carries its own action
            // name.
            const std::string name = action;
            auto record = [name](Plinth::InputEvent* event)
            {
                // Read when the callback runs, not when it is registered, so each line carries the
                // frame on which the action arrived.
                const uint64_t frame = Plinth::Linux::Application::GetShared()->GetFrameNumber();
                g_calls.push_back(std::to_string(frame) + " " + name + " " + Describe(event));
                return true;
            };
            input->RegisterInputCallback(
                Hash(action), Plinth::InputActionMapper::Callback(record, &decltype(record)::operator()));
        }
    }
    void GameInit(int, const char**) override {}

    void Update(float dt) override
    {
        Plinth::InputManager* input = Plinth::InputManager::GetInstance();
        // The cast is unchecked and relies on the controller device being an
        // InputDeviceController.
        auto* device = static_cast<Plinth::InputDeviceController*>(input->GetControllerDevice());
        const uint64_t frame = Plinth::Linux::Application::GetShared()->GetFrameNumber();
        // The pads are noted before input->Update runs for the frame. The second pad, attached by
        // the timeline on frame 4, is therefore expected in the note of frame 5.
        if (frame == 2)
            g_padsAtFrame2 = DescribePads(device);
        else if (frame == 5)
            g_padsAtFrame5 = DescribePads(device);
        input->Update(dt);
    }

    // Takes down in the reverse order of SystemInit: the input manager first, then the system
    // manager.
    void End() override
    {
        Plinth::InputManager::GetInstance()->Destroy();
        SystemManager::m_instance.Destroy();
    }
};

// Googletest runs SetUp before the first test, so the game instance exists by the time
// RunApplication needs one. The framework takes ownership of the registered environment object.
class RegisterPadGame : public ::testing::Environment
{
public:
    void SetUp() override { Plinth::PlinthGame::SetInstance(new PadGame()); }
};
::testing::Environment* const g_registerPadGame = ::testing::AddGlobalTestEnvironment(new RegisterPadGame);

// Creates the missing parent folders first. The temporary stream closes at the end of its
// statement, so the file is complete when the function returns.
void WriteFile(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Jump listens for press and release, Pause for the press alone; that is why letting go of start
// on frame 4 adds no line to the expected calls.
const char* const c_bindings = "Jump: Gamepad_A; pressed, released\n"
                               "Steer: Gamepad_LeftStickY; move\n"
                               "Fire: Gamepad_RightTrigger; move\n"
                               "Pause: Gamepad_Pause; pressed\n";

// Frame 0 shows the launch image and frame 1 starts the game, which finds the first pad already
// plugged in.
const char* const c_timeline = "0 pad attach 0 extended Stick Pad\n"
                               "2 pad down 0 a\n"
                               "2 pad axis 0 lefty 0.5\n"
                               "2 pad axis 0 righttrigger 0.25\n"
                               "3 pad up 0 a\n"
                               "3 pad down 0 start\n"
                               "4 pad up 0 start\n"
                               "4 pad attach 1 gamepad Button Pad\n"
                               "5 pad down 1 a\n"
                               "6 pad remove 0\n"
                               "7 pad up 1 a\n";
} // namespace

TEST(GameControllerTimeline, PadsFromTheTimelineDriveTheBindingsOfTheBindingsFile)
{
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/pad-timeline-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string root = pattern;
    WriteFile(root + "/bundle/xml/Input.txt", c_bindings);
    WriteFile(root + "/timeline.txt", c_timeline);

    Plinth::Linux::Options options;
    options.m_headless = true;
    // Frames count from 0, so nine of them run past the timeline's last entry on frame 7.
    options.m_frameLimit = 9;
    options.m_frameInterval = 1.0 / 60.0;
    options.m_timelinePath = root + "/timeline.txt";
    options.m_bundlePath = root + "/bundle";
    options.m_documentsPath = root + "/documents";
    options.m_cachesPath = root + "/caches";
    {
        // The events object is built from the delegate and the controller, so it is declared last
        // and destroyed first. awakeFromNib is called by hand because no nib is loaded here.
        PlinthAppDelegate delegate;
        PlinthViewController controller;
        controller.awakeFromNib();
        PlinthHostEvents events(delegate, controller);
        ASSERT_EQ(Plinth::Linux::RunApplication(options, events), 0);
    }
    // The checks below read only the globals, so the folder can go before them.
    std::filesystem::remove_all(root);

    EXPECT_EQ(g_deviceType, 14u) << "the headless host's pads get the game-controller device";
    EXPECT_EQ(g_padsAtFrame2, "Stick Pad 1");
    EXPECT_EQ(g_padsAtFrame5, "Stick Pad 1, Button Pad 0");

    // The stick's y is reported pointing down; only the pad with sticks reports them.
    const auto sticks = [](int frame, const char* steer, const char* fire)
    {
        // While the stick pad is attached, both axes report on every frame, changed or not: frames
        // 3 to 5 repeat the values set on frame 2.
        const std::string f = std::to_string(frame);
        return Lines{f + " Steer A235 move " + steer + " #0", f + " Fire A239 move " + fire + " #0"};
    };
    Lines expected;
    const auto add = [&expected](const Lines& lines)
    { expected.insert(expected.end(), lines.begin(), lines.end()); };
    // Negating the resting y of 0 gives negative zero, which %g prints as "-0". In the same way
    // the timeline's 0.5 arrives as -0.5.
    add(sticks(1, "-0", "0"));
    add({"2 Jump B223 pressed 1 #0"});
    add(sticks(2, "-0.5", "0.25"));
    add({"3 Jump B223 released 0 #0"});
    add(sticks(3, "-0.5", "0.25"));
    // Within a frame, a pad's lines follow the order of the bindings: Jump, Steer, Fire, Pause.
    // The release of A therefore stands before the axes on frame 3 and the press of start after
    // them.
    add({"3 Pause B229 pressed 1 #0"});
    add(sticks(4, "-0.5", "0.25"));
    add(sticks(5, "-0.5", "0.25"));
    // The second pad's press follows all of the first pad's lines for the frame, and its index is
    // still 1.
    add({"5 Jump B223 pressed 1 #1"});
    // Frame 6: the first pad is gone and the second moves up to player 0, still holding A, whose
    // release is reported there.
    add({"7 Jump B223 released 0 #0"});
    // Compares the whole list, so an extra, missing or reordered call fails too. No axis lines may
    // follow frame 5, since the remaining pad has no sticks.
    EXPECT_EQ(g_calls, expected);
}
