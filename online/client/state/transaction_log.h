#pragma once

// A user's batches that the service has not confirmed yet, kept in one encrypted file together with
// the clock that stamps the next batch and the random id that names this log to the service.

#include <cstdint>
#include <string>
#include <vector>

#include "online/client/core/callback.h"
#include "online/client/core/ref_counted.h"
#include "online/client/files/json_file.h"
#include "online/client/state/transaction_batch.h"

namespace Aerie
{

class Client;

class TransactionLog : public RefCounted
{
public:
    // The user link belongs to the user object; until it exists the log keeps none. The legacy files
    // are looked for in the log file's own folder.
    TransactionLog(Client* owner, const char* filePath);
    ~TransactionLog() override;

    // Stamps the batch with the log's clock and appends it.
    void Add(TransactionBatch* batch);
    bool Save();
    // A log file that exists but will not load is kept beside it as ".bad" before anything replaces it.
    bool Load();
    void AcknowledgeClock(uint32_t clock);
    StrongPtr<TransactionBatch> FindBatchByClock(uint32_t clock) const;
    bool Remove(TransactionBatch* batch);
    void ReplaceUserId(const char* oldId, const char* newId);
    // Told after every save that reached the file: what may forget a change only once the log's
    // file holds it (a cloud object's taken changes) is written then. An empty handler removes it.
    void SetSavedHandler(const Callback<void()>& handler) { m_savedHandler = handler; }

    uint32_t GetClock() const { return m_clock; }
    const std::string& GetClockId() const { return m_clockId; }
    const std::vector<StrongPtr<TransactionBatch>>& GetBatches() const { return m_batches; }
    JsonFile* GetFile() const { return m_file.Get(); }

private:
    bool ImportLegacy();
    void KeepUnreadableFile();
    void ReadBatches(IValue* list, std::vector<StrongPtr<TransactionBatch>>& into) const;

    Client* m_owner = nullptr;
    StrongPtr<EncryptedJsonFile> m_file;
    std::string m_folder;
    std::string m_clockId;
    uint32_t m_clock = 1;
    std::vector<StrongPtr<TransactionBatch>> m_batches;
    Callback<void()> m_savedHandler;
};

} // namespace Aerie
