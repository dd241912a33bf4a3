#include "engine/services/providers/google/google_sign_in_url_opener.h"

#include "engine/platform/device_properties.h"
#include "engine/platform/kits/signin/sign_in.h"
#include "engine/platform/platform_log.h"
#include "engine/services/providers/google/google_services.h"
#include "engine/services/service_configuration.h"
#include "engine/services/service_manager.h"

#include <json/value.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace Plinth
{
namespace
{
const char c_switchName[] = "gpAuthHack";
const char c_defaultReject[] = "googlechrome-x-callback:";
const char c_defaultFinish[] = ":/oauth2callback";
// What the sign-in client is told the redirect came from.
const char c_sourceApplication[] = "com.google.chrome.ios";

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The member's text items in order; the default alone when there are none.
std::vector<std::string> Texts(const Json::Value* object, const char* name, const std::string& fallback)
{
    std::vector<std::string> texts;
    const Json::Value* member =
        object != nullptr && object->isObject() ? object->find(name, name + std::strlen(name)) : nullptr;
    if (member != nullptr && member->isArray())
    {
        for (const Json::Value& item : *member)
        {
            if (item.isString())
                texts.push_back(item.asString());
        }
    }
    if (texts.empty())
        texts.push_back(fallback);
    return texts;
}

const Json::Value* RemoteSwitch()
{
    ServiceManager* manager = ServiceManager::GetInstance();
    ServiceConfiguration* configuration = manager != nullptr ? manager->GetConfiguration() : nullptr;
    if (configuration == nullptr || !configuration->HasRemoteConfig())
        return nullptr;
    const Json::Value* value = configuration->GetRemoteConfig(c_switchName);
    return value != nullptr && value->isObject() ? value : nullptr;
}

IWebViewService* WebViews()
{
    return ServiceManager::GetInstance()->GetService<IWebViewService>(static_cast<const char*>(nullptr));
}

GoogleAuthenticationService* Authentication()
{
    // Only the Google provider registers this interface under its name, with its own class.
    return static_cast<GoogleAuthenticationService*>(
        ServiceManager::GetInstance()->GetService<IAuthenticationService>("Provider_Google"));
}
} // namespace

void ReadGoogleSignInSwitch(const Json::Value* value, const std::string& defaultHijackPrefix,
                            GoogleSignInSwitch& out)
{
    const Json::Value* object = value != nullptr && value->isObject() ? value : nullptr;
    static const char c_on[] = "on";
    const Json::Value* on = object != nullptr ? object->find(c_on, c_on + 2) : nullptr;
    out.on = on != nullptr && on->isBool() && on->asBool();
    out.rejectUrls = Texts(object, "rejectUrls", c_defaultReject);
    out.hijackUrls = Texts(object, "hijackUrls", defaultHijackPrefix);
    out.finishUrls = Texts(object, "finishUrls", c_defaultFinish);
}

GoogleSignInUrlOpener::GoogleSignInUrlOpener(const std::string& accountsBaseUrl)
    : m_defaultHijackPrefix(accountsBaseUrl + "/o/oauth2/auth")
{
}

GoogleSignInUrlOpener::~GoogleSignInUrlOpener()
{
    if (m_session != nullptr)
        CloseAndDestroyWebview(m_session, false);
}

bool GoogleSignInUrlOpener::OpenURL(const char* url)
{
    const Json::Value* remote = RemoteSwitch();
    GoogleSignInSwitch settings;
    ReadGoogleSignInSwitch(remote, m_defaultHijackPrefix, settings);
    if (url == nullptr || !settings.on)
        return Kits::SignIn::OpenUrlOnPlatform(url);
    const std::string text = url;
    for (const std::string& prefix : settings.rejectUrls)
    {
        if (StartsWith(text, prefix))
            return false;
    }
    for (const std::string& prefix : settings.hijackUrls)
    {
        if (HasPrefix(text, prefix))
            return false;
    }
    return Kits::SignIn::OpenUrlOnPlatform(url);
}

bool GoogleSignInUrlOpener::HasPrefix(const std::string& url, const std::string& prefix)
{
    if (!StartsWith(url, prefix))
        return false;
    IWebViewService* webViews = WebViews();
    GoogleAuthenticationService* authentication = Authentication();
    if (webViews == nullptr || authentication == nullptr)
        return false;
    Kits::RootViewController* root = Kits::RootViewController::Get();
    if (root == nullptr)
        return false;
    authentication->DisableTimeout();
    // Only one session of the name exists: a second page while one is shown is not shown.
    IWebViewSession* session = webViews->CreateSession(c_sessionName, 2, 1000);
    if (session == nullptr)
        return false;
    m_session = session;
    m_session->AddURLLoadingCallback(IWebViewSession::URLCallback(this, &GoogleSignInUrlOpener::UrlChanged));
    m_session->AddURLLoadedCallback(IWebViewSession::URLCallback(this, &GoogleSignInUrlOpener::PageLoaded));
    float width = 0.0f;
    float height = 0.0f;
    webViews->GetViewSize(width, height);
    m_session->SetSize(0.9f * width, 0.9f * height);
    m_session->SetPosition(0.05f * width, 0.05f * height);
    m_session->SetBackgroundColour(123, 123, 123, 180);
    m_session->SetVerticalScrollEnabled(true);
    m_session->SetHorizontalScrollEnabled(true);
    m_session->LoadURL(url.c_str());
    m_session->Enable();

    m_retiredButton.reset();
    m_closeButton = std::make_unique<Kits::Button>();
    m_closeButton->SetImageNamed(c_closeImage);
    m_closeButton->SetBackgroundColor(0.0f, 0.0f, 0.0f, 0.0f);
    m_closeButton->SetOpaque(false);
    m_closeButton->SetFrame(Kits::Rect{0.95f * width - 16.0f, 0.05f * height - 16.0f, 32.0f, 32.0f});
    m_closeButton->SetHidden(false);
    m_closeButton->SetAction(Delegate0<void>(this, &GoogleSignInUrlOpener::CloseButtonPressed));
    root->GetView().AddSubview(m_closeButton.get());
    m_closeButton->BringToFront();
    return true;
}

void GoogleSignInUrlOpener::UrlChanged(IWebViewSession* session, const char* url)
{
    if (url == nullptr)
        return;
    GoogleSignInSwitch settings;
    ReadGoogleSignInSwitch(RemoteSwitch(), m_defaultHijackPrefix, settings);
    const std::string lowered = Lower(url);
    const std::string bundle = GetBuildBundleIdentifier();
    for (const std::string& suffix : settings.finishUrls)
    {
        // Schemes go in any letter case.
        if (StartsWith(lowered, Lower(bundle + suffix)))
        {
            Kits::SignIn::Client::Shared().HandleURL(url, c_sourceApplication);
            CloseAndDestroyWebview(session, false);
            return;
        }
    }
}

void GoogleSignInUrlOpener::PageLoaded(IWebViewSession* session, const char*)
{
    // The page stands on screen only once loaded, over what was shown before it: the button comes
    // back on top, or the page would take the touches on its corner.
    if (session == m_session && m_closeButton)
        m_closeButton->BringToFront();
}

void GoogleSignInUrlOpener::CloseAndDestroyWebview(IWebViewSession* session, bool cancelled)
{
    IWebViewService* webViews = WebViews();
    GoogleAuthenticationService* authentication = Authentication();
    if (webViews == nullptr || authentication == nullptr)
        return;
    authentication->EnableTimeout();
    if (cancelled)
        authentication->CancelLogin();
    // Destroyed from inside its own loading callback, the session is freed when that returns.
    if (session != nullptr)
        webViews->DestroySession(session);
    if (session == m_session)
        m_session = nullptr;
    // The button may be the one being pressed: it is kept, off screen, until the next page or
    // the opener goes.
    if (m_closeButton)
    {
        m_closeButton->RemoveFromSuperview();
        m_retiredButton = std::move(m_closeButton);
    }
}

void GoogleSignInUrlOpener::CloseButtonPressed()
{
    CloseAndDestroyWebview(m_session, true);
}
} // namespace Plinth
