// The program's classic runs played back to back headless, as it plays them in place of the main
// menu, with a player's random touches: jumps and fire at uneven beats, held for uneven times. Each
// seed's soak must keep drawing frames, keep starting runs until its last frame, and keep its
// resident size where it stood once the first runs had warmed it up. A node handed out twice by
// the actor list's pool linked the list to itself at the start of a later run and froze the
// program for good, which one scripted run never reaches; a frozen program is killed, not waited
// for.

#include "tests/run_program.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// Host frames each seed plays: several seeds together play well over twenty thousand.
constexpr uint64_t c_frames = 3600;
// The first run waits for this game frame.
constexpr uint32_t c_startFrame = 40;
// A program that reports no new frame for this long has frozen: far longer than its start-up or
// any run's start takes under the address sanitizer on a busy machine.
constexpr auto c_stallLimit = std::chrono::seconds(30);
// However steadily frames come, the soak ends by then.
constexpr auto c_deadline = std::chrono::seconds(240);
// The first runs load the level's textures, sounds and pools; the size is held from then on.
constexpr uint64_t c_warmUpFrames = 600;
// What the resident size may grow by from the first half of the soak to its second.
constexpr long c_growthLimitKilobytes = 16 * 1024;

// A player's touches from a seed, in the timeline's text: a touch every 9 to 36 frames, three in
// five of them jumps, each held 3, 6, 12 or 18 frames. Drawn from the generator's raw numbers,
// which every standard library gives alike.
std::string RandomTouches(uint32_t seed)
{
    std::mt19937 random(seed);
    static const int holds[] = {3, 6, 12, 18};
    std::ostringstream text;
    text << "start " << c_startFrame << "\n";
    for (uint64_t frame = c_startFrame + 9 + random() % 28; frame < c_frames; frame += 9 + random() % 28)
    {
        const bool jump = random() % 5 < 3;
        text << frame << (jump ? " left " : " right ") << holds[random() % 4] << "\n";
    }
    return text.str();
}

// The child's resident size, or -1 once it has gone.
long ResidentKilobytes(pid_t child)
{
    std::ifstream statm("/proc/" + std::to_string(child) + "/statm");
    long pages = 0;
    long resident = 0;
    if (!(statm >> pages >> resident))
        return -1;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// What the program has said so far, read as its output grows: the last frame its statistics
// reported and the host frames its runs were entered at.
class Progress
{
public:
    explicit Progress(fs::path path) : m_path(std::move(path)) {}

    // Reads the lines completed since the last call; true when a new frame was reported.
    bool Read()
    {
        std::ifstream in(m_path, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(m_offset));
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const int64_t before = lastFrame;
        size_t start = 0;
        for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start))
        {
            Parse(text.substr(start, end - start));
            start = end + 1;
        }
        m_offset += start;
        return lastFrame > before;
    }

    int64_t lastFrame = -1;
    std::vector<uint64_t> runsEntered;
    bool finished = false;

private:
    void Parse(const std::string& line)
    {
        unsigned long long frame = 0;
        int run = 0;
        long long gameFrame = 0;
        if (std::sscanf(line.c_str(), "frame %llu update", &frame) == 1)
            lastFrame = static_cast<int64_t>(frame);
        else if (std::sscanf(line.c_str(),
                             "grave-runner: classic run %d entered at game frame %lld, host frame %llu", &run,
                             &gameFrame, &frame) == 3)
            runsEntered.push_back(frame);
        else if (line.rfind("drawn frames ", 0) == 0)
            finished = true;
    }

    fs::path m_path;
    size_t m_offset = 0;
};

struct Sample
{
    int64_t frame;
    long kilobytes;
};

class ClassicRunsSoak : public testing::TestWithParam<uint32_t>
{
};

TEST_P(ClassicRunsSoak, FramesKeepComingRunsKeepStartingAndTheSizeHolds)
{
    const uint32_t seed = GetParam();
    const fs::path folder =
        fs::temp_directory_path() /
        ("grave_runner_runs_soak_" + std::to_string(getpid()) + "_" + std::to_string(seed));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path touchesPath = folder / "touches.txt";
    std::ofstream(touchesPath) << RandomTouches(seed);

    // Under the address sanitizer freed blocks wait in a quarantine of up to 256 MB before they are
    // reused, which would grow the size however steady the program is; keep it small for the run.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string options = std::string(sanitizer != nullptr ? sanitizer : "") +
                                ":quarantine_size_mb=1:thread_local_quarantine_size_kb=64";
    setenv("ASAN_OPTIONS", options.c_str(), 1);

    // The statistics give a line per frame, which is how the frames are seen to keep coming.
    const fs::path outputPath = folder / "output.txt";
    const pid_t child =
        StartProgram({GRAVE_RUNNER_PROGRAM, "--headless", "--stats", "--frames", std::to_string(c_frames),
                      "--frame-interval", "0.016666", "--run-touches", touchesPath.string(), "--documents",
                      (folder / "documents").string(), "--caches", (folder / "caches").string()},
                     outputPath.c_str());
    ASSERT_GT(child, 0);

    const auto started = std::chrono::steady_clock::now();
    auto lastNewFrame = started;
    Progress progress(outputPath);
    std::vector<Sample> samples;
    int status = 0;
    std::string stopped;
    for (;;)
    {
        if (waitpid(child, &status, WNOHANG) == child)
            break;
        const auto now = std::chrono::steady_clock::now();
        const long kilobytes = ResidentKilobytes(child);
        if (progress.Read())
            lastNewFrame = now;
        if (kilobytes > 0 && progress.lastFrame >= 0)
            samples.push_back(Sample{progress.lastFrame, kilobytes});
        if (now - lastNewFrame > c_stallLimit)
            stopped = "no new frame for " + std::to_string(c_stallLimit.count()) + " s";
        else if (now - started > c_deadline)
            stopped = "not done within " + std::to_string(c_deadline.count()) + " s";
        if (!stopped.empty())
        {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    progress.Read();
    const std::string runs =
        std::to_string(progress.runsEntered.size()) + " runs entered, the last at host frame " +
        (progress.runsEntered.empty() ? std::string("none") : std::to_string(progress.runsEntered.back()));
    std::printf("seed %u: %lld frames in %.1f s, %s\n", seed, static_cast<long long>(progress.lastFrame + 1),
                seconds, runs.c_str());
    ASSERT_TRUE(stopped.empty()) << "the program froze (" << stopped << ") after frame " << progress.lastFrame
                                 << "; " << runs << "; its touches and output are in " << folder;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "status " << status << "; its output is in " << outputPath;
    EXPECT_TRUE(progress.finished);
    EXPECT_EQ(progress.lastFrame + 1, static_cast<int64_t>(c_frames));

    // Runs end and new ones start through the whole soak, not only at its beginning.
    ASSERT_GE(progress.runsEntered.size(), 2u) << runs;
    EXPECT_GT(progress.runsEntered.back(), c_frames / 2) << runs;

    // The size the first half peaked at after warming up holds through the second.
    long firstHalf = 0;
    long secondHalf = 0;
    for (const Sample& sample : samples)
    {
        if (sample.frame < static_cast<int64_t>(c_warmUpFrames))
            continue;
        long& peak = sample.frame < static_cast<int64_t>(c_frames / 2) ? firstHalf : secondHalf;
        peak = std::max(peak, sample.kilobytes);
    }
    ASSERT_GT(firstHalf, 0) << "no size was sampled in the first half";
    ASSERT_GT(secondHalf, 0) << "no size was sampled in the second half";
    std::printf("seed %u: resident peak %ld KB in the first half, %ld KB in the second\n", seed, firstHalf,
                secondHalf);
    EXPECT_LT(secondHalf - firstHalf, c_growthLimitKilobytes)
        << "peak " << firstHalf << " KB in the first half, " << secondHalf << " KB in the second";

    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ClassicRunsSoak, testing::Values(1u, 2u, 3u, 4u, 5u, 6u),
                         [](const testing::TestParamInfo<uint32_t>& info)
                         { return "Seed" + std::to_string(info.param); });
} // namespace
