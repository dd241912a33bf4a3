#pragma once

// The probe program's tests: the loopback service started in a fresh folder, and the probe run
// against it with the client's storage in the same folder; for the kill tests, the probe started,
// read while it works and killed.

#include "engine/core/test_child_process.h"
#include "tests/peers/online/online_peer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace probe
{

struct ProbeRun
{
    int m_status = -1;
    std::string m_output;
};

// The probe's exit status (-1 when it did not exit) and what it printed.
inline ProbeRun RunProbe(const std::vector<std::string>& arguments)
{
    std::vector<std::string> command{ONLINE_PROBE};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ProbeRun run;
    int output = -1;
    const pid_t child = Plinth::Testing::StartChild(command, output);
    if (child <= 0)
        return run;
    char buffer[4096];
    ssize_t count = 0;
    while ((count = read(output, buffer, sizeof buffer)) > 0)
        run.m_output.append(buffer, static_cast<size_t>(count));
    close(output);
    int status = 0;
    waitpid(child, &status, 0);
    run.m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The first line of a text file.
inline std::string ReadFirstLine(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    return text;
}

// The loopback service for a kill test: the game's static data from `staticSources`, a life long
// enough for hundreds of restarts, and the probe's arguments to reach it with the static-data key
// kept in `keysDir`.
struct KillPeer
{
    std::filesystem::path m_dir;
    std::unique_ptr<Peers::OnlinePeer> m_peer;
    std::string m_key;

    // Call through ASSERT_NO_FATAL_FAILURE.
    void Start(const std::string& folderPrefix, const std::filesystem::path& staticSources,
               const std::filesystem::path& keysDir)
    {
        std::string pattern = "/tmp/" + folderPrefix + "-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        Peers::OnlinePeerOptions options;
        options.m_stateDir = (m_dir / "peer").string();
        options.m_staticSource = (staticSources / "game").string();
        options.m_lifetime = std::chrono::seconds(900);
        m_peer = std::make_unique<Peers::OnlinePeer>(options);
        ASSERT_TRUE(m_peer->IsReady()) << m_peer->Error();
        m_key = ReadFirstLine(keysDir / "modulus.hex") + ":" + ReadFirstLine(keysDir / "exponent.hex");
    }
    void Stop()
    {
        m_peer.reset();
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir);
    }

    // The probe's whole command line for one of its commands.
    std::vector<std::string> Command(const char* what) const
    {
        return {ONLINE_PROBE, "--universe", m_peer->UniverseUrl(), "--storage", (m_dir / "client").string(),
                "--static-data-key", m_key, what};
    }
    // The same without the program, for RunProbe.
    std::vector<std::string> Arguments(const char* what) const
    {
        std::vector<std::string> command = Command(what);
        command.erase(command.begin());
        return command;
    }
};

// Reads the child's lines until the deadline, handing each whole one to `onLine`, which says
// whether the line is one the test counts; with `first`, returns at the first such line.
inline void ReadLinesUntil(int output, std::string& pending, int64_t until, bool first,
                           const std::function<bool(const std::string&)>& onLine)
{
    for (;;)
    {
        const int64_t left = until - Plinth::Testing::MonotonicMicroseconds();
        pollfd ready{output, POLLIN, 0};
        const int readyCount = poll(&ready, 1, left > 0 ? static_cast<int>((left + 999) / 1000) : 0);
        if (readyCount < 0 && errno == EINTR)
            continue;
        if (readyCount <= 0)
            return;
        char buffer[4096];
        const ssize_t count = read(output, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return;
        pending.append(buffer, static_cast<size_t>(count));
        bool any = false;
        for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n'))
        {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            any = onLine(line) || any;
        }
        if (first && any)
            return;
    }
}

// Kills the child and reaps it: its wait status, or -1 when it could not be reaped.
inline int KillChild(pid_t child)
{
    ::kill(child, SIGKILL);
    int status = 0;
    return waitpid(child, &status, 0) == child ? status : -1;
}

class ProbeWire : public ::testing::Test
{
protected:
    // Call through ASSERT_NO_FATAL_FAILURE.
    void StartPeer(const std::string& folderPrefix)
    {
        std::string pattern = "/tmp/" + folderPrefix + "-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        Peers::OnlinePeerOptions options;
        options.m_stateDir = (m_dir / "peer").string();
        m_peer = std::make_unique<Peers::OnlinePeer>(options);
        ASSERT_TRUE(m_peer->IsReady()) << m_peer->Error();
    }
    void TearDown() override
    {
        m_peer.reset();
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir);
    }

    // The probe's arguments for the service and the storage, then the command's.
    std::vector<std::string> With(std::vector<std::string> command)
    {
        std::vector<std::string> arguments{"--universe", m_peer->UniverseUrl(), "--storage", (m_dir / "client").string()};
        arguments.insert(arguments.end(), command.begin(), command.end());
        return arguments;
    }

    std::filesystem::path m_dir;
    std::unique_ptr<Peers::OnlinePeer> m_peer;
};

} // namespace probe
