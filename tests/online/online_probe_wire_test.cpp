// The probe as a program against the loopback service: what it prints and how it exits.

#include "tests/online/probe_fixture.h"
#include "tests/peers/online/online_peer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;
using probe::ProbeRun;
using probe::RunProbe;

// The probe's exit status and what it wrote to its error stream.
ProbeRun RunProbeForErrors(const std::vector<std::string>& arguments, const fs::path& errorFile)
{
    // The argv pointers below point into these strings, so the vector must stay unchanged and
    // alive until posix_spawn has returned. Adding an argument after the pointers are taken could
    // move the strings and leave the pointers dangling.
    std::vector<std::string> command{ONLINE_PROBE};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : command)
        argv.push_back(argument.data());
    // The argument list of a spawned program ends at a null pointer, not at a count.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // Truncating matters when a path is reused: a shorter message would otherwise keep the tail of
    // the one before it. The probe's standard output goes to /dev/null, so m_output here holds the
    // error stream, unlike in a run made by RunProbe.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ProbeRun run;
    pid_t child = 0;
    // posix_spawn takes argv[0] as a path and does not search PATH. The last argument is the
    // environment: on Linux a null pointer there starts the probe with no variables at all.
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), nullptr) == 0)
    {
        int status = 0;
        // Waiting for the exit comes before the file is read, so the text is everything the probe
        // wrote.
        waitpid(child, &status, 0);
        // A probe killed by a signal has no exit code. It yields -1, which no exit code from 0 to
        // 255 can equal, so a crash never passes for an expected status.
        run.m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(errorFile);
    std::ostringstream text;
    text << in.rdbuf();
    run.m_output = text.str();
    return run;
}

class OnlineProbeWire : public probe::ProbeWire
{
protected:
    // A fatal assertion returns just from the function it stands in. The wrapper makes SetUp
    // return too when StartPeer fails, and GoogleTest then skips the test body, which uses m_peer.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartPeer("online-probe-wire")); }
};

TEST_F(OnlineProbeWire, CallPrintsTheResultOrFailsWithStatusOne)
{
    Json::Value answer(Json::objectValue);
    answer["result"]["answer"] = 42;
    answer["error"] = Json::Value();
    m_peer->ScriptReply("system", "echo", answer);
    const ProbeRun good = RunProbe(With({"call", "system", "echo", "[\"a\",1]"}));
    EXPECT_EQ(good.m_status, 0);
    EXPECT_EQ(good.m_output, "{\"answer\":42}\n");
    // The service saw the parameters as given.
    bool seen = false;
    for (const Json::Value& entry : m_peer->Log())
    {
        if (entry["kind"].asString() == "call" && entry["method"].asString() == "echo")
            seen = true;
    }
    EXPECT_TRUE(seen);

    Json::Value refusal(Json::objectValue);
    refusal["result"] = Json::Value();
    // Appending to a null value turns it into an array, so the reply carries the error
    // [17,"denied"] beside a null result.
    refusal["error"].append(17);
    refusal["error"].append("denied");
    m_peer->ScriptReply("system", "refuse", refusal);
    const ProbeRun failed = RunProbe(With({"call", "system", "refuse", "[]"}));
    EXPECT_EQ(failed.m_status, 1);
    EXPECT_EQ(failed.m_output, "");
}

TEST_F(OnlineProbeWire, TimePrintsTheServiceClock)
{
    m_peer->SetClockOffset(5000);
    const ProbeRun run = RunProbe(With({"time"}));
    ASSERT_EQ(run.m_status, 0);
    // Text that does not start with a number reads as 0, far outside the tolerance below.
    const long long printed = std::atoll(run.m_output.c_str());
    // This clock is read after the probe has exited, so a slow run makes the printed time fall
    // behind the expected one. The three seconds cover that delay and the rounding to whole
    // seconds.
    const long long expected = static_cast<long long>(std::time(nullptr)) + 5000;
    EXPECT_LE(std::llabs(printed - expected), 3) << run.m_output;
}

TEST_F(OnlineProbeWire, GuestLogsInAndApplicationsPrintsTheServicesList)
{
    const ProbeRun guest = RunProbe(With({"guest"}));
    ASSERT_EQ(guest.m_status, 0) << guest.m_output;
    // Calling back() on an empty string is undefined, so this has to stop the test first.
    ASSERT_FALSE(guest.m_output.empty());
    EXPECT_EQ(guest.m_output.back(), '\n');
    const std::string id = guest.m_output.substr(0, guest.m_output.size() - 1);
    EXPECT_FALSE(m_peer->Account(id).isNull()) << id;

    Json::Value list(Json::objectValue);
    list["applications"]["runner"]["name"] = "Grave Runner";
    list["applications"]["runner"]["stores"]["apple"]["storeId"] = "a-store";
    // The list is stored under the id the guest run printed, so it can be set no earlier than
    // this.
    m_peer->SetApplications(id, list);
    const ProbeRun applications = RunProbe(With({"applications"}));
    ASSERT_EQ(applications.m_status, 0) << applications.m_output;
    Json::Value printed;
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream stream(applications.m_output);
    ASSERT_TRUE(Json::parseFromStream(builder, stream, &printed, &errors)) << errors;
    // Comparing parsed values leaves member order and spacing in the printed text free.
    EXPECT_EQ(printed, list);
    // The second run asked as the user the first one made: no second guest login.
    size_t guests = 0;
    for (const Json::Value& entry : m_peer->Log())
    {
        if (entry["kind"].asString() == "call" && entry["method"].asString() == "guest")
            ++guests;
    }
    EXPECT_EQ(guests, 1u);
}

TEST_F(OnlineProbeWire, AGuestLoginTheServiceRefusesExitsWithOne)
{
    Peers::OnlineFaultPlan plan;
    plan.m_fault = Peers::OnlineFault::ServiceError;
    plan.m_service = "auth";
    plan.m_word = "service closed";
    m_peer->AddFault(plan);
    const ProbeRun run = RunProbe(With({"guest"}));
    EXPECT_EQ(run.m_status, 1);
    EXPECT_EQ(run.m_output, "");
}

TEST_F(OnlineProbeWire, SyncExitsWithZeroOnSuccessAndWithOneAndTheMessageOnFailure)
{
    const ProbeRun good = RunProbeForErrors(With({"sync"}), m_dir / "errors-1");
    EXPECT_EQ(good.m_status, 0) << good.m_output;
    size_t syncs = 0;
    for (const Json::Value& entry : m_peer->Log())
    {
        if (entry["kind"].asString() == "call" && entry["method"].asString() == "sync")
            ++syncs;
    }
    // The count is taken before the second run, whose own sync call would otherwise be in the log
    // as well.
    EXPECT_EQ(syncs, 1u);

    Peers::OnlineFaultPlan plan;
    plan.m_fault = Peers::OnlineFault::ServiceError;
    plan.m_service = "game";
    plan.m_method = "sync";
    plan.m_word = "sync closed";
    m_peer->AddFault(plan);
    const ProbeRun failed = RunProbeForErrors(With({"sync"}), m_dir / "errors-2");
    EXPECT_EQ(failed.m_status, 1);
    // The match is exact: one more line on the error stream would fail it.
    EXPECT_EQ(failed.m_output, "sync closed\n");
}

// A guest login and a sync write each file once per change, and only the durable ones (the
// transaction log) reach the disk by fsync, on the flusher: the thread that pumps the client makes
// none. Before, the same run committed 30 files and made 62 fsync calls on that thread.
TEST_F(OnlineProbeWire, ALoginAndSyncCommitEachChangeOnceAndSyncOnlyOnTheFlusher)
{
    const fs::path countsFile = m_dir / "file-counts";
    std::vector<std::string> arguments = With({"sync"});
    // The option goes in front of the arguments from With, so "sync" stays last.
    arguments.insert(arguments.begin(), {"--file-counts", countsFile.string()});
    const ProbeRun run = RunProbeForErrors(arguments, m_dir / "errors");
    ASSERT_EQ(run.m_status, 0) << run.m_output;
    std::ifstream in(countsFile);
    std::string commitsWord, closingWord, flusherWord;
    unsigned long long commits = 0, closing = 0, flusher = 0;
    in >> commitsWord >> commits >> closingWord >> closing >> flusherWord >> flusher;
    // The file reads like "commits 12 closing-thread-syncs 0 flusher-syncs 2". If it is missing or
    // cut short, some words stay empty and the test stops here. Without this check the counters'
    // initial zeros would satisfy the closing-thread expectation below.
    ASSERT_EQ(commitsWord + closingWord + flusherWord, "commitsclosing-thread-syncsflusher-syncs");
    EXPECT_EQ(closing, 0u);
    EXPECT_GE(flusher, 2u); // the transaction log and its folder at least
    EXPECT_LE(flusher, 4u);
    EXPECT_LE(commits, 20u);
}

TEST(OnlineProbeUsage, BadUsageExitsWithTwo)
{
    // Each list breaks the usage in its own way, such as an unknown command, a call without its
    // method, an object where the echo test passes an array, an unknown option, or a missing
    // storage or universe. Status 2 keeps these apart from status 1, which the tests above expect
    // when the service refuses a request.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--storage", "/tmp/x", "frobnicate"},
        {"--storage", "/tmp/x", "--universe", "http://127.0.0.1:9/", "call", "system"},
        {"--storage", "/tmp/x", "--universe", "http://127.0.0.1:9/", "call", "system", "echo", "{}"},
        {"--storage", "/tmp/x", "--bogus", "1", "time"},
        {"--storage", "/tmp/x", "--connectivity", "7", "kill-loop"},
        {"--storage", "/tmp/x", "--static-data-key", "zz", "kill-loop"},
        {"--universe", "http://127.0.0.1:9/", "time"},
        {"--storage", "/tmp/x", "--universe", "http://127.0.0.1:9/", "guest", "again"},
        {"--storage", "/tmp/x", "applications"},
    };
    for (const std::vector<std::string>& arguments : cases)
    {
        std::string joined;
        for (const std::string& argument : arguments)
            joined += argument + " ";
        // The trace adds the joined arguments to a failure message, which otherwise would not tell
        // which case failed.
        SCOPED_TRACE(joined);
        EXPECT_EQ(RunProbe(arguments).m_status, 2);
    }
}

} // namespace
