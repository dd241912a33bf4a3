#pragma once

// The service's static data: one signed JSON file per kind (catalogue, items, currencies ...). The
// system knows which file serves each kind, the set's hash the client reports to the service, the
// fall-back to the offline set that ships with the game, and the download of a set the service
// announces. It never reads the files' content: the client applies the kinds that changed.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "online/client/core/ref_counted.h"
#include "online/client/files/json_file.h"

namespace Aerie
{

class Client;

enum STATICDATAKIND : int32_t
{
    STATICDATAKIND_CATALOGUE = 0,
    STATICDATAKIND_ITEMS = 1,
    STATICDATAKIND_CATEGORIES = 2,
    STATICDATAKIND_SCRIPTS = 3,
    STATICDATAKIND_CURRENCIES = 4,
    STATICDATAKIND_PAYMENT_PROVIDERS = 5,
    STATICDATAKIND_ACHIEVEMENTS = 6,
    STATICDATAKIND_LEADERBOARDS = 7,
    STATICDATAKIND_SETTINGS = 8,
    STATICDATAKIND_OFFLINE_INFO = 9,
    STATICDATAKIND_ITEM_GROUPS = 10,
    STATICDATAKIND_CLOUD_OBJECTS = 11,
    STATICDATAKIND_CHALLENGES = 12,
    STATICDATAKIND_ACTIONS = 13,
    STATICDATAKIND_OBJECT_SETS = 14,
    STATICDATAKIND_SYSTEM = 15,
    STATICDATAKIND_OTA_PACKAGES = 16,
    STATICDATAKIND_COUNT = 17, // also "unknown"
};

// "Items", ... ; "Count" for a number outside the kinds.
const char* GetStaticDataKindName(int32_t kind);
// The kind's member name in "StaticData.json" and in hash tables: "items", "paymentProviders" ...
const char* GetStaticDataMemberName(int32_t kind);

// What a static-data file carries: its root's "data" member, or null when the root has none (the
// member is not added). A document written as bare data has none and counts as empty.
IValue* GetStaticDocumentData(SignedJsonFile& file);

class StaticDataSystem : public RefCounted
{
public:
    explicit StaticDataSystem(Client* client);
    ~StaticDataSystem() override;
    StaticDataSystem(const StaticDataSystem&) = delete;
    StaticDataSystem& operator=(const StaticDataSystem&) = delete;

    // Once, by the client: opens "StaticData.json" and loads the current set, or the offline one.
    void Load();
    // Loads the current set again, after a change of the client's static-data version setting.
    void CheckVersion();

    // The current set's file of a kind, or null (no reference added).
    SignedJsonFile* GetFile(int32_t kind) const;
    // 40 lower-case hex digits: SHA-1 of the set's sorted content hashes.
    void ComputeHash(std::string& out) const;
    const std::string& GetCurrentHash() const { return m_currentHash; }
    const std::string& GetPendingHash() const { return m_pendingHash; }
    bool IsUpdatePending() const { return !m_pendingHash.empty(); }

    // An announced set: its hash, the base URL of its files and the table of member name -> file
    // name. The current or the pending hash is ignored.
    void StartUpdate(const char* hash, const char* baseUrl, IValue& hashTable);
    void OnFileDownloaded(const char* localPath, const char* fileName, bool isSignature);

    // Without regard to case; 17 for null or unknown names.
    int32_t KindOf(const char* name) const;

private:
    struct PendingFile
    {
        int32_t m_kind = STATICDATAKIND_COUNT;
        std::string m_fileName;
        bool m_dataDownloaded = false;
        bool m_signatureDownloaded = false;
        std::string m_localPath;
    };

    void ResetToOffline();
    bool ReadOfflineInfo(const char* path, std::vector<std::string>& names);
    void RecomputeHash();
    void DropPending(const char* why);
    void OnDownloadFailed(const std::string& hash, const std::string& fileName);
    void ReportError(int32_t code, const char* text);
    IValue& Current();

    Client* m_client;
    StrongPtr<EncryptedJsonFile> m_stateFile;
    bool m_reloadAllowed = true;
    std::map<int32_t, StrongPtr<SignedJsonFile>> m_files;
    std::map<std::string, int32_t> m_kindNames;
    std::string m_currentHash;
    std::string m_pendingHash;
    std::vector<PendingFile> m_pendingFiles;
};

} // namespace Aerie
