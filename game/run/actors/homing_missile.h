#pragma once

#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "game/run/actors/attack_base.h"

#include <cstdint>

class GameContext;
class GameRect;
class Monster;
class ParticleEmitter;
namespace Plinth
{
class File;
class Texture2D;
} // namespace Plinth

// The rocket launcher's rocket (weapon type 6), also released by a monster that a projectile kills
// while the hero carries special ammunition. It picks the nearest monster ahead, turns towards it
// at a rate that grows with the level's speed, trails smoke, wobbles, and explodes on a monster,
// the ground or a wall; the explosion hurts everything in a large box once and breaks spikes.
//
// While flying, x is a screen x (origin at the centre); once exploded it is a level x, so the
// explosion stays where it happened as the level scrolls. Draw only registers the missile; the
// level draws every registered one together (DrawAll).
class HomingMissile : public AttackBase
{
public:
    static constexpr int32_t c_actorType = 30;
    // Missiles drawn a frame; a later one is not drawn.
    static constexpr int c_drawLimit = 11;
    // The run-state record after the manager's type word.
    static constexpr unsigned c_recordSize = 56;
    static constexpr float c_explosionTime = 500.0f; // ms
    // With no monster ahead the missile turns towards the right edge at most this far a step.
    static constexpr float c_seekTurn = 4.0f; // degrees

    HomingMissile();
    ~HomingMissile() override;

    // Loads the smoke and empties the draw table; UnloadContent releases the smoke.
    static void LoadContent();
    static void UnloadContent();
    // The registered missiles with the first one's textures: launch flashes, then missiles, then
    // explosions; empties the table.
    static void DrawAll(GameContext& game);
    // How many missiles are registered for this frame's DrawAll.
    static int GetDrawCount();

    // The template's context is the firing weapon's record; position must be set already.
    void Init(ActorTemplate* actorTemplate) override;
    void Destroy() override;
    void Update(GameContext& game) override;
    void Draw(GameContext& game) override;
    // Explodes on a monster it touches while flying.
    void CollisionResponse(GameContext& game, Actor* other) override;
    GameRect GetCollisionRect() override;
    bool SaveState(Plinth::File* file) override;
    bool LoadState(Plinth::File* file) override;

    bool IsShotShowing() override { return age <= effectDisplayLife; }
    bool CanKill() override { return true; }
    // Contact damage while the damage counter is 0 or more.
    void UpdateWeaponDamage(GameContext& game) override;

    // Ends the missile: raises kill, lets the hero forget it and frees its target's claim.
    void Kill(GameContext& game);
    // The explosion's one blow: everything in its box, spikes included.
    void UpdateWeaponDamageAfter(GameContext& game);
    // Whether the wall box touches a chunk's ground; out receives the touched rectangle.
    bool HasEntityCollidedWithWall(GameContext& game, GameRect* out);

    static Plinth::SmartPtr<Plinth::Texture2D> pTrailEffect;
    // The last id given to a missile; ids skip 0, which marks an unclaimed monster.
    static int32_t s_missileCounter;
    // The spread offset of the last missile fired, kept apart from the projectiles' own.
    static float s_previousSpreadOffset;

    Plinth::SmartPtr<Plinth::Texture2D> missileTexture;
    Plinth::SmartPtr<Plinth::Texture2D> effectTexture;
    Plinth::SmartPtr<Plinth::Texture2D> explosionTexture;
    float effectDisplayLife = 0.0f; // ms
    float life = 0.0f;              // ms; 0 or less: no limit
    // While 0 or more the missile deals contact damage; a damaging step above 0 takes 1 from it.
    float damageCounter = 0.0f;
    int32_t effectFrame = 0;
    int32_t frameCount = 0;
    int32_t effectFrameCount = 0;
    float effectFrameWidth = 0.0f;
    int32_t missileFrame = 0;
    int32_t missileFrameCount = 0;
    float missileFrameWidth = 0.0f;
    float age = 0.0f; // ms
    bool flying = false;
    // Degrees: 0 up, 90 right, 180 down; kept within 0..180.
    float heading = 0.0f;
    _Vector2<float> startPosition;
    // Units per logic step.
    _Vector2<float> velocity;
    float explosionTimer = 0.0f; // ms
    float speed = 0.0f;
    // Degrees a step: the base turning limit.
    float turnRate = 0.0f;
    // Not owned: the monster chased, checked against the manager before each use.
    Monster* target = nullptr;
    int32_t missileId = 0;
    float wobblePhase = 0.0f; // degrees
    float wobbleAmplitude = 8.0f;
    // While above 0 the missile only counts it down; nothing sets it.
    float holdTime = 0.0f; // ms
    // Not owned: the smoke, owned by the particle manager, which may have deleted it.
    ParticleEmitter* trail = nullptr;

private:
    // The trail while the particle manager still holds it, else null.
    ParticleEmitter* LiveTrail() const;
    // The chased monster while it is still a live monster, else null.
    Monster* LiveTarget() const;
    void Steer(GameContext& game);
    void SeekTarget(GameContext& game);
    // Turns towards the screen point by at most limit degrees.
    void TurnTowards(const _Vector2<float>& point, float limit);
    // The explosion's start, from the ground, a wall or a monster.
    void Explode(GameContext& game, bool withSound);
    // x in screen terms whether flying (a screen x) or exploded (a level x).
    float ScreenX(GameContext& game) const;
    void DrawFlash(GameContext& game, const HomingMissile& first) const;
    void DrawMissile(GameContext& game, const HomingMissile& first) const;
    void DrawExplosion(GameContext& game, const HomingMissile& first) const;
};
