#pragma once

// Hands the kits' framework answers to the main thread: a kit posts what its framework would call
// back with, from any thread, and the shell's frame step runs it. Nothing posted runs inside the
// call that posted it.

#include <functional>
#include <mutex>
#include <vector>

namespace Plinth
{
namespace Kits
{
class MainQueue
{
public:
    using Task = std::function<void()>;

    static MainQueue& Get();

    // Any thread.
    void Post(Task task);
    // Main thread: runs what was posted before the call, in order; what those tasks post runs at
    // the next pump. With nothing posted it takes the lock only and allocates nothing.
    void Pump();
    // Drops what is waiting, unrun: for tests that start a kit afresh.
    void Clear();
    bool IsEmpty() const;

private:
    mutable std::mutex m_lock;
    std::vector<Task> m_waiting;
    // The tasks being run, kept so that their room is reused from frame to frame.
    std::vector<Task> m_running;
};

// Called once per frame by the shell's frame step, on the main thread: every kit's answers.
void PumpSandboxes();
} // namespace Kits
} // namespace Plinth
