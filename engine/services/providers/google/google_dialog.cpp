/*
 * Shows a web page in a modal dialog and learns the outcome from where the page tries to go. Show
 * loads the page and lays out the views; a redirect to the application's own scheme, the close
 * button or a failed load then tells the delegate and leads through Dismiss to PostDismissCleanup,
 * where a shown dialog posts its own deletion. Animations and the delayed showing advance in Tick,
 * which reposts itself on the main queue while work remains. The shared slot m_self is nulled by
 * the destructor, so code that called out can tell whether the dialog still lives.
 */
#include "engine/services/providers/google/google_dialog.h"

#include "engine/core/hex_text.h"
#include "engine/platform/device_properties.h"
#include "engine/platform/http_url.h"
#include "engine/platform/kits/sandbox/device.h"
#include "engine/platform/kits/sandbox/main_queue.h"
#include "engine/platform/web_helpers.h"

#include <chrono>
#include <cmath>

namespace Plinth
{
namespace
{
// What a page's cancellation redirect holds after the scheme's colon.
const char c_cancelledSpecifier[] = "//share?result=canceled";
// The close image, from the content the bundle holds.
const char c_closeImage[] = "ui/vector/google_dialog_close.svg";
// The large spinner's size.
const float c_spinnerSize = 37.0f;

// A steady clock does not jump when the time of day is set; the dialog uses differences of it
// alone.
double MachineClock()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double (*s_clock)() = &MachineClock;
int s_live = 0;

// "%" and two hex digits is that byte; everything else, "+" among it, stands as it is.
std::string PercentUnescape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        // The length is checked before the digits are read, so a cut-off "%4" at the end stays as
        // text. "%41" gives 4 * 16 + 1 = 65, the letter "A", and the index then skips both digits.
        if (text[i] == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
            HexDigitValue(text[i + 2]) >= 0)
        {
            out.push_back(static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2])));
            i += 2;
        }
        else
            out.push_back(text[i]);
    }
    return out;
}
} // namespace

const char* GoogleBundleIdentifier()
{
    return GetBuildBundleIdentifier();
}

GoogleDialog::GoogleDialog(const std::string& serverUrl, const Params& params, bool isViewInvisible,
                           GoogleDialogDelegate* delegate)
    : m_delegate(delegate), m_params(params), m_serverUrl(serverUrl),
      m_webView(Kits::Rect{0.0f, 0.0f, 480.0f, 480.0f}), m_isViewInvisible(isViewInvisible),
      m_self(std::make_shared<GoogleDialog*>(this))
{
    ++s_live;
    SetOpaque(false);
    // The frame: grey at 0.3 with 0.8 alpha.
    SetBackgroundColor(0.3f, 0.3f, 0.3f, 0.8f);
    m_webView.SetDelegate(this);
    m_closeButton.SetImageNamed(c_closeImage);
    m_closeButton.SetAction(Delegate0<void>(this, &GoogleDialog::Cancel));
    m_spinner.SetFrame(Kits::Rect{0.0f, 0.0f, c_spinnerSize, c_spinnerSize});
    m_spinner.SetHidden(true);
    AddSubview(&m_webView);
    AddSubview(&m_closeButton);
    AddSubview(&m_spinner);
}

// The slot is emptied first, so posted blocks and methods still on the stack see that the dialog
// is gone. The rest detaches it from whatever could call it or still holds its views.
GoogleDialog::~GoogleDialog()
{
    *m_self = nullptr;
    m_webView.SetDelegate(nullptr);
    RemoveObservers();
    RemoveFromSuperview();
    m_modalBackground.RemoveFromSuperview();
    --s_live;
}

// The clock is shared by all dialogs; null brings back the machine's.
void GoogleDialog::SetClockForTesting(double (*clock)())
{
    s_clock = clock != nullptr ? clock : &MachineClock;
}

int GoogleDialog::GetLiveCount()
{
    return s_live;
}

// From here on the dialog owns itself: m_shown makes Dismiss arrange for its deletion, so it must
// have been made with new. One that was not shown stays its creator's to delete.
void GoogleDialog::Show()
{
    m_shown = true;
    Load();
    // Comes before the web view's frame, which is derived from the dialog's: a dialog of 800 by
    // 600 gives a page of 778 by 579.
    SizeToFitOrientation(false);
    m_closeButton.SetFrame(Kits::Rect{2.0f, 2.0f, 29.0f, 29.0f});
    const Kits::Rect& frame = GetFrame();
    m_webView.SetFrame(Kits::Rect{11.0f, 11.0f, frame.width - 22.0f, frame.height - 21.0f});
    if (!m_isViewInvisible)
    {
        ShowSpinner();
        ShowWebView();
    }
}

void GoogleDialog::Load()
{
    LoadURL(m_serverUrl, m_params);
}

void GoogleDialog::LoadURL(const std::string& url, const Params& params)
{
    // Remembered because ShouldStartLoadOfType lets this URL load inside the dialog even when it
    // arrives as a clicked link.
    m_loadingUrl = GenerateURL(url, &params);
    m_webView.LoadRequest(m_loadingUrl);
}

// The "?" is added without looking, so the base must not have a query yet. Values are encoded but
// names are not. The pairs a=1 and result=ok give the base followed by "?a=1&result=ok"; null
// parameters give the base alone.
std::string GoogleDialog::GenerateURL(const std::string& base, const Params* params)
{
    if (params == nullptr)
        return base;
    std::string query;
    std::string encoded;
    for (const auto& param : *params)
    {
        if (!query.empty())
            query += '&';
        query += param.first + "=" + Url::Encode(param.second.c_str(), encoded, true, false);
    }
    return base + "?" + query;
}

void GoogleDialog::ShowWebView()
{
    Kits::RootViewController* root = Kits::RootViewController::Get();
    if (root == nullptr)
        return;
    Kits::View& window = root->GetView();
    m_modalBackground.SetFrame(window.GetFrame());
    m_modalBackground.AddSubview(this);
    window.AddSubview(&m_modalBackground);
    // Shown from almost nothing, it overshoots, falls short and settles.
    m_animatedScale = 0.001f;
    SetScale(m_animatedScale);
    // The bounce takes 0.2 seconds to 1.1, then 0.15 to 0.9 and 0.15 to 1.0, half a second in all.
    Animate(1.1f, 0.3 / 1.5, false, &GoogleDialog::Bounce1AnimationStopped);
    AddObservers();
}

void GoogleDialog::Bounce1AnimationStopped()
{
    Animate(0.9f, 0.3 / 2.0, false, &GoogleDialog::Bounce2AnimationStopped);
}

void GoogleDialog::Bounce2AnimationStopped()
{
    // The last stage needs a function to end with as well, since Tick takes a null step to mean
    // that nothing is animating.
    Animate(1.0f, 0.3 / 2.0, false, &GoogleDialog::BounceEnded);
}

// Centres the spinner on the page, so the web view's frame has to be set first. For a page of 778
// by 579 at 11, 11 it lands at 381.5, 282.
void GoogleDialog::ShowSpinner()
{
    const Kits::Rect& web = m_webView.GetFrame();
    m_spinner.SetFrame(Kits::Rect{web.x + (web.width - c_spinnerSize) * 0.5f,
                                  web.y + (web.height - c_spinnerSize) * 0.5f, c_spinnerSize, c_spinnerSize});
    m_spinner.SetHidden(false);
}

void GoogleDialog::HideSpinner()
{
    m_spinner.SetHidden(true);
}

void GoogleDialog::SizeToFitOrientation(bool transform)
{
    if (transform)
        SetScale(1.0f);
    float width = 0.0f;
    float height = 0.0f;
    Kits::Device::GetScreenSize(width, height);
    const float centreX = std::ceil(width / 2.0f);
    const float centreY = std::ceil(height / 2.0f);
    // On idiom 1 a margin is left around the dialog: a screen of 1024 by 768 gives 921 by 691 at
    // 51.5, 38.5.
    const float scale = Kits::Device::UserInterfaceIdiom() == 1 ? 0.9f : 1.0f;
    // The view's points are the interface's own, landscape already: nothing swaps.
    const float fitWidth = std::floor(width * scale);
    const float fitHeight = std::floor(height * scale);
    Kits::RootViewController* root = Kits::RootViewController::Get();
    // The orientation laid out for is kept, as rotation and keyboard handling compare against it;
    // 3 stands in when there is no root controller.
    m_orientation = root != nullptr ? root->GetStatusBarOrientation() : 3;
    SetFrame(Kits::Rect{centreX - fitWidth / 2.0f, centreY - fitHeight / 2.0f, fitWidth, fitHeight});
}

bool GoogleDialog::ShouldRotateToOrientation(int orientation) const
{
    return orientation >= 1 && orientation <= 4 && orientation != m_orientation;
}

void GoogleDialog::DeviceOrientationDidChange()
{
    Kits::RootViewController* root = Kits::RootViewController::Get();
    // No new layout while the keyboard is up: KeyboardWillHide tests the orientation again to undo
    // the page's growth, and a change in between could leave the two unmatched.
    if (m_showingKeyboard || root == nullptr || !ShouldRotateToOrientation(root->GetStatusBarOrientation()))
        return;
    UpdateWebOrientation();
    SizeToFitOrientation(true);
}

void GoogleDialog::UpdateWebOrientation()
{
    if (Kits::IsLandscapeOrientation(m_orientation))
        m_webView.EvaluateJavaScript("document.body.setAttribute('orientation', 90);");
    else
        m_webView.EvaluateJavaScript("document.body.removeAttribute('orientation');");
}

void GoogleDialog::AddObservers()
{
    // A second registration would store the dialog as its own next observer, and each notice would
    // then call itself without end.
    if (m_observing)
        return;
    m_observing = true;
    // The keyboard's notices have one observer: the dialog stands in front and hands them on.
    m_nextObserver = Linux::GetKeyboardNoticeObserver();
    Linux::SetKeyboardNoticeObserver(this);
}

void GoogleDialog::RemoveObservers()
{
    if (!m_observing)
        return;
    m_observing = false;
    if (Linux::GetKeyboardNoticeObserver() == this)
        Linux::SetKeyboardNoticeObserver(m_nextObserver);
    m_nextObserver = nullptr;
}

void GoogleDialog::KeyboardNoticed(const Linux::KeyboardNotice& notice)
{
    // The next observer may delete this dialog, so the slot is held in a local: after the call it
    // can be read when the members no longer can.
    std::shared_ptr<GoogleDialog*> self = m_self;
    if (m_nextObserver != nullptr)
        m_nextObserver->KeyboardNoticed(notice);
    if (*self == nullptr)
        return;
    if (notice.m_type == Linux::KeyboardNotice::WillShow)
        KeyboardWillShow();
    else
        KeyboardWillHide();
}

void GoogleDialog::KeyboardWillShow()
{
    // A keyboard that changes its size while up notices again: the page grows once.
    if (m_showingKeyboard)
        return;
    // Set even where the page keeps its size, because DeviceOrientationDidChange depends on it.
    m_showingKeyboard = true;
    if (Kits::Device::UserInterfaceIdiom() == 1 || !Kits::IsLandscapeOrientation(m_orientation))
        return;
    // Ten points are added on each side, so a page of 778 by 579 at 11, 11 becomes 798 by 599 at
    // 1, 1. KeyboardWillHide takes off exactly the same.
    Kits::Rect frame = m_webView.GetFrame();
    m_webView.SetFrame(
        Kits::Rect{frame.x - 10.0f, frame.y - 10.0f, frame.width + 20.0f, frame.height + 20.0f});
}

void GoogleDialog::KeyboardWillHide()
{
    if (!m_showingKeyboard)
        return;
    m_showingKeyboard = false;
    if (Kits::Device::UserInterfaceIdiom() == 1 || !Kits::IsLandscapeOrientation(m_orientation))
        return;
    Kits::Rect frame = m_webView.GetFrame();
    m_webView.SetFrame(
        Kits::Rect{frame.x + 10.0f, frame.y + 10.0f, frame.width - 20.0f, frame.height - 20.0f});
}

// Replaces whatever animation is running, whose following step is then not called; a dismissal in
// mid-bounce relies on this. It starts from the present value, so nothing jumps. The step must not
// be null.
void GoogleDialog::Animate(float to, double duration, bool alpha, void (GoogleDialog::*then)())
{
    m_animation.start = s_clock();
    m_animation.duration = duration;
    m_animation.from = alpha ? GetAlpha() : m_animatedScale;
    m_animation.to = to;
    m_animation.alpha = alpha;
    m_animation.step = then;
    ScheduleTick();
}

void GoogleDialog::ScheduleTick()
{
    // One tick is queued at a time. The flag is cleared before Tick runs, so that Tick can post
    // the next one.
    if (m_tickPosted)
        return;
    m_tickPosted = true;
    // The block holds the slot weakly, so it neither keeps it alive nor touches a dialog deleted
    // before the queue reaches it.
    std::weak_ptr<GoogleDialog*> weak = m_self;
    Kits::MainQueue::Get().Post(
        [weak]()
        {
            std::shared_ptr<GoogleDialog*> self = weak.lock();
            if (!self || *self == nullptr)
                return;
            (*self)->m_tickPosted = false;
            (*self)->Tick();
        });
}

void GoogleDialog::Tick()
{
    const double now = s_clock();
    if (m_animation.step != nullptr)
    {
        const double elapsed = now - m_animation.start;
        // Within a microsecond of its end an animation has ended: the clock's sums are not exact.
        const double done =
            elapsed + 1e-6 >= m_animation.duration ? 1.0 : std::fmax(0.0, elapsed / m_animation.duration);
        // Linear between the ends: from 0.001 to 1.1 in 0.2 seconds, the scale after 0.1 is
        // 0.5505. A clock behind the start counts as no progress, and a zero duration ends at once
        // without a division.
        const float value = m_animation.from + (m_animation.to - m_animation.from) * static_cast<float>(done);
        if (m_animation.alpha)
            SetAlpha(value);
        else
        {
            m_animatedScale = value;
            SetScale(value);
        }
        if (done >= 1.0)
        {
            // The step is cleared before it is called, because it often starts the next animation
            // and clearing afterwards would erase that one.
            void (GoogleDialog::*then)() = m_animation.step;
            m_animation.step = nullptr;
            std::shared_ptr<GoogleDialog*> self = m_self;
            (this->*then)();
            if (*self == nullptr)
                return;
        }
    }
    if (m_showAt >= 0.0 && now >= m_showAt)
    {
        // A negative time means that no showing is due, so it is reset before the dialog appears.
        m_showAt = -1.0;
        ShowWebView();
    }
    if (m_animation.step != nullptr || m_showAt >= 0.0)
        ScheduleTick();
}

bool GoogleDialog::ShouldStartLoad(Kits::WebView& view, const std::string& url)
{
    return ShouldStartLoadOfType(view, url, Kits::NavigationType::Other);
}

bool GoogleDialog::ShouldStartLoadOfType(Kits::WebView&, const std::string& url, Kits::NavigationType type)
{
    const size_t colon = url.find(':');
    if (colon != std::string::npos && url.compare(0, colon, GoogleBundleIdentifier()) == 0)
    {
        // The whole rest of the URL must match to count as a cancellation; any other redirect to
        // the scheme is a success, with its URL passed on for the delegate to read. The delegate
        // may have deleted the dialog by the return, so no member is touched after this.
        if (url.compare(colon + 1, std::string::npos, c_cancelledSpecifier) == 0)
            DialogDidCancel(url);
        else
            DialogDidSucceed(url);
        return false;
    }
    if (type != Kits::NavigationType::LinkClicked || url == m_loadingUrl)
        return true;
    // A clicked link does not load in the dialog. It opens in the browser unless a delegate
    // refuses, and either way the page stays where it is.
    if (m_delegate == nullptr || m_delegate->DialogShouldOpenUrlInExternalBrowser(*this, url))
        Web::OpenUrl(url.c_str());
    return false;
}

void GoogleDialog::DidFinishLoad(Kits::WebView&)
{
    if (m_isViewInvisible)
    {
        // An invisible dialog appears 0.05 seconds after its page has finished, and Tick watches
        // for that moment.
        m_showAt = s_clock() + 0.05;
        ScheduleTick();
    }
    else
        HideSpinner();
    UpdateWebOrientation();
}

void GoogleDialog::DidFailLoad(Kits::WebView&, const std::string& error)
{
    // A load that another took the place of, and a redirect the dialog kept for itself.
    if (error == "cancelled" || error == "interrupted by the policy")
        return;
    DismissWithError(error, true);
}

void GoogleDialog::Cancel()
{
    // The empty URL tells the delegate that no page redirect caused this.
    DialogDidCancel(std::string());
}

void GoogleDialog::DialogDidSucceed(const std::string& url)
{
    // A dialog on its way out has said how it ended: a second click of its button says nothing.
    if (m_dismissed)
        return;
    // The delegate may delete the dialog from its callback, hence the local hold on the slot and
    // the test after it. On success it hears twice: first with the URL, then from
    // DismissWithSuccess without it.
    std::shared_ptr<GoogleDialog*> self = m_self;
    if (m_delegate != nullptr)
        m_delegate->DialogCompleteWithUrl(*this, url);
    if (*self != nullptr)
        DismissWithSuccess(true, true);
}

void GoogleDialog::DialogDidCancel(const std::string& url)
{
    if (m_dismissed)
        return;
    std::shared_ptr<GoogleDialog*> self = m_self;
    if (m_delegate != nullptr)
        m_delegate->DialogDidNotCompleteWithUrl(*this, url);
    if (*self != nullptr)
        DismissWithSuccess(false, true);
}

void GoogleDialog::DismissWithSuccess(bool success, bool animated)
{
    // Tested again because the delegate may already have dismissed the dialog while it was being
    // given the URL.
    if (m_dismissed)
        return;
    std::shared_ptr<GoogleDialog*> self = m_self;
    if (m_delegate != nullptr)
    {
        if (success)
            m_delegate->DialogDidComplete(*this);
        else
            m_delegate->DialogDidNotComplete(*this);
    }
    if (*self != nullptr)
        Dismiss(animated);
}

void GoogleDialog::DismissWithError(const std::string& error, bool animated)
{
    if (m_dismissed)
        return;
    std::shared_ptr<GoogleDialog*> self = m_self;
    if (m_delegate != nullptr)
        m_delegate->DialogDidFailWithError(*this, error);
    if (*self != nullptr)
        Dismiss(animated);
}

void GoogleDialog::Dismiss(bool animated)
{
    if (m_dismissed)
        return;
    // Set before anything else, so that a second dismissal from any path returns early. Resetting
    // the show time below keeps a dialog still waiting for its page from appearing after its end.
    m_dismissed = true;
    m_showAt = -1.0;
    m_loadingUrl.clear();
    // Whatever the page still does is of no interest now; its end stays unheard.
    m_webView.SetDelegate(nullptr);
    m_webView.StopLoading();
    m_deleteWhenCleanedUp = m_shown;
    // The fade needs the dialog to be in a window; otherwise the cleanup follows directly.
    if (animated && IsInWindow())
        Animate(0.0f, 0.3, true, &GoogleDialog::PostDismissCleanup);
    else
        PostDismissCleanup();
}

void GoogleDialog::PostDismissCleanup()
{
    RemoveObservers();
    RemoveFromSuperview();
    m_modalBackground.RemoveFromSuperview();
    if (!m_deleteWhenCleanedUp)
        return;
    // Cleared so that a second cleanup posts no second deletion. The deletion waits for the queue
    // because Tick or the web view's caller may still be using the dialog further up the stack.
    m_deleteWhenCleanedUp = false;
    std::weak_ptr<GoogleDialog*> weak = m_self;
    Kits::MainQueue::Get().Post(
        [weak]()
        {
            std::shared_ptr<GoogleDialog*> self = weak.lock();
            if (self && *self != nullptr)
                delete *self;
        });
}

bool GoogleDialog::GetStringFromUrl(const std::string& url, const std::string& needle, std::string& value)
{
    if (needle.empty())
        return false;
    size_t at = url.find(needle);
    while (at != std::string::npos && at != 0 && url[at - 1] != '?' && url[at - 1] != '&' &&
           url[at - 1] != '#')
        at = url.find(needle, at + 1);
    if (at == std::string::npos)
        return false;
    const size_t start = at + needle.size();
    const size_t end = url.find('&', start);
    value = PercentUnescape(url.substr(start, end == std::string::npos ? std::string::npos : end - start));
    return true;
}

bool GoogleDialog::TestBoolUrlParam(const std::string& url, const std::string& param)
{
    std::string value;
    if (!GetStringFromUrl(url, param, value))
        return false;
    // Skips blanks, one sign and leading zeros, then judges by the next character alone. "007"
    // stops at 7 and is true, "0" runs out and is false, "yes" is true and "no" is false.
    size_t i = 0;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t'))
        ++i;
    if (i < value.size() && (value[i] == '+' || value[i] == '-'))
        ++i;
    while (i < value.size() && value[i] == '0')
        ++i;
    if (i >= value.size())
        return false;
    const char c = value[i];
    return c == 'y' || c == 'Y' || c == 't' || c == 'T' || (c >= '1' && c <= '9');
}
} // namespace Plinth
