/*
 * Holds a user's batches in the order they were added and moves them to and from an encrypted JSON
 * file. Add and Remove change memory only, so their effect reaches the file with the next Save.
 * Load takes the list, clock and id from the file; if that fails, it imports the legacy files
 * through Add and saves the result as a new log. Acknowledged clocks then take batches off the
 * list again.
 */
#include "online/client/state/transaction_log.h"

#include <cstdio>

#include "online/client/client.h"
#include "online/client/core/log.h"
#include "online/client/crypto/random.h"
#include "online/client/platform/platform.h"

namespace Aerie
{

namespace
{

const char* const c_legacyFiles[] = {"UserTransactionsSent.json", "UserTransactionsPending.json"};

// A null or non-object parent gives null, so lookups can be chained: without "data", every lookup
// inside it is null too.
IValue* Member(IValue* object, const char* name)
{
    if (!object || !object->IsObject() || !object->HasMember(name))
        return nullptr;
    return object->GetMember(name);
}

bool WriteBytes(IPlatform& platform, const char* path, const std::string& bytes)
{
    StrongPtr<IPlatformFile> file = StrongPtr<IPlatformFile>::Adopt(platform.OpenFile(path, FILEMODE_REPLACE));
    if (!file)
        return false;
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    if (file->Write(size, bytes.data()) != size)
        return false;
    return file->Close();
}

} // namespace

TransactionLog::TransactionLog(Client* owner, const char* filePath) : m_owner(owner)
{
    const std::string path = filePath ? filePath : "";
    m_file = new EncryptedJsonFile(owner, path.c_str());
    const size_t slash = path.rfind('/');
    // Keeps the slash, so "a/b/log.json" gives "a/b/" and a legacy name can be appended directly.
    m_folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    uint8_t bytes[4];
    FillRandomBytes(bytes, sizeof(bytes));
    char text[9];
    // Two digits a byte with leading zeros kept: 0a ff 00 12 becomes "0aff0012", eight characters
    // plus the terminator.
    std::snprintf(text, sizeof(text), "%02x%02x%02x%02x", bytes[0], bytes[1], bytes[2], bytes[3]);
    m_clockId = text;
}

TransactionLog::~TransactionLog() = default;

void TransactionLog::Add(TransactionBatch* batch)
{
    if (!batch)
        return;
    batch->SetClock(m_clock);
    m_batches.emplace_back(batch);
    ++m_clock;
}

bool TransactionLog::Save()
{
    JsonValue data;
    data["clockId"] = m_clockId.c_str();
    data["clock"] = m_clock;
    IValue& list = data["transactions"];
    for (const StrongPtr<TransactionBatch>& batch : m_batches)
    {
        // A skipped batch has still used up a clock, so the saved list may have gaps: 1 and 3 when
        // 2 was one-shot.
        if (batch->IsOneShot())
            continue;
        JsonValue entry;
        batch->Write(&entry);
        list.PushBack(entry);
    }
    m_file->GetData().Assign(data);
    if (!m_file->Save())
        return false;
    if (m_savedHandler)
    {
        // A copy: the handler may replace itself.
        const Callback<void()> handler = m_savedHandler;
        handler();
    }
    return true;
}

void TransactionLog::ReadBatches(IValue* list, std::vector<StrongPtr<TransactionBatch>>& into) const
{
    if (!list || !list->IsArray())
        return;
    for (uint32_t i = 0; i < list->Size(); ++i)
    {
        StrongPtr<TransactionBatch> batch = new TransactionBatch(m_owner, false);
        batch->Read(list->GetAt(i));
        into.push_back(std::move(batch));
    }
}

bool TransactionLog::Load()
{
    if (!m_file->Load())
    {
        // The copy has to come first, because ImportLegacy saves a new log to the same path.
        KeepUnreadableFile();
        return ImportLegacy();
    }
    m_batches.clear();
    IValue* data = Member(&m_file->GetRoot(), "data");
    IValue* clock = Member(data, "clock");
    m_clock = clock ? clock->AsUInt() : 0;
    IValue* clockId = Member(data, "clockId");
    m_clockId = clockId && clockId->IsString() ? clockId->AsString("") : "";
    ReadBatches(Member(data, "transactions"), m_batches);
    return true;
}

// Replacing an unreadable log would lose every pending batch for good; a copy of its bytes keeps
// them for whoever looks into the failure.
void TransactionLog::KeepUnreadableFile()
{
    IPlatform* platform = m_owner ? m_owner->GetPlatform() : nullptr;
    if (!platform)
        return;
    std::string bytes;
    const char* path = m_file->GetPath();
    // A log that does not exist ends here, so a first start leaves no copy behind.
    if (!ReadWholeFile(*platform, path, bytes))
        return;
    const std::string badPath = std::string(path) + ".bad";
    if (WriteBytes(*platform, badPath.c_str(), bytes))
        Log("transaction log %s would not load: kept as %s", path, badPath.c_str());
    else
        Log("transaction log %s would not load and could not be kept", path);
}

// Add gives imported batches new clocks, so numbers from the two files can't clash. The legacy
// files are cleared in memory at first and saved only after the log: if the log's Save fails, they
// still hold their batches on disk for the next Load.
bool TransactionLog::ImportLegacy()
{
    std::vector<StrongPtr<EncryptedJsonFile>> loaded;
    for (const char* name : c_legacyFiles)
    {
        StrongPtr<EncryptedJsonFile> file = new EncryptedJsonFile(m_owner, (m_folder + name).c_str());
        if (!file->Load())
            continue;
        std::vector<StrongPtr<TransactionBatch>> batches;
        ReadBatches(Member(&file->GetRoot(), "data"), batches);
        for (const StrongPtr<TransactionBatch>& batch : batches)
            Add(batch.Get());
        file->Clear();
        loaded.push_back(std::move(file));
    }
    if (!Save())
        return false;
    for (const StrongPtr<EncryptedJsonFile>& file : loaded)
        file->Save();
    return true;
}

void TransactionLog::AcknowledgeClock(uint32_t clock)
{
    // A clock ahead of the log's, such as 9 against 4, covers every batch, and the log jumps to it
    // and saves. Otherwise, with 3 against 4, clocks 1 and 2 go, 3 stays and nothing is written.
    if (m_clock < clock)
    {
        m_clock = clock;
        m_batches.clear();
        Save();
        return;
    }
    std::erase_if(m_batches, [clock](const StrongPtr<TransactionBatch>& batch) { return batch->GetClock() < clock; });
}

StrongPtr<TransactionBatch> TransactionLog::FindBatchByClock(uint32_t clock) const
{
    for (const StrongPtr<TransactionBatch>& batch : m_batches)
    {
        if (batch->GetClock() == clock)
            return batch;
    }
    return {};
}

bool TransactionLog::Remove(TransactionBatch* batch)
{
    for (auto it = m_batches.begin(); it != m_batches.end(); ++it)
    {
        // Compares addresses, not clocks. The erase invalidates the iterator, so the loop must end
        // here.
        if (it->Get() == batch)
        {
            m_batches.erase(it);
            return true;
        }
    }
    return false;
}

// Changes the batches in memory; the file keeps the old id until the next Save.
void TransactionLog::ReplaceUserId(const char* oldId, const char* newId)
{
    if (!oldId || !newId || std::string_view(oldId) == newId)
        return;
    for (const StrongPtr<TransactionBatch>& batch : m_batches)
    {
        for (const StrongPtr<Transaction>& transaction : batch->GetTransactions())
            transaction->ReplaceUserId(oldId, newId);
    }
}

} // namespace Aerie
