#include "game/core/game_context.h"

#include "game/core/settings.h"
#include "game/core/task_manager.h"

int32_t GameContext::s_pauseExit = GameContext::PauseMenuShown;

namespace
{
GameContext* g_context = nullptr;
} // namespace

GameContext* GameContext::GetInstance()
{
    return g_context;
}

GameContext::GameContext()
{
    if (g_context == nullptr)
        g_context = this;
}

GameContext::~GameContext()
{
    if (g_context == this)
        g_context = nullptr;
}

// The game states.

void GameContext::SetTask(int32_t state)
{
    if (m_taskManager != nullptr)
        m_taskManager->SetTask(state);
}

int32_t GameContext::GetCurrentState() const
{
    return m_taskManager != nullptr ? m_taskManager->GetCurrent() : StateIdle;
}

int32_t GameContext::GetEnteredState() const
{
    return m_taskManager != nullptr ? m_taskManager->GetEntered() : StateIdle;
}

int32_t GameContext::GetPreviousState() const
{
    return m_taskManager != nullptr ? m_taskManager->GetPrevious() : StateIdle;
}

int32_t GameContext::GetRequestedState() const
{
    return m_taskManager != nullptr ? m_taskManager->GetRequested() : StateIdle;
}

void GameContext::StartResumeCountdown()
{
    s_pauseExit = PauseResumeCountdown;
    const int32_t whole = static_cast<int32_t>(Settings::RESUME_COUNTDOWN_TIME);
    m_resumeTimeLeft = static_cast<float>(whole);
    // The cues count down from the first, which plays only when the time is whole; a fractional
    // time would otherwise play "two" and "one" without "three".
    m_resumeCueCount = static_cast<float>(whole) == Settings::RESUME_COUNTDOWN_TIME ? whole : 0;
}
