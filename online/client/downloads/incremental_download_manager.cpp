#include "online/client/downloads/incremental_download_manager.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "online/client/client.h"
#include "online/client/crypto/digest.h"
#include "online/client/error_log.h"
#include "online/client/files/json_file.h"
#include "online/client/json/json_value.h"
#include "online/client/net/request_queue.h"
#include "online/client/state/error.h"

namespace Aerie
{

namespace
{

constexpr const char* c_stateFileName = "IncrementalDownloadManager.json";
// Every message is formatted into a buffer of this size; a longer one is cut at its end.
constexpr size_t c_messageSize = 1024;

bool IsRetriedStatus(int32_t status)
{
    switch (status)
    {
    case 408:
    case 419:
    case 503:
    case 504:
    case 522:
    case 598:
    case 599:
        return true;
    default:
        return false;
    }
}

uint32_t HoldOffAfterTimeout(uint32_t attempts)
{
    return attempts * attempts * 20 + 10;
}

// An unsigned member of an object, or false.
bool ReadUnsigned(IValue* object, const char* name, uint32_t& value)
{
    if (object == nullptr || !object->IsObject() || !object->HasMember(name))
        return false;
    IValue* member = object->GetMember(name);
    if (member == nullptr || !member->IsUInt())
        return false;
    value = member->AsUInt();
    return true;
}

} // namespace

bool ReadContentLength(const char* text, uint32_t& value)
{
    if (text == nullptr)
        return false;
    while (*text == ' ' || *text == '\t')
        ++text;
    uint64_t number = 0;
    const char* digit = text;
    for (; *digit >= '0' && *digit <= '9'; ++digit)
    {
        number = number * 10 + static_cast<uint64_t>(*digit - '0');
        if (number > 0xFFFFFFFFull)
            return false;
    }
    while (*digit == ' ' || *digit == '\t')
        ++digit;
    if (digit == text || *digit != '\0')
        return false;
    value = static_cast<uint32_t>(number);
    return true;
}

void ReadContentRange(const char* text, int64_t& first, int64_t& last, int64_t& total)
{
    first = last = total = 0;
    if (text == nullptr)
        return;
    // The unit word, then first-last/total; a missing or unreadable number stays 0.
    const char* cursor = text;
    while (*cursor == ' ')
        ++cursor;
    while (*cursor != '\0' && *cursor != ' ')
        ++cursor;
    char* end = nullptr;
    first = std::strtoll(cursor, &end, 10);
    if (end == cursor || *end != '-')
        return;
    cursor = end + 1;
    last = std::strtoll(cursor, &end, 10);
    if (end == cursor || *end != '/')
        return;
    cursor = end + 1;
    total = std::strtoll(cursor, &end, 10);
    if (end == cursor)
        total = 0;
}

// ---------------------------------------------------------------------------------------------------
// One chunk

ChunkDownloadRequest::ChunkDownloadRequest(Client* client, IncrementalDownloadRequest* parent, uint32_t number,
                                           bool single, const std::string& url, const std::string& destination,
                                           uint32_t startByte, uint32_t endByte)
    : m_client(client)
    , m_parent(parent)
    , m_number(number)
    , m_url(url)
    , m_filePath(single ? destination : destination + "_c" + std::to_string(number))
    , m_startByte(startByte)
    , m_endByte(endByte)
{
}

void ChunkDownloadRequest::Request()
{
    char range[64];
    std::snprintf(range, sizeof range, "bytes=%u-%u", m_startByte, m_endByte);
    IWebRequest* webRequest = m_client->GetPlatform()->CreateWebRequest(m_url.c_str(), WEBREQUESTMODE_GET);
    if (webRequest == nullptr)
    {
        OnResponse(nullptr);
        return;
    }
    webRequest->SetRequestHeader("Range", range);
    webRequest->Send(nullptr, 0);
    // The handler holds both the chunk and its transfer, so neither goes before the answer does.
    StrongPtr<ChunkDownloadRequest> chunk(this);
    StrongPtr<IncrementalDownloadRequest> parent(m_parent);
    m_client->GetRequestQueue()->Add(
        webRequest, RequestHandler([chunk, parent](IWebRequest* answer) { chunk->OnResponse(answer); }), nullptr);
    webRequest->Release();
}

void ChunkDownloadRequest::OnResponse(IWebRequest* webRequest)
{
    IncrementalDownloadRequest* parent = m_parent;
    StrongPtr<IncrementalDownloadRequest> keep(parent);
    if (webRequest == nullptr)
    {
        parent->OnChunkFailed(this, 1105, "IWebRequest is NULL");
        return;
    }
    const int32_t status = webRequest->GetResponseCode();
    if (status == 206)
    {
        const uint32_t available = webRequest->GetBytesAvailable();
        if (available != GetLength())
        {
            parent->OnChunkFailed(this, 1103,
                                  "chunk response returned wrong number of bytes (expected bytes %u to %u, got %d "
                                  "total instead)",
                                  m_startByte, m_endByte, static_cast<int32_t>(available));
            return;
        }
        // Held only while it is checked and written: a transfer has many chunks.
        std::string bytes(available, '\0');
        const uint32_t read = webRequest->Read(bytes.data(), available);
        if (read < available)
        {
            parent->OnChunkFailed(this, 1105, "failed to read %d bytes of data from chunk response",
                                  static_cast<int32_t>(available));
            return;
        }
        if (m_hasCrc)
        {
            Crc32 crc;
            crc.Reset(0);
            crc.Update(bytes.data(), available);
            if (crc.Value() != m_expectedCrc)
            {
                parent->OnChunkVerifyFailed(this, m_expectedCrc, crc.Value());
                return;
            }
        }
        const char* rangeHeader = webRequest->GetResponseHeader("Content-Range");
        if (rangeHeader == nullptr)
        {
            parent->OnChunkFailed(this, 1103, "no content-range header found in response");
            return;
        }
        int64_t first = 0;
        int64_t last = 0;
        int64_t total = 0;
        ReadContentRange(rangeHeader, first, last, total);
        if (first != m_startByte || last != m_endByte)
        {
            parent->OnChunkFailed(this, 1103, "chunk received does not match request");
            return;
        }
        if (total != parent->GetSize())
        {
            parent->OnChunkFailed(this, 1103, "download file has changed in size");
            return;
        }
        if (!WriteData(static_cast<int32_t>(last - first + 1), bytes.data()))
        {
            parent->OnChunkFailed(this, 1107, "failed to write response data");
            return;
        }
        parent->OnChunkDownloaded(this);
        return;
    }
    if (status == 200)
    {
        parent->OnChunkFailed(this, 1103, "chunk download got 200 response code, expected 206");
        return;
    }
    if (IsRetriedStatus(status))
    {
        parent->OnChunkTimeout();
        return;
    }
    parent->OnChunkFailed(this, 1102, "chunk download failed - response code=%d", status);
}

bool ChunkDownloadRequest::WriteData(int32_t length, const void* bytes)
{
    StrongPtr<IPlatformFile> file = StrongPtr<IPlatformFile>::Adopt(
        m_client->GetPlatform()->OpenFile(m_filePath.c_str(), FILEMODE_WRITE_FROM_START));
    if (!file || !file->IsOpen())
    {
        m_client->GetErrorLog()->Log("ChunkDownloadRequest::WriteData - Failed to open '%s'", m_filePath.c_str());
        return false;
    }
    const uint32_t size = length > 0 ? static_cast<uint32_t>(length) : 0;
    const bool written = file->Write(size, bytes) == size;
    if (!written)
        m_client->GetErrorLog()->Log("ChunkDownloadRequest::WriteData - Failed to write %i bytes to '%s'", length,
                                     m_filePath.c_str());
    // A file that does not show under its path was not written either.
    const bool closed = file->Close();
    return written && closed;
}

// ---------------------------------------------------------------------------------------------------
// One transfer

IncrementalDownloadRequest::IncrementalDownloadRequest(Client* client, const std::string& url, uint32_t size,
                                                       const std::vector<uint32_t>& crcs,
                                                       const std::string& destination,
                                                       const DownloadProgressCallback& progress,
                                                       const DownloadCompletionCallback& completion)
    : m_client(client)
    , m_url(url)
    , m_destination(destination)
    , m_saveKey(url + "-" + destination)
    , m_size(size)
    , m_crcs(crcs)
    , m_progress(progress)
    , m_completion(completion)
{
}

uint32_t IncrementalDownloadRequest::Now() const
{
    return m_client->GetServerTime();
}

IValue* IncrementalDownloadRequest::StateEntry() const
{
    IncrementalDownloadManager* manager = m_client->GetIncrementalDownloadManager();
    if (manager == nullptr || manager->GetStateFile() == nullptr)
        return nullptr;
    return &manager->GetStateFile()->GetDataObject()[m_saveKey.c_str()];
}

void IncrementalDownloadRequest::Save()
{
    if (IncrementalDownloadManager* manager = m_client->GetIncrementalDownloadManager())
        manager->SaveState();
}

void IncrementalDownloadRequest::Cancel()
{
    if (m_finished)
        return;
    m_finished = true;
    m_cancelled = true;
}

uint32_t IncrementalDownloadRequest::ExpectedLength(uint32_t index, uint32_t count) const
{
    const uint32_t remainder = m_size % c_chunkLength;
    if (remainder != 0 && (count == 1 || index == count - 1))
        return remainder;
    return c_chunkLength;
}

std::string IncrementalDownloadRequest::IndexPath(uint32_t index, uint32_t count) const
{
    if (index >= count)
        return m_destination;
    return m_destination + "_c" + std::to_string(index);
}

void IncrementalDownloadRequest::Begin()
{
    IValue* entry = StateEntry();
    uint32_t retries = 0;
    uint32_t wasted = 0;
    if (ReadUnsigned(entry, "retries", retries) && ReadUnsigned(entry, "wasted", wasted))
    {
        m_retries = retries;
        m_wasted = wasted;
    }
    const uint32_t now = Now();
    uint32_t holdOff = 0;
    if (ReadUnsigned(entry, "timeout_ts", holdOff) && now < holdOff)
    {
        m_holdOffUntil = holdOff;
        m_retries = 0;
        OnError(1110, "Failed to start download, this device is flagged as bad until utc: %u", holdOff);
        return;
    }
    if (m_startTime == 0)
        m_startTime = now;
    m_lastTick = now;

    m_inFlight = 1;
    IWebRequest* webRequest = m_client->GetPlatform()->CreateWebRequest(m_url.c_str(), WEBREQUESTMODE_HEAD);
    if (webRequest == nullptr)
    {
        OnHeadersResponse(nullptr);
        return;
    }
    webRequest->Send(nullptr, 0);
    StrongPtr<IncrementalDownloadRequest> self(this);
    m_client->GetRequestQueue()->Add(
        webRequest, RequestHandler([self](IWebRequest* answer) { self->OnHeadersResponse(answer); }), nullptr);
    webRequest->Release();
}

void IncrementalDownloadRequest::OnHeadersResponse(IWebRequest* webRequest)
{
    if (webRequest == nullptr)
    {
        m_inFlight = 0;
        OnError(1105, "IWebRequest is NULL");
        return;
    }
    m_inFlight = 0;
    const int32_t status = webRequest->GetResponseCode();
    if (status != 200 && status != 206)
    {
        OnError(1102, "failed to request headers - response code=%d", status);
        return;
    }
    const char* lengthHeader = webRequest->GetResponseHeader("content-length");
    if (lengthHeader == nullptr)
    {
        OnError(1102, "no content-length header found in response");
        return;
    }
    uint32_t length = 0;
    // Anything but a decimal number below 2^32 counts as unreadable, like 0: "%i" would take a
    // leading minus, octal or hex and wrap large values.
    if (!ReadContentLength(lengthHeader, length) || length == 0)
    {
        OnError(1103, "Content-Length in headers response is 0");
        return;
    }
    if (m_size != 0 && m_size != length)
    {
        OnError(1104, "content length mismatch (expected=%d, was=%d)", static_cast<int32_t>(m_size),
                static_cast<int32_t>(length));
        return;
    }
    m_size = length;

    std::vector<uint32_t> missing;
    IValue* entry = StateEntry();
    if (entry != nullptr && entry->IsObject() && VerifyExistingFile(missing))
    {
        if (LoadState())
        {
            if (m_finished)
                return;
            NotifyProgress();
            StartNextChunks();
            return;
        }
        if (BuildChunkPlan())
        {
            NotifyProgress();
            StartNextChunks();
        }
        return;
    }
    if (!PreallocateFiles(missing))
    {
        OnError(1101, "failed to pre allocate files (total size=%u)", m_size + c_chunkLength);
        return;
    }
    if (BuildChunkPlan())
    {
        NotifyProgress();
        StartNextChunks();
    }
}

bool IncrementalDownloadRequest::VerifyExistingFile(std::vector<uint32_t>& missing)
{
    IPlatform* platform = m_client->GetPlatform();
    const uint32_t count = Count();
    const uint32_t first = count > 1 ? 0 : 1;
    bool all = true;
    for (uint32_t i = first; i <= count; ++i)
    {
        const std::string path = IndexPath(i, count);
        const uint32_t expected = ExpectedLength(i, count);
        StrongPtr<IPlatformFile> file = StrongPtr<IPlatformFile>::Adopt(platform->OpenFile(path.c_str(), FILEMODE_READ));
        if (!file || !file->IsOpen())
        {
            missing.push_back(i);
            all = false;
            continue;
        }
        const uint32_t length = file->Length();
        file->Close();
        if (length == expected || length == expected + 1)
            continue;
        missing.push_back(i);
        all = false;
        if (length > expected)
            platform->FileDelete(path.c_str());
        m_client->GetErrorLog()->Log("IncrementalDownloadRequest::VerifyExistingFile - Existing file '%s' did not "
                                     "exist or was the wrong size (was %d, expected %d)",
                                     path.c_str(), static_cast<int32_t>(length), static_cast<int32_t>(expected));
    }
    return all;
}

bool IncrementalDownloadRequest::PreallocateFiles(std::vector<uint32_t>& indices)
{
    const uint32_t count = Count();
    if (indices.empty())
    {
        for (uint32_t i = count > 1 ? 0 : 1; i <= count; ++i)
            indices.push_back(i);
    }
    IPlatform* platform = m_client->GetPlatform();
    std::string zeros;
    for (const uint32_t i : indices)
    {
        const std::string path = IndexPath(i, count);
        // One byte over the final length: a reserved file is never taken for a downloaded chunk.
        const uint32_t length = ExpectedLength(i, count) + 1;
        StrongPtr<IPlatformFile> file =
            StrongPtr<IPlatformFile>::Adopt(platform->OpenFile(path.c_str(), FILEMODE_CREATE));
        if (!file || !file->IsOpen())
            return false;
        zeros.assign(length, '\0');
        const bool written = file->Write(length, zeros.data()) == length;
        const bool closed = file->Close();
        if (!written || !closed)
            return false;
    }
    return true;
}

StrongPtr<ChunkDownloadRequest> IncrementalDownloadRequest::MakeChunk(uint32_t number, uint32_t startByte,
                                                                      uint32_t endByte)
{
    StrongPtr<ChunkDownloadRequest> chunk(
        new ChunkDownloadRequest(m_client, this, number, Count() == 1, m_url, m_destination, startByte, endByte));
    if (!m_crcs.empty() && number < m_crcs.size())
    {
        chunk->m_expectedCrc = m_crcs[number];
        chunk->m_hasCrc = true;
    }
    return chunk;
}

bool IncrementalDownloadRequest::BuildChunkPlan()
{
    m_pending.clear();
    m_completed.clear();
    const uint32_t count = Count();
    if (!m_crcs.empty() && m_crcs.size() != count)
    {
        OnError(1108,
                "File size does not match the number of CRCs in the update definition. Expecting %d checksum(s), got "
                "%d",
                static_cast<int32_t>(count), static_cast<int32_t>(m_crcs.size()));
        return false;
    }
    for (uint32_t n = 0; n < count; ++n)
    {
        const uint64_t start = static_cast<uint64_t>(n) * c_chunkLength;
        const uint64_t end = std::min<uint64_t>(start + c_chunkLength - 1, static_cast<uint64_t>(m_size) - 1);
        m_pending.push_back(MakeChunk(n, static_cast<uint32_t>(start), static_cast<uint32_t>(end)));
    }
    return true;
}

bool IncrementalDownloadRequest::ReadChunks(IValue* list, std::list<StrongPtr<ChunkDownloadRequest>>& into)
{
    if (list == nullptr || !list->IsArray())
        return true;
    const uint32_t count = Count();
    for (uint32_t i = 0; i < list->Size(); ++i)
    {
        IValue* element = list->GetAt(i);
        uint32_t start = 0;
        uint32_t end = 0;
        uint32_t number = 0;
        if (!ReadUnsigned(element, "startByte", start) || !ReadUnsigned(element, "endByte", end) ||
            !ReadUnsigned(element, "number", number) || number >= count)
            return false;
        // The bytes a chunk covers follow from its number; an entry that says otherwise would write
        // a chunk over the wrong part of the file, so it does not fit the plan.
        const uint64_t planStart = static_cast<uint64_t>(number) * c_chunkLength;
        const uint64_t planEnd = std::min<uint64_t>(planStart + c_chunkLength - 1, static_cast<uint64_t>(m_size) - 1);
        if (start != planStart || end != planEnd)
            return false;
        into.push_back(MakeChunk(number, start, end));
    }
    return true;
}

bool IncrementalDownloadRequest::LoadState()
{
    IValue* entry = StateEntry();
    uint32_t size = 0;
    if (!ReadUnsigned(entry, "size", size) || size != m_size)
        return false;
    const uint32_t count = Count();
    if (!m_crcs.empty() && m_crcs.size() != count)
        return false;
    m_pending.clear();
    m_completed.clear();
    IValue* pending = entry->HasMember("pendingChunks") ? entry->GetMember("pendingChunks") : nullptr;
    IValue* completed = entry->HasMember("completedChunks") ? entry->GetMember("completedChunks") : nullptr;
    if (!ReadChunks(pending, m_pending) || !ReadChunks(completed, m_completed))
        return false;
    if (m_pending.empty() && m_completed.empty())
        return false;
    // Every chunk once, and all of them: a list that repeats or leaves out a chunk would assemble a
    // file with a hole in it.
    std::vector<bool> seen(count, false);
    for (const auto* list : {&m_pending, &m_completed})
    {
        for (const auto& chunk : *list)
        {
            if (seen[chunk->GetNumber()])
                return false;
            seen[chunk->GetNumber()] = true;
        }
    }
    if (m_pending.size() + m_completed.size() != count)
        return false;
    // A chunk recorded as complete must be on disk as one: a reserved placeholder or a changed file
    // would otherwise be joined into the destination.
    for (const auto& chunk : m_completed)
        if (!VerifyChunkFile(chunk.Get()))
            return false;
    if (m_pending.empty())
    {
        m_finished = true;
        m_inFlight = 0;
    }
    return true;
}

void IncrementalDownloadRequest::NotifyProgress()
{
    if (m_cancelled)
    {
        m_finished = true;
        Complete();
        return;
    }
    if (m_progress.IsEmpty())
        return;
    const size_t total = m_pending.size() + m_completed.size();
    const float fraction = total == 0 ? 0.0f : static_cast<float>(m_completed.size()) / static_cast<float>(total);
    m_progress(m_url.c_str(), m_destination.c_str(), fraction);
}

void IncrementalDownloadRequest::RequestChunk(ChunkDownloadRequest* chunk)
{
    ++m_inFlight;
    chunk->Request();
}

void IncrementalDownloadRequest::StartNextChunks()
{
    for (auto it = m_pending.begin(); it != m_pending.end();)
    {
        StrongPtr<ChunkDownloadRequest> chunk = *it;
        ++it;
        if (VerifyChunkFile(chunk.Get()))
        {
            MarkChunkComplete(chunk.Get());
            if (m_finished)
                return;
            continue;
        }
        RequestChunk(chunk.Get());
        return;
    }
}

bool IncrementalDownloadRequest::VerifyChunkFile(ChunkDownloadRequest* chunk)
{
    IPlatform* platform = m_client->GetPlatform();
    const std::string& path = chunk->GetFilePath();
    StrongPtr<IPlatformFile> file = StrongPtr<IPlatformFile>::Adopt(platform->OpenFile(path.c_str(), FILEMODE_READ));
    if (!file || !file->IsOpen())
        return false;
    const uint32_t length = chunk->GetLength();
    if (file->Length() != length)
    {
        file->Close();
        platform->FileDelete(path.c_str());
        return false;
    }
    if (m_crcs.empty())
    {
        file->Close();
        return true;
    }
    if (chunk->GetNumber() >= m_crcs.size())
    {
        file->Close();
        platform->FileDelete(path.c_str());
        return false;
    }
    std::string bytes(length, '\0');
    const uint32_t read = file->Read(length, bytes.data(), length);
    file->Close();
    if (read != length)
    {
        platform->FileDelete(path.c_str());
        return false;
    }
    Crc32 crc;
    crc.Reset(0);
    crc.Update(bytes.data(), length);
    if (crc.Value() != m_crcs[chunk->GetNumber()])
    {
        platform->FileDelete(path.c_str());
        return false;
    }
    return true;
}

void IncrementalDownloadRequest::Remove(std::list<StrongPtr<ChunkDownloadRequest>>& list, ChunkDownloadRequest* chunk)
{
    for (auto it = list.begin(); it != list.end(); ++it)
    {
        if (it->Get() == chunk)
        {
            list.erase(it);
            return;
        }
    }
}

void IncrementalDownloadRequest::MarkChunkComplete(ChunkDownloadRequest* chunk)
{
    StrongPtr<ChunkDownloadRequest> keep(chunk);
    m_completed.push_back(keep);
    Remove(m_pending, chunk);
    if (m_pending.empty())
        m_allChunksDone = true;
    Save();
    NotifyProgress();
}

void IncrementalDownloadRequest::Update()
{
    StrongPtr<IncrementalDownloadRequest> keep(this);
    if (m_allChunksDone)
        m_finished = true;
    if (m_cancelled && m_inFlight == 0)
    {
        m_finished = true;
        Complete();
        return;
    }
    UpdateTimes();
    if (m_finished)
    {
        if (m_inFlight == 0 && m_pending.empty() && !m_completed.empty())
        {
            if (m_completed.size() < 2 || AssembleFinalFile())
                Complete();
        }
        return;
    }
    if (m_holdOffUntil <= Now() && m_inFlight == 0 && !m_pending.empty())
    {
        ChunkDownloadRequest* chunk = m_pending.front().Get();
        if (VerifyChunkFile(chunk))
            MarkChunkComplete(chunk);
        else
            RequestChunk(chunk);
    }
}

void IncrementalDownloadRequest::UpdateTimes()
{
    if (m_lastTick == 0 || m_pending.empty() || m_finished)
        return;
    const uint32_t now = Now();
    const int32_t elapsed = static_cast<int32_t>(now - m_lastTick);
    m_lastTick = now;
    if (elapsed <= 0)
        return;
    const uint32_t seconds = static_cast<uint32_t>(elapsed);
    m_activeSeconds += seconds;
    const int32_t connectivity = m_client->GetPlatform()->GetConnectivityStatus();
    if (connectivity == 1)
        m_wifiSeconds += seconds;
    else if (connectivity == 2)
        m_mobileSeconds += seconds;
}

bool IncrementalDownloadRequest::CountFailure(uint32_t& counter, uint32_t amount, const char* reason, uint32_t limit)
{
    counter += amount;
    if (counter < limit)
        return false;
    JsonValue meta;
    meta["reason"] = reason;
    meta["file"] = m_url.c_str();
    meta["device_ID"] = m_client->GetDeviceId();
    meta["retries"] = m_retries;
    meta["bytesWasted"] = m_wasted;
    m_client->TrackEvent("aerie.ota.download_failure", meta);
    m_holdOffUntil = Now() + c_badDeviceHoldOff;
    counter = 0;
    return true;
}

void IncrementalDownloadRequest::OnError(int32_t code, const char* format, ...)
{
    char message[c_messageSize];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    Fail(code, message);
}

void IncrementalDownloadRequest::Fail(int32_t code, const char* message)
{
    StrongPtr<IncrementalDownloadRequest> keep(this);
    CountFailure(m_retries, 1, "retries", c_failedTransfersLimit);
    m_client->GetErrorLog()->Log("IncrementalDownloadRequest::OnError - url='%s', save='%s', error='%s'", m_url.c_str(),
                                 m_destination.c_str(), message);
    m_finished = true;
    Save();
    m_client->GetPlatform()->FileDelete(m_destination.c_str());
    StrongPtr<Error> error(new Error(code, message));
    const DownloadStatistics statistics = Statistics();
    if (!m_completion.IsEmpty())
        m_completion(m_url.c_str(), m_destination.c_str(), error.Get(), &statistics);
}

void IncrementalDownloadRequest::OnChunkDownloaded(ChunkDownloadRequest* chunk)
{
    StrongPtr<ChunkDownloadRequest> keep(chunk);
    --m_inFlight;
    m_completed.push_back(keep);
    Remove(m_pending, chunk);
    m_bytesReceived += chunk->GetLength();
    if (m_pending.empty())
        m_finished = true;
    Save();
    NotifyProgress();
}

void IncrementalDownloadRequest::OnChunkTimeout()
{
    ++m_attempts;
    --m_inFlight;
    if (m_retries + 1 >= c_failedTransfersLimit)
    {
        OnError(1109, "Device has been flagged as 'bad' due to too many failed download attempts");
        return;
    }
    if (m_attempts >= c_chunkMaxAttempts)
    {
        OnError(1106, "download timed out after %d retries", static_cast<int32_t>(m_attempts));
        return;
    }
    m_holdOffUntil = Now() + HoldOffAfterTimeout(m_attempts);
}

void IncrementalDownloadRequest::OnChunkVerifyFailed(ChunkDownloadRequest* chunk, uint32_t expected,
                                                     uint32_t received)
{
    ++m_attempts;
    --m_inFlight;
    if (CountFailure(m_wasted, chunk->GetLength(), "bytesWasted", c_wastedBytesLimit))
    {
        OnError(1109, "Device has been flagged as 'bad' due to too much data wasted");
        return;
    }
    if (m_retries + 1 >= c_failedTransfersLimit)
    {
        OnError(1109, "Device has been flagged as 'bad' due to too many failed download attempts");
        return;
    }
    if (m_attempts >= c_chunkMaxAttempts)
    {
        OnError(1108, "chunk verification failed after %d retries. Expected: %u got %u",
                static_cast<int32_t>(m_attempts), expected, received);
        return;
    }
    m_holdOffUntil = Now() + c_chunkHoldOffAfterCrc;
}

void IncrementalDownloadRequest::OnChunkFailed(ChunkDownloadRequest* chunk, int32_t code, const char* format, ...)
{
    --m_inFlight;
    char message[c_messageSize];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    CountFailure(m_wasted, chunk->GetLength(), "bytesWasted", c_wastedBytesLimit);
    m_client->GetErrorLog()->Log("Failed to download chunk (#%d - %d to %d) of '%s'",
                                 static_cast<int32_t>(chunk->GetNumber()), static_cast<int32_t>(chunk->GetStartByte()),
                                 static_cast<int32_t>(chunk->GetEndByte()), m_url.c_str());
    Fail(code, message);
}

bool IncrementalDownloadRequest::AssembleFinalFile()
{
    IPlatform* platform = m_client->GetPlatform();
    if (platform == nullptr)
    {
        OnError(1107, "Couldn't open file, IPlatform was NULL");
        return false;
    }
    StrongPtr<IPlatformFile> destination = StrongPtr<IPlatformFile>::Adopt(
        platform->OpenFile(m_destination.c_str(), FILEMODE_WRITE_FROM_START));
    if (!destination || !destination->IsOpen())
    {
        OnError(1107, "Failed to open final save file");
        return false;
    }
    const uint32_t count = static_cast<uint32_t>(m_completed.size());
    const uint32_t remainder = m_size % c_chunkLength;
    std::string buffer;
    for (uint32_t i = 0; i < count; ++i)
    {
        const std::string path = m_destination + "_c" + std::to_string(i);
        StrongPtr<IPlatformFile> chunk =
            StrongPtr<IPlatformFile>::Adopt(platform->OpenFile(path.c_str(), FILEMODE_READ));
        if (!chunk || !chunk->IsOpen())
        {
            destination->Close();
            platform->FileDelete(path.c_str());
            OnError(1107, "Failed to write final file. Couldn't open chunk file for chunk %u", i);
            return false;
        }
        const uint32_t length = (remainder != 0 && i == count - 1) ? remainder : c_chunkLength;
        buffer.resize(length);
        const uint32_t read = chunk->Read(length, buffer.data(), length);
        if (read != length)
        {
            chunk->Close();
            platform->FileDelete(path.c_str());
            destination->Close();
            OnError(1107, "Failed to write final file. Incorrect number of bytes read from chunk %u. Expected %u got %u",
                    i, length, read);
            return false;
        }
        const uint32_t written = destination->Write(length, buffer.data());
        if (written != length)
        {
            chunk->Close();
            platform->FileDelete(path.c_str());
            destination->Close();
            OnError(1107,
                    "Failed to write final file. Incorrect number of bytes written for chunk %u. Expected %u got %u", i,
                    length, written);
            return false;
        }
        chunk->Close();
    }
    // The chunk files go only once the whole file shows under its path: a crash before that leaves
    // every chunk to assemble again.
    if (!destination->Close())
    {
        OnError(1107, "Failed to open final save file");
        return false;
    }
    for (uint32_t i = 0; i < count; ++i)
        platform->FileDelete((m_destination + "_c" + std::to_string(i)).c_str());
    return true;
}

DownloadStatistics IncrementalDownloadRequest::Statistics() const
{
    DownloadStatistics statistics;
    statistics.m_mobileSeconds = m_mobileSeconds;
    statistics.m_wifiSeconds = m_wifiSeconds;
    statistics.m_startTime = m_startTime;
    statistics.m_endTime = Now();
    statistics.m_activeSeconds = m_activeSeconds;
    statistics.m_bytesReceived = m_bytesReceived;
    return statistics;
}

void IncrementalDownloadRequest::Complete()
{
    StrongPtr<IncrementalDownloadRequest> keep(this);
    Save();
    if (m_cancelled || m_completion.IsEmpty())
        return;
    const DownloadStatistics statistics = Statistics();
    m_completion(m_url.c_str(), m_destination.c_str(), nullptr, &statistics);
}

void IncrementalDownloadRequest::WriteState(IValue& entry) const
{
    for (const auto& [name, list] : {std::pair{"pendingChunks", &m_pending}, std::pair{"completedChunks", &m_completed}})
    {
        if (list->empty())
            continue;
        IValue& array = entry[name];
        for (const auto& chunk : *list)
        {
            JsonValue element;
            element["startByte"] = chunk->GetStartByte();
            element["endByte"] = chunk->GetEndByte();
            element["number"] = chunk->GetNumber();
            array.PushBack(element);
        }
    }
    entry["size"] = m_size;
    entry["wasted"] = m_wasted;
    if (Now() < m_holdOffUntil)
        entry["timeout_ts"] = m_holdOffUntil;
    entry["retries"] = m_retries;
}

// ---------------------------------------------------------------------------------------------------
// The manager

IncrementalDownloadManager::IncrementalDownloadManager(Client* client)
    : m_client(client)
    , m_stateFile(client->CreateJsonFile(client->GetStoragePath(c_stateFileName).c_str()))
{
    m_stateFile->Load();
}

IncrementalDownloadManager::~IncrementalDownloadManager()
{
    m_queue.clear();
    m_running.clear();
    m_stateFile = nullptr;
}

StrongPtr<IncrementalDownloadRequest> IncrementalDownloadManager::StartDownload(
    const char* url, uint32_t size, const std::vector<uint32_t>& crcs, const char* destination, bool overwrite,
    const DownloadProgressCallback& progress, const DownloadCompletionCallback& completion)
{
    const std::string urlText = url != nullptr ? url : "";
    const std::string destinationText = destination != nullptr ? destination : "";
    const std::string saveKey = urlText + "-" + destinationText;
    IValue& entry = m_stateFile->GetDataObject()[saveKey.c_str()];
    if (!overwrite && entry.IsNull())
    {
        StrongPtr<IPlatformFile> file = StrongPtr<IPlatformFile>::Adopt(
            m_client->GetPlatform()->OpenFile(destinationText.c_str(), FILEMODE_READ));
        if (file && file->IsOpen() && file->Length() != 0)
        {
            file->Close();
            char message[c_messageSize];
            std::snprintf(message, sizeof message, "destination file '%s' already exists", destinationText.c_str());
            StrongPtr<Error> error(new Error(1100, message));
            const DownloadStatistics statistics;
            if (!completion.IsEmpty())
                completion(urlText.c_str(), destinationText.c_str(), error.Get(), &statistics);
            return StrongPtr<IncrementalDownloadRequest>();
        }
    }
    StrongPtr<IncrementalDownloadRequest> request(
        new IncrementalDownloadRequest(m_client, urlText, size, crcs, destinationText, progress, completion));
    m_queue.push_back(request);
    return request;
}

void IncrementalDownloadManager::Update()
{
    if (m_queue.empty() && m_running.empty())
        return;
    for (size_t i = 0; i < m_running.size();)
    {
        StrongPtr<IncrementalDownloadRequest> request = m_running[i];
        request->Update();
        if (request->IsFinished() && request->GetInFlight() == 0)
        {
            // The request's own callbacks may have changed the list; find it again.
            for (size_t j = 0; j < m_running.size(); ++j)
            {
                if (m_running[j].Get() == request.Get())
                {
                    m_running.erase(m_running.begin() + static_cast<std::ptrdiff_t>(j));
                    break;
                }
            }
            continue;
        }
        ++i;
    }
    if (!m_running.empty())
        return;
    while (!m_queue.empty())
    {
        StrongPtr<IncrementalDownloadRequest> request = m_queue.front();
        m_queue.pop_front();
        if (request->IsFinished())
            continue;
        m_running.push_back(request);
        request->Begin();
        return;
    }
}

void IncrementalDownloadManager::SaveState()
{
    if (m_running.empty())
        return;
    IValue& data = m_stateFile->GetDataObject();
    for (const auto& request : m_running)
    {
        if (request->GetSaveKey().empty())
        {
            m_client->GetErrorLog()->Log("Invalid save key for download");
            continue;
        }
        JsonValue entry;
        request->WriteState(entry);
        data[request->GetSaveKey().c_str()].Assign(entry);
    }
    m_stateFile->Save();
}

} // namespace Aerie
