/*
 * Moves calls from Enqueue to Dequeue through two in-memory lists, with the chunks between them on
 * disk. Enqueue adds to the newest chunk and opens another when it is full; Dequeue takes from the
 * oldest and steps to the next chunk once that is empty. These steps mostly just set dirty flags,
 * and Update does the saving and retries what failed. The lists hold plain pointers, while
 * m_liveCalls owns the objects until RemoveCall or the destructor deletes them. A dequeued call is
 * therefore still the queue's, and goes back through RemoveCall or EnqueueFront.
 */
#include "engine/services/providers/kontagent/analytics_queue.h"

#include "engine/core/data_stream.h"
#include "engine/core/file.h"
#include "engine/core/file_manager.h"
#include "engine/core/file_system.h"
#include "engine/platform/platform_log.h"
#include "engine/services/service_manager.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace Plinth
{
namespace
{
unsigned int StorageMount()
{
    return ServiceManager::GetInstance()->GetStorageMount();
}
} // namespace

bool ReplaceStorageFile(const std::string& name, const void* bytes, unsigned int size)
{
    std::unique_ptr<IFile> file(FileManager::GetInstance()->OpenFile(
        name.c_str(), FileOpenMode::Write | FileOpenMode::Truncate, StorageMount()));
    if (!file)
        return false;
    if (size > 0 && !file->Write(bytes, size))
    {
        // Abandon instead of Close, so the partly written content does not take the place of the
        // old file.
        file->Abandon();
        return false;
    }
    // The new content is in place only if Close succeeds, so its result is the function's result.
    return file->Close();
}

bool ReadStorageFile(const std::string& name, std::string& out)
{
    out.clear();
    std::unique_ptr<IFile> file(
        FileManager::GetInstance()->OpenFile(name.c_str(), FileOpenMode::Read, StorageMount()));
    if (!file)
        return false;
    const unsigned int size = file->Size();
    out.resize(size);
    // An empty file counts as read, with out empty; false covers a failed read as well as a failed
    // open.
    const bool read = size == 0 || file->Read(out.data(), size);
    file->Close();
    if (!read)
        out.clear();
    return read;
}

// Field by field in the order Write uses: 4 + 4 + 2 + 2 + 4 = 16 bytes.
void Read(DataStreamReader& reader, AnalyticsQueue::QueueInfo& info)
{
    reader.ReadValue(info.m_magic);
    reader.ReadValue(info.m_lastCallId);
    reader.ReadValue(info.m_readChunk);
    reader.ReadValue(info.m_writeChunk);
    reader.ReadValue(info.m_droppedCount);
}

bool Write(DataStreamWriter& writer, const AnalyticsQueue::QueueInfo& info)
{
    return writer.WriteValue(info.m_magic) && writer.WriteValue(info.m_lastCallId) &&
           writer.WriteValue(info.m_readChunk) && writer.WriteValue(info.m_writeChunk) &&
           writer.WriteValue(info.m_droppedCount);
}

AnalyticsQueue::AnalyticsQueue(const std::string& base)
    : m_base(base), m_headerPath(base + "/queueInfo.dat"), m_chunkPrefix(base + "/queue/chunk_")
{
    // The header comes first because it says which chunks to load.
    LoadQueueInfo();
    if (File::Exists(GetChunkFilename(m_info.m_readChunk).c_str(), StorageMount()))
        LoadQueueChunk(m_readList, m_info.m_readChunk);
    // When both numbers are the same, the calls are already in the read list; loading the file
    // again would queue each one twice.
    if (m_info.m_writeChunk != m_info.m_readChunk)
        LoadQueueChunk(m_writeList, m_info.m_writeChunk);
}

AnalyticsQueue::~AnalyticsQueue()
{
    // Saving reads the records of the calls, so it has to come before they are deleted. The loop
    // then frees whatever is left, including calls that were dequeued or locked, and pointers
    // handed out end here.
    Update(0.0f);
    for (AnalyticsCall* call : m_liveCalls)
        delete call;
}

std::string AnalyticsQueue::GetChunkFilename(unsigned int chunk) const
{
    return m_chunkPrefix + std::to_string(chunk) + ".dat";
}

AnalyticsCall* AnalyticsQueue::CreateCall(const char* callType, uint32_t timestamp, const char* callbackName,
                                          const char* appTargetKey, const char* urlParameters, uint32_t id)
{
    auto* call = new AnalyticsCall(callType, timestamp, callbackName, appTargetKey, urlParameters);
    // Id 0 asks for the next number, the first being 1; calls loaded from a chunk bring the id
    // they were stored with. The call is owned from here on but waits in no list until it is
    // enqueued.
    if (id == 0)
        id = ++m_info.m_lastCallId;
    call->SetID(id);
    m_liveCalls.insert(call);
    m_headerDirty = true;
    return call;
}

// Picks the list of the newest chunk and marks it dirty in the same step, so use it only when
// about to change that list.
AnalyticsQueue::CallList& AnalyticsQueue::TargetList()
{
    if (m_info.m_readChunk == m_info.m_writeChunk)
    {
        m_readDirty = true;
        return m_readList;
    }
    m_writeDirty = true;
    return m_writeList;
}

void AnalyticsQueue::Enqueue(AnalyticsCall* call)
{
    if (call == nullptr)
        return;
    call->ApplyTimestamp();
    // Taken before CreateNewQueueChunk moves the write number. The 11th call finds ten in chunk 0,
    // opens chunk 1 and still joins chunk 0; the 12th is the first in chunk 1.
    const bool sameChunk = m_info.m_readChunk == m_info.m_writeChunk;
    CallList& list = TargetList();
    if (list.size() >= c_chunkCalls)
        CreateNewQueueChunk();
    // When the read chunk was the target it keeps the call even though a new chunk has started.
    CallList& target = sameChunk ? m_readList : TargetList();
    target.push_back(call);
    // Dropped calls are deleted, so a pointer kept to a waiting call may not outlast an Enqueue
    // that passes the maximum.
    if (GetQueuedCount() > static_cast<size_t>(m_maxQueueSize))
        DropOldest();
}

void AnalyticsQueue::EnqueueFront(AnalyticsCall* call)
{
    if (call == nullptr)
        return;
    // Left in flight, the call would be saved twice in the read chunk: once ahead of the list and
    // once in it.
    if (call == m_inFlight)
        m_inFlight = nullptr;
    call->ApplyTimestamp();
    m_readList.push_front(call);
    m_readDirty = true;
}

// Null does not mean that nothing waits: it also comes back from a step that only moves to another
// chunk or resets the numbers. A caller that wants to empty the queue has to look at the chunk
// numbers too.
AnalyticsCall* AnalyticsQueue::Dequeue()
{
    if (m_readList.empty())
    {
        if (m_info.m_readChunk == m_info.m_writeChunk)
        {
            if (m_info.m_readChunk == 0)
                return nullptr;
            m_info.m_readChunk = 0;
            m_info.m_writeChunk = 0;
            m_headerDirty = true;
            IFileSystem* system = FileManager::GetInstance()->FindSystem(StorageMount());
            const std::string folder = m_base + "/queue";
            // With the folder gone there is no chunk to save; when it stays, chunk 0 must not
            // hold the calls it held before, or the next start would send them again.
            m_readDirty = system == nullptr || !system->RemoveDirectory(folder.c_str());
            return nullptr;
        }
        ++m_info.m_readChunk;
        m_headerDirty = true;
        if (m_info.m_readChunk == m_info.m_writeChunk)
        {
            // The write list may be newer than its file, so it is taken over from memory and not
            // loaded. Its unsaved state passes to the read flag, since the chunk is now the read
            // chunk.
            m_readList.swap(m_writeList);
            m_writeList.clear();
            m_writeDirty = false;
            m_readDirty = true;
            if (m_readList.empty())
                return nullptr;
        }
        else
            LoadQueueChunk(m_readList, m_info.m_readChunk);
    }
    // A chunk whose file is missing or empty ends here; the next Dequeue moves on to the one after
    // it.
    if (m_readList.empty())
        return nullptr;
    AnalyticsCall* call = m_readList.front();
    m_readList.pop_front();
    m_readDirty = true;
    return call;
}

void AnalyticsQueue::RemoveCall(AnalyticsCall* call)
{
    // The lock is read through the pointer, so the call must be null or still alive. A locked call
    // stays owned and untouched.
    if (call == nullptr || call->IsLocked())
        return;
    if (call == m_inFlight)
    {
        m_inFlight = nullptr;
        // The file still holds the call as its first record until the read chunk is saved again.
        m_readDirty = true;
    }
    if (m_liveCalls.erase(call) > 0)
        delete call;
}

// Locked calls leave the list too, but live on in m_liveCalls until they are removed or the queue
// ends. Setting the dirty flag is left to the caller.
void AnalyticsQueue::ClearQueue(CallList& list)
{
    for (AnalyticsCall* call : list)
        RemoveCall(call);
    list.clear();
}

size_t AnalyticsQueue::GetQueuedCount() const
{
    size_t count = m_readList.size();
    if (m_info.m_writeChunk != m_info.m_readChunk)
    {
        // The cast keeps the distance right when the 16-bit numbers wrap: read 65534 and write 1
        // give 2, the chunks 65535 and 0. For read 0 and write 2 it is 1, counted as ten calls.
        const unsigned int between = static_cast<uint16_t>(m_info.m_writeChunk - m_info.m_readChunk - 1);
        count += m_writeList.size() + between * c_chunkCalls;
    }
    return count;
}

// The oldest calls are the ones least worth keeping: the read chunk goes whole, and the next
// chunk becomes the read chunk. Within the read chunk alone the front calls go, one by one.
void AnalyticsQueue::DropOldest()
{
    uint32_t dropped = 0;
    while (GetQueuedCount() > static_cast<size_t>(m_maxQueueSize))
    {
        if (m_info.m_readChunk != m_info.m_writeChunk)
        {
            dropped += static_cast<uint32_t>(m_readList.size());
            // A call in flight is not in this list, so it survives the drop and is saved at the
            // front of the next read chunk.
            ClearQueue(m_readList);
            ++m_info.m_readChunk;
            if (m_info.m_readChunk == m_info.m_writeChunk)
            {
                m_readList.swap(m_writeList);
                m_writeList.clear();
                m_writeDirty = false;
            }
            else
            {
                // The chunk between was counted as full; what it really held is what goes next.
                LoadQueueChunk(m_readList, m_info.m_readChunk);
            }
        }
        else
        {
            if (m_readList.empty())
                break;
            AnalyticsCall* front = m_readList.front();
            m_readList.pop_front();
            RemoveCall(front);
            ++dropped;
        }
        m_readDirty = true;
        m_headerDirty = true;
    }
    if (dropped == 0)
        return;
    m_info.m_droppedCount += dropped;
    char line[128];
    std::snprintf(line, sizeof(line), "Kontagent: %u waiting calls dropped, the queue is past its %d calls",
                  dropped, m_maxQueueSize);
    PlatformLog(line);
}

// The three saves do not depend on each other: one that fails keeps its flag for the next update,
// and the others still run.
bool AnalyticsQueue::Update(float /*frameTime*/)
{
    if (m_headerDirty && SaveQueueInfo())
        m_headerDirty = false;
    if (m_readDirty && SaveCallQueue(m_readList, m_info.m_readChunk))
        m_readDirty = false;
    // With one chunk for both there is no write list of its own: saving it would empty the read
    // chunk's file.
    if (m_writeDirty &&
        (m_info.m_writeChunk == m_info.m_readChunk || SaveCallQueue(m_writeList, m_info.m_writeChunk)))
        m_writeDirty = false;
    // Once everything is saved, a later failure may be logged again; until then one line stands
    // for the whole run of failures.
    if (!IsDirty())
        m_saveFailureLogged = false;
    return !IsDirty();
}

void AnalyticsQueue::LogSaveFailure(const std::string& name)
{
    if (m_saveFailureLogged)
        return;
    m_saveFailureLogged = true;
    PlatformLog(("Kontagent: " + name + " cannot be written; it is tried again at the next update").c_str());
}

void AnalyticsQueue::LoadQueueInfo()
{
    m_info = QueueInfo();
    std::string bytes;
    // With no header the defaults stay, so a first start begins at chunk 0 with no calls numbered.
    if (!ReadStorageFile(m_headerPath, bytes))
        return;
    DataStreamReader reader(bytes.data(), static_cast<unsigned int>(bytes.size()), Endian::Big);
    QueueInfo read;
    Read(reader, read);
    if (read.m_magic != c_magic)
    {
        // Another format: the next save replaces it.
        m_headerDirty = true;
        return;
    }
    m_info = read;
}

bool AnalyticsQueue::SaveQueueInfo()
{
    DataStreamWriter writer(Endian::Big);
    if (!Write(writer, m_info) || !ReplaceStorageFile(m_headerPath, writer.GetData(), writer.GetSize()))
    {
        LogSaveFailure(m_headerPath);
        return false;
    }
    return true;
}

// Appends to the list without clearing it, so callers pass an empty one. A missing file adds
// nothing.
void AnalyticsQueue::LoadQueueChunk(CallList& list, unsigned int chunk)
{
    std::string bytes;
    if (!ReadStorageFile(GetChunkFilename(chunk), bytes))
        return;
    DataStreamReader reader(bytes.data(), static_cast<unsigned int>(bytes.size()), Endian::Big);
    uint32_t count = 0;
    reader.ReadValue(count);
    // A damaged count says nothing about what the file holds: a record begun counts, no more.
    const uint32_t held = (reader.GetRemaining() + sizeof(AnalyticsCall::CallData) - 1) /
                          static_cast<uint32_t>(sizeof(AnalyticsCall::CallData));
    count = std::min(count, held);
    AnalyticsCall::CallData data;
    for (uint32_t i = 0; i < count; ++i)
    {
        Read(reader, data);
        list.push_back(CreateCall(data.m_callType, data.m_timestamp, data.m_callbackName, data.m_appTargetKey,
                                  data.m_urlParameters, data.m_callId));
    }
}

bool AnalyticsQueue::SaveCallQueue(const CallList& list, unsigned int chunk)
{
    // The call in flight has left the list, so it is counted and written separately, ahead of the
    // others: three waiting and one in flight make a count of 4.
    const bool withFlight = m_inFlight != nullptr && chunk == m_info.m_readChunk;
    const uint32_t count = static_cast<uint32_t>(list.size() + (withFlight ? 1 : 0));
    DataStreamWriter writer(Endian::Big);
    bool ok = writer.Reserve(4 + count * static_cast<unsigned int>(sizeof(AnalyticsCall::CallData))) &&
              writer.WriteValue(count);
    if (withFlight)
        ok = ok && Write(writer, m_inFlight->GetCallDataRef());
    for (const AnalyticsCall* call : list)
        ok = ok && Write(writer, call->GetCallDataRef());
    const std::string name = GetChunkFilename(chunk);
    if (!ok || !ReplaceStorageFile(name, writer.GetData(), writer.GetSize()))
    {
        LogSaveFailure(name);
        return false;
    }
    return true;
}

void AnalyticsQueue::CreateNewQueueChunk()
{
    if (m_info.m_writeChunk != m_info.m_readChunk)
    {
        // Its calls live on in the file only once it is written; until then they stay here.
        if (!SaveCallQueue(m_writeList, m_info.m_writeChunk))
            return;
        ClearQueue(m_writeList);
        m_writeDirty = false;
    }
    ++m_info.m_writeChunk;
    m_headerDirty = true;
    const uint32_t empty = 0;
    DataStreamWriter writer(Endian::Big);
    writer.WriteValue(empty);
    // Replaces any file that had this number with an empty chunk. The result needs no check,
    // because the dirty flag below has Update write the chunk again.
    ReplaceStorageFile(GetChunkFilename(m_info.m_writeChunk), writer.GetData(), writer.GetSize());
    m_writeDirty = true;
}
} // namespace Plinth
