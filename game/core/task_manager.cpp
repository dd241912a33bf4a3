#include "game/core/task_manager.h"

#include "game/core/screen_trace.h"

namespace
{
// Idle belongs to this library, so its entry is filled while static data is made: its object
// exists from process start, and its constructor uses no engine service.
TaskState* CreateIdle()
{
    return Singleton<Idle>::Create();
}
} // namespace

TaskManager::Task TaskManager::m_tasks[c_stateCount] = {
    {Singleton<Idle>::Create(), 0, &Singleton<Idle>::Exists, &CreateIdle, &Singleton<Idle>::Destroy, "Idle"},
    // The play state is the run's: the game declares it before it makes the task manager.
    {nullptr, 0, nullptr, nullptr, nullptr, "PlayGame"},
    {nullptr, 0, nullptr, nullptr, nullptr, "MainMenu"},
    {nullptr, 0, nullptr, nullptr, nullptr, "EndScreen"},
    {nullptr, 0, nullptr, nullptr, nullptr, "About"},
    {nullptr, 0, nullptr, nullptr, nullptr, "Statistics"},
};

void TaskManager::UnregisterState(int number)
{
    if (number < 0 || number >= c_stateCount)
        return;
    Task& task = m_tasks[number];
    if (task.exists != nullptr && task.exists() && task.destroy != nullptr)
        task.destroy();
    task.object = nullptr;
    task.exists = nullptr;
    task.create = nullptr;
    task.destroy = nullptr;
}

TaskManager::TaskManager()
{
    for (Task& task : m_tasks)
        task.object = task.create != nullptr ? task.create() : nullptr;
}

TaskManager::~TaskManager()
{
    for (Task& task : m_tasks)
    {
        if (task.exists != nullptr && task.exists())
        {
            if (task.destroy != nullptr)
                task.destroy();
        }
        task.object = nullptr;
    }
}

TaskState* TaskManager::GetState(int state) const
{
    return state >= 0 && state < c_stateCount ? m_tasks[state].object : nullptr;
}

void TaskManager::SetTask(int state)
{
    if (state >= 0 && state < c_stateCount)
        m_requested = state;
}

void TaskManager::SwitchUpdate()
{
    m_current = m_requested;
}

void TaskManager::StateLoad(GameContext& game)
{
    m_current = m_requested;
    ApplySwitch(game);
}

void TaskManager::Update(GameContext& game)
{
    ApplySwitch(game);
    if (TaskState* state = GetState(m_entered))
        state->Update(game);
}

void TaskManager::Draw(GameContext& game)
{
    if (TaskState* state = GetState(m_current))
        state->Draw(game);
}

void TaskManager::CallExit(GameContext& game)
{
    if (TaskState* state = GetState(m_current))
        state->Exit(game);
}

void TaskManager::ApplySwitch(GameContext& game)
{
    if (m_current == m_entered)
        return;
    if (TaskState* leaving = GetState(m_entered))
        leaving->Exit(game);
    // Between the two, so the screens the leaving state takes down come before the line and those
    // the new state puts up after it.
    TraceScreenEvent(ScreenEvent::State, m_current);
    if (TaskState* entering = GetState(m_current))
        entering->Enter(game);
    m_previous = m_entered;
    m_entered = m_current;
}
