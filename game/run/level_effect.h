#pragma once

#include "engine/core/smart_ptr.h"

#include <cstdint>

namespace Plinth
{
class Texture2D;
}

class GameContext;

// An environment's overlay, drawn over the level. The base draws nothing.
class LevelEffect
{
public:
    virtual ~LevelEffect() = default;
    virtual void Draw(GameContext& game);
    virtual void Update(GameContext& game);

    // The overlay of the environment (snow's flakes for 4), or null where there is none. The
    // caller owns it.
    static LevelEffect* CreateNewLevelEffect(int environment);

    const Plinth::SmartPtr<Plinth::Texture2D>& GetTexture() const { return m_texture; }

protected:
    Plinth::SmartPtr<Plinth::Texture2D> m_texture;
};

// Falling snow: flakes in screen coordinates (origin at the centre, y up) that sway as they fall,
// drift with the level and come back at the top once they have fallen out.
class SnowEffect : public LevelEffect
{
public:
    static constexpr int c_flakeCount = 30;
    static constexpr const char* c_texture = "textures/effect_snowflake.tex";

    struct Flake
    {
        float x = 0.0f;
        float y = 0.0f;
        float scale = 1.0f;
        float sway = 18.0f;
        // Per frame, negative: down.
        float fallSpeed = -2.0f;
        // Degrees.
        uint16_t angle = 0;
        uint8_t alive = 0;
        uint8_t alpha = 32;
    };

    // Loads the texture and scatters the flakes over the screen.
    SnowEffect();
    void Draw(GameContext& game) override;
    void Update(GameContext& game) override;

    Flake& GetFlake(int index) { return m_flakes[index]; }

private:
    Flake m_flakes[c_flakeCount];
};
