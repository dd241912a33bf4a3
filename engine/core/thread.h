#pragma once

#include <pthread.h>

namespace Plinth
{
struct ThreadPriority
{
    enum Enum : int
    {
        Lowest = -2,
        BelowNormal = -1,
        Normal = 0,
        AboveNormal = 1,
        Highest = 2,
    };
};

using ThreadID = pthread_t;

// A thread object with a virtual body. A subclass supplies Run(); its destructor should wait
// for the thread before its own members go, because the base destructor runs too late for that.
class AbstractGenericThread
{
public:
    virtual ~AbstractGenericThread() = default;

    // Starts the thread once. False (with one line on stderr) when the thread could not be
    // created; a started thread is left alone and true is returned.
    virtual bool Start(const char* name, ThreadPriority::Enum priority) = 0;
    virtual void WaitForExit() = 0;
    virtual void Run() = 0;
    // Called on the thread after Run() returns.
    virtual void OnThreadExit() {}
    virtual void ThreadEntry() = 0;

    static ThreadID GetCurrentThreadID();

    bool IsRunning() const { return __atomic_load_n(&m_running, __ATOMIC_SEQ_CST); }
    bool IsExitRequested() const { return __atomic_load_n(&m_exitRequested, __ATOMIC_SEQ_CST); }
    void RequestExit() { __atomic_store_n(&m_exitRequested, true, __ATOMIC_SEQ_CST); }

protected:
    void SetRunning(bool running) { __atomic_store_n(&m_running, running, __ATOMIC_SEQ_CST); }

private:
    bool m_running = false;
    bool m_exitRequested = false;
};

class PThreadGenericThread : public AbstractGenericThread
{
public:
    PThreadGenericThread() = default;
    ~PThreadGenericThread() override;

    PThreadGenericThread(const PThreadGenericThread&) = delete;
    PThreadGenericThread& operator=(const PThreadGenericThread&) = delete;

    bool Start(const char* name, ThreadPriority::Enum priority) override;
    void WaitForExit() override;
    void ThreadEntry() override;

    // Sleeps for seconds + nanoseconds / 10^9 seconds and the remaining nanoseconds.
    static void Yield(unsigned seconds, unsigned nanoseconds);

    // The 15-character name the platform is given for a thread name.
    static void ShortenThreadName(const char* name, char out[16]);

    bool IsStarted() const { return m_started; }

private:
    static void* _EntryPoint(void* startInfo);

    pthread_t m_handle{};
    bool m_started = false;
    bool m_joined = false;
};
} // namespace Plinth
