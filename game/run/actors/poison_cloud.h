#pragma once

#include "game/run/actors/monster.h"

#include <cstdint>

// A hovering cloud of gas the hero must jump over (actor type 2). The level places clouds above the
// ground and every walking mummy leaves one, which starts small, grows to full size as it is drawn
// and rises a little. It shares the monsters' drawing, states and bookkeeping but cannot be hit,
// stomped, targeted or killed by contact: only its special zone touches, and only the hero, who is
// gassed. It leaves once it passes the left edge of the screen. Main thread only.
class PoisonCloud : public Monster
{
public:
    static constexpr int32_t c_actorType = 2;
    // Bytes after the monster's record: bat bursts and the bat timer.
    static constexpr int c_classRecordSize = 8;
    // Draw steps a mummy's cloud takes to reach full size.
    static constexpr int32_t c_fullGrowth = 100;

    PoisonCloud();
    ~PoisonCloud() override;

    static void LoadContent();
    static void UnloadContent();

    // firstFlag: a main-menu cloud; secondFlag: a mummy's cloud, placed before its Init, which
    // grows and rises.
    void Init(ActorTemplate* actorTemplate) override;
    void Draw(GameContext& game) override;
    // The only contact a cloud has: the hero's special zone test.
    bool IsCollidingSpecial(GameContext& game, GameRect* rect) override;
    // Attacks, blades and the hero's body pass through.
    bool IsColliding(GameContext& game, GameRect* rect) override;
    bool SaveState(Plinth::File* file) override;
    bool LoadState(Plinth::File* file) override;

    bool CanTarget() override;
    int32_t GetCollisionWidth() override;
    int32_t GetCollisionHeight() override;
    int32_t GetMonsterWidth() override;
    int32_t GetMonsterHeight() override;
    // The table, then the rise.
    void UpdateState(GameContext& game) override;
    void PlayerDeathPop(GameContext& game) override;
    // The common Idle, keeping the gas's run through both rows of its sheet.
    void Idle_Update(GameContext& game) override;
    void Dying_Entry(GameContext& game) override;
    void Dying_Update(GameContext& game) override;
    void Static_Entry(GameContext& game) override;

    void Dropping_Entry(GameContext& game);
    void Dropping_Update(GameContext& game);
    void Dropping_Exit(GameContext& game);

    // The size the cloud is drawn at: 80 at full size, from 10 while it grows.
    float DrawSize() const;

    static const StateRow c_states[10];

    // Two rows of eight frames.
    static Plinth::SmartPtr<Plinth::Texture2D> pTexture;
    static Plinth::SmartPtr<Plinth::Texture2D> pBatsEffectTexture;

    int32_t batBursts = 0;
    float batTimer = 0.0f; // ms
    // 0 full size; 1 to 100 while a mummy's cloud grows, one step per draw.
    int32_t growth = 0;
    // The height the cloud rises to by a point an update; -1 for none.
    int32_t riseTarget = -1;

private:
    // A full size scaled by the growth.
    int32_t Grown(int32_t full) const;
};
