#pragma once

#include "engine/core/smart_ptr.h"
#include "game/run/actors/player.h"

class GameContext;
namespace Plinth
{
class PlinthSound;
class Texture2D;
} // namespace Plinth

// The two power-ups that ride on the hero, on PowerupVisual (player.h). Each runs out by distance,
// not by time: its level starts at 15 and falls to 0 as the run covers the distance the online
// settings give it ("powerups" / "magnet" or "bubble" / "distance", 500 without one). Main thread
// only.

// What both share: the level's rule and the hero they ride on.
class DistancePowerup : public PowerupVisual
{
public:
    static constexpr float c_fullLevel = 15.0f;
    static constexpr int c_defaultDistance = 500;

    // The hero owns its visuals and outlives them.
    explicit DistancePowerup(const Player& hero) : m_hero(hero) {}

    void Init(GameContext& game, float startLevel) override;

protected:
    // "magnet" or "bubble".
    virtual const char* GetSettingsKey() const = 0;
    // max(0, 15 * (1 - travelled / distance)); a distance of 0 or less has run out at once.
    float ComputeLevel(GameContext& game) const;
    // At least one life and not dead: only then does the level follow the distance.
    bool IsHeroAlive() const;

    const Player& m_hero;
};

// The magnet: a spinning halo around the hero while the pickups fly to him.
class MegaMagnet : public DistancePowerup
{
public:
    static Plinth::SmartPtr<Plinth::Texture2D> pMagnetTexture;
    static void LoadContent();
    static void UnloadContent();

    explicit MegaMagnet(const Player& hero) : DistancePowerup(hero) {}

    const char* GetName() const override { return "MegaMagnet"; }
    void Start(GameContext& game) override;
    void Update(GameContext& game) override;
    void Kill(GameContext& game) override;
    void Draw(GameContext& game) override;

    float scale = 0.0f;
    // Degrees; grows by 2 a frame while the magnet runs.
    float spin = 0.0f;
    // Held while the halo runs; the game's sound channels own it.
    Plinth::PlinthSound* loopSound = nullptr;

protected:
    const char* GetSettingsKey() const override { return "magnet"; }
};

// The invincibility bubble. It draws nothing itself: its look is the in-game screen's
// "invincibility" component, and its sound is a song of its own.
class Incredibubble : public DistancePowerup
{
public:
    explicit Incredibubble(const Player& hero) : DistancePowerup(hero) {}

    const char* GetName() const override { return "Incredibubble"; }
    void Init(GameContext& game, float startLevel) override;
    void Start(GameContext& game) override;
    void Update(GameContext& game) override;
    void Kill(GameContext& game) override;
    void Draw(GameContext&) override {}

    void RevealBubble(GameContext& game);

protected:
    const char* GetSettingsKey() const override { return "bubble"; }
};
