#pragma once

#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "game/run/actors/monster.h"

#include <cstdint>

// A heavy guest monster, type 10: it stands where the level put it, facing left, and now and then
// jumps straight up and lands again. Three times a monster's health and bite, sizes of its own,
// no coins and no walking.
class Werewolf : public Monster
{
public:
    static constexpr int32_t c_actorType = ActorWerewolf;
    static constexpr int32_t c_recordSize = 24;
    static constexpr int32_t c_health = 30;
    static constexpr int32_t c_damage = 30;
    // Updates in Move before a jump may come, and the chance (percent) of one each update after.
    static constexpr float c_restUpdates = 25.0f;
    static constexpr int32_t c_jumpChance = 6;
    // Held steps of the upward speed: jumps alternate between the two.
    static constexpr int32_t c_holdStepsShort = 5;
    static constexpr int32_t c_holdStepsLong = 15;
    static constexpr float c_jumpStep = 1.0f / 60.0f; // seconds
    static constexpr float c_effectFrameTime = 64.0f;  // ms
    static constexpr int32_t c_rowEmerge = 4;

    Werewolf();

    static void LoadContent();
    static void UnloadContent();

    void Init(ActorTemplate* actorTemplate) override;
    void Draw(GameContext& game) override;
    bool SaveState(Plinth::File* file) override;
    bool LoadState(Plinth::File* file) override;
    bool IsColliding(GameContext& game, GameRect* rect) override;
    bool CanTarget() override;
    int32_t GetCollisionWidth() override { return 20; }
    int32_t GetCollisionHeight() override { return 37; }
    int32_t GetMonsterWidth() override { return 30; }
    int32_t GetMonsterHeight() override { return 43; }
    void UpdateState(GameContext& game) override;
    void PlayerDeathPop(GameContext& game) override;
    Plinth::SmartPtr<Plinth::Texture2D> GetTexture() override;
    Plinth::SmartPtr<Plinth::Texture2D> GetBigHeadTexture() override;
    void Move_Update(GameContext& game) override;
    void Falling_Update(GameContext& game) override;
    void Dying_Entry(GameContext& game) override;
    void Dying_Update(GameContext& game) override;
    void Static_Entry(GameContext& game) override;

    void Move_Entry(GameContext& game);
    void Jump_Entry(GameContext& game);
    void Jump_Update(GameContext& game);
    void Emerge_Entry(GameContext& game);
    void Emerge_Update(GameContext& game);
    void Emerge_Exit(GameContext& game);

    static Plinth::SmartPtr<Plinth::Texture2D> pTexture;
    // Never loaded: a werewolf has no big-head sheet.
    static Plinth::SmartPtr<Plinth::Texture2D> pTextureBig;
    static Plinth::SmartPtr<Plinth::Texture2D> pWerewolfEffectTexture;
    static Plinth::SmartPtr<Plinth::Texture2D> pDustEffectTexture;
    static Plinth::SmartPtr<Plinth::Texture2D> pBatsEffectTexture;
    // The last death sound's handle.
    static Plinth::PlinthSound* pSoundMummy;

    _Vector2<float> effectPosition;
    int32_t effectFrame = 0;
    float effectTimer = 0.0f; // ms
    int32_t emergeUpdates = 0;
    bool effectOn = false;
    bool debrisSpawned = false;
    // 1/60-second steps of the current jump.
    int32_t jumpStep = 0;
    int32_t holdSteps = c_holdStepsShort;
    float idleUpdates = 0.0f;

private:
    // Hidden in state 9 until the hero comes; nothing touches or aims at it then.
    bool Hidden() const { return (state == StateClass || nextState == StateClass) && waiting; }
};
