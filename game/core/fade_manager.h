#pragma once

#include "engine/core/smart_ptr.h"
#include "engine/render/texture.h"

#include <cstdint>

class GameContext;

// The full-screen fade over the game: to black (or from white back) in milliseconds. The alpha
// climbs or falls in 255 steps over the duration and stays at its final value once the fade ends,
// so a fade to black keeps the screen black until a fade back to normal.
class FadeManager
{
public:
    FadeManager() = default;
    FadeManager(const FadeManager&) = delete;
    FadeManager& operator=(const FadeManager&) = delete;

    // Loads "textures/black.tex" and "textures/white.tex".
    void Init(GameContext& game);
    void Deinit();

    // A duration of 0 ms or less (or not a number) ends the fade at once at its final alpha.
    void FadeToBlack(float durationMs);
    // Keeps the white flag, so that after SetWhite it fades out of white.
    void FadeToNormal(float durationMs);
    // Opaque white at once.
    void SetWhite();

    void Update(float elapsedMs);
    // One sprite over the logical window, nothing while the alpha is 0.
    void Draw(GameContext& game);

    int32_t GetAlpha() const { return m_alpha; }
    bool IsWhite() const { return m_white != 0; }
    bool IsRunning() const { return m_running; }
    int32_t GetCompletedCount() const { return m_completed; }

private:
    void Start(float durationMs, int32_t direction);
    void Finish();

    Plinth::SmartPtr<Plinth::Texture2D> m_black;
    Plinth::SmartPtr<Plinth::Texture2D> m_white2D;
    int32_t m_alpha = 0;
    int32_t m_white = 0;
    // 0 fading to black, 1 fading back to normal.
    int32_t m_direction = 0;
    int32_t m_completed = 0;
    float m_timeLeft = 0.0f;
    float m_timePerStep = 0.0f;
    bool m_running = false;
};
