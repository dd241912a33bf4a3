#pragma once

#include "game/core/singleton.h"

#include <cstdint>

class GameContext;

// One of the game's six states. A state's Draw may run before its Enter: a switch requested during
// an update that never reaches the task manager is already current at the next draw.
class TaskState
{
public:
    virtual ~TaskState() = default;
    virtual void Enter(GameContext& game) = 0;
    virtual void Update(GameContext& game) = 0;
    virtual void Draw(GameContext& game) = 0;
    virtual void Exit(GameContext& game) = 0;
};

// State 0: the game before the main menu is entered.
class Idle : public TaskState
{
public:
    void Enter(GameContext&) override {}
    void Update(GameContext&) override {}
    void Draw(GameContext&) override {}
    void Exit(GameContext&) override {}
};

// Keeps the current state and applies requested switches at one point of the frame, so a state
// never changes in the middle of an update or a draw.
class TaskManager
{
public:
    static constexpr int c_stateCount = 6;

    // One state of the table: its object while the task manager lives, and the singleton functions
    // of its type. A state whose type is not built yet has no functions and never an object.
    struct Task
    {
        TaskState* object = nullptr;
        int32_t reserved = 0; // always 0; kept so the entry has the layout the table was made with
        bool (*exists)() = nullptr;
        TaskState* (*create)() = nullptr;
        void (*destroy)() = nullptr;
        const char* name = "";
    };

    // The table in state-number order: 0 "Idle", 1 "PlayGame", 2 "MainMenu", 3 "EndScreen",
    // 4 "About", 5 "Statistics".
    static Task m_tasks[c_stateCount];

    // Gives a state number its type's singleton functions, creating the singleton; how a state's
    // library puts its state into the table before the task manager is made (and how tests do).
    template <typename T>
    static void RegisterState(int number)
    {
        if (number < 0 || number >= c_stateCount)
            return;
        DeclareState<T>(number);
        Singleton<T>::Create();
    }
    // Gives a state number its type's singleton functions without making the object, which the
    // task manager makes when it is created: how the game puts in the states of the libraries
    // above this one before it makes the task manager.
    template <typename T>
    static void DeclareState(int number)
    {
        if (number < 0 || number >= c_stateCount)
            return;
        m_tasks[number].exists = &Singleton<T>::Exists;
        m_tasks[number].create = [] { return static_cast<TaskState*>(Singleton<T>::Create()); };
        m_tasks[number].destroy = &Singleton<T>::Destroy;
    }
    // Empties an entry again (tests).
    static void UnregisterState(int number);

    TaskManager();
    ~TaskManager();
    TaskManager(const TaskManager&) = delete;
    TaskManager& operator=(const TaskManager&) = delete;

    // Numbers outside 0 to 5 are ignored; a later request replaces an earlier one.
    void SetTask(int state);
    // End of the draw: the request becomes current.
    void SwitchUpdate();
    // Start-up: the request becomes current and is applied at once, without an update.
    void StateLoad(GameContext& game);
    // Applies a pending switch, then updates the entered state.
    void Update(GameContext& game);
    void Draw(GameContext& game);
    void CallExit(GameContext& game);

    int GetCurrent() const { return m_current; }
    int GetEntered() const { return m_entered; }
    int GetRequested() const { return m_requested; }
    int GetPrevious() const { return m_previous; }
    TaskState* GetState(int state) const;

private:
    void ApplySwitch(GameContext& game);

    int32_t m_current = 0;
    int32_t m_entered = 0;
    int32_t m_requested = 0;
    int32_t m_previous = 0;
};
