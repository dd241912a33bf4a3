/*
 * Fetches the current user and runs the feed and request dialogs over one shared HTTP client.
 * PresentDialog builds the URL, then sends it, dismisses it or parks it under a serial until a
 * button press. Requests go through Graph::Begin, which keeps a Fetch per request and posts
 * updates to MainQueue while the client has work. The response returns through Fetch::OnResponse
 * and Graph::Finished to the lambda given to Begin, which calls the user's handler.
 */
#include "engine/platform/kits/social/graph.h"

#include "engine/core/delegate.h"
#include "engine/platform/dialog.h"
#include "engine/platform/http_client.h"
#include "engine/platform/http_request.h"
#include "engine/platform/http_url.h"
#include "engine/platform/kits/sandbox/main_queue.h"
#include "engine/platform/kits/sandbox/sandbox_answers.h"
#include "engine/platform/kits/social/social_sandbox.h"

#include <json/value.h>

#include <cstdint>
#include <map>
#include <memory>

namespace Plinth
{
namespace Kits
{
namespace Social
{
namespace
{
constexpr const char* c_successUrl = "fbconnect://success";

// A missing member and one that is not a string both give an empty text, so a numeric "id" is not
// converted.
std::string MemberText(const Json::Value& root, const char* key)
{
    const Json::Value& value = root[key];
    return value.isString() ? value.asString() : std::string();
}

// One fetch in flight: what its response completes.
struct Fetch
{
    uint64_t serial = 0;
    std::function<void(HttpResponse* response)> done;
    void OnResponse(HttpRequest* request, HttpResponse* response);
};

// The kit's HTTP client, updated on every pump while anything is in flight.
class Graph
{
public:
    static Graph& Get()
    {
        static Graph s_graph;
        return s_graph;
    }

    void Begin(HttpRequest& request, std::function<void(HttpResponse*)> done)
    {
        if (!m_client)
            m_client.reset(HttpClient::CreateInstance());
        const uint64_t serial = ++m_nextSerial;
        // The map holds pointers so that a Fetch keeps its address while other entries come and
        // go: the response callback is bound to that address.
        std::unique_ptr<Fetch>& fetch = m_fetches[serial];
        fetch = std::make_unique<Fetch>();
        fetch->serial = serial;
        fetch->done = std::move(done);
        request.SetResponseCallback(HttpRequest::ResponseCallback(fetch.get(), &Fetch::OnResponse));
        m_client->BeginRequest(request);
        Schedule();
    }

    void Finished(uint64_t serial, HttpResponse* response)
    {
        const auto found = m_fetches.find(serial);
        if (found == m_fetches.end())
            return;
        // The completion may start the next fetch: take it out first.
        std::unique_ptr<Fetch> fetch = std::move(found->second);
        m_fetches.erase(found);
        if (fetch->done)
            fetch->done(response);
    }

    // Fetches in flight are dropped without calling their completions. The raised generation stops
    // an update already posted, and clearing m_scheduled lets the next Begin post a new one.
    void Reset()
    {
        if (m_client)
            m_client->Destroy();
        m_client.reset();
        m_fetches.clear();
        m_scheduled = false;
        ++m_generation;
    }

private:
    void Schedule()
    {
        if (m_scheduled)
            return;
        m_scheduled = true;
        const uint64_t generation = m_generation;
        MainQueue::Get().Post([generation] {
            Graph& graph = Get();
            if (generation != graph.m_generation)
                return;
            // Cleared before Update, so that a completion starting another fetch can post the next
            // update itself. The Schedule below then finds the flag set and returns, which keeps
            // one update waiting at a time.
            graph.m_scheduled = false;
            if (!graph.m_client)
                return;
            graph.m_client->Update();
            // The client is tested again because code run from Update may have called Reset. With
            // nothing pending the updates stop until the next Begin.
            if (graph.m_client && graph.m_client->HasPendingRequests())
                graph.Schedule();
        });
    }

    std::unique_ptr<HttpClient> m_client;
    std::map<uint64_t, std::unique_ptr<Fetch>> m_fetches;
    uint64_t m_nextSerial = 0;
    uint64_t m_generation = 0;
    bool m_scheduled = false;
};

void Fetch::OnResponse(HttpRequest* /*request*/, HttpResponse* response)
{
    // Finished destroys this Fetch, so no member may be touched after the call; serial is passed
    // by value.
    Graph::Get().Finished(serial, response);
}

std::string Bearer(const Session& session)
{
    const AccessTokenData* data = session.GetAccessTokenData();
    return data != nullptr && !data->accessToken.empty() ? "Authorization: Bearer " + data->accessToken : "";
}

// A dialog waiting for the player's confirmation.
struct PendingDialog
{
    std::string url;
    std::string bearer;
    DialogHandler handler;
};

std::map<uint64_t, PendingDialog>& PendingDialogs()
{
    static std::map<uint64_t, PendingDialog> s_pending;
    return s_pending;
}

void Send(PendingDialog dialog)
{
    HttpRequest request(dialog.url.c_str(), Network::HttpRequestType::Get);
    request.SetRequestTimeout(SocialSandbox::Get().GetRequestTimeout());
    // The redirect is itself the dialog's answer: its Location is read by ReadDialogResponse and
    // must not be fetched.
    request.SetFollowRedirects(false);
    if (!dialog.bearer.empty())
        request.AddHeader(dialog.bearer.c_str());
    DialogHandler handler = std::move(dialog.handler);
    Graph::Get().Begin(request, [handler](HttpResponse* response) {
        std::string url;
        const bool ok = response != nullptr && ReadDialogResponse(response->GetResponseCode(),
                                                                   response->FindHeaderValue("Location"), url);
        if (!handler)
            return;
        if (ok)
            handler(DialogResult::Completed, url, nullptr);
        else
        {
            // The error tells a failed request from a dismissed dialog, which is also NotCompleted
            // but passes a null error. The pointer is good only during the call.
            Error error;
            error.category = ErrorCategory::Server;
            handler(DialogResult::NotCompleted, "", &error);
        }
    });
}

void Dismiss(DialogHandler handler)
{
    if (handler)
        MainQueue::Get().Post([handler] { handler(DialogResult::NotCompleted, "", nullptr); });
}

// The confirmation's buttons: Cancel first, the dialog's action second.
struct ConfirmAnswer
{
    uint64_t serial;
    void operator()(int button) const
    {
        auto& pending = PendingDialogs();
        const auto found = pending.find(serial);
        // A second press, or one after ResetGraphForTesting, finds no entry and does nothing. The
        // entry is erased before acting, so a dialog is answered once.
        if (found == pending.end())
            return;
        PendingDialog dialog = std::move(found->second);
        pending.erase(found);
        if (button == 1)
            Send(std::move(dialog));
        else
            Dismiss(std::move(dialog.handler));
    }
    bool operator==(const ConfirmAnswer& other) const { return serial == other.serial; }
};

void PresentDialog(const Session& session, const char* dialog, const DialogParams& params, const std::string& title,
             const std::string& message, const char* action, DialogHandler handler)
{
    std::string url = SocialSandbox::Get().GetDialogBaseUrl() + "/dialog/" + dialog + "?";
    std::string encoded;
    DialogParams all = {{"app_id", session.GetAppId()}, {"redirect_uri", c_successUrl}};
    all.insert(all.end(), params.begin(), params.end());
    for (size_t i = 0; i < all.size(); ++i)
    {
        url += (i == 0 ? "" : "&") + all[i].first + "=";
        url += Url::Encode(all[i].second.c_str(), encoded, true, false);
    }
    PendingDialog pending{url, Bearer(session), std::move(handler)};
    const std::string& answer = SocialSandbox::Get().GetAnswers().dialog;
    if (answer == "confirm")
    {
        Send(std::move(pending));
        return;
    }
    if (answer == "cancel")
    {
        Dismiss(std::move(pending.handler));
        return;
    }
    // The serial is not reset with the pending dialogs, so a press on an old dialog cannot match a
    // new one. The entry is stored before the dialog is shown because the press looks it up.
    static uint64_t s_serial = 0;
    const uint64_t serial = ++s_serial;
    PendingDialogs()[serial] = std::move(pending);
    const ConfirmAnswer confirm{serial};
    DialogManager::GetInstance()->NewDialogWithText(title.c_str(), message.c_str(), "Cancel",
                                                    Delegate1<void, int>(confirm, &ConfirmAnswer::operator()),
                                                    action, Delegate1<void, int>(confirm, &ConfirmAnswer::operator()),
                                                    true);
}

std::string ParamOf(const DialogParams& params, const char* key)
{
    for (const auto& param : params)
        if (param.first == key)
            return param.second;
    return "";
}
} // namespace

// Both outputs are cleared first, so they are empty on false. An object without "id" or "name"
// still returns true, with that text empty.
bool ReadCurrentUser(const std::string& body, std::string& id, std::string& name)
{
    id.clear();
    name.clear();
    Json::Value root;
    if (!ParseSandboxJson(body, root) || !root.isObject())
        return false;
    id = MemberText(root, "id");
    name = MemberText(root, "name");
    return true;
}

void CurrentUserRequest::Start(const Session& session, Completion completion)
{
    const std::string bearer = Bearer(session);
    // Without a token no request is made; the error is still reported from the queue, not from
    // inside Start.
    if (bearer.empty())
    {
        if (completion)
            MainQueue::Get().Post([completion] { completion(true, "", ""); });
        return;
    }
    const std::string url = SocialSandbox::Get().GetGraphBaseUrl() + "/me";
    HttpRequest request(url.c_str(), Network::HttpRequestType::Get);
    request.SetRequestTimeout(SocialSandbox::Get().GetRequestTimeout());
    request.AddHeader(bearer.c_str());
    Graph::Get().Begin(request, [completion](HttpResponse* response) {
        std::string body;
        std::string id;
        std::string name;
        const bool ok = response != nullptr && response->GetResponseCode() == 200 &&
                        response->GetResponseAsString(body) && ReadCurrentUser(body, id, name);
        if (completion)
            completion(!ok, id, name);
    });
}

bool ReadDialogResponse(int status, const std::string& location, std::string& url)
{
    url.clear();
    if (status >= 300 && status < 400 && !location.empty())
    {
        url = location;
        return true;
    }
    if (status == 200 && location.empty())
    {
        url = c_successUrl;
        return true;
    }
    return false;
}

void FeedDialog::Present(const Session& session, const DialogParams& params, DialogHandler handler)
{
    const std::string message = ParamOf(params, "name");
    PresentDialog(session, "feed", params, "Post to Facebook", message.empty() ? "Post to your timeline?" : message,
                    "Post", std::move(handler));
}

void RequestsDialog::Present(const Session& session, const std::string& message, const std::string& title,
                             const DialogParams& params, DialogHandler handler)
{
    // The title goes into the URL even when empty; "Send a request" only replaces it on the
    // confirmation dialog.
    DialogParams all = {{"message", message}, {"title", title}};
    all.insert(all.end(), params.begin(), params.end());
    PresentDialog(session, "apprequests", all, title.empty() ? "Send a request" : title, message, "Send",
                    std::move(handler));
}

// Handlers of parked dialogs are dropped without being called.
void ResetGraphForTesting()
{
    Graph::Get().Reset();
    PendingDialogs().clear();
}
} // namespace Social
} // namespace Kits
} // namespace Plinth
