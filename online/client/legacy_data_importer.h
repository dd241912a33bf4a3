#pragma once

// Brings forward a player's progress from the game's earlier versions, which kept it in separate
// encrypted JSON files (user, achievement progress, inventory, metadata, bank, device) and spoke an
// older sync protocol. The importer uploads a guest's files with that protocol and writes the answer
// back into them, or folds a folder's files into a user as one "migration" operation, or folds
// migration text from the sibling product in as one operation of its own.
//
// Each legacy file is one JSON text encrypted whole under the local-file cipher, zero-filled to whole
// blocks, with no container around it.

#include <cstdint>
#include <string>
#include <vector>

#include "online/client/core/ref_counted.h"
#include "online/client/json/json_value.h"

namespace Aerie
{

class Client;
class LegacyDataImporter;
class ServiceCall;
class User;

class ILegacyDataImporterListener : public RefCounted
{
public:
    // status 0 (message null), 3 (a local file was missing or unreadable: "no guest") or 4 (the call
    // failed: the service's text or "error").
    virtual void OnLegacyUpload(LegacyDataImporter* importer, int32_t callNumber, int32_t status,
                                const char* message) = 0;
};

class LegacyDataImporter : public RefCounted
{
public:
    explicit LegacyDataImporter(Client* client);
    ~LegacyDataImporter() override;
    LegacyDataImporter(const LegacyDataImporter&) = delete;
    LegacyDataImporter& operator=(const LegacyDataImporter&) = delete;

    // Listeners are told in the order they were added; adding one twice does nothing.
    void AddListener(ILegacyDataImporterListener* listener);
    void RemoveListener(ILegacyDataImporterListener* listener);
    void SetHostData(void* data) { m_hostData = data; }
    void* GetHostData() const { return m_hostData; }

    // Folders end with "/": names are appended to them as they are. The outcome reaches the
    // listeners under the call number, written through the out pointer first.
    void Upload(const char* folder, const char* deviceFolder, int32_t* callNumber);
    // True when the five user files were read and logged on the user as one operation.
    bool ImportFiles(User* user, const char* folder);
    // True once the operation is queued (a text that is not JSON gives a null value); false for a
    // null user. Without an open transaction on the user it opens and ends one of its own.
    bool ImportJson(User* user, const char* text);

    // One legacy file: read, decrypted and parsed, or written whole (atomically).
    bool ReadFile(const char* folder, const char* name, IValue& target);
    bool WriteFile(const char* folder, const char* name, const IValue& value);

private:
    void OnUploadReply(ServiceCall& call, IValue* error, IValue* result);
    void Notify(int32_t callNumber, int32_t status, const char* message);

    std::vector<StrongPtr<ILegacyDataImporterListener>> m_listeners;
    void* m_hostData = nullptr;
    Client* m_client;
    std::string m_folder;
};

} // namespace Aerie
