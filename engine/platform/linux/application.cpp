/*
 * Holds the state one running application shares: its folders, device id, repeating timers and
 * stats reporter. Folders and the device id are made on first use and remembered. The loop drives
 * the timers by passing its time to RunTimers, and that time is also the base for timers started
 * later.
 */
#include "engine/platform/linux/application.h"

#include "engine/platform/linux/folders.h"
#include "engine/platform/linux/machine_facts.h"

namespace Plinth
{
namespace Linux
{

namespace
{

Application* s_shared = nullptr;

} // namespace

Application* Application::GetShared()
{
    return s_shared;
}

Application::Application(const Options& options, bool headless, const Folders& folders, View& view)
    : m_options(options), m_headless(headless), m_folders(folders), m_view(&view)
{
    m_timers.reserve(8);
    // The first instance becomes the shared one; a later one neither replaces it nor clears it
    // when destroyed.
    if (s_shared == nullptr)
        s_shared = this;
}

Application::~Application()
{
    if (s_shared == this)
        s_shared = nullptr;
}

const std::string& Application::GetDocumentsPath()
{
    // The flag keeps the result, so a folder that could not be made is tried again at the next
    // call; the path is returned either way.
    if (!m_documentsMade)
        m_documentsMade = EnsureFolder(m_folders.m_documents);
    return m_folders.m_documents;
}

const std::string& Application::GetCachesPath()
{
    if (!m_cachesMade)
        m_cachesMade = EnsureFolder(m_folders.m_caches);
    return m_folders.m_caches;
}

const std::string& Application::GetDeviceId()
{
    if (!m_deviceIdRead)
    {
        // Set before the attempt, so a failure is not retried: the id stays empty until
        // RegenerateDeviceId succeeds.
        m_deviceIdRead = true;
        if (!ReadOrCreateDeviceId(GetDocumentsPath(), m_deviceId))
            m_deviceId.clear();
    }
    return m_deviceId;
}

bool Application::RegenerateDeviceId()
{
    // Written to a local first, so a failure leaves the current id as it was.
    std::string fresh;
    if (!CreateDeviceId(GetDocumentsPath(), fresh))
        return false;
    m_deviceIdRead = true;
    m_deviceId = fresh;
    return true;
}

unsigned int Application::StartRepeatingTimer(double intervalSeconds, TimerCallback callback, void* user)
{
    // Written as a negation so that a NaN interval is refused along with zero and negative ones.
    if (callback == nullptr || !(intervalSeconds > 0.0))
        return 0;
    const unsigned int id = m_nextTimerId++;
    m_timers.push_back(Timer{id, intervalSeconds, m_now + intervalSeconds, callback, user});
    return id;
}

void Application::StopTimer(unsigned int id)
{
    for (Timer& timer : m_timers)
    {
        // Only marked here: the timer being stopped may be the one that is firing.
        if (timer.m_id == id)
            timer.m_callback = nullptr;
    }
}

void Application::RunTimers(double now)
{
    // Set before any callback, so a timer started by one is due a full interval from now and does
    // not fire in this same pass.
    m_now = now;
    // Indexed, because a callback may start a timer and grow the list.
    for (size_t i = 0; i < m_timers.size(); ++i)
    {
        if (m_timers[i].m_callback == nullptr || m_timers[i].m_next > now)
            continue;
        // A late loop fires a timer once, not once per missed interval.
        m_timers[i].m_next += m_timers[i].m_interval;
        // With interval 1 and due time 10, a call at 10.2 keeps the rhythm and sets 11; a call at
        // 13.5 finds 11 already past and sets 14.5.
        if (m_timers[i].m_next <= now)
            m_timers[i].m_next = now + m_timers[i].m_interval;
        // Called last, since the callback may grow the list and move its entries.
        m_timers[i].m_callback(m_timers[i].m_user);
    }
    // Stopped timers are erased only after the firing pass, so indexes stay valid while callbacks
    // run.
    for (size_t i = 0; i < m_timers.size();)
    {
        if (m_timers[i].m_callback == nullptr)
            m_timers.erase(m_timers.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

// Only hands out the next id; the expiration callback is not kept and never runs.
unsigned int Application::BeginBackgroundTask(TimerCallback expiration, void* user)
{
    (void)expiration;
    (void)user;
    return m_nextTaskId++;
}

void Application::EndBackgroundTask(unsigned int id)
{
    (void)id;
}

void Application::SetStatsReporter(StatsReporter reporter, void* user)
{
    m_statsReporter = reporter;
    m_statsUser = user;
}

void Application::ReportStats(std::string& line)
{
    if (m_statsReporter != nullptr)
        m_statsReporter(m_statsUser, line);
}

} // namespace Linux
} // namespace Plinth
