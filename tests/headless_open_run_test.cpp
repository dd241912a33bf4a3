// A headless run given no end, as someone without a display starts the game: it says what it is
// doing, shows its current frame in a file, and Ctrl-C ends it through the game's termination.

#include "tests/run_program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace
{
std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}
} // namespace

TEST(HeadlessOpenRun, SaysHowToStopWritesItsFrameAndEndsCleanlyOnCtrlC)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("headless-open-run-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path output = folder / "output.txt";
    const std::filesystem::path latest = folder / "caches" / "screenshots" / "latest.png";

    const pid_t child = StartProgram({GRAVE_RUNNER_PROGRAM, "--headless", "--documents",
                                      (folder / "documents").string(), "--caches", (folder / "caches").string()},
                                     output.c_str());
    ASSERT_GT(child, 0);
    // The notice comes before the first frame; give a loaded machine (and the sanitizers) time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ReadAll(output).find("Ctrl-C") == std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // A few frames, so there is a picture to keep.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    kill(child, SIGINT);
    EXPECT_EQ(WaitForProgram(child), 0) << ReadAll(output);

    const std::string text = ReadAll(output);
    EXPECT_NE(text.find("without a window"), std::string::npos) << text;
    EXPECT_EQ(Count(text, latest.string()), 1u) << "the path is printed once:\n" << text;
    // Written at exit under its own name, and no half-written file left beside it.
    const std::string png = ReadAll(latest);
    ASSERT_GE(png.size(), 8u);
    EXPECT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
    EXPECT_FALSE(std::filesystem::exists(latest.string() + ".part"));
    std::filesystem::remove_all(folder);
}

TEST(HeadlessOpenRun, RunsWithAnEndSayNothingOfIt)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("headless-ended-run-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::filesystem::path output = folder / "output.txt";
    ASSERT_EQ(RunProgram({GRAVE_RUNNER_PROGRAM, "--headless", "--frames", "3", "--documents",
                          (folder / "documents").string(), "--caches", (folder / "caches").string()},
                         nullptr, output.c_str()),
              0);
    const std::string text = ReadAll(output);
    EXPECT_EQ(text.find("Ctrl-C"), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(folder / "caches" / "screenshots"));
    std::filesystem::remove_all(folder);
}
