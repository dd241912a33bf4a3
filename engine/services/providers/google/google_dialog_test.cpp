/*
 * Drives real dialogs against a local HTTP peer and checks their layout, their animations and the
 * messages they send to a recording delegate. Time is a plain number that the tests move by hand,
 * so an animation stands still until the clock is advanced and the main queue is pumped. A typical
 * test makes a dialog, shows it, lets its page settle, checks it, cancels it and then pumps until
 * no dialog is left. That last step matters, because a shown dialog deletes itself and holds a
 * bare pointer to the fixture's recorder. Page loads run in real time, so waiting for them sleeps
 * as well as advancing the clock.
 */
#include "engine/services/providers/google/google_dialog.h"

#include "engine/platform/kits/views/views_test_support.h"
#include "engine/platform/kits/views/web_view_pages_test_support.h"
#include "engine/platform/linux/overlay_panels.h"
#include "engine/platform/linux/url_opener_test_support.h"
#include "engine/platform/plinth_view.h"
#include "tests/peers/http_peer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace Plinth;
using Plinth::Testing::ViewsSandboxScope;

namespace
{
// At file level because the dialog takes its clock as a plain function pointer, which can carry no
// state of its own. The fixture sets it back to 100 for each test.
double s_now = 100.0;
double TestClock()
{
    return s_now;
}

// What the dialog told its delegate, a line per message.
class Recorder : public GoogleDialogDelegate
{
public:
    // A completion is two messages, the one with the URL first and then the plain one. Both are
    // recorded, so the tests check their order as well as their text.
    void DialogCompleteWithUrl(GoogleDialog&, const std::string& url) override { lines.push_back("complete " + url); }
    void DialogDidNotCompleteWithUrl(GoogleDialog&, const std::string& url) override
    {
        lines.push_back("not complete " + url);
    }
    void DialogDidComplete(GoogleDialog&) override { lines.push_back("did complete"); }
    void DialogDidNotComplete(GoogleDialog&) override { lines.push_back("did not complete"); }
    void DialogDidFailWithError(GoogleDialog&, const std::string& error) override { lines.push_back("error " + error); }
    bool DialogShouldOpenUrlInExternalBrowser(GoogleDialog&, const std::string& url) override
    {
        // The question is recorded before it is answered, so a test can tell a link that was
        // declined from one the dialog never asked about.
        lines.push_back("outside? " + url);
        return openOutside;
    }

    std::vector<std::string> lines;
    bool openOutside = true;
};

// Shared ground for the tests: the hand-driven clock, the peer with its pages and the recorder.
// Make hands out a bare pointer, and a test must not touch it again after SettleAndEnd.
class GoogleDialogTest : public ::testing::Test
{
protected:
    GoogleDialogTest()
    {
        // Set before any dialog exists, so that no animation takes its start from the machine's
        // clock or from the time an earlier test reached.
        s_now = 100.0;
        GoogleDialog::SetClockForTesting(&TestClock);
        Testing::ServeWebViewPages(m_peer);
        m_peer.SetHandler([](Peers::HttpPeer::Exchange& exchange) {
            if (exchange.Path() == "/share")
            {
                // Without a "?" find gives npos, and adding 1 wraps to 0, so the whole path is
                // then searched.
                const std::string query = exchange.Request().m_path.substr(exchange.Request().m_path.find('?') + 1);
                const bool cancel = query.find("cancel=1") != std::string::npos;
                // A redirect to the application's scheme is how a page ends the dialog. With
                // "cancel=1" in the query the target ends in "://share?result=canceled", otherwise
                // in "://share?result=ok".
                exchange.Reply(302,
                               std::string("Location: ") + GoogleBundleIdentifier() +
                                   (cancel ? "://share?result=canceled" : "://share?result=ok") + "\r\n",
                               "");
                return true;
            }
            return false;
        });
    }
    ~GoogleDialogTest() override
    {
        // Stopped while the recorder and the sandbox still exist, since members are destroyed only
        // after this body has run.
        m_peer.Stop();
        GoogleDialog::SetClockForTesting(nullptr);
    }

    // Each test shows it, and from then on it is the dialog's own.
    GoogleDialog* Make(const std::string& path, const GoogleDialog::Params& params = {}, bool invisible = false)
    {
        return new GoogleDialog(m_peer.Url(path), params, invisible, &m_recorder);
    }
    // Runs the clock on and pumps the dialog's animations once.
    static void Advance(double seconds)
    {
        // The clock moves before the pump, so the tick that runs in it sees the new time. One
        // round keeps the step exact: half of a 0.3 s fade is Advance(0.15).
        s_now += seconds;
        ViewsSandboxScope::Pump(1);
    }
    // Pumps until the dialogs have gone, running the clock on so that their animations end.
    static void SettleAndEnd()
    {
        // The queue must be empty too, or work still posted would run in the next dialog's rounds.
        // A fade of 0.3 s takes about six rounds at 0.05 s each.
        PumpUntil([]() { return GoogleDialog::GetLiveCount() == 0 && Kits::MainQueue::Get().IsEmpty(); });
    }
    // Pumps, running the clock on, until the dialog's page has arrived or failed.
    static void SettleLoad(GoogleDialog* dialog)
    {
        ViewsSandboxScope::Pump(2);
        // The condition reads the dialog after every round, so this is only for a page whose load
        // leaves the dialog standing. Where the load itself ends the dialog, as with "/share" and
        // "/missing", the tests use SettleAndEnd.
        PumpUntil([dialog]() { return !dialog->GetWebView().IsLoading(); });
    }
    // The fetches run on the transport's own time: each round sleeps a little. Gives up after about
    // four seconds.
    static void PumpUntil(const std::function<bool()>& done)
    {
        // Running out of rounds reports nothing here; the caller's own expectations have to notice
        // it. The condition is tested before the clock moves, so the clock stops at the round that
        // fulfilled it.
        for (int i = 0; i < 4000 && !done(); ++i)
        {
            s_now += 0.05;
            ViewsSandboxScope::Pump(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Declared first and therefore destroyed last, after the recorder and the peer.
    ViewsSandboxScope m_scope;
    Peers::HttpPeer m_peer;
    Recorder m_recorder;
};
} // namespace

TEST_F(GoogleDialogTest, LayoutFillsThePhoneViewAndNinetyPercentOfTheTabletOne)
{
    struct Case
    {
        float viewWidth;
        float viewHeight;
        float width;
        float height;
    };
    // The tablet's 90 percent is rounded down: 1024 gives 921.6, so 921, and 768 gives 691.2, so
    // 691. The two phone sizes are filled completely.
    const Case cases[] = {{1024, 768, 921, 691}, {480, 320, 480, 320}, {568, 320, 568, 320}};
    for (const Case& c : cases)
    {
        Kits::Device::SetScreenSizeForTesting(c.viewWidth, c.viewHeight);
        GoogleDialog* dialog = Make("/page");
        dialog->Show();
        const Kits::Rect frame = dialog->GetFrame();
        EXPECT_EQ(frame.width, c.width) << c.viewWidth;
        EXPECT_EQ(frame.height, c.height) << c.viewWidth;
        // Centred on the view's centre.
        EXPECT_FLOAT_EQ(frame.x + frame.width / 2, c.viewWidth / 2) << c.viewWidth;
        EXPECT_FLOAT_EQ(frame.y + frame.height / 2, c.viewHeight / 2) << c.viewWidth;
        const Kits::Rect web = dialog->GetWebView().GetFrame();
        EXPECT_EQ(web.x, 11.0f);
        EXPECT_EQ(web.y, 11.0f);
        // The margins are 11 on the left, right and top but 10 at the bottom, hence 22 off the
        // width and 21 off the height. On the tablet the page is 899 by 670.
        EXPECT_EQ(web.width, c.width - 22) << c.viewWidth;
        EXPECT_EQ(web.height, c.height - 21) << c.viewWidth;
        const Kits::Rect close = dialog->GetCloseButton().GetFrame();
        EXPECT_EQ(close.x, 2.0f);
        EXPECT_EQ(close.y, 2.0f);
        EXPECT_EQ(close.width, 29.0f);
        EXPECT_EQ(close.height, 29.0f);
        EXPECT_EQ(dialog->GetCloseButton().GetImageName(), "ui/vector/google_dialog_close.svg");
        // The spinner waits on the web view's centre.
        const Kits::Rect spinner = dialog->GetSpinner().GetFrame();
        EXPECT_FLOAT_EQ(spinner.x + spinner.width / 2, web.x + web.width / 2);
        EXPECT_FLOAT_EQ(spinner.y + spinner.height / 2, web.y + web.height / 2);
        dialog->Cancel();
        SettleAndEnd();
    }
}

TEST_F(GoogleDialogTest, TheFrameButtonSpinnerAndPageStandAsPanelsAndBounceIn)
{
    // Panels are counted against this baseline: showing adds the frame, the close button, the
    // spinner and the web view, and the dialog's end must take all four away again.
    const int before = Linux::GetOverlayPanelCount();
    GoogleDialog* dialog = Make("/stall");
    dialog->Show();
    EXPECT_EQ(Linux::GetOverlayPanelCount(), before + 4);
    EXPECT_TRUE(dialog->IsInWindow());

    // The scale runs 0.001 to 1.1 in 0.2 s, to 0.9 in 0.15 s and to 1 in 0.15 s.
    struct Step
    {
        double after;
        float scale;
    };
    // Each leg is sampled halfway and at its end, which shows that it is linear: (0.001 + 1.1) / 2
    // is 0.5505, and (1.1 + 0.9) / 2 is 1.0. The last entry goes past the end to see that the
    // scale rests at 1.
    const Step steps[] = {{0.0, 0.001f}, {0.1, 0.5505f}, {0.1, 1.1f}, {0.075, 1.0f}, {0.075, 0.9f},
                          {0.15, 1.0f},  {0.2, 1.0f}};
    for (const Step& step : steps)
    {
        Advance(step.after);
        EXPECT_NEAR(dialog->GetScale(), step.scale, 1e-4) << "at " << s_now;
    }
    EXPECT_FALSE(dialog->IsAnimating());

    // The close button's panel stands where the button does: clicking it cancels.
    const Kits::Rect close = dialog->GetCloseButton().GetScreenFrame();
    // Began and ended carry the same touch number, so they make one click. The bounce is over by
    // now, so the button's frame is at full scale and 10 units in lies well within its 29.
    EXPECT_TRUE(Linux::HandleOverlayTouch(3, PlinthTouch::Began, close.x + 10, close.y + 10));
    EXPECT_TRUE(Linux::HandleOverlayTouch(3, PlinthTouch::Ended, close.x + 10, close.y + 10));
    EXPECT_EQ(m_recorder.lines, (std::vector<std::string>{"not complete ", "did not complete"}));
    // A second click while it fades says nothing more.
    dialog->GetCloseButton().SendActions();
    EXPECT_EQ(m_recorder.lines.size(), 2u);

    // It fades out over 0.3 s, then leaves the window and goes.
    Advance(0.15);
    EXPECT_NEAR(dialog->GetAlpha(), 0.5f, 1e-4);
    EXPECT_TRUE(dialog->IsInWindow());
    SettleAndEnd();
    EXPECT_EQ(GoogleDialog::GetLiveCount(), 0);
    EXPECT_EQ(Linux::GetOverlayPanelCount(), before);
}

TEST_F(GoogleDialogTest, TheQueryTakesItsKeysInByteOrderAndEscapesEveryReservedCharacter)
{
    // Byte order puts capitals before small letters, so "Zeta" precedes "alpha" although it is
    // listed after "text". A space becomes %20 rather than a plus, and the accented letter becomes
    // its two UTF-8 bytes, %C3%A9.
    const GoogleDialog::Params params = {{"text", "a b+c/d:é"}, {"Zeta", "1"}, {"alpha", "x&y=z?#[]'\"!*();@$,%"}};
    EXPECT_EQ(GoogleDialog::GenerateURL("https://h/share", &params),
              "https://h/share?Zeta=1&alpha=x%26y%3Dz%3F%23%5B%5D%27%22%21%2A%28%29%3B%40%24%2C%25"
              "&text=a%20b%2Bc%2Fd%3A%C3%A9");
    EXPECT_EQ(GoogleDialog::GenerateURL("https://h/share", nullptr), "https://h/share");

    // The page is asked for with that query.
    GoogleDialog* dialog = Make("/page", {{"b", "2"}, {"a", "1 1"}});
    dialog->Show();
    SettleLoad(dialog);
    ASSERT_FALSE(m_peer.Seen().empty());
    EXPECT_EQ(m_peer.Seen().back().m_path, "/page?a=1%201&b=2");
    EXPECT_EQ(dialog->GetLoadingURL(), m_peer.Url("/page?a=1%201&b=2"));
    // The page arrived: the spinner has gone and the page is told the interface lies on its side.
    EXPECT_TRUE(dialog->GetSpinner().IsHidden());
    EXPECT_EQ(dialog->GetWebView().GetEvaluatedScripts(),
              (std::vector<std::string>{"document.body.setAttribute('orientation', 90);"}));
    dialog->Cancel();
    SettleAndEnd();
}

TEST_F(GoogleDialogTest, ARedirectToTheApplicationsSchemeEndsTheDialog)
{
    struct Case
    {
        // The value sent for "cancel". Only "1" makes the peer redirect to the cancellation; "ok"
        // gets the success.
        const char* params;
        std::vector<std::string> lines;
    };
    const std::string scheme = GoogleBundleIdentifier();
    const Case cases[] = {
        {"ok", {"complete " + scheme + "://share?result=ok", "did complete"}},
        {"1", {"not complete " + scheme + "://share?result=canceled", "did not complete"}},
    };
    for (const Case& c : cases)
    {
        m_recorder.lines.clear();
        GoogleDialog* dialog = Make("/share", {{"cancel", c.params}});
        dialog->Show();
        SettleAndEnd();
        // The redirect the dialog kept for itself fails the load "interrupted", which it leaves unsaid.
        EXPECT_EQ(m_recorder.lines, c.lines) << c.params;
        EXPECT_EQ(GoogleDialog::GetLiveCount(), 0);
    }
}

TEST_F(GoogleDialogTest, ThePagesOwnNavigationStaysInsideUnlessItIsAClickedLink)
{
    Testing::RecordingOpener opener(m_scope.Root().string());
    const std::string scheme = GoogleBundleIdentifier();
    struct Case
    {
        std::string url;
        Kits::NavigationType type;
        bool openOutside;
        std::vector<std::string> lines;
        bool loads;
        bool ends;
    };
    // The fragment makes this differ from the URL the dialog loads, because a clicked link to the
    // loading URL itself would stay inside without the delegate being asked.
    const std::string other = m_peer.Url("/page#other");
    const Case cases[] = {
        {other, Kits::NavigationType::Other, true, {}, true, false},
        {other, Kits::NavigationType::FormSubmitted, true, {}, true, false},
        {other, Kits::NavigationType::LinkClicked, false, {"outside? " + other}, false, false},
        // Another application's scheme, one that only begins like ours, is no end of the dialog.
        // (It is no page the view fetches either.)
        {scheme + "x://share?result=canceled", Kits::NavigationType::Other, true, {"error unsupported URL"}, true,
         true},
        // Only the exact cancellation cancels.
        {scheme + ":share?result=canceled", Kits::NavigationType::Other, true,
         {"complete " + scheme + ":share?result=canceled", "did complete"}, false, true},
        {scheme + "://share?result=canceled", Kits::NavigationType::LinkClicked, true,
         {"not complete " + scheme + "://share?result=canceled", "did not complete"}, false, true},
    };
    for (const Case& c : cases)
    {
        m_recorder.lines.clear();
        m_recorder.openOutside = c.openOutside;
        GoogleDialog* dialog = Make("/page");
        dialog->Show();
        SettleLoad(dialog);
        dialog->GetWebView().SimulateNavigation(c.url, c.type);
        EXPECT_EQ(m_recorder.lines, c.lines) << c.url;
        // An accepted navigation becomes the view's request even if its fetch then fails, as with
        // the foreign scheme. Nothing has been pumped since the navigation, so a dialog that has
        // just ended still exists to be asked.
        EXPECT_EQ(dialog->GetWebView().GetRequestUrl() == c.url, c.loads) << c.url;
        if (!c.ends)
            dialog->Cancel();
        SettleAndEnd();
    }
    EXPECT_EQ(opener.Opened(50), "") << "a declined link stays shut";

    // A clicked link to the page being loaded stays; one to another page opens outside.
    m_recorder.lines.clear();
    m_recorder.openOutside = true;
    GoogleDialog* dialog = Make("/page");
    dialog->Show();
    // The page has not been waited for, so this click meets a load in progress. It must leave no
    // "outside?" line, which the single line expected below confirms.
    dialog->GetWebView().SimulateNavigation(dialog->GetLoadingURL(), Kits::NavigationType::LinkClicked);
    EXPECT_EQ(dialog->GetWebView().GetRequestUrl(), dialog->GetLoadingURL());
    dialog->GetWebView().SimulateNavigation("https://elsewhere.invalid/b", Kits::NavigationType::LinkClicked);
    EXPECT_EQ(opener.Opened(3000), "https://elsewhere.invalid/b\n");
    EXPECT_EQ(m_recorder.lines, (std::vector<std::string>{"outside? https://elsewhere.invalid/b"}));
    dialog->Cancel();
    SettleAndEnd();
}

TEST_F(GoogleDialogTest, AFailedLoadEndsTheDialogButACancelledOneDoesNot)
{
    GoogleDialog* failing = Make("/missing");
    failing->Show();
    SettleAndEnd();
    // A failure is told by the error message alone, without a "did not complete" after it.
    EXPECT_EQ(m_recorder.lines, (std::vector<std::string>{"error HTTP status 404"}));

    // The page moves on before its first answer came: the first load is cancelled, unsaid.
    m_recorder.lines.clear();
    GoogleDialog* dialog = Make("/stall");
    dialog->Show();
    ViewsSandboxScope::Pump(2);
    dialog->GetWebView().SimulateNavigation(m_peer.Url("/page"));
    SettleLoad(dialog);
    // The message after << is evaluated only when the check fails, and then the list has a first
    // line to show.
    EXPECT_TRUE(m_recorder.lines.empty()) << m_recorder.lines.front();
    EXPECT_TRUE(dialog->IsInWindow());
    dialog->Cancel();
    SettleAndEnd();
}

TEST_F(GoogleDialogTest, AnInvisibleDialogShowsOnlyOnceItsPageHasLoaded)
{
    GoogleDialog* dialog = Make("/page", {}, true);
    dialog->Show();
    EXPECT_FALSE(dialog->IsInWindow());
    SettleLoad(dialog);
    EXPECT_FALSE(dialog->IsInWindow()) << "not before 0.05 s";
    // The wait for the page stopped the clock in the round that saw it loaded, so the delay of
    // 0.05 s has not run yet. This step of 0.06 s takes the clock just past it.
    Advance(0.06);
    EXPECT_TRUE(dialog->IsInWindow());
    dialog->Cancel();
    SettleAndEnd();
    EXPECT_EQ(GoogleDialog::GetLiveCount(), 0);
}

TEST_F(GoogleDialogTest, ThePageGrowsForThePhonesKeyboardOnceAndTheNoticesGoOn)
{
    struct Observer : Linux::IKeyboardNoticeObserver
    {
        int notices = 0;
        void KeyboardNoticed(const Linux::KeyboardNotice&) override { ++notices; }
    } earlier;
    // The observer in place is kept and put back at the end, because the one registered here is a
    // local that dies with this test.
    Linux::IKeyboardNoticeObserver* before = Linux::GetKeyboardNoticeObserver();
    Linux::SetKeyboardNoticeObserver(&earlier);
    struct Case
    {
        float width;
        float height;
        float grows;
    };
    for (const Case& c : {Case{480, 320, 10}, Case{1024, 768, 0}})
    {
        Kits::Device::SetScreenSizeForTesting(c.width, c.height);
        GoogleDialog* dialog = Make("/stall");
        dialog->Show();
        const Kits::Rect rest = dialog->GetWebView().GetFrame();
        Linux::PostKeyboardShown(100, c.width, c.height);
        // A second notice without a hide between them, as when the keyboard changes height. The
        // phone's page must grow once only: from 458 wide to 478, not on to 498.
        Linux::PostKeyboardShown(120, c.width, c.height);
        EXPECT_TRUE(dialog->IsShowingKeyboard());
        const Kits::Rect up = dialog->GetWebView().GetFrame();
        EXPECT_EQ(up.x, rest.x - c.grows) << c.width;
        EXPECT_EQ(up.width, rest.width + 2 * c.grows) << c.width;
        EXPECT_EQ(up.height, rest.height + 2 * c.grows) << c.width;
        // Turning while the keyboard is up lays nothing out again.
        dialog->DeviceOrientationDidChange();
        // Laying out again would bring the phone's page back to 458 wide. On the tablet both
        // widths are the same, so there the check cannot tell.
        EXPECT_EQ(dialog->GetWebView().GetFrame().width, up.width);
        Linux::PostKeyboardHidden(c.width, c.height);
        EXPECT_FALSE(dialog->IsShowingKeyboard());
        EXPECT_EQ(dialog->GetWebView().GetFrame().width, rest.width) << c.width;
        EXPECT_EQ(dialog->GetWebView().GetFrame().y, rest.y) << c.width;
        dialog->Cancel();
        SettleAndEnd();
        EXPECT_EQ(Linux::GetKeyboardNoticeObserver(), &earlier) << "given back when the dialog went";
    }
    // Two dialogs with three notices each, two shown and one hidden. The count holds only if the
    // dialog passes each notice on to the observer it displaced.
    EXPECT_EQ(earlier.notices, 6);
    Linux::SetKeyboardNoticeObserver(before);
}

TEST_F(GoogleDialogTest, AUrlsParameterIsFoundOnlyAfterASeparator)
{
    struct Case
    {
        const char* url;
        const char* needle;
        bool found;
        const char* value;
    };
    // In "xid=1&id=2" the first "id=" follows an "x", so the search must go on to the second one.
    // A plus stays a plus, since only percent escapes are undone, and an empty value still counts
    // as found.
    const Case cases[] = {
        {"app://share?result=ok&id=7", "result=", true, "ok"},
        {"app://share?result=ok&id=7", "id=", true, "7"},
        {"app://share?xid=1&id=2", "id=", true, "2"},
        {"app://share?xid=1", "id=", false, ""},
        {"id=3", "id=", true, "3"},
        {"app://a#token=a%20b+c%C3%A9", "token=", true, "a b+cé"},
        {"app://a?id=", "id=", true, ""},
    };
    for (const Case& c : cases)
    {
        std::string value;
        EXPECT_EQ(GoogleDialog::GetStringFromUrl(c.url, c.needle, value), c.found) << c.url;
        EXPECT_EQ(value, c.value) << c.url;
    }
    struct BoolCase
    {
        const char* url;
        bool value;
    };
    // Leading zeros do not decide the matter: "007" is a non-zero number and so true. A parameter
    // that is not there reads as false.
    const BoolCase bools[] = {{"a://b?x=1", true},   {"a://b?x=YES", true}, {"a://b?x=true", true},
                              {"a://b?x=0", false},  {"a://b?x=no", false}, {"a://b?x=007", true},
                              {"a://b?y=1", false}};
    for (const BoolCase& b : bools)
        EXPECT_EQ(GoogleDialog::TestBoolUrlParam(b.url, "x="), b.value) << b.url;
}
