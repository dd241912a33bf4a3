#pragma once

// The persistent first-in, first-out store of Kontagent calls between their making and the
// server's acceptance. In memory it holds the chunk being read and the chunk being written; every
// other waiting call is in a numbered chunk file below the base folder, and a 16-byte header file
// records which chunks those are. Files go through the service manager's storage mount, each
// replaced through a temporary file. Main thread only.

#include "engine/services/providers/kontagent/analytics_call.h"

#include <cstdint>
#include <deque>
#include <set>
#include <string>

namespace Plinth
{
class DataStreamReader;
class DataStreamWriter;

class AnalyticsQueue
{
public:
    using CallList = std::deque<AnalyticsCall*>;

    struct QueueInfo
    {
        uint32_t m_magic = c_magic;
        uint32_t m_lastCallId = 0;
        uint16_t m_readChunk = 0;
        uint16_t m_writeChunk = 0;
        uint32_t m_droppedCount = 0;
    };

    static constexpr uint32_t c_magic = 0xFFFF0001u;
    static constexpr size_t c_chunkCalls = 10;
    static constexpr int c_defaultMaxQueueSize = 1000;

    explicit AnalyticsQueue(const std::string& base);
    // Saves what is dirty first: a chunk written by CreateNewQueueChunk is never left behind by
    // a header that was not saved.
    ~AnalyticsQueue();
    AnalyticsQueue(const AnalyticsQueue&) = delete;
    AnalyticsQueue& operator=(const AnalyticsQueue&) = delete;

    AnalyticsCall* CreateCall(const char* callType, uint32_t timestamp, const char* callbackName,
                              const char* appTargetKey, const char* urlParameters, uint32_t id);
    void Enqueue(AnalyticsCall* call);
    // A call put back is never dropped, however many wait in front of it.
    void EnqueueFront(AnalyticsCall* call);
    AnalyticsCall* Dequeue();
    void RemoveCall(AnalyticsCall* call);
    void ClearQueue(CallList& list);

    // The call being sent stays first in the read chunk's file until it is removed or put back,
    // so a process ended while it is in flight sends it again rather than losing it.
    void SetCallInFlight(AnalyticsCall* call) { m_inFlight = call; }

    // Saves what is dirty; true when nothing is left unsaved.
    bool Update(float frameTime);
    bool IsDirty() const { return m_headerDirty || m_readDirty || m_writeDirty; }

    // The bound on the waiting calls; past it the oldest chunk's calls are dropped.
    void SetMaxQueueSize(int calls) { m_maxQueueSize = calls > 0 ? calls : 1; }
    // The waiting calls, counting each chunk between the read and the write chunk as full.
    size_t GetQueuedCount() const;

    const QueueInfo& GetQueueInfo() const { return m_info; }
    const CallList& GetReadList() const { return m_readList; }
    const CallList& GetWriteList() const { return m_writeList; }
    size_t GetLiveCallCount() const { return m_liveCalls.size(); }

    std::string GetChunkFilename(unsigned int chunk) const;
    const std::string& GetHeaderFilename() const { return m_headerPath; }

    void LoadQueueInfo();
    bool SaveQueueInfo();
    void LoadQueueChunk(CallList& list, unsigned int chunk);
    bool SaveCallQueue(const CallList& list, unsigned int chunk);
    void CreateNewQueueChunk();

private:
    CallList& TargetList();
    void DropOldest();
    void LogSaveFailure(const std::string& name);

    std::string m_base;
    std::string m_headerPath;
    std::string m_chunkPrefix;
    QueueInfo m_info;
    CallList m_readList;
    CallList m_writeList;
    std::set<AnalyticsCall*> m_liveCalls;
    AnalyticsCall* m_inFlight = nullptr;
    bool m_headerDirty = false;
    bool m_readDirty = false;
    bool m_writeDirty = false;
    bool m_saveFailureLogged = false;
    int m_maxQueueSize = c_defaultMaxQueueSize;
};

void Read(DataStreamReader& reader, AnalyticsQueue::QueueInfo& info);
bool Write(DataStreamWriter& writer, const AnalyticsQueue::QueueInfo& info);

// Writes the bytes as the whole new content of the file on the storage mount, through a temporary
// file and a rename; false when the old content stays.
bool ReplaceStorageFile(const std::string& name, const void* bytes, unsigned int size);
// The whole file of the storage mount; false when it cannot be opened.
bool ReadStorageFile(const std::string& name, std::string& out);
} // namespace Plinth
