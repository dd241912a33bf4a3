// Runs the built program's scripted classic run headless (a profile, a timeline of touches, a
// trace) and holds it against its goldens: the trace byte for byte; the events every such run must
// have, by kind, so that a re-recorded golden cannot hide a broken run; the frames at the moments
// named in frames.txt as images; and the host's frame statistics (heap allocations and CPU time
// per frame). PLINTH_UPDATE_GOLDENS=1 rewrites the goldens from the run; scripts/record_demo_run.sh
// does that and shows what changed.

#include "engine/platform/linux/frame_capture.h"
#include "tests/run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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

fs::path DataFolder()
{
    const std::string source = __FILE__;
    return fs::path(source.substr(0, source.rfind('/'))) / "testdata" / "classic_run";
}

bool Updating()
{
    const char* update = std::getenv("PLINTH_UPDATE_GOLDENS");
    return update != nullptr && std::string(update) == "1";
}

std::string Read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The words of a line.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// Empty when the images match within the tolerance the other goldens use.
std::string CompareImage(const fs::path& actualPath, const std::string& name)
{
    std::vector<uint8_t> actual;
    int width = 0;
    int height = 0;
    std::string error;
    if (!Plinth::Linux::ReadPngRGBA(actualPath.string(), actual, width, height, &error))
        return "the frame " + name + " was not saved: " + error;
    const fs::path golden = DataFolder() / (name + ".png");
    if (Updating())
    {
        fs::copy_file(actualPath, golden, fs::copy_options::overwrite_existing);
        return std::string();
    }
    std::vector<uint8_t> expected;
    int expectedWidth = 0;
    int expectedHeight = 0;
    if (!Plinth::Linux::ReadPngRGBA(golden.string(), expected, expectedWidth, expectedHeight, &error))
        return "no golden image " + golden.string() + ": " + error;
    if (expectedWidth != width || expectedHeight != height)
        return "the golden image " + name + " has another size";
    size_t wrong = 0;
    size_t first = 0;
    for (size_t i = 0; i < actual.size(); ++i)
    {
        if (i % 4 != 3 && std::abs(int(actual[i]) - int(expected[i])) > 3 && wrong++ == 0)
            first = i;
    }
    if (wrong == 0)
        return std::string();
    const std::string kept = "classic_run_" + name + "_actual.png";
    fs::copy_file(actualPath, kept, fs::copy_options::overwrite_existing);
    return name + ": " + std::to_string(wrong) + " channels differ, first at pixel " +
           std::to_string(first / 4) + "; wrote " + kept;
}

// The first line where two texts differ, for the failure message.
std::string FirstDifference(const std::string& actual, const std::string& expected)
{
    const std::vector<std::string> a = Lines(actual);
    const std::vector<std::string> b = Lines(expected);
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i)
    {
        const std::string left = i < a.size() ? a[i] : "(end)";
        const std::string right = i < b.size() ? b[i] : "(end)";
        if (left != right)
            return "line " + std::to_string(i + 1) + ": run \"" + left + "\", golden \"" + right + "\"";
    }
    return "the texts are equal";
}

struct FrameStats
{
    uint64_t frame = 0;
    double milliseconds = 0.0;
    uint64_t allocations = 0;
};

TEST(ClassicRunDemo, TheScriptedRunMatchesItsGoldensAndHasEveryEvent)
{
    const fs::path data = DataFolder();
    const fs::path folder =
        fs::temp_directory_path() / ("grave_runner_classic_run_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);

    // The moments the frames are saved at, by the host's frame number: "name frame" per line.
    std::vector<std::pair<std::string, uint64_t>> moments;
    std::vector<std::string> arguments = {GRAVE_RUNNER_PROGRAM, "--headless",
                                          "--classic-run",      "--stats",
                                          "--check-draw-states",
                                          "--frames",           "12000",
                                          "--run-profile",      (data / "profile.json").string(),
                                          "--run-touches",      (data / "touches.txt").string(),
                                          "--run-trace",        (folder / "trace.txt").string(),
                                          "--documents",        (folder / "documents").string(),
                                          "--caches",           (folder / "caches").string()};
    for (const std::string& line : Lines(Read(data / "frames.txt")))
    {
        const std::vector<std::string> words = Words(line);
        if (words.size() != 2 || words[0][0] == '#')
            continue;
        moments.emplace_back(words[0], std::stoull(words[1]));
        arguments.push_back("--save-frame");
        arguments.push_back(words[1] + ":" + (folder / (words[0] + ".png")).string());
    }
    ASSERT_FALSE(moments.empty());

    const fs::path outputPath = folder / "output.txt";
    const int status = RunProgram(arguments, nullptr, outputPath.c_str());
    const std::string output = Read(outputPath);
    ASSERT_EQ(status, 0) << output.substr(0, 4000);
    const std::string trace = Read(folder / "trace.txt");
    // Loading drew every program and state the run draws, so no frame of it builds one.
    EXPECT_NE(output.find("The loading warm-up drew "), std::string::npos)
        << "the draw-state check did not run";
    const size_t missed = output.find("Drew a state the loading warm-up missed");
    EXPECT_EQ(missed, std::string::npos) << output.substr(missed == std::string::npos ? 0 : missed, 300);

    // Where the run started among the host's frames.
    int64_t gameFrame = -1;
    int64_t hostFrame = -1;
    for (const std::string& line : Lines(output))
    {
        long long g = 0;
        unsigned long long h = 0;
        if (std::sscanf(line.c_str(),
                        "grave-runner: classic run 1 entered at game frame %lld, host frame %llu", &g,
                        &h) == 2)
        {
            gameFrame = g;
            hostFrame = static_cast<int64_t>(h);
        }
    }
    ASSERT_GE(gameFrame, 0) << "the run was never entered";

    // The events of the run by kind, and its frames. These hold whatever the tuning: the script
    // takes the start crate, fires, kills, collects coins and a heart, and dies.
    std::map<std::string, int> events;
    std::map<std::string, int> pickups;
    std::set<int64_t> eventful;
    int64_t firstCrateFrame = -1;
    int frames = 0;
    int64_t lastFrame = 0;
    int64_t deathFrame = -1;
    bool savedAfterDeath = false;
    bool fileSavedAfterDeath = false;
    bool completedAfterDeath = false;
    for (const std::string& line : Lines(trace))
    {
        const std::vector<std::string> words = Words(line);
        if (words.size() >= 2 && words[0] == "f")
        {
            ++frames;
            lastFrame = std::stoll(words[1]);
        }
        if (words.size() < 3 || words[0] != "e")
            continue;
        ++events[words[2]];
        if (words[2] != "sound" && words[2] != "shot" && words[2] != "hurt" && words[2] != "stomp")
            eventful.insert(std::stoll(words[1]));
        if (words[2] == "pickup" && words.size() >= 4)
        {
            ++pickups[words[3]];
            if (words[3] == "28" && firstCrateFrame < 0)
                firstCrateFrame = std::stoll(words[1]);
        }
        if (words[2] == "death")
            deathFrame = std::stoll(words[1]);
        if (deathFrame >= 0 && line.find(" record achievement PIN_NUMBER ") != std::string::npos)
            completedAfterDeath = true;
        if (deathFrame >= 0 && line.find(" record save game 1") != std::string::npos)
            savedAfterDeath = true;
        if (deathFrame >= 0 && line.find(" record savefile save.dat written") != std::string::npos)
            fileSavedAfterDeath = true;
    }
    struct Required
    {
        const char* what;
        int count;
    };
    const Required required[] = {
        {"shot", events["shot"]},   {"kill", events["kill"]},       {"coin", pickups["33"]},
        {"sound", events["sound"]}, {"actor made", events["made"]}, {"crate", pickups["28"]},
        {"heart", pickups["24"]},
    };
    for (const Required& event : required)
        EXPECT_GE(event.count, 1) << "no " << event.what << " in the run";
    EXPECT_EQ(events["death"], 1);
    // The classic settings' start crate stands a few seconds into the run.
    EXPECT_GE(firstCrateFrame, gameFrame);
    EXPECT_LT(firstCrateFrame, gameFrame + 15 * 60) << "the start crate was not taken";
    // The death was answered, the run booked (its achievements) and left (the game saved).
    EXPECT_TRUE(completedAfterDeath);
    EXPECT_TRUE(savedAfterDeath);
    // The booked run wrote the save file into the documents folder.
    EXPECT_TRUE(fileSavedAfterDeath);
    EXPECT_GE(fs::file_size(folder / "documents" / "save.dat"), 596u);
    // About a minute of game time, and the program ended by itself, long before its frame limit.
    EXPECT_GE(frames, 45 * 60);
    EXPECT_LT(lastFrame, 10000);

    // The frame statistics: CPU time of update and draw, and heap allocations, per frame. The
    // first frames of the run load what it shows. From then on a frame where nothing is made,
    // removed, picked up, killed or recorded allocates nothing but now and then: a batch of new
    // ground chunks, a coin pattern chosen, a new environment's textures, a first health bar. An
    // allocation in every frame, or every second, would show in far more frames than those. The
    // frames the host saves as pictures are the host's.
    std::vector<FrameStats> stats;
    for (const std::string& line : Lines(output))
    {
        unsigned long long frame = 0;
        double update = 0.0;
        double draw = 0.0;
        unsigned long long allocations = 0;
        unsigned long long thread = 0;
        unsigned long long driver = 0;
        unsigned long long text = 0;
        // What a change of shown data allocates (the HUD's score and distance written, their texts
        // meshed again) is listed apart, with its source, and left out of the frame's own count.
        if (std::sscanf(line.c_str(), "frame %llu update %lf ms draw %lf ms allocations %llu main thread %llu driver %llu data %llu",
                        &frame, &update, &draw, &allocations, &thread, &driver, &text) == 7)
            stats.push_back({frame, update + draw, allocations - std::min(allocations, text)});
    }
    ASSERT_FALSE(stats.empty());
    constexpr int64_t c_startUpFrames = 60;
    std::vector<double> times;
    std::vector<std::string> allocating;
    std::vector<std::string> steadyAllocating;
    for (const FrameStats& frame : stats)
    {
        if (static_cast<int64_t>(frame.frame) < hostFrame + c_startUpFrames)
            continue;
        times.push_back(frame.milliseconds);
        if (frame.allocations == 0)
            continue;
        const std::string seen = std::to_string(frame.frame) + ":" + std::to_string(frame.allocations);
        allocating.push_back(seen);
        const bool saved = std::any_of(moments.begin(), moments.end(),
                                       [&](const auto& moment) { return moment.second == frame.frame; });
        if (!saved && eventful.count(static_cast<int64_t>(frame.frame) - hostFrame + gameFrame) == 0)
            steadyAllocating.push_back(seen);
    }
    ASSERT_FALSE(times.empty());
    std::sort(times.begin(), times.end());
    std::printf(
        "the run's frames after start-up: %zu, update+draw median %.3f ms, worst %.3f ms; frames that "
        "allocated: %zu\n",
        times.size(), times[times.size() / 2], times.back(), allocating.size());
    for (size_t i = 0; i < allocating.size() && i < 40; ++i)
        std::printf("  allocating frame (host frame:allocations) %s\n", allocating[i].c_str());
    std::string steadyList;
    for (const std::string& frame : steadyAllocating)
        steadyList += " " + frame;
    EXPECT_LE(steadyAllocating.size(), times.size() / 50)
        << "steady frames allocated (host frame:allocations):" << steadyList;

    // The frames at the named moments.
    for (const auto& moment : moments)
    {
        const std::string difference = CompareImage(folder / (moment.first + ".png"), moment.first);
        EXPECT_TRUE(difference.empty()) << difference;
    }

    // The trace, byte for byte.
    const fs::path golden = data / "trace.txt";
    if (Updating())
    {
        std::ofstream(golden, std::ios::binary) << trace;
    }
    else
    {
        const std::string expected = Read(golden);
        if (trace != expected)
        {
            std::ofstream("classic_run_trace_actual.txt", std::ios::binary) << trace;
            ADD_FAILURE() << "the trace differs from " << golden
                          << " (wrote classic_run_trace_actual.txt): " << FirstDifference(trace, expected);
        }
    }
    if (!HasFailure())
        fs::remove_all(folder);
}

// From the first frame after the run's start to the frame before its death the game's own thread
// allocates nothing: what a frame of the run needs was made at load or at the start, and is reused.
// The other threads (the mixer's, the GL driver's) and what the driver allocates inside a draw call
// are counted apart and not held to it. Every frame is held to it: the first coin's (which logs
// once that the run has no coin counter on screen), the frames where the economy books a record (a
// kill's achievements, a power-up's use), the frame that starts the heart's effect and the frame
// that lets the effect go. What changes of shown data allocate is counted apart and held to few
// frames.
TEST(ClassicRunDemo, TheRunsFramesAllocateNothingOnTheGamesThread)
{
    const fs::path data = DataFolder();
    const fs::path folder =
        fs::temp_directory_path() / ("grave_runner_steady_run_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::vector<std::string> arguments = {GRAVE_RUNNER_PROGRAM, "--headless",
                                                "--classic-run",      "--stats",
                                                "--frames",           "12000",
                                                "--run-profile",      (data / "profile.json").string(),
                                                "--run-touches",      (data / "touches.txt").string(),
                                                "--run-trace",        (folder / "trace.txt").string(),
                                                "--documents",        (folder / "documents").string(),
                                                "--caches",           (folder / "caches").string()};
    const fs::path outputPath = folder / "output.txt";
    const int status = RunProgram(arguments, nullptr, outputPath.c_str());
    const std::string output = Read(outputPath);
    ASSERT_EQ(status, 0) << output.substr(0, 4000);

    int64_t gameFrame = -1;
    int64_t hostFrame = -1;
    // Host frame to the program's own allocations on the game's thread in it, and to what changes
    // of shown data allocated (written values, texts meshed again: listed, not held to the rule).
    std::map<int64_t, unsigned long long> own;
    std::map<int64_t, unsigned long long> rebuilt;
    for (const std::string& line : Lines(output))
    {
        long long g = 0;
        unsigned long long h = 0;
        if (gameFrame < 0 &&
            std::sscanf(line.c_str(), "grave-runner: classic run 1 entered at game frame %lld, host frame %llu", &g,
                        &h) == 2)
        {
            gameFrame = g;
            hostFrame = static_cast<int64_t>(h);
        }
        unsigned long long frame = 0;
        double update = 0.0;
        double draw = 0.0;
        unsigned long long all = 0;
        unsigned long long mine = 0;
        unsigned long long driver = 0;
        unsigned long long text = 0;
        if (std::sscanf(line.c_str(), "frame %llu update %lf ms draw %lf ms allocations %llu main thread %llu driver %llu data %llu",
                        &frame, &update, &draw, &all, &mine, &driver, &text) == 7)
        {
            own[static_cast<int64_t>(frame)] = mine;
            rebuilt[static_cast<int64_t>(frame)] = text;
        }
    }
    ASSERT_GE(gameFrame, 0) << "the run was never entered";
    // The in-game screen was built on a worker in the frames before the run, so the run's first
    // frame makes what showing it and starting the run make (about 1 200 allocations), not its
    // components (about 9 000 more).
    EXPECT_LT(own[hostFrame], 3000u) << "allocations on the game's thread in the run's first frame";

    int64_t deathFrame = -1;
    bool coinTaken = false;
    int64_t heartFrame = -1;
    for (const std::string& line : Lines(Read(folder / "trace.txt")))
    {
        const std::vector<std::string> words = Words(line);
        if (words.size() < 3 || words[0] != "e")
            continue;
        const int64_t frame = std::stoll(words[1]);
        if (words[2] == "death" && deathFrame < 0)
            deathFrame = frame;
        if (words[2] == "pickup" && words.size() >= 4 && words[3] == "33")
            coinTaken = true;
        if (words[2] == "pickup" && words.size() >= 4 && words[3] == "24")
            heartFrame = frame;
    }
    ASSERT_GT(deathFrame, gameFrame) << "the run did not die";
    ASSERT_GT(heartFrame, gameFrame) << "the run took no heart";
    ASSERT_TRUE(coinTaken) << "the run took no coin";
    const int64_t firstHost = hostFrame + 1;
    const int64_t deathHost = deathFrame - gameFrame + hostFrame;
    // About a minute of play, all of it held to the rule.
    ASSERT_GE(deathHost - firstHost, 45 * 60);
    std::string allocating;
    int allocatingFrames = 0;
    for (int64_t frame = firstHost; frame < deathHost; ++frame)
    {
        const auto found = own.find(frame);
        ASSERT_NE(found, own.end()) << "no statistics for host frame " << frame;
        if (found->second == 0)
            continue;
        ++allocatingFrames;
        if (allocatingFrames <= 40)
            allocating += " " + std::to_string(frame) + ":" + std::to_string(found->second);
    }
    EXPECT_EQ(allocatingFrames, 0) << "frames of the run that allocated on the game's thread (host frame:allocations):"
                                   << allocating;
    int rebuildingFrames = 0;
    unsigned long long mostRebuilt = 0;
    for (int64_t frame = firstHost; frame < deathHost; ++frame)
    {
        const unsigned long long count = rebuilt[frame];
        rebuildingFrames += count != 0 ? 1 : 0;
        mostRebuilt = std::max(mostRebuilt, count);
    }
    std::printf("frames that changed shown data: %d of %lld, at most %llu allocations in one\n",
                rebuildingFrames, static_cast<long long>(deathHost - firstHost), mostRebuilt);
    // The HUD's distance and score change in most frames; their texts are baked again into what
    // they keep, so only a first of something allocates: a digit not shown before packed into the
    // glyph cache, a text longer than it has been, a value written for the first time.
    EXPECT_LE(rebuildingFrames, (deathHost - firstHost) / 50)
        << "frames of the run whose changes of shown data allocated";
    if (!HasFailure())
        fs::remove_all(folder);
}
// Back-to-back classic runs: the first run's death earns an achievement, whose toast slides in over
// the second run and out over the start of the third, pushing the HUD down and letting it back up
// through the window's top edge. Every frame of those runs from three frames after a start to the
// next run's load, toast and all, allocates nothing on the game's thread.
TEST(ClassicRunDemo, ARunUnderAnAchievementsToastAllocatesNothingOnTheGamesThread)
{
    const fs::path folder = fs::temp_directory_path() / ("grave_runner_toast_run_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::vector<std::string> arguments = {GRAVE_RUNNER_PROGRAM, "--headless", "--classic-runs", "--stats",
                                                "--frames", "420", "--documents", (folder / "documents").string(),
                                                "--caches", (folder / "caches").string()};
    const fs::path outputPath = folder / "output.txt";
    ASSERT_EQ(RunProgram(arguments, nullptr, outputPath.c_str()), 0);
    const std::string output = Read(outputPath);
    std::vector<int64_t> entries;
    std::map<int64_t, unsigned long long> own;
    int64_t unlockedBefore = -1;
    for (const std::string& line : Lines(output))
    {
        long long g = 0;
        unsigned long long h = 0;
        if (std::sscanf(line.c_str(), "grave-runner: classic run %*d entered at game frame %lld, host frame %llu", &g,
                        &h) == 2)
            entries.push_back(static_cast<int64_t>(h));
        if (line.rfind("Achievements: unlocked ", 0) == 0 && unlockedBefore < 0)
            unlockedBefore = static_cast<int64_t>(entries.size());
        unsigned long long frame = 0;
        unsigned long long all = 0;
        unsigned long long mine = 0;
        double update = 0.0;
        double draw = 0.0;
        if (std::sscanf(line.c_str(), "frame %llu update %lf ms draw %lf ms allocations %llu main thread %llu", &frame,
                        &update, &draw, &all, &mine) == 5)
            own[static_cast<int64_t>(frame)] = mine;
    }
    ASSERT_GE(entries.size(), 3u) << output.substr(0, 4000);
    // The achievement came with the first run, so its toast shows over the second.
    ASSERT_EQ(unlockedBefore, 1) << output.substr(0, 4000);
    // The run's death and the next run's load take the last few frames before the next entry.
    int64_t checked = 0;
    for (int64_t frame = entries[1] + 3; frame < entries[2] - 6; ++frame, ++checked)
        EXPECT_EQ(own[frame], 0u) << "frame " << frame;
    EXPECT_GT(checked, 100);
    // The toast leaves about 180 frames after it came, early in the third run.
    const int64_t last = own.empty() ? 0 : own.rbegin()->first;
    ASSERT_GT(last, entries[1] + 200);
    for (int64_t frame = entries[2] + 3; frame <= last && (entries.size() < 4 || frame < entries[3] - 6); ++frame)
        EXPECT_EQ(own[frame], 0u) << "frame " << frame;
    fs::remove_all(folder);
}
} // namespace
