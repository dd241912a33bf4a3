#pragma once

// A web view session: one web view over the game, in a layer and an order, with an optional close
// button and filters that keep URLs from loading. Every URL the page is about to load is told to
// the URL-loading callbacks before the filters refuse it, so a page can signal the game by asking
// for a URL that a callback watches and a filter blocks. Main thread only.

#include "engine/platform/kits/views/view.h"
#include "engine/platform/kits/views/web_view.h"
#include "engine/services/service_interfaces.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Plinth
{
class AppleWebViewSession;

// Exact URLs, and prefixes: an entry with a "*" stands for the text before its first one.
class WebViewUrlFilter
{
public:
    // Null is ignored.
    void Add(const char* entry);
    // An exact URL is erased; of a prefix, the first equal copy.
    void Remove(const char* entry);
    bool Refuses(const std::string& url) const;
    size_t GetPrefixCount() const { return m_prefixes.size(); }
    size_t GetExactCount() const { return m_exact.size(); }

private:
    std::set<std::string> m_exact;
    // Duplicates allowed: adding twice and removing once leaves one in force.
    std::vector<std::string> m_prefixes;
};

// The session's view: full screen, hosting the web view and its close button.
class AppleWebViewSessionDelegate : public Kits::View, public Kits::WebViewDelegate
{
public:
    explicit AppleWebViewSessionDelegate(AppleWebViewSession* session);
    ~AppleWebViewSessionDelegate() override;

    void SetEnabled(bool enabled);
    void LoadURL(const char* url);
    void LoadHTML(const char* html);
    void SetSize(int width, int height);
    void SetPosition(float x, float y);
    void ShowCloseButton(const char* imageName, float x, float y, float width, float height);
    void HideCloseButton();
    void SetHorizontalScrollEnabled(bool enabled);
    void SetVerticalScrollEnabled(bool enabled);
    void SetBackgroundColour(float red, float green, float blue, float alpha);
    void SetInputEnabled(bool enabled) { m_inputEnabled = enabled; }
    bool IsInputEnabled() const { return m_inputEnabled; }
    void AddURLToCancelLoad(const char* url) { m_filter.Add(url); }
    void RemoveURLToCancelLoad(const char* url) { m_filter.Remove(url); }
    void RunJavascript(const char* script);
    // Puts the view on top of its siblings.
    void BringSessionToFront() { BringToFront(); }

    Kits::View* HitTest(float x, float y) override;

    bool ShouldStartLoad(Kits::WebView& view, const std::string& url) override;
    void DidFinishLoad(Kits::WebView& view) override;
    void DidFailLoad(Kits::WebView& view, const std::string& error) override;

    // Null without a root view controller.
    Kits::WebView* GetWebView() const { return m_webView.get(); }
    Kits::Button* GetCloseButton() const { return m_closeButton.get(); }
    bool IsLoaded() const { return m_loaded; }
    const WebViewUrlFilter& GetFilter() const { return m_filter; }

private:
    void CloseButtonPressed();

    AppleWebViewSession* m_session;
    Kits::RootViewController* m_rootViewController = nullptr;
    std::unique_ptr<Kits::WebView> m_webView;
    std::unique_ptr<Kits::Button> m_closeButton;
    float m_x = 0.0f;
    float m_y = 0.0f;
    int m_width = 0;
    int m_height = 0;
    bool m_loaded = false;
    bool m_enabled = false;
    bool m_inputEnabled = false;
    WebViewUrlFilter m_filter;
};

class AppleWebViewSession : public IWebViewSession
{
public:
    AppleWebViewSession(const char* name, int layer, int order);
    ~AppleWebViewSession() override;

    const char* GetName() const override { return m_name.c_str(); }
    int GetLayer() const override { return m_layer; }
    int GetOrder() const override { return m_order; }
    void LoadURL(const char* url) override;
    const char* GetURL() const override { return m_url.c_str(); }
    void LoadHTML(const char* html) override;
    void SetSize(float width, float height) override;
    bool GetSize(float& width, float& height) const override;
    void SetPosition(float x, float y) override;
    bool GetPosition(float& x, float& y) const override;
    void ShowCloseButton(const char* imageName, const CloseCallback& onClose, float x, float y, float width,
                         float height) override;
    void HideCloseButton() override;
    void SetHorizontalScrollEnabled(bool enabled) override;
    bool IsHorizontalScrollEnabled() const override { return m_horizontalScroll; }
    void SetVerticalScrollEnabled(bool enabled) override;
    bool IsVerticalScrollEnabled() const override { return m_verticalScroll; }
    void SetBackgroundColour(int red, int green, int blue, int alpha) override;
    bool Enable() override;
    bool Disable() override;
    bool IsEnabled() const override { return m_enabled; }
    void SetInputEnabled(bool enabled) override { m_view->SetInputEnabled(enabled); }
    bool IsInputEnabled() const override { return m_view->IsInputEnabled(); }
    void AddURLLoadingCallback(const URLCallback& callback) override;
    void RemoveURLLoadingCallback(const URLCallback& callback) override;
    void AddURLLoadedCallback(const URLCallback& callback) override;
    void RemoveURLLoadedCallback(const URLCallback& callback) override;
    void AddURLToCancelLoad(const char* url) override { m_view->AddURLToCancelLoad(url); }
    void RemoveURLToCancelLoad(const char* url) override { m_view->RemoveURLToCancelLoad(url); }
    void RunJavascript(const char* script) override;

    AppleWebViewSessionDelegate& GetView() const { return *m_view; }

    // The view's messages run the callbacks inside a scope: a session destroyed from one of them
    // lives until the outermost message returns.
    class MessageScope
    {
    public:
        explicit MessageScope(AppleWebViewSession* session) : m_session(session) { ++m_session->m_messageDepth; }
        ~MessageScope();
        MessageScope(const MessageScope&) = delete;
        MessageScope& operator=(const MessageScope&) = delete;

    private:
        AppleWebViewSession* m_session;
    };
    // Deletes the session now, or once the message under way returns.
    static void Destroy(AppleWebViewSession* session);

private:
    friend class AppleWebViewSessionDelegate;

    void CallLoading(const std::string& url);
    void CallLoaded(const std::string& url);
    void Closed() { m_closeCallback(); }

    std::string m_name;
    int m_layer;
    int m_order;
    std::string m_url;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_width = 0.0f;
    float m_height = 0.0f;
    bool m_horizontalScroll = true;
    bool m_verticalScroll = true;
    bool m_enabled = false;
    CloseCallback m_closeCallback;
    std::vector<URLCallback> m_loadingCallbacks;
    std::vector<URLCallback> m_loadedCallbacks;
    std::unique_ptr<AppleWebViewSessionDelegate> m_view;
    int m_messageDepth = 0;
    bool m_destroyWhenDone = false;
};
} // namespace Plinth
