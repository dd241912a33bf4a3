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
    // The services come up with the built-in provider, the program's online provider and its
    // dashboard's, the Facebook, Google, Twitter, advertising, ad-mediation, platform and game network
    // providers and the device's guest.
    for (const char* line : {"Services: provider Provider_Default started", "Services: provider Provider_Aerie started",
                             "Services: provider Provider_AerieWebview started",
                             "Services: provider Provider_Facebook started",
                             "Services: provider Provider_Google started",
                             "Services: provider Provider_Twitter started", "Services: provider Provider_MoPub started",
                             "Services: provider Provider_Chartboost started",
                             "Services: provider Provider_AdMediation started",
                             "Services: provider Provider_Apple started",
                             "Services: provider Provider_GameCenter started", "User store: created the guest",
                             "Services: the player is Guest"})
        EXPECT_NE(run.log.find(line), std::string::npos) << line << "\n" << run.log;
    EXPECT_EQ(run.log.find("Game interface left empty: network: providers"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("Game interface left empty: screens"), std::string::npos) << run.log;
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// The player's state lives in the online client's files: made from the shipped offline set at the
// first start, read back at the next, replaced by the developer's profile. Offline every
// synchronisation fails: the first load of a new player asks for one and leaving the window and
// coming back asks once more; a plain second start asks for none.
TEST_F(GameStartup, TheOnlineProviderKeepsThePlayerAndSynchronisesOnReturn)
{
    const std::string timeline = m_folder + "/timeline.txt";
    {
        std::ofstream(timeline) << "30 resign-active\n60 become-active\n";
    }
    const std::string screens = m_folder + "/screens.txt";
    const ProgramRun first = RunGame(m_folder, {"--timeline", timeline, "--screen-trace", screens});
    ASSERT_EQ(first.status, 0) << first.log;
    EXPECT_EQ(Count(ReadText(screens), "trigger SyncFailed"), 2u) << ReadText(screens);
    EXPECT_EQ(Count(ReadText(screens), "trigger SyncComplete"), 0u) << ReadText(screens);
    EXPECT_EQ(first.log.find("Provider_Local:"), std::string::npos) << first.log;
    EXPECT_EQ(first.log.find("provider Provider_Local started"), std::string::npos) << first.log;
    // Offline the run's analytics calls stay in the documents folder: the stored events, one JSON
    // array ended by a zero byte, and the analytics state beside the call queue.
    const std::string analytics = ReadText(m_folder + "/documents/kontagent-precompiled.dat");
    EXPECT_NE(analytics.find("\"eventName\":\"game_discovery\""), std::string::npos) << analytics;
    ASSERT_GE(analytics.size(), 3u);
    EXPECT_EQ(analytics.front(), '[');
    EXPECT_EQ(analytics.substr(analytics.size() - 2), std::string("]\0", 2));
    EXPECT_EQ(ReadText(m_folder + "/documents/kontagent/state.dat").size(), 8u);

    const ProgramRun second = RunGame(m_folder, {"--screen-trace", screens});
    ASSERT_EQ(second.status, 0) << second.log;
    EXPECT_EQ(Count(ReadText(screens), "trigger SyncStarted"), 0u) << ReadText(screens);

    const std::string profile = m_folder + "/profile.json";
    {
        std::ofstream(profile) << R"({"attributes": {"characterIndex": 0}, "balances": {"coins": 4321}})";
    }
    const ProgramRun third = RunGame(m_folder, {"--run-profile", profile});
    ASSERT_EQ(third.status, 0) << third.log;
    EXPECT_NE(third.log.find("Provider_Aerie: the run profile replaces the guest's state"), std::string::npos)
        << third.log;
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
