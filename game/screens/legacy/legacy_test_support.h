#pragma once

#include "game/core/button.h"
#include "game/core/game_core_test_support.h"
#include "game/core/logical_window.h"
#include "game/core/task_manager.h"
#include "game/economy/game_services.h"

// A game context with the parts the older states use: the task manager (with its states as the
// test declares them), the button manager and the game's small services.
class LegacyContext : public GameCoreTest::TestGameContext
{
public:
    LegacyContext()
    {
        m_services = &m_ownServices;
        m_taskManager = new TaskManager();
        m_buttons = new ButtonManager();
    }
    ~LegacyContext() override
    {
        delete m_buttons;
        m_buttons = nullptr;
        delete m_taskManager;
        m_taskManager = nullptr;
        m_services = nullptr;
    }
    // The requested switch taken, as the end of the draw does.
    void EndDraw() { m_taskManager->SwitchUpdate(); }

private:
    GameServices m_ownServices;
};
