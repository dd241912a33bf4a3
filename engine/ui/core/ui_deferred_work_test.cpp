#include "engine/ui/core/ui_deferred_work.h"

#include "engine/ui/core/component.h"
#include "engine/ui/core/crud_script.h"
#include "engine/ui/core/entity_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using namespace Plinth::Lattice;

std::vector<std::string>* g_ran = nullptr;
UIDeferredWork* g_work = nullptr;
CRUDScript* g_requeue = nullptr;

// Logs the id of the component each script line runs for; "Requeue" queues its script again.
unsigned int LogCaller(Component* caller, const UIEventCommand::Name& name, const UIEventCommand::Params&)
{
    g_ran->push_back(caller ? caller->GetId()._GetPtr() : "(none)");
    if (name.GetValue().Equals(AsciiString("Requeue")) && g_work && g_requeue)
        g_work->AddScriptEventToQueue(caller, g_requeue);
    return 0;
}

struct DeferredWorkTest : ::testing::Test
{
    void SetUp() override
    {
        g_ran = &ran;
        SetUICallbackTrigger(&LogCaller);
        script.AddCommand(UIEventCommand(AsciiString("Log"), {}));
    }
    void TearDown() override
    {
        SetUICallbackTrigger(nullptr);
        g_ran = nullptr;
    }
    Component* Make(const char* id)
    {
        Component* c = GameCore::CreateEntity<Component>();
        c->SetId(AsciiString(id));
        return c;
    }

    std::vector<std::string> ran;
    CRUDScript script;
};

// Work left beyond an update's sixteen cycles waits for the next update; a component deleted in
// between must not be reached through the queue.
TEST_F(DeferredWorkTest, AScriptWhoseComponentIsGoneIsDroppedUnrun)
{
    UIDeferredWork work;
    Component* kept = Make("kept");
    Component* gone = Make("gone");
    work.AddScriptEventToQueue(gone, &script);
    work.AddScriptEventToQueue(kept, &script);
    // Enough queued first that the vector regrows while the weak references sit in it.
    for (int i = 0; i < 40; ++i)
        work.AddScriptEventToQueue(kept, &script);
    GameCore::DestroyEntity(gone);
    work.RunScenePasses();
    ASSERT_EQ(ran.size(), 41u);
    for (const std::string& id : ran)
        EXPECT_EQ(id, "kept");
    GameCore::DestroyEntity(kept);
}

TEST_F(DeferredWorkTest, WorkCarriedPastTheSixteenthCycleIsDroppedWhenItsComponentGoes)
{
    UIDeferredWork work;
    CRUDScript requeue;
    requeue.AddCommand(UIEventCommand(AsciiString("Requeue"), {}));
    g_work = &work;
    g_requeue = &requeue;
    Component* c = Make("c");
    work.AddScriptEventToQueue(c, &requeue);
    work.RunScenePasses();
    EXPECT_EQ(ran.size(), UIDeferredWork::c_maxCycles);
    EXPECT_EQ(work.GetPendingScriptEventCount(), 1u);
    GameCore::DestroyEntity(c);
    work.RunScenePasses();
    EXPECT_EQ(ran.size(), UIDeferredWork::c_maxCycles);
    EXPECT_EQ(work.GetPendingScriptEventCount(), 0u);
    g_work = nullptr;
    g_requeue = nullptr;
}

TEST_F(DeferredWorkTest, AnEventWhoseComponentIsGoneIsDroppedAndATemporaryOneIsDeletedUnrun)
{
    UIDeferredWork work;
    Component* kept = Make("kept");
    Component* gone = Make("gone");
    int calls = 0;
    struct Counting
    {
        int* calls;
        bool Run() const
        {
            ++*calls;
            return true;
        }
    };
    const UIDeferredEvent::Action action(Counting{&calls}, &Counting::Run);
    UIDeferredEvent* keptEvent = new UIDeferredEvent(action, kept);
    UIDeferredEvent* goneEvent = new UIDeferredEvent(action, gone);
    UIDeferredEvent* noComponent = new UIDeferredEvent(action);
    work.AddTemporaryEventToQueue(goneEvent);
    work.AddTemporaryEventToQueue(keptEvent);
    work.AddTemporaryEventToQueue(noComponent);
    EXPECT_EQ(work.GetPendingTemporaryEventCount(), 3u);
    GameCore::DestroyEntity(gone);
    work.RunScenePasses();
    EXPECT_EQ(calls, 2);
    // None is held back: the dropped one is deleted with the others (ASan sees a leak otherwise).
    EXPECT_EQ(work.GetPendingTemporaryEventCount(), 0u);
    GameCore::DestroyEntity(kept);
}
} // namespace
