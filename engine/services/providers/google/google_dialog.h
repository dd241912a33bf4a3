#pragma once

// A web page shown as a modal dialog over the game: a translucent frame with a close button, a
// spinner while the page loads, a pop-up bounce, and room for the keyboard. It loads a server URL
// with query parameters, and watches the page's navigation for a redirect to the application's own
// scheme, which ends it with success or cancellation; other links the player clicks open outside
// the game. On Linux the frame, the close button, the spinner and the web view stand as overlay
// panels, the bounce is their scale, and the keyboard is the host's screen keyboard's notices.
// Main thread only.

#include "engine/platform/kits/views/view.h"
#include "engine/platform/kits/views/web_view.h"
#include "engine/platform/linux/screen_keyboard.h"

#include <map>
#include <memory>
#include <string>

namespace Plinth
{
class GoogleDialog;

// The application's bundle identifier: the scheme the dialog's pages redirect to when they end.
const char* GoogleBundleIdentifier();

// Every message is optional; the defaults do nothing and let clicked links open outside.
class GoogleDialogDelegate
{
public:
    virtual ~GoogleDialogDelegate() = default;
    // The page finished with success and a URL.
    virtual void DialogCompleteWithUrl(GoogleDialog& /*dialog*/, const std::string& /*url*/) {}
    // The page or the player cancelled; the URL is empty for the close button.
    virtual void DialogDidNotCompleteWithUrl(GoogleDialog& /*dialog*/, const std::string& /*url*/) {}
    virtual void DialogDidComplete(GoogleDialog& /*dialog*/) {}
    virtual void DialogDidNotComplete(GoogleDialog& /*dialog*/) {}
    virtual void DialogDidFailWithError(GoogleDialog& /*dialog*/, const std::string& /*error*/) {}
    // False keeps a clicked link from being opened outside the game.
    virtual bool DialogShouldOpenUrlInExternalBrowser(GoogleDialog& /*dialog*/, const std::string& /*url*/)
    {
        return true;
    }
};

class GoogleDialog : public Kits::PanelView,
                     private Kits::WebViewDelegate,
                     private Linux::IKeyboardNoticeObserver
{
public:
    // Keys in byte order: the order they go into the query.
    using Params = std::map<std::string, std::string>;

    // The delegate is not owned. Once shown the dialog keeps itself: it deletes itself after its
    // dismissal, at the next pump; one never shown is its creator's to delete. Dismissed, it says
    // nothing more.
    GoogleDialog(const std::string& serverUrl, const Params& params, bool isViewInvisible,
                 GoogleDialogDelegate* delegate);
    ~GoogleDialog() override;

    void SetDelegate(GoogleDialogDelegate* delegate) { m_delegate = delegate; }

    // Loads the page, lays the dialog out and, unless it is invisible, shows it with its spinner.
    void Show();
    void Load();
    // The second argument only builds the URL.
    void LoadURL(const std::string& url, const Params& params);
    // The base, "?" and key=value pairs joined by "&", each value percent-escaped as UTF-8 (keys as
    // they stand); without parameters the base alone.
    static std::string GenerateURL(const std::string& base, const Params* params);

    // The close button: a cancellation without a URL.
    void Cancel();
    void DialogDidSucceed(const std::string& url);
    void DialogDidCancel(const std::string& url);
    void DismissWithSuccess(bool success, bool animated);
    void DismissWithError(const std::string& error, bool animated);
    void Dismiss(bool animated);

    // Fills the view (a tablet's 90 percent of it, rounded down) about its centre.
    void SizeToFitOrientation(bool transform);
    bool ShouldRotateToOrientation(int orientation) const;
    // The interface turned: re-laid out unless the keyboard is up.
    void DeviceOrientationDidChange();

    // The value after "needle" (which names a parameter with its "=") where it starts the URL or
    // follows "?", "&" or "#", up to the next "&", percent-unescaped; false when it is not there.
    static bool GetStringFromUrl(const std::string& url, const std::string& needle, std::string& value);
    // The text's boolean value: a leading "y", "Y", "t", "T" or a non-zero number is true.
    static bool TestBoolUrlParam(const std::string& url, const std::string& param);

    Kits::WebView& GetWebView() { return m_webView; }
    Kits::Button& GetCloseButton() { return m_closeButton; }
    Kits::PanelView& GetSpinner() { return m_spinner; }
    const std::string& GetLoadingURL() const { return m_loadingUrl; }
    bool IsShowingKeyboard() const { return m_showingKeyboard; }
    // Between ShowWebView and the cleanup after a dismissal.
    bool IsInWindow() const { return m_modalBackground.GetSuperview() != nullptr; }
    bool IsAnimating() const { return m_animation.step != nullptr; }

    // Seconds on a steady clock for the animations and the delayed showing; null restores the
    // machine's.
    static void SetClockForTesting(double (*clock)());

    // Dialogs that exist now: a test's check that one shown has gone.
    static int GetLiveCount();

private:
    struct Animation
    {
        double start = 0.0;
        double duration = 0.0;
        float from = 0.0f;
        float to = 0.0f;
        bool alpha = false;
        void (GoogleDialog::*step)() = nullptr;
    };

    void ShowWebView();
    void ShowSpinner();
    void HideSpinner();
    void UpdateWebOrientation();
    void AddObservers();
    void RemoveObservers();
    void PostDismissCleanup();
    void KeyboardWillShow();
    void KeyboardWillHide();
    void Bounce1AnimationStopped();
    void Bounce2AnimationStopped();
    void BounceEnded() {}
    void Animate(float to, double duration, bool alpha, void (GoogleDialog::*then)());
    // Advances the animation and the delayed showing; posts itself again while either waits.
    void Tick();
    void ScheduleTick();

    // WebViewDelegate
    bool ShouldStartLoad(Kits::WebView& view, const std::string& url) override;
    bool ShouldStartLoadOfType(Kits::WebView& view, const std::string& url,
                               Kits::NavigationType type) override;
    void DidFinishLoad(Kits::WebView& view) override;
    void DidFailLoad(Kits::WebView& view, const std::string& error) override;
    // IKeyboardNoticeObserver
    void KeyboardNoticed(const Linux::KeyboardNotice& notice) override;

    GoogleDialogDelegate* m_delegate = nullptr;
    Params m_params;
    std::string m_serverUrl;
    std::string m_loadingUrl;
    Kits::WebView m_webView;
    Kits::PanelView m_spinner;
    Kits::Button m_closeButton;
    int m_orientation = 0;
    bool m_showingKeyboard = false;
    bool m_isViewInvisible = false;
    Kits::View m_modalBackground;
    Animation m_animation;
    float m_animatedScale = 1.0f;
    // When the invisible dialog is shown after its page loaded; negative for never.
    double m_showAt = -1.0;
    bool m_tickPosted = false;
    bool m_observing = false;
    bool m_shown = false;
    bool m_dismissed = false;
    bool m_deleteWhenCleanedUp = false;
    Linux::IKeyboardNoticeObserver* m_nextObserver = nullptr;
    // What posted work holds of the dialog: it expires with it.
    std::shared_ptr<GoogleDialog*> m_self;
};
} // namespace Plinth
