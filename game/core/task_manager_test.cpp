// The task manager's requests and the point of the frame where a switch lands, with recording
// states in the table's screen entries.

#include "game/core/task_manager.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> s_trace;

template <int N>
class Recorder : public TaskState
{
public:
    void Enter(GameContext&) override { s_trace.push_back("enter " + std::to_string(N)); }
    void Update(GameContext&) override { s_trace.push_back("update " + std::to_string(N)); }
    void Draw(GameContext&) override { s_trace.push_back("draw " + std::to_string(N)); }
    void Exit(GameContext&) override { s_trace.push_back("exit " + std::to_string(N)); }
};

class TaskManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_trace.clear();
        TaskManager::RegisterState<Recorder<2>>(2);
        TaskManager::RegisterState<Recorder<5>>(5);
        // As the game puts in the play state: declared, and made only with the task manager.
        TaskManager::DeclareState<Recorder<1>>(1);
        m_declaredBeforeTheManager = Singleton<Recorder<1>>::Exists();
        m_tasks = new TaskManager;
    }
    void TearDown() override
    {
        delete m_tasks;
        TaskManager::UnregisterState(2);
        TaskManager::UnregisterState(5);
        TaskManager::UnregisterState(1);
    }
    // One frame as the game runs it: update, draw, then the switch of the draw's end.
    void Frame()
    {
        m_tasks->Update(m_game);
        m_tasks->Draw(m_game);
        m_tasks->SwitchUpdate();
    }

    // The task manager only hands the game on, and these states never look at it, so any storage
    // stands in for it.
    alignas(std::max_align_t) unsigned char m_gameStorage[16] = {};
    GameContext& m_game = *reinterpret_cast<GameContext*>(m_gameStorage);
    TaskManager* m_tasks = nullptr;
    bool m_declaredBeforeTheManager = true;
};

TEST_F(TaskManagerTest, TheTableNamesTheSixStatesAndHoldsOnlyTheBuiltOnes)
{
    const char* names[] = {"Idle", "PlayGame", "MainMenu", "EndScreen", "About", "Statistics"};
    for (int i = 0; i < TaskManager::c_stateCount; ++i)
        EXPECT_STREQ(TaskManager::m_tasks[i].name, names[i]);
    EXPECT_NE(m_tasks->GetState(0), nullptr);
    // The states come from their libraries; a declared one is made with the task manager.
    EXPECT_FALSE(m_declaredBeforeTheManager);
    EXPECT_NE(m_tasks->GetState(1), nullptr);
    EXPECT_EQ(m_tasks->GetState(3), nullptr);
    EXPECT_NE(m_tasks->GetState(2), nullptr);
    EXPECT_EQ(m_tasks->GetState(6), nullptr);
}

TEST_F(TaskManagerTest, RequestsOutsideTheTableAreIgnoredAndTheLastRequestWins)
{
    m_tasks->SetTask(2);
    m_tasks->SetTask(6);
    m_tasks->SetTask(-1);
    EXPECT_EQ(m_tasks->GetRequested(), 2);
    EXPECT_EQ(m_tasks->GetCurrent(), 0);

    m_tasks->SetTask(5);
    Frame();
    Frame();
    EXPECT_EQ(m_tasks->GetEntered(), 5);
    EXPECT_EQ(s_trace, (std::vector<std::string>{"enter 5", "update 5", "draw 5"}));

    // Asking for the entered state after another request cancels the switch.
    s_trace.clear();
    m_tasks->SetTask(2);
    m_tasks->SetTask(5);
    Frame();
    EXPECT_EQ(s_trace, (std::vector<std::string>{"update 5", "draw 5"}));
}

TEST_F(TaskManagerTest, ASwitchLandsAfterTheDrawAndEntersAtTheNextUpdate)
{
    m_tasks->StateLoad(m_game); // 0 is already entered: nothing runs
    EXPECT_TRUE(s_trace.empty());

    m_tasks->SetTask(2);
    m_tasks->Update(m_game);
    EXPECT_EQ(m_tasks->GetCurrent(), 0); // the request waits for the draw
    m_tasks->Draw(m_game);
    m_tasks->SwitchUpdate();
    EXPECT_EQ(m_tasks->GetCurrent(), 2);
    EXPECT_EQ(m_tasks->GetEntered(), 0);
    // An update that does not reach the task manager (paused): the new state is drawn before its
    // Enter.
    m_tasks->Draw(m_game);
    m_tasks->Update(m_game);
    EXPECT_EQ(s_trace, (std::vector<std::string>{"draw 2", "enter 2", "update 2"}));

    // 2 to 5 and back to the previous one, as the statistics screen does.
    m_tasks->SetTask(5);
    Frame();
    Frame();
    EXPECT_EQ(m_tasks->GetPrevious(), 2);
    m_tasks->SetTask(m_tasks->GetPrevious());
    Frame();
    Frame();
    EXPECT_EQ(m_tasks->GetEntered(), 2);
    EXPECT_EQ(m_tasks->GetPrevious(), 5);
}

TEST_F(TaskManagerTest, StateLoadSwitchesAtOnceAndTheEndExitsTheCurrentState)
{
    m_tasks->SetTask(2);
    m_tasks->StateLoad(m_game);
    EXPECT_EQ(s_trace, (std::vector<std::string>{"enter 2"}));
    EXPECT_EQ(m_tasks->GetEntered(), 2);
    m_tasks->CallExit(m_game);
    EXPECT_EQ(s_trace.back(), "exit 2");

    // Deleting the task manager destroys the states' singletons.
    delete m_tasks;
    m_tasks = nullptr;
    EXPECT_FALSE(Singleton<Recorder<2>>::Exists());
    EXPECT_FALSE(Singleton<Idle>::Exists());
    m_tasks = new TaskManager;
    EXPECT_TRUE(Singleton<Recorder<2>>::Exists());
}
} // namespace
