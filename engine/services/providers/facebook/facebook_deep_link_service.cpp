/*
 * Takes the request ids out of a URL the game was opened with and sends them on for the default
 * user. HandleDeepLinkURL calls ParseURL, then picks the link's own token or the Facebook client's
 * and goes to ProcessCachedRequests. With neither token it opens the log-in page, and
 * AEUIDismissed picks the work up again later. m_cachedRequestIds carries the ids across that gap,
 * and sending does not empty it.
 */
#include "engine/services/providers/facebook/facebook_deep_link_service.h"

#include "engine/platform/app_events.h"
#include "engine/platform/http_url.h"
#include "engine/services/providers/facebook/facebook.h"
#include "engine/services/service_manager.h"
#include "engine/services/user.h"
#include "online/adapters/aerie/aerie_authentication_service.h"
#include "online/client/user/user.h"

#include <algorithm>

namespace Plinth
{
namespace
{
constexpr const char* c_trigger = "facebookRequest";

// Takes out one equal entry, so a callback added twice needs two removals. An unknown one is
// ignored.
template <typename List, typename Item>
void RemoveFirst(List& list, const Item& item)
{
    const auto found = std::find(list.begin(), list.end(), item);
    if (found != list.end())
        list.erase(found);
}
} // namespace

FacebookDeepLinkService* FacebookDeepLinkService::s_instance = nullptr;

FacebookDeepLinkService::FacebookDeepLinkService(Facebook* facebook) : m_facebook(facebook)
{
    HandleOpenURL::RegisterCallback(Delegate1<void, const char*>(this, &FacebookDeepLinkService::HandleDeepLinkURL));
    // The newest service takes the pointer over. The destructor clears it only if it still points
    // to itself, so an older service that goes later does not wipe out a newer one.
    s_instance = this;
}

FacebookDeepLinkService::~FacebookDeepLinkService()
{
    HandleOpenURL::UnregisterCallback(
        Delegate1<void, const char*>(this, &FacebookDeepLinkService::HandleDeepLinkURL));
    if (s_instance == this)
        s_instance = nullptr;
}

const AsciiString& FacebookDeepLinkService::GetProviderName() const
{
    static const AsciiString s_name("Provider_Facebook");
    return s_name;
}

void FacebookDeepLinkService::AddDeepLinkActionCallback(const Delegate<void(DeepLinkOptions)>& callback)
{
    m_actionCallbacks.push_back(callback);
}

void FacebookDeepLinkService::RemoveDeepLinkActionCallback(const Delegate<void(DeepLinkOptions)>& callback)
{
    RemoveFirst(m_actionCallbacks, callback);
}

void FacebookDeepLinkService::AddDeepLinkArrayCallbackType(
    const Delegate<void(DeepLinkOptions**, unsigned int)>& callback)
{
    m_arrayCallbacks.push_back(callback);
}

void FacebookDeepLinkService::RemoveDeepLinkArrayCallbackType(
    const Delegate<void(DeepLinkOptions**, unsigned int)>& callback)
{
    RemoveFirst(m_arrayCallbacks, callback);
}

void FacebookDeepLinkService::AddDeepLinkAsynchronousProcessingCallbackType(const Delegate<void(const char*)>& callback)
{
    m_asynchronousCallbacks.push_back(callback);
}

void FacebookDeepLinkService::RemoveDeepLinkAsynchronousProcessingCallbackType(
    const Delegate<void(const char*)>& callback)
{
    RemoveFirst(m_asynchronousCallbacks, callback);
}

bool FacebookDeepLinkService::ParseURL(const char* url, std::string& token)
{
    std::string text;
    // The whole URL is decoded first and each value once more below, so a value that was escaped
    // twice comes out plain: T%2541x becomes T%41x here and TAx after the second pass.
    Url::Decode(url != nullptr ? url : "", text);
    const size_t ids = text.find("request_ids");
    if (ids == std::string::npos || text.find("notif") == std::string::npos)
        return false;
    // Cleared only once the URL is known to be a request notification. An empty id list then
    // returns false with the old ids already gone.
    m_cachedRequestIds.clear();
    const size_t tokenAt = text.find("access_token");
    if (tokenAt != std::string::npos)
    {
        // Skips the 12 letters of the name and the equals sign. The clamp matters when the URL
        // ends right after the name, since substr throws on a start past the end. Without the name
        // the caller's token is left alone.
        const size_t from = std::min(tokenAt + 13, text.size());
        Url::Decode(text.substr(from).c_str(), token);
        token = token.substr(0, token.find('&'));
    }
    const size_t from = std::min(ids + 12, text.size());
    const size_t end = text.find('&', from);
    std::string list;
    Url::Decode(text.substr(from, end == std::string::npos ? std::string::npos : end - from).c_str(), list);
    size_t start = 0;
    // For "a,,b" the pieces start at 0, 2 and 3 and give "a", an empty id and "b". For "a," the
    // next start is 2, the list's size, and the loop ends with "a" alone.
    while (start < list.size())
    {
        const size_t comma = list.find(',', start);
        const size_t stop = comma == std::string::npos ? list.size() : comma;
        m_cachedRequestIds.push_back(list.substr(start, stop - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
        // An empty piece between two commas is an id; an empty last piece is not.
        if (start == list.size())
            break;
    }
    return !m_cachedRequestIds.empty();
}

void FacebookDeepLinkService::HandleDeepLinkURL(const char* url)
{
    if (m_facebook == nullptr)
        return;
    std::string token;
    // Parsing comes first, so the ids are kept even when there is no default user to send them
    // for.
    if (!ParseURL(url, token) || ServiceManager::GetDefaultUser() == nullptr)
        return;
    if (token.empty())
    {
        // HasToken also fetches the session's token into the client when it holds none, so it has
        // to run before GetToken.
        if (!m_facebook->HasToken())
        {
            ShowAEUISocialLogin();
            return;
        }
        token = m_facebook->GetToken();
    }
    ProcessCachedRequests(token.c_str());
}

void FacebookDeepLinkService::ProcessCachedRequests(const char* token)
{
    if (m_facebook == nullptr || m_cachedRequestIds.empty())
        return;
    Aerie::User* online = BaseAerieAuthenticationService::GetAerieUser(ServiceManager::GetDefaultUser());
    if (online == nullptr)
        return;
    // These pointers look into m_cachedRequestIds, which must not change until the call below
    // returns.
    std::vector<const char*> ids;
    ids.reserve(m_cachedRequestIds.size());
    for (const std::string& id : m_cachedRequestIds)
        ids.push_back(id.c_str());
    online->ProcessNotifications("facebook", token != nullptr ? token : "", ids.data(),
                                 static_cast<uint32_t>(ids.size()));
}

void FacebookDeepLinkService::ShowAEUISocialLogin()
{
    IDashboardService* dashboard =
        ServiceManager::GetInstance()->GetService<IDashboardService>("Provider_AerieWebview");
    // Without a dashboard or a context nothing is sent, and the ids wait for a later call.
    if (dashboard == nullptr)
        return;
    // The dashboard keeps the context until the page is gone, past its dismiss delegate.
    IDashboardLaunchContext* context = dashboard->CreateLaunchContext("social-log-in");
    if (context == nullptr)
        return;
    // The mark that lets AEUIDismissed tell its own page from other log-in pages.
    context->SetValue("trigger", c_trigger);
    context->SetDelegate("dismiss",
                         IDashboardLaunchContext::Callback(this, &FacebookDeepLinkService::AEUIDismissed));
    dashboard->Launch(context);
}

void FacebookDeepLinkService::AEUIDismissed(IDashboardLaunchContext* context)
{
    if (context == nullptr || m_facebook == nullptr)
        return;
    const char* trigger = context->GetStringValue("trigger");
    // A page closed without signing in leaves no token, so nothing is sent and the ids stay.
    if (trigger == nullptr || std::string(trigger) != c_trigger || !m_facebook->HasToken())
        return;
    ProcessCachedRequests(m_facebook->GetToken());
}
} // namespace Plinth
