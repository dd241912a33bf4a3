#pragma once

#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "game/run/actors/monster.h"

#include <cstdint>

// China's walker, type 4. It walks in like any monster, or waits unseen and bursts out of the
// ground when the hero comes near (state 9, Emerge), bobs up and down and then stands (Static). A
// big demon burns: its flames are drawn under it, a looping flame sound plays while it lives, and
// a zone above it sets the hero alight.
class Demon : public Monster
{
public:
    static constexpr int32_t c_actorType = ActorDemon;
    static constexpr int32_t c_recordSize = 32;
    static constexpr float c_effectFrameTime = 64.0f; // ms
    static constexpr int32_t c_rowEmerge = 4;
    // Flame counters: 32 draws round the top half's eight columns, 12 through the dying ones.
    static constexpr int32_t c_flameCycle = 32;
    static constexpr int32_t c_dyingFlameDraws = 12;

    Demon();
    ~Demon() override;

    static void LoadContent();
    static void UnloadContent();

    void Init(ActorTemplate* actorTemplate) override;
    // Also stops the flame sound.
    void Destroy() override;
    void Draw(GameContext& game) override;
    bool SaveState(Plinth::File* file) override;
    bool LoadState(Plinth::File* file) override;
    // The big demon's flame zone against the hero's rectangle; sets flameHit.
    bool IsCollidingSpecial(GameContext& game, GameRect* rect) override;
    bool CanTarget() override;
    bool IsTargetable() override;
    int32_t Damage() override;
    void UpdateState(GameContext& game) override;
    void PlayerDeathPop(GameContext& game) override;
    Plinth::SmartPtr<Plinth::Texture2D> GetTexture() override;
    Plinth::SmartPtr<Plinth::Texture2D> GetBigHeadTexture() override;
    void Dying_Entry(GameContext& game) override;
    void Dying_Update(GameContext& game) override;
    void Static_Entry(GameContext& game) override;

    void Emerge_Entry(GameContext& game);
    void Emerge_Update(GameContext& game);
    void Emerge_Exit(GameContext& game);

    // The flame zone for a monster at this position (screen pixels, y down).
    GameRect FlameZone(GameContext& game);

    static Plinth::SmartPtr<Plinth::Texture2D> pTexture;
    static Plinth::SmartPtr<Plinth::Texture2D> pTextureBig;
    static Plinth::SmartPtr<Plinth::Texture2D> pDemonEffectTexture;
    static Plinth::SmartPtr<Plinth::Texture2D> pDustEffectTexture;
    static Plinth::SmartPtr<Plinth::Texture2D> pBatsEffectTexture;
    // Two rows of eight: the burning flames above, the dying ones below. The hero's burn and the
    // special attack's blades draw it too.
    static Plinth::SmartPtr<Plinth::Texture2D> pFlamesTexture;

    _Vector2<float> effectPosition;
    int32_t emergeUpdates = 0;
    int32_t effectFrame = 0;
    float effectTimer = 0.0f; // ms
    int32_t emergeStep = 0;
    bool effectOn = false;
    bool debrisSpawned = false;
    int32_t flameFrame = 0;
    int32_t dyingFlameFrame = 0;
    bool flameHit = false;
    // Not owned: a channel's sound of the game's sound front end.
    Plinth::PlinthSound* flameSound = nullptr;

private:
    void StopFlames();
    bool InEmerge() const { return state == StateClass || nextState == StateClass; }
};
