// The program's game object run in this process through the shell and the headless host, over the
// built content, with a timeline: a touch on empty space reaches the game's action mappers, a touch
// on the menu's first button reaches them in no frame, its press frame included, its script's
// "PlaySound click" starts the click through the interface's sounds on the sound manager, and the
// button leads to the second screen; and the steady update of the menu, and of the second screen
// with its lazily loaded panel in place, allocates nothing.

#include "engine/audio/plinth_sound.h"
#include "engine/core/string_hash.h"
#include "engine/platform/input_manager.h"
#include "engine/platform/linux/application.h"
#include "engine/platform/linux/heap_counter.h"
#include "engine/shell/run_game.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/component_lazy_loader.h"
#include "game/grave_runner_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace
{
using Plinth::AsciiString;

struct Seen
{
    std::set<uint64_t> pressFrames;
    std::set<uint64_t> moveFrames;
    std::set<uint64_t> clickFrames;
    int64_t secondScreenFrame = -1;
    // The interface's own update in the menu's steady frames: heap allocations and milliseconds.
    std::vector<uint64_t> steadyAllocations;
    std::vector<double> steadyMilliseconds;
    // The same on the second screen once its panel is in.
    std::vector<uint64_t> secondSteadyAllocations;
    bool panelLoaded = false;
};
// Frames after the second screen shows: its panel has arrived and finished its entry, and no new
// phase falls inside.
constexpr int64_t c_secondSteadyFrom = 40;
constexpr int64_t c_secondSteadyTo = 48;
// After the menu's "In" animation and before the touches: only its modifiers and the title's
// colour, which the game publishes every frame, move.
constexpr uint64_t c_steadyFrom = 40;
constexpr uint64_t c_steadyTo = 48;
Seen g_seen;

uint64_t Frame()
{
    const Plinth::Linux::Application* application = Plinth::Linux::Application::GetShared();
    return application != nullptr ? application->GetFrameNumber() : ~0ull;
}

void Listen(const char* action, bool (*callback)(Plinth::InputEvent*))
{
    Plinth::InputManager::GetInstance()->RegisterInputCallback(
        StringHash(action, static_cast<unsigned int>(std::strlen(action))), Plinth::InputActionMapper::Callback(callback));
}

// The program's game, watched from the outside after each of its updates.
class WatchedGame : public GraveRunnerGame
{
public:
    void GameInit(int argc, const char** argv) override
    {
        GraveRunnerGame::GameInit(argc, argv);
        Listen("OneTouchPressed", [](Plinth::InputEvent*) {
            g_seen.pressFrames.insert(Frame());
            return false;
        });
        Listen("OneTouchMove", [](Plinth::InputEvent*) {
            g_seen.moveFrames.insert(Frame());
            return false;
        });
    }
    void Update(float dt) override
    {
        Plinth::UserInterfaceManager* ui = Plinth::UserInterfaceManager::GetCurrent();
        const uint64_t frame = Frame();
        if (ui != nullptr && frame >= c_steadyFrom && frame < c_steadyTo)
        {
            // The interface updates once a frame: measured here, the game's own call then passes.
            const uint64_t before = Plinth::Linux::GetHeapAllocationCount();
            const auto start = std::chrono::steady_clock::now();
            ui->Update(m_fixedStep);
            const auto end = std::chrono::steady_clock::now();
            g_seen.steadyAllocations.push_back(Plinth::Linux::GetHeapAllocationCount() - before);
            g_seen.steadyMilliseconds.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
        const int64_t sinceSecond = g_seen.secondScreenFrame < 0 ? -1 : static_cast<int64_t>(frame) - g_seen.secondScreenFrame;
        if (ui != nullptr && sinceSecond >= c_secondSteadyFrom && sinceSecond < c_secondSteadyTo)
        {
            Plinth::ComponentScreen* second = ui->GetLoadedScreen(AsciiString("DemoSecond"));
            auto* loader = second != nullptr ? Plinth::Component::TryCast<Plinth::ComponentLazyLoader>(
                                                   second->FindChildComponent(AsciiString("panelLoader")))
                                             : nullptr;
            g_seen.panelLoaded = loader != nullptr && loader->GetState() == Plinth::ComponentLazyLoader::Loaded;
            const uint64_t before = Plinth::Linux::GetHeapAllocationCount();
            ui->Update(m_fixedStep);
            g_seen.secondSteadyAllocations.push_back(Plinth::Linux::GetHeapAllocationCount() - before);
        }
        GraveRunnerGame::Update(dt);
        ui = Plinth::UserInterfaceManager::GetCurrent();
        if (ui == nullptr)
            return;
        for (const auto& handle : ui->GetSoundHandles())
        {
            if (handle.first.Equals(AsciiString("click")) && handle.second != nullptr && handle.second->IsPlaying())
                g_seen.clickFrames.insert(Frame());
        }
        Plinth::ComponentScreen* second = ui->GetLoadedScreen(AsciiString("DemoSecond"));
        if (g_seen.secondScreenFrame < 0 && second != nullptr && second->IsEnabled())
            g_seen.secondScreenFrame = static_cast<int64_t>(Frame());
    }
};

TEST(UiDemoRun, TouchesReachTheGameOrTheButtonAndTheButtonsClickPlays)
{
    // No sound device is needed, whatever the machine has.
    setenv("ALSOFT_DRIVERS", "null", 1);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("grave_runner_ui_demo_run_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    {
        std::ofstream timeline(folder / "timeline.txt");
        timeline << "50 touch down 0 0.05 0.5\n52 touch up 0\n";
        timeline << "70 touch down 0 0.5 0.34\n71 touch move 0 0.51 0.34\n72 touch up 0\n";
    }
    std::vector<std::string> arguments = {"grave-runner", "--headless", "--frames", "160", "--frame-interval", "0.016666",
                                          "--timeline", (folder / "timeline.txt").string(), "--bundle",
                                          GRAVE_RUNNER_CONTENT_DIR, "--documents", (folder / "documents").string(),
                                          "--caches", (folder / "caches").string()};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The interface's demonstration is a developer option of the program.
    SetDemonstration(Demonstration::UserInterface);
    ASSERT_EQ(Plinth::RunGame(new WatchedGame(), static_cast<int>(arguments.size()), argv.data()), 0);
    std::filesystem::remove_all(folder);

    // The touch on empty space reached the game's action mappers in its own frame; the button's
    // touch (the button holds input and blocks it from the game through its style) reached them in
    // no frame, its press frame included.
    struct Touch
    {
        const char* name;
        uint64_t down;
        uint64_t up;
        bool reachesGame;
    };
    const Touch touches[] = {{"empty space", 50, 52, true}, {"styled button", 70, 72, false}};
    for (const Touch& touch : touches)
    {
        SCOPED_TRACE(touch.name);
        EXPECT_EQ(g_seen.pressFrames.count(touch.down), touch.reachesGame ? 1u : 0u);
        if (touch.reachesGame)
            continue;
        for (uint64_t frame = touch.down; frame <= touch.up; ++frame)
        {
            EXPECT_EQ(g_seen.pressFrames.count(frame), 0u) << frame;
            EXPECT_EQ(g_seen.moveFrames.count(frame), 0u) << frame;
        }
    }
    // The press's script started the click at once, and the button's animation then led on.
    ASSERT_FALSE(g_seen.clickFrames.empty());
    EXPECT_EQ(*g_seen.clickFrames.begin(), 70u);
    EXPECT_GT(g_seen.secondScreenFrame, 70);
    EXPECT_LT(g_seen.secondScreenFrame, 100);

    // The menu's steady update allocates nothing and stays far inside its millisecond. (The counter
    // counts in this program: the run allocated.)
    EXPECT_GT(Plinth::Linux::GetHeapAllocationCount(), 1000u);
    ASSERT_EQ(g_seen.steadyAllocations.size(), c_steadyTo - c_steadyFrom);
    for (size_t i = 0; i < g_seen.steadyAllocations.size(); ++i)
        EXPECT_EQ(g_seen.steadyAllocations[i], 0u) << "frame " << c_steadyFrom + i;
    // So does the second screen's, its panel loaded.
    EXPECT_TRUE(g_seen.panelLoaded);
    ASSERT_EQ(g_seen.secondSteadyAllocations.size(), static_cast<size_t>(c_secondSteadyTo - c_secondSteadyFrom));
    for (size_t i = 0; i < g_seen.secondSteadyAllocations.size(); ++i)
        EXPECT_EQ(g_seen.secondSteadyAllocations[i], 0u) << "frame " << c_secondSteadyFrom + i << " after the second screen";
    std::vector<double> times = g_seen.steadyMilliseconds;
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    std::printf("the interface's steady update: median %.3f ms, worst %.3f ms\n", median, times.back());
    EXPECT_LT(median, 1.0);
}
} // namespace
