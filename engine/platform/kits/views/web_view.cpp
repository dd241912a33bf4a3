/*
 * Runs a web view's loads as work posted to the main queue. A load asks the delegate, announces
 * the start and creates a loader, which polls its HTTP client from the queue and hands status and
 * redirect target back to the view. Each redirect goes past the delegate again before a new loader
 * replaces the old one. Queued work and loaders reach the view through a shared cell holding its
 * pointer, which the destructor sets to null, so whatever runs after a delegate message must check
 * that cell before touching the view.
 */
#include "engine/platform/kits/views/web_view.h"

#include "engine/platform/http_client.h"
#include "engine/platform/http_request.h"
#include "engine/platform/kits/sandbox/main_queue.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace Plinth
{
namespace Kits
{
namespace
{
bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    size_t i = 0;
    for (; prefix[i] != '\0'; ++i)
    {
        if (i >= text.size() ||
            std::tolower(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(prefix[i]))
            return false;
    }
    return true;
}

// Every web view alive, so the one on screen can be found. Main thread only.
std::vector<WebView*>& LiveViews()
{
    static std::vector<WebView*> s_views;
    return s_views;
}

// A redirect's Location against the URL that answered it: absolute, scheme-relative, rooted or
// relative to the answering URL's folder.
std::string ResolveLocation(const std::string& base, const std::string& location)
{
    const size_t colon = location.find(':');
    const size_t slash = location.find('/');
    if (colon != std::string::npos && (slash == std::string::npos || colon < slash))
        return location;
    const size_t schemeEnd = base.find("://");
    if (schemeEnd == std::string::npos)
        return location;
    if (location.compare(0, 2, "//") == 0)
        return base.substr(0, schemeEnd + 1) + location;
    const size_t pathStart = base.find('/', schemeEnd + 3);
    const std::string origin = base.substr(0, pathStart);
    if (!location.empty() && location[0] == '/')
        return origin + location;
    if (pathStart == std::string::npos)
        return origin + "/" + location;
    const size_t end = base.find_first_of("?#", pathStart);
    const std::string path = base.substr(pathStart, end == std::string::npos ? std::string::npos : end - pathStart);
    return origin + path.substr(0, path.rfind('/') + 1) + location;
}

// More redirects than this in a row fail the load, as a loop would.
constexpr int c_maxRedirects = 20;
} // namespace

// One fetch: its own client, polled from the kits' pump until the answer comes.
class WebView::Loader
{
public:
    Loader(std::weak_ptr<WebView*> view, const std::string& url, int timeoutSeconds) : m_view(std::move(view))
    {
        m_client.reset(HttpClient::CreateInstance());
        if (!m_client)
        {
            // Without a client the loader counts as done with status 0, so its first poll reports
            // a failed load through the usual path.
            m_done = true;
            return;
        }
        m_client->Initialize();
        HttpRequest request(url.c_str(), Network::HttpRequestType::Get);
        request.SetRequestTimeout(timeoutSeconds);
        // The client must not follow redirects itself: the view asks the delegate about each
        // target and counts them.
        request.SetFollowRedirects(false);
        request.SetResponseCallback(HttpRequest::ResponseCallback(this, &Loader::OnResponse));
        m_client->BeginRequest(request);
    }
    ~Loader()
    {
        if (m_client)
            m_client->Destroy();
    }

    // Posts the next poll; the loader lives as long as its view holds it.
    static void Poll(const std::weak_ptr<Loader>& weak)
    {
        // The queued work holds the loader weakly, so dropping it from the view ends the polling.
        // While it runs, the locked pointer keeps the loader alive even though Finished resets the
        // view's own.
        MainQueue::Get().Post([weak]() {
            std::shared_ptr<Loader> loader = weak.lock();
            if (!loader)
                return;
            if (!loader->m_done && loader->m_client)
                loader->m_client->Update();
            if (!loader->m_done)
            {
                Poll(weak);
                return;
            }
            // A loader that was cancelled or replaced is no longer the view's current one, and its
            // late answer is dropped here.
            std::shared_ptr<WebView*> view = loader->m_view.lock();
            if (view && *view != nullptr && (*view)->m_loader == loader)
                (*view)->Finished(loader->m_status, loader->m_location);
        });
    }

private:
    // Only records the answer, as it may be called from within the client's Update; the view hears
    // of it from Poll, after Update has returned.
    void OnResponse(HttpRequest*, HttpResponse* response)
    {
        m_done = true;
        m_status = response != nullptr ? response->GetResponseCode() : 0;
        if (response != nullptr && m_status >= 300 && m_status < 400)
            m_location = response->FindHeaderValue("Location");
    }

    std::weak_ptr<WebView*> m_view;
    std::unique_ptr<HttpClient> m_client;
    bool m_done = false;
    int m_status = 0;
    std::string m_location;
};

WebView::WebView(const Rect& frame) : m_self(std::make_shared<WebView*>(this))
{
    SetFrame(frame);
    LiveViews().push_back(this);
}

WebView::~WebView()
{
    std::vector<WebView*>& views = LiveViews();
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
    *m_self = nullptr;
    // Dropped directly rather than through CancelLoader, so no "cancelled" message is queued for a
    // view that is going away.
    m_loader.reset();
}

WebView* WebView::GetShownWebView()
{
    // Panels shown later lie over earlier ones, and their ids rise.
    WebView* top = nullptr;
    for (WebView* view : LiveViews())
    {
        // Panel 0 counts as not on screen; of views with panels 3, 0 and 7, the one with 7 is
        // returned.
        if (view->GetPanel() != 0 && (top == nullptr || view->GetPanel() > top->GetPanel()))
            top = view;
    }
    return top;
}

bool WebView::FollowLinkOnShownPage(const char* url)
{
    WebView* view = GetShownWebView();
    if (view == nullptr || url == nullptr)
        return false;
    view->SimulateNavigation(url);
    return true;
}

bool WebView::IsFetchedScheme(const std::string& url)
{
    return StartsWithNoCase(url, "http:") || StartsWithNoCase(url, "https:");
}

// The URL is recorded at once but the loader appears only when the queued work runs, so IsLoading
// stays false until then. Of two calls with different URLs, the first one's work finds the second
// URL and does nothing.
void WebView::LoadRequest(const std::string& url)
{
    CancelLoader();
    m_requestUrl = url;
    m_html.clear();
    std::weak_ptr<WebView*> weak = m_self;
    MainQueue::Get().Post([weak, url]() {
        std::shared_ptr<WebView*> self = weak.lock();
        // A later load or a page's navigation took the view's place meanwhile.
        if (self && *self != nullptr && (*self)->m_requestUrl == url && (*self)->m_loader == nullptr)
        {
            (*self)->m_redirects = 0;
            (*self)->Navigate(url, false, NavigationType::Other);
        }
    });
}

void WebView::LoadHTMLString(const std::string& html)
{
    CancelLoader();
    m_requestUrl = "about:blank";
    m_html = html;
    std::weak_ptr<WebView*> weak = m_self;
    MainQueue::Get().Post([weak]() {
        std::shared_ptr<WebView*> self = weak.lock();
        if (!self || *self == nullptr || (*self)->m_requestUrl != "about:blank")
            return;
        WebView* view = *self;
        if (!view->Ask("about:blank", NavigationType::Other))
            return;
        if (view->m_delegate != nullptr)
            view->m_delegate->DidStartLoad(*view);
        // The delegate may have deleted the view in DidStartLoad; the local pointer keeps the cell
        // readable, and it is checked before any member.
        if (*self != nullptr && view->m_delegate != nullptr)
            view->m_delegate->DidFinishLoad(*view);
    });
}

void WebView::SimulateNavigation(const std::string& url, NavigationType type)
{
    m_redirects = 0;
    Navigate(url, true, type);
}

void WebView::StopLoading()
{
    CancelLoader();
}

void WebView::CancelLoader()
{
    if (m_loader == nullptr)
        return;
    m_loader.reset();
    std::weak_ptr<WebView*> weak = m_self;
    // The message is queued, not sent here, so the delegate is never called back from inside
    // StopLoading or a new load.
    MainQueue::Get().Post([weak]() {
        std::shared_ptr<WebView*> self = weak.lock();
        if (self && *self != nullptr)
            (*self)->Failed("cancelled");
    });
}

bool WebView::IsLoading() const
{
    return m_loader != nullptr;
}

std::string WebView::EvaluateJavaScript(const std::string& script)
{
    m_scripts.push_back(script);
    return std::string();
}

bool WebView::Ask(const std::string& url, NavigationType type)
{
    // This copy outlives the view if the delegate deletes it while answering; afterwards only the
    // cell may be read, not a member.
    std::shared_ptr<WebView*> self = m_self;
    const bool allowed = m_delegate == nullptr || m_delegate->ShouldStartLoadOfType(*this, url, type);
    return *self != nullptr && allowed;
}

void WebView::Navigate(const std::string& url, bool byThePage, NavigationType type)
{
    if (!Ask(url, type))
        return;
    if (byThePage)
    {
        // Done only after the delegate agreed, so a refused link leaves the load under way
        // running. The view's own loads were already cancelled when they were requested.
        CancelLoader();
        m_requestUrl = url;
        m_html.clear();
    }
    std::shared_ptr<WebView*> self = m_self;
    if (m_delegate != nullptr)
        m_delegate->DidStartLoad(*this);
    if (*self == nullptr)
        return;
    if (!IsFetchedScheme(url))
    {
        Failed("unsupported URL");
        return;
    }
    m_loader = std::make_shared<Loader>(m_self, url, m_timeoutSeconds);
    Loader::Poll(m_loader);
}

void WebView::Finished(int status, const std::string& location)
{
    // Cleared before any message, so IsLoading is false by the time the delegate hears the
    // outcome, and a load it starts from there is kept.
    m_loader.reset();
    if (status >= 300 && status < 400 && !location.empty())
    {
        // Counted before the comparison: the 20th redirect is still followed, the 21st fails.
        if (++m_redirects > c_maxRedirects)
        {
            Failed("too many redirects");
            return;
        }
        const std::string next = ResolveLocation(m_requestUrl, location);
        std::shared_ptr<WebView*> self = m_self;
        if (!Ask(next, NavigationType::Other))
        {
            if (*self != nullptr)
                Failed("interrupted by the policy");
            return;
        }
        // Becomes the base for the next hop, so a relative Location is resolved against the URL
        // that sent it.
        m_requestUrl = next;
        if (!IsFetchedScheme(next))
        {
            Failed("unsupported URL");
            return;
        }
        m_loader = std::make_shared<Loader>(m_self, next, m_timeoutSeconds);
        Loader::Poll(m_loader);
        return;
    }
    // Also reached by a redirect without a Location, and by other success codes such as 204, which
    // count as failures.
    if (status != 200)
    {
        Failed(status == 0 ? std::string("the page did not arrive") : "HTTP status " + std::to_string(status));
        return;
    }
    if (m_delegate != nullptr)
        m_delegate->DidFinishLoad(*this);
}

void WebView::Failed(const std::string& why)
{
    if (m_delegate != nullptr)
        m_delegate->DidFailLoad(*this, why);
}
} // namespace Kits
} // namespace Plinth
