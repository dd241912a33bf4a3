#pragma once

// The root object of the online client: the host makes one from its settings and its platform,
// initialises it once, hands it new settings when its remote configuration changes and pumps it
// once per frame. Every sub-system, the error log and the client's own state file hang off it;
// everything runs on the thread that pumps it.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "online/client/core/callback.h"
#include "online/client/core/ref_counted.h"
#include "online/client/files/json_file.h"
#include "online/client/json/json_value.h"
#include "online/client/net/service_host.h"
#include "online/client/platform/platform.h"
#include "online/client/user/sync_object_store.h"
#include "online/client/user/user.h"

namespace Aerie
{

class AchievementSystem;
class ActionSystem;
class AnalyticsSystem;
class ApplicationSystem;
class AuthenticationSystem;
class CatalogueSystem;
class ChallengeSystem;
class Client;
class CloudObjectSystem;
class CurrencySystem;
class DownloadManager;
class IncrementalDownloadManager;
class PackageSystem;
class SettingsSystem;
class StaticDataSystem;
class ErrorLog;
class RequestQueue;
class ServerTime;
class LegacyDataImporter;
class MessageSystem;
class NewsSystem;
class NotificationSystem;
class ObjectSetSystem;
class PassLinkSystem;
class FriendsSystem;
class FriendLeaderboardSystem;
class ClientStateServices;
class IStateServices;
class IAerieProviderListener;
class InventorySystem;
class PurchaseSystem;
class LeagueSystem;
class ProfilePictureCache;
class PlayerPoolSystem;
class ServiceCall;
class String;

// Five texts; a null pointer leaves its field unset.
struct ClientSettings
{
    const char* m_gameFamily = nullptr;
    const char* m_universe = nullptr;
    const char* m_buildId = nullptr;
    const char* m_skuId = nullptr;
    const char* m_staticDataVersion = nullptr;
};

// The host's view of the client: what the engine's online provider and its service adapters
// reach, in the order the host relies on. Sub-system getters answer null for a client without
// sub-systems; the inventory and purchase getters hand their caller a reference, the others lend
// the client's own.
class IAerieProvider : public RefCounted
{
public:
    // The records of the device-id calls. Their texts belong to others: a Token's to the caller, a
    // TokenResult's to the reply, valid only while the listener is told.
    struct Token
    {
        const char* m_authToken = nullptr;
        const char* m_aerieId = nullptr;
    };
    struct TokenResult
    {
        const char* m_aerieId = nullptr;
        // Null for an account the service no longer accepts.
        const char* m_authToken = nullptr;
        const char* m_newAerieId = nullptr;
        bool m_invalid = false;
    };

    virtual void Initialise() = 0;
    virtual IPlatform* GetPlatform() = 0;
    virtual const char* GetBuildId() = 0;
    virtual const char* GetSkuId() const = 0;
    virtual const char* GetUniverse() = 0;
    virtual const char* GetGameFamily() const = 0;
    virtual bool IsReady() const = 0;
    virtual PassLinkSystem* GetPassLinkSystem() = 0;
    virtual void AddListener(IAerieProviderListener* listener) = 0;
    virtual void RemoveListener(IAerieProviderListener* listener) = 0;
    virtual void SetHostData(void* value) = 0;
    virtual void* GetHostData() const = 0;
    virtual void Update() = 0;
    virtual StrongPtr<InventorySystem> GetInventorySystem() = 0;
    virtual NewsSystem* GetNewsSystem() = 0;
    virtual StrongPtr<PurchaseSystem> GetPurchaseSystem() = 0;
    virtual CatalogueSystem* GetCatalogueSystem() = 0;
    virtual AchievementSystem* GetAchievementSystem() = 0;
    virtual CurrencySystem* GetCurrencySystem() = 0;
    virtual FriendsSystem* GetFriendSystem() = 0;
    virtual SettingsSystem* GetSettingsSystem() = 0;
    virtual LeagueSystem* GetLeagueSystem() = 0;
    virtual AuthenticationSystem* GetAuthenticationSystem() = 0;
    virtual FriendLeaderboardSystem* GetFriendLeaderboardSystem() = 0;
    virtual CloudObjectSystem* GetCloudObjectSystem() = 0;
    virtual ServerTime* GetServerTimeSystem() = 0;
    virtual PlayerPoolSystem* GetPlayerPoolSystem() = 0;
    virtual LegacyDataImporter* GetLegacyDataImporter() = 0;
    virtual ChallengeSystem* GetChallengeSystem() = 0;
    virtual ActionSystem* GetActionSystem() = 0;
    virtual ObjectSetSystem* GetObjectSetSystem() = 0;
    virtual PackageSystem* GetPackageSystemManager() = 0;
    virtual MessageSystem* GetMessageSystem() = 0;
    virtual NotificationSystem* GetNotificationSystem() = 0;
    virtual ApplicationSystem* GetApplicationSystem() = 0;
    virtual StrongPtr<User> FindUser(const char* aerieId, const char* guid, const char* authToken) = 0;
    virtual StrongPtr<User> GetUser(const char* guid) = 0;
    virtual StrongPtr<User> CreateUser(const char* guid) = 0;
    virtual void SetActiveUser(User* user) = 0;
    virtual void RemoveAllUsers() = 0;
    virtual bool ApplySettings(const ClientSettings& settings) = 0;
    virtual const char* GetStaticDataVersion() const = 0;
    virtual int32_t GetVersionUpdateStatus() const = 0;
    virtual void RequestGameUpdate() = 0;
    virtual void RegenerateDeviceId(const char* oldDeviceId, const char* newDeviceId, const Token* tokens,
                                    int32_t tokenCount, int32_t* callNumber) = 0;
    virtual void LinkDeviceId(const char* oldDeviceId, const char* newDeviceId, const Token* tokens,
                              int32_t tokenCount, int32_t* callNumber) = 0;
    virtual String* UploadSupportData() = 0;
    virtual IValue* CreateValue() = 0;
};

// The host's listener. The client holds a reference while it is registered and for the length of
// each notification; every notification walks a copy of the set, so a listener may add or remove
// listeners while it is being told.
class IAerieProviderListener : public RefCounted
{
public:
    virtual void OnGameUpdate(Client* client, int32_t status, const char* message);
    virtual void OnRegenerateDeviceIdRequested(Client* client);
    // results is null and resultCount 0 when the call failed or the reply named no account.
    virtual void OnRegenerateDeviceId(Client* client, int32_t callNumber, int32_t status, const char* message,
                                      const IAerieProvider::TokenResult* results, int32_t resultCount);
    virtual void OnLinkDeviceId(Client* client, int32_t callNumber, int32_t status, const char* message,
                                const IAerieProvider::TokenResult* results, int32_t resultCount);
};

// The download folder as callers name it.
const char* GetDownloadFolderName();

// The steps of a static-data dispatch, in the order they run. Each step's applier gets the data of
// its kinds: the catalogue's three (Items, PaymentProviders, ItemGroups), the "purchaseProvider"
// member of System (the shared null when absent), one document for every other step.
enum STATICDATASTEP : int32_t
{
    STATICDATASTEP_ACTIONS,
    STATICDATASTEP_OBJECT_SETS,
    STATICDATASTEP_CATALOGUE,
    STATICDATASTEP_ACHIEVEMENTS,
    STATICDATASTEP_CHALLENGES,
    STATICDATASTEP_CURRENCIES,
    STATICDATASTEP_LEADERBOARDS,
    STATICDATASTEP_CLOUD_OBJECTS,
    STATICDATASTEP_SETTINGS,
    STATICDATASTEP_PURCHASE_PROVIDER,
    STATICDATASTEP_OTA_PACKAGES,
    STATICDATASTEP_COUNT,
};
using StaticDataApplier = Callback<void(IValue* const* data, uint32_t count)>;
using StepTrace = Callback<void(const char* step)>;
// Where the library's own analytics events go (event name, meta object).
using LibraryEventHandler = Callback<void(const char* name, IValue& meta)>;

class Client : public IAerieProvider, public ServiceHost, public IUserDirectory
{
public:
    // With an empty gameFamily the client has no sub-systems: Initialise and Update do nothing and
    // the getters answer null.
    Client(const ClientSettings& settings, IPlatform* platform);
    ~Client() override;
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    void Initialise() override;
    // True when the settings were written to the state file: only a change of universe or buildId
    // writes them.
    bool ApplySettings(const ClientSettings& settings) override;
    void Update() override;

    // The links below are borrowed: the client keeps them for its whole life, and the library's own
    // code never outlives the client.
    IPlatform* GetPlatform() override { return m_platform.Get(); }
    const char* GetBuildId() override { return m_buildId.c_str(); }
    const char* GetSkuId() const override { return m_skuId.c_str(); }
    // Ends in "/" once set.
    const char* GetUniverse() override { return m_universe.c_str(); }
    const char* GetGameFamily() const override { return m_gameFamily.c_str(); }
    const char* GetStaticDataVersion() const override { return m_staticDataVersion.c_str(); }
    int32_t GetVersionUpdateStatus() const override { return m_versionUpdateStatus; }
    bool IsReady() const override { return true; }

    void AddListener(IAerieProviderListener* listener) override;
    void RemoveListener(IAerieProviderListener* listener) override;
    void NotifyRegenerateDeviceIdRequested() override;
    void SetHostData(void* value) override { m_hostData = value; }
    void* GetHostData() const override { return m_hostData; }

    // Sub-systems, or null for a client without them.
    StrongPtr<InventorySystem> GetInventorySystem() override;
    StrongPtr<PurchaseSystem> GetPurchaseSystem() override;
    // What the state objects, item scripts and purchases reach of the other systems.
    IStateServices* GetStateServices();
    RequestQueue* GetRequestQueue() override { return m_requestQueue.Get(); }
    ServerTime* GetServerTimeSystem() override { return m_serverTime.Get(); }
    AchievementSystem* GetAchievementSystem() override { return m_achievementSystem.Get(); }
    ActionSystem* GetActionSystem() override { return m_actionSystem.Get(); }
    CurrencySystem* GetCurrencySystem() override { return m_currencySystem.Get(); }
    CatalogueSystem* GetCatalogueSystem() override { return m_catalogueSystem.Get(); }
    DownloadManager* GetDownloadManager() { return m_downloadManager.Get(); }
    // Chunked transfers that survive restarts; null for a client without sub-systems.
    IncrementalDownloadManager* GetIncrementalDownloadManager() { return m_incrementalDownloadManager.Get(); }
    // The over-the-air package sub-system (the client's OTA row); null for a client without
    // sub-systems.
    PackageSystem* GetPackageSystemManager() override { return m_packageSystem.Get(); }
    StaticDataSystem* GetStaticData() { return m_staticData.Get(); }
    SettingsSystem* GetSettingsSystem() override { return m_settingsSystem.Get(); }

    // The kinds of a newly loaded static-data set (kind numbers, in load order): every listed kind
    // but OfflineInfo must have a document with data, or nothing at all is applied; then the
    // steps run in their fixed order, each only when its kinds were listed. A step without an
    // applier (its sub-system is not part of this client) is skipped.
    void ApplyStaticData(const std::vector<int32_t>& kinds);
    // Replaces a step's applier; an empty one skips the step. The client sets its own systems'.
    void SetStaticDataApplier(int32_t step, const StaticDataApplier& applier);
    // Told the name of each step of Initialise and Update as it runs (a sub-system, "platform",
    // "users and static data", "users"); an empty trace tells no one.
    void SetStepTrace(const StepTrace& trace) { m_stepTrace = trace; }
    // The library's analytics events; without a handler they are only logged.
    void SetLibraryEventHandler(const LibraryEventHandler& handler) { m_libraryEventHandler = handler; }
    void TrackEvent(const char* name, IValue& meta);
    // The same with the event's value.
    void TrackEvent(const char* name, IValue& meta, double value);
    AuthenticationSystem* GetAuthenticationSystem() override { return m_authenticationSystem.Get(); }
    ApplicationSystem* GetApplicationSystem() override { return m_applicationSystem.Get(); }
    AnalyticsSystem* GetAnalytics() { return m_analytics.Get(); }
    CloudObjectSystem* GetCloudObjectSystem() override { return m_cloudObjectSystem.Get(); }
    // The users' sync objects; null when this client keeps none.
    ISyncObjectStore* GetSyncObjectStore() { return m_syncObjectStore.Get(); }
    void SetSyncObjectStore(ISyncObjectStore* store) { m_syncObjectStore = store; }

    // Users, by their guid (the local id that names their folder). A client without sub-systems
    // has no users: these answer null and do nothing.
    // The loaded user, or a new one loaded from (or made in) that guid's folder.
    StrongPtr<User> GetUser(const char* guid) override;
    // GetUser, or with null a new user with a fresh guid.
    StrongPtr<User> CreateUser(const char* guid) override;
    // The first loaded user with that service id, guid or token; then through "UserList.json" by
    // service id, by guid (or a folder holding the guid's local data), and by token as the key store
    // keeps it. Null when none matches or every argument is null.
    StrongPtr<User> FindUser(const char* aerieId, const char* guid, const char* authToken) override;
    // Files the service id under the guid in "UserList.json" and saves it.
    void RecordUserGuid(const char* aerieId, const char* guid);
    // The active user moves the events that waited without a user and has its keys saved.
    void SetActiveUser(User* user) override;
    StrongPtr<User> GetActiveUser() const { return StrongPtr<User>(m_activeUser.Get()); }
    // For the active user only (null while none is active): "user" in the state file with the
    // public id. The private keys stay in the key store, so their members are written empty.
    void SaveActiveUserKeys(User* user);
    // Drops every loaded user and empties "UserList.json". The active-user link empties once that
    // user is gone.
    void RemoveAllUsers() override;
    // Null until Initialise or the first user operation opens it.
    JsonFile* GetUserListFile() const { return m_userList.Get(); }
    bool HasOtherUserWithAerieId(const char* aerieId, const User* except) override;

    // Owned by the client; null never (it is made before anything can log).
    ErrorLog* GetErrorLog() { return m_errorLog.get(); }
    // A new empty value with one reference.
    IValue* CreateValue() override;

    const char* GetDeviceId() override;
    bool GetCoordinates(double& latitude, double& longitude, double& error);
    const JsonValue& GetDeviceInfo() const { return m_deviceInfo; }
    // Whole seconds of the service's clock as the client knows it; the device's without a clock.
    uint32_t GetServerTime() override;

    // Paths below the storage folder; none touches the file system.
    std::string GetStoragePath(const char* name) const;
    std::string GetGamePath(const char* name) const;
    std::string GetUserFilePath(const char* fileName, const char* guid) const;
    std::string GetOtaDefinitionPath(const char* package, const char* definition) const;
    std::string GetOtaRevisionPath(const char* package, const char* revision, bool withRoot) const;
    std::string GetOtaPatchPath(const char* package, const char* file, bool withRoot) const;

    // New file objects, not loaded; the client keeps a weak link to each for the support upload.
    StrongPtr<EncryptedJsonFile> CreateJsonFile(const char* path);
    StrongPtr<SignedJsonFile> CreateSignedJsonFile(const char* path);
    // The files made through the factories that still exist, in creation order.
    std::vector<JsonFile*> GetOpenFiles() const;
    // "BackgroundTask.json": the settings and the active user's keys, beside what other
    // sub-systems keep there.
    JsonFile* GetStateFile() const { return m_stateFile.Get(); }

    // The client's own calls. Their answers reach the listeners during a later update; the
    // device-id calls write their call number through the out pointer before the call goes.
    void RequestGameUpdate() override;
    void LinkDeviceId(const char* oldDeviceId, const char* newDeviceId, const Token* tokens, int32_t tokenCount,
                      int32_t* callNumber) override;
    void RegenerateDeviceId(const char* oldDeviceId, const char* newDeviceId, const Token* tokens,
                            int32_t tokenCount, int32_t* callNumber) override;
    // Sends a snapshot of the settings, the device and every open file to the support service and
    // returns the hash it can be found by (one reference for the caller); null when nothing was
    // sent. Members that hold secrets are left out wherever they stand.
    String* UploadSupportData() override;
    // The snapshot's document, as UploadSupportData sends it.
    void BuildSupportDocument(JsonValue& document);
    // Game messages, notifications, the legacy files and passes; null for a client without
    // sub-systems.
    MessageSystem* GetMessageSystem() override { return m_messageSystem.Get(); }
    NotificationSystem* GetNotificationSystem() override { return m_notificationSystem.Get(); }
    LegacyDataImporter* GetLegacyDataImporter() override { return m_legacyDataImporter.Get(); }
    PassLinkSystem* GetPassLinkSystem() override { return m_passLinkSystem.Get(); }
    // Friends and the players' pools; null for a client without sub-systems.
    PlayerPoolSystem* GetPlayerPoolSystem() override { return m_playerPoolSystem.Get(); }
    FriendsSystem* GetFriendSystem() override { return m_friendsSystem.Get(); }
    FriendLeaderboardSystem* GetFriendLeaderboardSystem() override { return m_friendLeaderboards.Get(); }
    ProfilePictureCache* GetProfilePictureCache() { return m_profilePictures.Get(); }
    // Leagues; null for a client without sub-systems.
    LeagueSystem* GetLeagueSystem() override { return m_leagueSystem.Get(); }
    // Challenges and object sets; null for a client without sub-systems.
    ChallengeSystem* GetChallengeSystem() override { return m_challengeSystem.Get(); }
    ObjectSetSystem* GetObjectSetSystem() override { return m_objectSetSystem.Get(); }
    // The users' news feeds; null for a client without sub-systems.
    NewsSystem* GetNewsSystem() override { return m_newsSystem.Get(); }

private:
    bool HasSubsystems() const { return !m_gameFamily.empty(); }
    std::string StorageFolderWithSlash(bool withRoot) const;
    void RegisterFile(JsonFile* file);
    void FillDeviceInfo();
    EncryptedJsonFile& UserList();
    StrongPtr<User> LoadUser(const char* guid);
    void UpdateUsers();
    void LoadUsersAndStaticData();
    template <typename Run>
    void Step(const char* name, Run run);
    void SetOwnStaticDataAppliers();
    void SendDeviceIdCall(const char* method, const char* oldDeviceId, const char* newDeviceId,
                          const IAerieProvider::Token* tokens, int32_t tokenCount, int32_t* callNumber);
    void OnGameUpdateReply(ServiceCall& call, IValue* error, IValue* result);
    void OnLinkDeviceIdReply(ServiceCall& call, IValue* error, IValue* result);
    void OnRegenerateDeviceIdReply(ServiceCall& call, IValue* error, IValue* result);
    void OnDeviceIdReply(ServiceCall& call, IValue* error, IValue* result, bool regenerate);
    std::vector<StrongPtr<IAerieProviderListener>> ListenerCopy() const;

    std::set<IAerieProviderListener*> m_listeners;
    void* m_hostData = nullptr;
    StrongPtr<IPlatform> m_platform;
    std::string m_gameFamily;
    std::string m_universe;
    std::string m_buildId;
    std::string m_skuId;
    std::string m_staticDataVersion;
    int32_t m_versionUpdateStatus = 0;
    StepTrace m_stepTrace;
    std::unique_ptr<ClientStateServices> m_stateServices;
    // Tell each state system's listeners when a user's synchronised part of theirs changed.
    StrongPtr<IUserDataChangeReceiver> m_achievementChanges;
    StrongPtr<IUserDataChangeReceiver> m_bankChanges;
    StrongPtr<IUserDataChangeReceiver> m_inventoryChanges;
    StrongPtr<InventorySystem> m_inventorySystem;
    StrongPtr<PurchaseSystem> m_purchaseSystem;
    // Sub-systems in declaration order (the reverse of their release).
    StrongPtr<ServerTime> m_serverTime;
    StrongPtr<RequestQueue> m_requestQueue;
    StrongPtr<AchievementSystem> m_achievementSystem;
    StrongPtr<CurrencySystem> m_currencySystem;
    StrongPtr<ActionSystem> m_actionSystem;
    StrongPtr<AuthenticationSystem> m_authenticationSystem;
    StrongPtr<ApplicationSystem> m_applicationSystem;
    StrongPtr<AnalyticsSystem> m_analytics;
    StrongPtr<CatalogueSystem> m_catalogueSystem;
    StrongPtr<SettingsSystem> m_settingsSystem;
    StrongPtr<DownloadManager> m_downloadManager;
    StrongPtr<IncrementalDownloadManager> m_incrementalDownloadManager;
    StrongPtr<PackageSystem> m_packageSystem;
    StrongPtr<StaticDataSystem> m_staticData;
    StrongPtr<CloudObjectSystem> m_cloudObjectSystem;
    StrongPtr<ISyncObjectStore> m_syncObjectStore;
    StaticDataApplier m_staticDataAppliers[STATICDATASTEP_COUNT];
    LibraryEventHandler m_libraryEventHandler;
    std::unique_ptr<ErrorLog> m_errorLog;
    // Users by guid, the user list and the active user.
    std::map<std::string, StrongPtr<User>> m_users;
    // The copy UpdateUsers walks, kept for its capacity.
    std::vector<StrongPtr<User>> m_usersWalked;
    StrongPtr<EncryptedJsonFile> m_userList;
    WeakPtr<User> m_activeUser;
    StrongPtr<EncryptedJsonFile> m_stateFile;
    JsonValue m_deviceInfo;
    std::vector<std::unique_ptr<WeakPtr<JsonFile>>> m_openFiles;
    // The client's own messaging, legacy import and passes.
    StrongPtr<MessageSystem> m_messageSystem;
    StrongPtr<NotificationSystem> m_notificationSystem;
    StrongPtr<LegacyDataImporter> m_legacyDataImporter;
    StrongPtr<PassLinkSystem> m_passLinkSystem;
    // Friends and players.
    StrongPtr<PlayerPoolSystem> m_playerPoolSystem;
    StrongPtr<FriendsSystem> m_friendsSystem;
    StrongPtr<FriendLeaderboardSystem> m_friendLeaderboards;
    StrongPtr<ProfilePictureCache> m_profilePictures;
    StrongPtr<LeagueSystem> m_leagueSystem;
    StrongPtr<ChallengeSystem> m_challengeSystem;
    StrongPtr<ObjectSetSystem> m_objectSetSystem;
    StrongPtr<NewsSystem> m_newsSystem;
};

// The next number of the process-wide call counter (0 first), also stored through the pointer when
// one is given; the calls that answer by number take theirs from it.
int32_t NextRequestId(int32_t* out);

// The support service's upload address and its 32-byte salt (64 hexadecimal digits), replacing
// the build's settings; empty texts turn the upload off. False, changing nothing, for an address
// that is neither https nor http to a loopback host, or a salt that is not 32 bytes of hex.
bool ConfigureSupportUpload(const char* url, const char* saltHex);

// A new text holding a copy of the given one (empty for null), with one reference for the caller.
String* CreateString(const char* text);

// Makes a client with one reference for the host.
Client* CreateClient(const ClientSettings& settings, IPlatform* platform);

} // namespace Aerie
