/*
 * Runs the game's side of an OAuth sign-in. Authenticate builds the consent page's URL around a
 * fresh state and sends it through the URL opener; the redirect comes back through HandleURL,
 * which matches it against that state and passes it to the sandbox for the trade. Finish then ends
 * the sign-in and calls the game's handler. The state is the link between these steps: it is set
 * before the page opens and used up by the first redirect that matches.
 */
#include "engine/platform/kits/signin/sign_in.h"

#include "engine/platform/http_url.h"
#include "engine/platform/kits/signin/signin_sandbox.h"
#include "engine/platform/platform_log.h"

#include <cctype>
#include <cstring>
#include <random>

namespace Plinth
{
namespace Kits
{
namespace SignIn
{
namespace
{
UrlOpener s_opener;

// The casts matter: tolower is undefined for a negative char, which a byte above 127 can be.
bool SameLetters(char a, char b)
{
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// Unguessable, so a page that did not see the request cannot answer it.
std::string NewState()
{
    std::random_device device;
    static const char c_hex[] = "0123456789abcdef";
    std::string state;
    // Four draws of 32 bits give eight hex digits each, 32 characters in all. The lowest four bits
    // go first, so a draw of 0x1A adds "a1000000".
    for (int i = 0; i < 4; ++i)
    {
        uint32_t bits = device();
        for (int j = 0; j < 8; ++j, bits >>= 4)
            state.push_back(c_hex[bits & 0xF]);
    }
    return state;
}

std::string Encoded(const std::string& text)
{
    std::string out;
    Url::Encode(text.c_str(), out, true, false);
    return out;
}
} // namespace

// `out` is left alone when the URL is refused and emptied before the query is read, so no earlier
// value survives a success.
bool ReadCallbackUrl(const char* url, const std::string& redirectUri, CallbackUrl& out)
{
    if (url == nullptr || redirectUri.empty())
        return false;
    const size_t length = std::strlen(url);
    if (length < redirectUri.size())
        return false;
    for (size_t i = 0; i < redirectUri.size(); ++i)
        if (!SameLetters(url[i], redirectUri[i]))
            return false;
    const char* rest = url + redirectUri.size();
    // A longer path must not pass as the redirect: for "app:/cb", both "app:/cbx" and
    // "app:/cb#code=a" stop here.
    if (*rest != '\0' && *rest != '?')
        return false;
    out = CallbackUrl();
    if (*rest == '\0')
        return true;
    const std::string query(rest + 1);
    size_t begin = 0;
    // For "code&state=&code=second" the passes see "code" (no value), "state=" and "code=second":
    // a later duplicate overwrites the earlier one. After the last pair `begin` becomes size + 1,
    // which ends the loop; an empty query gets one harmless pass.
    while (begin <= query.size())
    {
        size_t end = query.find('&', begin);
        if (end == std::string::npos)
            end = query.size();
        const std::string pair = query.substr(begin, end - begin);
        const size_t equals = pair.find('=');
        const std::string key = pair.substr(0, equals);
        std::string value;
        // Decoding comes after the split, so an escaped "&" or "=" stays part of its value.
        if (equals != std::string::npos)
            Url::Decode(pair.substr(equals + 1).c_str(), value);
        if (key == "code")
            out.code = value;
        else if (key == "state")
            out.state = value;
        else if (key == "error")
            out.error = value;
        begin = end + 1;
    }
    return true;
}

void SetApplicationUrlOpener(UrlOpener opener)
{
    s_opener = std::move(opener);
}

bool OpenApplicationUrl(const char* url)
{
    if (s_opener)
    {
        // The opener may replace itself while it runs.
        const UrlOpener opener = s_opener;
        return opener(url);
    }
    return OpenUrlOnPlatform(url);
}

bool OpenUrlOnPlatform(const char* url)
{
    return SignInSandbox::Get().OpenInBrowser(url);
}

Client& Client::Shared()
{
    static Client s_client;
    return s_client;
}

void Client::ResetForTesting()
{
    // Assigns over the one instance, so references taken from Shared stay valid.
    Shared() = Client();
}

std::string Client::RedirectUri() const
{
    return m_settings.bundleIdentifier + ":/oauth2callback";
}

void Client::Authenticate()
{
    m_signingIn = true;
    m_state = NewState();
    m_lastUrl.clear();
    std::string scopes;
    // Scopes are joined by single spaces: {"a", "b"} becomes "a b", escaped as one value below.
    for (const std::string& scope : m_settings.scopes)
        scopes += (scopes.empty() ? "" : " ") + scope;
    const std::string url = m_settings.accountsBaseUrl + "/o/oauth2/auth?response_type=code&client_id=" +
                            Encoded(m_settings.clientId) + "&redirect_uri=" + Encoded(RedirectUri()) +
                            "&scope=" + Encoded(scopes) + "&state=" + m_state;
    if (!OpenApplicationUrl(url.c_str()))
        PlatformLog("Sign-in: the consent page could not be opened");
}

void Client::SignOut()
{
    m_signingIn = false;
    m_state.clear();
    m_userId.clear();
    SignInSandbox::Get().ClearTokens();
}

bool Client::HandleURL(const char* url, const char* /*sourceApplication*/)
{
    if (url != nullptr)
        m_lastUrl = url;
    CallbackUrl callback;
    if (!ReadCallbackUrl(url, RedirectUri(), callback))
        return false;
    // Any application can open the game with this scheme: only the answer to our own request counts.
    if (!m_signingIn || m_state.empty() || callback.state != m_state)
    {
        PlatformLog("Sign-in: a redirect that answers no sign-in of ours was ignored");
        return false;
    }
    // Used up before the trade starts, so the same redirect arriving again is refused.
    m_state.clear();
    SignInSandbox::Get().Exchange(callback);
    return true;
}

void Client::Finish(const Authentication* authentication, const Error* error, const std::string& userId)
{
    // The sign-in is closed before the handler runs, so a handler that calls Authenticate again
    // keeps its new state.
    m_signingIn = false;
    m_state.clear();
    if (authentication != nullptr)
        m_userId = userId;
    if (m_finished)
    {
        // A copy, because the handler may set another one while it runs.
        const FinishedHandler handler = m_finished;
        handler(authentication, error);
    }
}

void Client::ReadInstallDeepLink()
{
    if (m_installLinkRead)
        return;
    m_installLinkRead = true;
    SignInSandbox::Get().ReadInstallDeepLink();
}

void Client::ReportDeepLink(const DeepLink& link)
{
    if (m_deepLink)
    {
        const DeepLinkHandler handler = m_deepLink;
        handler(link);
    }
}
} // namespace SignIn
} // namespace Kits
} // namespace Plinth
