#pragma once

#include "game/run/actors/monster.h"

#include <cstdint>

// The mummy of Egypt (actor type 6). It walks in like any monster, or the level drops it from the
// top of the screen, spinning upright as it falls in screen terms. Every walking mummy leaves one
// poison cloud behind; a big mummy is wrapped in a gas that hurts the hero on contact. Dying, it
// bursts into cloth scraps that fly out, fall and fade, and it stays until they are gone. Main
// thread only.
class Mummy : public Monster
{
public:
    static constexpr int32_t c_actorType = 6;
    static constexpr int c_clothCount = 32;
    // Bytes after the monster's record: 4 reserved, the gas frame and the dying gas frame.
    static constexpr int c_classRecordSize = 12;

    Mummy();
    ~Mummy() override;

    static void LoadContent();
    static void UnloadContent();

    // firstFlag: a main-menu walker; secondFlag: dropped from the top of the screen, its falling
    // sound handed over as context2.
    void Init(ActorTemplate* actorTemplate) override;
    void Draw(GameContext& game) override;
    // The big mummy's gas zone; remembers whether it touched the rectangle.
    bool IsCollidingSpecial(GameContext& game, GameRect* rect) override;
    bool SaveState(Plinth::File* file) override;
    bool LoadState(Plinth::File* file) override;

    // The table, then the cloth scraps.
    void UpdateState(GameContext& game) override;
    void PlayerDeathPop(GameContext& game) override;
    Plinth::SmartPtr<Plinth::Texture2D> GetTexture() override;
    Plinth::SmartPtr<Plinth::Texture2D> GetBigHeadTexture() override;
    int32_t Damage() override;
    bool IsTargetable() override;
    void Move_Update(GameContext& game) override;
    void Dying_Entry(GameContext& game) override;
    void Dying_Update(GameContext& game) override;
    // The mummy leaves only once its scraps have faded.
    void Dead_Update(GameContext& game) override;
    void Static_Entry(GameContext& game) override;

    // State 9: the fall from the top of the screen.
    void Dropping_Entry(GameContext& game);
    void Dropping_Update(GameContext& game);
    void Dropping_Exit(GameContext& game);

    void UpdateCloth(GameContext& game);

    static const StateRow c_states[10];

    static Plinth::SmartPtr<Plinth::Texture2D> pTexture;
    static Plinth::SmartPtr<Plinth::Texture2D> pTextureBig;
    // Four frames side by side.
    static Plinth::SmartPtr<Plinth::Texture2D> pClothEffectTexture;
    // Two rows of eight frames; the hero's gas overlay draws it too.
    static Plinth::SmartPtr<Plinth::Texture2D> pTextureRot;
    static Plinth::PlinthSound* pSoundMummy;

    float clothTimer = 0.0f; // ms the scraps still show
    bool clothActive = false;
    float clothPhase = 0.0f; // ms of outward flight left
    _Vector2<float> clothPosition[c_clothCount];
    // Whole numbers 0 to 359, taken as radians: the scraps fly out in every direction all the same.
    float clothAngle[c_clothCount] = {};
    float clothFrameTimer[c_clothCount] = {};
    int32_t clothFrame[c_clothCount] = {};
    bool gasHit = false;
    int32_t gasFrame = 0;
    int32_t dyingGasFrame = 0;
    // Move updates until the mummy leaves its poison cloud.
    int32_t gasCountdown = 0;

private:
    // The scraps in use: the tuning's count, at most 32.
    static int ClothCount();
    void LeavePoisonCloud(GameContext& game);
};
