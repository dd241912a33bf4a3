// The program's saves survive a kill at any moment: the built program plays classic runs headless
// on a documents folder of this test's own with a timeline that never jumps, so that the hero falls
// into the first pit and a run ends (and "save.dat" and the online client's files are written)
// every two seconds or so, and is killed at random moments. After each kill "save.dat" is whole (it
// may be missing only before the first save), and every file of the online client's decrypts and
// parses, none set aside as damaged.

#include "engine/core/string_hash.h"
#include "online/client/json/json_value.h"
#include "tests/run_program.h"
#include "tools/online_data_tool/online_data_tool.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

namespace
{
namespace fs = std::filesystem;

std::string ReadWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

uint32_t At32(const std::string& bytes, size_t offset)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<uint8_t>(bytes[offset + static_cast<size_t>(i)]);
    return value;
}

uint32_t Tag(const char* name)
{
    return StringHash(name, static_cast<int>(std::string(name).size()));
}

// Whether the bytes are a whole save file: its blocks in order, the run's state framed when the
// marker says so, the end word last. Empty when whole, else what is wrong.
std::string CheckSaveFile(const std::string& bytes)
{
    if (bytes.size() < 596)
        return "only " + std::to_string(bytes.size()) + " bytes";
    if (At32(bytes, 4) != Tag("MainSaveData") || bytes.substr(8, 8) != "vroCSena")
        return "no main block";
    if (At32(bytes, 364) != Tag("AwardManager"))
        return "no awards block";
    const size_t awards = At32(bytes, 368);
    if (awards > 64 || bytes.size() < 596 + 4 * awards)
        return "a torn awards block";
    const size_t additional = 372 + 4 + 4 * awards;
    if (At32(bytes, additional - 4) != Tag("AdditionalSaveData") || At32(bytes, additional) != 216)
        return "no additional block";
    const size_t after = additional + 216;
    const bool withRun = bytes[8 + 354] == 1;
    if (withRun && (At32(bytes, after) != Tag("GameState") || bytes.substr(after + 4, 4) != "SGAT"))
        return "no run state";
    if (!withRun && bytes.size() != after + 4)
        return "bytes after the end";
    if (bytes.substr(bytes.size() - 4) != "nRpS")
        return "no end word";
    return std::string();
}
} // namespace

TEST(SaveFileProgramKill, AKilledProgramLeavesAWholeSaveAndReadableOnlineFiles)
{
    const fs::path folder = fs::temp_directory_path() / ("grave_runner_save_kill_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder / "documents");
    const fs::path touches = folder / "touches.txt";
    std::ofstream(touches) << "start 40\n";
    const fs::path save = folder / "documents" / "save.dat";
    const fs::path client = folder / "documents" / "save";

    std::mt19937 random(20261229u);
    std::uniform_int_distribution<int> delay(200, 3000);
    bool everSaved = false;
    int saves = 0;
    int clientFiles = 0;
    for (int kill = 0; kill < 50; ++kill)
    {
        SCOPED_TRACE("kill " + std::to_string(kill));
        const pid_t child = StartProgram({GRAVE_RUNNER_PROGRAM, "--headless", "--frames", "200000",
                                          "--frame-interval", "0.016666", "--run-touches", touches.string(),
                                          "--documents", (folder / "documents").string(), "--caches",
                                          (folder / "caches").string()},
                                         (folder / "output.txt").c_str(), Pixels::Skipped);
        ASSERT_GT(child, 0);
        // The first start runs until its first save, however slowly a loaded machine starts it, so
        // that the later kills land among saves.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (kill == 0 && !fs::exists(save) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the program ended by itself: " << ReadWhole(folder / "output.txt");

        if (fs::exists(save))
        {
            everSaved = true;
            const std::string problem = CheckSaveFile(ReadWhole(save));
            ASSERT_TRUE(problem.empty()) << "save.dat: " << problem;
            ++saves;
        }
        else
        {
            ASSERT_FALSE(everSaved) << "save.dat is gone";
        }
        if (fs::exists(client))
        {
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(client))
            {
                ASSERT_NE(entry.path().extension(), ".bad") << entry.path();
                if (!entry.is_regular_file() || entry.path().extension() != ".json")
                    continue;
                ++clientFiles;
                std::string text;
                ASSERT_TRUE(OnlineData::Decrypt(ReadWhole(entry.path()), OnlineData::DefaultFileKeys(), text))
                    << entry.path() << " is not whole blocks";
                // The zero padding ends the text.
                Aerie::JsonValue root;
                ASSERT_TRUE(root.Parse(text.c_str())) << entry.path() << " is not JSON";
            }
        }
    }
    EXPECT_GT(clientFiles, 0) << "the online client wrote no file";
    EXPECT_TRUE(everSaved) << "no run ended in " << 50 << " starts";
    std::printf("save.dat whole after %d of 50 kills\n", saves);
    fs::remove_all(folder);
}
