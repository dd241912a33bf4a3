// The program against the loopback online service: a scripted classic run with a universe given
// for the run, then a start without the profile. The guest logs in once, its run's coins reach the
// service by the next synchronisation, and nothing logs in again at the next start.

#include "tests/peers/online/online_peer.h"
#include "tests/run_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The id the provider logged for the guest's account; empty when none.
std::string GuestAccount(const std::string& output)
{
    const std::string marker = "Provider_Aerie: guest ";
    const size_t at = output.find(marker);
    if (at == std::string::npos)
        return {};
    const size_t start = at + marker.size();
    return output.substr(start, output.find(' ', start) - start);
}

int Calls(const Peers::OnlinePeer& peer, const char* service, const char* method)
{
    int count = 0;
    for (const Json::Value& entry : peer.Log())
        count += entry["service"].asString() == service && entry["method"].asString() == method ? 1 : 0;
    return count;
}

TEST(ProgramOnline, AClassicRunsCoinsReachTheServiceAndTheGuestLogsInOnce)
{
    const fs::path folder = fs::temp_directory_path() / ("program-online-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    Peers::OnlinePeerOptions options;
    options.m_stateDir = (folder / "peer").string();
    options.m_signingKeyPem = ReadAll(AERIE_SIGNING_KEY);
    options.m_lifetime = std::chrono::seconds(600);
    // The game's own set: the service knows its currencies and gives a new account its gifts.
    options.m_staticSource = (fs::path(PLINTH_SOURCE_DIR) / "content/aerie").string();
    Peers::OnlinePeer peer(options);
    ASSERT_TRUE(peer.IsReady()) << peer.Error();

    const fs::path data = fs::path(PLINTH_SOURCE_DIR) / "tests/testdata/classic_run";
    const std::vector<std::string> common = {"--headless", "--documents", (folder / "documents").string(),
                                             "--caches", (folder / "caches").string(), "--universe",
                                             peer.UniverseUrl()};
    std::vector<std::string> run = {GRAVE_RUNNER_PROGRAM, "--classic-run", "--frames", "12000",
                                    "--run-touches", (data / "touches.txt").string(),
                                    "--run-profile", (data / "profile.json").string(),
                                    "--run-trace", (folder / "trace.txt").string()};
    run.insert(run.end(), common.begin(), common.end());
    ASSERT_EQ(RunProgram(run, nullptr, (folder / "run.txt").c_str()), 0) << ReadAll(folder / "run.txt");
    const std::string first = ReadAll(folder / "run.txt");
    const std::string account = GuestAccount(first);
    ASSERT_FALSE(account.empty()) << first;
    EXPECT_NE(ReadAll(folder / "trace.txt").find("record bank coins 52"), std::string::npos);
    EXPECT_EQ(Calls(peer, "auth", "guest"), 1);

    std::vector<std::string> again = {GRAVE_RUNNER_PROGRAM, "--frames", "600", "--frame-interval", "0.016666"};
    again.insert(again.end(), common.begin(), common.end());
    ASSERT_EQ(RunProgram(again, nullptr, (folder / "again.txt").c_str()), 0) << ReadAll(folder / "again.txt");
    EXPECT_EQ(Calls(peer, "auth", "guest"), 1) << ReadAll(folder / "again.txt");
    EXPECT_GE(Calls(peer, "game", "sync"), 1);
    // The login came before any synchronisation.
    const std::vector<Json::Value> log = peer.Log();
    for (const Json::Value& entry : log)
    {
        if (entry["service"].asString() == "game" && entry["method"].asString() == "sync")
            break;
        EXPECT_FALSE(entry["service"].asString() == "auth" && entry["method"].asString() != "guest")
            << entry.toStyledString();
    }
    EXPECT_EQ(peer.Account(account)["userData"]["bank"]["coins"]["qty"].asDouble(), 52.0)
        << peer.Account(account).toStyledString();
    if (!::testing::Test::HasFailure())
        fs::remove_all(folder);
}
} // namespace
