#pragma once

#include "game/run/actors/actor.h"

#include <cstdint>
#include <utility>
#include <vector>

class GameContext;
class StaticSprite;

// The right-hand part of the main menu's lab: the portal scoop and its light, a red and a green
// signal light, and the coin magnet with its glow, each a static sprite bound to an anchor of the
// main menu so that the layout places it. The portal fades its light, shows the magnet once the
// player owns it and pulses the magnet's glow after a purchase; it draws nothing itself.
class Portal : public Actor
{
public:
    static constexpr int32_t c_actorType = ActorPortal;
    // Seconds the unlit portal waits before its red light shows.
    static constexpr float c_idleSignalDelay = 3.0f;
    // A glow pulse lasts until its phase reaches this many radians.
    static constexpr float c_glowEnd = 30.0f;

    Portal();
    ~Portal() override;

    // Makes the six sprites and binds each to its anchor of the main menu (a missing anchor
    // leaves its sprite where it was made). The template is not read.
    void Init(ActorTemplate* actorTemplate) override;
    void Destroy() override;
    void Update(GameContext& game) override;
    void Draw(GameContext& game) override;

    // One more pulse of the magnet's glow (after the store sold the coin magnet).
    void GlowCoinMagnet();

    // Not owned: actors of the manager, checked before each use.
    StaticSprite* portalLight = nullptr;
    StaticSprite* redLight = nullptr;
    StaticSprite* greenLight = nullptr;
    StaticSprite* portalScoop = nullptr;
    StaticSprite* coinMagnet = nullptr;
    StaticSprite* magnetGlow = nullptr;
    // Pulses in progress: the sprite and its phase in radians.
    std::vector<std::pair<StaticSprite*, float>> glows;
    float lightAlpha = 0.0f;
    bool lit = false;
    float countdown = c_idleSignalDelay;
};
