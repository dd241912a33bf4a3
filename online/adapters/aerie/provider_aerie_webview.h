#pragma once

// The online service's dashboard: its web page, shown in a web view over the game. The page is the
// build's pageUrl; without one there is no dashboard and nothing is ever requested. The page asks
// the game for what only the game can do through the bridge's navigations (see
// aerie_dashboard_bridge.h), which are taken only from a page of pageUrl's own origin, itself https
// or http to 127.0.0.0/8. Main thread only.

#include "engine/core/string_table.h"
#include "engine/platform/kits/views/web_view.h"
#include "engine/services/dashboard_launch_context.h"
#include "engine/services/service.h"
#include "engine/services/service_interfaces.h"
#include "online/adapters/aerie/aerie_dashboard_bridge.h"

#include <memory>
#include <string>
#include <vector>

namespace Plinth
{
class ServiceManagerBackend;

class AerieDashboardService : public IDashboardService, private Kits::WebViewDelegate
{
public:
    // An address that is not https or http to 127.0.0.0/8 is refused (logged) and leaves no page.
    explicit AerieDashboardService(const std::string& pageUrl);
    ~AerieDashboardService() override;

    const AsciiString& GetProviderName() const override;

    void Reserved1() override {}
    void SetLaunchDelegate(Delegate0<void> delegate) override { m_launched = delegate; }
    void SetDismissDelegate(Delegate0<void> delegate) override { m_dismissed = delegate; }
    // The page at its screen "SignIn".
    void SignInDisplay() override;
    // Any screen, while there is a page.
    bool HasDashboard(const AsciiString&) override { return !m_pageUrl.empty(); }
    void Launch(const AsciiString& screen, const AsciiString& parameter) override;
    void LaunchAtLastScreen() override;
    void Dismiss() override { ClosePage(nullptr); }
    // The service's: freed when the page it opened closes, or at the next launch of another.
    IDashboardLaunchContext* CreateLaunchContext(const char* screenName) override;
    // Closes the page shown and opens "<pageUrl>?screen=…&trigger=…&lang=…" for the context; false
    // for a null context, without a page or without a root view.
    bool Launch(IDashboardLaunchContext* context) override;
    void Reserved2() override {}
    void SetMasterLanguageList(const SmartPtr<const AvailableLanguageListing>& languages) override
    {
        m_languages = languages;
    }
    int GetNotificationCount() const override { return 0; }
    void AddNotificationCountChangedDelegate(const Delegate1<void, int>&) override {}
    void RemoveNotificationCountChangedDelegate(const Delegate1<void, int>&) override {}
    void SetSupportEmailCallback(Delegate1<void, std::string&>) override {}

    // The view of the page shown; null while none is.
    Kits::WebView* GetWebView() const { return m_view.get(); }
    // The contexts the service still holds.
    size_t GetContextCount() const { return m_contexts.size(); }
    const std::string& GetPageUrl() const { return m_pageUrl; }
    // The page's address for a context: every value enters encoded.
    std::string PageAddress(IDashboardLaunchContext& context) const;
    // The language the page is asked for: the device's, as the master list can show it, else the
    // list's first, else "en".
    std::string PageLanguage() const;

private:
    bool ShouldStartLoad(Kits::WebView& view, const std::string& url) override;
    void DidFailLoad(Kits::WebView& view, const std::string& error) override;

    void Handle(AerieBridgeRequest request, const std::string& url);
    void Revoked(RevokeAuthenticationResult result, AuthenticationState state, const char* message);
    // The sign-in the page asked for with its provider.
    void LogIn(const std::string& provider);
    void LoggedIn(AuthenticationResult result, MergeResult merge, AuthenticationState state, const char* message,
                  SmartConstValue details, const char* extra);
    // Tells the page how a request ended, through its "aerieBridge.answer".
    void Answer(const char* request, int code, const char* message);
    // Closes the page: its context hears "dismiss" and is freed unless it is keep.
    void ClosePage(IDashboardLaunchContext* keep);
    void Free(IDashboardLaunchContext* context);

    std::string m_pageUrl;
    std::string m_origin;
    std::string m_lastScreen;
    std::vector<std::unique_ptr<DashboardLaunchContext>> m_contexts;
    IDashboardLaunchContext* m_shown = nullptr;
    std::unique_ptr<Kits::WebView> m_view;
    // Counts the pages opened, so a revoke's late answer never reaches a later page.
    unsigned m_page = 0;
    unsigned m_revokePage = 0;
    unsigned m_logInPage = 0;
    SmartPtr<const AvailableLanguageListing> m_languages;
    Delegate0<void> m_launched;
    Delegate0<void> m_dismissed;
};

class Provider_AerieWebview : public IProvider
{
public:
    explicit Provider_AerieWebview(ServiceManagerBackend* backend);
    ~Provider_AerieWebview() override;

    static const char* GetStaticProviderName() { return "Provider_AerieWebview"; }

    // Reads pageUrl; the service stands without one, answering that it has no dashboard.
    bool Initialise() override;
    const char* GetProviderName() override { return GetStaticProviderName(); }
    void Update() override {}

    AerieDashboardService* GetDashboardService() const { return m_dashboard.get(); }

private:
    ServiceManagerBackend* m_backend;
    std::unique_ptr<AerieDashboardService> m_dashboard;
};

namespace ServiceProviders
{
void RegisterProvider_AerieWebview();
}
} // namespace Plinth
