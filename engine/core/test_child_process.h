#pragma once

// For the tests that kill a child program at random moments to show that what it writes survives:
// the child starts with its standard output on a pipe and prints one step number per line as each
// write is committed; the test reads those lines as they come.

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace Plinth
{
namespace Testing
{
inline int64_t MonotonicMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Starts the program (arguments[0]) with the other arguments; the read end of its standard output
// comes back through `output`. With quietErrors its standard error goes to /dev/null, so that its
// log lines stay out of the test's output. -1 when it cannot be started.
inline pid_t StartChild(const std::vector<std::string>& arguments, int& output, bool quietErrors = true)
{
    // Made before the fork: the child may only make async-signal-safe calls before exec.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int ends[2];
    if (arguments.empty() || pipe(ends) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0)
    {
        dup2(ends[1], STDOUT_FILENO);
        close(ends[0]);
        close(ends[1]);
        if (quietErrors)
        {
            const int quiet = open("/dev/null", O_WRONLY);
            if (quiet >= 0)
                dup2(quiet, STDERR_FILENO);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(ends[1]);
    if (child < 0)
    {
        close(ends[0]);
        return -1;
    }
    output = ends[0];
    return child;
}

// Reads what the pipe holds until the deadline (or its end); each whole line that starts with
// `prefix` is a step number after it, and the last one read lands in lastStep (every one, in
// order, in `every` when given). Other lines are passed over. A part line waits in `pending` for
// its end.
inline void DrainSteps(int output, std::string& pending, long long& lastStep, int64_t until,
                       const std::string& prefix = std::string(), std::vector<long long>* every = nullptr)
{
    char buffer[4096];
    for (;;)
    {
        const int64_t left = until - MonotonicMicroseconds();
        pollfd ready{output, POLLIN, 0};
        if (poll(&ready, 1, left > 0 ? static_cast<int>((left + 999) / 1000) : 0) <= 0)
            return;
        const ssize_t count = read(output, buffer, sizeof(buffer));
        if (count <= 0)
            return;
        pending.append(buffer, static_cast<size_t>(count));
        size_t end = 0;
        while ((end = pending.find('\n')) != std::string::npos)
        {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line.compare(0, prefix.size(), prefix) == 0)
            {
                lastStep = std::atoll(line.c_str() + prefix.size());
                if (every != nullptr)
                    every->push_back(lastStep);
            }
        }
    }
}

// The whole content of a file; empty when it cannot be read.
inline std::string ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One kill of a child that reports its steps: starts it, waits (up to 20 s) until it reports a
// step past `reported`, so that the kill lands among its writes rather than in its start-up, lets
// it run on for `delayMicroseconds`, kills it and answers the last step it reported. -1 when it
// could not be started, reported nothing new, or ended before it was killed.
inline long long KillWhileWriting(const std::vector<std::string>& arguments, long long reported,
                                  int64_t delayMicroseconds)
{
    int output = -1;
    const pid_t child = StartChild(arguments, output);
    if (child <= 0)
        return -1;
    std::string pending;
    long long last = reported;
    const int64_t deadline = MonotonicMicroseconds() + 20000000;
    while (last == reported && MonotonicMicroseconds() < deadline)
        DrainSteps(output, pending, last, MonotonicMicroseconds() + 10000);
    if (last != reported)
        DrainSteps(output, pending, last, MonotonicMicroseconds() + delayMicroseconds);
    ::kill(child, SIGKILL);
    int status = 0;
    const bool killed = waitpid(child, &status, 0) == child && WIFSIGNALED(status);
    DrainSteps(output, pending, last, MonotonicMicroseconds());
    close(output);
    return killed && last != reported ? last : -1;
}
} // namespace Testing
} // namespace Plinth
