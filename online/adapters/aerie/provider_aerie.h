#pragma once

// The online provider: hosts the online client in the service framework. It makes the client's
// platform on this machine, creates and initialises the client, hands it the universe and build
// once they are known, pumps it every frame and files the services that read it. Main thread only.
//
// Without a usable universe (see aerie_universe.h) the client stays offline: nothing leaves the
// machine and the services answer from the client's own files.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/delegate.h"
#include "engine/services/service.h"
#include "engine/services/service_interfaces.h"
#include "engine/services/user.h"
#include "online/adapters/aerie/aerie_carry_over.h"
#include "online/adapters/platform/aerie_platform.h"
#include "online/client/client.h"
#include "online/client/core/ref_counted.h"
#include "online/client/transport/authentication.h"

namespace Plinth
{
class AerieAchievementService;
class AerieActionService;
class AerieApplicationService;
class AerieChallengeService;
class AerieCloudService;
class AerieDeviceIdService;
class AerieFriendsService;
class AerieLeaderboardService;
class AerieLeaguesService;
class AerieMessageService;
class AerieMonetizationStatusService;
class AerieNewsService;
class AerieObjectSetService;
class AeriePackageService;
class AeriePlayerPoolService;
class AerieSocialNotificationService;
class AerieStoreService;
class Event;
class Provider_Aerie;
class ServiceManagerBackend;

const AsciiString& AerieProviderName();

class AerieVersionService : public IVersionService
{
public:
    explicit AerieVersionService(Provider_Aerie* provider) : m_provider(provider) {}

    const AsciiString& GetProviderName() const override { return AerieProviderName(); }
    void Sync() override;
    int GetVersionUpdate() const override;

    // The client's answer (0 up to date, 1 optional, 2 required) as the engine counts it.
    static int MapVersionStatus(int32_t clientStatus);

private:
    Provider_Aerie* m_provider;
};

// The service's clock once the client knows it, else the device's.
class AerieTimeService : public ITimeService
{
public:
    explicit AerieTimeService(Provider_Aerie* provider) : m_provider(provider) {}

    const AsciiString& GetProviderName() const override { return AerieProviderName(); }
    uint64_t GetTime() const override;
    bool IsReliable() const override;

private:
    Provider_Aerie* m_provider;
};

// The user's balances on the service: doubles there, their floor held within int64 here.
class AerieBankService : public IBankService
{
public:
    explicit AerieBankService(Provider_Aerie* provider) : m_provider(provider) {}

    const AsciiString& GetProviderName() const override { return AerieProviderName(); }
    void AddBankChangedCallback(const Delegate0<void>& callback) override { m_changed.push_back(callback); }
    void RemoveBankChangedCallback(const Delegate0<void>& callback) override;

    // 0 without a user, or while the client has none for it.
    int64_t GetBankValue(User* user, const char* name) const override;
    // A delta of 0 only reads; the service's "add" refuses a change below 0, "addC" clips it.
    int64_t ModifyBankValue(User* user, const char* name, long long delta, TransactionReason) override;
    int64_t ModifyBankValueWithClipping(User* user, const char* name, long long delta,
                                        TransactionReason) override;
    int GetCurrencyCount() const override { return 0; }
    ICurrency* GetCurrency(int) const override { return nullptr; }

private:
    int64_t Modify(User* user, const char* name, long long delta, bool clip);

    Provider_Aerie* m_provider;
    std::vector<Delegate0<void>> m_changed;
};

class AerieInventoryService : public IInventoryService
{
public:
    explicit AerieInventoryService(Provider_Aerie* provider) : m_provider(provider) {}

    const AsciiString& GetProviderName() const override { return AerieProviderName(); }
    void AddInventoryChangedCallback(const Delegate0<void>& callback) override
    {
        m_changed.push_back(callback);
    }
    void RemoveInventoryChangedCallback(const Delegate0<void>& callback) override;

    // 0 (null for an item) without a user, or while the client has none for it.
    int GetItemCount(User* user, const char* id) const override;
    int ModifyItemCount(User* user, const char* id, int delta) override;
    int ModifyItemCountWithClipping(User* user, const char* id, int delta) override;
    int GetInventoryCount(User* user) const override;
    const char* GetInventoryItem(User* user, int index) const override;

private:
    int Modify(User* user, const char* id, int delta, bool clip);

    Provider_Aerie* m_provider;
    std::vector<Delegate0<void>> m_changed;
};

class AerieValueService : public IValueService
{
public:
    const AsciiString& GetProviderName() const override { return AerieProviderName(); }
    SmartValue CreateValue() const override;
};

// The settings of the client's static data; its listeners hear of each new set.
class AerieSettingService : public ISettingService
{
public:
    explicit AerieSettingService(Provider_Aerie* provider);
    ~AerieSettingService() override;

    const AsciiString& GetProviderName() const override { return AerieProviderName(); }
    bool Initialise() override;
    SmartConstValue GetValues() const override;
    void AddSettingChangedCallback(const Delegate0<void>& callback) override;
    void RemoveSettingChangedCallback(const Delegate0<void>& callback) override;

    void Changed();

private:
    class Listener;

    Provider_Aerie* m_provider;
    Aerie::StrongPtr<Listener> m_listener;
    std::vector<Delegate0<void>> m_callbacks;
};

// An engine user's online account: the client's user of the same GUID. Its transactions are the
// engine user's outermost ones; "aeid" is the account's id once the service has given it one.
class UserComponent_Aerie : public UserComponent
{
public:
    static constexpr const char* c_name = "Aerie";
    static constexpr const char* c_idKey = "aeid";

    explicit UserComponent_Aerie(Aerie::StrongPtr<Aerie::User> user) : m_user(std::move(user)) {}

    // Online accounts are not merged on this device: the completion reports a failure.
    void MergeUser(User* guest, const Delegate2<void, bool, const char*>& completion) override;
    const char* GetComponentName() const override { return c_name; }
    const char* GetId(const char* key) const override;
    void BeginTransaction() override { m_user->BeginTransaction(); }
    void EndTransaction() override { m_user->EndTransaction(); }

    Aerie::User* GetAerieUser() const { return m_user.Get(); }

private:
    Aerie::StrongPtr<Aerie::User> m_user;
};

class Provider_Aerie : public IProvider
{
public:
    static constexpr const char* c_defaultBuildId = "2.3.0";

    explicit Provider_Aerie(ServiceManagerBackend* backend);
    ~Provider_Aerie() override;

    static const char* GetStaticProviderName() { return "Provider_Aerie"; }
    // The tracker that gives the client the device's coordinates while the location is sent.
    static constexpr const char* c_locationTracker = "aerieLocation";

    // The developer option's universe for this run: it replaces the configured one. Empty forgets it.
    static void SetUniverseOverride(const std::string& url);
    // Where the client's files and the shipped offline set are, and its request time-out; the
    // program's folders unless set (tests pass temporary ones). Read by Initialise.
    static void SetPlatformOptions(const Aerie_Platform::Options& options);
    static void ClearPlatformOptions();
    // A player profile (the content profile's form) that replaces the guest's state at the next
    // start, after the local store's carry-over; the developer option's file. Empty forgets it.
    static void SetRunProfile(const std::string& json);

    // Empty unless the last Initialise stopped because the client's static data is unusable: then
    // the file at fault and why. A program that sees it must not run on, since nothing the player
    // earned would be kept.
    static const std::string& GetStartFailure();

    bool Initialise() override;
    const char* GetProviderName() override { return GetStaticProviderName(); }
    // The client's user of the same GUID, made when it has none.
    void OnUserCreated(User* user) override;
    void OnUserDestroyed(User* user) override;
    void OnRemoteConfigChanged() override;
    // The local store's carry-over into the guest.
    void PostInit() override;
    void Update() override;

    Aerie::Client* GetClient() const { return m_client.Get(); }
    // The client's user of the same GUID; null for a null user or while the client has none.
    Aerie::StrongPtr<Aerie::User> AerieUserOf(User* user) const;
    // The engine user of the GUID while the provider knows it; else null.
    User* GetEngineUser(const char* localGUID) const;
    // The engine user other than except whose account on the service is the id; null for none, or
    // for a null or empty id.
    User* GetEngineUserOfAccount(const char* accountId, const User* except) const;
    AerieCloudService* GetCloudService() const { return m_cloud.get(); }
    // Null when the store service did not start.
    AerieStoreService* GetStoreService() const;
    // The universe the client was last handed; empty while offline.
    const std::string& GetUniverse() const { return m_universe; }
    // The local key naming the universe the user's guest account was made in.
    static std::string GuestUniverseKey(const char* localGUID);
    // The delegate callbacks "StartSendingLocation" and "StopSendingLocation": the location
    // service's tracker, whose accepted fixes the client's platform answers with.
    void StartSendingLocation();
    void StopSendingLocation();
    // A new engine device id, kept where the engine keeps it and answered by the client's platform
    // from now on; false when it cannot be kept.
    bool RegenerateDeviceId();
    // Uploads the client's support snapshot and opens a mail to the configured support address
    // naming its hash, the API version, the build and the game; false (nothing opens) without an
    // address or a client.
    bool ComposeSupportEmail();

private:
    class SyncForwarder;
    struct UserLink
    {
        User* m_engineUser = nullptr;
        Aerie::StrongPtr<Aerie::User> m_user;
        Aerie::StrongPtr<SyncForwarder> m_forwarder;
        std::unique_ptr<UserComponent_Aerie> m_component;
        Aerie::StrongPtr<Aerie::AuthenticationRequest> m_login;
        // A syncpoint's synchronisation that came while one was in flight, due this many seconds
        // after that one ends; 0 for none.
        uint32_t m_syncAfterFlight = 0;
    };

    // With a universe, each user without an account of that universe logs in as a guest.
    void LogInGuests();
    void LogInGuest(UserLink& link);
    void FinishLogins();
    void MapAccount(UserLink& link);
    void ApplySettings();
    // "syncpoint": each slot's user synchronises one second later than the slot before, from 1 s.
    void OnSyncPoint(const Event& event);
    // Schedules each slot's user as a syncpoint does; with accountsOnly, only users with an account.
    void ScheduleSyncs(bool accountsOnly);
    void FailOfflineSyncs();
    void OnLocationFix(double latitude, double longitude, double altitude, double accuracy,
                       unsigned long long ageSeconds);
    void ScheduleSyncsAfterFlights();

    ServiceManagerBackend* m_backend;
    Aerie::StrongPtr<Aerie_Platform> m_platform;
    Aerie::StrongPtr<Aerie::Client> m_client;
    std::unique_ptr<AerieVersionService> m_version;
    std::unique_ptr<AerieTimeService> m_time;
    std::unique_ptr<AerieBankService> m_bank;
    std::unique_ptr<AerieInventoryService> m_inventory;
    std::unique_ptr<AerieValueService> m_value;
    std::unique_ptr<AerieSettingService> m_settings;
    std::unique_ptr<AerieCloudService> m_cloud;
    std::unique_ptr<AerieStoreService> m_store;
    std::unique_ptr<AerieMonetizationStatusService> m_monetization;
    std::unique_ptr<AerieApplicationService> m_applications;
    std::unique_ptr<AerieActionService> m_actions;
    std::unique_ptr<AerieObjectSetService> m_objectSets;
    std::unique_ptr<AerieLeaderboardService> m_leaderboards;
    std::unique_ptr<AerieFriendsService> m_friends;
    std::unique_ptr<AerieAchievementService> m_achievements;
    std::unique_ptr<AerieNewsService> m_news;
    std::unique_ptr<AerieLeaguesService> m_leagues;
    std::unique_ptr<AerieChallengeService> m_challenges;
    std::unique_ptr<AeriePlayerPoolService> m_playerPools;
    std::unique_ptr<AerieMessageService> m_messages;
    std::unique_ptr<AerieSocialNotificationService> m_socialNotifications;
    std::unique_ptr<AerieDeviceIdService> m_deviceIds;
    std::unique_ptr<AeriePackageService> m_packages;
    std::string m_gameFamily;
    std::string m_supportEmail;
    std::string m_configuredUniverse;
    std::string m_buildId = c_defaultBuildId;
    std::string m_universe;
    // Per engine user's GUID: its client user, the listener that hands the client's
    // synchronisation notices to the engine user, its component and its guest login in flight.
    std::map<std::string, UserLink, std::less<>> m_links;
    bool m_loginsRunning = false;
    bool m_offlineSyncRequested = false;
    bool m_syncsAfterFlights = false;
    bool m_listening = false;
    std::string m_storageRoot;
    // Whether the client's folders are the program's (not a test's): then the device id is the
    // application's.
    bool m_programFolders = false;
    AerieCarryOver m_carryOver;
};

namespace ServiceProviders
{
void RegisterProvider_Aerie();
}
} // namespace Plinth
