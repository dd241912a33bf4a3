#pragma once

#include "engine/core/smart_ptr.h"
#include "game/run/actors/actor.h"

#include <cstdint>

class GameContext;
class ParticleEmitter;
namespace Plinth
{
class File;
class PlinthSound;
class Texture2D;
} // namespace Plinth

// The hero's motorbike once the hero has left it: it rolls and bounces on along the level until it
// hits a wall, rolls off the left of the screen or is detonated, then bursts into seven pieces that
// fly, bounce, trail smoke and kill the monsters they touch, and fade out. While one exists the
// level holds back the death dialog.
class BikeFrags : public Actor
{
public:
    static constexpr int32_t c_actorType = ActorBikeFrags;
    static constexpr int c_fragmentCount = 7;
    static constexpr float c_fadeTime = 1200.0f;
    static constexpr float c_explosionFrameTime = 40.0f;
    static constexpr float c_bikeFrameTime = 75.0f;
    static constexpr size_t c_recordSize = 336;
    static constexpr size_t c_fragmentRecordOffset = 56;
    static constexpr size_t c_fragmentRecordSize = 40;

    struct Fragment
    {
        float offsetX = 0.0f;
        float offsetY = 0.0f;
        float rotation = 0.0f;
        float velocityX = 0.0f;
        float velocityY = 0.0f;
        float damping = 0.98f;
        float spin = 0.0f;
        // Not owned: the particle manager holds it.
        ParticleEmitter* trail = nullptr;
    };

    BikeFrags();
    ~BikeFrags() override;

    static void LoadContent();
    static void UnloadContent();

    // index: the bike's vertical speed as a float's bits; the first byte of value: detonated (the
    // bike bursts at once), the second: a steep burst; context: the hero's spark emitter;
    // context2: the game.
    void Init(ActorTemplate* actorTemplate) override;
    void SetupExplosion(bool detonated, bool steep, GameContext* game);
    void Update(GameContext& game) override;
    void Draw(GameContext& game) override;
    // Stops the pieces' smoke.
    void Destroy() override;
    bool SaveState(Plinth::File* file) override;
    bool LoadState(Plinth::File* file) override;
    void WriteRecord(uint8_t (&record)[c_recordSize]) const;

    // A 16 by 16 box at the point (level x, y up) against the ground.
    bool CollidingWithGround(GameContext& game, float x, float y);
    // The rolling bike's box against the ground; top receives the touched ground's top.
    bool CollidingBikeWithGround(GameContext& game, int& touchedTop);
    void CollideWithMonsters(GameContext& game);

    static Plinth::SmartPtr<Plinth::Texture2D> pBike;
    static Plinth::SmartPtr<Plinth::Texture2D> pExplosion;
    static Plinth::SmartPtr<Plinth::Texture2D> pTrailEffect;
    static Plinth::SmartPtr<Plinth::Texture2D> pFrag[c_fragmentCount];
    static const char* const c_fragmentPaths[c_fragmentCount];

    float fadeTimer = c_fadeTime;
    bool explosionShowing = false;
    bool exploded = false;
    uint8_t alpha = 255;
    bool flashDone = false;
    float explosionFrameTimer = c_explosionFrameTime;
    int32_t explosionFrame = 0;
    float bikeFrameTimer = 0.0f;
    int32_t bikeFrame = 0;
    float rotation = 0.0f;
    float spin = 3.0f;
    // Units per step, y up.
    float verticalSpeed = 0.0f;
    // Not owned; forgotten when the bike bursts or the manager lets it go.
    ParticleEmitter* sparks = nullptr;
    Plinth::PlinthSound* jumpSound = nullptr;
    Fragment fragments[c_fragmentCount];

private:
    void UpdateFragments(GameContext& game, float dt);
    void UpdateRolling(GameContext& game, float dt);
    void StopTrails();
};
