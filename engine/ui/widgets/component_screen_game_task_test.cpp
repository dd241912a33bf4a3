// Screens and the game tasks they name: the link follows "gameTask" every update, the manager gives
// each top-level screen's task its frame call, and a game-side handle hands its task to whatever
// screen it binds.

#include "engine/core/timing.h"
#include "engine/platform/linux/heap_counter.h"
#include "engine/ui/core/game_task.h"
#include "engine/ui/core/ui_callback.h"
#include "engine/ui/widgets/ui_screen.h"
#include "engine/ui/widgets/widget_test_fixture.h"

#include <cstdint>
#include <map>

namespace
{
using namespace Plinth;

// A task that writes what it hears into a shared log, with its own name and the screen's id.
class LoggingTask : public GameCore::IGameTask
{
public:
    LoggingTask(const char* name, std::vector<std::string>& log) : m_name(name), m_log(log) {}
    void OnScreenAttached(ComponentScreen* screen) override { m_log.push_back(m_name + "+" + Id(screen)); }
    void OnScreenDetached(ComponentScreen* screen) override { m_log.push_back(m_name + "-" + Id(screen)); }
    void UpdateForScreen(ComponentScreen* screen, float) override
    {
        ++updates;
        lastUpdated = screen;
    }
    int updates = 0;
    ComponentScreen* lastUpdated = nullptr;

private:
    static std::string Id(const ComponentScreen* s) { return s->GetId()._GetPtr(); }
    std::string m_name;
    std::vector<std::string>& m_log;
};

// The game of these tests knows two tasks by exact name.
std::map<std::string, GameCore::IGameTask*> g_tasks;
GameCore::IGameTask* FindFixtureTask(const AsciiString& name)
{
    const auto it = g_tasks.find(name._GetPtr());
    return it == g_tasks.end() ? nullptr : it->second;
}

class GameTaskFixture : public WidgetTest::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        g_tasks = {{"Run", &run}, {"Shop", &shop}};
        UserInterfaceManager::SetGameTaskLookup(&FindFixtureTask);
    }
    void TearDown() override
    {
        // The tasks go before the manager and its screens: the screens let go of them first.
        for (Component* c = manager.GetRootComponent()->GetFirstChild(); c; c = c->GetNextSibling())
        {
            for (Component* d = c; d != nullptr; d = d->GetIterateNext(c))
            {
                if (ComponentScreen* screen = Component::TryCast<ComponentScreen>(d))
                    screen->SetIGameTask(nullptr);
            }
        }
        UserInterfaceManager::SetGameTaskLookup(nullptr);
        g_tasks.clear();
        WidgetFixture::TearDown();
    }

    std::vector<std::string> taskLog;
    LoggingTask run{"Run", taskLog};
    LoggingTask shop{"Shop", taskLog};
};

using Log = std::vector<std::string>;

TEST_F(GameTaskFixture, TheLinkFollowsTheNamedTaskEveryUpdate)
{
    ComponentScreenWidget* screen = LoadScreen("ComponentScreen", "Game");
    ASSERT_NE(screen, nullptr);
    struct Case
    {
        const char* what;
        const char* name;
        GameCore::IGameTask* bound;
        Log told;
    };
    const Case cases[] = {
        {"an empty name binds nothing", "", nullptr, {}},
        {"the first resolve attaches", "Run", &run, {"Run+Game"}},
        {"the same name again tells nobody", "Run", &run, {}},
        {"a new name detaches, then attaches", "Shop", &shop, {"Run-Game", "Shop+Game"}},
        {"the default marker in any case leaves the link", "< USE DEFAULT >", &shop, {}},
        {"the default marker, lower case", "< use default >", &shop, {}},
        {"a name the game does not know detaches", "Missing", nullptr, {"Shop-Game"}},
        {"an empty name leaves the link", "", nullptr, {}},
        {"attached again", "Run", &run, {"Run+Game"}},
    };
    for (const Case& c : cases)
    {
        taskLog.clear();
        Set(*screen, "gameTask", AsciiString(c.name));
        screen->Update(0.016f);
        EXPECT_EQ(screen->GetIGameTask(), c.bound) << c.what;
        EXPECT_EQ(taskLog, c.told) << c.what;
    }

    // Going, the screen detaches.
    taskLog.clear();
    GameCore::DestroyEntity(screen);
    EXPECT_EQ(taskLog, Log({"Run-Game"}));
}

TEST_F(GameTaskFixture, EachTopLevelScreensTaskGetsOneCallPerUpdate)
{
    ComponentScreenWidget* game = LoadScreen("ComponentScreen", "Game", [](ComponentScreenWidget& s) {
        Set(s, "gameTask", AsciiString("Run"));
    });
    ComponentScreenWidget* store = LoadScreen("ComponentScreen", "Store", [](ComponentScreenWidget& s) {
        Set(s, "gameTask", AsciiString("Shop"));
    });
    ASSERT_NE(game, nullptr);
    ASSERT_NE(store, nullptr);
    // A nested screen is no top-level screen: its task gets no call from the manager.
    Component* inner = manager.CreateComponent(game, AsciiString("ComponentScreen"), AsciiString("Inner"));
    ASSERT_NE(inner, nullptr);
    static_cast<ComponentScreen*>(inner)->SetIGameTask(&shop);
    for (int frame = 0; frame < 3; ++frame)
    {
        Timing::Update();
        manager.Update(0.016f);
        // The same frame again is no update.
        manager.Update(0.016f);
    }
    EXPECT_EQ(run.updates, 3);
    EXPECT_EQ(run.lastUpdated, game);
    EXPECT_EQ(shop.updates, 3);
    EXPECT_EQ(shop.lastUpdated, store);
}

TEST_F(GameTaskFixture, AHandlesTaskReachesAScreenLoadedLater)
{
    Lattice::UIScreen handle(AsciiString("Later"), &shop);
    EXPECT_EQ(handle.GetGameTask(), &shop);
    ComponentScreenWidget* screen = LoadScreen("ComponentScreen", "Later");
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(handle.GetScreenPtr(), screen);
    EXPECT_EQ(screen->GetIGameTask(), &shop);
    EXPECT_EQ(taskLog, Log({"Shop+Later"}));

    // A handle bound to an already loaded screen hands its task over at once.
    Lattice::UIScreen second(AsciiString("Later"), &run);
    EXPECT_EQ(screen->GetIGameTask(), &run);
}

TEST_F(GameTaskFixture, ResolvingTheNameEachFrameAllocatesNothing)
{
    ComponentScreenWidget* screen = LoadScreen("ComponentScreen", "Game", [](ComponentScreenWidget& s) {
        Set(s, "gameTask", AsciiString("Run"));
    });
    ASSERT_NE(screen, nullptr);
    screen->Update(0.016f);
    ASSERT_EQ(screen->GetIGameTask(), &run);
    const uint64_t before = Linux::GetHeapAllocationCount();
    for (int i = 0; i < 20; ++i)
        screen->UpdateParentGameTask();
    EXPECT_EQ(Linux::GetHeapAllocationCount(), before);
    Set(*screen, "gameTask", AsciiString("< Use Default >"));
    const uint64_t beforeDefault = Linux::GetHeapAllocationCount();
    for (int i = 0; i < 20; ++i)
        screen->UpdateParentGameTask();
    EXPECT_EQ(Linux::GetHeapAllocationCount(), beforeDefault);
}
} // namespace
