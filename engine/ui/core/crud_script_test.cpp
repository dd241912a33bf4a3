/*
 * Tests script flow, destruction in mid-run and keyword recognition without a real user-interface
 * manager. The fixture installs a fake trigger that logs each callback name, runs an optional
 * action and answers from a table, so a test sets verdicts, runs a script and compares both the
 * result and the log. The trigger is a plain function pointer and reaches the fixture's table
 * through a global, which is valid only between SetUp and TearDown.
 */
#include "engine/ui/core/crud_script.h"

#include "engine/ui/core/component.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/ui_event_base.h"
#include "engine/ui/core/ui_scene.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using namespace Plinth::Lattice;

// Script lines call into this table: each name answers its verdict and is logged.
struct Calls
{
    std::map<std::string, unsigned int> verdicts;
    std::vector<std::string> log;
    std::function<void(const std::string&)> action;
};
Calls* g_calls = nullptr;

unsigned int Trigger(Component*, const UIEventCommand::Name& name, const UIEventCommand::Params&)
{
    const std::string text = name.GetValue()._GetPtr();
    // Logged before the action runs, so a callback that destroys its own script still appears in
    // the log.
    g_calls->log.push_back(text);
    if (g_calls->action)
        g_calls->action(text);
    const auto it = g_calls->verdicts.find(text);
    // A name missing from the table aborts the script, so a test has to list each callback it
    // expects to pass.
    return it == g_calls->verdicts.end() ? 2u : it->second;
}

class ScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_calls = &calls;
        SetUICallbackTrigger(&Trigger);
    }
    void TearDown() override
    {
        // The trigger is removed before its table pointer is cleared, so no script can reach the
        // trigger with a null table.
        SetUICallbackTrigger(nullptr);
        g_calls = nullptr;
    }
    static void Fill(CRUDScript& script, const std::vector<const char*>& lines)
    {
        for (const char* line : lines)
            script.AddCommand(UIEventCommand(AsciiString(line), {}));
    }
    Calls calls;
};

TEST_F(ScriptTest, FlowFollowsTheVerdicts)
{
    struct Case
    {
        std::vector<const char*> lines;
        std::map<std::string, unsigned int> verdicts;
        bool result;
        std::vector<std::string> ran;
    };
    // Each case lists the lines, the verdicts, the expected result and the callbacks that should
    // run. In the second one A answers 1, "else" turns skipping off, B runs and the script
    // succeeds.
    const Case cases[] = {
        {{"A", "else", "B", "endif"}, {{"A", 0}, {"B", 0}}, true, {"A"}},
        {{"A", "else", "B", "endif"}, {{"A", 1}, {"B", 0}}, true, {"A", "B"}},
        {{"A", "B", "endif", "C"}, {{"A", 1}, {"B", 0}, {"C", 0}}, true, {"A", "C"}},
        {{"A", "exit", "B"}, {{"A", 0}, {"B", 0}}, false, {"A"}},
        {{"A", "exit", "B"}, {{"A", 1}, {"B", 0}}, true, {"A"}},
        {{"A", "B", "C"}, {{"A", 0}, {"B", 2}, {"C", 0}}, false, {"A", "B"}},
        // Two "else" in a row return to running.
        {{"A", "else", "else", "B"}, {{"A", 0}, {"B", 0}}, true, {"A", "B"}},
        // Keywords are case-sensitive: "Else" is a callback, here one that exists.
        {{"A", "Else", "B"}, {{"A", 0}, {"Else", 0}, {"B", 0}}, true, {"A", "Else", "B"}},
        {{"A", "Else", "B"}, {{"A", 0}, {"B", 0}}, false, {"A", "Else"}},
        // Empty lines are nothing.
        {{"", "A", ""}, {{"A", 0}}, true, {"A"}},
        // Verdicts beyond 2 suppress callbacks; "else" clears them, "endif" does not.
        {{"A", "B", "endif", "C", "else", "D"}, {{"A", 7}, {"B", 0}, {"C", 0}, {"D", 0}}, true, {"A", "D"}},
        {{"exit"}, {}, false, {}},
        {{"Check", "A", "else", "B", "endif", "C"},
         {{"Check", 1}, {"A", 0}, {"B", 0}, {"C", 0}},
         true,
         {"Check", "B", "C"}},
    };
    for (const Case& c : cases)
    {
        calls.verdicts = c.verdicts;
        // The log is shared by all cases of this test, so it is emptied before each one.
        calls.log.clear();
        CRUDScript script;
        Fill(script, c.lines);
        EXPECT_EQ(script.Call(nullptr), c.result) << ::testing::PrintToString(c.ran);
        EXPECT_EQ(calls.log, c.ran);
        // Checked for aborted and exited scripts as well, since they leave the loop early.
        EXPECT_EQ(CRUDScript::s_isCalling, 0);
    }
}

TEST_F(ScriptTest, AnEmptyScriptSucceedsAndAMissingTriggerAborts)
{
    CRUDScript empty;
    EXPECT_TRUE(empty.Call(nullptr));
    // Takes away the trigger that SetUp installed; the callback line then gets verdict 2 and the
    // script fails.
    SetUICallbackTrigger(nullptr);
    CRUDScript script;
    Fill(script, {"A"});
    EXPECT_FALSE(script.Call(nullptr));
}

TEST_F(ScriptTest, TheCallingFlagIsSetOnlyWhileRunning)
{
    calls.verdicts = {{"A", 0}};
    std::vector<int> seen;
    // The flag has to be sampled inside the callback, because it is back to 0 by the time Call
    // returns.
    calls.action = [&](const std::string&) { seen.push_back(CRUDScript::s_isCalling); };
    CRUDScript script;
    Fill(script, {"A"});
    EXPECT_TRUE(script.Call(nullptr));
    EXPECT_EQ(seen, std::vector<int>{1});
    EXPECT_EQ(CRUDScript::s_isCalling, 0);
}

TEST_F(ScriptTest, AScriptDestroyedByItsOwnCallbackStopsAndFails)
{
    UIEventBase* event = new UIEventBase();
    Fill(*event->GetOrCreateScript(), {"Kill", "After"});
    // "After" would succeed if it were reached, so its absence from the log shows that the run
    // stopped because the script was gone.
    calls.verdicts = {{"Kill", 0}, {"After", 0}};
    calls.action = [&](const std::string& name)
    {
        if (name == "Kill")
            delete event;
    };
    // The pointer is fetched before the run and not used again afterwards, since the callback
    // deletes the event that owns the script.
    CRUDScript* script = event->GetScript();
    EXPECT_FALSE(script->Call(nullptr));
    EXPECT_EQ(calls.log, std::vector<std::string>{"Kill"});
}

TEST_F(ScriptTest, AComponentDestroyedByItsOwnScriptIsDeferredAndTheCallFails)
{
    Component* component = GameCore::CreateEntity<Component>();
    component->SetId(AsciiString("Doomed"));
    UIEventBase event(component);
    Fill(*event.GetOrCreateScript(), {"Destroy", "After"});
    calls.verdicts = {{"Destroy", 0}, {"After", 0}};
    calls.action = [&](const std::string& name)
    {
        if (name == "Destroy")
        {
            // The script is still running at this point, and deletes requested during a run are
            // expected to be queued.
            EXPECT_TRUE(GameCore::Internal::ShouldDeferEntityDeletes());
            GameCore::DestroyEntity(component);
            // Still there: the delete waits for the queue.
            EXPECT_TRUE(component->IsMarkedForDeletion());
            EXPECT_TRUE(component->HeapCheck());
        }
    };
    // The script itself survives, so "After" still runs. The call fails because the component was
    // destroyed during the run, even though its memory is still there.
    EXPECT_FALSE(event.CallScript());
    EXPECT_EQ(calls.log, (std::vector<std::string>{"Destroy", "After"}));
    // The event lives until the end of the test, so it is detached from the component before the
    // flush frees it.
    event.SetParent(nullptr);
    GameCore::Internal::FlushEntityDeleteQueue();
}

TEST_F(ScriptTest, EventsWithoutScriptsSucceed)
{
    UIEventBase event;
    EXPECT_TRUE(event.CallScript());
    EXPECT_FALSE(event.AreEventsSuspended());
    EXPECT_EQ(event.GetMemoryAllocationsSize(), 0u);
    // Creating the script is enough to make the size non-zero; no command has to be added.
    event.GetOrCreateScript();
    EXPECT_GT(event.GetMemoryAllocationsSize(), 0u);
}

TEST(UIEventCommand, KeywordsAreExact)
{
    struct Case
    {
        const char* name;
        int type;
    };
    // Changing the case turns a keyword into an ordinary callback: "Exit" and "ENDIF" get the same
    // type as "PlayAnimation".
    for (const Case& c : {Case{"", 2}, Case{"endif", 3}, Case{"else", 4}, Case{"exit", 5}, Case{"Exit", 1},
                          Case{"ENDIF", 1}, Case{"PlayAnimation", 1}})
        EXPECT_EQ(UIEventCommand(AsciiString(c.name), {}).GetType(), c.type) << c.name;
}
} // namespace
