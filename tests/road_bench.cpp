// The built program headless on the whole road (splash, title, menu, a classic run paused and
// resumed, the death, the end screen and the menu again; tests/testdata/road's timeline), read from
// its own frame statistics: CPU time of each frame's update and draw halves. Start-up is every frame
// up to the menu's first; a frame that shows a screen or switches the game's state, and the one
// after it, loads. The rows report the median and the worst of the other frames, how many of them
// took over 4 ms, and the loads with their cost; the machine decides whether the targets are met.

#include "tests/run_program.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

constexpr int c_roadFrames = 1430;
constexpr double c_frameTargetMilliseconds = 4.0;
const char c_menuShown[] = "grave-runner: the menu's first frame drawn at game frame ";

fs::path Data()
{
    const std::string source = __FILE__;
    return fs::path(source.substr(0, source.rfind('/'))) / "testdata" / "road";
}

void BM_RoadFrames(benchmark::State& state)
{
    std::vector<double> steady;
    int slow = 0;
    double worstLoad = 0.0;
    std::string loads;
    for (auto _ : state)
    {
        const fs::path folder = fs::temp_directory_path() / ("grave_runner_road_bench_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        const fs::path output = folder / "output.txt";
        const int status =
            RunProgram({GRAVE_RUNNER_PROGRAM, "--headless", "--stats", "--layout", "480x320", "--frames",
                        std::to_string(c_roadFrames), "--frame-interval", "0.016666", "--timeline",
                        (Data() / "timeline_480x320.txt").string(), "--screen-trace", (folder / "trace.txt").string(),
                        "--documents", (folder / "documents").string(), "--caches", (folder / "caches").string()},
                       nullptr, output.c_str());
        // What each loading frame shows, by host frame.
        std::map<int, std::string> loading;
        {
            std::ifstream trace(folder / "trace.txt");
            for (std::string line; std::getline(trace, line);)
            {
                std::istringstream words(line);
                int frame = 0;
                std::string kind;
                std::string name;
                if (words >> frame >> kind >> name && (kind == "show" || kind == "state"))
                {
                    for (int at : {frame, frame + 1})
                        loading[at] += (loading[at].empty() ? "" : ",") + kind + " " + name;
                }
            }
        }
        int startUp = -1;
        std::map<int, double> times;
        std::ifstream in(output);
        for (std::string line; std::getline(in, line);)
        {
            if (line.rfind(c_menuShown, 0) == 0)
                startUp = std::atoi(line.c_str() + sizeof(c_menuShown) - 1);
            unsigned long long frame = 0;
            double update = 0.0;
            double draw = 0.0;
            if (std::sscanf(line.c_str(), "frame %llu update %lf ms draw %lf ms", &frame, &update, &draw) == 3)
                times[static_cast<int>(frame)] = update + draw;
        }
        fs::remove_all(folder);
        if (status != 0 || startUp < 0 || times.size() != static_cast<size_t>(c_roadFrames))
        {
            state.SkipWithError("the road did not end well, or printed no frame statistics");
            return;
        }
        std::vector<double> mine;
        loads.clear();
        for (const auto& [frame, milliseconds] : times)
        {
            if (frame <= startUp)
                continue;
            const auto load = loading.find(frame);
            if (load != loading.end())
            {
                worstLoad = std::max(worstLoad, milliseconds);
                char text[160];
                std::snprintf(text, sizeof text, "  frame %d (%s): %.2f ms\n", frame, load->second.c_str(), milliseconds);
                loads += text;
                continue;
            }
            mine.push_back(milliseconds);
            slow += milliseconds > c_frameTargetMilliseconds ? 1 : 0;
        }
        steady.insert(steady.end(), mine.begin(), mine.end());
        std::sort(mine.begin(), mine.end());
        state.SetIterationTime(mine[mine.size() / 2] / 1000.0);
    }
    if (steady.empty())
        return;
    std::printf("the last road's loading frames:\n%s", loads.c_str());
    std::sort(steady.begin(), steady.end());
    state.counters["median_ms"] = steady[steady.size() / 2];
    state.counters["worst_ms"] = steady.back();
    state.counters["over_4ms"] = slow;
    state.counters["worst_load_ms"] = worstLoad;
    state.counters["frames"] = static_cast<double>(steady.size());
}
BENCHMARK(BM_RoadFrames)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace
