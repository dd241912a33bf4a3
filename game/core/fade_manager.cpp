#include "game/core/fade_manager.h"

#include "engine/core/colour.h"
#include "engine/render/simple2d_system.h"
#include "game/core/game_utilities.h"
#include "game/core/logical_window.h"
#include "game/core/screen_trace.h"

void FadeManager::Init(GameContext&)
{
    m_black = LoadTexture2D("textures/black.tex");
    m_white2D = LoadTexture2D("textures/white.tex");
}

void FadeManager::Deinit()
{
    m_black.Clear();
    m_white2D.Clear();
}

void FadeManager::FadeToBlack(float durationMs)
{
    m_white = 0;
    Start(durationMs, 0);
}

void FadeManager::FadeToNormal(float durationMs)
{
    Start(durationMs, 1);
}

void FadeManager::SetWhite()
{
    m_alpha = 255;
    m_white = 1;
}

void FadeManager::Start(float durationMs, int32_t direction)
{
    TraceScreenEvent(ScreenEvent::Fade, direction == 0 ? "black" : "normal");
    m_direction = direction;
    m_completed = 0;
    m_running = true;
    // The steps are the duration over 255: nothing to step through without a duration.
    if (!(durationMs > 0.0f))
    {
        Finish();
        return;
    }
    m_timeLeft = durationMs;
    m_timePerStep = durationMs / 255.0f;
}

void FadeManager::Finish()
{
    m_running = false;
    ++m_completed;
    m_timeLeft = 0.0f;
    m_timePerStep = 0.0f;
    m_alpha = m_direction == 0 ? 255 : 0;
}

void FadeManager::Update(float elapsedMs)
{
    if (!m_running)
        return;
    m_timeLeft -= elapsedMs;
    // A step that is not a number ends the fade too, rather than truncate a NaN into the alpha.
    if (!(m_timeLeft >= 0.0f))
    {
        Finish();
        return;
    }
    const int32_t k = static_cast<int32_t>(m_timeLeft / m_timePerStep);
    m_alpha = m_direction == 0 ? 255 - k : k;
}

void FadeManager::Draw(GameContext&)
{
    if (m_alpha == 0)
        return;
    const Plinth::SmartPtr<Plinth::Texture2D>& texture = m_white != 0 ? m_white2D : m_black;
    // Without its texture the 2D system would draw a plain white quad, which a fade to black is not.
    if (!texture)
        return;
    const uint32_t alpha = static_cast<uint32_t>(m_alpha < 0 ? 0 : (m_alpha > 255 ? 255 : m_alpha));
    Plinth::Simple2DSystem::GetInstance()->_DrawSprite(
        texture, _Vector2<float>(0.0f, 0.0f), _Vector2<float>(g_logicalWindowSize.width, g_logicalWindowSize.height),
        0.0f, 0.0f, 1.0f, 0.0f, 1.0f, Colour((alpha << 24) | 0x00FFFFFFu), nullptr, 0, -1, -1, -1, -1);
}
