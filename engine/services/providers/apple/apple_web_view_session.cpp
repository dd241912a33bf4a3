/*
 * Runs a web page over the game and reports its loading back to the game's callbacks. The session
 * keeps the values it was told and passes each call down to its view, which owns the web view and
 * the close button. Messages travel the other way: the web view or button calls the view, which
 * opens a MessageScope and runs the session's callbacks inside it, so that a callback may destroy
 * the session. Without a root view controller there is no web view, and the calls passed down only
 * store state.
 */
#include "engine/services/providers/apple/apple_web_view_session.h"

#include "engine/platform/http_url_cache.h"
#include "engine/platform/platform_log.h"

#include <algorithm>
#include <cstring>

namespace Plinth
{
namespace
{
// The entry as the filter keeps it: before its first "*" for a prefix.
bool Cut(const char* entry, std::string& text)
{
    const char* star = std::strchr(entry, '*');
    text.assign(entry, star != nullptr ? static_cast<size_t>(star - entry) : std::strlen(entry));
    return star != nullptr;
}

// Every application's answers go: a page shown in a session must come from its server.
void EmptySharedUrlCache()
{
    HttpUrlCache* shared = HttpUrlCache::GetShared();
    if (shared == nullptr)
        return;
    shared->RemoveAll();
    // A cache with capacity would fill again, so one of zero capacity over the same folder takes
    // its place. For the next session the capacities are already 0 and RemoveAll() is enough.
    if (shared->GetMemoryCapacity() != 0 || shared->GetDiskCapacity() != 0)
        HttpUrlCache::SetShared(new HttpUrlCache(0, 0, shared->GetDiskFolder()));
}

// Adding a callback first drops every equal one, so each is held once.
void AddOnce(std::vector<IWebViewSession::URLCallback>& list, const IWebViewSession::URLCallback& callback)
{
    // A callback added again also moves to the end: adding A to [A, B] leaves [B, A].
    list.erase(std::remove(list.begin(), list.end(), callback), list.end());
    list.push_back(callback);
}

void RemoveAllOf(std::vector<IWebViewSession::URLCallback>& list, const IWebViewSession::URLCallback& callback)
{
    list.erase(std::remove(list.begin(), list.end(), callback), list.end());
}
} // namespace

void WebViewUrlFilter::Add(const char* entry)
{
    if (entry == nullptr)
        return;
    std::string text;
    // Exact entries form a set, so one Remove undoes any number of equal Adds; prefixes need one
    // Remove for each Add.
    if (Cut(entry, text))
        m_prefixes.push_back(text);
    else
        m_exact.insert(text);
}

void WebViewUrlFilter::Remove(const char* entry)
{
    if (entry == nullptr)
        return;
    std::string text;
    if (!Cut(entry, text))
    {
        m_exact.erase(text);
        return;
    }
    auto found = std::find(m_prefixes.begin(), m_prefixes.end(), text);
    if (found != m_prefixes.end())
        m_prefixes.erase(found);
}

bool WebViewUrlFilter::Refuses(const std::string& url) const
{
    if (m_exact.count(url) != 0)
        return true;
    for (const std::string& prefix : m_prefixes)
    {
        // A URL shorter than the prefix never matches: "appcall" is not refused by "appcall:". An
        // entry of just "*" leaves an empty prefix, which refuses every URL.
        if (url.compare(0, prefix.size(), prefix) == 0)
            return true;
    }
    return false;
}

// m_enabled starts true although the session reports itself disabled. A page that finishes before
// Enable() therefore unhides the web view, but this view has no superview until SetEnabled(true)
// adds it.
AppleWebViewSessionDelegate::AppleWebViewSessionDelegate(AppleWebViewSession* session)
    : m_session(session), m_enabled(true), m_inputEnabled(true)
{
    m_rootViewController = Kits::RootViewController::Get();
    // Leaves m_webView null, which the other methods test before they touch the web view.
    if (m_rootViewController == nullptr)
        return;
    const Kits::Rect& root = m_rootViewController->GetView().GetFrame();
    const int a = static_cast<int>(root.width);
    const int b = static_cast<int>(root.height);
    const bool landscape = Kits::IsLandscapeOrientation(m_rootViewController->GetStatusBarOrientation());
    // The orientation decides which side is the width, not the order the root frame gives them in:
    // a 320 by 480 frame becomes 480 by 320 in landscape and stays as it is in portrait.
    m_width = landscape ? std::max(a, b) : std::min(a, b);
    m_height = landscape ? std::min(a, b) : std::max(a, b);
    Kits::Rect frame{0.0f, 0.0f, static_cast<float>(m_width), static_cast<float>(m_height)};
    SetFrame(frame);
    SetOpaque(false);
    SetClipsToBounds(true);

    EmptySharedUrlCache();

    m_webView.reset(new Kits::WebView(frame));
    // Stays hidden until a page has loaded; DidFinishLoad or SetEnabled shows it.
    m_webView->SetHidden(true);
    m_webView->SetBounces(false);
    m_webView->SetScrollEnabled(false);
    m_webView->SetBackgroundColor(0.0f, 0.0f, 0.0f, 0.0f);
    m_webView->SetOpaque(false);
    m_webView->SetDelegate(this);
    AddSubview(m_webView.get());
}

AppleWebViewSessionDelegate::~AppleWebViewSessionDelegate()
{
    if (m_webView)
    {
        // The delegate is cleared before the load is stopped, so that stopping cannot send a
        // message to an object being destroyed.
        m_webView->SetDelegate(nullptr);
        m_webView->StopLoading();
    }
}

void AppleWebViewSessionDelegate::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    if (!m_webView)
        return;
    if (!enabled)
    {
        m_webView->SetHidden(true);
        RemoveFromSuperview();
        return;
    }
    // m_loaded outlives a disable, so enabling again shows the loaded page without another load.
    if (m_loaded)
        m_webView->SetHidden(false);
    // Only a view without a superview is added, so enabling one that is already up leaves its
    // place in the stack alone.
    if (GetSuperview() == nullptr)
        m_rootViewController->GetView().AddSubview(this);
}

void AppleWebViewSessionDelegate::LoadURL(const char* url)
{
    // Until the new page finishes, a disable followed by an enable keeps the web view hidden.
    m_loaded = false;
    if (m_webView)
        m_webView->LoadRequest(url);
}

void AppleWebViewSessionDelegate::LoadHTML(const char* html)
{
    if (m_webView)
        m_webView->LoadHTMLString(html);
}

// Resizes the web view alone; this view keeps the full-screen frame from its constructor. The
// stored position is used again, so size and position can be set in either order.
void AppleWebViewSessionDelegate::SetSize(int width, int height)
{
    m_width = width;
    m_height = height;
    if (m_webView)
        m_webView->SetFrame(Kits::Rect{m_x, m_y, static_cast<float>(width), static_cast<float>(height)});
}

void AppleWebViewSessionDelegate::SetPosition(float x, float y)
{
    m_x = x;
    m_y = y;
    if (m_webView)
        m_webView->SetFrame(Kits::Rect{x, y, static_cast<float>(m_width), static_cast<float>(m_height)});
}

void AppleWebViewSessionDelegate::ShowCloseButton(const char* imageName, float x, float y, float width,
                                                  float height)
{
    if (!m_webView)
        return;
    // The button is made and its action bound once; later calls reuse it with a new image or title
    // and frame.
    if (!m_closeButton)
    {
        m_closeButton.reset(new Kits::Button());
        m_closeButton->SetAction(Delegate0<void>(this, &AppleWebViewSessionDelegate::CloseButtonPressed));
    }
    if (imageName != nullptr)
        m_closeButton->SetImageNamed(imageName);
    else
        m_closeButton->SetTitle("X");
    m_closeButton->SetFrame(Kits::Rect{x, y, width, height});
    m_closeButton->SetHidden(false);
    // The button is a child of the web view, so x and y count from the web view's corner and the
    // button moves with it.
    m_webView->AddSubview(m_closeButton.get());
}

void AppleWebViewSessionDelegate::HideCloseButton()
{
    if (!m_closeButton)
        return;
    m_closeButton->SetHidden(true);
    m_closeButton->RemoveFromSuperview();
}

void AppleWebViewSessionDelegate::SetHorizontalScrollEnabled(bool enabled)
{
    // Indicators are set per direction, but the web view has a single scroll switch that both
    // methods write. Vertical on, then horizontal off, stops scrolling altogether.
    if (!m_webView)
        return;
    m_webView->SetShowsHorizontalScrollIndicator(enabled);
    m_webView->SetScrollEnabled(enabled);
}

void AppleWebViewSessionDelegate::SetVerticalScrollEnabled(bool enabled)
{
    if (!m_webView)
        return;
    m_webView->SetShowsVerticalScrollIndicator(enabled);
    m_webView->SetScrollEnabled(enabled);
}

void AppleWebViewSessionDelegate::SetBackgroundColour(float red, float green, float blue, float alpha)
{
    // Colours this view, not the web view, whose own background is transparent.
    if (m_webView)
        SetBackgroundColor(red, green, blue, alpha);
}

void AppleWebViewSessionDelegate::RunJavascript(const char* script)
{
    if (m_webView)
        (void)m_webView->EvaluateJavaScript(script);
}

Kits::View* AppleWebViewSessionDelegate::HitTest(float x, float y)
{
    // Null turns away touches for everything inside this view, the close button included.
    return m_inputEnabled ? View::HitTest(x, y) : nullptr;
}

bool AppleWebViewSessionDelegate::ShouldStartLoad(Kits::WebView&, const std::string& url)
{
    AppleWebViewSession::MessageScope scope(m_session);
    // Callbacks run before the filter is read, so they hear refused URLs too, and an entry added
    // by a callback already counts for this URL.
    m_session->CallLoading(url);
    // Held in a local because the end of the scope may delete the session, and this view with it.
    const bool allowed = !m_filter.Refuses(url);
    return allowed;
}

void AppleWebViewSessionDelegate::DidFinishLoad(Kits::WebView& view)
{
    AppleWebViewSession::MessageScope scope(m_session);
    m_loaded = true;
    if (m_enabled)
        view.SetHidden(false);
    m_session->CallLoaded(view.GetRequestUrl());
}

void AppleWebViewSessionDelegate::DidFailLoad(Kits::WebView&, const std::string& error)
{
    // The URL is left out: a page's address may carry what the page was given.
    PlatformLog(("webView didFailLoadWithError: " + error).c_str());
}

void AppleWebViewSessionDelegate::CloseButtonPressed()
{
    // The close callback commonly destroys the session; the scope keeps the session and the stored
    // callback alive while it runs.
    AppleWebViewSession::MessageScope scope(m_session);
    m_session->Closed();
}

AppleWebViewSession::MessageScope::~MessageScope()
{
    // Messages can nest: a session destroyed at depth 2 survives the inner scope, which leaves 1,
    // and is deleted by the outer one, which reaches 0. Nothing may use the session after that.
    if (--m_session->m_messageDepth == 0 && m_session->m_destroyWhenDone)
        delete m_session;
}

void AppleWebViewSession::Destroy(AppleWebViewSession* session)
{
    if (session->m_messageDepth > 0)
        session->m_destroyWhenDone = true;
    else
        delete session;
}

// The name must not be null. The view is built before m_messageDepth is initialised, since that
// member is declared later, so the view's constructor must not send the session messages.
AppleWebViewSession::AppleWebViewSession(const char* name, int layer, int order)
    : m_name(name), m_layer(layer), m_order(order), m_view(new AppleWebViewSessionDelegate(this))
{
}

AppleWebViewSession::~AppleWebViewSession() = default;

void AppleWebViewSession::LoadURL(const char* url)
{
    if (url == nullptr)
    {
        // Null only forgets the address; a page already loading or shown is left alone.
        m_url.clear();
        return;
    }
    // Stored before the load starts, so a loading callback that asks GetURL() gets the new
    // address.
    m_url = url;
    m_view->LoadURL(url);
}

void AppleWebViewSession::LoadHTML(const char* html)
{
    if (html != nullptr)
        m_view->LoadHTML(html);
}

void AppleWebViewSession::SetSize(float width, float height)
{
    m_width = width;
    m_height = height;
    // Fractions are cut, not rounded: 99.9 becomes 99. The floats stay in the session for
    // GetSize().
    m_view->SetSize(static_cast<int>(width), static_cast<int>(height));
}

bool AppleWebViewSession::GetSize(float& width, float& height) const
{
    // Gives what SetSize() was last told, and 0 by 0 before that, although the web view starts at
    // full size.
    width = m_width;
    height = m_height;
    return true;
}

void AppleWebViewSession::SetPosition(float x, float y)
{
    m_x = x;
    m_y = y;
    m_view->SetPosition(x, y);
}

bool AppleWebViewSession::GetPosition(float& x, float& y) const
{
    x = m_x;
    y = m_y;
    return true;
}

void AppleWebViewSession::ShowCloseButton(const char* imageName, const CloseCallback& onClose, float x, float y,
                                          float width, float height)
{
    // Replaced on each call, so the button runs the callback given last.
    m_closeCallback = onClose;
    m_view->ShowCloseButton(imageName, x, y, width, height);
}

void AppleWebViewSession::HideCloseButton()
{
    m_view->HideCloseButton();
}

void AppleWebViewSession::SetHorizontalScrollEnabled(bool enabled)
{
    m_horizontalScroll = enabled;
    m_view->SetHorizontalScrollEnabled(enabled);
}

void AppleWebViewSession::SetVerticalScrollEnabled(bool enabled)
{
    m_verticalScroll = enabled;
    m_view->SetVerticalScrollEnabled(enabled);
}

void AppleWebViewSession::SetBackgroundColour(int red, int green, int blue, int alpha)
{
    // Maps 0 to 255 onto 0 to 1: 51 becomes 0.2. Values outside that range are not clamped.
    m_view->SetBackgroundColour(red / 255.0f, green / 255.0f, blue / 255.0f, alpha / 255.0f);
}

bool AppleWebViewSession::Enable()
{
    m_enabled = true;
    m_view->SetEnabled(true);
    return true;
}

bool AppleWebViewSession::Disable()
{
    m_enabled = false;
    m_view->SetEnabled(false);
    return true;
}

void AppleWebViewSession::AddURLLoadingCallback(const URLCallback& callback)
{
    AddOnce(m_loadingCallbacks, callback);
}

void AppleWebViewSession::RemoveURLLoadingCallback(const URLCallback& callback)
{
    RemoveAllOf(m_loadingCallbacks, callback);
}

void AppleWebViewSession::AddURLLoadedCallback(const URLCallback& callback)
{
    AddOnce(m_loadedCallbacks, callback);
}

void AppleWebViewSession::RemoveURLLoadedCallback(const URLCallback& callback)
{
    RemoveAllOf(m_loadedCallbacks, callback);
}

void AppleWebViewSession::RunJavascript(const char* script)
{
    if (script != nullptr)
        m_view->RunJavascript(script);
}

void AppleWebViewSession::CallLoading(const std::string& url)
{
    // A callback may add or remove callbacks: the list is walked as it stood.
    const std::vector<URLCallback> callbacks = m_loadingCallbacks;
    // A callback removed during the walk is still called this time, and one added waits for the
    // next URL. The caller's MessageScope keeps `this` valid for the rest of the walk if a
    // callback destroys the session.
    for (const URLCallback& callback : callbacks)
        callback(this, url.c_str());
}

void AppleWebViewSession::CallLoaded(const std::string& url)
{
    // Copied for the same reason as in CallLoading: changing the vector while walking it would
    // invalidate the iterators.
    const std::vector<URLCallback> callbacks = m_loadedCallbacks;
    for (const URLCallback& callback : callbacks)
        callback(this, url.c_str());
}
} // namespace Plinth
