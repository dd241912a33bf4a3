#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "engine/core/test_child_process.h"

#include <gtest/gtest.h>

namespace
{
using Plinth::Testing::StartChild;
namespace fs = std::filesystem;

// The writer's content for a round (kill_child/aerie_file_writer.cpp makes the same).
std::string ContentOf(unsigned long round)
{
    std::string content = "round " + std::to_string(round) + " ";
    content.append(static_cast<size_t>(round % 7) * 900, static_cast<char>('a' + round % 26));
    return content + " end";
}

std::string OnDisk(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(AeriePlatformKill, AKilledWriteLeavesTheLastCommittedContentOrTheNext)
{
    const fs::path root = fs::temp_directory_path() / ("aerie_kill_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    const fs::path target = root / "save/state/kill.json";
    std::mt19937 random(68);
    std::string committed; // what the file must hold if this run committed nothing
    int killsMidRun = 0;
    for (int run = 0; run < 300; ++run)
    {
        int output = -1;
        const pid_t child = StartChild({AERIE_FILE_WRITER, root.string()}, output, false);
        ASSERT_GT(child, 0);
        // Most runs wait for the first committed round, so the kill lands among the writes rather
        // than during start-up; every tenth run kills whenever it happens to be.
        std::string printed;
        char buffer[4096];
        while (run % 10 != 0 && printed.find('\n') == std::string::npos)
        {
            const ssize_t got = read(output, buffer, sizeof(buffer));
            if (got <= 0)
                break;
            printed.append(buffer, static_cast<size_t>(got));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself: " << status;

        for (ssize_t got; (got = read(output, buffer, sizeof(buffer))) > 0;)
            printed.append(buffer, static_cast<size_t>(got));
        close(output);
        // The last whole line is the last round whose Close returned.
        long last = -1;
        size_t start = 0;
        for (size_t end; (end = printed.find('\n', start)) != std::string::npos; start = end + 1)
            last = std::stol(printed.substr(start, end - start));
        const std::string earlier = last >= 0 ? ContentOf(static_cast<unsigned long>(last)) : committed;
        const std::string next = ContentOf(static_cast<unsigned long>(last + 1));
        const std::string actual = fs::exists(target) ? OnDisk(target) : std::string();
        ASSERT_TRUE(actual == earlier || actual == next)
            << "run " << run << ": the file holds " << actual.size() << " bytes starting \"" << actual.substr(0, 12)
            << "\" after round " << last;
        if (last >= 0)
            ++killsMidRun;
        committed = actual;

        // Beside the target: at most one temporary, nothing else.
        int others = 0;
        if (!fs::is_directory(target.parent_path()))
            continue;
        for (const fs::directory_entry& entry : fs::directory_iterator(target.parent_path()))
        {
            const std::string name = entry.path().filename().string();
            if (name != "kill.json" && name != "kill.json.tmp")
                ++others;
        }
        ASSERT_EQ(others, 0);
    }
    // Most kills must land after some rounds, or the test proves little.
    EXPECT_GT(killsMidRun, 100);
    fs::remove_all(root);
}

} // namespace
