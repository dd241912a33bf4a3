#pragma once

#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "game/run/actors/attack_base.h"

#include <cstdint>

class GameContext;
class GameRect;
namespace Plinth
{
class File;
class PlinthSound;
class Texture2D;
} // namespace Plinth

// One bullet, pellet or blade slash of the weapons that fire projectiles (types 0, 1, 2, 3, 5
// and 8): it flies from the hero's position plus the weapon's spawn offset, shows the weapon's
// muzzle effect, hurts what it touches through the manager's collision walk, bounces off the
// ground when falling onto it, stops at walls and leaves a short ricochet spark. Draw only
// registers the projectile; the level draws every registered one together, one texture at a time.
class Projectile : public AttackBase
{
public:
    static constexpr int32_t c_actorType = 26;
    // One draw row per weapon type; a row shows at most c_batchRowLimit projectiles a frame.
    static constexpr int c_batchRows = 9;
    static constexpr int c_batchRowCapacity = 64;
    static constexpr int c_batchRowLimit = 63;
    // The run-state record after the manager's type and kind words.
    static constexpr unsigned c_recordSize = 60;

    Projectile();
    ~Projectile() override;

    // Empties the draw rows and loads the two ricochet sparks; UnloadContent releases them.
    static void LoadContent();
    static void UnloadContent();
    // The registered projectiles of this frame, row by row, then empties the rows.
    static void DrawAll(GameContext& game);
    // How many projectiles of the weapon type are registered for this frame's DrawAll.
    static int GetBatchCount(int kind);

    // The template's context is the firing weapon's record; position must be set already.
    void Init(ActorTemplate* actorTemplate) override;
    void Destroy() override;
    void Update(GameContext& game) override;
    void Draw(GameContext& game) override;
    GameRect GetCollisionRect() override;
    bool SaveState(Plinth::File* file) override;
    bool LoadState(Plinth::File* file) override;

    bool IsShotShowing() override;
    bool CanKill() override { return true; }
    void UpdateWeaponDamage(GameContext& game) override;

    // Whether the wall box touches a chunk's ground; out receives the touched rectangle.
    bool HasEntityCollidedWithWall(GameContext& game, GameRect* out);

    static Plinth::SmartPtr<Plinth::Texture2D> pRicochetGround;
    static Plinth::SmartPtr<Plinth::Texture2D> pRicochetWall;

    Plinth::SmartPtr<Plinth::Texture2D> projectileTexture;
    Plinth::SmartPtr<Plinth::Texture2D> effectTexture;
    float effectDisplayLife = 0.0f; // ms
    float life = 0.0f;              // ms; 0 or less: no limit
    // Negative: never deals damage.
    float damageDuration = 0.0f;
    int32_t effectFrame = 0;
    int32_t frameCount = 0;
    int32_t effectFrameCount = 0;
    float effectFrameWidth = 0.0f;
    float range = 0.0f; // 0 or less: unlimited
    float age = 0.0f;   // ms
    int32_t kind = 0;
    bool flying = false;
    // 0 none, 1 bounced off the ground, 2 stopped at a wall.
    uint8_t impactKind = 0;
    // Degrees from straight up, clockwise.
    float angle = 0.0f;
    bool followsPlayer = false;
    float effectScale = 0.0f;
    _Vector2<float> effectOffset;
    _Vector2<float> startPosition;
    // World units per logic step, and per step per step.
    _Vector2<float> velocity;
    _Vector2<float> acceleration;
    // In level coordinates: the level's scroll offset is added when drawing.
    _Vector2<float> impactPosition;
    float impactTimer = 0.0f; // ms
    float scaleTime = 0.0f;   // ms
    float randomScale = 0.0f;
    int32_t collisionWidth = 0;
    int32_t collisionHeight = 0;
    int32_t reserved = 0;
    Plinth::PlinthSound* ricochetSound = nullptr;
    _Vector2<float> spawnOffset;

    // The spread offset of the last projectile fired, shared by all, so the next one differs.
    static float s_previousSpreadOffset;

private:
    // Raises kill, stops flying and lets the hero forget this shot.
    void End();
    void Bounce(GameContext& game, const GameRect& touched);
    void DrawEffect(GameContext& game) const;
    void DrawSprite(GameContext& game) const;
    void DrawSpark(GameContext& game) const;
};
