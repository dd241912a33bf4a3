/*
 * Carries profiling samples from reporters to the viewers of their channel, and commands back to
 * the channel's reporter. The first thread to run Update is taken as the main thread; its samples
 * are then delivered at once, while those of other threads wait in a queue for the next Update.
 * Each Update announces viewer changes, drains queued samples, then queued commands, and finally
 * closes the frame for every reporter. The viewers lock guards the viewer lists and the frame
 * count, the reporters lock guards the reporter map, and each queue has its own lock. Static flags
 * tell callers whether the manager was created or already destroyed.
 */
#include "engine/core/reporting_manager.h"

#include <pthread.h>

namespace Plinth
{
namespace Profiling
{
namespace Internal
{
// Meaningful only once s_mainThreadIDSet is true, so readers test that flag first.
ThreadID ReportingManager::s_mainThreadID{};
std::atomic<bool> ReportingManager::s_mainThreadIDSet{false};
std::atomic<bool> ReportingManager::s_created{false};
std::atomic<bool> ReportingManager::s_destroyed{false};

ReportingManager& ReportingManager::GetInstance()
{
    static ReportingManager instance;
    // Raised after the constructor has finished, so a thread that sees true with an acquire load
    // also sees the built manager.
    s_created.store(true, std::memory_order_release);
    return instance;
}

// Lets a caller ask about the manager without creating it. The flag stays true after destruction,
// which is why PerformEndFrameActions tests s_destroyed as well.
std::atomic<bool>& ReportingManager::InstanceCreated()
{
    return s_created;
}

void ReportingManager::PerformEndFrameActions()
{
    if (s_created.load(std::memory_order_acquire) && !s_destroyed.load(std::memory_order_acquire))
        GetInstance().Update();
}

ReportingManager::ReportingManager() : m_frameCount(0), m_reportScreen(nullptr)
{
    m_reportScreen = new ProfilingReportingScreen(this);
}

ReportingManager::~ReportingManager()
{
    m_reportScreen->ClearDisplays();
    delete m_reportScreen;
    m_reportScreen = nullptr;
    // Reporters that outlive the manager (other function statics) must not reach back into it.
    s_destroyed.store(true, std::memory_order_release);
}

uint32_t ReportingManager::GetFrameCount()
{
    m_viewersLock.Enter();
    const uint32_t frame = m_frameCount;
    m_viewersLock.Leave();
    return frame;
}

void ReportingManager::SubmitData(const AsciiString& channel, const AsciiString& key,
                                  const Json::Value& value)
{
    // Before the first Update no thread counts as the main one, so even samples from the later
    // main thread are queued.
    if (s_mainThreadIDSet.load(std::memory_order_acquire) &&
        pthread_equal(s_mainThreadID, AbstractGenericThread::GetCurrentThreadID()))
    {
        SubmitDataImmediate(channel, key, value);
        return;
    }
    m_submissionsLock.Enter();
    m_delayedSubmissions.push_back(DelayedSubmitData{channel, key, value});
    m_submissionsLock.Leave();
}

// Runs the viewers' ReceiveData on the calling thread with the viewers lock held. A sample for a
// channel that has no viewer list is dropped.
void ReportingManager::SubmitDataImmediate(const AsciiString& channel, const AsciiString& key,
                                           const Json::Value& value)
{
    m_viewersLock.Enter();
    auto found = m_viewerLists.find(channel);
    if (found != m_viewerLists.end())
    {
        ReportViewerList& list = found->second;
        // A pending change is announced before the sample goes out, and clearing the flag keeps
        // the next Update from announcing it again.
        if (list.changed)
        {
            list.changed = false;
            NotifyViewersChanged(channel);
        }
        for (auto viewer = list.viewers.begin(); viewer != list.viewers.end();)
        {
            if (*viewer == nullptr)
            {
                // erase returns the following element, so this branch must not advance too: with
                // A, null, B the null goes, B is visited next, and A, B remain.
                viewer = list.viewers.erase(viewer);
                continue;
            }
            (*viewer)->ReceiveData(m_frameCount, key, value);
            ++viewer;
        }
    }
    m_viewersLock.Leave();
}

void ReportingManager::SendCommandImmediate(const AsciiString& channel, const Json::Value& value)
{
    m_reportersLock.Enter();
    auto found = m_reporters.find(channel);
    // SetReporter accepts null, so a channel can be present without a reporter; its commands are
    // dropped.
    if (found != m_reporters.end() && found->second != nullptr)
        found->second->Command(value);
    m_reportersLock.Leave();
}

void ReportingManager::Update()
{
    if (!s_mainThreadIDSet.load(std::memory_order_acquire))
    {
        // The ID is written before the flag's release store, so a thread that reads the flag as
        // true also reads a complete ID.
        s_mainThreadID = AbstractGenericThread::GetCurrentThreadID();
        s_mainThreadIDSet.store(true, std::memory_order_release);
    }

    // Covers channels that had a viewer change but no sample since, which delivery alone would not
    // announce.
    m_viewersLock.Enter();
    for (auto& [channel, list] : m_viewerLists)
    {
        if (list.changed)
        {
            list.changed = false;
            NotifyViewersChanged(channel);
        }
    }
    m_viewersLock.Leave();

    m_submissionsLock.Enter();
    // Queued samples go out in the order they were queued and carry the frame number of this
    // delivery, not of their submission.
    for (const DelayedSubmitData& submission : m_delayedSubmissions)
        SubmitDataImmediate(submission.channel, submission.key, submission.value);
    m_delayedSubmissions.clear();
    m_submissionsLock.Leave();

    m_commandsLock.Enter();
    for (const DelayedSendCommand& command : m_delayedCommands)
        SendCommandImmediate(command.channel, command.value);
    m_delayedCommands.clear();
    m_commandsLock.Leave();

    m_viewersLock.Enter();
    m_reportersLock.Enter();
    for (auto& [channel, reporter] : m_reporters)
    {
        if (reporter == nullptr)
            continue;
        reporter->EndOfFrame();
        // Null slots left by RemoveViewer do not count, so a list holding only nulls is unwatched.
        // A viewer added after this point shows in HasViewers only after the next Update.
        bool watched = false;
        auto list = m_viewerLists.find(channel);
        if (list != m_viewerLists.end())
        {
            for (const ReportViewer* viewer : list->second.viewers)
                watched = watched || viewer != nullptr;
        }
        reporter->_SetHasViewers(watched);
    }
    m_reportersLock.Leave();
    // Advanced last, so the samples delivered by this Update carry the old number.
    ++m_frameCount;
    m_viewersLock.Leave();
}

// Null is refused because it marks a removed slot. A viewer added twice to one channel gets two
// slots and each sample twice.
void ReportingManager::AddViewer(const AsciiString& channel, ReportViewer* viewer)
{
    if (viewer == nullptr)
        return;
    m_viewersLock.Enter();
    ReportViewerList& list = m_viewerLists[channel];
    list.viewers.push_back(viewer);
    list.changed = true;
    m_viewersLock.Leave();
}

void ReportingManager::RemoveViewer(const AsciiString& channel, ReportViewer* viewer)
{
    m_viewersLock.Enter();
    auto found = m_viewerLists.find(channel);
    if (found != m_viewerLists.end())
    {
        // Only cleared here: the slot is dropped by the next delivery, which walks the list anyway.
        for (ReportViewer*& entry : found->second.viewers)
        {
            if (entry == viewer)
            {
                entry = nullptr;
                found->second.changed = true;
            }
        }
    }
    m_viewersLock.Leave();
}

// Queues on the main thread too, unlike SubmitData, so the command waits for an Update.
void ReportingManager::SendCommand(const AsciiString& channel, const Json::Value& value)
{
    m_commandsLock.Enter();
    m_delayedCommands.push_back(DelayedSendCommand{channel, value});
    m_commandsLock.Leave();
}

// Called with the viewers lock held, which by the lock order may be followed by the reporters lock.
void ReportingManager::NotifyViewersChanged(const AsciiString& channel)
{
    m_reportersLock.Enter();
    auto reporter = m_reporters.find(channel);
    if (reporter != m_reporters.end() && reporter->second != nullptr)
        reporter->second->ViewersChanged();
    m_reportersLock.Leave();
}

void ReportingManager::RemoveReporter(Reporter* reporter)
{
    m_reportersLock.Enter();
    auto found = m_reporters.find(reporter->GetChannel());
    // The pointer is compared because a newer reporter may have taken the name; destroying the
    // older one must then leave the newer entry in place.
    if (found != m_reporters.end() && found->second == reporter)
        m_reporters.erase(found);
    m_reportersLock.Leave();
}
} // namespace Internal

Reporter::Reporter(const AsciiString& channel) : m_channel(channel)
{
    // The name's hash is cached on first use; computing it now keeps that write away from the threads
    // that later copy the name into delayed samples.
    m_channel.Hash();
    SetReporter(channel, this);
}

Reporter::~Reporter()
{
    // Once the manager is destroyed, GetInstance would return a reference to a dead object, so the
    // flag is tested first.
    if (!Internal::ReportingManager::s_destroyed.load(std::memory_order_acquire))
        Internal::ReportingManager::GetInstance().RemoveReporter(this);
}

void Reporter::SetReporter(const AsciiString& channel, Reporter* reporter)
{
    Internal::ReportingManager& manager = Internal::ReportingManager::GetInstance();
    manager.m_reportersLock.Enter();
    manager.m_reporters[channel] = reporter;
    // Raised after the map is updated, so a listener that looks up the channel finds the new
    // entry.
    manager.m_reporterAdded.Dispatch(channel);
    manager.m_reportersLock.Leave();
}

void Reporter::SubmitData(const AsciiString& key, const Json::Value& value)
{
    // Samples submitted after the manager's destruction are silently dropped.
    if (!Internal::ReportingManager::s_destroyed.load(std::memory_order_acquire))
        Internal::ReportingManager::GetInstance().SubmitData(m_channel, key, value);
}
} // namespace Profiling
} // namespace Plinth
