/*
 * Makes the overlay for an environment and runs the one that has something to show, falling snow.
 * The constructor scatters a fixed array of flakes, Update moves them and recycles the fallen ones
 * in place, and Draw turns the live ones into batch quads without changing them. The texture links
 * the two steps: its height decides when a flake has left the screen, and without it nothing is
 * drawn.
 */
#include "game/core/game_context.h"
#include "game/run/level_effect.h"

#include "engine/core/colour.h"
#include "engine/render/texture.h"
#include "game/core/batch.h"
#include "game/core/game_utilities.h"
#include "game/core/logical_window.h"
#include "game/core/mersenne_twister.h"
#include "game/run/level_host.h"

#include <cmath>

namespace
{
constexpr float c_degreesToRadians = 3.14159265358979f / 180.0f;

// A screen dimension as the modulus of a random draw, at least 1.
int ScreenModulus(float size)
{
    // Sizes below 1, NaN and sizes of a million or more all give 1, so the modulus is never zero
    // and the cast stays within int.
    const int value = size >= 1.0f && size < 1.0e6f ? static_cast<int>(size) : 1;
    return value;
}

int RandomBelow(int modulus)
{
    return MathHelper::mt.genrand_int31() % modulus;
}
} // namespace

void LevelEffect::Draw(GameContext&) {}

void LevelEffect::Update(GameContext&) {}

LevelEffect* LevelEffect::CreateNewLevelEffect(int environment)
{
    if (environment == 4)
        return new SnowEffect();
    return nullptr;
}

SnowEffect::SnowEffect()
{
    m_texture = LoadTexture2D(c_texture);
    const float w = g_logicalWindowSize.width;
    const float h = g_logicalWindowSize.height;
    for (Flake& flake : m_flakes)
    {
        // genrand_real1 can return both 0 and 1, so speeds run from -6 to -2, scales from 1 to 2
        // and sways from 18 to 36.
        flake.fallSpeed = static_cast<float>(-4.0 * MathHelper::mt.genrand_real1() - 2.0);
        flake.scale = static_cast<float>(MathHelper::mt.genrand_real1() + 1.0);
        flake.sway = static_cast<float>(18.0 * MathHelper::mt.genrand_real1() + 18.0);
        flake.x = static_cast<float>(RandomBelow(ScreenModulus(w))) - w / 2.0f;
        flake.y = static_cast<float>(RandomBelow(ScreenModulus(h))) - h / 2.0f;
        flake.angle = static_cast<uint16_t>(RandomBelow(360));
        flake.alive = 1;
        flake.alpha = static_cast<uint8_t>(RandomBelow(160) + 32);
    }
}

void SnowEffect::Update(GameContext& game)
{
    const float w = g_logicalWindowSize.width;
    const float h = g_logicalWindowSize.height;
    const float drift = LevelVelocity() * game.m_fixedStep;
    const float textureHeight = m_texture ? TextureHeightInUnits(m_texture) : 0.0f;
    for (Flake& flake : m_flakes)
    {
        if (flake.alive == 0)
        {
            // A reborn flake keeps its speed, scale, sway and alpha, and does not move until the
            // next call.
            flake.x = static_cast<float>(RandomBelow(ScreenModulus(w))) - w / 2.0f;
            flake.y = h / 2.0f;
            flake.angle = static_cast<uint16_t>(RandomBelow(360));
            flake.alive = 1;
            continue;
        }
        // The fall is a fixed distance per call, while the drift is scaled by the step.
        flake.y += flake.fallSpeed;
        flake.x -= drift;
        // With a width of 480, a flake at 243 wraps to -238.
        if (flake.x > w / 2.0f)
            flake.x = flake.x - w - 1.0f;
        else if (flake.x < -w / 2.0f)
            flake.x = flake.x + w + 1.0f;
        flake.angle = static_cast<uint16_t>((flake.angle + 6) % 360);
        // The constructor picks scales up to 2, so two texture heights clear even the largest
        // flake.
        if (flake.y <= -h / 2.0f - 2.0f * textureHeight)
            flake.alive = 0;
    }
}

void SnowEffect::Draw(GameContext& game)
{
    Batch* batch = game.GetBatch();
    if (batch == nullptr || !m_texture)
        return;
    const float width = TextureWidthInUnits(m_texture);
    const float height = TextureHeightInUnits(m_texture);
    for (const Flake& flake : m_flakes)
    {
        if (flake.alive == 0)
            continue;
        // The sway is added only to the drawn position, so wrapping in Update works on the
        // unswayed x.
        const float x = flake.x + std::sin(static_cast<float>(flake.angle) * c_degreesToRadians) * flake.sway;
        const Colour colour((static_cast<uint32_t>(flake.alpha) << 24) | 0x00FFFFFFu);
        batch->Add(c_levelEffectLayer, m_texture, _Vector2<float>(x, flake.y), colour, width * flake.scale,
                   height * flake.scale, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, Plinth::DisplayManager::BLEND_SRC_ALPHA,
                   Plinth::DisplayManager::BLEND_INV_SRC_ALPHA);
    }
}
