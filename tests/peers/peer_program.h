#pragma once

// Starts a peer's command form and reads the port from the line it prints once it accepts,
// "listening 127.0.0.1:<port>", within ten seconds. The tests of the peers' programs share it.

#include <poll.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

extern char** environ;

namespace Peers
{
// The child's id, or 0 when it could not be started; port is 0 unless the line came.
inline pid_t StartPeerProgram(const char* program, const char* const* argv, int& port, std::string& line)
{
    port = 0;
    line.clear();
    int out[2];
    if (pipe(out) != 0)
        return 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, program, &actions, nullptr, const_cast<char**>(argv), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    char c = 0;
    pollfd p{out[0], POLLIN, 0};
    while (started && poll(&p, 1, 10000) > 0 && read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    close(out[0]);
    const char* marker = "listening 127.0.0.1:";
    if (line.rfind(marker, 0) == 0)
        port = std::atoi(line.c_str() + std::strlen(marker));
    return started ? pid : 0;
}
} // namespace Peers
