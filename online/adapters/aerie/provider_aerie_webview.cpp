/*
 * Shows the online service's web page in a view over the game and carries out what that page asks
 * for. A launch builds the page's address from a context, replaces the page already open and makes
 * the service the view's delegate, so later navigations come back to it. A navigation that is a
 * bridge request is never loaded: it is checked against the page's origin, then turned into a
 * close, a cancel, a revoke or a sign-in. Results return as a script run in the page, and a page
 * counter ties each result to the page that asked. The provider reads the address from its
 * configuration, registers the service and withdraws it before freeing it.
 */
#include "online/adapters/aerie/provider_aerie_webview.h"

#include "engine/core/language_tag.h"
#include "engine/platform/http_url.h"
#include "engine/platform/kits/views/view.h"
#include "engine/services/authentication_service.h"
#include "engine/services/service_configuration.h"
#include "engine/services/service_manager.h"
#include "engine/services/user.h"
#include "online/adapters/aerie/aerie_universe.h"
#include "online/adapters/aerie/provider_aerie_log.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstdio>

namespace Plinth
{
namespace
{
class Builder : public IProviderBuilder
{
public:
    IProvider* Create(ServiceManagerBackend* backend) override { return new Provider_AerieWebview(backend); }
    const char* GetProviderName() override { return Provider_AerieWebview::GetStaticProviderName(); }
};

const char* RequestName(AerieBridgeRequest request)
{
    switch (request)
    {
    case AerieBridgeRequest::Revoke:
        return "revoke";
    case AerieBridgeRequest::Cancel:
        return "cancel";
    case AerieBridgeRequest::Close:
        return "close";
    case AerieBridgeRequest::LogIn:
        return "log-in";
    default:
        return "unknown";
    }
}

// A JavaScript string literal's contents: quotes, backslashes, markup and control bytes escaped, so
// a message can never end the literal or the script.
std::string ScriptText(const char* text)
{
    std::string out;
    for (const char* at = text != nullptr ? text : ""; *at != '\0'; ++at)
    {
        // Where char is signed, a UTF-8 byte would be negative, pass the test for control bytes
        // and be escaped; the cast keeps it at 0x80 or above.
        const unsigned char c = static_cast<unsigned char>(*at);
        if (c < 0x20 || c == '"' || c == '\'' || c == '\\' || c == '<' || c == '>' || c == '&')
        {
            // A backslash, the letter u, four hex digits and the terminator: seven bytes exactly.
            char escape[7];
            std::snprintf(escape, sizeof(escape), "\\u%04x", c);
            out += escape;
        }
        else
            out += static_cast<char>(c);
    }
    return out;
}

IAuthenticationServiceAggregate* AuthenticationAggregate()
{
    ServiceManager* manager = ServiceManager::GetInstance();
    return manager != nullptr ? manager->GetServiceAggregate<IAuthenticationService>() : nullptr;
}

void LogDashboard(const std::string& line)
{
    PlatformLog(("Provider_AerieWebview: " + line).c_str());
}
} // namespace

AerieDashboardService::AerieDashboardService(const std::string& pageUrl)
{
    if (pageUrl.empty())
        return;
    m_origin = AerieTrustedOrigin(pageUrl);
    // The values are appended after the address: a fragment would swallow them.
    if (m_origin.empty() || pageUrl.find('#') != std::string::npos)
    {
        m_origin.clear();
        LogDashboard("the dashboard's pageUrl is not https, or http to 127.0.0.0/8, without a fragment; no dashboard");
        return;
    }
    // Set only once the address has passed, so an empty m_pageUrl is the one sign of having no
    // dashboard that HasDashboard and Launch test.
    m_pageUrl = pageUrl;
}

AerieDashboardService::~AerieDashboardService()
{
    // The delegate goes first, so that stopping the load cannot call back into a service being
    // destroyed. The shown context hears no "dismiss" on this path; it is freed with m_contexts.
    if (m_view)
    {
        m_view->SetDelegate(nullptr);
        m_view->StopLoading();
        m_view->RemoveFromSuperview();
    }
}

const AsciiString& AerieDashboardService::GetProviderName() const
{
    static const AsciiString s_name(Provider_AerieWebview::GetStaticProviderName());
    return s_name;
}

void AerieDashboardService::SignInDisplay()
{
    Launch(CreateLaunchContext("SignIn"));
}

void AerieDashboardService::Launch(const AsciiString& screen, const AsciiString&)
{
    Launch(CreateLaunchContext(screen._GetPtr()));
}

// Before the first page has opened m_lastScreen is empty, and the page is asked for with an empty
// screen.
void AerieDashboardService::LaunchAtLastScreen()
{
    Launch(CreateLaunchContext(m_lastScreen.c_str()));
}

IDashboardLaunchContext* AerieDashboardService::CreateLaunchContext(const char* screenName)
{
    // Each context is its own allocation, so the pointer handed out stays valid while the vector
    // grows or is compacted.
    m_contexts.push_back(std::make_unique<DashboardLaunchContext>(screenName != nullptr ? screenName : ""));
    return m_contexts.back().get();
}

std::string AerieDashboardService::PageLanguage() const
{
    IDeviceLanguageSource* source = StringTable::GetDeviceLanguageSource();
    const std::string device = source != nullptr ? source->GetDeviceLanguage() : std::string();
    if (!m_languages || m_languages->m_tags.empty())
        return device.empty() ? std::string("en") : device;
    // A listed language the device's serves, either way: "fr" for a device's "fr-CA", "fr-CA"
    // for a device's "fr".
    Locale::IETF::LanguageTag tag;
    if (!device.empty() && tag.Parse(device))
    {
        // The first listed tag that matches wins, so the order of the list matters. An empty or
        // unparsable device language, or one nothing matches, falls through to the list's first
        // entry.
        for (const Locale::IETF::LanguageTag& listed : m_languages->m_tags)
        {
            if (listed.CanFulfil(tag) || tag.CanFulfil(listed))
                return listed.GetText();
        }
    }
    return m_languages->m_tags.front().GetText();
}

std::string AerieDashboardService::PageAddress(IDashboardLaunchContext& context) const
{
    const char* trigger = context.GetStringValue("trigger");
    std::string address = m_pageUrl;
    // An address that already has a query is continued: one ending in "/page?x=1" goes on as
    // "/page?x=1&screen=SignIn".
    address += m_pageUrl.find('?') == std::string::npos ? '?' : '&';
    // One buffer serves all three values; each encoded value is appended to the address before the
    // next call reuses it.
    std::string encoded;
    address += "screen=";
    address += Url::Encode(context.GetScreenName(), encoded, true, false);
    address += "&trigger=";
    address += Url::Encode(trigger != nullptr ? trigger : "", encoded, true, false);
    address += "&lang=";
    address += Url::Encode(PageLanguage().c_str(), encoded, true, false);
    return address;
}

// The old page closes before anything else is decided, so a launch that then fails for want of a
// page address or a root view still leaves no page open. The context of such a launch stays held
// until a later launch clears it.
bool AerieDashboardService::Launch(IDashboardLaunchContext* context)
{
    if (context == nullptr)
        return false;
    // Passing the context as the one to keep lets the context already on show be launched again:
    // it hears "dismiss" but is not freed under this call.
    ClosePage(context);
    // What an earlier launch left is freed now; this launch's context stays with its page.
    m_contexts.erase(std::remove_if(m_contexts.begin(), m_contexts.end(),
                                    [context](const std::unique_ptr<DashboardLaunchContext>& held)
                                    { return held.get() != context; }),
                     m_contexts.end());
    if (m_pageUrl.empty())
        return false;
    Kits::RootViewController* root = Kits::RootViewController::Get();
    if (root == nullptr)
    {
        LogDashboard("no root view to show the dashboard in");
        return false;
    }
    // Recorded only when a page really opens, so a refused launch does not change where
    // LaunchAtLastScreen goes.
    m_lastScreen = context->GetScreenName();
    m_view = std::make_unique<Kits::WebView>(root->GetView().GetFrame());
    m_view->SetBounces(false);
    // Set before the request is made, so that a failure to load is heard.
    m_view->SetDelegate(this);
    root->GetView().AddSubview(m_view.get());
    m_shown = context;
    // From here on, a result still pending for an earlier page no longer matches m_page.
    ++m_page;
    m_view->LoadRequest(PageAddress(*context));
    m_launched();
    return true;
}

void AerieDashboardService::ClosePage(IDashboardLaunchContext* keep)
{
    if (!m_view)
        return;
    // Taking the view out of the member first means that GetWebView is already null for the
    // "dismiss" listener, and that a nested ClosePage returns at once.
    std::unique_ptr<Kits::WebView> view = std::move(m_view);
    view->SetDelegate(nullptr);
    view->StopLoading();
    view->RemoveFromSuperview();
    view.reset();
    IDashboardLaunchContext* shown = m_shown;
    m_shown = nullptr;
    if (shown != nullptr)
    {
        // The context is still alive while its listener runs; it is freed only afterwards.
        shown->GetDelegate("dismiss")(shown);
        if (shown != keep)
            Free(shown);
    }
    m_dismissed();
}

void AerieDashboardService::Free(IDashboardLaunchContext* context)
{
    // Compares addresses and never reads the context, so a pointer that is not held removes
    // nothing.
    m_contexts.erase(std::remove_if(m_contexts.begin(), m_contexts.end(),
                                    [context](const std::unique_ptr<DashboardLaunchContext>& held)
                                    { return held.get() == context; }),
                     m_contexts.end());
}

bool AerieDashboardService::ShouldStartLoad(Kits::WebView& view, const std::string& url)
{
    // Ordinary navigations are let through whatever their origin. The origin matters only once the
    // page there makes a bridge request.
    const AerieBridgeRequest request = ParseAerieBridgeNavigation(url);
    if (request == AerieBridgeRequest::None)
        return true;
    // Only the dashboard's own page may ask: the view's address is the page's that navigates.
    if (&view != m_view.get() || AerieTrustedOrigin(view.GetRequestUrl()) != m_origin)
    {
        LogDashboard("a bridge request from a page outside the dashboard's origin is ignored");
        return false;
    }
    if (request == AerieBridgeRequest::Unknown)
    {
        LogDashboard("the page asked the bridge for a request it does not know");
        return false;
    }
    Handle(request, url);
    return false;
}

void AerieDashboardService::DidFailLoad(Kits::WebView&, const std::string& error)
{
    // A page that did not arrive would leave an empty panel over the game.
    LogDashboard("the dashboard's page did not load (" + error + "); it closes");
    ClosePage(nullptr);
}

// Close and cancel send the page no answer. Revoke and log-in do, including when there is no
// service to ask.
void AerieDashboardService::Handle(AerieBridgeRequest request, const std::string& url)
{
    if (request == AerieBridgeRequest::Close)
    {
        ClosePage(nullptr);
        return;
    }
    if (request == AerieBridgeRequest::LogIn)
    {
        LogIn(AerieBridgeParameter(url, "provider"));
        return;
    }
    IAuthenticationServiceAggregate* aggregate = AuthenticationAggregate();
    if (request == AerieBridgeRequest::Cancel)
    {
        if (aggregate != nullptr)
            aggregate->CancelAuthentication(0);
        return;
    }
    if (aggregate == nullptr)
    {
        Answer(RequestName(request), 600, "IAuthenticationServiceAggregate is NULL");
        return;
    }
    LogDashboard("revoking the default user's sign-in with " + std::to_string(aggregate->GetServiceCount()) +
                 " authentication services");
    // Noted before the call because a service may answer inside it. Noted afterwards, the first
    // page's answer would compare 0 with 1 and be dropped.
    m_revokePage = m_page;
    aggregate->RevokeAuthentication(ServiceManager::GetDefaultUser(),
                                    RevokeAuthenticationCallback(this, &AerieDashboardService::Revoked));
}

void AerieDashboardService::Revoked(RevokeAuthenticationResult result, AuthenticationState, const char* message)
{
    // If page 1 asked and page 2 has opened since without asking, 1 differs from 2 and the result
    // is dropped. If the page merely closed, the numbers still match and Answer stops at the
    // missing view.
    if (m_revokePage != m_page)
        return;
    Answer(RequestName(AerieBridgeRequest::Revoke), static_cast<int>(result), message);
}

void AerieDashboardService::LogIn(const std::string& provider)
{
    ServiceManager* manager = ServiceManager::GetInstance();
    IAuthenticationService* service =
        manager != nullptr && !provider.empty() ? manager->GetService<IAuthenticationService>(provider.c_str()) : nullptr;
    // A missing manager, an empty or unknown name and a service not yet initialised all end in the
    // same answer, given at once.
    if (service == nullptr || !service->IsInitialised())
    {
        LogDashboard("the page asked to sign in with a provider that has no sign-in service");
        Answer(RequestName(AerieBridgeRequest::LogIn), AuthenticationResult_Failed, "no sign-in service for the provider");
        return;
    }
    LogDashboard("signing the default user in with " + provider);
    // Kept apart from m_revokePage, so a revoke and a sign-in can be pending together.
    m_logInPage = m_page;
    // The providers sign in the user of the first slot, the default user.
    service->AuthenticateUserHandle(0, IAuthenticationService::AuthenticateCallback(this, &AerieDashboardService::LoggedIn),
                                    IAuthenticationService::ConfirmCallback());
}

void AerieDashboardService::LoggedIn(AuthenticationResult result, MergeResult, AuthenticationState, const char* message,
                                     SmartConstValue, const char*)
{
    if (m_logInPage != m_page)
        return;
    Answer(RequestName(AerieBridgeRequest::LogIn), static_cast<int>(result), message);
}

void AerieDashboardService::Answer(const char* request, int code, const char* message)
{
    if (!m_view)
        return;
    // The leading test makes the script do nothing in a page that has not defined aerieBridge. The
    // code goes in as a bare number, the two texts as escaped strings.
    m_view->EvaluateJavaScript("window.aerieBridge && aerieBridge.answer(\"" + ScriptText(request) + "\", " +
                               std::to_string(code) + ", \"" + ScriptText(message) + "\");");
}

Provider_AerieWebview::Provider_AerieWebview(ServiceManagerBackend* backend) : m_backend(backend) {}

Provider_AerieWebview::~Provider_AerieWebview()
{
    // Null when Initialise has not run. Otherwise the backend must give up its raw pointer before
    // the service is destroyed.
    if (m_dashboard != nullptr)
        m_backend->RemoveService<IDashboardService>(m_dashboard.get());
    m_dashboard.reset();
}

bool Provider_AerieWebview::Initialise()
{
    ServiceConfiguration* configuration = m_backend->GetManager()->GetConfiguration();
    const TiXmlElement* element =
        configuration != nullptr ? configuration->GetProviderConfig(GetStaticProviderName()) : nullptr;
    const char* pageUrl = element != nullptr ? element->Attribute("pageUrl") : nullptr;
    // A missing configuration, element or attribute becomes an empty address, which the service
    // accepts without logging.
    m_dashboard = std::make_unique<AerieDashboardService>(pageUrl != nullptr ? pageUrl : "");
    m_backend->AddService<IDashboardService>(m_dashboard.get());
    m_dashboard->SetInitialised(true);
    return true;
}

namespace ServiceProviders
{
void RegisterProvider_AerieWebview()
{
    // Static because the manager is given its address, which must outlive this call. The manager
    // must already exist, as the instance is used unchecked.
    static Builder s_builder;
    ServiceManager::GetInstance()->RequestProvider(&s_builder);
}
} // namespace ServiceProviders
} // namespace Plinth
