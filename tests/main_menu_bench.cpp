// The built program headless on its road, as the player meets it: the wall time from the program's
// start to the first frame the menu draws after the splash cards (loading and the splash included,
// on the fixed frame clock, so the frames follow each other without waiting), and the cost of the
// menu's steady frames once the title has been tapped away (the lab scene and the menu's screens),
// alone and with the store open over the play screen, read from the program's own frame
// statistics: CPU time of the update and draw halves, and heap allocations on the game's thread
// (the driver's counted apart and left out).
//
// The targets: start-up within 1 s of wall time, a menu frame within 4 ms of CPU, no allocation in a
// steady menu frame. The rows report them as counters; the machine decides whether they are met.

#include "tests/run_program.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// The host frame the title is tapped on (the splash has ended by frame 190), and how long the menu
// is left to settle (its screens sliding in) before its frames count as steady.
constexpr int c_titleTap = 250;
constexpr int c_settleFrames = 120;
constexpr int c_steadyFrames = 900;

const char c_menuShown[] = "grave-runner: the menu's first frame drawn at game frame ";

fs::path FreshFolder(const char* name)
{
    static int s_count = 0;
    const fs::path folder =
        fs::temp_directory_path() / (std::string(name) + "_" + std::to_string(getpid()) + "_" + std::to_string(++s_count));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// The program with its standard error (and output) on a pipe; the child's id, or -1.
pid_t StartWithPipe(const std::vector<std::string>& arguments, int& readEnd)
{
    int ends[2];
    if (pipe(ends) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0)
    {
        setenv("ALSOFT_DRIVERS", "null", 0);
        dup2(ends[1], 1);
        dup2(ends[1], 2);
        close(ends[0]);
        close(ends[1]);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(ends[1]);
    readEnd = ends[0];
    return child;
}

// Reads the pipe line by line until a line starts with `prefix`; false when the pipe ended first.
bool ReadUntil(int readEnd, const char* prefix, std::string& found)
{
    std::string pending;
    char buffer[4096];
    for (;;)
    {
        size_t newline = 0;
        while ((newline = pending.find('\n')) != std::string::npos)
        {
            const std::string line = pending.substr(0, newline);
            pending.erase(0, newline + 1);
            if (line.rfind(prefix, 0) == 0)
            {
                found = line;
                return true;
            }
        }
        const ssize_t got = read(readEnd, buffer, sizeof(buffer));
        if (got <= 0)
            return false;
        pending.append(buffer, static_cast<size_t>(got));
    }
}

// The layouts the game is laid out for, by the benchmark's argument.
const char* const c_layouts[] = {"480x320", "568x320", "1024x768"};

// From the program's start to the first line starting with `prefix`, a fresh player each time (as
// on a first start: no stored settings, no save), at each layout: the larger the display, the more
// the textures loading rescales and uploads. The second argument 1 turns the driver's shader cache
// off, as on a machine's first launch of the game.
void TimeStartUp(benchmark::State& state, const char* prefix, bool stats)
{
    double worst = 0.0;
    const char* layout = c_layouts[state.range(0)];
    const bool coldShaders = state.range(1) != 0;
    state.SetLabel(std::string(layout) + (coldShaders ? " cold shader cache" : " warm shader cache"));
    for (auto _ : state)
    {
        const fs::path folder = FreshFolder("grave_runner_startup_bench");
        std::vector<std::string> arguments = {GRAVE_RUNNER_PROGRAM, "--headless", "--frames", "400",
                                              "--frame-interval", "0.016666", "--layout", layout,
                                              "--documents", (folder / "documents").string(),
                                              "--caches", (folder / "caches").string()};
        if (stats)
            arguments.push_back("--stats");
        if (coldShaders)
            setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        int readEnd = -1;
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = StartWithPipe(arguments, readEnd);
        if (coldShaders)
            unsetenv("MESA_SHADER_CACHE_DISABLE");
        std::string line;
        const bool shown = child > 0 && ReadUntil(readEnd, prefix, line);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (child > 0)
        {
            kill(child, SIGTERM);
            // What the program still writes while it ends must not block it.
            char drain[4096];
            while (read(readEnd, drain, sizeof(drain)) > 0)
            {
            }
            waitpid(child, nullptr, 0);
        }
        if (readEnd >= 0)
            close(readEnd);
        fs::remove_all(folder);
        if (!shown)
        {
            state.SkipWithError("the program ended before the frame was drawn");
            return;
        }
        worst = std::max(worst, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["worst_s"] = worst;
    state.counters["target_s"] = coldShaders ? 1.5 : 1.0;
}

// Loading and the splash included: on the fixed frame clock the splash's frames follow each other
// without waiting, so this is all the work start-up does before the menu, the driver's warm-up in
// the splash's holds among it.
void BM_StartUpToTheMenusFirstFrame(benchmark::State& state)
{
    TimeStartUp(state, c_menuShown, false);
}
BENCHMARK(BM_StartUpToTheMenusFirstFrame)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// What the player waits for before anything shows: loading, up to the first card of the splash
// (the end of the first frame's statistics line). The driver's warm-up then runs while the cards
// hold, and on a display's real clock the splash ends when it would have without it.
void BM_StartUpToTheSplashsFirstCard(benchmark::State& state)
{
    TimeStartUp(state, "frame 1 ", true);
}
BENCHMARK(BM_StartUpToTheSplashsFirstCard)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

struct FrameStats
{
    int frame = 0;
    double cpuMilliseconds = 0.0;
    unsigned long long ownAllocations = 0;
};

// The menu's steady frames from `steadyFrom` on, for c_steadyFrames, along the timeline's taps;
// `lessons` false leaves the first start's lessons out, which would take the taps; `shown`, when
// given, is the screen the taps must have brought up.
void MeasureSteadyFrames(benchmark::State& state, const std::string& taps, int steadyFrom, bool lessons = true,
                         const std::string& shown = std::string(), const std::string& answers = std::string())
{
    std::vector<double> all;
    int allocatingFrames = 0;
    unsigned long long allocations = 0;
    for (auto _ : state)
    {
        const fs::path folder = FreshFolder("grave_runner_menu_bench");
        std::ofstream(folder / "timeline.txt") << taps;
        const int frames = steadyFrom + c_steadyFrames;
        const fs::path output = folder / "output.txt";
        std::vector<std::string> arguments = {GRAVE_RUNNER_PROGRAM, "--headless", "--stats", "--frames",
                                              std::to_string(frames), "--frame-interval", "0.016666", "--timeline",
                                              (folder / "timeline.txt").string(), "--screen-trace",
                                              (folder / "trace.txt").string(), "--documents",
                                              (folder / "documents").string(), "--caches", (folder / "caches").string()};
        if (!lessons)
            arguments.push_back("--no-menu-lessons");
        // The platform's sandbox answers of the run; without them no ad fills (tests/run_program.h).
        if (!answers.empty())
        {
            std::ofstream(folder / "answers.json") << answers;
            arguments.push_back("--platform-sandbox");
            arguments.push_back((folder / "answers.json").string());
        }
        const int status = RunProgram(arguments, nullptr, output.c_str());
        std::vector<FrameStats> steady;
        bool menuReached = false;
        std::ifstream in(output);
        for (std::string line; std::getline(in, line);)
        {
            if (line.rfind(c_menuShown, 0) == 0)
                menuReached = true;
            unsigned long long frame = 0;
            double update = 0.0;
            double draw = 0.0;
            unsigned long long all = 0;
            unsigned long long own = 0;
            if (std::sscanf(line.c_str(), "frame %llu update %lf ms draw %lf ms allocations %llu main thread %llu",
                            &frame, &update, &draw, &all, &own) == 5 &&
                frame >= static_cast<unsigned long long>(steadyFrom))
                steady.push_back({static_cast<int>(frame), update + draw, own});
        }
        std::ifstream traceFile(folder / "trace.txt");
        const std::string trace((std::istreambuf_iterator<char>(traceFile)), std::istreambuf_iterator<char>());
        fs::remove_all(folder);
        if (!shown.empty() && trace.find(" show " + shown + "\n") == std::string::npos)
        {
            state.SkipWithError(("the taps did not bring up " + shown).c_str());
            return;
        }
        if (status != 0 || !menuReached || steady.size() < c_steadyFrames / 2)
        {
            state.SkipWithError("the program did not reach its menu, or printed no frame statistics");
            return;
        }
        std::vector<double> times;
        for (const FrameStats& frame : steady)
        {
            times.push_back(frame.cpuMilliseconds);
            allocatingFrames += frame.ownAllocations != 0 ? 1 : 0;
            allocations += frame.ownAllocations;
        }
        all.insert(all.end(), times.begin(), times.end());
        std::sort(times.begin(), times.end());
        state.SetIterationTime(times[times.size() / 2] / 1000.0);
    }
    if (all.empty())
        return;
    // Over the frames of every run.
    std::sort(all.begin(), all.end());
    state.counters["median_ms"] = all[all.size() / 2];
    state.counters["p95_ms"] = all[all.size() * 95 / 100];
    state.counters["worst_ms"] = all.back();
    state.counters["target_ms"] = 4.0;
    state.counters["frames"] = static_cast<double>(all.size());
    state.counters["allocating_frames"] = allocatingFrames;
    state.counters["allocations"] = static_cast<double>(allocations);
}

// A tap at a point of the 480 x 320 view, as a timeline's lines.
std::string Tap(int frame, const char* at)
{
    return std::to_string(frame) + " touch down 0 " + at + "\n" + std::to_string(frame + 2) + " touch up 0\n";
}

// The menu's steady frames: the title tapped at c_titleTap (its "tap to play", at the middle left),
// the menu left alone after it.
void BM_MenuSteadyFrame(benchmark::State& state)
{
    MeasureSteadyFrames(state, Tap(c_titleTap, "0.3125 0.5"), c_titleTap + c_settleFrames);
}
BENCHMARK(BM_MenuSteadyFrame)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same with the store open on its gem page: after the title, the classic badge and the play
// screen's gem bucket; the store's pages bound and its prices shown before the frames count.
void BM_MenuSteadyFrameWithTheStoreOpen(benchmark::State& state)
{
    constexpr int storeTap = c_titleTap + 170;
    MeasureSteadyFrames(state,
                        Tap(c_titleTap, "0.3125 0.5") + Tap(c_titleTap + 70, "0.7917 0.4688") +
                            Tap(storeTap, "0.6208 0.0625"),
                        storeTap + c_settleFrames, false, "Store");
}
BENCHMARK(BM_MenuSteadyFrameWithTheStoreOpen)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
// The menu with the ads on, back from a run: the house banner shown, the gift's video ready and the
// sticker turned to the gift. The title, the classic badge, PLAY, and COLLECT once the hero has
// fallen (the menu is back by 902).
void BM_MenuSteadyFrameWithTheBannerAndTheGift(benchmark::State& state)
{
    constexpr int collectTap = 900;
    MeasureSteadyFrames(state,
                        Tap(c_titleTap, "0.3125 0.5") + Tap(c_titleTap + 70, "0.7917 0.4688") +
                            Tap(c_titleTap + 120, "0.5 0.7344") + Tap(collectTap, "0.5 0.8438"),
                        collectTap + 100, false, "MainMenu", R"({"ads": {"delay": 0}})");
}
BENCHMARK(BM_MenuSteadyFrameWithTheBannerAndTheGift)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
