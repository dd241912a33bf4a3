#pragma once

#include "engine/core/vector.h"

class Actor;

// What the run's ground chunks, coin pictures and environment overlays ask of the level that
// holds them. The level implements it and installs itself with SetLevelHost; without a host the
// answers are those of a level at rest in environment 0 (no offsets, not moving, no bombs).
class LevelHost
{
public:
    virtual int GetEnvironment() const = 0;
    virtual bool IsTutorial() const = 0;
    // World units per second; 0 while the level is stopped.
    virtual float Velocity() const = 0;
    // The scroll position plus the active shake, recoil and stomp offsets.
    virtual _Vector2<float> GetAllOffsets() const = 0;
    // What a chunk's art moves by when drawn: the active shake, recoil and stomp offsets and the
    // game-wide vertical offset when set.
    virtual _Vector2<float> GetDrawOffsets() const = 0;
    // Whether a bomb lies near the screen x, so no monster should drop in there.
    virtual bool AreBombsNearby(int screenX) = 0;
    // A monster that dropped in becomes the level's last zombie.
    virtual void SetLastZombie(Actor* monster) = 0;

protected:
    ~LevelHost() = default;
};

// Main thread; null uninstalls.
void SetLevelHost(LevelHost* host);
LevelHost* GetLevelHost();

// The host's answers, or those of a level at rest when none is installed.
int LevelEnvironment();
bool LevelIsTutorial();
float LevelVelocity();
_Vector2<float> LevelAllOffsets();
_Vector2<float> LevelDrawOffsets();

// The batch layers the level's parts queue their quads in.
inline constexpr int c_levelChunkLayer = 6;
inline constexpr int c_levelEffectLayer = 9;
