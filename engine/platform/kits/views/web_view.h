#pragma once

// A web view. The sandbox has no browser engine: it fetches an http or https page over the
// engine's HTTP client and reports it finished (status 200) or failed; a page's own navigation is
// what a test makes of it with SimulateNavigation; JavaScript is recorded, never run. While it is
// on screen (shown, and hanging from the root view) it stands as an overlay panel at its frame.
// The delegate's messages come on the main thread, from the kits' pump.

#include "engine/platform/kits/views/view.h"

#include <memory>
#include <string>
#include <vector>

namespace Plinth
{
namespace Kits
{
class WebView;

// What started a navigation, numbered as the platform numbers them.
enum class NavigationType
{
    LinkClicked = 0,
    FormSubmitted = 1,
    BackForward = 2,
    Reload = 3,
    FormResubmitted = 4,
    Other = 5,
};

class WebViewDelegate
{
public:
    virtual ~WebViewDelegate() = default;
    // Every URL the view is about to load, its own or the page's; false keeps it from loading.
    virtual bool ShouldStartLoad(WebView& view, const std::string& url) = 0;
    // The same with what started the navigation; a delegate that tells them apart answers this.
    virtual bool ShouldStartLoadOfType(WebView& view, const std::string& url, NavigationType /*type*/)
    {
        return ShouldStartLoad(view, url);
    }
    virtual void DidStartLoad(WebView& /*view*/) {}
    virtual void DidFinishLoad(WebView& /*view*/) {}
    virtual void DidFailLoad(WebView& /*view*/, const std::string& /*error*/) {}
};

class WebView : public PanelView
{
public:
    explicit WebView(const Rect& frame);
    ~WebView() override;

    // Not owned. A delegate may delete the view from inside any message.
    void SetDelegate(WebViewDelegate* delegate) { m_delegate = delegate; }
    WebViewDelegate* GetDelegate() const { return m_delegate; }

    // Asks the delegate at the next pump, then fetches. Only http and https are fetched (with
    // certificates verified); any other scheme fails the load. Starting a load stops the last one.
    void LoadRequest(const std::string& url);
    // Finishes with "about:blank" at the next pump; the text is kept, never run.
    void LoadHTMLString(const std::string& html);
    void StopLoading();
    bool IsLoading() const;
    // Recorded; answers an empty text.
    std::string EvaluateJavaScript(const std::string& script);
    const std::vector<std::string>& GetEvaluatedScripts() const { return m_scripts; }
    // The URL of the page shown, or of the load under way.
    const std::string& GetRequestUrl() const { return m_requestUrl; }
    const std::string& GetHTML() const { return m_html; }

    // The page navigating by itself (a link, a form, a script setting its location): the delegate
    // is asked at once and, when it agrees, the URL is loaded.
    void SimulateNavigation(const std::string& url, NavigationType type = NavigationType::Other);

    // The web view on screen that lies on top, or null: where a player's tap on a page lands.
    static WebView* GetShownWebView();
    // The player following a link on the page on screen: its SimulateNavigation. False, and
    // nothing done, when no page is on screen.
    static bool FollowLinkOnShownPage(const char* url);

    void SetScrollEnabled(bool enabled) { m_scrollEnabled = enabled; }
    bool IsScrollEnabled() const { return m_scrollEnabled; }
    void SetBounces(bool bounces) { m_bounces = bounces; }
    bool Bounces() const { return m_bounces; }
    void SetShowsHorizontalScrollIndicator(bool shows) { m_horizontalIndicator = shows; }
    bool ShowsHorizontalScrollIndicator() const { return m_horizontalIndicator; }
    void SetShowsVerticalScrollIndicator(bool shows) { m_verticalIndicator = shows; }
    bool ShowsVerticalScrollIndicator() const { return m_verticalIndicator; }

    // How long a fetch may wait for its answer; 60 seconds unless set.
    void SetTimeoutSeconds(int seconds) { m_timeoutSeconds = seconds; }

    // Whether a URL's scheme is one the view fetches: "http:" or "https:", in any case.
    static bool IsFetchedScheme(const std::string& url);

private:
    class Loader;

    // Asks the delegate; true when the view still exists and the URL may load.
    bool Ask(const std::string& url, NavigationType type);
    // Asks the delegate, tells it the load starts and fetches; a page's own navigation first
    // stops what was loading.
    void Navigate(const std::string& url, bool byThePage, NavigationType type);
    void Finished(int status, const std::string& location);
    // Stops the fetch; one under way tells the delegate "cancelled" at the next pump.
    void CancelLoader();
    void Failed(const std::string& why);

    WebViewDelegate* m_delegate = nullptr;
    std::string m_requestUrl;
    std::string m_html;
    std::vector<std::string> m_scripts;
    bool m_scrollEnabled = true;
    bool m_bounces = true;
    bool m_horizontalIndicator = true;
    bool m_verticalIndicator = true;
    int m_timeoutSeconds = 60;
    // Redirects taken since the load the view or the page started.
    int m_redirects = 0;
    std::shared_ptr<Loader> m_loader;
    // What the kit's queued work holds of the view: it expires with it.
    std::shared_ptr<WebView*> m_self;
};
} // namespace Kits
} // namespace Plinth
