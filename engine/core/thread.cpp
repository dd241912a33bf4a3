#include "engine/core/thread.h"

#include "engine/core/type_info.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sched.h>
#include <semaphore.h>

PLINTH_SOURCE_FILE_TYPE_IDS(Plinth::AbstractGenericThread, Plinth::PThreadGenericThread)

namespace Plinth
{
namespace
{
// Handed to the new thread, which frees it. The thread waits on the published semaphore before it
// touches its object, so it sees the handle and flags that Start stores after pthread_create. It
// blocks rather than spins: a thread of a fixed priority that spun there kept its lower-priority
// creator off a shared core, and the creator is the one that has to run for the wait to end.
struct ThreadStartInfo
{
    PThreadGenericThread* thread;
    char name[16];
    sem_t published;
};

int DefaultPriority()
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    sched_param param{};
    pthread_attr_getschedparam(&attributes, &param);
    pthread_attr_destroy(&attributes);
    return param.sched_priority;
}

int PriorityFor(ThreadPriority::Enum priority)
{
    const int low = sched_get_priority_min(SCHED_RR);
    const int high = sched_get_priority_max(SCHED_RR);
    const int normal = DefaultPriority();
    switch (priority)
    {
    case ThreadPriority::Highest:
        return high;
    case ThreadPriority::AboveNormal:
        return (high + normal) / 2;
    case ThreadPriority::BelowNormal:
        return (low + normal) / 2;
    case ThreadPriority::Lowest:
        return low;
    default:
        return normal;
    }
}

bool IsDefaultPriority(ThreadPriority::Enum priority)
{
    return priority < ThreadPriority::Lowest || priority > ThreadPriority::Highest ||
           priority == ThreadPriority::Normal;
}
} // namespace

ThreadID AbstractGenericThread::GetCurrentThreadID()
{
    return pthread_self();
}

PThreadGenericThread::~PThreadGenericThread()
{
    if (!m_started)
        return;
    RequestExit();
    if (pthread_equal(m_handle, pthread_self()))
    {
        // Joining itself would deadlock; the thread's resources go when it ends.
        if (!m_joined)
            pthread_detach(m_handle);
        m_joined = true;
        return;
    }
    WaitForExit();
}

bool PThreadGenericThread::Start(const char* name, ThreadPriority::Enum priority)
{
    if (m_started)
        return true;

    ThreadStartInfo* info = static_cast<ThreadStartInfo*>(std::malloc(sizeof(ThreadStartInfo)));
    if (info == nullptr)
    {
        std::fprintf(stderr, "PThreadGenericThread: no memory to start thread \"%s\"\n", name ? name : "");
        return false;
    }
    info->thread = this;
    ShortenThreadName(name, info->name);
    if (sem_init(&info->published, 0, 0) != 0)
    {
        std::fprintf(stderr, "PThreadGenericThread: cannot start thread \"%s\": %s\n", info->name,
                     std::strerror(errno));
        std::free(info);
        return false;
    }

    int result = EINVAL;
    if (!IsDefaultPriority(priority))
    {
        // Fixed priorities live in the round-robin class; without the privilege for it (or when
        // the computed priority is outside its range) the thread gets default attributes.
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_JOINABLE);
        pthread_attr_setinheritsched(&attributes, PTHREAD_EXPLICIT_SCHED);
        pthread_attr_setschedpolicy(&attributes, SCHED_RR);
        sched_param param{};
        param.sched_priority = PriorityFor(priority);
        pthread_attr_setschedparam(&attributes, &param);
        result = pthread_create(&m_handle, &attributes, &PThreadGenericThread::_EntryPoint, info);
        pthread_attr_destroy(&attributes);
    }
    if (IsDefaultPriority(priority) || result == EPERM || result == EINVAL || result == ENOTSUP)
        result = pthread_create(&m_handle, nullptr, &PThreadGenericThread::_EntryPoint, info);

    if (result != 0)
    {
        std::fprintf(stderr, "PThreadGenericThread: cannot start thread \"%s\": %s\n", info->name,
                     std::strerror(result));
        sem_destroy(&info->published);
        std::free(info);
        return false;
    }
    m_started = true;
    m_joined = false;
    // The last touch of info: from here on the new thread owns it (the C library's semaphore may be
    // destroyed as soon as the wait it ends has returned).
    sem_post(&info->published);
    return true;
}

void PThreadGenericThread::WaitForExit()
{
    if (!m_started || m_joined)
        return;
    m_joined = true;
    pthread_join(m_handle, nullptr);
}

void PThreadGenericThread::ThreadEntry()
{
    SetRunning(true);
    Run();
    SetRunning(false);
    OnThreadExit();
}

void* PThreadGenericThread::_EntryPoint(void* startInfo)
{
    ThreadStartInfo* info = static_cast<ThreadStartInfo*>(startInfo);
    while (sem_wait(&info->published) != 0 && errno == EINTR)
    {
    }
    sem_destroy(&info->published);
    PThreadGenericThread* thread = info->thread;
    pthread_setname_np(pthread_self(), info->name);
    std::free(info);
    thread->ThreadEntry();
    return nullptr;
}

void PThreadGenericThread::Yield(unsigned seconds, unsigned nanoseconds)
{
    timespec duration;
    duration.tv_sec = static_cast<time_t>(seconds) + static_cast<time_t>(nanoseconds / 1000000000u);
    duration.tv_nsec = static_cast<long>(nanoseconds % 1000000000u);
    while (nanosleep(&duration, &duration) != 0 && errno == EINTR)
    {
    }
}

void PThreadGenericThread::ShortenThreadName(const char* name, char out[16])
{
    const size_t limit = 15;
    if (name == nullptr)
        name = "";
    const size_t length = std::strlen(name);
    // Dotted names (reverse-domain style) keep their most specific tail.
    const bool keepTail =
        std::strchr(name, '@') == nullptr && length >= limit && std::strchr(name, '.') != nullptr;
    const char* start = keepTail ? name + (length - limit) : name;
    const size_t count = length < limit ? length : limit;
    std::memcpy(out, start, count);
    out[count] = '\0';
}
} // namespace Plinth
