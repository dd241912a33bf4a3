#include "engine/platform/kits/sandbox/main_queue.h"

namespace Plinth
{
namespace Kits
{
MainQueue& MainQueue::Get()
{
    // Never destroyed: the kits' workers are detached and may still hand an answer over while the
    // program exits and its statics go, and a queue freed under them corrupted the heap.
    static MainQueue* s_queue = new MainQueue();
    return *s_queue;
}

void MainQueue::Post(Task task)
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_waiting.push_back(std::move(task));
}

void MainQueue::Pump()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_waiting.empty())
            return;
        m_running.swap(m_waiting);
    }
    for (Task& task : m_running)
        task();
    m_running.clear();
}

void MainQueue::Clear()
{
    std::lock_guard<std::mutex> hold(m_lock);
    m_waiting.clear();
}

bool MainQueue::IsEmpty() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_waiting.empty();
}

void PumpSandboxes()
{
    MainQueue::Get().Pump();
}
} // namespace Kits
} // namespace Plinth
