/*
 * Turns the configured update verdict into dialogs and into switching the other services on or
 * off. Menu and in-game events, and a return from a long background stay, lead to Check, which
 * reads the verdict, switches services and picks a dialog. While a dialog shows, Check does
 * nothing; the button handler lowers that flag and may open the store. Soft dialogs share one
 * timer, which the forced dialog ignores. The provider at the end creates the service and hands it
 * to the backend.
 */
#include "engine/services/providers/provider_default.h"

#include "engine/core/event.h"
#include "engine/core/string_table.h"
#include "engine/core/translated_string.h"
#include "engine/platform/app_events.h"
#include "engine/platform/dialog.h"
#include "engine/platform/web_helpers.h"
#include "engine/services/service_configuration.h"
#include "engine/services/service_manager.h"
#include "engine/ui/core/user_interface_manager.h"

#include <json/json.h>

namespace Plinth
{
namespace
{
// A day between soft dialogs; a return after more than five minutes away counts as a visit.
constexpr long long c_softDialogInterval = 86400;
constexpr long long c_backgroundCheckSeconds = 300;

DefaultVersionService::Clock& ClockSlot()
{
    static DefaultVersionService::Clock s_clock = nullptr;
    return s_clock;
}

// The replaceable clock wins when one is set; with null the remote configuration's clock answers,
// so every time compared in this service comes from the same source.
long long Now()
{
    return ClockSlot() != nullptr ? ClockSlot()() : RemoteConfigNow();
}

using EventListener = Delegate1<void, const Event&>;
using AppListener = Delegate<void()>;
} // namespace

void DefaultVersionService::SetClock(Clock clock)
{
    ClockSlot() = clock;
}

DefaultVersionService::DefaultVersionService()
{
    // These four registrations hold a pointer to this object, so each needs its matching removal
    // in the destructor; one left behind would call a destroyed service.
    EventManager::GetInstance()->AddListener("OnMainMenu", EventListener(this, &DefaultVersionService::OnMainMenu));
    EventManager::GetInstance()->AddListener("OnInGameCheck",
                                             EventListener(this, &DefaultVersionService::OnInGameCheck));
    AppEvents::GetInstance()->OnEnterForeground.Add(AppListener(this, &DefaultVersionService::AppWasForegrounded));
    AppEvents::GetInstance()->OnEnterBackground.Add(AppListener(this, &DefaultVersionService::AppWasBackgrounded));
}

DefaultVersionService::~DefaultVersionService()
{
    EventManager::GetInstance()->RemoveListener("OnMainMenu",
                                                EventListener(this, &DefaultVersionService::OnMainMenu));
    EventManager::GetInstance()->RemoveListener("OnInGameCheck",
                                                EventListener(this, &DefaultVersionService::OnInGameCheck));
    AppEvents::GetInstance()->OnEnterForeground.Remove(
        AppListener(this, &DefaultVersionService::AppWasForegrounded));
    AppEvents::GetInstance()->OnEnterBackground.Remove(
        AppListener(this, &DefaultVersionService::AppWasBackgrounded));
}

const AsciiString& DefaultVersionService::GetProviderName() const
{
    static const AsciiString s_name(Provider_Default::GetStaticProviderName());
    return s_name;
}

// Without a configuration the answer is up to date, so a missing configuration never blocks the
// game or holds services back.
int DefaultVersionService::GetVersionUpdate() const
{
    ServiceConfiguration* configuration = ServiceManager::GetInstance()->GetConfiguration();
    return configuration != nullptr ? configuration->GetUpdateValue() : Status_UpToDate;
}

const char* DefaultVersionService::GetStoreUrl() const
{
    ServiceConfiguration* configuration = ServiceManager::GetInstance()->GetConfiguration();
    if (configuration == nullptr || !configuration->HasRemoteConfig())
        return nullptr;
    // Null covers three cases: no remote configuration, no storeUrl in it, or a storeUrl that is
    // not a string. The button handler then opens nothing.
    const Json::Value* url = configuration->GetRemoteConfig("storeUrl");
    if (url == nullptr || !url->isString())
        return nullptr;
    // The text is kept in the member so that the returned pointer outlives this call. A later call
    // that finds a URL overwrites it, so callers should use the pointer at once or copy it.
    m_storeUrl = url->asString();
    return m_storeUrl.c_str();
}

void DefaultVersionService::OnMainMenu(const Event&)
{
    Check(false);
}

void DefaultVersionService::OnInGameCheck(const Event&)
{
    Check(true);
}

void DefaultVersionService::Check(bool inGame)
{
    // This skips the service switching too: a verdict that changes under an open dialog takes
    // effect at the next check after the dialog is answered.
    if (m_dialogShowing)
        return;
    switch (GetVersionUpdate())
    {
    case Status_UpToDate:
        EnableServices();
        break;
    case Status_Optional:
        EnableServices();
        ShowSoftUpdateDialog();
        break;
    case Status_OptionalOffline:
        // Services go off before the dialog is tried, and stay off even when the daily timer
        // suppresses that dialog.
        DisableServices();
        ShowSoftUpdateOfflineDialog();
        break;
    case Status_Required:
        DisableServices();
        // The in-game check never forces: the player finishes the run first.
        if (inGame)
            ShowSoftUpdateOfflineDialog();
        else
            ShowForceUpdateDialog();
        break;
    default:
        break;
    }
}

void DefaultVersionService::AppWasBackgrounded()
{
    m_backgroundTime = Now();
}

void DefaultVersionService::AppWasForegrounded()
{
    // The stay must exceed the limit: 300 seconds away does nothing, 301 runs the check. It counts
    // as a menu check, so a required update brings the forced dialog here.
    if (Now() - m_backgroundTime > c_backgroundCheckSeconds)
        Check(false);
}

// Acts only on a change from off to on. The flag starts true, so the first up-to-date verdict
// touches no service; without the guard each check would walk every aggregate and provider again.
void DefaultVersionService::EnableServices()
{
    if (m_servicesOn)
        return;
    m_servicesOn = true;
    SwitchServices(true);
}

void DefaultVersionService::DisableServices()
{
    if (!m_servicesOn)
        return;
    m_servicesOn = false;
    SwitchServices(false);
}

void DefaultVersionService::SwitchServices(bool on)
{
    ServiceManager* manager = ServiceManager::GetInstance();
    // The version services themselves stay on, so the player can still be told to update.
    IService* versions = manager->FindAggregate("IVersionService");
    // Both levels are switched: the members of each aggregate except the version one, then all
    // providers without exception. Empty member slots are skipped.
    for (IService* aggregate : manager->GetAggregates())
    {
        if (aggregate == versions)
            continue;
        for (int i = 0; i < aggregate->GetServiceCount(); ++i)
        {
            if (IService* member = aggregate->GetServiceAt(i))
                member->SetEnabled(on);
        }
    }
    for (IProvider* provider : manager->GetProviders())
        provider->SetEnabled(on);
}

void DefaultVersionService::ShowSoftUpdateDialog()
{
    ShowSoftDialog("UPGRADE_NOT_MANDATORY");
}

void DefaultVersionService::ShowSoftUpdateOfflineDialog()
{
    ShowSoftDialog("UPGRADE_NOT_MANDATORY_OFFLINE");
}

void DefaultVersionService::ShowSoftDialog(const char* messageKey)
{
    const long long now = Now();
    // Both soft messages share this time. A dialog shown at 1000000 sets it to 1086400: a check at
    // 1086399 shows nothing, one at 1086400 shows the next. It starts at 0, so the first soft
    // dialog is not delayed.
    if (now < m_nextSoftDialogTime)
        return;
    const char* title = GetStringTableString("UPDATE");
    const char* message = GetStringTableString(messageKey);
    const char* download = GetStringTableString("UPGRADE_DOWNLOAD");
    const char* later = GetStringTableString("UPGRADE_ASKLATER");
    // Raised before the dialog is made, so a click delivered during that call would still leave
    // the flag down.
    m_dialogShowing = true;
    m_nextSoftDialogTime = now + c_softDialogInterval;
    // Both buttons share one handler, which tells them apart by index: 0 is download, anything
    // else is later.
    const Delegate1<void, int> clicked(this, &DefaultVersionService::DialogButtonClicked);
    DialogManager::GetInstance()->NewDialogWithText(title, message, download, clicked, later, clicked, true);
}

// Has no timer and no second button, so the player can only choose the download.
void DefaultVersionService::ShowForceUpdateDialog()
{
    const char* title = GetStringTableString("UPDATE");
    const char* message = GetStringTableString("UPGRADE_MANDATORY");
    const char* download = GetStringTableString("UPGRADE_DOWNLOAD");
    m_dialogShowing = true;
    DialogManager::GetInstance()->NewDialogWithText(
        title, message, download, Delegate1<void, int>(this, &DefaultVersionService::DialogButtonClicked), true);
}

void DefaultVersionService::DialogButtonClicked(int buttonIndex)
{
    m_dialogShowing = false;
    if (buttonIndex != 0)
    {
        // Choosing later restarts the day from the click, not from when the dialog appeared.
        m_nextSoftDialogTime = Now() + c_softDialogInterval;
        return;
    }
    // A required update never goes away: the dialog comes back at once.
    if (GetVersionUpdate() == Status_Required)
        ShowForceUpdateDialog();
    if (const char* url = GetStoreUrl())
        Web::OpenUrl(url);
}

const char* DefaultVersionService::GetStringTableString(const char* key)
{
    return GetAerieTableString(key);
}

// Never returns null: a missing table, a missing entry and an entry without text all give the same
// literal, so the dialogs can pass the result on unchecked.
const char* GetAerieTableString(const char* key)
{
    StringTable* table = UserInterfaceManager::GetInstance().GetStringTable("aerie");
    if (table == nullptr)
        return "STRING_NOT_FOUND";
    const TranslatedString text = table->GetString(key);
    const StringTableData::StringEntry* entry = text.GetValue();
    return entry != nullptr && entry->text != nullptr ? entry->text : "STRING_NOT_FOUND";
}

Provider_Default::~Provider_Default()
{
    delete m_versionService;
}

bool Provider_Default::Initialise()
{
    // A service already made is kept; a second one would register for the same events and leave
    // the first undeleted.
    if (m_versionService == nullptr)
        m_versionService = new DefaultVersionService();
    if (!m_versionService->Initialise())
        return false;
    m_backend->AddService<IVersionService>(m_versionService);
    m_versionService->SetInitialised(true);
    return true;
}

namespace ServiceProviders
{
void RegisterProvider_Default()
{
    class Builder : public IProviderBuilder
    {
    public:
        IProvider* Create(ServiceManagerBackend* backend) override { return new Provider_Default(backend); }
        const char* GetProviderName() override { return Provider_Default::GetStaticProviderName(); }
    };
    // Static because the manager is given only its address.
    static Builder s_builder;
    ServiceManager::GetInstance()->RequestProvider(&s_builder);
}
} // namespace ServiceProviders
} // namespace Plinth
