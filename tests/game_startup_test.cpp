// The built program's start: over the built content it runs its frames and ends with status 0,
// logging no missing file; with a bundle folder that holds no tuning file, or no weapons file, it
// stops with a logged error and a non-zero status instead of waiting for the file. (The other
// content it cannot start without is tried in content_damage_test.)

#include "tests/run_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
struct ProgramRun
{
    int status;
    std::string log;
};

ProgramRun RunGame(const std::string& folder, const std::vector<std::string>& extra)
{
    std::vector<std::string> arguments = {GRAVE_RUNNER_PROGRAM, "--headless", "--frames", "120", "--documents",
                                          folder + "/documents", "--caches", folder + "/caches"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    const std::string log = folder + "/log.txt";
    const int status = RunProgram(arguments, nullptr, log.c_str());
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    return {status, text.str()};
}

class GameStartup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char folderTemplate[] = "/tmp/grave_runner_startup_XXXXXX";
        const char* made = mkdtemp(folderTemplate);
        ASSERT_NE(made, nullptr);
        m_folder = made;
    }
    void TearDown() override { EXPECT_EQ(std::system(("rm -rf " + m_folder).c_str()), 0); }

    std::string m_folder;
};

TEST_F(GameStartup, TheGameStartsRunsAndEndsWithoutAMissingFile)
{
    const ProgramRun run = RunGame(m_folder, {});
    EXPECT_EQ(run.status, 0) << run.log;
    for (const char* missing : {"missing", "cannot be", "not found", "No such file"})
    {
        // The sound library's own device probing is not the game's.
        std::istringstream lines(run.log);
        for (std::string line; std::getline(lines, line);)
        {
            if (line.rfind("ALSA lib", 0) == 0 || line.rfind("AL lib", 0) == 0)
                continue;
            EXPECT_EQ(line.find(missing), std::string::npos) << line;
        }
    }
    // The services come up with the built-in provider and the device's guest; the program's own
    // providers are not built yet, which the registration says.
    for (const char* line : {"Services: provider Provider_Default started", "User store: created the guest",
                             "Services: the player is Guest", "Game interface left empty: network: providers"})
        EXPECT_NE(run.log.find(line), std::string::npos) << line << "\n" << run.log;
    EXPECT_EQ(run.log.find("Game interface left empty: screens"), std::string::npos) << run.log;
}

// What start-up needs before the weapons and the tuning: the display's shaders and the input map.
void CopyEarlyContent(const std::string& bundle)
{
    ASSERT_EQ(std::system(("mkdir -p " + bundle + "/xml").c_str()), 0);
    ASSERT_EQ(std::system(("cp -r " GRAVE_RUNNER_CONTENT_DIR "/shaders " + bundle + "/").c_str()), 0);
    ASSERT_EQ(std::system(("cp " GRAVE_RUNNER_CONTENT_DIR "/xml/Input.txt " + bundle + "/xml/").c_str()), 0);
}

TEST_F(GameStartup, WithoutTheTuningFileStartUpStopsWithAnError)
{
    // The weapons are read first, so the bundle holds them.
    const std::string bundle = m_folder + "/bundle";
    CopyEarlyContent(bundle);
    ASSERT_EQ(std::system(("cp " GRAVE_RUNNER_CONTENT_DIR "/xml/weapons.xml " + bundle + "/xml/").c_str()), 0);
    const ProgramRun run = RunGame(m_folder, {"--bundle", bundle});
    EXPECT_NE(run.status, 0) << run.log;
    EXPECT_NE(run.log.find("xml/settings.xml cannot be loaded"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("xml/weapons.xml cannot be loaded"), std::string::npos) << run.log;
}

TEST_F(GameStartup, WithoutTheWeaponsFileStartUpStopsWithAnError)
{
    const std::string bundle = m_folder + "/bundle";
    CopyEarlyContent(bundle);
    const ProgramRun run = RunGame(m_folder, {"--bundle", bundle});
    EXPECT_NE(run.status, 0) << run.log;
    EXPECT_NE(run.log.find("start-up stopped: the weapons file xml/weapons.xml cannot be loaded"), std::string::npos)
        << run.log;
}
// The usage reads from its first line: the host's options, then the program's own developer options,
// both for --help and after an option the program does not know.
TEST_F(GameStartup, TheUsageComesFirstAndListsTheDeveloperOptionsAfterIt)
{
    const std::string log = m_folder + "/usage.txt";
    struct Case
    {
        const char* option;
        int status;
    };
    for (const Case c : {Case{"--help", 0}, Case{"--no-such-option", 2}})
    {
        ASSERT_EQ(RunProgram({GRAVE_RUNNER_PROGRAM, c.option}, nullptr, log.c_str()), c.status) << c.option;
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        const std::string usage = text.str();
        const size_t start = usage.find("Usage: grave-runner");
        const size_t developer = usage.find("Developer options:");
        ASSERT_NE(start, std::string::npos) << usage;
        ASSERT_NE(developer, std::string::npos) << usage;
        EXPECT_LT(start, developer) << usage;
        EXPECT_NE(usage.find("--classic-run", developer), std::string::npos) << usage;
        if (c.status == 0)
        {
            EXPECT_EQ(start, 0u) << usage;
        }
    }
}

} // namespace
