#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/critical_section.h"
#include "engine/core/delegate_event.h"
#include "engine/core/thread.h"

#include <atomic>
#include <cstdint>
#include <json/value.h>
#include <list>
#include <map>
#include <vector>

namespace Plinth
{
namespace Profiling
{
// One named channel of profiling samples. Registers itself with the reporting manager on construction
// and leaves it on destruction.
class Reporter
{
public:
    explicit Reporter(const AsciiString& channel);
    virtual ~Reporter();
    Reporter(const Reporter&) = delete;
    Reporter& operator=(const Reporter&) = delete;

    // Under the manager's reporters lock: stores the reporter under the name and raises the
    // reporter-added event.
    static void SetReporter(const AsciiString& channel, Reporter* reporter);

    // The set of viewers of the channel changed since the last call.
    virtual void ViewersChanged() {}
    virtual void Command(const Json::Value& /*command*/) {}
    virtual void EndOfFrame() {}

    void SubmitData(const AsciiString& key, const Json::Value& value);

    const AsciiString& GetChannel() const { return m_channel; }
    // Written by the manager once per frame: whether any viewer watches the channel.
    bool HasViewers() const { return m_hasViewers.load(std::memory_order_acquire); }
    void _SetHasViewers(bool value) { m_hasViewers.store(value, std::memory_order_release); }

private:
    AsciiString m_channel;
    std::atomic<bool> m_hasViewers{false};
};

// Receives the samples of the channels it watches.
class ReportViewer
{
public:
    virtual ~ReportViewer() = default;
    virtual void ReceiveData(uint32_t frame, const AsciiString& key, const Json::Value& value) = 0;
};

namespace Internal
{
class ReportingManager;

// The developer tools' on-screen report. The tools are not part of this build; what remains is the part
// the manager owns, so the manager's life cycle stays as a profiling build has it.
class ProfilingReportingScreen
{
public:
    explicit ProfilingReportingScreen(ReportingManager* manager) : m_manager(manager) {}
    void ClearDisplays() {}

private:
    // The report screen reads the manager's viewers and reporters once it draws pages.
    [[maybe_unused]] ReportingManager* m_manager;
};

// Routes samples from reporters to the viewers of their channel and commands from viewers to
// reporters. Lock order: viewers before reporters; the submissions and commands locks are taken alone.
class ReportingManager
{
public:
    struct ReportViewerList
    {
        std::vector<Profiling::ReportViewer*>
            viewers; // a removed viewer leaves a null until the next delivery
        bool changed = false;
    };

    static ReportingManager& GetInstance();
    static std::atomic<bool>& InstanceCreated();
    // Once per rendered frame, after the buffers are swapped. Creates nothing.
    static void PerformEndFrameActions();

    void Update();
    // From the main thread once it is known, delivered at once; otherwise at the next Update.
    void SubmitData(const AsciiString& channel, const AsciiString& key, const Json::Value& value);
    void SubmitDataImmediate(const AsciiString& channel, const AsciiString& key, const Json::Value& value);
    void SendCommandImmediate(const AsciiString& channel, const Json::Value& value);

    // How a connected viewer attaches: nothing in the game connects one.
    void AddViewer(const AsciiString& channel, Profiling::ReportViewer* viewer);
    void RemoveViewer(const AsciiString& channel, Profiling::ReportViewer* viewer);
    // Queued from any thread, handed to the channel's reporter at the next Update.
    void SendCommand(const AsciiString& channel, const Json::Value& value);

    // For readers of the lists (the report screen): take the viewers lock before the reporters lock.
    void LockViewers() { m_viewersLock.Enter(); }
    void UnlockViewers() { m_viewersLock.Leave(); }
    void LockReporters() { m_reportersLock.Enter(); }
    void UnlockReporters() { m_reportersLock.Leave(); }
    const std::map<AsciiString, Profiling::Reporter*>& GetReporters() const { return m_reporters; }
    const std::map<AsciiString, ReportViewerList>& GetViewerLists() const { return m_viewerLists; }
    // Listeners are added and raised under the reporters lock.
    DelegateEvent<void(const AsciiString&)>& GetReporterAddedEvent() { return m_reporterAdded; }
    uint32_t GetFrameCount();

private:
    friend class Profiling::Reporter;

    struct DelayedSubmitData
    {
        AsciiString channel;
        AsciiString key;
        Json::Value value;
    };
    struct DelayedSendCommand
    {
        AsciiString channel;
        Json::Value value;
    };

    ReportingManager();
    ~ReportingManager();
    ReportingManager(const ReportingManager&) = delete;
    ReportingManager& operator=(const ReportingManager&) = delete;

    void NotifyViewersChanged(const AsciiString& channel);
    void RemoveReporter(Profiling::Reporter* reporter);

    std::map<AsciiString, Profiling::Reporter*> m_reporters;
    std::map<AsciiString, ReportViewerList> m_viewerLists;
    DelegateEvent<void(const AsciiString&)> m_reporterAdded;
    CriticalSection m_reportersLock;
    CriticalSection m_viewersLock;
    uint32_t m_frameCount;
    std::list<DelayedSubmitData> m_delayedSubmissions;
    std::list<DelayedSendCommand> m_delayedCommands;
    CriticalSection m_submissionsLock;
    CriticalSection m_commandsLock;
    ProfilingReportingScreen* m_reportScreen;

    static ThreadID s_mainThreadID;
    static std::atomic<bool> s_mainThreadIDSet;
    static std::atomic<bool> s_created;
    static std::atomic<bool> s_destroyed;
};
} // namespace Internal
} // namespace Profiling
} // namespace Plinth
