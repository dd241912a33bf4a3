#pragma once

// One player account on the device: its profile, its synchronised state and the local changes made
// over it. The state lives in four encrypted files under the user's own folder plus the transaction
// log; the secrets of the account (the auth token and the two private keys) live only in the
// platform's key store, because the file key ships with every copy of the game.

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "online/client/core/ref_counted.h"
#include "online/client/files/json_file.h"
#include "online/client/json/json_value.h"
#include "online/client/state/transaction_batch.h"
#include "online/client/state/transaction_log.h"
#include "online/client/transport/service_call.h"
#include "online/client/user/iuser.h"

namespace Aerie
{

class Client;
class ISyncObjectStore;
class Message;
class User;
class UserTask;

// Codes handed to listeners.
enum AERIEERROR : int32_t
{
    AERIEERROR_SUCCESS = 0,
    AERIEERROR_NO_CONNECTION = 2,
    AERIEERROR_REFUSED = 3,
    AERIEERROR_CALL_FAILED = 4,
    AERIEERROR_FAILED_WITH_RESULT = 5,
};

// What started a data-change notification.
enum ChangeSource : int32_t
{
    ChangeSource_Loaded = 0,
    ChangeSource_Local = 1,
    ChangeSource_Sync = 2,
};

// Every operation has an empty body, so a listener overrides only what it needs.
class IUserListener : public RefCounted
{
public:
    virtual void OnPreSynchronize(User*) {}
    virtual void OnSynchronize(User*, int32_t, const char*) {}
    virtual void OnProcessNotifications(User*, int32_t, const char*) {}
    virtual void OnChangeEmail(User*, int32_t, const char*) {}
    virtual void OnChangePassword(User*, int32_t, const char*) {}
    virtual void OnChangeDisplayName(User*, int32_t, const char*) {}
    virtual void OnChangeEmailSubscriptions(User*, int32_t, const char*) {}
    virtual void OnRegister(User*, int32_t, const char*) {}
    virtual void OnLinkFacebook(User*, int32_t, const char*, IValue*) {}
    virtual void OnLinkKakao(User*, int32_t, const char*, IValue*) {}
    virtual void OnLinkOAuth(User*, int32_t, const char*, IValue*) {}
    virtual void OnRenewToken(User*, int32_t, const char*) {}
    virtual void OnOptOutOfService(User*, int32_t, const char*) {}
    virtual void OnCheckForBeintooISM(User*, bool, const char*, double, double) {}
    virtual void OnInvalidAuthentication(User*) {}
    virtual void OnAuthTokenStateChanged(User*, const char*, bool) {}
    virtual void OnShouldMergeUser(User*, bool, int32_t, const char*) {}
    virtual void OnMergeUser(User*, int32_t, const char*) {}
    virtual void OnProfileImage(User*, int32_t, uint32_t, const char*) {}
    virtual void OnUpdateBeintooUserDetails(User*, int32_t, const char*) {}
    virtual void OnUserDataCleared(User*, int32_t, const char*) {}
};

// A sub-system that hears when one part of a user's data changed (achievements, bank, inventory
// or challenges). The client registers one per part as it makes its sub-systems; a part with none
// registered is skipped.
class IUserDataChangeReceiver : public RefCounted
{
public:
    virtual void NotifyUserDataChanged(User* user, int32_t source) = 0;
};

// What the client knows of its other users, so that an account is never filed under two of them.
class IUserDirectory
{
public:
    virtual ~IUserDirectory() = default;
    // True when a user other than `except` already has the service id.
    virtual bool HasOtherUserWithAerieId(const char* aerieId, const User* except) = 0;
};

// The starting amounts of a new user: the positive initial gifts of the currencies and the
// positive default counts of the catalogue items, as the static-data systems define them.
struct StartingAmount
{
    std::string m_id;
    double m_amount = 0.0;
};

struct StartingAmounts
{
    std::vector<StartingAmount> m_currencies;
    std::vector<StartingAmount> m_items;
};

// The key-store name of one of a user's secrets: "aerie.<local id>.<member>".
std::string UserKeyStoreName(const char* localId, const char* member);

class User : public IUser
{
public:
    // A null or empty localId makes a new user with a fresh id. The starting amounts are read only
    // when the user's data file is new; null seeds nothing.
    User(Client* client, const char* localId, const StartingAmounts* seeds = nullptr);
    ~User() override;
    User(const User&) = delete;
    User& operator=(const User&) = delete;

    void AddListener(IUserListener* listener) override;
    void RemoveListener(IUserListener* listener) override;
    // What a notification walks: listeners may come and go while it runs.
    std::vector<StrongPtr<IUserListener>> ListenerCopy() const;
    void SetUserData(void* data) override { m_hostData = data; }
    void* GetUserData() const override { return m_hostData; }
    void SetDirectory(IUserDirectory* directory) { m_directory = directory; }
    // bit is one of the change bits (1, 2, 4, 8); null removes the receiver.
    void SetChangeReceiver(int32_t bit, IUserDataChangeReceiver* receiver);

    const char* GetId() const override { return m_localId.c_str(); }
    const char* GetPrivateKeyEncrypted() const override { return m_privateKeyEncrypted.c_str(); }
    const char* GetPrivateKey() const override { return m_privateKey.c_str(); }
    const char* GetPublicAerieId() override;
    const char* GetAerieId() override;
    const char* GetDisplayName() override;
    const char* GetFirstName(const char* provider) override;
    const char* GetLastName(const char* provider) override;
    const char* GetPreferredProvider() override;
    const char* GetBeintooId() override;
    const char* GetBeintooToken() override;
    bool IsBeintooSupported() override;
    bool IsBeintooIsm() override;
    bool GetBeintooGeoPush() override;
    const char* GetBeintooRole() override;
    bool GetBeintooBeDollars(int32_t& out) override;
    bool HasBeintooIsmView() override;
    IValue* GetBeintooIsm() override;
    bool IsMember() override;
    const char* GetCountryId() override;
    const char* GetEmail() override;
    const char* GetUsername() override;
    const char* GetCountryCode() override;
    const char* GetAuthToken() const override { return m_hasAuthToken ? m_authToken.c_str() : nullptr; }
    std::string GetAuthTokenString() const { return m_hasAuthToken ? m_authToken : std::string(); }
    bool ConstantTrue() const override { return true; }
    bool IsAuthenticated() const override { return m_hasAuthToken && !m_authToken.empty(); }
    void InvalidateAuthentication() override;
    bool SetAuthToken(const char* token, const char* aerieId, bool isMember) override;
    bool IsServiceOptedOut(const char* service) override;
    uint32_t GetServiceOptedOutCount() override;
    const char* GetServiceOptedOut(uint32_t index) override;
    bool IsLinked(const char* provider) override;
    uint32_t GetLinkedAccountCount() override;
    const char* GetLinkedAccount(uint32_t index) override;
    const char* GetLinkedAccountId(const char* provider) override;
    bool IsEmailSubscribed(const char* kind) override;
    const char* GetAdStatus() override;
    const char* GetIapStatus() override;
    bool GetTrophyCount(int32_t kind, uint32_t& out) override;

    // The account profile as the service sent it: the two private keys go to the key store, the
    // rest becomes the profile file's data (not saved).
    void StoreProfile(const IValue& profile);

    // Locking keeps a user whose authorisation was made on another device out of the merge flows.
    bool Lock() override;
    bool Unlock() override;
    bool IsLocked() override { return m_locked; }
    // What the transport does with a reply that says the token is no longer good.
    void ClearAuthToken() override { InvalidateAuthentication(); }

    uint32_t GetExpiredTokenCount() override;
    const char* GetExpiredToken(uint32_t index) override;
    bool IsTokenExpired(const char* service) override;
    IValue* GetExpiredTokens();
    void ClearExpiredTokens();
    void MarkTokenExpired(const char* service);
    void MarkTokenValid(const char* service);
    void ReportExpiredTokenChanges(const IValue& earlier);

    void QueueAnalyticsEvent(const IValue& event);
    void QueueAnalyticsEvents(const IValue& events);

    // Local changes.
    IValue& GetWorkingData() { return m_workingData; }
    // With a reference added for the caller, or null.
    TransactionBatch* GetOpenBatch() const;
    void BeginTransaction() override;
    void EndTransaction() override;
    void SetTransactionReason(const char* reason) override;
    void AddTransaction(Transaction* transaction, bool urgent);
    void ApplyOpenBatch();
    void RebuildWorkingData(int32_t source);
    bool CancelPendingBatch(TransactionBatch* batch);
    void QueueMessage(Message* message);
    void QueueMessageNow(Message* message);
    void DeleteNotification(const char* notificationId);
    bool IsLogClockAtMost(uint32_t clock) const;
    void SetMetaData(const char* key, const char* value) override;
    const char* GetMetaData(const char* key) override;
    bool HasMetaData(const char* key) override;
    void ClearUserData() override;

    JsonFile* GetLocalDataFile() const { return m_localData.Get(); }
    JsonFile* GetProfileFile() const { return m_profile.Get(); }
    JsonFile* GetAnalyticsFile() const { return m_analytics.Get(); }
    JsonFile* GetUserDataFile() const { return m_userData.Get(); }
    TransactionLog* GetTransactionLog() const { return m_log.Get(); }
    int32_t GetChangeFlags() const { return m_changeFlags; }

    // The user's step of the client's frame: a scheduled synchronisation that has come due.
    void SyncTick();

    // Synchronisation with the service (user_sync.cpp).
    void Synchronize(bool force) override;
    void ScheduleSync(uint32_t delaySeconds) override { ScheduleSync(delaySeconds, false); }
    void ScheduleSync(uint32_t delaySeconds, bool force) override;
    // The reply handler of "game"/"sync"; the login and the merge hand it their "sync" part.
    void ApplySyncReply(ServiceCall& call, IValue* error, IValue* result);
    void ApplySyncedUserData(IValue& userData, int32_t source);
    // The league listeners hear of trophies a sync reply awards.
    void ReportTrophyDeltas(IValue* deltas);
    // The reply's "beintoo" "rewardsGiven": each found reward of a completed challenge is told to
    // the listeners of the user's challenges.
    void NotifyRewardsGiven(IValue* beintoo);
    void SetProgressParam(const char* text) override;
    void ReadSyncThrottleSettings();
    void DropOneShotBatches();
    // The request of a synchronisation about to be sent: the events and the objects' changes it
    // takes leave their queues (the events wait in "sent" until the reply).
    void BuildSyncRequest(IValue& request);
    bool IsSyncInFlight() const { return m_syncInFlight; }
    bool IsSyncScheduled() const { return m_syncScheduled; }
    uint32_t GetThrottledSyncCount() const { return m_throttledSyncs; }
    uint32_t GetSyncTtl() const { return m_syncTtl; }
    const std::map<uint32_t, uint32_t>& GetSyncPeriods() const { return m_syncPeriods; }
    // Whether the log still holds a batch stamped at or below the clock: such a batch has not been
    // confirmed yet.
    bool HoldsBatchStampedAtMost(uint32_t clock) const;

    // Busy calls, the task queue, merging (user_tasks.cpp).
    bool IsBusy() const { return m_busy; }
    void FinishTaskAndRunNext();
    bool IsTaskQueued(const char* name) const;
    size_t GetQueuedTaskCount() const { return m_tasks.size(); }
    void MergeUser(User* source, const char* deviceIdText) override;
    void ShouldMergeUser(const char* sourceAerieId, const char* sourceAuthToken,
                         const char* deviceIdText) override;
    void ResetLocalData();

    // The account calls (user_account.cpp): each reply is told to the listeners.
    void ProcessNotifications(const char* provider, const char* accessToken, const char* const* ids,
                              uint32_t count) override;
    void ChangeEmail(const char* email) override;
    void ChangePassword(const char* first, const char* second) override;
    void ChangeDisplayName(const char* name) override;
    void ChangeEmailSubscriptions(bool first, bool second) override;
    void Register(const char* first, const char* second, const char* third, bool firstFlag,
                  bool secondFlag) override;
    void LinkFacebook(const char* accessToken, const char* expiry) override;
    void LinkKakao(const char* first, const char* second) override;
    void LinkOAuth(const char* service, const char* token, const char* refreshToken,
                   const char* expiry) override;
    void LinkOAuthCode(const char* service, const char* code) override;
    void RenewToken(const char* service, const char* token, const char* refreshToken,
                    const char* expiry) override;
    void RenewTokenWithAuthCode(const char* service, const char* code) override;
    void OptOutOfService(const char* service) override;
    void CheckForBeintooISM(double latitude, double longitude, double altitude, double accuracy) override;
    void UpdateBeintooUserDetails() override;
    void ClearBeintooIsm() override;
    void OnAccountReply(ServiceCall& call, IValue* error, IValue* result);
    // The picture of a linked account at a size, through the client's picture cache; told as
    // OnProfileImage, possibly twice (the cached file, then the refreshed one).
    void GetProfileImage(const char* provider, int32_t width, int32_t height, bool force,
                         uint32_t* requestId) override;

    // The key-store names of this user's secrets.
    std::string KeyStoreName(const char* member) const;

private:
    StrongPtr<EncryptedJsonFile> OpenUserFile(const char* name, bool* loaded);
    void Seed(const StartingAmounts* seeds);
    void LoadSecrets();
    void StoreSecret(const char* member, const char* value, std::string& memory, bool* present);
    void AddBatchToLog(TransactionBatch* batch, bool save);
    ISyncObjectStore* SyncObjects() const;
    void NotifyChanges(int32_t source);
    IValue* Profile(const char* name);
    IValue* LocalData(const char* name);
    IValue* UserData(const char* name);
    IValue* LinkedAccounts();

    std::set<IUserListener*> m_listeners;
    void* m_hostData = nullptr;
    Client* m_client = nullptr;
    IUserDirectory* m_directory = nullptr;
    bool m_locked = false;
    std::string m_localId;
    StrongPtr<EncryptedJsonFile> m_localData;
    StrongPtr<EncryptedJsonFile> m_profile;
    StrongPtr<EncryptedJsonFile> m_analytics;
    StrongPtr<EncryptedJsonFile> m_userData;
    StrongPtr<TransactionLog> m_log;
    JsonValue m_workingData;
    StrongPtr<TransactionBatch> m_openBatch;
    // Begins not yet ended; the outermost end logs the batch.
    int32_t m_transactionDepth = 0;
    bool m_reasonSet = false;
    bool m_notificationsChanged = false;
    int32_t m_changeFlags = 0;
    // Memory copies of the key store's values: accessors hand out pointers into them.
    std::string m_authToken;
    bool m_hasAuthToken = false;
    std::string m_privateKey;
    std::string m_privateKeyEncrypted;
    StrongPtr<IUserDataChangeReceiver> m_receivers[4];

    // The account calls (user_account.cpp).
    ServiceCall AccountCall(const char* method);
    void SendAccountCall(ServiceCall& call, bool withBuildId);
    void SendOAuthCall(const char* method, const char* service, const char* token, const char* refreshToken,
                       const char* expiry);
    void SendOAuthCodeCall(const char* method, const char* service, const char* code);

    // Synchronisation (user_sync.cpp).
    friend class MergeReply;
    bool ThrottleAllows(uint32_t now) const;
    void TakeAnalyticsForRequest(IValue& request);
    void ReturnSentAnalytics();
    void NotifySynchronize(int32_t error, const char* message);
    void QueueTask(UserTask* task);
    bool m_syncInFlight = false;
    bool m_syncScheduled = false;
    bool m_scheduledForce = false;
    int64_t m_syncDueTime = 0;
    // The times of the last unforced synchronisations, oldest first, at most 10.
    std::deque<uint32_t> m_syncHistory;
    std::map<uint32_t, uint32_t> m_syncPeriods;
    uint32_t m_syncTtl = 1;
    uint32_t m_throttledSyncs = 0;
    // The game's level parameter; "0" until the game sets one, so a sync never reports it empty.
    std::string m_progressParam = "0";
    bool m_busy = false;
    std::deque<StrongPtr<UserTask>> m_tasks;
};

// A long call of a user waiting for the one in flight; it does nothing once its user is gone.
class UserTask : public RefCounted
{
public:
    explicit UserTask(User* user) : m_user(user) {}
    virtual void Run() = 0;
    virtual const char* GetName() const = 0;

protected:
    WeakPtr<User> m_user;
};

} // namespace Aerie
