#pragma once

// The social kit on a machine without the social network's application: a sign-in leaves the game
// as the switch to that application would (the game resigns, and becomes active again once the
// player has answered), and the player is asked in a dialog (Log In / Cancel). The run's answers
// (--platform-sandbox, member "social") decide what the session then reports, the user it names
// and how the dialogs end. The token is cached in the key store and restored at launch.
// Main thread only.

#include <json/value.h>

#include <cstdint>
#include <string>

namespace Plinth
{
namespace Kits
{
namespace Social
{
struct SocialAnswers
{
    // "success", "cancel" (closed after a failed login), "cancel-error" (an error with a
    // cancellation reason), "server", "throttle", "error", "nil-token-data", "nil-token", "closed",
    // "expired" (the expiration in the past) or "no-report" (the session never reports).
    std::string login = "success";
    // When not empty, the error asks that the player be shown this text.
    std::string notifyUser;
    std::string token = "sandbox-token";
    std::string userId = "100001";
    std::string name = "Sandbox Player";
    int64_t expiresInSeconds = 5184000;
    // "ask", "confirm" or "cancel": how a feed or requests dialog ends before it is sent.
    std::string dialog = "ask";
};

// The answers in the member; wrong types and unknown words are logged and give the defaults.
SocialAnswers ReadSocialAnswers(const Json::Value& member);

// The cached token: false for anything but the cache's own shape.
bool ParseTokenCache(const std::string& text, std::string& token, int64_t& expirationDate);
std::string WriteTokenCache(const std::string& token, int64_t expirationDate);

class SocialSandbox
{
public:
    static SocialSandbox& Get();

    // The run's answers are read at first use unless set here.
    void SetAnswers(const SocialAnswers& answers);
    const SocialAnswers& GetAnswers();

    // Where the graph and the dialogs are fetched: the provider's configuration sets them.
    void SetGraphBaseUrl(const std::string& url) { m_graphBaseUrl = url; }
    const std::string& GetGraphBaseUrl() const { return m_graphBaseUrl; }
    void SetDialogBaseUrl(const std::string& url) { m_dialogBaseUrl = url; }
    const std::string& GetDialogBaseUrl() const { return m_dialogBaseUrl; }
    // The limit of each fetch, in seconds.
    void SetRequestTimeout(int seconds) { m_requestTimeout = seconds; }
    int GetRequestTimeout() const { return m_requestTimeout; }

    // The session's sign-in with the login interface: the switch away, the dialog, the report.
    void BeginLogin();
    // The token cache in the key store.
    bool LoadCache(std::string& token, int64_t& expirationDate) const;
    void SaveCache(const std::string& token, int64_t expirationDate) const;
    void ClearCache() const;

    // Forgets the answers and drops answers still waiting. For tests.
    void Reset();

private:
    struct DialogAnswer;

    SocialSandbox() = default;
    void Settle(bool logIn);

    bool m_answersSet = false;
    SocialAnswers m_answers;
    std::string m_graphBaseUrl = "https://graph.facebook.com";
    std::string m_dialogBaseUrl = "https://m.facebook.com";
    int m_requestTimeout = 30;
    // Raised by Reset, so answers given before it find nothing.
    uint64_t m_generation = 0;
};
} // namespace Social
} // namespace Kits
} // namespace Plinth
