#pragma once

// The application's URL opening during a Google sign-in. A remote switch ("gpAuthHack") can keep
// the consent page inside the game: the opener refuses some URLs, shows the consent page in a
// web-view session with a close button of its own, watches what that session is about to load for
// the redirect back to the application, and hands that redirect to the sign-in client as if the
// application had been opened with it. While the page is shown the sign-in's time-out is held.
// Main thread only.

#include "engine/platform/kits/views/view.h"
#include "engine/services/service_interfaces.h"

#include <memory>
#include <string>
#include <vector>

namespace Json
{
class Value;
}

namespace Plinth
{
// The remote switch as read; absent, non-array and empty members take their defaults.
struct GoogleSignInSwitch
{
    bool on = false;
    // Prefixes never opened.
    std::vector<std::string> rejectUrls;
    // Prefixes shown inside the game.
    std::vector<std::string> hijackUrls;
    // Suffixes that, after the bundle identifier, mark the redirect back.
    std::vector<std::string> finishUrls;
};

// "on" counts only as the boolean true; items that are not texts are skipped. A null value gives
// the defaults, switched off.
void ReadGoogleSignInSwitch(const Json::Value* value, const std::string& defaultHijackPrefix,
                            GoogleSignInSwitch& out);

class GoogleSignInUrlOpener
{
public:
    static constexpr const char* c_sessionName = "google+Auth";
    static constexpr const char* c_closeImage = "btnClose32.png";

    // The default consent-page prefix is "<accountsBaseUrl>/o/oauth2/auth".
    explicit GoogleSignInUrlOpener(const std::string& accountsBaseUrl);
    // Closes a page still shown, as the close button would not: without cancelling.
    ~GoogleSignInUrlOpener();
    GoogleSignInUrlOpener(const GoogleSignInUrlOpener&) = delete;
    GoogleSignInUrlOpener& operator=(const GoogleSignInUrlOpener&) = delete;

    // What the sign-in client's URL opening does: true when the platform opened the URL; false for
    // one refused or shown inside the game.
    bool OpenURL(const char* url);
    // The close button's action: the sign-in ends "user cancelled".
    void CloseButtonPressed();

    // True when the URL starts with the prefix and is now shown in the sign-in web view.
    bool HasPrefix(const std::string& url, const std::string& prefix);
    // The session's URL-loading callback.
    void UrlChanged(IWebViewSession* session, const char* url);
    // The session's URL-loaded callback: keeps the close button over the page.
    void PageLoaded(IWebViewSession* session, const char* url);
    void CloseAndDestroyWebview(IWebViewSession* session, bool cancelled);

    IWebViewSession* GetSession() const { return m_session; }
    Kits::Button* GetCloseButton() const { return m_closeButton.get(); }
    const std::string& GetDefaultHijackPrefix() const { return m_defaultHijackPrefix; }

private:
    std::string m_defaultHijackPrefix;
    IWebViewSession* m_session = nullptr;
    std::unique_ptr<Kits::Button> m_closeButton;
    std::unique_ptr<Kits::Button> m_retiredButton;
};
} // namespace Plinth
