/*
 * Drives web view sessions from creation to destruction: the fixture builds the service on a
 * sandboxed view system with a local HTTP peer, and its tests load pages and check what was shown,
 * heard and fetched. Settle() stands between starting a load and looking at its result. The shared
 * Listener writes callbacks down as text lines, which makes their order and number easy to
 * compare, and it can destroy a session from inside that session's own callback. The filter test
 * needs none of this and works on a bare WebViewUrlFilter.
 */
#include "engine/services/providers/apple/apple_web_view_service.h"

#include "engine/platform/http_url_cache.h"
#include "engine/platform/kits/views/views_test_support.h"
#include "engine/platform/kits/views/web_view_pages_test_support.h"
#include "engine/platform/linux/overlay_panels.h"
#include "engine/services/providers/apple/apple_web_view_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace Plinth;
using Plinth::Testing::ViewsSandboxScope;

namespace
{
// Hears a session's callbacks as lines "loading URL" and "loaded URL", and can destroy the
// session from inside one, as a page closing itself by a watched URL does.
class Listener
{
public:
    // The line is recorded before any destroy, so the log also holds the callback that ended the
    // session.
    void Loading(IWebViewSession* session, const char* url)
    {
        lines.push_back(std::string("loading ") + url);
        // Matches anywhere in the URL: with destroyOn set to "appcall:", "appcall:close" destroys
        // the session and "appcall" does not.
        if (destroyOn != nullptr && std::string(url).find(destroyOn) != std::string::npos)
            service->DestroySession(session);
    }
    void Loaded(IWebViewSession* session, const char* url)
    {
        lines.push_back(std::string("loaded ") + url);
        if (destroyOnLoaded)
            service->DestroySession(session);
    }
    // The close callback brings no session with it, so the one to destroy must be put in `closing`
    // before the button is pressed.
    void Close()
    {
        lines.push_back("close");
        service->DestroySession(closing);
    }
    // Each call makes a new callback object, yet it equals the earlier ones because it binds the
    // same object and method. Tests rely on this to add a callback twice and to remove it with a
    // fresh copy.
    IWebViewSession::URLCallback LoadingCallback() { return IWebViewSession::URLCallback(this, &Listener::Loading); }
    IWebViewSession::URLCallback LoadedCallback() { return IWebViewSession::URLCallback(this, &Listener::Loaded); }

    std::vector<std::string> lines;
    IWebViewService* service = nullptr;
    const char* destroyOn = nullptr;
    bool destroyOnLoaded = false;
    IWebViewSession* closing = nullptr;
};

class AppleWebViewServiceTest : public ::testing::Test
{
protected:
    AppleWebViewServiceTest()
    {
        m_listener.service = &m_service;
        Testing::ServeWebViewPages(m_peer);
    }
    // The peer stops before any member is destroyed, so it serves no page while the service and
    // its sessions are torn down.
    ~AppleWebViewServiceTest() override { m_peer.Stop(); }

    // The cast is unchecked and rests on the service making AppleWebViewSession objects; it lets
    // tests reach GetView(). A test that gives no layer or order gets layer 2, order 1.
    AppleWebViewSession* Create(const char* name, int layer = 2, int order = 1)
    {
        return static_cast<AppleWebViewSession*>(m_service.CreateSession(name, layer, order));
    }
    static void Settle() { ViewsSandboxScope::Settle(); }

    // Members are built in this order and destroyed in reverse, so the sandbox exists before the
    // service and outlasts it.
    ViewsSandboxScope m_scope;
    Peers::HttpPeer m_peer;
    AppleWebViewService m_service;
    Listener m_listener;
};

TEST_F(AppleWebViewServiceTest, SessionsAreNamedOnceAndFoundByIndexAndName)
{
    IWebViewSession* first = m_service.CreateSession("first", 2, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(m_service.CreateSession("first", 0, 0), nullptr) << "a name in use gives null";
    EXPECT_EQ(m_service.CreateSession(nullptr, 0, 0), nullptr);
    IWebViewSession* second = m_service.CreateSession("second", 0, 3);
    EXPECT_EQ(m_service.GetSessionCount(), 2);
    // Indexes follow the order of creation; one past the end or below zero gives null.
    EXPECT_EQ(m_service.GetSession(0), first);
    EXPECT_EQ(m_service.GetSession(1), second);
    EXPECT_EQ(m_service.GetSession(2), nullptr);
    EXPECT_EQ(m_service.GetSession(-1), nullptr);
    EXPECT_EQ(m_service.GetSession("second"), second);
    EXPECT_EQ(m_service.GetSession("third"), nullptr);
    EXPECT_EQ(m_service.GetSession(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(m_service.Reserved(), 0);
    EXPECT_EQ(second->GetLayer(), 0);
    EXPECT_EQ(second->GetOrder(), 3);

    m_service.DestroySession(first);
    EXPECT_EQ(m_service.GetSessionCount(), 1);
    EXPECT_NE(m_service.CreateSession("first", 1, 1), nullptr) << "its name is free again";

    float width = 0;
    float height = 0;
    ASSERT_TRUE(m_service.GetViewSize(width, height));
    EXPECT_EQ(width, 480.0f);
    EXPECT_EQ(height, 320.0f);
}

TEST_F(AppleWebViewServiceTest, EnablingPutsAViewOnTopAndMakingASessionRestacksByLayerAndOrder)
{
    // Made and enabled in this order, so each is put on top as it is enabled.
    AppleWebViewSession* a = Create("a", 2, 1);
    AppleWebViewSession* b = Create("b", 0, 5);
    AppleWebViewSession* c = Create("c", 1, 0);
    AppleWebViewSession* d = Create("d", 2, 1);
    AppleWebViewSession* e = Create("e", 1, 3);
    for (AppleWebViewSession* session : {a, b, c, d, e})
        session->Enable();
    // A reference to the live list, so each Names() call reads the stack as it stands then. The
    // last entry is the topmost view.
    const std::vector<Kits::View*>& stack = Kits::RootViewController::Get()->GetView().GetSubviews();
    auto Names = [&]() {
        std::string names;
        for (Kits::View* view : stack)
            for (AppleWebViewSession* session : {a, b, c, d, e})
                if (view == &session->GetView())
                    names += session->GetName();
        return names;
    };
    EXPECT_EQ(Names(), "abcde");
    // Making a session is what restacks the others; until this call the stack only showed the
    // order of enabling. The new session is never enabled, so it does not join the stack.
    Create("trigger", 0, 0);
    // b (0,5), c (1,0), e (1,3), a (2,1) come forward in turn; d, equal to a, does not.
    EXPECT_EQ(Names(), "dbcea");
    // Disabling takes the view out and leaves "dcea"; enabling then appends it. Without the
    // disable, Enable() would find a superview already there and move nothing.
    b->Disable();
    b->Enable();
    EXPECT_EQ(Names(), "dceab") << "enabling puts the view on top whatever its layer";
}

TEST(AppleWebViewFilter, ExactAndPrefixEntries)
{
    WebViewUrlFilter filter;
    filter.Add("http://exact/page");
    filter.Add("appcall:*");
    filter.Add("http://x/a*b*c");
    filter.Add("http://twice/*");
    filter.Add("http://twice/*");
    filter.Add(nullptr);
    filter.Remove(nullptr);
    struct Case
    {
        const char* url;
        bool refused;
    };
    const Case cases[] = {
        {"http://exact/page", true},  {"http://exact/page2", false}, {"appcall:close", true},
        {"appcall", false},            {"http://x/a", true},          {"http://x/azzz", true},
        {"http://x/", false},          {"http://twice/z", true},      {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filter.Refuses(c.url), c.refused) << c.url;
    filter.Remove("http://twice/*");
    EXPECT_TRUE(filter.Refuses("http://twice/z")) << "one copy is left in force";
    filter.Remove("http://twice/*ignored");
    EXPECT_FALSE(filter.Refuses("http://twice/z"));
    filter.Remove("http://exact/page");
    EXPECT_FALSE(filter.Refuses("http://exact/page"));
    filter.Remove("http://x/a*");
    EXPECT_FALSE(filter.Refuses("http://x/a"));
}

TEST_F(AppleWebViewServiceTest, CallbacksAreHeldOnceAndSeeUrlsTheFilterRefuses)
{
    AppleWebViewSession* session = Create("s");
    session->AddURLLoadingCallback(m_listener.LoadingCallback());
    session->AddURLLoadingCallback(m_listener.LoadingCallback());
    session->AddURLLoadedCallback(m_listener.LoadedCallback());
    session->AddURLToCancelLoad("appcall:*");
    session->LoadURL(m_peer.Url("/page").c_str());
    Settle();
    // The loading callback hears this URL first and the filter refuses it afterwards, so a
    // "loading" line appears with no "loaded" line to follow.
    session->GetView().GetWebView()->SimulateNavigation("appcall:close");
    Settle();
    EXPECT_EQ(m_listener.lines, (std::vector<std::string>{"loading " + m_peer.Url("/page"),
                                                          "loaded " + m_peer.Url("/page"), "loading appcall:close"}));
    // The one request is for "/page"; the refused URL never reached the peer.
    EXPECT_EQ(m_peer.Seen().size(), 1u);

    session->RemoveURLLoadingCallback(m_listener.LoadingCallback());
    m_listener.lines.clear();
    session->GetView().GetWebView()->SimulateNavigation("appcall:again");
    EXPECT_TRUE(m_listener.lines.empty());
}

TEST_F(AppleWebViewServiceTest, OnlyALoadedPageShowsAnEnabledView)
{
    struct Case
    {
        const char* path;
        bool shown;
    };
    const Case cases[] = {{"/page", true}, {"/missing", false}, {"/reset", false}, {"/stall", false}};
    for (const Case& c : cases)
    {
        AppleWebViewSession* session = Create(c.path);
        // Bounds the wait for a page that does not finish, and has to be set before the load
        // starts.
        session->GetView().GetWebView()->SetTimeoutSeconds(1);
        session->AddURLLoadedCallback(m_listener.LoadedCallback());
        session->SetSize(200, 100);
        session->Enable();
        // The listener is shared by all the cases, so lines left from the one before are dropped.
        m_listener.lines.clear();
        session->LoadURL(m_peer.Url(c.path).c_str());
        // The session stores the address as it is asked for, so this holds for the pages that fail
        // as well.
        EXPECT_EQ(session->GetURL(), m_peer.Url(c.path));
        Settle();
        Kits::WebView* web = session->GetView().GetWebView();
        EXPECT_EQ(!web->IsHidden(), c.shown) << c.path;
        // A panel of 0 means none is up; having one goes together with a finished load on an
        // enabled session.
        EXPECT_EQ(web->GetPanel() != 0, c.shown) << c.path;
        EXPECT_EQ(m_listener.lines.size(), c.shown ? 1u : 0u) << c.path;
        session->Disable();
        EXPECT_EQ(web->GetPanel(), 0u) << c.path;
        m_service.DestroySession(session);
    }
}

TEST_F(AppleWebViewServiceTest, OnlyHttpAndHttpsAreFetched)
{
    AppleWebViewSession* session = Create("s");
    session->AddURLLoadingCallback(m_listener.LoadingCallback());
    session->AddURLLoadedCallback(m_listener.LoadedCallback());
    // An enabled session unhides its web view when a load finishes, so a web view still hidden
    // below shows that nothing was loaded.
    session->Enable();
    for (const char* url : {"file:///etc/passwd", "data:text/html,x", "javascript:alert(1)", "ftp://127.0.0.1/"})
    {
        session->LoadURL(url);
        Settle();
        // No filter entry blocks these URLs: the session tells its callbacks and allows the load,
        // and the refusal comes from the web view beneath it.
        EXPECT_EQ(m_listener.lines.back(), std::string("loading ") + url);
        EXPECT_TRUE(session->GetView().GetWebView()->IsHidden()) << url;
    }
    EXPECT_FALSE(session->GetView().IsLoaded());
}

TEST_F(AppleWebViewServiceTest, ASessionDestroyedInsideItsOwnCallbackLivesUntilTheMessageReturns)
{
    AppleWebViewSession* closing = Create("closing");
    closing->AddURLLoadingCallback(m_listener.LoadingCallback());
    closing->AddURLToCancelLoad("appcall:*");
    m_listener.destroyOn = "appcall:";
    closing->LoadURL("appcall:close");
    Settle();
    EXPECT_EQ(m_service.GetSessionCount(), 0);
    EXPECT_EQ(m_service.GetSession("closing"), nullptr);

    // destroyOn is still set, but this session has no loading callback, so only the loaded
    // callback can destroy it.
    AppleWebViewSession* finished = Create("finished");
    finished->AddURLLoadedCallback(m_listener.LoadedCallback());
    m_listener.destroyOnLoaded = true;
    finished->LoadHTML("<p>done</p>");
    Settle();
    EXPECT_EQ(m_service.GetSessionCount(), 0);

    AppleWebViewSession* button = Create("button");
    m_listener.closing = button;
    button->ShowCloseButton(nullptr, IWebViewSession::CloseCallback(&m_listener, &Listener::Close), 0, 0, 20, 20);
    EXPECT_EQ(button->GetView().GetCloseButton()->GetTitle(), "X");
    // The press runs its callback before SendActions() returns, and the session is destroyed in
    // it, so `button` must not be used after this line.
    button->GetView().GetCloseButton()->SendActions();
    EXPECT_EQ(m_service.GetSessionCount(), 0);
    EXPECT_EQ(m_listener.lines.back(), "close");
}

TEST_F(AppleWebViewServiceTest, ANewSessionShowsNothingUntilToldAndKeepsItsFloats)
{
    AppleWebViewSession* session = Create("s");
    EXPECT_FALSE(session->IsEnabled());
    EXPECT_TRUE(session->IsHorizontalScrollEnabled());
    EXPECT_TRUE(session->IsVerticalScrollEnabled());
    EXPECT_FALSE(session->GetView().GetWebView()->IsScrollEnabled()) << "the web view scrolls only when told";
    session->SetVerticalScrollEnabled(true);
    session->SetHorizontalScrollEnabled(false);
    EXPECT_FALSE(session->GetView().GetWebView()->IsScrollEnabled()) << "the last call decides";
    // The size is cut to whole numbers on its way to the web view, giving 99 by 50, while
    // GetSize() returns the floats as told. The position is not cut, so x stays 10.5.
    session->SetSize(99.9f, 50.5f);
    session->SetPosition(10.5f, 4.0f);
    float width = 0;
    float height = 0;
    session->GetSize(width, height);
    EXPECT_EQ(width, 99.9f);
    const Kits::Rect& frame = session->GetView().GetWebView()->GetFrame();
    EXPECT_EQ(frame.width, 99.0f);
    EXPECT_EQ(frame.height, 50.0f);
    EXPECT_EQ(frame.x, 10.5f);
    session->LoadURL(nullptr);
    EXPECT_STREQ(session->GetURL(), "");
    session->RunJavascript("go()");
    // A null script is dropped before it reaches the web view, which is why only "go()" is listed.
    session->RunJavascript(nullptr);
    EXPECT_EQ(session->GetView().GetWebView()->GetEvaluatedScripts(), std::vector<std::string>{"go()"});
    session->SetInputEnabled(false);
    EXPECT_EQ(session->GetView().HitTest(5, 5), nullptr) << "touches pass through";
    session->SetInputEnabled(true);
    EXPECT_NE(session->GetView().HitTest(5, 5), nullptr);
}

TEST_F(AppleWebViewServiceTest, WithoutARootViewSessionsExistAndShowNothing)
{
    // After this answer no root view controller is found, so the session's view is built without a
    // web view and later calls have nothing to act on.
    m_scope.Answer("ask", "ask", true, false);
    AppleWebViewSession* session = Create("s");
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->GetView().GetWebView(), nullptr);
    session->LoadURL(m_peer.Url("/page").c_str());
    session->Enable();
    // The empty callback is never run here, because no button is made without a web view.
    session->ShowCloseButton("close.png", IWebViewSession::CloseCallback(), 0, 0, 1, 1);
    Settle();
    EXPECT_TRUE(m_peer.Seen().empty());
    float width = 0;
    float height = 0;
    EXPECT_FALSE(m_service.GetViewSize(width, height));
}

TEST_F(AppleWebViewServiceTest, SettingUpAViewEmptiesTheSharedUrlCache)
{
    HttpUrlCache::SetShared(new HttpUrlCache(1 << 20, 1 << 20, (m_scope.Root() / "urlcache").string()));
    HttpUrlCache::Response response;
    response.m_code = 200;
    response.m_headerLines = {"Cache-Control: max-age=3600"};
    response.m_body = {'x'};
    HttpUrlCache::GetShared()->Store("http://cached/", response);
    // Proves that the answer really was cached; without this the failed lookup further down would
    // show nothing.
    ASSERT_TRUE(HttpUrlCache::GetShared()->Lookup("http://cached/", response));
    Create("s");
    // Fetched anew, since making the session replaces a cache that has capacity with one that has
    // none.
    HttpUrlCache* shared = HttpUrlCache::GetShared();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->GetMemoryCapacity(), 0u);
    EXPECT_EQ(shared->GetDiskCapacity(), 0u);
    EXPECT_FALSE(shared->Lookup("http://cached/", response));
    EXPECT_TRUE(std::filesystem::is_empty(m_scope.Root() / "urlcache"));
    // The shared cache is global and uses a folder in this test's sandbox, so it is taken away
    // before the sandbox goes.
    HttpUrlCache::SetShared(nullptr);
}
} // namespace
