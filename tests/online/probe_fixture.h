#pragma once

// The probe program's tests: the loopback service started in a fresh folder, and the probe run
// against it with the client's storage in the same folder.

#include "engine/core/test_child_process.h"
#include "tests/peers/online/online_peer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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
