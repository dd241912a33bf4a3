#include "engine/platform/linux/stop_signals.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace
{
// The child's state as the parent sees it: still running, or ended by a signal (0 for any other end).
bool WaitForEnd(pid_t child, int& signal, int milliseconds)
{
    for (int waited = 0; waited < milliseconds; waited += 5)
    {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
        {
            signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}
} // namespace

// A child stuck in an endless loop that never asks for the request: the first signal only makes the
// request, the second ends the process by its default action, whichever of the two each one is.
TEST(StopSignals, TheSecondSignalEndsAProcessWhoseLoopNeverComesRound)
{
    const struct
    {
        int first;
        int second;
    } cases[] = {{SIGINT, SIGINT}, {SIGTERM, SIGTERM}, {SIGTERM, SIGINT}, {SIGINT, SIGTERM}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            close(ready[0]);
            const Plinth::Linux::StopSignals signals;
            const char byte = 1;
            if (write(ready[1], &byte, 1) != 1)
                _exit(3);
            // The hung frame: it would look at the request, but a request alone must not end it.
            volatile unsigned spin = 0;
            for (;;)
                spin = spin + 1;
        }
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1);
        close(ready[0]);

        int signal = -1;
        kill(child, c.first);
        EXPECT_FALSE(WaitForEnd(child, signal, 200)) << "the first signal ended the process";
        kill(child, c.second);
        const bool ended = WaitForEnd(child, signal, 5000);
        if (!ended)
        {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        ASSERT_TRUE(ended) << "the second signal did not end the process";
        EXPECT_EQ(signal, c.second);
    }
}

// In the loop's own process: a signal becomes one request, and the handlers before come back.
TEST(StopSignals, ASignalIsOneRequestAndTheHandlersBeforeComeBack)
{
    struct sigaction before = {};
    sigaction(SIGINT, nullptr, &before);
    {
        const Plinth::Linux::StopSignals signals;
        EXPECT_FALSE(Plinth::Linux::StopSignals::TakeRequest());
        // raise() delivers before it returns on the calling thread.
        raise(SIGTERM);
        EXPECT_TRUE(Plinth::Linux::StopSignals::TakeRequest());
        EXPECT_FALSE(Plinth::Linux::StopSignals::TakeRequest());
    }
    struct sigaction after = {};
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}
