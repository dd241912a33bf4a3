#include "online/adapters/aerie/provider_aerie.h"

#include "engine/core/event.h"
#include "engine/platform/local_key_file.h"
#include "engine/platform/linux/application.h"
#include "engine/platform/linux/machine_facts.h"
#include "engine/platform/platform_log.h"
#include "engine/platform/web_helpers.h"
#include "engine/services/service_configuration.h"
#include "engine/services/service_manager.h"
#include "engine/services/user.h"
#include "engine/services/user_store.h"
#include "online/adapters/aerie/aerie_achievement_service.h"
#include "online/adapters/aerie/aerie_bank_value.h"
#include "online/adapters/aerie/aerie_action_service.h"
#include "online/adapters/aerie/aerie_application_service.h"
#include "online/adapters/aerie/aerie_challenge_service.h"
#include "online/adapters/aerie/aerie_cloud_service.h"
#include "online/adapters/aerie/aerie_device_id_service.h"
#include "online/adapters/aerie/aerie_friends_service.h"
#include "online/adapters/aerie/aerie_leaderboard_service.h"
#include "online/adapters/aerie/aerie_leagues_service.h"
#include "online/adapters/aerie/aerie_message_service.h"
#include "online/adapters/aerie/aerie_monetization_service.h"
#include "online/adapters/aerie/aerie_news_service.h"
#include "online/adapters/aerie/aerie_object_set_service.h"
#include "online/adapters/aerie/aerie_package_service.h"
#include "online/adapters/aerie/aerie_store_service.h"
#include "online/adapters/aerie/aerie_offline_set.h"
#include "online/adapters/aerie/aerie_player_pool_service.h"
#include "online/adapters/aerie/aerie_social_notification_service.h"
#include "online/adapters/aerie/aerie_universe.h"
#include "online/adapters/aerie/provider_aerie_log.h"
#include "online/adapters/aerie_value.h"
#include "online/client/json/istring.h"
#include "online/client/net/server_time.h"
#include "online/client/settings_system.h"
#include "online/client/state/static_data_systems.h"
#include "online/client/state/user_state.h"
#include "online/client/transport/envelope.h"

#include <json/json.h>
#include <tinyxml.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <optional>

namespace Plinth
{
namespace
{

constexpr const char* c_syncPoint = "syncpoint";

std::string& UniverseOverride()
{
    static std::string s_universe;
    return s_universe;
}

std::string& StartFailure()
{
    static std::string s_failure;
    return s_failure;
}

std::string& RunProfile()
{
    static std::string s_profile;
    return s_profile;
}

std::optional<Aerie_Platform::Options>& PlatformOptions()
{
    static std::optional<Aerie_Platform::Options> s_options;
    return s_options;
}

// The program's folders: the client's files under the documents folder, the shipped offline set
// in the bundle's "aerie" folder.
Aerie_Platform::Options ProgramPlatformOptions()
{
    Aerie_Platform::Options options;
    if (Linux::Application* application = Linux::Application::GetShared())
    {
        options.m_storageRoot = application->GetDocumentsPath();
        options.m_applicationFolder = application->GetBundlePath() + "/aerie/";
        options.m_deviceId = application->GetDeviceId();
    }
    return options;
}

template <typename Interface, typename Service>
void FileService(ServiceManagerBackend& backend, Service* service)
{
    if (!service->Initialise())
        return;
    backend.AddService<Interface>(service);
    service->SetInitialised(true);
}

template <typename Interface, typename Service>
void WithdrawService(ServiceManagerBackend& backend, Service* service)
{
    if (service != nullptr && service->IsInitialised())
        backend.RemoveService<Interface>(service);
}

// The services that read the client through the provider: each made and filed, and withdrawn and
// freed before the client goes.
template <typename Interface, typename Service>
void MakeAndFile(ServiceManagerBackend& backend, std::unique_ptr<Service>& service, Provider_Aerie* provider)
{
    service = std::make_unique<Service>(provider);
    FileService<Interface>(backend, service.get());
}

template <typename Interface, typename Service>
void WithdrawAndFree(ServiceManagerBackend& backend, std::unique_ptr<Service>& service)
{
    WithdrawService<Interface>(backend, service.get());
    service.reset();
}

// Walks a copy: a callback may remove itself.
void NotifyAll(const std::vector<Delegate0<void>>& callbacks)
{
    const std::vector<Delegate0<void>> copy = callbacks;
    for (const Delegate0<void>& callback : copy)
        callback();
}

std::string TextOf(const Json::Value* value)
{
    return value != nullptr && value->isString() ? value->asString() : std::string();
}

} // namespace

const AsciiString& AerieProviderName()
{
    static const AsciiString s_name(Provider_Aerie::GetStaticProviderName());
    return s_name;
}

// The version service.

int AerieVersionService::MapVersionStatus(int32_t clientStatus)
{
    switch (clientStatus)
    {
    case 1:
        return Status_Optional;
    case 2:
        return Status_Required;
    default:
        return Status_UpToDate;
    }
}

void AerieVersionService::Sync()
{
    if (Aerie::Client* client = m_provider->GetClient())
        client->RequestGameUpdate();
}

int AerieVersionService::GetVersionUpdate() const
{
    const Aerie::Client* client = m_provider->GetClient();
    return client != nullptr ? MapVersionStatus(client->GetVersionUpdateStatus()) : Status_UpToDate;
}

// The time service.

uint64_t AerieTimeService::GetTime() const
{
    if (Aerie::Client* client = m_provider->GetClient())
    {
        Aerie::ServerTime* serverTime = client->GetServerTimeSystem();
        if (serverTime != nullptr && serverTime->IsValid())
            return serverTime->GetServerTime();
    }
    const std::time_t now = std::time(nullptr);
    return now > 0 ? static_cast<uint64_t>(now) : 0;
}

bool AerieTimeService::IsReliable() const
{
    Aerie::Client* client = m_provider->GetClient();
    Aerie::ServerTime* serverTime = client != nullptr ? client->GetServerTimeSystem() : nullptr;
    return serverTime != nullptr && serverTime->IsValid();
}

// The bank service.

void AerieBankService::RemoveBankChangedCallback(const Delegate0<void>& callback)
{
    m_changed.erase(std::remove(m_changed.begin(), m_changed.end(), callback), m_changed.end());
}

namespace
{
Aerie::StrongPtr<Aerie::UserBank> BankOf(Provider_Aerie* provider, User* user)
{
    Aerie::Client* client = provider->GetClient();
    Aerie::CurrencySystem* currencies = client != nullptr ? client->GetCurrencySystem() : nullptr;
    const Aerie::StrongPtr<Aerie::User> aerieUser = provider->AerieUserOf(user);
    if (currencies == nullptr || aerieUser.Get() == nullptr)
        return {};
    return Aerie::StrongPtr<Aerie::UserBank>::Adopt(currencies->GetUserBank(aerieUser.Get()));
}
} // namespace

int64_t AerieBankService::GetBankValue(User* user, const char* name) const
{
    const Aerie::StrongPtr<Aerie::UserBank> bank = BankOf(m_provider, user);
    return bank.Get() != nullptr && name != nullptr ? BankValueFloor(bank->GetBalance(name)) : 0;
}

int64_t AerieBankService::ModifyBankValue(User* user, const char* name, long long delta, TransactionReason)
{
    return Modify(user, name, delta, false);
}

int64_t AerieBankService::ModifyBankValueWithClipping(User* user, const char* name, long long delta,
                                                      TransactionReason)
{
    return Modify(user, name, delta, true);
}

int64_t AerieBankService::Modify(User* user, const char* name, long long delta, bool clip)
{
    const Aerie::StrongPtr<Aerie::UserBank> bank = BankOf(m_provider, user);
    if (bank.Get() == nullptr || name == nullptr)
        return 0;
    if (delta == 0)
        return BankValueFloor(bank->GetBalance(name));
    const double before = bank->GetBalance(name);
    const double after = clip ? bank->AddClipped(name, static_cast<double>(delta))
                              : bank->Add(name, static_cast<double>(delta));
    if (after != before)
        NotifyAll(m_changed);
    return BankValueFloor(after);
}

// The inventory service.

namespace
{
// Borrowed from the client; valid until the next update.
Aerie::UserInventory* InventoryOf(Provider_Aerie* provider, User* user)
{
    Aerie::Client* client = provider->GetClient();
    Aerie::IStateServices* services = client != nullptr ? client->GetStateServices() : nullptr;
    const Aerie::StrongPtr<Aerie::User> aerieUser = provider->AerieUserOf(user);
    return services != nullptr && aerieUser.Get() != nullptr ? services->GetUserInventory(aerieUser.Get())
                                                              : nullptr;
}
} // namespace

void AerieInventoryService::RemoveInventoryChangedCallback(const Delegate0<void>& callback)
{
    m_changed.erase(std::remove(m_changed.begin(), m_changed.end(), callback), m_changed.end());
}

int AerieInventoryService::GetItemCount(User* user, const char* id) const
{
    const Aerie::UserInventory* inventory = InventoryOf(m_provider, user);
    return inventory != nullptr && id != nullptr ? inventory->GetCount(id) : 0;
}

int AerieInventoryService::ModifyItemCount(User* user, const char* id, int delta)
{
    return Modify(user, id, delta, false);
}

int AerieInventoryService::ModifyItemCountWithClipping(User* user, const char* id, int delta)
{
    return Modify(user, id, delta, true);
}

int AerieInventoryService::Modify(User* user, const char* id, int delta, bool clip)
{
    Aerie::UserInventory* inventory = InventoryOf(m_provider, user);
    if (inventory == nullptr || id == nullptr)
        return 0;
    const int before = inventory->GetCount(id);
    if (delta == 0)
        return before;
    const int after = clip ? inventory->AddClipped(id, delta) : inventory->Add(id, delta);
    if (after != before)
        NotifyAll(m_changed);
    return after;
}

int AerieInventoryService::GetInventoryCount(User* user) const
{
    const Aerie::UserInventory* inventory = InventoryOf(m_provider, user);
    return inventory != nullptr ? inventory->GetItemCount() : 0;
}

const char* AerieInventoryService::GetInventoryItem(User* user, int index) const
{
    const Aerie::UserInventory* inventory = InventoryOf(m_provider, user);
    return inventory != nullptr ? inventory->GetItemId(index) : nullptr;
}

// The value service.

SmartValue AerieValueService::CreateValue() const
{
    return SmartValue(new AerieValue());
}

// The setting service.

class AerieSettingService::Listener : public Aerie::ISettingsListener
{
public:
    explicit Listener(AerieSettingService* service) : m_service(service) {}
    void OnSettingsChanged(Aerie::SettingsSystem*) override
    {
        if (m_service != nullptr)
            m_service->Changed();
    }
    void Detach() { m_service = nullptr; }

private:
    AerieSettingService* m_service;
};

AerieSettingService::AerieSettingService(Provider_Aerie* provider) : m_provider(provider) {}

AerieSettingService::~AerieSettingService()
{
    if (m_listener.Get() == nullptr)
        return;
    m_listener->Detach();
    Aerie::Client* client = m_provider->GetClient();
    if (Aerie::SettingsSystem* settings = client != nullptr ? client->GetSettingsSystem() : nullptr)
        settings->RemoveListener(m_listener.Get());
}

bool AerieSettingService::Initialise()
{
    if (!ISettingService::Initialise())
        return false;
    Aerie::Client* client = m_provider->GetClient();
    Aerie::SettingsSystem* settings = client != nullptr ? client->GetSettingsSystem() : nullptr;
    if (settings == nullptr)
        return false;
    m_listener = Aerie::StrongPtr<Listener>(new Listener(this));
    settings->AddListener(m_listener.Get());
    return true;
}

SmartConstValue AerieSettingService::GetValues() const
{
    Aerie::Client* client = m_provider->GetClient();
    Aerie::SettingsSystem* settings = client != nullptr ? client->GetSettingsSystem() : nullptr;
    const Aerie::StrongPtr<Aerie::IValue> values =
        Aerie::StrongPtr<Aerie::IValue>::Adopt(settings != nullptr ? settings->GetSettings() : nullptr);
    return values.Get() != nullptr ? SmartConstValue(new AerieValue(values.Get())) : SmartConstValue();
}

void AerieSettingService::AddSettingChangedCallback(const Delegate0<void>& callback)
{
    m_callbacks.push_back(callback);
}

void AerieSettingService::RemoveSettingChangedCallback(const Delegate0<void>& callback)
{
    m_callbacks.erase(std::remove(m_callbacks.begin(), m_callbacks.end(), callback), m_callbacks.end());
}

void AerieSettingService::Changed()
{
    NotifyAll(m_callbacks);
}

// The provider.

class Provider_Aerie::SyncForwarder : public Aerie::IUserListener
{
public:
    explicit SyncForwarder(User* user) : m_user(user) {}

    void OnPreSynchronize(Aerie::User*) override
    {
        if (m_user != nullptr)
            m_user->OnPreSync.Dispatch(m_user);
    }
    void OnSynchronize(Aerie::User*, int32_t error, const char* message) override
    {
        if (m_user != nullptr)
            m_user->OnSync.Dispatch(m_user, error == Aerie::AERIEERROR_SUCCESS, message);
    }
    void Detach() { m_user = nullptr; }

private:
    User* m_user;
};

void UserComponent_Aerie::MergeUser(User*, const Delegate2<void, bool, const char*>& completion)
{
    completion(false, "online accounts are not merged on this device");
}

const char* UserComponent_Aerie::GetId(const char* key) const
{
    if (key == nullptr || std::strcmp(key, c_idKey) != 0 || !m_user->IsAuthenticated())
        return nullptr;
    return m_user->GetAerieId();
}

std::string Provider_Aerie::GuestUniverseKey(const char* localGUID)
{
    return std::string("AerieGuestUniverse.") + (localGUID != nullptr ? localGUID : "");
}

void Provider_Aerie::SetUniverseOverride(const std::string& url)
{
    UniverseOverride() = url;
}

void Provider_Aerie::SetPlatformOptions(const Aerie_Platform::Options& options)
{
    PlatformOptions() = options;
}

void Provider_Aerie::ClearPlatformOptions()
{
    PlatformOptions().reset();
}

void Provider_Aerie::SetRunProfile(const std::string& json)
{
    RunProfile() = json;
}

Provider_Aerie::Provider_Aerie(ServiceManagerBackend* backend) : m_backend(backend) {}

Provider_Aerie::~Provider_Aerie()
{
    // The tracker calls back into this provider.
    StopSendingLocation();
    // The services read the client: they go first, then the client, then its platform.
    WithdrawService<IMonetizationStatusService>(*m_backend, m_monetization.get());
    WithdrawService<IStoreService>(*m_backend, m_store.get());
    WithdrawService<IApplicationService>(*m_backend, m_applications.get());
    WithdrawService<IActionService>(*m_backend, m_actions.get());
    WithdrawService<IObjectSetService>(*m_backend, m_objectSets.get());
    m_store.reset();
    m_applications.reset();
    m_actions.reset();
    m_objectSets.reset();
    WithdrawAndFree<IPackageService>(*m_backend, m_packages);
    WithdrawAndFree<ISocialNotificationService>(*m_backend, m_socialNotifications);
    WithdrawAndFree<IMessageService>(*m_backend, m_messages);
    WithdrawAndFree<IPlayerPoolService>(*m_backend, m_playerPools);
    WithdrawAndFree<IChallengeService>(*m_backend, m_challenges);
    WithdrawAndFree<ILeaguesService>(*m_backend, m_leagues);
    WithdrawAndFree<INewsService>(*m_backend, m_news);
    WithdrawAndFree<IAchievementService>(*m_backend, m_achievements);
    WithdrawAndFree<IFriendsService>(*m_backend, m_friends);
    WithdrawAndFree<ILeaderboardService>(*m_backend, m_leaderboards);
    WithdrawService<ICloudService>(*m_backend, m_cloud.get());
    WithdrawService<ISettingService>(*m_backend, m_settings.get());
    WithdrawService<IValueService>(*m_backend, m_value.get());
    WithdrawService<IInventoryService>(*m_backend, m_inventory.get());
    WithdrawService<IBankService>(*m_backend, m_bank.get());
    WithdrawService<ITimeService>(*m_backend, m_time.get());
    WithdrawService<IVersionService>(*m_backend, m_version.get());
    WithdrawService<IDeviceIdService>(*m_backend, m_deviceIds.get());
    m_settings.reset();
    m_deviceIds.reset();
    m_cloud.reset();
    if (m_listening)
        EventManager::GetInstance()->RemoveListener(c_syncPoint,
                                                    EventManager::Listener(this, &Provider_Aerie::OnSyncPoint));
    // Found again by GUID: a user store made anew since has users of its own.
    UserStore* store = m_backend->GetManager()->GetUserStore();
    for (auto& [guid, link] : m_links)
    {
        link.m_forwarder->Detach();
        link.m_user->RemoveListener(link.m_forwarder.Get());
        if (User* user = store != nullptr ? store->GetUser(guid.c_str()) : nullptr)
            user->DetachComponent(link.m_component.get());
    }
    m_links.clear();
    m_carryOver.Stop();
    m_client = Aerie::StrongPtr<Aerie::Client>();
    m_platform = Aerie::StrongPtr<Aerie_Platform>();
}

const std::string& Provider_Aerie::GetStartFailure()
{
    return StartFailure();
}

bool Provider_Aerie::Initialise()
{
    StartFailure().clear();
    ServiceConfiguration* configuration = m_backend->GetManager()->GetConfiguration();
    const TiXmlElement* element =
        configuration != nullptr ? configuration->GetProviderConfig(GetStaticProviderName()) : nullptr;
    const char* gameFamily = element != nullptr ? element->Attribute("gameFamily") : nullptr;
    if (gameFamily == nullptr || gameFamily[0] == '\0')
    {
        LogProviderAerie("the provider's configuration names no gameFamily; the online service is off");
        return false;
    }
    m_gameFamily = gameFamily;
    if (const char* universe = element->Attribute("universe"))
        m_configuredUniverse = universe;
    if (const char* buildId = element->Attribute("buildId"); buildId != nullptr && buildId[0] != '\0')
        m_buildId = buildId;
    if (const char* supportEmail = element->Attribute("supportEmail"))
        m_supportEmail = supportEmail;

    m_programFolders = !PlatformOptions();
    const Aerie_Platform::Options options = PlatformOptions() ? *PlatformOptions() : ProgramPlatformOptions();
    m_platform = Aerie::StrongPtr<Aerie_Platform>(new Aerie_Platform(options));
    m_storageRoot = options.m_storageRoot;
    const std::string staticDataVersion = configuration->GetRemoteConfigAddress();
    Aerie::ClientSettings settings;
    settings.m_gameFamily = m_gameFamily.c_str();
    settings.m_universe = "";
    settings.m_buildId = "";
    settings.m_skuId = "";
    settings.m_staticDataVersion = staticDataVersion.c_str();
    m_client = Aerie::StrongPtr<Aerie::Client>::Adopt(Aerie::CreateClient(settings, m_platform.Get()));
    if (m_client.Get() == nullptr)
    {
        LogProviderAerie("the online client could not be made");
        return false;
    }
    m_client->Initialise();
    if (AerieStaticDataFault fault; !CheckAerieStaticData(*m_client, options.m_applicationFolder, fault))
    {
        StartFailure() = "the offline static data " + options.m_applicationFolder + fault.m_file + " is refused: " +
                         fault.m_reason;
        LogProviderAerie(StartFailure() + "; start-up stops");
        m_client = Aerie::StrongPtr<Aerie::Client>();
        return false;
    }
    ApplySettings();

    m_version = std::make_unique<AerieVersionService>(this);
    m_time = std::make_unique<AerieTimeService>(this);
    m_bank = std::make_unique<AerieBankService>(this);
    m_inventory = std::make_unique<AerieInventoryService>(this);
    m_value = std::make_unique<AerieValueService>();
    m_settings = std::make_unique<AerieSettingService>(this);
    m_cloud = std::make_unique<AerieCloudService>(this);
    m_deviceIds = std::make_unique<AerieDeviceIdService>(this);
    // Each service's element of the provider's file can switch it off.
    FileService<IVersionService>(*m_backend, m_version.get());
    FileService<ITimeService>(*m_backend, m_time.get());
    FileService<IBankService>(*m_backend, m_bank.get());
    FileService<IInventoryService>(*m_backend, m_inventory.get());
    FileService<IValueService>(*m_backend, m_value.get());
    FileService<ISettingService>(*m_backend, m_settings.get());
    FileService<ICloudService>(*m_backend, m_cloud.get());
    SetDelegateCallback("StartSendingLocation", Delegate0<void>(this, &Provider_Aerie::StartSendingLocation));
    SetDelegateCallback("StopSendingLocation", Delegate0<void>(this, &Provider_Aerie::StopSendingLocation));
    m_store = std::make_unique<AerieStoreService>(this);
    m_monetization = std::make_unique<AerieMonetizationStatusService>(this);
    FileService<IStoreService>(*m_backend, m_store.get());
    FileService<IMonetizationStatusService>(*m_backend, m_monetization.get());
    m_applications = std::make_unique<AerieApplicationService>(this);
    m_actions = std::make_unique<AerieActionService>(this);
    m_objectSets = std::make_unique<AerieObjectSetService>(this);
    FileService<IApplicationService>(*m_backend, m_applications.get());
    FileService<IActionService>(*m_backend, m_actions.get());
    FileService<IObjectSetService>(*m_backend, m_objectSets.get());
    MakeAndFile<ILeaderboardService>(*m_backend, m_leaderboards, this);
    MakeAndFile<IFriendsService>(*m_backend, m_friends, this);
    MakeAndFile<IAchievementService>(*m_backend, m_achievements, this);
    MakeAndFile<INewsService>(*m_backend, m_news, this);
    MakeAndFile<ILeaguesService>(*m_backend, m_leagues, this);
    MakeAndFile<IChallengeService>(*m_backend, m_challenges, this);
    MakeAndFile<IPlayerPoolService>(*m_backend, m_playerPools, this);
    MakeAndFile<IMessageService>(*m_backend, m_messages, this);
    MakeAndFile<ISocialNotificationService>(*m_backend, m_socialNotifications, this);
    MakeAndFile<IPackageService>(*m_backend, m_packages, this);
    FileService<IDeviceIdService>(*m_backend, m_deviceIds.get());
    if (!m_listening)
    {
        EventManager::GetInstance()->AddListener(c_syncPoint,
                                                 EventManager::Listener(this, &Provider_Aerie::OnSyncPoint));
        m_listening = true;
    }
    return true;
}

void Provider_Aerie::StartSendingLocation()
{
    ILocationService* location = m_backend->GetManager()->GetService<ILocationService>(nullptr);
    if (location == nullptr)
    {
        LogProviderAerie("no location service; the device's location is not sent");
        return;
    }
    location->StartTrackingWithAccuracy(c_locationTracker, 1000, 300, 120,
                                        ILocationService::LocationCallback(this, &Provider_Aerie::OnLocationFix),
                                        false);
}

void Provider_Aerie::StopSendingLocation()
{
    if (ILocationService* location = m_backend->GetManager()->GetService<ILocationService>(nullptr))
        location->StopTracking(c_locationTracker);
}

void Provider_Aerie::OnLocationFix(double latitude, double longitude, double, double accuracy, unsigned long long)
{
    if (m_platform.Get() != nullptr)
        m_platform->SetCoordinates(latitude, longitude, accuracy);
}

AerieStoreService* Provider_Aerie::GetStoreService() const
{
    return m_store != nullptr && m_store->IsInitialised() ? m_store.get() : nullptr;
}

Aerie::StrongPtr<Aerie::User> Provider_Aerie::AerieUserOf(User* user) const
{
    if (user == nullptr || m_client.Get() == nullptr)
        return {};
    // The game asks for every balance it shows each frame: the link answers without a copy of the
    // GUID.
    if (const auto found = m_links.find(user->GetLocalGUID()); found != m_links.end())
        return found->second.m_user;
    return m_client->GetUser(user->GetLocalGUID());
}

void Provider_Aerie::OnUserCreated(User* user)
{
    if (user == nullptr || m_client.Get() == nullptr || m_links.count(user->GetLocalGUID()) != 0)
        return;
    Aerie::StrongPtr<Aerie::User> aerieUser = m_client->GetUser(user->GetLocalGUID());
    if (aerieUser.Get() == nullptr)
        aerieUser = m_client->CreateUser(user->GetLocalGUID());
    if (aerieUser.Get() == nullptr)
        return;
    UserLink& link = m_links[user->GetLocalGUID()];
    link.m_engineUser = user;
    link.m_user = aerieUser;
    link.m_forwarder = Aerie::StrongPtr<SyncForwarder>(new SyncForwarder(user));
    aerieUser->AddListener(link.m_forwarder.Get());
    link.m_component = std::make_unique<UserComponent_Aerie>(aerieUser);
    user->AttachComponent(link.m_component.get());
    if (aerieUser->IsAuthenticated())
        MapAccount(link);
    LogInGuest(link);
}

void Provider_Aerie::OnUserDestroyed(User* user)
{
    if (user == nullptr)
        return;
    const auto found = m_links.find(user->GetLocalGUID());
    if (found == m_links.end())
        return;
    UserLink& link = found->second;
    if (m_cloud != nullptr)
        m_cloud->Forget(found->first);
    link.m_forwarder->Detach();
    link.m_user->RemoveListener(link.m_forwarder.Get());
    user->DetachComponent(link.m_component.get());
    m_links.erase(found);
}

User* Provider_Aerie::GetEngineUser(const char* localGUID) const
{
    const auto found = localGUID != nullptr ? m_links.find(localGUID) : m_links.end();
    return found != m_links.end() ? found->second.m_engineUser : nullptr;
}

User* Provider_Aerie::GetEngineUserOfAccount(const char* accountId, const User* except) const
{
    if (accountId == nullptr || accountId[0] == '\0')
        return nullptr;
    for (const auto& [guid, link] : m_links)
    {
        if (link.m_engineUser != except && std::strcmp(link.m_engineUser->GetId(), accountId) == 0)
            return link.m_engineUser;
    }
    return nullptr;
}

void Provider_Aerie::MapAccount(UserLink& link)
{
    const char* id = link.m_user->GetAerieId();
    if (id == nullptr || id[0] == '\0')
        return;
    link.m_engineUser->MapId(UserComponent_Aerie::c_idKey, id);
    link.m_engineUser->SetId(id);
}

void Provider_Aerie::LogInGuests()
{
    for (auto& [guid, link] : m_links)
        LogInGuest(link);
}

void Provider_Aerie::LogInGuest(UserLink& link)
{
    if (m_universe.empty() || link.m_login.Get() != nullptr || !IsEnabled())
        return;
    std::string madeIn;
    LocalKeyStore::GetValue(GuestUniverseKey(link.m_engineUser->GetLocalGUID()).c_str(), madeIn);
    if (link.m_user->IsAuthenticated())
    {
        // A member's account is its own whatever the universe; a guest's belongs to the one it was
        // made in, and in another the guest starts a new one.
        if (madeIn == m_universe || link.m_user->IsMember())
            return;
        LogProviderAerie("the guest's account was made in another universe; it logs in again");
        link.m_user->InvalidateAuthentication();
    }
    Aerie::AuthenticationSystem* authentication = m_client->GetAuthenticationSystem();
    link.m_login = authentication != nullptr ? authentication->CreateGuestLogin(link.m_user.Get())
                                             : Aerie::StrongPtr<Aerie::AuthenticationRequest>();
    if (link.m_login.Get() == nullptr)
        return;
    link.m_login->Start();
    m_loginsRunning = true;
}

void Provider_Aerie::FinishLogins()
{
    m_loginsRunning = false;
    for (auto& [guid, link] : m_links)
    {
        Aerie::AuthenticationRequest* login = link.m_login.Get();
        if (login == nullptr)
            continue;
        const int32_t state = login->GetState();
        if (state == Aerie::AuthenticationState_New || state == Aerie::AuthenticationState_Running)
        {
            m_loginsRunning = true;
            continue;
        }
        if (state == Aerie::AuthenticationState_Succeeded && link.m_user->IsAuthenticated())
        {
            LocalKeyStore::SetValue(GuestUniverseKey(guid.c_str()).c_str(), m_universe.c_str());
            AerieDeviceIdService::RecordDeviceId(guid.c_str(), m_client->GetDeviceId());
            MapAccount(link);
            const char* id = link.m_user->GetAerieId();
            LogProviderAerie(std::string("guest ") + (id != nullptr ? id : "") + " logged in to " + m_universe);
        }
        else
        {
            const char* why = login->GetResultString("error");
            LogProviderAerie(std::string("the guest login failed: ") + (why != nullptr ? why : "no reason given"));
        }
        link.m_login = Aerie::StrongPtr<Aerie::AuthenticationRequest>();
    }
}

void Provider_Aerie::OnSyncPoint(const Event&)
{
    UserStore* store = m_backend->GetManager()->GetUserStore();
    if (!IsEnabled() || store == nullptr)
        return;
    if (m_universe.empty())
    {
        // Offline nothing can synchronise: the next frame tells each slot's user so.
        m_offlineSyncRequested = true;
        return;
    }
    // A guest whose login failed tries again: its synchronisation needs the account.
    LogInGuests();
    ScheduleSyncs(false);
}

void Provider_Aerie::FailOfflineSyncs()
{
    m_offlineSyncRequested = false;
    // Each slot's user hears the start and the failure in one frame, as it heard a device-only
    // provider's synchronisation end.
    UserStore* store = m_backend->GetManager()->GetUserStore();
    for (int slot = 0; store != nullptr && slot < store->GetUserSlotCount(); ++slot)
    {
        UserHandle* handle = store->GetUserSlotHandle(slot);
        if (User* user = handle != nullptr ? handle->GetUser() : nullptr)
        {
            user->OnPreSync.Dispatch(user);
            user->OnSync.Dispatch(user, false, "offline");
        }
    }
}

void Provider_Aerie::ScheduleSyncs(bool accountsOnly)
{
    UserStore* store = m_backend->GetManager()->GetUserStore();
    for (int slot = 0; store != nullptr && slot < store->GetUserSlotCount(); ++slot)
    {
        UserHandle* handle = store->GetUserSlotHandle(slot);
        User* user = handle != nullptr ? handle->GetUser() : nullptr;
        const auto found = user != nullptr ? m_links.find(user->GetLocalGUID()) : m_links.end();
        if (found == m_links.end() || (accountsOnly && !found->second.m_user->IsAuthenticated()))
            continue;
        const uint32_t delay = static_cast<uint32_t>(1 + slot);
        if (found->second.m_user->IsSyncInFlight())
        {
            // The client drops a schedule that falls due while a synchronisation is in flight, and
            // that one may have started before the game's last changes: it runs once more after.
            found->second.m_syncAfterFlight = delay;
            m_syncsAfterFlights = true;
            continue;
        }
        found->second.m_user->ScheduleSync(delay);
    }
}

void Provider_Aerie::ScheduleSyncsAfterFlights()
{
    m_syncsAfterFlights = false;
    for (auto& [guid, link] : m_links)
    {
        if (link.m_syncAfterFlight == 0)
            continue;
        if (link.m_user->IsSyncInFlight())
        {
            m_syncsAfterFlights = true;
            continue;
        }
        link.m_user->ScheduleSync(link.m_syncAfterFlight);
        link.m_syncAfterFlight = 0;
    }
}

void Provider_Aerie::OnRemoteConfigChanged()
{
    ApplySettings();
    if (m_deviceIds != nullptr)
        m_deviceIds->CheckUsers();
}

bool Provider_Aerie::RegenerateDeviceId()
{
    Linux::Application* application = m_programFolders ? Linux::Application::GetShared() : nullptr;
    std::string fresh;
    if (application != nullptr ? !application->RegenerateDeviceId() : !Linux::CreateDeviceId(m_storageRoot, fresh))
        return false;
    m_platform->SetDeviceId(application != nullptr ? application->GetDeviceId() : fresh);
    return true;
}

bool Provider_Aerie::ComposeSupportEmail()
{
    if (m_supportEmail.empty())
    {
        LogProviderAerie("no support address is configured; no support mail opens");
        return false;
    }
    if (m_client.Get() == nullptr)
        return false;
    // The mail names only what lets support find the upload and the build it came from: no
    // token, key or device id goes into a mail the player's mail program keeps.
    const Aerie::StrongPtr<Aerie::String> hash =
        Aerie::StrongPtr<Aerie::String>::Adopt(m_client->UploadSupportData());
    const char* clientBuild = m_client->GetBuildId();
    const std::string buildId = clientBuild != nullptr && clientBuild[0] != '\0' ? clientBuild : m_buildId;
    std::string body = "\n\n--\nSupport upload: ";
    body += hash.Get() != nullptr ? hash->GetString() : "none (this build sends no support upload)";
    body += "\nAPI version: " + std::to_string(Aerie::GetApiVersion());
    body += "\nBuild: " + buildId;
    body += "\nGame: " + m_gameFamily + "\n";
    return Email::ComposeEmail(m_supportEmail.c_str(), "Grave Runner support", body.c_str());
}

void Provider_Aerie::ApplySettings()
{
    if (m_client.Get() == nullptr)
        return;
    std::string remoteUniverse;
    std::string buildId = m_buildId;
    std::string skuId;
    ServiceConfiguration* configuration = m_backend->GetManager()->GetConfiguration();
    if (configuration != nullptr && configuration->HasRemoteConfig())
    {
        if (const Json::Value* aerie = configuration->GetRemoteConfig("aerie"); aerie != nullptr && aerie->isObject())
            remoteUniverse = TextOf(&(*aerie)["universe"]);
        if (const std::string remoteBuild = TextOf(configuration->GetRemoteConfig("buildId")); !remoteBuild.empty())
            buildId = remoteBuild;
        skuId = TextOf(configuration->GetRemoteConfig("skuId"));
    }
    const AerieUniverse universe =
        CheckAerieUniverse(ChooseAerieUniverse(UniverseOverride(), m_configuredUniverse, remoteUniverse));
    if (universe.m_check == AerieUniverseCheck::Refused)
        LogProviderAerie(std::string("the universe is refused (") + universe.m_reason + "); the game stays offline");
    else if (universe.m_url != m_universe)
        LogProviderAerie(universe.m_url.empty() ? std::string("offline: no universe") : "universe " + universe.m_url);
    m_universe = universe.m_url;
    Aerie::ClientSettings settings;
    settings.m_universe = m_universe.c_str();
    settings.m_buildId = buildId.c_str();
    settings.m_skuId = skuId.c_str();
    m_client->ApplySettings(settings);
    LogInGuests();
}

void Provider_Aerie::PostInit()
{
    if (m_client.Get() == nullptr)
        return;
    m_carryOver.Start(*m_client, AerieUserOf(ServiceManager::GetDefaultUser()), m_storageRoot, RunProfile());
    RunProfile().clear();
    // Accounts recorded under another device id move to this one before anything else is sent.
    if (m_deviceIds != nullptr)
        m_deviceIds->CheckUsers();
    // What the last run kept on the device reaches the service at the start, as at a syncpoint;
    // a guest still logging in waits for the game's next one.
    if (IsEnabled() && !m_universe.empty())
        ScheduleSyncs(true);
}

void Provider_Aerie::Update()
{
    if (!IsEnabled() || m_client.Get() == nullptr)
        return;
    m_client->Update();
    if (m_loginsRunning)
        FinishLogins();
    if (m_offlineSyncRequested)
        FailOfflineSyncs();
    if (m_syncsAfterFlights)
        ScheduleSyncsAfterFlights();
    m_carryOver.Update();
}

namespace ServiceProviders
{
void RegisterProvider_Aerie()
{
    class Builder : public IProviderBuilder
    {
    public:
        IProvider* Create(ServiceManagerBackend* backend) override { return new Provider_Aerie(backend); }
        const char* GetProviderName() override { return Provider_Aerie::GetStaticProviderName(); }
    };
    static Builder s_builder;
    ServiceManager::GetInstance()->RequestProvider(&s_builder);
}
} // namespace ServiceProviders
} // namespace Plinth
