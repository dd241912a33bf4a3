/*
 * Declares a download in three layers: a manager with a queue and a running list of transfers, a
 * transfer with pending and completed lists of chunks, and a chunk with one byte range, the file
 * it goes to and perhaps a CRC. The lists own what they hold through StrongPtr. A chunk's
 * OnResponse takes the web answer, and the transfer's OnChunk methods take the result of it. Each
 * transfer describes itself as one entry of the manager's single state file.
 */
#pragma once

// Large files fetched in ranged chunks of 512 KiB, one transfer and one chunk request at a time.
// Progress is kept in "IncrementalDownloadManager.json" and every chunk in a file of its own, so a
// transfer cut by a crash or a restart takes up again where it stopped. A device that keeps failing
// or wasting data is held off for a week. Host thread only.

#include <cstdint>
#include <deque>
#include <list>
#include <string>
#include <vector>

#include "online/client/core/callback.h"
#include "online/client/core/ref_counted.h"
#include "online/client/platform/platform.h"

namespace Aerie
{

class Client;
class EncryptedJsonFile;
class Error;
class IValue;
class IncrementalDownloadRequest;

// Every field starts at 0, so a download refused before it is queued can still hand its completion
// a valid structure; the tests see a start time of 0 there.
struct DownloadStatistics
{
    uint32_t m_mobileSeconds = 0;
    uint32_t m_wifiSeconds = 0;
    uint32_t m_startTime = 0;
    uint32_t m_endTime = 0;
    uint32_t m_activeSeconds = 0;
    // A double holds whole numbers exactly up to 2^53, so chunks fetched again can carry the sum
    // past 2^32 without wrapping.
    double m_bytesReceived = 0.0;
};

using DownloadProgressCallback = Callback<void(const char* url, const char* destination, float fraction)>;
using DownloadCompletionCallback =
    Callback<void(const char* url, const char* destination, Error* error, const DownloadStatistics* statistics)>;

// The largest transfer that fits one chunk: 524288 bytes take one request, 524289 take two.
constexpr uint32_t c_chunkLength = 524288;
// In seconds. A wrong CRC is followed by this fixed wait, while the waits after a 503 grow from
// one try to the next, as the tests' table of retries shows.
constexpr uint32_t c_chunkHoldOffAfterCrc = 30;
// Status failures and CRC failures share this count: in the tests two 503s and three wrong CRCs
// together end a transfer.
constexpr uint32_t c_chunkMaxAttempts = 5;
constexpr uint32_t c_failedTransfersLimit = 20;
// Equal to 20 whole chunks of 524288 bytes.
constexpr uint32_t c_wastedBytesLimit = 10485760;
// In seconds: 7 * 24 * 3600.
constexpr uint32_t c_badDeviceHoldOff = 604800;

// The number of chunks of a transfer of that many bytes.
inline uint32_t ChunkCount(uint32_t size)
{
    // Rounds up, so 524289 gives (524289 + 524287) / 524288 = 2, and 0 gives 0. The sum is made in
    // 64 bits because a size near 2^32 plus 524287 would wrap in 32 bits and give a count near
    // zero; the largest size gives 8192, which fits the cast back.
    return static_cast<uint32_t>((static_cast<uint64_t>(size) + c_chunkLength - 1) / c_chunkLength);
}

// A Content-Length header's value: only decimal digits, below 2^32. False for anything else.
bool ReadContentLength(const char* text, uint32_t& value);

// A "Content-Range" value such as "bytes 0-524287/1048576": first, last and total, 0 when absent.
void ReadContentRange(const char* text, int64_t& first, int64_t& last, int64_t& total);

class ChunkDownloadRequest : public RefCounted
{
public:
    // Both byte positions are inclusive, as in an HTTP Range header: the first whole chunk runs
    // from 0 to 524287 and the next starts at 524288.
    ChunkDownloadRequest(Client* client, IncrementalDownloadRequest* parent, uint32_t number, bool single,
                         const std::string& url, const std::string& destination, uint32_t startByte, uint32_t endByte);

    void Request();
    void OnResponse(IWebRequest* webRequest);
    bool WriteData(int32_t length, const void* bytes);

    uint32_t GetNumber() const { return m_number; }
    uint32_t GetStartByte() const { return m_startByte; }
    uint32_t GetEndByte() const { return m_endByte; }
    // The + 1 counts the last byte, which belongs to the range: 524287 - 0 + 1 = 524288.
    uint32_t GetLength() const { return m_endByte - m_startByte + 1; }
    const std::string& GetFilePath() const { return m_filePath; }
    // Value and flag are set together. A chunk for which this is not called has no CRC to be
    // checked against.
    void SetExpectedCrc(uint32_t crc)
    {
        m_expectedCrc = crc;
        m_hasCrc = true;
    }

private:
    friend class IncrementalDownloadRequest;

    Client* m_client;
    // A plain pointer, unlike the StrongPtr lists in which the transfer holds its chunks; a
    // counted reference in each direction would keep both alive for good.
    IncrementalDownloadRequest* m_parent;
    uint32_t m_number;
    std::string m_url;
    std::string m_filePath;
    uint32_t m_startByte;
    uint32_t m_endByte;
    uint32_t m_expectedCrc = 0;
    // Needed beside the value because 0 is a possible CRC and cannot stand for "none given".
    bool m_hasCrc = false;
};

class IncrementalDownloadRequest : public RefCounted
{
public:
    // A size of 0 means the caller does not know it and the size answer decides; any other size
    // must equal the answer's. An empty crcs turns the content check off, otherwise there must be
    // one for each chunk.
    IncrementalDownloadRequest(Client* client, const std::string& url, uint32_t size, const std::vector<uint32_t>& crcs,
                               const std::string& destination, const DownloadProgressCallback& progress,
                               const DownloadCompletionCallback& completion);

    // A request that has not finished reports nothing more, except a failure found by an answer
    // already on its way.
    void Cancel();

    void Update();
    void Begin();
    void OnHeadersResponse(IWebRequest* webRequest);

    void OnChunkDownloaded(ChunkDownloadRequest* chunk);
    void OnChunkTimeout();
    void OnChunkVerifyFailed(ChunkDownloadRequest* chunk, uint32_t expected, uint32_t received);
    // The hidden this counts as argument 1 in the attribute, which makes the format argument 4 and
    // its values start at 5.
    void OnChunkFailed(ChunkDownloadRequest* chunk, int32_t code, const char* format, ...)
        __attribute__((format(printf, 4, 5)));

    // The state-file entry of this transfer, written whole.
    void WriteState(IValue& entry) const;

    const std::string& GetUrl() const { return m_url; }
    const std::string& GetDestination() const { return m_destination; }
    const std::string& GetSaveKey() const { return m_saveKey; }
    uint32_t GetSize() const { return m_size; }
    bool IsFinished() const { return m_finished; }
    bool IsCancelled() const { return m_cancelled; }
    int32_t GetInFlight() const { return m_inFlight; }
    uint32_t GetAttempts() const { return m_attempts; }
    uint32_t GetHoldOffUntil() const { return m_holdOffUntil; }
    uint32_t GetWasted() const { return m_wasted; }
    uint32_t GetRetries() const { return m_retries; }
    const std::list<StrongPtr<ChunkDownloadRequest>>& GetPendingChunks() const { return m_pending; }
    const std::list<StrongPtr<ChunkDownloadRequest>>& GetCompletedChunks() const { return m_completed; }

private:
    friend class ChunkDownloadRequest;

    uint32_t Now() const;
    uint32_t Count() const { return ChunkCount(m_size); }
    uint32_t ExpectedLength(uint32_t index, uint32_t count) const;
    std::string IndexPath(uint32_t index, uint32_t count) const;
    bool VerifyExistingFile(std::vector<uint32_t>& missing);
    bool PreallocateFiles(std::vector<uint32_t>& indices);
    bool BuildChunkPlan();
    bool LoadState();
    bool ReadChunks(IValue* list, std::list<StrongPtr<ChunkDownloadRequest>>& into);
    StrongPtr<ChunkDownloadRequest> MakeChunk(uint32_t number, uint32_t startByte, uint32_t endByte);
    void StartNextChunks();
    bool VerifyChunkFile(ChunkDownloadRequest* chunk);
    void MarkChunkComplete(ChunkDownloadRequest* chunk);
    void NotifyProgress();
    void UpdateTimes();
    bool CountFailure(uint32_t& counter, uint32_t amount, const char* reason, uint32_t limit);
    void OnError(int32_t code, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void Fail(int32_t code, const char* message);
    bool AssembleFinalFile();
    void Complete();
    void Save();
    IValue* StateEntry() const;
    DownloadStatistics Statistics() const;
    void RequestChunk(ChunkDownloadRequest* chunk);
    // The entry taken off may be the last reference to the chunk, so a caller that goes on using
    // the chunk must hold a StrongPtr of its own.
    static void Remove(std::list<StrongPtr<ChunkDownloadRequest>>& list, ChunkDownloadRequest* chunk);

    Client* m_client;
    std::string m_url;
    std::string m_destination;
    std::string m_saveKey;
    // While this is 0, Count() is 0 too, so no chunk can be planned from it.
    uint32_t m_size;
    std::vector<uint32_t> m_crcs;
    DownloadProgressCallback m_progress;
    DownloadCompletionCallback m_completion;
    std::list<StrongPtr<ChunkDownloadRequest>> m_pending;
    std::list<StrongPtr<ChunkDownloadRequest>> m_completed;
    bool m_finished = false;
    bool m_cancelled = false;
    bool m_allChunksDone = false;
    int32_t m_inFlight = 0;
    uint32_t m_attempts = 0;
    uint32_t m_holdOffUntil = 0;
    uint32_t m_lastTick = 0;
    uint32_t m_startTime = 0;
    uint32_t m_activeSeconds = 0;
    uint32_t m_mobileSeconds = 0;
    uint32_t m_wifiSeconds = 0;
    uint32_t m_wasted = 0;
    uint32_t m_retries = 0;
    double m_bytesReceived = 0.0;
};

class IncrementalDownloadManager : public RefCounted
{
public:
    explicit IncrementalDownloadManager(Client* client);
    ~IncrementalDownloadManager() override;

    // Queued, not started; empty when refused (the completion has then already run).
    StrongPtr<IncrementalDownloadRequest> StartDownload(const char* url, uint32_t size,
                                                        const std::vector<uint32_t>& crcs, const char* destination,
                                                        bool overwrite, const DownloadProgressCallback& progress,
                                                        const DownloadCompletionCallback& completion);
    void Update();
    void SaveState();

    // Lent, not handed over: the manager keeps its own reference, and the pointer is good only as
    // long as something holds the file.
    EncryptedJsonFile* GetStateFile() const { return m_stateFile.Get(); }
    size_t GetQueuedCount() const { return m_queue.size(); }
    size_t GetRunningCount() const { return m_running.size(); }
    // A transfer still waiting in the queue counts as work, even when nothing is running.
    bool IsIdle() const { return m_queue.empty() && m_running.empty(); }

private:
    Client* m_client;
    StrongPtr<EncryptedJsonFile> m_stateFile;
    std::deque<StrongPtr<IncrementalDownloadRequest>> m_queue;
    std::vector<StrongPtr<IncrementalDownloadRequest>> m_running;
};

} // namespace Aerie
