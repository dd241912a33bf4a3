/*
 * Drives whole frames of a user interface manager over small trees of probe components and checks
 * which passes ran, in what order, and what was queued for drawing. Probes append to one shared
 * log as they update and post-update, while a manager subclass records screen removals, draw
 * requests and viewport resizes. Each test builds its tree, runs one or more frames through the
 * fixture and compares those records. The log, the game update hook and the display are shared
 * across tests, so the fixture resets or restores them around each one.
 */
#include "engine/ui/core/user_interface_manager.h"

#include "engine/core/timing.h"
#include "engine/render/display_manager.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/ui_scene.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using namespace Plinth::GameCore;

// Filled by each Probe and emptied in SetUp. A test that checks several frames clears it between
// them, or the earlier entries would still be compared.
std::vector<std::string> g_log;

// Gives a std::function the shape the delegate is built from here: an object plus a const member
// function. Callers capture locals by reference, so those locals must still be alive in the frame
// that runs the call.
struct Call
{
    std::function<void()> body;
    void Run() const { body(); }
};
Delegate<void()> Bind(std::function<void()> body)
{
    return Delegate<void()>(Call{std::move(body)}, &Call::Run);
}

// Logs every pass it takes part in as "<id>.<pass>".
class Probe : public Component
{
public:
    static UIComponentTypeInfo TypeInfo;
    void Update(float dt) override
    {
        Component::Update(dt);
        g_log.push_back(std::string(GetId()._GetPtr()) + ".update");
        // Comes after the log entry, so a component that deletes itself still shows up in the
        // update pass, and its id is read before the delete is requested.
        if (deleteSelf)
            DestroyEntity(this);
    }
    void PostUpdate() override
    {
        Component::PostUpdate();
        g_log.push_back(std::string(GetId()._GetPtr()) + ".post");
    }
    bool GetBlocksInputFromGame() const override { return blocks; }
    bool deleteSelf = false;
    bool blocks = false;
};
UIComponentTypeInfo Probe::TypeInfo("UpdateProbe", GenerateCustomTypeId(), 1, nullptr, &Component::TypeInfo,
                                    new Entities::EntityBuilder<Probe>("UpdateProbe"));

// A screen that says for itself whether it is a dialog and whether it is leaving.
class FixtureScreen : public ComponentScreen
{
public:
    static UIComponentTypeInfo TypeInfo;
    bool IsDialog() const override { return dialog; }
    // Read by the manager's dialog handling; flipping the field between two frames stands in for a
    // real closing transition.
    bool IsTransitioningOut() const override { return leaving; }
    bool dialog = false;
    bool leaving = false;
};
UIComponentTypeInfo
    FixtureScreen::TypeInfo("UpdateFixtureScreen", GenerateCustomTypeId(), 1, nullptr,
                            &ComponentScreen::TypeInfo,
                            new Entities::EntityBuilder<FixtureScreen>("UpdateFixtureScreen"));

// Reports its own destruction through a flag owned by the test. The flag must outlive the
// component; a null pointer means nobody is watching.
class Tracked : public Component
{
public:
    static UIComponentTypeInfo TypeInfo;
    ~Tracked() override
    {
        if (destroyed)
            *destroyed = true;
    }
    bool* destroyed = nullptr;
};
UIComponentTypeInfo Tracked::TypeInfo("UpdateTracked", GenerateCustomTypeId(), 1, nullptr,
                                      &Component::TypeInfo,
                                      new Entities::EntityBuilder<Tracked>("UpdateTracked"));

// Records what the manager decides instead of acting on it: the draw and resize overrides do not
// call the base, so no screen is queued for real. Removal does go through to the base, because
// tests check that the screens are gone from the tree.
class RecordingManager : public UserInterfaceManager
{
public:
    bool RemoveActiveScreen(const AsciiString& name) override
    {
        removals.push_back(name._GetPtr());
        // Queues B while the removal of A is still under way, which is the re-entrant case the
        // removal test needs. Any test that removes a screen called A gets this side effect.
        if (name.Equals(AsciiString("A")))
            RemoveScreenDelayed(AsciiString("B"));
        return UserInterfaceManager::RemoveActiveScreen(name);
    }
    std::vector<std::string> removals;
    std::vector<std::string> drawn;
    int resizes = 0;

protected:
    void QueueScreenForDraw(Component* screen, int) override { drawn.push_back(screen->GetId()._GetPtr()); }
    void OnViewportResized(const float (&)[2], const float (&)[2]) override { ++resizes; }
};

class ManagerUpdate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_log.clear();
        // The size is saved before a test can change it, as TearDown writes these values back.
        DisplayManager* display = DisplayManager::GetInstance();
        m_savedViewport = display->GetViewport();
        m_savedNative[0] = display->GetNativeWidth();
        m_savedNative[1] = display->GetNativeHeight();
        manager.Init(LatticeProjectConfiguration(), AsciiString("~base"));
        ASSERT_NE(manager.GetRootComponent(), nullptr);
    }
    void TearDown() override
    {
        // The hook is static, so it would outlast this manager and be asked by the next test's
        // frames, too.
        UserInterfaceManager::SetGameUpdateHook(nullptr);
        // The display is the process's: the tests after this one see the size it had before.
        DisplayManager* display = DisplayManager::GetInstance();
        display->SetNativeResolution(m_savedNative[0], m_savedNative[1]);
        // The arguments go as the y pair and then the x pair, not x first.
        display->SetWindowSize(m_savedViewport.y0, m_savedViewport.y1, m_savedViewport.x0, m_savedViewport.x1);
    }

    // One engine frame. Timing::Update has to come first: a second manager update within the same
    // engine frame runs no component pass, so without the tick later calls would log nothing.
    void Frame()
    {
        Timing::Update();
        manager.Update(0.016f);
    }
    FixtureScreen* Screen(const char* id, bool dialog = false)
    {
        FixtureScreen* screen =
            manager.CreateComponent<FixtureScreen>(manager.GetRootComponent(), AsciiString(id));
        // Set after creation, so it counts from the next frame onwards; tests build all their
        // screens before calling Frame.
        screen->dialog = dialog;
        return screen;
    }
    Probe* MakeProbe(const char* id, Component* parent)
    {
        return manager.CreateComponent<Probe>(parent, AsciiString(id));
    }

    RecordingManager manager;
    DisplayManager::Viewport m_savedViewport{};
    int m_savedNative[2] = {};
};

TEST_F(ManagerUpdate, RunsOncePerEngineFrameAndTheGameMayTakeItOver)
{
    // Static because the hook lambda captures nothing and can only reach variables of static
    // storage. They keep their values if the test is run again in the same process, hence the
    // reset here and at the end.
    static int asked = 0;
    static bool takeOver = false;
    asked = 0;
    UserInterfaceManager::SetGameUpdateHook(
        [](float)
        {
            ++asked;
            return takeOver;
        });
    FixtureScreen* screen = Screen("S");
    MakeProbe("p", screen);

    Frame();
    // No timing tick before this call, so it falls in the same engine frame: the probe must not
    // log twice, although the hook is still asked.
    manager.Update(0.016f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"p.update", "p.post"}));
    // The game is asked by every call, the second one included.
    EXPECT_EQ(asked, 2);

    takeOver = true;
    g_log.clear();
    Frame();
    EXPECT_TRUE(g_log.empty());
    takeOver = false;
}

TEST_F(ManagerUpdate, ARefusedUpdateMessageSkipsTheWholeFrame)
{
    UIMessageListener refuse(0, UIMessageType::Update);
    struct Refuser
    {
        void Handle(const UIMessage& message, int32_t& response, bool&)
        {
            seen = message.type;
            response = UIMessageResponse::Abort;
        }
        int32_t seen = 0;
    } refuser;
    refuse.GetHandler().Add(UIMessageListener::Handler::DelegateType(&refuser, &Refuser::Handle));
    ASSERT_TRUE(manager.AddMessageListener(&refuse));
    MakeProbe("p", Screen("S"));
    bool ran = false;
    // Queued before the refused frame to show that the refusal postpones deferred calls but does
    // not drop them: it must not run in the first frame and must run in the second.
    manager.InvokeLater(Bind([&ran]() { ran = true; }));

    Frame();
    EXPECT_EQ(refuser.seen, UIMessageType::Update);
    EXPECT_TRUE(g_log.empty());
    EXPECT_FALSE(ran);
    // Lets the next frame through, and also detaches a listener that lives on this function's
    // stack while the manager belongs to the fixture and outlives it.
    manager.RemoveMessageListener(&refuse);
    Frame();
    EXPECT_TRUE(ran);
}

// Of two enabled dialogs the later sibling, second, is the top one. It freezes the plain screens
// and the other dialog alike, even front, which was created after it. Draw order is separate:
// plain screens come first in sibling order, then the dialogs.
TEST_F(ManagerUpdate, ADialogFreezesTheScreensBehindItUntilItTransitionsOut)
{
    FixtureScreen* back = Screen("back");
    Probe* behind = MakeProbe("behind", back);
    FixtureScreen* first = Screen("first", true);
    MakeProbe("firstChild", first);
    FixtureScreen* second = Screen("second", true);
    MakeProbe("secondChild", second);
    Screen("front");

    Frame();
    EXPECT_EQ(manager.GetTopDialogScreen(), second);
    EXPECT_EQ(g_log, (std::vector<std::string>{"secondChild.update", "secondChild.post"}));
    // Frozen screens are stamped for this frame, so the draw queue still takes them.
    EXPECT_EQ(behind->GetLastUpdatedFrame(), static_cast<int64_t>(manager.GetFrameIndex()));
    EXPECT_EQ(manager.drawn, (std::vector<std::string>{"back", "front", "first", "second"}));

    // The top dialog leaving lets every screen run again.
    second->leaving = true;
    g_log.clear();
    manager.drawn.clear();
    Frame();
    // All updates finish before the first post-update, across screens as well as within one.
    EXPECT_EQ(g_log, (std::vector<std::string>{"behind.update", "firstChild.update", "secondChild.update",
                                               "behind.post", "firstChild.post", "secondChild.post"}));
    EXPECT_EQ(manager.drawn, (std::vector<std::string>{"back", "front", "first", "second"}));

    // A disabled dialog is no dialog.
    second->SetEnabled(false);
    first->SetEnabled(false);
    g_log.clear();
    manager.drawn.clear();
    Frame();
    EXPECT_EQ(manager.GetTopDialogScreen(), nullptr);
    EXPECT_EQ(g_log, (std::vector<std::string>{"behind.update", "behind.post"}));
    // Both dialogs are disabled, so they are no longer moved behind the plain screens in the list:
    // the order falls back to plain sibling order. They are still handed to the draw queue
    // although their children do not update.
    EXPECT_EQ(manager.drawn, (std::vector<std::string>{"back", "first", "second", "front"}));
}

TEST_F(ManagerUpdate, UpdateMaskZeroStampsAndRefreshesWithoutUpdating)
{
    FixtureScreen* screen = Screen("S");
    Probe* masked = MakeProbe("masked", screen);
    Probe* inherits = MakeProbe("inherits", masked);
    // Only the parent's own mask is set; the child keeps its own and must end up with an effective
    // mask of 0 through its parent. Post-update is not governed by the mask, so both still log it.
    masked->GetPropertyMap()
        .GetPropertyInternal<int>(UIPropertyMapEntryGeneric::Name("updateMask"))
        ->SetValue(0);

    Frame();
    EXPECT_EQ(g_log, (std::vector<std::string>{"masked.post", "inherits.post"}));
    EXPECT_EQ(inherits->GetEffectiveUpdateMask(), 0);
    for (const Component* c : {static_cast<Component*>(masked), static_cast<Component*>(inherits)})
        EXPECT_EQ(c->GetLastUpdatedFrame(), static_cast<int64_t>(manager.GetFrameIndex()));
}

TEST_F(ManagerUpdate, DisabledAndDeletedSubtreesAreSkippedAndBlockingFoldsUpwards)
{
    FixtureScreen* screen = Screen("S");
    Probe* a = MakeProbe("a", screen);
    MakeProbe("a1", a);
    Probe* off = MakeProbe("off", screen);
    MakeProbe("off1", off);
    Probe* b = MakeProbe("b", screen);
    Probe* blocker = MakeProbe("blocker", b);
    blocker->blocks = true;
    off->SetEnabled(false);

    Frame();
    EXPECT_EQ(g_log, (std::vector<std::string>{"a.update", "a1.update", "b.update", "blocker.update",
                                               "a.post", "a1.post", "b.post", "blocker.post"}));
    // The blocking flag climbs from blocker to b and on to the screen, but does not spread
    // sideways to a.
    EXPECT_TRUE(b->GetCachedContainsBlockingComponent());
    EXPECT_TRUE(screen->GetCachedContainsBlockingComponent());
    EXPECT_FALSE(a->GetCachedContainsBlockingComponent());
}

// The statistics hear of each frame's update once and of each component that updated in it.
TEST_F(ManagerUpdate, TheStatisticsCountTheFramesAndTheComponentsThatUpdated)
{
    FixtureScreen* screen = Screen("S");
    Probe* a = MakeProbe("a", screen);
    MakeProbe("a1", a);
    Probe* off = MakeProbe("off", screen);
    MakeProbe("off1", off);
    off->SetEnabled(false);
    const LatticeStatistics& statistics = manager.GetDrawStatistics();

    // Counts are compared as differences from here, so whatever the counters held before the first
    // frame does not matter.
    const uint64_t frames = statistics.updates;
    const uint64_t components = statistics.componentsUpdated;
    Frame();
    // Asked again in the same frame, the manager does nothing and counts nothing.
    manager.Update(0.016f);
    EXPECT_EQ(statistics.updates - frames, 1u);
    const uint64_t perFrame = statistics.componentsUpdated - components;
    // The probes a and a1, and the screen when it updates too; never the disabled subtree.
    EXPECT_GE(perFrame, 2u);
    EXPECT_LE(perFrame, 3u);

    off->SetEnabled(true);
    Frame();
    EXPECT_EQ(statistics.updates - frames, 2u);
    // Enabling off adds off and off1 to the second frame. If the first frame counted 3, the second
    // counts 5 and the total is 3 + 3 + 2 = 8.
    EXPECT_EQ(statistics.componentsUpdated - components, perFrame + perFrame + 2u);
}

TEST_F(ManagerUpdate, DeletesDuringTheUpdateWaitForItsEndAndInvokeLaterRuns)
{
    FixtureScreen* screen = Screen("S");
    Probe* doomed = MakeProbe("doomed", screen);
    MakeProbe("after", screen);
    doomed->deleteSelf = true;
    int invoked = 0;
    manager.InvokeLater(Bind([&invoked]() { ++invoked; }));

    Frame();
    // Deferred while the scene ran (the sibling after it still updated), gone before the post-update.
    EXPECT_EQ(g_log, (std::vector<std::string>{"doomed.update", "after.update", "after.post"}));
    EXPECT_EQ(screen->FindChildComponent(AsciiString("doomed")), nullptr);
    EXPECT_EQ(invoked, 1);
}

TEST_F(ManagerUpdate, ARemovalQueuedDuringARemovalIsDoneInTheSameUpdate)
{
    Screen("A");
    Screen("B");
    Screen("C");
    manager.RemoveScreenDelayed(AsciiString("A"));
    // The same name queued twice must lead to one removal, so the record holds A once, followed by
    // the B queued from inside it.
    manager.RemoveScreenDelayed(AsciiString("A"));

    Frame();
    EXPECT_EQ(manager.removals, (std::vector<std::string>{"A", "B"}));
    Component* root = manager.GetRootComponent();
    EXPECT_EQ(root->FindChildComponent(AsciiString("A")), nullptr);
    EXPECT_EQ(root->FindChildComponent(AsciiString("B")), nullptr);
    EXPECT_NE(root->FindChildComponent(AsciiString("C")), nullptr);
}

TEST_F(ManagerUpdate, BringToFrontMovesLastAndForgetsDeletedComponents)
{
    FixtureScreen* screen = Screen("S");
    Probe* a = MakeProbe("a", screen);
    Probe* b = MakeProbe("b", screen);
    MakeProbe("c", screen);
    a->RequestBringToFront();
    b->RequestBringToFront();
    // Deleted with its request still pending, outside any update. The children start as a, b, c; a
    // moves behind c, and b must be neither moved nor touched.
    DestroyEntity(b);

    Frame();
    std::vector<std::string> order;
    for (Component* c = screen->GetFirstChild(); c; c = c->GetNextSibling())
        order.push_back(c->GetId()._GetPtr());
    EXPECT_EQ(order, (std::vector<std::string>{"c", "a"}));
}

TEST_F(ManagerUpdate, AViewportChangeRebuildsTheProjectionOnce)
{
    manager.SetScreenSafeZoneMargins(0.1f, 0.0f, 0.1f, 0.25f);
    DisplayManager::GetInstance()->SetNativeResolution(800, 600);
    Frame();
    // Nothing changed since the previous frame, so the resize count must stay at 1.
    Frame();
    EXPECT_EQ(manager.resizes, 1);
    const float* m = manager.GetProjectionMatrix().m;
    EXPECT_FLOAT_EQ(m[0], 2.0f / 800.0f);
    EXPECT_FLOAT_EQ(m[5], -2.0f / 600.0f);
    EXPECT_FLOAT_EQ(manager.GetInputScale()[0], 800.0f);
    const float* safe = manager.GetScreenSafeZoneBounds();
    // Margins are fractions of the viewport: 0.1 * 800 = 80, 800 - 0.1 * 800 = 720 and 600 - 0.25
    // * 600 = 450.
    EXPECT_FLOAT_EQ(safe[0], 80.0f);
    EXPECT_FLOAT_EQ(safe[2], 720.0f);
    EXPECT_FLOAT_EQ(safe[3], 450.0f);
    // The inverse takes clip space back to viewport pixels, y down.
    const _Vector2<float> corner =
        manager.GetViewProjectionInverse().TransformPoint(_Vector2<float>(1.0f, -1.0f));
    EXPECT_NEAR(corner.x, 800.0f, 1e-2f);
    EXPECT_NEAR(corner.y, 600.0f, 1e-2f);

    // Rotating the device.
    DisplayManager::GetInstance()->SetNativeResolution(600, 800);
    Frame();
    Frame();
    EXPECT_EQ(manager.resizes, 2);
    EXPECT_FLOAT_EQ(manager.GetProjectionMatrix().m[0], 2.0f / 600.0f);
}

TEST_F(ManagerUpdate, TheUpdateFlushesTheEntityDeleteQueue)
{
    bool destroyed = false;
    // Created without a parent, so it hangs in no screen's tree and only the delete queue can
    // destroy it.
    Tracked* loose = CreateEntity<Tracked>();
    loose->destroyed = &destroyed;
    // The result tells whether the component was already marked: false the first time, true for
    // the repeat. Marking alone destroys nothing; the flag turns true during the next frame.
    EXPECT_FALSE(manager.MarkComponentForDelete(loose));
    EXPECT_TRUE(manager.MarkComponentForDelete(loose));
    EXPECT_FALSE(destroyed);
    Frame();
    EXPECT_TRUE(destroyed);
}
} // namespace
