/*
 * Tests the views kit from the outside: images, the view tree, overlay panels, web views, sheets
 * and alerts. Most tests open a ViewsSandboxScope first, which sets the screen size and the run's
 * answers, and then act as the game and the player would. Work that the kit puts off is driven by
 * pumping, so many tests check that nothing was heard inside a call and then what was heard after
 * it. Web view tests load from a local HTTP peer and compare the delegate's messages in order.
 */
#include "engine/platform/dialog.h"
#include "engine/platform/kits/views/alert_view.h"
#include "engine/platform/kits/views/image.h"
#include "engine/platform/kits/views/sheets.h"
#include "engine/platform/kits/views/view.h"
#include "engine/platform/kits/views/views_test_support.h"
#include "engine/platform/kits/views/web_view_pages_test_support.h"
#include "engine/platform/kits/views/web_view.h"
#include "engine/platform/linux/frame_capture.h"
#include "engine/platform/linux/overlay_panels.h"
#include "engine/platform/plinth_view.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace Plinth;
using namespace Plinth::Kits;
using Plinth::Testing::ViewsSandboxScope;

namespace
{
// Makes the test's PNG with the engine's own writer and reads the file back, so the bytes are a
// real encoding. The file stays in the folder given.
std::vector<uint8_t> PngBytes(int width, int height, const std::filesystem::path& folder)
{
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4, 0x80);
    const std::string path = (folder / "picture.png").string();
    EXPECT_TRUE(Linux::WritePngRGBA(path, rgba.data(), width, height));
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Starts from one good 3 by 2 picture and spoils one header field per case, so a refusal can be
// put down to that field.
TEST(ViewsImage, PngHeaderIsCheckedBeforeAnythingIsDecoded)
{
    ViewsSandboxScope scope;
    const std::vector<uint8_t> good = PngBytes(3, 2, scope.Root());
    std::unique_ptr<Image> image = Image::FromPngData(good.data(), good.size());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetWidth(), 3);
    EXPECT_EQ(image->GetHeight(), 2);
    EXPECT_EQ(image->GetPixels().size(), 3u * 2u * 4u);

    struct Case
    {
        const char* what;
        size_t offset;
        uint8_t value;
    };
    // Offsets into the file: 8 the header's length, 12 its type, 16 width, 20 height, 24 depth,
    // 25 colour type, 28 interlace.
    const Case cases[] = {
        {"signature", 1, 'Q'},     {"chunk length", 11, 14}, {"chunk type", 12, 'i'},
        {"zero width", 19, 0},     {"huge height", 20, 0x7F}, {"depth 3", 24, 3},
        {"colour type 5", 25, 5},  {"interlace 2", 28, 2},
    };
    // The header chunk is 13 bytes long, so a length of 14 is wrong. Setting the height's top byte
    // to 0x7F turns 2 into 2130706434, which must be refused before memory is sized from it.
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bad = good;
        // Width is four bytes, highest first, at 16 to 19. The case clears the last one; the other
        // three are cleared here so that the whole number is zero.
        if (c.offset == 19)
            bad[16] = bad[17] = bad[18] = 0;
        bad[c.offset] = c.value;
        EXPECT_FALSE(Image::HasPngHeader(bad.data(), bad.size())) << c.what;
        EXPECT_EQ(Image::FromPngData(bad.data(), bad.size()), nullptr) << c.what;
    }
    // Twenty bytes end just after the width, so the height and all that follows it are absent.
    EXPECT_FALSE(Image::HasPngHeader(good.data(), 20)) << "cut inside the header";
    // A sound header over a body that does not decode.
    std::vector<uint8_t> cut(good.begin(), good.begin() + 40);
    // The signature and header chunk take 33 bytes, so these 40 hold them whole. The header check
    // must pass and the decoder has to be the one that refuses.
    EXPECT_TRUE(Image::HasPngHeader(cut.data(), cut.size()));
    EXPECT_EQ(Image::FromPngData(cut.data(), cut.size()), nullptr);

    const uint8_t rgba[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Two pixels by one need 2 * 1 * 4 = 8 bytes; one byte fewer or a width of zero gives no
    // image.
    EXPECT_NE(Image::FromRGBA(rgba, 8, 2, 1), nullptr);
    EXPECT_EQ(Image::FromRGBA(rgba, 7, 2, 1), nullptr);
    EXPECT_EQ(Image::FromRGBA(rgba, 8, 0, 1), nullptr);
}

// The two siblings overlap from 30 to 60 on both axes, so the point (32, 32) shows which of them
// is on top after each change.
TEST(ViewsTree, HitTestingFindsTheTopmostShownViewAndBringToFrontReorders)
{
    View root(Rect{0, 0, 100, 100});
    View a(Rect{10, 10, 50, 50});
    View b(Rect{30, 30, 50, 50});
    View inner(Rect{5, 5, 10, 10});
    root.AddSubview(&a);
    root.AddSubview(&b);
    b.AddSubview(&inner);
    // In b's own points this is (2, 2), which misses inner's 5 to 15, so b itself answers.
    EXPECT_EQ(root.HitTest(32, 32), &b);
    // (37, 37) is (7, 7) inside b and so falls within inner, the deeper view.
    EXPECT_EQ(root.HitTest(37, 37), &inner);
    EXPECT_EQ(root.HitTest(15, 15), &a);
    a.BringToFront();
    EXPECT_EQ(root.GetSubviews().back(), &a);
    EXPECT_EQ(root.HitTest(32, 32), &a);
    a.SetHidden(true);
    EXPECT_EQ(root.HitTest(32, 32), &b);
    b.SetUserInteractionEnabled(false);
    // With a hidden and b taking no touches, the point falls through to the root, which still
    // contains it.
    EXPECT_EQ(root.HitTest(32, 32), &root);
    EXPECT_EQ(root.HitTest(140, 40), nullptr);
    // b's x of 30 plus inner's 5; b's refusal of touches has no bearing on where things stand.
    EXPECT_EQ(inner.GetScreenFrame().x, 35.0f);
    b.RemoveFromSuperview();
    // The view left is a: hiding it took it out of hit testing but not out of the tree.
    EXPECT_EQ(root.GetSubviews().size(), 1u);
}

TEST(ViewsRoot, SizeIdiomAndAbsence)
{
    {
        // The block ends this scope before the phone-sized one is made, so the two screen sizes
        // never overlap.
        ViewsSandboxScope scope(1024.0f, 768.0f);
        ASSERT_NE(RootViewController::Get(), nullptr);
        EXPECT_EQ(RootViewController::Get()->GetView().GetFrame().width, 1024.0f);
        EXPECT_EQ(Device::UserInterfaceIdiom(), 1);
        EXPECT_EQ(RootViewController::Get()->GetStatusBarOrientation(), 3);
        // The last argument is the "rootView" answer; it takes effect on the next Get, even though
        // the controller was already handed out above.
        scope.Answer("ask", "ask", true, false);
        EXPECT_EQ(RootViewController::Get(), nullptr);
    }
    ViewsSandboxScope phone(480.0f, 320.0f);
    EXPECT_EQ(Device::UserInterfaceIdiom(), 0);
}

TEST(ViewsAnswers, WrongTypesAndWordsGiveTheDefaults)
{
    Json::Value member(Json::objectValue);
    member["share"] = "done";
    member["compose"] = "maybe";
    // A string where a boolean is wanted: "no" is not read as false, so the default of true
    // stands.
    member["canShare"] = "no";
    member["rootView"] = false;
    const ViewsAnswers answers = ReadViewsAnswers(member);
    EXPECT_EQ(answers.share, "done");
    EXPECT_EQ(answers.compose, "ask");
    EXPECT_TRUE(answers.canShare);
    EXPECT_FALSE(answers.rootView);
    // A member that is no object at all gives the defaults as a whole.
    EXPECT_EQ(ReadViewsAnswers(Json::Value(3)).share, "ask");
}

// A button's action that counts its calls.
struct Counter
{
    // Points at the test's own counter, so a copy held by a delegate adds to the same number.
    int* count;
    void operator()() const { ++*count; }
    bool operator==(const Counter& other) const { return count == other.count; }
};

// Follows a web view and the button inside it as their tree is attached, hidden, shown again and
// detached.
TEST(ViewsPanels, AWebViewAndItsButtonStandAsPanelsOnlyWhileOnScreen)
{
    ViewsSandboxScope scope;
    const int before = Linux::GetOverlayPanelCount();
    View session(Rect{0, 0, 480, 320});
    WebView web(Rect{20, 10, 200, 100});
    Button close;
    close.SetFrame(Rect{170, 0, 30, 30});
    int clicks = 0;
    close.SetAction(Delegate0<void>(Counter{&clicks}, &Counter::operator()));
    session.AddSubview(&web);
    web.AddSubview(&close);
    EXPECT_EQ(web.GetPanel(), 0u) << "not hanging from the root view";
    RootViewController::Get()->GetView().AddSubview(&session);
    EXPECT_NE(web.GetPanel(), 0u);
    EXPECT_NE(close.GetPanel(), 0u);
    // Two more panels, not three: the session view is a plain View and puts up none of its own.
    EXPECT_EQ(Linux::GetOverlayPanelCount(), before + 2);

    // The button's panel lies at its place on the screen, over the web view's.
    EXPECT_TRUE(Linux::HandleOverlayTouch(7, PlinthTouch::Began, 195, 15));
    EXPECT_TRUE(Linux::HandleOverlayTouch(7, PlinthTouch::Ended, 195, 15));
    EXPECT_EQ(clicks, 1);

    // Hiding the web view alone must take the button's panel down, though the button itself was
    // never hidden.
    web.SetHidden(true);
    EXPECT_EQ(web.GetPanel(), 0u);
    EXPECT_EQ(close.GetPanel(), 0u);
    web.SetHidden(false);
    // Both are shown again by now, so the count below falls because the tree was detached, not
    // because of the hiding.
    session.RemoveFromSuperview();
    EXPECT_EQ(Linux::GetOverlayPanelCount(), before);
}

TEST(ViewsPanels, AScaleShrinksTheViewAndItsSubviewsAboutItsCentre)
{
    ViewsSandboxScope scope;
    View dialog(Rect{100, 50, 200, 100});
    Button close;
    close.SetFrame(Rect{20, 10, 40, 20});
    int clicks = 0;
    close.SetAction(Delegate0<void>(Counter{&clicks}, &Counter::operator()));
    dialog.AddSubview(&close);
    RootViewController::Get()->GetView().AddSubview(&dialog);

    dialog.SetScale(0.5f);
    const Rect self = dialog.GetScreenFrame();
    // The centre is (100 + 200 / 2, 50 + 100 / 2) = (200, 100). Half of 200 by 100 about that
    // point starts at (150, 75).
    EXPECT_FLOAT_EQ(self.x, 150.0f);
    EXPECT_FLOAT_EQ(self.y, 75.0f);
    EXPECT_FLOAT_EQ(self.width, 100.0f);
    EXPECT_FLOAT_EQ(self.height, 50.0f);
    // The button at (120, 60, 40, 20) unscaled is drawn towards the centre (200, 100).
    const Rect button = close.GetScreenFrame();
    // Distances from the centre are halved: 200 - (200 - 120) * 0.5 = 160 and 100 - (100 - 60) *
    // 0.5 = 80.
    EXPECT_FLOAT_EQ(button.x, 160.0f);
    EXPECT_FLOAT_EQ(button.y, 80.0f);
    EXPECT_FLOAT_EQ(button.width, 20.0f);
    EXPECT_FLOAT_EQ(button.height, 10.0f);
    // Its panel moved with it: where it stood unscaled is no longer the button's.
    EXPECT_FALSE(Linux::HandleOverlayTouch(8, PlinthTouch::Began, 125, 65));
    (void)Linux::HandleOverlayTouch(8, PlinthTouch::Ended, 125, 65);
    // The scaled button covers 160 to 180 across and 80 to 90 down, so this touch is on it.
    EXPECT_TRUE(Linux::HandleOverlayTouch(9, PlinthTouch::Began, 165, 85));
    EXPECT_TRUE(Linux::HandleOverlayTouch(9, PlinthTouch::Ended, 165, 85));
    EXPECT_EQ(clicks, 1);

    // A scale replaces the one before and does not multiply with it, so 1 brings the button back
    // to 120.
    dialog.SetScale(1.0f);
    EXPECT_FLOAT_EQ(close.GetScreenFrame().x, 120.0f);
    dialog.RemoveFromSuperview();
}

// What the delegate heard, a line per message.
class Recorder : public WebViewDelegate
{
public:
    bool ShouldStartLoad(WebView& view, const std::string& url) override
    {
        lines.push_back("should " + url);
        // The answer after the deletion is still yes, so the caller has to notice that its view is
        // gone before it goes on with the load.
        if (deleteOnAsk)
        {
            delete &view;
            return true;
        }
        // Any address with "refused" in it is turned down, which lets a test choose the answer
        // through the address alone.
        return url.find("refused") == std::string::npos;
    }
    void DidStartLoad(WebView&) override { lines.push_back("start"); }
    void DidFinishLoad(WebView& view) override { lines.push_back("finish " + view.GetRequestUrl()); }
    void DidFailLoad(WebView&, const std::string& error) override
    {
        // The reason goes to a list of its own, so the order of messages can be compared without
        // the wording of the error.
        lines.push_back("fail");
        failures.push_back(error);
    }

    std::vector<std::string> lines;
    std::vector<std::string> failures;
    bool deleteOnAsk = false;
};

// Members are destroyed in reverse order: the view goes first, while its delegate, the peer and
// the sandbox scope still exist.
class ViewsWebView : public ::testing::Test
{
protected:
    ViewsWebView()
    {
        Plinth::Testing::ServeWebViewPages(m_peer);
        m_view.SetDelegate(&m_recorder);
    }
    ~ViewsWebView() override { m_peer.Stop(); }

    // Pumps until the load ends.
    void Settle()
    {
        // The predicate says that there is still work to wait for, so pumping stops once it turns
        // false.
        ViewsSandboxScope::Settle([this]() { return m_view.IsLoading(); });
    }

    ViewsSandboxScope m_scope;
    Peers::HttpPeer m_peer;
    Recorder m_recorder;
    WebView m_view{Rect{0, 0, 100, 100}};
};

TEST_F(ViewsWebView, OnlyA200FinishesAndEveryOtherEndFails)
{
    struct Case
    {
        const char* path;
        const char* last;
    };
    const Case cases[] = {{"/page", "finish "}, {"/missing", "fail"}, {"/reset", "fail"}, {"/stall", "fail"}};
    // "/stall" is there to end by timeout, and one second keeps that wait short.
    m_view.SetTimeoutSeconds(1);
    for (const Case& c : cases)
    {
        m_recorder.lines.clear();
        const std::string url = m_peer.Url(c.path);
        m_view.LoadRequest(url);
        EXPECT_TRUE(m_recorder.lines.empty()) << "the delegate hears nothing inside the call";
        Settle();
        // A finish line carries the address, which is known only once the peer is running, so it
        // is put together here.
        const std::string last = std::string(c.last) == "finish " ? "finish " + url : c.last;
        EXPECT_EQ(m_recorder.lines, (std::vector<std::string>{"should " + url, "start", last})) << c.path;
    }
}

// The recorder accepts these addresses, so the failure comes from the web view's own limit on what
// it fetches.
TEST_F(ViewsWebView, OtherSchemesAreSeenByTheDelegateThenFailUnfetched)
{
    for (const char* url : {"file:///etc/passwd", "data:text/html,hi", "javascript:alert(1)", "appcall:close"})
    {
        m_recorder.lines.clear();
        m_view.LoadRequest(url);
        Settle();
        EXPECT_EQ(m_recorder.lines, (std::vector<std::string>{std::string("should ") + url, "start", "fail"})) << url;
    }
    // The peer got no request, so none of the loads above turned into a fetch from it.
    EXPECT_TRUE(m_peer.Seen().empty());
}

TEST_F(ViewsWebView, HtmlFinishesAsBlankAndRefusedOrPageNavigationsGoThroughTheDelegate)
{
    m_view.LoadHTMLString("<p>x</p>");
    Settle();
    // Markup handed over directly has no address, so the delegate is asked about "about:blank" and
    // hears that it finished.
    EXPECT_EQ(m_recorder.lines, (std::vector<std::string>{"should about:blank", "start", "finish about:blank"}));
    EXPECT_EQ(m_view.GetHTML(), "<p>x</p>");

    m_recorder.lines.clear();
    m_view.SimulateNavigation(m_peer.Url("/refused"));
    Settle();
    // A refusal ends the matter at the question: neither a start nor a failure follows.
    EXPECT_EQ(m_recorder.lines, (std::vector<std::string>{"should " + m_peer.Url("/refused")}));
    EXPECT_EQ(m_view.GetRequestUrl(), "about:blank") << "a refused navigation leaves the page";

    m_recorder.lines.clear();
    m_view.SimulateNavigation(m_peer.Url("/page"));
    Settle();
    EXPECT_EQ(m_recorder.lines.back(), "finish " + m_peer.Url("/page"));

    // No script is run: the result is empty and the text is kept so that a test can see what was
    // asked for.
    EXPECT_EQ(m_view.EvaluateJavaScript("document.title"), "");
    EXPECT_EQ(m_view.GetEvaluatedScripts(), (std::vector<std::string>{"document.title"}));
}

TEST_F(ViewsWebView, EachRedirectIsANavigationOfItsOwnAndOneRefusedIsInterruptedByThePolicy)
{
    const std::string page = m_peer.Url("/page");
    m_peer.SetFile("/folder/sibling", "<html>sibling</html>", "text/html");
    // Answers the redirecting paths and returns false for the others, leaving "/page" and
    // "/folder/sibling" to the peer's files.
    m_peer.SetHandler([page](Peers::HttpPeer::Exchange& exchange) {
        const std::string path = exchange.Path();
        // The targets cover the forms a Location can take: from the root, a full address, and
        // relative to the folder of the page redirecting. "sibling" from "/folder/relative" must
        // become "/folder/sibling".
        const std::pair<const char*, std::string> hops[] = {
            {"/rooted", "/page"}, {"/absolute", page}, {"/folder/relative", "sibling"},
            {"/refusing", "/refused"}, {"/loop", "/loop"}};
        for (const auto& hop : hops)
        {
            if (path == hop.first)
            {
                exchange.Reply(302, "Location: " + hop.second + "\r\n", "");
                return true;
            }
        }
        return false;
    });
    struct Case
    {
        const char* path;
        std::vector<std::string> lines;
        const char* failure;
    };
    // "start" comes once per load, however many hops it takes, while "should" comes for each hop.
    // A refusal at a later hop is a failure, as the load had already started.
    const Case cases[] = {
        {"/rooted", {"should /rooted", "start", "should /page", "finish /page"}, ""},
        {"/absolute", {"should /absolute", "start", "should /page", "finish /page"}, ""},
        {"/folder/relative", {"should /folder/relative", "start", "should /folder/sibling", "finish /folder/sibling"}, ""},
        {"/refusing", {"should /refusing", "start", "should /refused", "fail"}, "interrupted by the policy"},
    };
    const std::string base = m_peer.Url("");
    for (const Case& c : cases)
    {
        m_recorder.lines.clear();
        m_recorder.failures.clear();
        m_view.LoadRequest(m_peer.Url(c.path));
        Settle();
        std::vector<std::string> expected;
        for (const std::string& line : c.lines)
        {
            // The peer's address goes in before the first slash: "should /page" becomes "should ",
            // the base, then "/page". "start" has no slash and stays as it is.
            const size_t slash = line.find('/');
            expected.push_back(slash == std::string::npos ? line : line.substr(0, slash) + base + line.substr(slash));
        }
        EXPECT_EQ(m_recorder.lines, expected) << c.path;
        EXPECT_EQ(m_recorder.failures, std::string(c.failure).empty() ? std::vector<std::string>{}
                                                                        : std::vector<std::string>{c.failure})
            << c.path;
    }

    // A redirect back to itself ends rather than running on.
    m_recorder.failures.clear();
    m_view.LoadRequest(m_peer.Url("/loop"));
    Settle();
    // Just the failure is compared, so the test does not fix how many hops are allowed.
    EXPECT_EQ(m_recorder.failures, (std::vector<std::string>{"too many redirects"}));
}

TEST_F(ViewsWebView, ALoadTakenOverBeforeItsAnswerFailsCancelled)
{
    // Long enough that the stalled load does not time out first, which would give another reason
    // than "cancelled".
    m_view.SetTimeoutSeconds(5);
    m_view.LoadRequest(m_peer.Url("/stall"));
    // A couple of pumps get the load under way; the check after it makes sure that there is
    // something to take over.
    ViewsSandboxScope::Pump(2);
    ASSERT_TRUE(m_view.IsLoading());
    m_view.SimulateNavigation(m_peer.Url("/page"), NavigationType::LinkClicked);
    Settle();
    // One entry: the load taken over reports its end once and the new one adds no failure.
    EXPECT_EQ(m_recorder.failures, (std::vector<std::string>{"cancelled"}));
    EXPECT_EQ(m_recorder.lines.back(), "finish " + m_peer.Url("/page"));

    // Stopped with nothing under way, nobody is told.
    m_recorder.failures.clear();
    m_view.StopLoading();
    Settle();
    EXPECT_TRUE(m_recorder.failures.empty());
}

TEST_F(ViewsWebView, ADelegateMayDeleteTheViewInsideAMessage)
{
    // On the heap and not deleted here, because the recorder deletes it from inside its first
    // message.
    WebView* doomed = new WebView(Rect{0, 0, 10, 10});
    Recorder recorder;
    recorder.deleteOnAsk = true;
    doomed->SetDelegate(&recorder);
    doomed->LoadRequest(m_peer.Url("/page"));
    ViewsSandboxScope::Pump(3);
    // Only the question was heard: no start or finish follows for a view that is gone, and the
    // queue holds nothing left over for it.
    EXPECT_EQ(recorder.lines.size(), 1u);
    EXPECT_TRUE(Kits::MainQueue::Get().IsEmpty());
}

// A tap on a page's link lands on the page on screen: the topmost one shown, never one off screen
// or hidden; with none on screen nothing navigates.
TEST_F(ViewsWebView, APageLinkNavigatesTheTopmostWebViewOnScreen)
{
    m_view.SetHidden(false);
    EXPECT_FALSE(WebView::FollowLinkOnShownPage("aerie-bridge:close")) << "not on screen";
    Recorder lowerRecorder;
    Recorder upperRecorder;
    WebView lower(Rect{0, 0, 50, 50});
    WebView upper(Rect{0, 0, 50, 50});
    lower.SetDelegate(&lowerRecorder);
    upper.SetDelegate(&upperRecorder);
    View& root = RootViewController::Get()->GetView();
    root.AddSubview(&lower);
    root.AddSubview(&upper);
    // Added last and so topmost of the three, but hidden below: the search must pass over it to
    // reach upper.
    root.AddSubview(&m_view);
    m_view.SetHidden(true);
    EXPECT_EQ(WebView::GetShownWebView(), &upper);
    EXPECT_TRUE(WebView::FollowLinkOnShownPage("aerie-bridge:close"));
    // The delegate agrees to the link, and the load then fails because the scheme is not one that
    // is fetched.
    EXPECT_EQ(upperRecorder.lines, (std::vector<std::string>{"should aerie-bridge:close", "start", "fail"}));
    EXPECT_TRUE(lowerRecorder.lines.empty());
    EXPECT_TRUE(m_recorder.lines.empty());

    upper.RemoveFromSuperview();
    upperRecorder.lines.clear();
    // True means that a shown page was given the link, not that it went anywhere: the recorder
    // refuses this one.
    EXPECT_TRUE(WebView::FollowLinkOnShownPage("aerie-bridge:refused"));
    EXPECT_EQ(lowerRecorder.lines, (std::vector<std::string>{"should aerie-bridge:refused"}));
    EXPECT_TRUE(upperRecorder.lines.empty());
    lower.RemoveFromSuperview();
    m_view.RemoveFromSuperview();
    EXPECT_EQ(WebView::GetShownWebView(), nullptr);
    EXPECT_FALSE(WebView::FollowLinkOnShownPage("aerie-bridge:close"));
    EXPECT_FALSE(WebView::FollowLinkOnShownPage(nullptr));
}

class ViewsSheets : public ::testing::Test
{
protected:
    ViewsSandboxScope m_scope;
};

TEST_F(ViewsSheets, OutcomesAreRecordedAsOneEscapedLineEachWithTheirPictures)
{
    m_scope.Answer("done", "cancel");
    // The first word answers share sheets and the second compose sheets, so one sheet completes
    // and the other is cancelled, both without a dialog.
    const uint8_t rgba[8] = {10, 20, 30, 0, 40, 50, 60, 128};
    std::unique_ptr<Image> image = Image::FromRGBA(rgba, 8, 2, 1);
    // A newline followed by text that looks like a record: unless it is escaped, the file would
    // gain a second, false line.
    const std::string text = "line one\n{\"kind\":\"forged\"}";
    std::vector<std::string> heard;
    {
        // The block destroys the sheet before the pump, so its outcome must reach the handler and
        // the file without it.
        ActivityViewController sheet(&text, nullptr, image.get());
        sheet.SetSubject("subject");
        sheet.SetCompletionHandler([&heard](bool completed) { heard.push_back(completed ? "shared" : "not"); });
        ASSERT_TRUE(sheet.PresentFrom(RootViewController::Get()));
        EXPECT_TRUE(heard.empty());
    }
    TweetComposeViewController tweet;
    tweet.SetInitialText("message link");
    tweet.SetCompletionHandler([&heard](int result) { heard.push_back("tweet " + std::to_string(result)); });
    ASSERT_TRUE(tweet.PresentFrom(RootViewController::Get()));
    // Once the sheet has been presented its text is fixed, and a late change is refused.
    EXPECT_FALSE(tweet.SetInitialText("late"));
    ViewsSandboxScope::Pump();
    // Outcomes arrive in the order the sheets were presented; 0 is the compose sheet's result for
    // a cancel.
    EXPECT_EQ(heard, (std::vector<std::string>{"shared", "tweet 0"}));

    const std::vector<Json::Value> posts = m_scope.Posts();
    // Two lines for two sheets: the newline in the text added none, and the cancelled sheet is
    // recorded as well.
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0]["kind"].asString(), "share");
    EXPECT_TRUE(posts[0]["completed"].asBool());
    EXPECT_EQ(posts[0]["text"].asString(), text);
    EXPECT_EQ(posts[0]["subject"].asString(), "subject");
    EXPECT_EQ(posts[0]["image"].asString(), "social/1.png");
    EXPECT_EQ(posts[1]["kind"].asString(), "tweet");
    EXPECT_FALSE(posts[1]["completed"].asBool());

    std::vector<uint8_t> written;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(Linux::ReadPngRGBA((m_scope.Caches() / "social" / "1.png").string(), written, width, height));
    EXPECT_EQ(width, 2);
    // The source alphas of 0 and 128 both come out as 255, and the colours are unchanged, even
    // those of the pixel that was wholly see-through.
    EXPECT_EQ(written, (std::vector<uint8_t>{10, 20, 30, 255, 40, 50, 60, 255}));
}

TEST_F(ViewsSheets, AskingPutsUpADialogWhoseButtonsDecide)
{
    // The button's index and the result reported are the same number: 0 for "Cancel", 1 for
    // "Post".
    for (int button : {0, 1})
    {
        std::vector<int> heard;
        TweetComposeViewController tweet;
        tweet.SetInitialText("hello");
        tweet.SetCompletionHandler([&heard](int result) { heard.push_back(result); });
        ASSERT_TRUE(tweet.PresentFrom(RootViewController::Get()));
        ASSERT_TRUE(Linux::DialogPresenter::Get().IsPresenting());
        const Linux::DialogRequest& shown = Linux::DialogPresenter::Get().GetPresented();
        EXPECT_EQ(shown.m_buttons[0], "Cancel");
        EXPECT_EQ(shown.m_buttons[1], "Post");
        ASSERT_TRUE(Linux::DialogPresenter::Get().Answer(button));
        // Heard as soon as the dialog is answered, with no pump in between, unlike an outcome set
        // by the run's answers.
        EXPECT_EQ(heard, std::vector<int>{button});
    }
    EXPECT_FALSE(TweetComposeViewController().PresentFrom(nullptr));
    m_scope.Answer("ask", "ask", false);
    // The third answer is "canShare"; when it is false the service is reported as not available.
    EXPECT_FALSE(ComposeViewController::IsAvailable("com.apple.social.twitter"));
}

TEST_F(ViewsSheets, APopoverRemembersWhereItStands)
{
    // Cancelled by the run's answer, so presenting the popover leaves no dialog standing.
    m_scope.Answer("cancel");
    const std::string text = "t";
    ActivityViewController sheet(&text, nullptr, nullptr);
    PopoverController popover(&sheet);
    ASSERT_TRUE(popover.PresentFromRect(Rect{352, 144, 320, 480}, RootViewController::Get(), 0));
    EXPECT_EQ(popover.GetPresentedRect().x, 352.0f);
    EXPECT_EQ(popover.GetArrowDirections(), 0);
}
} // namespace

// Puts a dialog up first, so that the alert has something to wait behind.
TEST(ViewsAlert, AnAlertQueuesBehindTheDialogUpAndItsOneButtonOnlyTakesItAway)
{
    using Plinth::Linux::DialogPresenter;
    Plinth::DialogManager::GetInstance()->NewDialogWithText("First", "up already", "OK",
                                                            Plinth::Delegate1<void, int>(), true);
    const Plinth::Kits::AlertView alert("Title", "Body", "Close");
    // True although the alert is not on screen yet: being queued counts as shown, and the first
    // dialog keeps its place until it is answered.
    ASSERT_TRUE(alert.Show());
    ASSERT_TRUE(DialogPresenter::Get().IsPresenting());
    EXPECT_EQ(DialogPresenter::Get().GetPresented().m_title, "First");
    ASSERT_TRUE(DialogPresenter::Get().Answer(0));
    ASSERT_TRUE(DialogPresenter::Get().IsPresenting());
    EXPECT_EQ(DialogPresenter::Get().GetPresented().m_title, "Title");
    EXPECT_EQ(DialogPresenter::Get().GetPresented().m_message, "Body");
    ASSERT_EQ(DialogPresenter::Get().GetPresented().m_buttonCount, 1);
    EXPECT_EQ(DialogPresenter::Get().GetPresented().m_buttons[0], "Close");
    // There is no second button to press, so the answer is turned down and the alert stays up for
    // the next line.
    EXPECT_FALSE(DialogPresenter::Get().Answer(1));
    ASSERT_TRUE(DialogPresenter::Get().Answer(0));
    EXPECT_FALSE(DialogPresenter::Get().IsPresenting());
    // Both dialogs are gone from the manager too, not just from the screen.
    EXPECT_EQ(Plinth::DialogManager::GetInstance()->GetDialogCount(), 0);
}
