/*
 * Signs the player in through the kit's shared client and reports how it ended. Login opens a
 * sign-in; the client's answer, a return to the game without a URL, or the count kept by Update
 * closes it, and all of them meet in CallCallback, which lets the first one through. The delegate
 * stores a successful answer before that call, and CallCallback copies it into the Google object
 * before the listeners hear of it. Update has to be called regularly, since it drives both the
 * count and the HTTP client that fetches the display name.
 */
#include "engine/services/providers/google/google.h"

#include "engine/platform/app_events.h"
#include "engine/platform/http_client.h"
#include "engine/platform/http_request.h"
#include "engine/platform/kits/signin/sign_in.h"
#include "engine/platform/platform_log.h"
#include "engine/services/service_manager.h"

#include <json/reader.h>
#include <json/value.h>

#include <cinttypes>
#include <cstdio>
#include <exception>
#include <memory>

namespace Plinth
{
GoogleDelegate* g_googleDelegate = nullptr;

// The shared client keeps a handler that captures this object, so the destructor has to take it
// back. The settings go in before the handler, and a null client id becomes an empty one.
GoogleDelegate::GoogleDelegate(Google* google, const char* clientId, const GoogleEndpoints& endpoints)
    : m_google(google)
{
    Kits::SignIn::Settings settings;
    settings.clientId = clientId != nullptr ? clientId : "";
    settings.scopes = {endpoints.apiBaseUrl + "/auth/plus.login"};
    settings.accountsBaseUrl = endpoints.accountsBaseUrl;
    settings.bundleIdentifier = endpoints.bundleIdentifier;
    settings.fetchUserId = true;
    settings.attemptSSO = true;
    Kits::SignIn::Client& client = Kits::SignIn::Client::Shared();
    client.SetSettings(settings);
    client.SetFinishedHandler(
        [this](const Kits::SignIn::Authentication* authentication, const Kits::SignIn::Error* error) {
            Finished(authentication, error);
        });
}

// The client is shared and lives on, so both handlers are emptied here; a late answer would
// otherwise call into a deleted delegate.
GoogleDelegate::~GoogleDelegate()
{
    Kits::SignIn::Client& client = Kits::SignIn::Client::Shared();
    client.SetFinishedHandler(nullptr);
    client.SetDeepLinkHandler(nullptr);
}

// The tests run from the surest sign to the weakest text. A consent cancellation returns at once;
// "access_denied" in the last URL then overrides whatever the description says. With "The
// operation couldn't be completed" and no such URL the result is "user maybe cancelled:" followed
// by the description. An empty description comes back empty, which Finished replaces with "error".
std::string GoogleDelegate::MessageForError(const std::string& description, const std::string& lastOpenedUrl)
{
    if (description.find("Consent view was cancelled by the user") != std::string::npos)
        return "user cancelled";
    std::string message = description;
    if (description.find("The operation couldn't be completed") != std::string::npos)
        message = "user maybe cancelled:" + description;
    if (lastOpenedUrl.find("access_denied") != std::string::npos)
        message = "user cancelled";
    return message;
}

void GoogleDelegate::Finished(const Kits::SignIn::Authentication* authentication, const Kits::SignIn::Error* error)
{
    // Stays empty on success, which becomes the null message CallCallback takes as success. The
    // values below must be stored before that call, because it reads them back through the
    // getters. If both arguments are set, the error wins and nothing is stored.
    std::string message;
    if (error != nullptr)
        // The opened-URL hand-over forgets a URL once delivered: the client keeps the one it was given.
        message = MessageForError(error->description, Kits::SignIn::Client::Shared().LastHandledUrl());
    else if (authentication != nullptr)
    {
        m_code = authentication->authorizationCode;
        m_accessToken = authentication->accessToken;
        m_refreshToken = authentication->refreshToken;
        m_expiresIn = authentication->expiresIn;
        m_googleId = Kits::SignIn::Client::Shared().UserId();
    }
    else
        message = "no result";
    // A failure whose text says nothing is still a failure.
    if (error != nullptr && message.empty())
        message = "error";
    m_google->CallCallback(message.empty() ? nullptr : message.c_str());
}

void GoogleDelegate::ReceivedDeepLink(const Kits::SignIn::DeepLink& link)
{
    m_google->DeliverDeepLink(link.deepLinkId.c_str());
}

Google::Google(const char* clientId, const GoogleEndpoints& endpoints)
    : m_clientId(clientId != nullptr ? clientId : ""), m_httpClient(HttpClient::CreateInstance()),
      m_endpoints(endpoints)
{
    // Both registrations are undone in the destructor with an equal delegate, made of the same
    // object and method.
    HandleOpenURL::RegisterCallback(Delegate1<void, const char*>(this, &Google::AppLaunchedFromUrl));
    AppEvents::GetInstance()->OnBecomeActive.Add(Delegate0<void>(this, &Google::BecameActive));
    g_googleDelegate = new GoogleDelegate(this, m_clientId.c_str(), m_endpoints);
}

Google::~Google()
{
    // The opened-URL hand-over and the application's events outlive this object.
    HandleOpenURL::UnregisterCallback(Delegate1<void, const char*>(this, &Google::AppLaunchedFromUrl));
    AppEvents::GetInstance()->OnBecomeActive.Remove(Delegate0<void>(this, &Google::BecameActive));
    // Deleting the delegate also empties the client's handlers. The pointer is then cleared, as
    // CallCallback and the deep-link handler test it before use.
    delete g_googleDelegate;
    g_googleDelegate = nullptr;
    if (m_httpClient)
        m_httpClient->Destroy();
}

void Google::Login(unsigned int& requestId)
{
    // The id and the whole waiting state are set before Authenticate, so an answer that came
    // within that call would already find a sign-in in progress. The first id handed out is 1.
    requestId = ++m_loginRequestId;
    m_timeoutSeconds = 0.0f;
    m_loginInProgress = true;
    m_urlReceived = false;
    m_accessToken.clear();
    m_authCode.clear();
    m_googleId.clear();
    Kits::SignIn::Client::Shared().Authenticate();
}

void Google::AppLaunchedFromUrl(const char* url)
{
    if (url == nullptr)
        return;
    // Marked before the client sees the URL: BecameActive reads this to tell a return with a
    // redirect from a plain return. Any URL counts, whatever it is for.
    m_urlReceived = true;
    Kits::SignIn::Client::Shared().HandleURL(url, HandleOpenURL::s_sourceApp.c_str());
}

void Google::BecameActive()
{
    if (!m_loginInProgress)
        return;
    // Back without the redirect: the player left the consent page.
    if (!m_urlReceived)
    {
        CallCallback("user cancelled");
        return;
    }
    // The redirect has arrived, so the client gets the full time again to turn it into an answer.
    m_timeoutSeconds = 0.0f;
}

void Google::Update()
{
    // A negative count means that no sign-in is waiting. In steps of 0.5 seconds the 30th reaches
    // 15.0, which is not yet over the limit, and the 31st times out. While the count is held it
    // keeps its value and goes on from there later.
    if (m_timeoutSeconds >= 0.0f)
    {
        if (m_timeoutEnabled)
            m_timeoutSeconds += ServiceManager::GetInstance()->GetDeltaTime();
        if (m_timeoutSeconds > c_timeoutSeconds)
            CallCallback("timeout");
    }
    m_httpClient->Update();
}

void Google::CallCallback(const char* message)
{
    // The state is closed before the listeners run, so a listener may start a new Login from its
    // callback without this finish wiping it.
    const bool inProgress = m_loginInProgress;
    m_timeoutSeconds = -1.0f;
    m_loginInProgress = false;
    // A sign-in finishes once: the client's answer after a time-out or a cancel tells no one again.
    if (!inProgress)
    {
        PlatformLog((std::string("Google: a sign-in finish with no sign-in waiting is dropped (") +
                     (message != nullptr ? message : "success") + ")")
                        .c_str());
        return;
    }
    // Only a success hands over values: a failure must not bring back an earlier token or a spent code.
    if (message == nullptr && g_googleDelegate != nullptr)
    {
        // A value the delegate does not hold leaves the member as it was. On a failure the token,
        // code and id stay empty, as Login left them.
        if (g_googleDelegate->getAuthCode())
            m_authCode = *g_googleDelegate->getAuthCode();
        if (g_googleDelegate->getAccessToken())
            m_accessToken = *g_googleDelegate->getAccessToken();
        if (g_googleDelegate->getRefreshToken())
            m_refreshToken = *g_googleDelegate->getRefreshToken();
        if (g_googleDelegate->getExpiresIn())
        {
            // The longest 64-bit value has 20 characters with its sign, so 24 leaves room for the
            // terminator.
            char text[24];
            std::snprintf(text, sizeof text, "%" PRId64, *g_googleDelegate->getExpiresIn());
            m_expiresIn = text;
        }
        if (g_googleDelegate->getGoogleId())
            m_googleId = *g_googleDelegate->getGoogleId();
    }
    m_loginFinishedEvent.Dispatch(m_loginRequestId, message);
}

void Google::ClearCache()
{
    Kits::SignIn::Client::Shared().SignOut();
    m_accessToken.clear();
}

// The reply fills the display name; the user id comes from the sign-in and is not touched here.
// The header, limit and callback must be on the request before it begins.
void Google::RequestUserId()
{
    const std::string url = m_endpoints.apiBaseUrl + "/plus/v1/people/me?fields=displayName";
    HttpRequest request(url.c_str(), Network::HttpRequestType::Get);
    // The token travels in the header, never in the URL, where logs and caches would keep it.
    const std::string authorization = "Authorization: Bearer " + m_accessToken;
    request.AddHeader(authorization.c_str());
    request.SetRequestTimeout(m_requestTimeoutSeconds);
    request.SetResponseCallback(HttpRequest::ResponseCallback(this, &Google::DownloadUserIdResponse));
    m_httpClient->BeginRequest(request);
}

std::string Google::ReadDisplayName(const std::string& body)
{
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    builder["collectComments"] = false;
    // A reply nested deeper than any real one is refused rather than recursed into.
    builder["stackLimit"] = 64;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    // The reader throws on nesting beyond its limit, which counts as no reply.
    try
    {
        if (!reader->parse(body.data(), body.data() + body.size(), &root, &errors) || !root.isObject())
            return std::string();
    }
    catch (const std::exception&)
    {
        return std::string();
    }
    // Looking up a missing member yields a null value, which is no string and gives an empty name.
    // The string test also keeps a number such as 5 from being turned into the name "5". The
    // lookup by name needs an object, hence the check above.
    const Json::Value& name = root["displayName"];
    return name.isString() ? name.asString() : std::string();
}

void Google::DownloadUserIdResponse(HttpRequest* /*request*/, HttpResponse* response)
{
    if (response == nullptr)
    {
        m_userIdEvent.Dispatch("response is NULL");
        return;
    }
    std::string body;
    response->GetResponseAsString(body);
    // Stored before the event, so a listener can read the new name at once. The body is read
    // whatever the response code, and one without a readable name empties the stored name; a null
    // response leaves it alone.
    m_displayName = ReadDisplayName(body);
    m_userIdEvent.Dispatch(response->GetResponseCode() == 200 ? nullptr : "response code not 200");
}

void Google::SetupGPPDeepLink(const Delegate1<void, const char*>& callback)
{
    // The receiver is stored and the handler set before the installation's link is asked for, so
    // an immediate answer has somewhere to go. The handler captures nothing and goes through the
    // global pointer, which is null once the Google object is gone.
    m_deepLinkCallback = callback;
    Kits::SignIn::Client& client = Kits::SignIn::Client::Shared();
    client.SetDeepLinkHandler([](const Kits::SignIn::DeepLink& link) {
        if (g_googleDelegate != nullptr)
            g_googleDelegate->ReceivedDeepLink(link);
    });
    client.ReadInstallDeepLink();
}

// With no receiver set the id is dropped, not kept for a later one.
void Google::DeliverDeepLink(const char* deepLinkId)
{
    if (!m_deepLinkCallback.IsEmpty())
        m_deepLinkCallback(deepLinkId);
}
} // namespace Plinth
