#include "online/client/client.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "online/client/applications.h"
#include "online/client/cloud/cloud_object_system.h"
#include "online/client/core/device_clock.h"
#include "online/client/core/log.h"
#include "online/client/download_manager.h"
#include "online/client/downloads/incremental_download_manager.h"
#include "online/client/ota/package_registry.h"
#include "online/client/error_log.h"
#include "online/client/messaging/analytics.h"
#include "online/client/net/request_queue.h"
#include "online/client/net/server_time.h"
#include "online/client/settings_system.h"
#include "online/client/state/catalogue.h"
#include "online/client/state/static_data_systems.h"
#include "online/client/static_data.h"
#include "online/client/state/transaction.h"
#include "online/client/transport/authentication.h"
#include "online/client/legacy_data_importer.h"
#include "online/client/messaging/message_system.h"
#include "online/client/messaging/notification_system.h"
#include "online/client/pass_link.h"
#include "online/client/social/friend_leaderboards.h"
#include "online/client/social/friends.h"
#include "online/client/social/leagues.h"
#include "online/client/social/news.h"
#include "online/client/social/player.h"
#include "online/client/social/object_sets.h"
#include "online/client/social/profile_pictures.h"
#include "online/client/state/challenges.h"
#include "online/client/state/state_services.h"
#include "online/client/state/user_state.h"
#include "online/client/store/purchase_system.h"
#include "online/client/json/istring.h"

namespace Aerie
{

namespace
{

// The device-info members, each set only when the platform answers with a non-empty text.
struct DeviceInfoMember
{
    const char* m_name;
    int32_t m_property;
};
constexpr DeviceInfoMember c_deviceInfo[] = {
    {"devicetype", DEVICEPROPERTY_DEVICE_TYPE},       {"platformVersion", DEVICEPROPERTY_PLATFORM_VERSION},
    {"language", DEVICEPROPERTY_LANGUAGE},            {"macAddress", DEVICEPROPERTY_MAC_ADDRESS},
    {"model", DEVICEPROPERTY_MODEL},                  {"idfa", DEVICEPROPERTY_ADVERTISING_ID},
    {"manufacturer", DEVICEPROPERTY_MANUFACTURER},    {"androidId", DEVICEPROPERTY_ANDROID_ID},
    {"localecountry", DEVICEPROPERTY_LOCALE_COUNTRY},
};
// The service's device records know the library by this platform name, whatever the host runs on.
constexpr const char* c_devicePlatform = "iOS";

// The server clock's last fetch, kept in the client's encrypted "Time.json".
class TimeFile : public ITimeFile
{
public:
    explicit TimeFile(Client* client)
        : m_file(client->CreateJsonFile(client->GetStoragePath("Time.json").c_str()))
    {
    }

    bool Load(uint32_t& serverTime, uint32_t& timeDifference) override
    {
        if (!m_file->Load())
            return false;
        ReadTimeData(m_file->GetData(), serverTime, timeDifference);
        return true;
    }

    void Save(uint32_t serverTime, int32_t timeDifference) override
    {
        WriteTimeData(m_file->GetDataObject(), serverTime, timeDifference);
        m_file->Save();
    }

private:
    StrongPtr<EncryptedJsonFile> m_file;
};

const char* TextOrEmpty(const char* text)
{
    return text != nullptr ? text : "";
}

void AppendSlash(std::string& universe)
{
    if (!universe.empty() && universe.back() != '/')
        universe += '/';
}

// Hands one part of a user's change report to its state system's listeners, for as long as that
// system lives.
template <typename System>
class ChangeRelay final : public IUserDataChangeReceiver
{
public:
    explicit ChangeRelay(System* system) : m_system(system) {}
    void NotifyUserDataChanged(User* user, int32_t source) override
    {
        const StrongPtr<System> system(m_system.Get());
        if (system)
            system->NotifyUserDataChanged(user, source);
    }

private:
    WeakPtr<System> m_system;
};

} // namespace

void IAerieProviderListener::OnGameUpdate(Client*, int32_t, const char*) {}
void IAerieProviderListener::OnRegenerateDeviceIdRequested(Client*) {}
void IAerieProviderListener::OnRegenerateDeviceId(Client*, int32_t, int32_t, const char*,
                                                  const IAerieProvider::TokenResult*, int32_t)
{
}
void IAerieProviderListener::OnLinkDeviceId(Client*, int32_t, int32_t, const char*, const IAerieProvider::TokenResult*,
                                            int32_t)
{
}

const char* GetDownloadFolderName()
{
    return "save/ota/";
}

String* CreateString(const char* text)
{
    String* string = new String(TextOrEmpty(text));
    string->AddRef();
    return string;
}

Client* CreateClient(const ClientSettings& settings, IPlatform* platform)
{
    Client* client = new Client(settings, platform);
    client->AddRef();
    return client;
}

// ---------------------------------------------------------------------------------------------------
// Life

Client::Client(const ClientSettings& settings, IPlatform* platform)
    : m_platform(platform)
{
    // Before anything can read a transaction log; registering again replaces like with like.
    RegisterCloudOperationTypes();
    m_errorLog = std::make_unique<ErrorLog>(this);
    // Loaded at once, so that what other sub-systems keep in this file survives the client's saves.
    m_stateFile = CreateJsonFile(GetStoragePath("BackgroundTask.json").c_str());
    m_stateFile->Load();
    m_gameFamily = TextOrEmpty(settings.m_gameFamily);
    ApplySettings(settings);
    if (!HasSubsystems())
    {
        Log("online client made without a game family: it has no sub-systems");
        return;
    }
    AppendSlash(m_universe);
    // Sub-systems in their creation order. The state objects and the purchases find the others
    // through the client's services, looked up when they need them.
    m_stateServices = std::make_unique<ClientStateServices>(this);
    m_inventorySystem = new InventorySystem(this, m_stateServices.get());
    m_purchaseSystem = new PurchaseSystem(this, m_stateServices.get());
    m_serverTime = new ServerTime(this, StrongPtr<ITimeFile>(new TimeFile(this)).Get());
    m_requestQueue = new RequestQueue(this);
    m_achievementSystem = new AchievementSystem(this);
    m_currencySystem = new CurrencySystem(this);
    m_achievementChanges = new ChangeRelay<AchievementSystem>(m_achievementSystem.Get());
    m_bankChanges = new ChangeRelay<CurrencySystem>(m_currencySystem.Get());
    m_inventoryChanges = new ChangeRelay<InventorySystem>(m_inventorySystem.Get());
    m_actionSystem = new ActionSystem(this);
    m_authenticationSystem = new AuthenticationSystem(this);
    m_applicationSystem = new ApplicationSystem(this);
    m_analytics = new AnalyticsSystem(this);
    m_catalogueSystem = new CatalogueSystem(this);
    m_settingsSystem = new SettingsSystem(this);
    m_downloadManager = new DownloadManager(this);
    m_incrementalDownloadManager = new IncrementalDownloadManager(this);
    m_packageSystem = new PackageSystem(this);
    m_packageSystem->Initialise();
    m_staticData = new StaticDataSystem(this);
    m_cloudObjectSystem = new CloudObjectSystem(this);
    SetSyncObjectStore(m_cloudObjectSystem.Get());
    SetOwnStaticDataAppliers();
    m_messageSystem = new MessageSystem(this);
    m_notificationSystem = new NotificationSystem(this);
    m_legacyDataImporter = new LegacyDataImporter(this);
    m_passLinkSystem = new PassLinkSystem(this);
    m_playerPoolSystem = new PlayerPoolSystem(this);
    m_friendsSystem = new FriendsSystem(this);
    m_friendLeaderboards = new FriendLeaderboardSystem(this);
    m_profilePictures = new ProfilePictureCache(this);
    m_leagueSystem = new LeagueSystem(this);
    m_newsSystem = new NewsSystem(this);
    m_staticDataAppliers[STATICDATASTEP_LEADERBOARDS] = [this](IValue* const* data, uint32_t) {
        m_friendLeaderboards->ApplyLeaderboards(*data[0]);
    };
    m_challengeSystem = new ChallengeSystem(this);
    m_objectSetSystem = new ObjectSetSystem(this);
    m_staticDataAppliers[STATICDATASTEP_CHALLENGES] = [this](IValue* const* data, uint32_t) {
        m_challengeSystem->ApplyStaticData(*data[0]);
    };
    m_staticDataAppliers[STATICDATASTEP_OBJECT_SETS] = [this](IValue* const* data, uint32_t) {
        m_objectSetSystem->ApplyStaticData(*data[0]);
    };
}

Client::~Client()
{
    // Users first, then listeners, the error log while it can still write its closing line, the
    // sub-systems in the reverse of their declaration.
    m_users.clear();
    // The news feeds hold their users.
    m_newsSystem = nullptr;
    // The users' challenges hold their users.
    if (m_challengeSystem)
        m_challengeSystem->Clear();
    m_objectSetSystem = nullptr;
    // The friend lists, pools and kept leagues hold their users.
    m_leagueSystem = nullptr;
    m_profilePictures = nullptr;
    m_friendLeaderboards = nullptr;
    m_friendsSystem = nullptr;
    m_playerPoolSystem = nullptr;
    m_passLinkSystem = nullptr;
    m_legacyDataImporter = nullptr;
    m_notificationSystem = nullptr;
    m_messageSystem = nullptr;
    // The cloud objects hold their users: those go now too, while the platform is still there.
    if (m_cloudObjectSystem)
        m_cloudObjectSystem->Clear();
    m_syncObjectStore = nullptr;
    m_cloudObjectSystem = nullptr;
    for (IAerieProviderListener* listener : m_listeners)
        listener->Release();
    m_listeners.clear();
    m_errorLog.reset();
    m_openFiles.clear();
    m_stateFile = nullptr;
    for (StaticDataApplier& applier : m_staticDataAppliers)
        applier.Reset();
    m_staticData = nullptr;
    m_packageSystem = nullptr;
    m_incrementalDownloadManager = nullptr;
    m_downloadManager = nullptr;
    m_settingsSystem = nullptr;
    m_catalogueSystem = nullptr;
    m_activeUser = nullptr;
    m_userList = nullptr;
    m_analytics = nullptr;
    m_applicationSystem = nullptr;
    m_authenticationSystem = nullptr;
    m_actionSystem = nullptr;
    m_currencySystem = nullptr;
    m_achievementSystem = nullptr;
    m_requestQueue = nullptr;
    m_serverTime = nullptr;
    // The orders and inventories hold their users; what they reach through the services is gone by
    // now, so the services go after them.
    m_purchaseSystem = nullptr;
    m_inventorySystem = nullptr;
    m_stateServices.reset();
    // Last: what the sub-systems release may still reach the machine through it.
    m_platform = nullptr;
}

template <typename Run>
void Client::Step(const char* name, Run run)
{
    if (!m_stepTrace.IsEmpty())
        m_stepTrace(name);
    run();
}

void Client::Initialise()
{
    if (!HasSubsystems())
        return;
    FillDeviceInfo();
    // Sub-systems in their initialisation order; a step with nothing to do yet keeps its place.
    Step("download manager", [this] { m_downloadManager->Load(); });
    Step("analytics", [this] { m_analytics->Load(); });
    Step("inventory", [this] { m_inventorySystem->Initialise(); });
    Step("news", [this] { m_newsSystem->Initialise(); });
    Step("catalogue", [this] { m_catalogueSystem->Initialise(); });
    Step("achievements", [this] { m_achievementSystem->Initialise(); });
    Step("challenges", [this] { m_challengeSystem->Initialise(); });
    Step("authentication", [this] { m_authenticationSystem->Initialise(); });
    Step("settings", [this] { m_settingsSystem->Initialise(); });
    Step("leagues", [this] { m_leagueSystem->Initialise(); });
    Step("friend leaderboards", [this] { m_friendLeaderboards->Initialise(); });
    Step("server time", [this] { m_serverTime->Initialise(); });
    Step("friends", [this] { m_friendsSystem->Initialise(); });
    Step("player pool", [this] { m_playerPoolSystem->Initialise(); });
    Step("packages", [this] { m_packageSystem->Initialise(); });
    Step("messages", [this] { m_messageSystem->Initialise(); });
    Step("notifications", [this] { m_notificationSystem->Initialise(); });
    Step("pass links", [this] { m_passLinkSystem->Initialise(); });
    Step("applications", [this] { m_applicationSystem->Load(); });
    // Loading the set applies it to the systems above.
    Step("users and static data", [this] { LoadUsersAndStaticData(); });
    // Last: its orders look their items up in the catalogue the static data filled.
    Step("purchases", [this] { m_purchaseSystem->Load(); });
}

void Client::LoadUsersAndStaticData()
{
    UserList();
    m_staticData->Load();
}

bool Client::ApplySettings(const ClientSettings& settings)
{
    if (settings.m_staticDataVersion != nullptr && m_staticDataVersion != settings.m_staticDataVersion)
    {
        m_staticDataVersion = settings.m_staticDataVersion;
        // Null while the constructor applies the first settings; Load reads the version then.
        if (m_staticData)
            m_staticData->CheckVersion();
    }
    const char* universe = TextOrEmpty(settings.m_universe);
    const char* buildId = TextOrEmpty(settings.m_buildId);
    // The stored universe carries its "/", so the same universe given without one is a change.
    if (m_universe == universe && m_buildId == buildId)
        return false;
    m_universe = universe;
    m_buildId = buildId;
    if (settings.m_skuId != nullptr)
        m_skuId = settings.m_skuId;
    AppendSlash(m_universe);

    IValue& stored = *m_stateFile->GetDataObject().GetObjectMember("settings");
    stored["universe"] = m_universe.c_str();
    stored["buildId"] = m_buildId.c_str();
    stored["skuId"] = m_skuId.c_str();
    stored["gameFamily"] = m_gameFamily.c_str();
    return m_stateFile->Save();
}

void Client::Update()
{
    if (!HasSubsystems())
        return;
    Step("platform", [this] { m_platform->Update(); });
    // Sub-systems in their update order, the users last.
    Step("request queue", [this] { m_requestQueue->Update(); });
    Step("download manager", [this] { m_downloadManager->Update(); });
    Step("incremental downloads", [this] { m_incrementalDownloadManager->Update(); });
    Step("inventory", [this] { m_inventorySystem->Update(); });
    Step("news", [this] { m_newsSystem->Update(); });
    Step("purchases", [this] { m_purchaseSystem->Update(); });
    Step("catalogue", [this] { m_catalogueSystem->Update(); });
    Step("achievements", [this] { m_achievementSystem->Update(); });
    Step("challenges", [this] { m_challengeSystem->Update(); });
    Step("actions", [this] { m_actionSystem->Update(); });
    Step("object sets", [this] { m_objectSetSystem->Update(); });
    Step("authentication", [this] { m_authenticationSystem->Update(); });
    Step("settings", [this] { m_settingsSystem->Update(); });
    Step("leagues", [this] { m_leagueSystem->Update(); });
    Step("server time", [this] { m_serverTime->Update(); });
    Step("packages", [this] { m_packageSystem->Update(); });
    Step("messages", [this] { m_messageSystem->Update(); });
    Step("notifications", [this] { m_notificationSystem->Update(); });
    Step("pass links", [this] { m_passLinkSystem->Update(); });
    Step("friend leaderboards", [this] { m_friendLeaderboards->Update(); });
    Step("applications", [this] { m_applicationSystem->Update(); });
    Step("users", [this] { UpdateUsers(); });
}

StrongPtr<InventorySystem> Client::GetInventorySystem()
{
    return m_inventorySystem;
}

StrongPtr<PurchaseSystem> Client::GetPurchaseSystem()
{
    return m_purchaseSystem;
}

IStateServices* Client::GetStateServices()
{
    return m_stateServices.get();
}

void Client::SetOwnStaticDataAppliers()
{
    m_staticDataAppliers[STATICDATASTEP_ACTIONS] = [this](IValue* const* data, uint32_t) {
        m_actionSystem->ApplyStaticData(*data[0]);
    };
    m_staticDataAppliers[STATICDATASTEP_CATALOGUE] = [this](IValue* const* data, uint32_t) {
        m_catalogueSystem->ApplyStaticData(*data[0], *data[1], *data[2]);
    };
    m_staticDataAppliers[STATICDATASTEP_ACHIEVEMENTS] = [this](IValue* const* data, uint32_t) {
        m_achievementSystem->ApplyStaticData(*data[0]);
    };
    m_staticDataAppliers[STATICDATASTEP_CURRENCIES] = [this](IValue* const* data, uint32_t) {
        m_currencySystem->ApplyStaticData(*data[0]);
    };
    m_staticDataAppliers[STATICDATASTEP_CLOUD_OBJECTS] = [this](IValue* const* data, uint32_t) {
        m_cloudObjectSystem->ApplyStaticData(*data[0]);
    };
    m_staticDataAppliers[STATICDATASTEP_SETTINGS] = [this](IValue* const* data, uint32_t) {
        m_settingsSystem->ApplyStaticData(*data[0]);
    };
    m_staticDataAppliers[STATICDATASTEP_PURCHASE_PROVIDER] = [this](IValue* const* data, uint32_t) {
        m_purchaseSystem->SetPurchaseProviderConfig(data[0]);
    };
    m_staticDataAppliers[STATICDATASTEP_OTA_PACKAGES] = [this](IValue* const* data, uint32_t) {
        if (m_packageSystem && m_packageSystem->GetPackageRegistry() != nullptr)
            m_packageSystem->GetPackageRegistry()->ApplyConfig(*data[0]);
    };
}

void Client::SetStaticDataApplier(int32_t step, const StaticDataApplier& applier)
{
    if (step >= 0 && step < STATICDATASTEP_COUNT)
        m_staticDataAppliers[step] = applier;
}

void Client::TrackEvent(const char* name, IValue& meta)
{
    if (!m_libraryEventHandler.IsEmpty())
    {
        m_libraryEventHandler(name, meta);
        return;
    }
    // The library's own events join the game's in the analytics file, under the active user.
    if (m_analytics)
    {
        m_analytics->TrackEvent(name, &meta, nullptr);
        return;
    }
    IString* text = meta.ToString();
    Log("event %s %s", name != nullptr ? name : "", text != nullptr ? text->GetString() : "");
    if (text != nullptr)
        text->Release();
}

void Client::TrackEvent(const char* name, IValue& meta, double value)
{
    if (m_libraryEventHandler.IsEmpty() && m_analytics)
    {
        m_analytics->TrackEventWithValue(name, &meta, nullptr, value);
        return;
    }
    TrackEvent(name, meta);
}

void Client::ApplyStaticData(const std::vector<int32_t>& kinds)
{
    if (!HasSubsystems())
        return;
    // Checked whole before anything is applied: a set with a hole would leave the systems half old
    // and half new.
    IValue* documents[STATICDATAKIND_COUNT] = {};
    for (const int32_t kind : kinds)
    {
        if (kind == STATICDATAKIND_OFFLINE_INFO)
            continue;
        SignedJsonFile* file = m_staticData->GetFile(kind);
        char text[1024];
        if (file == nullptr)
        {
            std::snprintf(text, sizeof text, "static data file %s does not exist", GetStaticDataKindName(kind));
            JsonValue meta;
            meta["errorcode"] = 1001;
            meta["errormsg"] = text;
            TrackEvent("aerie.static_data.error", meta);
            return;
        }
        IValue* data = GetStaticDocumentData(*file);
        if (data == nullptr || data->IsNull())
        {
            std::snprintf(text, sizeof text, "static data file %s (%s) has no data", GetStaticDataKindName(kind),
                          file->GetPath());
            JsonValue meta;
            meta["errorcode"] = 1002;
            meta["errormsg"] = text;
            TrackEvent("aerie.static_data.error", meta);
            return;
        }
        if (kind >= 0 && kind < STATICDATAKIND_COUNT)
            documents[kind] = data;
    }

    const auto apply = [this](int32_t step, std::initializer_list<IValue*> data) {
        for (IValue* value : data)
        {
            if (value == nullptr)
                return;
        }
        const StaticDataApplier& applier = m_staticDataAppliers[step];
        if (!applier.IsEmpty())
            applier(data.begin(), static_cast<uint32_t>(data.size()));
    };
    apply(STATICDATASTEP_ACTIONS, {documents[STATICDATAKIND_ACTIONS]});
    apply(STATICDATASTEP_OBJECT_SETS, {documents[STATICDATAKIND_OBJECT_SETS]});
    apply(STATICDATASTEP_CATALOGUE, {documents[STATICDATAKIND_ITEMS], documents[STATICDATAKIND_PAYMENT_PROVIDERS],
                                     documents[STATICDATAKIND_ITEM_GROUPS]});
    apply(STATICDATASTEP_ACHIEVEMENTS, {documents[STATICDATAKIND_ACHIEVEMENTS]});
    apply(STATICDATASTEP_CHALLENGES, {documents[STATICDATAKIND_CHALLENGES]});
    apply(STATICDATASTEP_CURRENCIES, {documents[STATICDATAKIND_CURRENCIES]});
    apply(STATICDATASTEP_LEADERBOARDS, {documents[STATICDATAKIND_LEADERBOARDS]});
    apply(STATICDATASTEP_CLOUD_OBJECTS, {documents[STATICDATAKIND_CLOUD_OBJECTS]});
    apply(STATICDATASTEP_SETTINGS, {documents[STATICDATAKIND_SETTINGS]});
    if (IValue* system = documents[STATICDATAKIND_SYSTEM])
    {
        IValue* provider = system->IsObject() && system->HasMember("purchaseProvider")
                               ? system->GetMember("purchaseProvider")
                               : system->Null();
        apply(STATICDATASTEP_PURCHASE_PROVIDER, {provider});
    }
    apply(STATICDATASTEP_OTA_PACKAGES, {documents[STATICDATAKIND_OTA_PACKAGES]});
}

// ---------------------------------------------------------------------------------------------------
// Users

namespace
{
// A member of the user list that names a guid: an object whose "guid" is text. Null otherwise.
const char* ListedGuid(IValue* entry)
{
    if (entry == nullptr || !entry->IsObject() || !entry->HasMember("guid"))
        return nullptr;
    IValue* guid = entry->GetMember("guid");
    return guid->IsString() ? guid->AsString("") : nullptr;
}

bool SameText(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && a[0] != '\0' && std::strcmp(a, b) == 0;
}
} // namespace

EncryptedJsonFile& Client::UserList()
{
    if (!m_userList)
    {
        m_userList = CreateJsonFile(GetStoragePath("UserList.json").c_str());
        m_userList->Load();
    }
    return *m_userList;
}

StrongPtr<User> Client::LoadUser(const char* guid)
{
    // A new user's bank starts with the currencies' gifts.
    StartingAmounts seeds;
    for (int32_t i = 0; m_currencySystem && i < m_currencySystem->GetCurrencyCount(); ++i)
    {
        // The getter adds a reference for its caller.
        const StrongPtr<Currency> currency = StrongPtr<Currency>::Adopt(m_currencySystem->GetCurrency(i));
        seeds.m_currencies.push_back({currency->GetId(), static_cast<double>(currency->GetInitialGiftAmount())});
    }
    // And its inventory with the catalogue items' starting counts.
    for (int32_t i = 0; m_catalogueSystem && i < static_cast<int32_t>(m_catalogueSystem->GetItemCount()); ++i)
    {
        const StrongPtr<CatalogueItem> item = StrongPtr<CatalogueItem>::Adopt(m_catalogueSystem->GetItem(i));
        if (item)
            seeds.m_items.push_back({item->GetReferenceId(), static_cast<double>(item->GetDefaultQuantity())});
    }
    StrongPtr<User> user(new User(this, guid, &seeds));
    user->SetDirectory(this);
    user->SetChangeReceiver(ChangeBits_Achievements, m_achievementChanges.Get());
    user->SetChangeReceiver(ChangeBits_Bank, m_bankChanges.Get());
    user->SetChangeReceiver(ChangeBits_Inventory, m_inventoryChanges.Get());
    user->SetChangeReceiver(ChangeBits_Challenges, m_challengeSystem->GetChangeReceiver());
    m_users[user->GetId()] = user;
    return user;
}

StrongPtr<User> Client::GetUser(const char* guid)
{
    if (!HasSubsystems() || guid == nullptr)
        return {};
    const auto found = m_users.find(guid);
    if (found != m_users.end())
        return found->second;
    return LoadUser(guid);
}

StrongPtr<User> Client::CreateUser(const char* guid)
{
    if (!HasSubsystems())
        return {};
    return guid != nullptr ? GetUser(guid) : LoadUser(nullptr);
}

StrongPtr<User> Client::FindUser(const char* aerieId, const char* guid, const char* authToken)
{
    if (!HasSubsystems() || (aerieId == nullptr && guid == nullptr && authToken == nullptr))
        return {};
    // An empty id or token names no one: a user without a token must not match a search for "".
    for (const auto& [id, user] : m_users)
    {
        if (SameText(aerieId, user->GetAerieId()) || SameText(guid, id.c_str()) ||
            SameText(authToken, user->GetAuthToken()))
            return user;
    }
    IValue& list = UserList().GetData();
    const uint32_t listSize = list.IsObject() ? list.Size() : 0;
    // Guids from the file become folder names: one that would leave the storage folder is skipped.
    const auto usable = [](const char* text) { return text != nullptr && IsContainedPath(text); };
    if (aerieId != nullptr && aerieId[0] != '\0' && listSize != 0 && list.HasMember(aerieId))
    {
        const char* entry = ListedGuid(list.GetMember(aerieId));
        if (usable(entry))
            return GetUser(entry);
    }
    if (guid != nullptr && guid[0] != '\0')
    {
        for (uint32_t i = 0; i < listSize; ++i)
        {
            if (SameText(guid, ListedGuid(list.GetMemberAt(i))) && usable(guid))
                return GetUser(guid);
        }
        if (usable(guid))
        {
            StrongPtr<EncryptedJsonFile> local(new EncryptedJsonFile(this, GetUserFilePath("UserLocalData.json", guid).c_str()));
            if (local->Load())
                return GetUser(guid);
        }
    }
    if (authToken != nullptr && authToken[0] != '\0')
    {
        for (uint32_t i = 0; i < listSize; ++i)
        {
            const char* entry = ListedGuid(list.GetMemberAt(i));
            if (!usable(entry))
                continue;
            const std::string key = UserKeyStoreName(entry, "authToken");
            StrongPtr<IString> stored = StrongPtr<IString>::Adopt(m_platform->GetKeyStoreValue(key.c_str()));
            if (stored && SameText(authToken, stored->GetString()))
                return GetUser(entry);
        }
    }
    return {};
}

void Client::RecordUserGuid(const char* aerieId, const char* guid)
{
    if (!HasSubsystems() || aerieId == nullptr || guid == nullptr)
        return;
    IValue& entry = UserList().GetDataObject()[aerieId];
    entry.Assign(JsonValue());
    entry["guid"] = guid;
    UserList().Save();
}

void Client::SetActiveUser(User* user)
{
    if (m_activeUser.Get() == user)
        return;
    m_activeUser = user;
    if (m_analytics)
        m_analytics->MoveUnknownEventsToUser(user);
    SaveActiveUserKeys(user);
}

void Client::SaveActiveUserKeys(User* user)
{
    if (user != m_activeUser.Get())
        return;
    IValue& keys = *m_stateFile->GetDataObject().GetObjectMember("user");
    keys["userPublicAerieId"] = user != nullptr ? user->GetPublicAerieId() : "";
    keys["userPrivateKey"] = "";
    keys["userPrivateKeyEncrypted"] = "";
    m_stateFile->Save();
}

void Client::RemoveAllUsers()
{
    if (!HasSubsystems())
        return;
    // Emptied before the releases: a user's destructor may come back here.
    std::map<std::string, StrongPtr<User>> users;
    users.swap(m_users);
    users.clear();
    UserList().Clear();
}

bool Client::HasOtherUserWithAerieId(const char* aerieId, const User* except)
{
    StrongPtr<User> found = FindUser(aerieId, nullptr, nullptr);
    return found && (except == nullptr || std::strcmp(found->GetId(), except->GetId()) != 0);
}

void Client::UpdateUsers()
{
    // A user's step may load or drop users, so the steps walk a copy. It lives in a member that
    // keeps its capacity: the client updates every frame, and a frame with nothing due allocates
    // nothing. Taken out while it is walked, so a step that updates the users again walks its own.
    std::vector<StrongPtr<User>> users;
    users.swap(m_usersWalked);
    users.clear();
    users.reserve(m_users.size());
    for (const auto& [guid, user] : m_users)
        users.push_back(user);
    for (const StrongPtr<User>& user : users)
        user->SyncTick();
    users.clear();
    m_usersWalked.swap(users);
}

// ---------------------------------------------------------------------------------------------------
// Links

void Client::AddListener(IAerieProviderListener* listener)
{
    if (listener != nullptr && m_listeners.insert(listener).second)
        listener->AddRef();
}

void Client::RemoveListener(IAerieProviderListener* listener)
{
    if (m_listeners.erase(listener) != 0)
        listener->Release();
}

void Client::NotifyRegenerateDeviceIdRequested()
{
    std::vector<StrongPtr<IAerieProviderListener>> listeners(m_listeners.begin(), m_listeners.end());
    for (const StrongPtr<IAerieProviderListener>& listener : listeners)
        listener->OnRegenerateDeviceIdRequested(this);
}

IValue* Client::CreateValue()
{
    JsonValue* value = new JsonValue();
    value->AddRef();
    return value;
}

// ---------------------------------------------------------------------------------------------------
// Device and service

const char* Client::GetDeviceId()
{
    return m_platform->GetDeviceProperty(DEVICEPROPERTY_DEVICE_ID);
}

bool Client::GetCoordinates(double& latitude, double& longitude, double& error)
{
    return m_platform->GetCoordinates(latitude, longitude, error);
}

void Client::FillDeviceInfo()
{
    for (const DeviceInfoMember& member : c_deviceInfo)
    {
        const char* value = m_platform->GetDeviceProperty(member.m_property);
        if (value != nullptr && value[0] != '\0')
            m_deviceInfo[member.m_name] = value;
    }
    m_deviceInfo["platform"] = c_devicePlatform;
}

uint32_t Client::GetServerTime()
{
    return m_serverTime ? m_serverTime->GetServerTime() : static_cast<uint32_t>(GetDeviceTime());
}

// ---------------------------------------------------------------------------------------------------
// Storage

std::string Client::StorageFolderWithSlash(bool withRoot) const
{
    std::string folder = withRoot ? std::string(TextOrEmpty(m_platform->GetStorageFolderRoot())) : std::string();
    folder += TextOrEmpty(m_platform->GetStorageFolder());
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

std::string Client::GetStoragePath(const char* name) const
{
    return StorageFolderWithSlash(false) + TextOrEmpty(name);
}

std::string Client::GetGamePath(const char* name) const
{
    return StorageFolderWithSlash(false) + "Game/" + m_gameFamily + "/" + TextOrEmpty(name);
}

std::string Client::GetUserFilePath(const char* fileName, const char* guid) const
{
    return GetGamePath((std::string("Users/") + TextOrEmpty(guid) + "/" + TextOrEmpty(fileName)).c_str());
}

std::string Client::GetOtaDefinitionPath(const char* package, const char* definition) const
{
    return StorageFolderWithSlash(false) + "Game/" + m_gameFamily + "/OTA/" + TextOrEmpty(package) + "_def_" +
           TextOrEmpty(definition) + ".json";
}

std::string Client::GetOtaRevisionPath(const char* package, const char* revision, bool withRoot) const
{
    return StorageFolderWithSlash(withRoot) + "Game/" + m_gameFamily + "/OTA/" + TextOrEmpty(package) + "_rev_" +
           TextOrEmpty(revision);
}

std::string Client::GetOtaPatchPath(const char* package, const char* file, bool withRoot) const
{
    return StorageFolderWithSlash(withRoot) + "Game/" + m_gameFamily + "/OTA/patches/" + TextOrEmpty(package) + "/" +
           TextOrEmpty(file);
}

StrongPtr<EncryptedJsonFile> Client::CreateJsonFile(const char* path)
{
    StrongPtr<EncryptedJsonFile> file(new EncryptedJsonFile(this, path));
    RegisterFile(file.Get());
    return file;
}

StrongPtr<SignedJsonFile> Client::CreateSignedJsonFile(const char* path)
{
    StrongPtr<SignedJsonFile> file(new SignedJsonFile(this, path));
    RegisterFile(file.Get());
    return file;
}

void Client::RegisterFile(JsonFile* file)
{
    // Links of files that are gone are dropped here, so a long run that makes many short-lived
    // files keeps a short list.
    std::erase_if(m_openFiles, [](const std::unique_ptr<WeakPtr<JsonFile>>& link) { return !*link; });
    m_openFiles.push_back(std::make_unique<WeakPtr<JsonFile>>(file));
}

std::vector<JsonFile*> Client::GetOpenFiles() const
{
    std::vector<JsonFile*> files;
    for (const std::unique_ptr<WeakPtr<JsonFile>>& link : m_openFiles)
    {
        if (*link)
            files.push_back(link->Get());
    }
    return files;
}

} // namespace Aerie
