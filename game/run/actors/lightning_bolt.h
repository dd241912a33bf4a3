#pragma once

#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "game/core/game_rect.h"
#include "game/run/actors/attack_base.h"

#include <cstdint>

class GameContext;
namespace Plinth
{
class File;
class Texture2D;
} // namespace Plinth

// The lightning gun's bolt: a band of electricity from the hero's hand reaching `range` units to
// the right, hurting every monster inside it while the level darkens. The hero keeps one bolt and
// re-arms it with Init at every shot while the trigger is held; a bolt no shot re-arms dies when
// its life runs out. While the hero's damage multiplier is above 1 it has a powered look: other
// textures, a taller band and a taller damage box.
class Lightning : public AttackBase
{
public:
    static constexpr int32_t c_actorType = 29;
    static constexpr unsigned c_recordSize = 16;
    // Every piece texture holds this many frames side by side.
    static constexpr int c_frames = 4;
    static constexpr float c_pieceWidth = 32.0f;
    static constexpr int c_drawLayer = 7;

    Lightning();

    static void LoadContent();
    static void UnloadContent();

    // The template's context is the hero's weapon copy. Re-arms the bolt: its life starts again and
    // the start piece moves on half a frame.
    void Init(ActorTemplate* actorTemplate) override;
    void Destroy() override;
    void Update(GameContext& game) override;
    void Draw(GameContext& game) override;
    bool SaveState(Plinth::File* file) override;
    bool LoadState(Plinth::File* file) override;

    bool IsShotShowing() override { return age <= effectDisplayLife; }
    bool CanKill() override { return true; }
    void UpdateWeaponDamage(GameContext& game) override;

    // Whether the bolt shows its powered look: the hero hits harder than its weapon does.
    static bool IsPowered();
    // The damage box of this step, in screen pixels with y down.
    GameRect DamageBox() const;

    static Plinth::SmartPtr<Plinth::Texture2D> pStart;
    static Plinth::SmartPtr<Plinth::Texture2D> pEnd;
    static Plinth::SmartPtr<Plinth::Texture2D> pStart_2;
    static Plinth::SmartPtr<Plinth::Texture2D> pEnd_2;
    static Plinth::SmartPtr<Plinth::Texture2D> pTexture_2;
    // The band's pulse, degrees 0 to 359, shared by every bolt.
    static float s_pulsePhase;

    Plinth::SmartPtr<Plinth::Texture2D> bodyTexture;
    float effectDisplayLife = 0.0f; // ms
    float life = 0.0f;              // ms
    // Damage is dealt while it is 0 or more; a positive counter loses 1 a step.
    float damageCounter = 0.0f;
    // Its whole part is the start piece's frame.
    float framePhase = 0.0f;
    float range = 0.0f;
    float age = 0.0f; // ms since the last Init
    _Vector2<float> spawnOffset;
    // The grey the level's tint takes.
    int32_t darkness = 255;
};
