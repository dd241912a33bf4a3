#pragma once

// What the seeded soaks of the menu's screens share: the timeline of taps they build, the program
// run twice (a short, warmed-up soak and the long one) with its peak size, and the check that the
// long soak peaks where the short one does.

#include "tests/run_program.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

// How much more the long soak may peak at than the short one: a leak per visit grows past it. While
// the runs drew their pixels the long ones peaked 6 to 15 MB above the short ones, and up to 21 MB on
// a loaded machine, while a run of twice the long one's frames peaked only 4 to 8 MB above it: first
// visits and the machine's load, not growth. Drawing none, they peak within 5 MB of each other.
constexpr long c_soakGrowthLimitKilobytes = 32 * 1024;

inline size_t Count(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// Taps gathered in any order and written as the program's timeline, in frame order. Taps of one
// frame keep the order they were added in.
class SoakTimeline
{
public:
    void Tap(int frame, const std::string& at, int finger = 0, int held = 2)
    {
        m_lines.emplace_back(frame, " touch down " + std::to_string(finger) + " " + at);
        m_lines.emplace_back(frame + held, " touch up " + std::to_string(finger));
    }

    // Presses a button of the dialog on screen, if one is (a press with none is logged and ignored).
    void Answer(int frame, int button = 0) { m_lines.emplace_back(frame, " dialog-answer " + std::to_string(button)); }

    std::string Text() const
    {
        std::vector<std::pair<int, std::string>> lines = m_lines;
        std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::ostringstream text;
        for (const auto& line : lines)
            text << line.first << line.second << "\n";
        return text.str();
    }

private:
    std::vector<std::pair<int, std::string>> m_lines;
};

// A fresh folder of its own for one seed's soak, below the temporary folder.
inline std::filesystem::path SoakFolder(const std::string& name, uint32_t seed)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         (name + "_" + std::to_string(getpid()) + "_" + std::to_string(seed));
    std::filesystem::create_directories(folder);
    return folder;
}

// Under the address sanitizer freed blocks wait in a quarantine of up to 256 MB before they are
// reused, which would grow the peak however steady the program is; keep it small for the runs.
inline void KeepSanitizerQuarantineSmall()
{
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string options = std::string(sanitizer != nullptr ? sanitizer : "") +
                                ":quarantine_size_mb=1:thread_local_quarantine_size_kb=64";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
}

struct SoakRuns
{
    int warmFrames = 0;
    int frames = 0;
    // The exit status of the first run that failed, or 0.
    int status = 0;
    long peak[2] = {0, 0};
    // The long run's output and screen trace.
    std::string log;
    std::string trace;
};

// The program played headless from `folder`'s "timeline.txt" for `warmFrames` and for `frames`, the
// two runs side by side, each from empty documents and caches of its own, with the driver's memory
// kept steady so that the peaks differ by what the program holds. A soak reads traces, logs and
// sizes, so its runs draw no pixels unless it says otherwise. (Each run's peak is its own
// process's, so running them at once changes neither; in a row, the long soak waited on the short
// one.) Without `lessons` the menu leaves the tutorial's lessons out, so a soak of another screen
// taps its buttons from the first frame. `extra` arguments go to the program after these.
inline SoakRuns RunSoak(const std::filesystem::path& folder, const std::string& layout, int warmFrames, int frames,
                        bool lessons = false, const std::vector<std::string>& extra = {},
                        Pixels pixels = Pixels::Skipped)
{
    SoakRuns runs;
    runs.warmFrames = warmFrames;
    runs.frames = frames;
    const int length[2] = {warmFrames, frames};
    const char* const names[2] = {"warm", "long"};
    KeepTheDriversMemorySteady();
    pid_t children[2] = {-1, -1};
    for (int run = 0; run < 2; ++run)
    {
        const std::filesystem::path own = folder / names[run];
        std::filesystem::remove_all(own);
        std::filesystem::create_directories(own);
        std::vector<std::string> arguments = {GRAVE_RUNNER_PROGRAM, "--headless", "--layout", layout, "--frames",
                                              std::to_string(length[run]), "--frame-interval", "0.016666",
                                              "--timeline", (folder / "timeline.txt").string(),
                                              "--screen-trace", (own / "trace.txt").string(),
                                              "--documents", (own / "documents").string(),
                                              "--caches", (own / "caches").string()};
        if (!lessons)
            arguments.push_back("--no-menu-lessons");
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        children[run] = StartProgram(arguments, (own / "output.txt").string().c_str(), pixels);
    }
    int status[2] = {0, 0};
    for (int run = 0; run < 2; ++run)
        status[run] = WaitForProgram(children[run], &runs.peak[run]);
    runs.status = status[0] != 0 ? status[0] : status[1];
    runs.log = ReadText(folder / names[1] / "output.txt");
    runs.trace = ReadText(folder / names[1] / "trace.txt");
    return runs;
}

inline ::testing::AssertionResult SizeHolds(const SoakRuns& runs)
{
    // In the log whether it holds or not: how close a soak runs to its limit.
    std::printf("resident peak %ld kB after %d frames, %ld kB after %d\n", runs.peak[0], runs.warmFrames, runs.peak[1],
                runs.frames);
    if (runs.peak[1] - runs.peak[0] <= c_soakGrowthLimitKilobytes)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "peak " << runs.peak[0] << " kB after " << runs.warmFrames << " frames, "
                                         << runs.peak[1] << " kB after " << runs.frames;
}
