// The video player against a loopback HTTP peer standing in for the video service: the commands a
// screen sends, the id from a registered variable or the component, the time-out counted from the
// launch, the player placed over the component (or hidden above the screen) once it has loaded, and
// a dismissal or a second launch taking the earlier player away.
#include "game/screens/components/component_video_player.h"

#include "engine/core/registered_var.h"
#include "engine/platform/embedded_player.h"
#include "engine/platform/linux/overlay_panels.h"
#include "engine/platform/main_view.h"
#include "engine/ui/widgets/widget_test_fixture.h"
#include "engine/ui/widgets/ui_builtin_callbacks.h"
#include "tests/peers/http_peer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace
{
using namespace Plinth;
using Clock = std::chrono::steady_clock;
using Youtube::EmbeddedPlayer;

class TextVariable : public IRegisteredVarNode
{
public:
    explicit TextVariable(const char* text) : m_text(text) {}
    int GetType() const override { return TypeString; }
    int GetS32() const override { return 0; }
    unsigned GetU32() const override { return 0; }
    float GetFloat() const override { return 0.0f; }
    AsciiString GetString() const override { return m_text; }
    bool GetBool() const override { return false; }

private:
    AsciiString m_text;
};

// A root view whose points are its pixels: the player is shown where the component is.
class PointsView : public PlinthView
{
public:
    // Drawable, bounds and screen mode are all 480 by 320, so converting between points and pixels
    // has a factor of one and the component's coordinates need no scaling.
    int GetDrawableWidth() const override { return 480; }
    int GetDrawableHeight() const override { return 320; }
    float GetBoundsWidth() const override { return 480; }
    float GetBoundsHeight() const override { return 320; }
    int GetScreenModeWidth() const override { return 480; }
    int GetScreenModeHeight() const override { return 320; }
    bool CreateContext() override { return false; }
    bool HasContext() const override { return false; }
    bool MakeCurrent() override { return false; }
    void ClearCurrent() override {}
    unsigned int GetFrameBuffer() const override { return 0; }
};

// One instance is shared by all the players of a test, because MakePlayer binds each of them to
// the fixture's m_counts. A count is therefore a total over players, and the component passed in
// is ignored.
struct Counts
{
    int loaded = 0;
    int error = 0;
    int timeOut = 0;
    void OnLoaded(Component*) { ++loaded; }
    void OnError(Component*) { ++error; }
    void OnTimeOut(Component*) { ++timeOut; }
};

class VideoPlayer : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        m_screen = LoadScreen("ComponentScreen", "videos", {}, _Vector2<float>(480.0f, 320.0f));
        // A fatal failure here ends SetUp and skips the test body, but TearDown still runs, so
        // TearDown must cope with a peer handler, host and view that were not set.
        ASSERT_NE(m_screen, nullptr);
        m_screen->SetEnabled(true);
        // Pages under "/embed/slow" never come, so loading lasts as long as the test wants.
        m_peer.SetHandler([](Peers::HttpPeer::Exchange& exchange) {
            // rfind from position 0 can match only at the start, so this is a prefix test:
            // "/embed/slow?rel=0" is held, "/embed/second?rel=0" is answered.
            if (exchange.Path().rfind("/embed/slow", 0) == 0)
            {
                exchange.WaitForClose();
                return true;
            }
            exchange.Reply(200, "Content-Type: text/html\r\n", "<html>a video</html>");
            return true;
        });
        std::string host = m_peer.BaseUrl();
        // The last character is dropped without a check, so the base URL has to end in its
        // separator; an address ending in a port number would lose a digit.
        host.pop_back();
        EmbeddedPlayer::SetEmbedHost(host);
        SetMainView(&m_view);
    }
    void TearDown() override
    {
        // The manager goes first, while the main view and the peer are still there for players
        // being torn down. The view pointer is cleared afterwards because it points at a member of
        // this fixture.
        manager.Destroy();
        WidgetFixture::TearDown();
        SetMainView(nullptr);
        EmbeddedPlayer::SetEmbedHost("");
    }

    // Returns null, with a failure recorded, when the component can't be made. EXPECT is used
    // because ASSERT can't return from a function with a result, so each caller asserts on the
    // pointer itself.
    ComponentVideoPlayer* MakePlayer(const char* id, float timeOut = 3.0f)
    {
        Component* made = manager.CreateComponent(nullptr, AsciiString("ComponentVideoPlayer"), AsciiString("VideoPlayer"));
        ComponentVideoPlayer* player = Component::TryCast<ComponentVideoPlayer>(made);
        EXPECT_NE(player, nullptr);
        if (player != nullptr)
        {
            // Covers x from 40 to 240 and y from 30 to 150, wholly inside the 480 by 320 screen.
            player->SetPosition(_Vector3<float>(40.0f, 30.0f, 0.0f));
            player->SetSize(_Vector2<float>(200.0f, 120.0f));
            Set(*player, "youtubeId", AsciiString(id));
            Set(*player, "timeOutLength", timeOut);
            m_screen->AddChild(player, GameCore::HierarchyChangeReason::Detach);
            player->FinishLoading(true);
            // The delegates keep the address of m_counts, so a test that wants fresh counts must
            // assign to it in place.
            player->GetOnVideoFinishedLoading().AddDelegate(ComponentVideoPlayer::VideoEvent::DelegateType(&m_counts, &Counts::OnLoaded));
            player->GetOnVideoError().AddDelegate(ComponentVideoPlayer::VideoEvent::DelegateType(&m_counts, &Counts::OnError));
            player->GetOnVideoTimeOut().AddDelegate(ComponentVideoPlayer::VideoEvent::DelegateType(&m_counts, &Counts::OnTimeOut));
        }
        return player;
    }
    // What a screen's "SendMessage Command <name>" posts.
    void Send(const char* command)
    {
        // The message points at this local, which dies when Send returns. The message has to be
        // handled inside PostMessage, and the tests rely on that by reading the phase straight
        // after Send.
        UIMessageDataText data{AsciiString(command)};
        UIMessage message;
        message.type = UIMessageType::Command;
        message.data = &data;
        manager.PostMessage(message);
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            manager.Update(0.016f);
    }
    // Small updates until the player leaves loading; bounded.
    void UpdateWhileLoading(ComponentVideoPlayer& player)
    {
        // The bound is wall-clock time, while the player is told of only 0.001 s per update. With
        // at least 2 ms slept each time, the default 3 s time-out needs about 3000 updates, or 6 s
        // of real waiting, so a slow machine doesn't trip it early. On expiry this just returns,
        // and the caller's phase check fails.
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (player.GetPhase() == ComponentVideoPlayer::Loading && Clock::now() < deadline)
        {
            player.Update(0.001f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Paths of all requests the peer has seen so far, so a size of 1 also proves that nothing else
    // was fetched.
    std::vector<std::string> EmbedPaths()
    {
        std::vector<std::string> paths;
        for (const Peers::HttpSeenRequest& seen : m_peer.Seen())
            paths.push_back(seen.m_path);
        return paths;
    }

    Peers::HttpPeer m_peer;
    ComponentScreenWidget* m_screen = nullptr;
    PointsView m_view;
    Counts m_counts;
};

TEST_F(VideoPlayer, TheRegisteredVariableNamesTheVideoAndTheLoadedPlayerCoversTheComponent)
{
    RegisteredVarManager::GetInstance()->RegisterVar(AsciiString("CinemaTestVideo"),
                                                     SmartPtr<IRegisteredVarNode>(new TextVariable("abc")));
    // The component's own id is blank, so "abc" in the request can only have come from the
    // variable.
    ComponentVideoPlayer* player = MakePlayer("");
    ASSERT_NE(player, nullptr);
    Set(*player, "registeredVar", AsciiString("CinemaTestVideo"));
    Send(ComponentVideoPlayer::c_launchCommand);
    ASSERT_EQ(player->GetPhase(), ComponentVideoPlayer::Loading);
    UpdateWhileLoading(*player);
    EXPECT_EQ(player->GetPhase(), ComponentVideoPlayer::Loaded);
    EXPECT_EQ(m_counts.loaded, 1);
    ASSERT_EQ(EmbedPaths().size(), 1u);
    EXPECT_EQ(EmbedPaths()[0], "/embed/abc?rel=0");

    EXPECT_EQ(Linux::GetOverlayPanelCount(), 0) << "shown only when drawn";
    player->Draw(nullptr);
    EXPECT_EQ(Linux::GetOverlayPanelCount(), 1);
    // Drawing places the panel and clears the flag; a later move sets it again during an update,
    // and the panel changes only at the next Draw.
    EXPECT_FALSE(player->IsRepositionNeeded());

    // Scrolled wholly above the top edge it is hidden; back on screen it shows again.
    player->SetPosition(_Vector3<float>(40.0f, -400.0f, 0.0f));
    Frames(2);
    EXPECT_TRUE(player->IsRepositionNeeded());
    player->Draw(nullptr);
    EXPECT_EQ(Linux::GetOverlayPanelCount(), 0);
    // The component is 120 high, so at -100 its lowest 20 units are on screen, whereas at -400 it
    // ended at -280.
    player->SetPosition(_Vector3<float>(40.0f, -100.0f, 0.0f));
    Frames(2);
    EXPECT_TRUE(player->IsRepositionNeeded());
    player->Draw(nullptr);
    EXPECT_EQ(Linux::GetOverlayPanelCount(), 1);

    Send(ComponentVideoPlayer::c_dismissCommand);
    EXPECT_EQ(player->GetPlayer(), nullptr);
    EXPECT_EQ(player->GetPhase(), ComponentVideoPlayer::Idle);
    EXPECT_EQ(Linux::GetOverlayPanelCount(), 0);
    // The variable manager is a singleton that outlives the fixture, so the text is replaced here
    // to keep "abc" from later tests.
    RegisteredVarManager::GetInstance()->RegisterVar(AsciiString("CinemaTestVideo"),
                                                     SmartPtr<IRegisteredVarNode>(new TextVariable("")));
}

TEST_F(VideoPlayer, TheIdFallsBackToTheComponentsAndWithoutOneTheLaunchFails)
{
    ComponentVideoPlayer* named = MakePlayer("crypt_run");
    ASSERT_NE(named, nullptr);
    // A name that isn't registered must not stop the launch: the component's youtubeId is used
    // instead.
    Set(*named, "registeredVar", AsciiString("NoSuchVariable"));
    ComponentVideoPlayer* blank = MakePlayer("");
    ASSERT_NE(blank, nullptr);
    // One command reaches every player.
    Send(ComponentVideoPlayer::c_launchCommand);
    EXPECT_EQ(blank->GetPhase(), ComponentVideoPlayer::Error);
    EXPECT_EQ(blank->GetPlayer(), nullptr);
    // Both players report to the same counts, so exactly one error means that the named player
    // raised none.
    EXPECT_EQ(m_counts.error, 1);
    UpdateWhileLoading(*named);
    EXPECT_EQ(named->GetPhase(), ComponentVideoPlayer::Loaded);
    // Two launches but one request: the blank player failed before asking the peer for anything.
    ASSERT_EQ(EmbedPaths().size(), 1u);
    EXPECT_EQ(EmbedPaths()[0], "/embed/crypt_run?rel=0");
    // Other commands and other messages change nothing.
    Send("UIMT_SomethingElse");
    EXPECT_EQ(named->GetPhase(), ComponentVideoPlayer::Loaded);
}

TEST_F(VideoPlayer, LoadingTimesOutAtTheFirstUpdateAtOrAfterItsLength)
{
    struct Case
    {
        float timeOut;
        float step;
        int updatesBeforeTimeOut; // -1: never
    };
    // Six steps of 0.5 reach 3.0 exactly, which already counts; four of 0.7 give 2.8 and the fifth
    // gives 3.5; a single step of 3.0 is enough. A length of zero or below turns the time-out off.
    for (const Case& c : {Case{3.0f, 0.5f, 6}, Case{3.0f, 0.7f, 5}, Case{3.0f, 3.0f, 1}, Case{0.0f, 1.0f, -1},
                          Case{-1.0f, 1.0f, -1}})
    {
        m_counts = Counts();
        ComponentVideoPlayer* player = MakePlayer("slow", c.timeOut);
        ASSERT_NE(player, nullptr);
        // Launched directly rather than by command, because the players of earlier cases are still
        // on the screen and a command would start them too.
        player->Launch();
        int updates = 0;
        // The cap ends the cases that never time out, after 100 updates of 1 s each. No real
        // waiting is needed, since the page never arrives.
        while (player->GetPhase() == ComponentVideoPlayer::Loading && updates < 100)
        {
            player->Update(c.step);
            ++updates;
        }
        if (c.updatesBeforeTimeOut < 0)
        {
            EXPECT_EQ(player->GetPhase(), ComponentVideoPlayer::Loading) << c.timeOut;
            EXPECT_EQ(m_counts.timeOut, 0) << c.timeOut;
        }
        else
        {
            EXPECT_EQ(player->GetPhase(), ComponentVideoPlayer::TimedOut) << c.timeOut << " by " << c.step;
            EXPECT_EQ(updates, c.updatesBeforeTimeOut) << c.timeOut << " by " << c.step;
            EXPECT_EQ(m_counts.timeOut, 1);
            // The player stays until it is dismissed, and nothing fires again.
            EXPECT_NE(player->GetPlayer(), nullptr);
            player->Update(c.step);
            EXPECT_EQ(m_counts.timeOut, 1);
        }
        player->Dismiss();
    }
}

TEST_F(VideoPlayer, ADismissalBeforeLoadingEndsFiresNothing)
{
    ComponentVideoPlayer* player = MakePlayer("slow");
    ASSERT_NE(player, nullptr);
    Send(ComponentVideoPlayer::c_launchCommand);
    player->Update(1.0f);
    Send(ComponentVideoPlayer::c_dismissCommand);
    EXPECT_EQ(player->GetPlayer(), nullptr);
    // With the second before the dismissal this makes 11 s, well past the 3 s length, so a
    // countdown left running would show up as a time-out.
    for (int i = 0; i < 10; ++i)
        player->Update(1.0f);
    player->Draw(nullptr);
    EXPECT_EQ(player->GetPhase(), ComponentVideoPlayer::Idle);
    // The counts only ever grow, so a sum of zero means that each of them is zero.
    EXPECT_EQ(m_counts.loaded + m_counts.error + m_counts.timeOut, 0);
    EXPECT_EQ(Linux::GetOverlayPanelCount(), 0);
}

TEST_F(VideoPlayer, ASecondLaunchTakesTheFirstPlayerAway)
{
    ComponentVideoPlayer* player = MakePlayer("first");
    ASSERT_NE(player, nullptr);
    player->Launch();
    UpdateWhileLoading(*player);
    player->Draw(nullptr);
    ASSERT_EQ(Linux::GetOverlayPanelCount(), 1);
    // The new id takes effect at the next Launch; the player already shown is not touched by it.
    Set(*player, "youtubeId", AsciiString("second"));
    player->Launch();
    EXPECT_EQ(Linux::GetOverlayPanelCount(), 0) << "the first player's panel went with it";
    UpdateWhileLoading(*player);
    player->Draw(nullptr);
    EXPECT_EQ(Linux::GetOverlayPanelCount(), 1);
    // One event for each launch: the delegates were added once and survive the change of player.
    EXPECT_EQ(m_counts.loaded, 2);
    // Destroying the component takes its player and panel along.
    Component* gone = player;
    manager.DeleteComponent(gone);
    // The panel count is read only after the queue of deleted entities has been flushed, so the
    // check doesn't depend on when the deletion is carried out.
    GameCore::Internal::FlushEntityDeleteQueue();
    EXPECT_EQ(Linux::GetOverlayPanelCount(), 0);
}
} // namespace
