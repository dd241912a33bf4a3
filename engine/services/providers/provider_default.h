#pragma once

// The built-in provider, always the first: it offers the version service every game has.

#include "engine/services/service.h"
#include "engine/services/service_interfaces.h"

#include <string>

namespace Plinth
{
class Event;
class ServiceManagerBackend;

// The text of the key in the interface's string table "aerie"; "STRING_NOT_FOUND" without the
// table or the key.
const char* GetAerieTableString(const char* key);

// Answers the remote configuration's "update" verdict (up to date until a remote configuration
// says otherwise) and acts on it when the game reaches its main menu, at an in-game check and on
// a return from a long stay in the background: a soft dialog at most once a day, a forced one
// whenever an update is required, and the other services held back while they must be.
class DefaultVersionService : public IVersionService
{
public:
    DefaultVersionService();
    ~DefaultVersionService() override;
    DefaultVersionService(const DefaultVersionService&) = delete;
    DefaultVersionService& operator=(const DefaultVersionService&) = delete;

    // Ready without reading its configuration, so no element can switch it off.
    bool Initialise() override { return true; }
    const AsciiString& GetProviderName() const override;
    void Sync() override {}
    int GetVersionUpdate() const override;
    const char* GetStoreUrl() const override;

    void OnMainMenu(const Event& event);
    void OnInGameCheck(const Event& event);
    void AppWasForegrounded();
    void AppWasBackgrounded();
    void DialogButtonClicked(int buttonIndex);

    bool IsShowingDialog() const { return m_dialogShowing; }
    bool AreServicesOn() const { return m_servicesOn; }

    // Seconds since the epoch as the checks see them; tests step their own. Null restores the
    // remote configuration's clock.
    using Clock = long long (*)();
    static void SetClock(Clock clock);

private:
    void Check(bool inGame);
    void EnableServices();
    void DisableServices();
    void SwitchServices(bool on);
    void ShowSoftUpdateDialog();
    void ShowSoftUpdateOfflineDialog();
    void ShowSoftDialog(const char* messageKey);
    void ShowForceUpdateDialog();
    const char* GetStringTableString(const char* key);

    mutable std::string m_storeUrl;
    long long m_nextSoftDialogTime = 0;
    bool m_dialogShowing = false;
    bool m_servicesOn = true;
    long long m_backgroundTime = 0;
};

class Provider_Default : public IProvider
{
public:
    explicit Provider_Default(ServiceManagerBackend* backend) : m_backend(backend) {}
    ~Provider_Default() override;

    static const char* GetStaticProviderName() { return "Provider_Default"; }

    bool Initialise() override;
    const char* GetProviderName() override { return GetStaticProviderName(); }
    void OnUserCreated(User*) override {}
    void OnUserDestroyed(User*) override {}
    void Update() override {}

    DefaultVersionService* GetVersionService() const { return m_versionService; }

private:
    ServiceManagerBackend* m_backend;
    DefaultVersionService* m_versionService = nullptr;
};
} // namespace Plinth
