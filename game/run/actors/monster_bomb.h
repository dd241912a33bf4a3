#pragma once

#include "game/run/actors/monster.h"

#include <cstdint>

// A lit bomb (actor type 9) that bounces toward the hero without losing height. It is a monster for
// the manager, targeting, the beam and the level's bookkeeping, with its own three states (Idle,
// Bounce, Explode) and collision response: when its health runs out, or it is killed, held against
// a wall or pushed into the crate, it explodes, shaking the screen and hurting the hero within 70
// points. It has no death animation, drops no coins and writes no run-state record. Main thread
// only.
class Bomb : public Monster
{
public:
    static constexpr int32_t c_actorType = 9;
    static constexpr int c_stateCount = 3;
    // The blast reaches the hero closer than this (squared: 4900).
    static constexpr float c_blastRadius = 70.0f;

    Bomb();
    ~Bomb() override;

    static void LoadContent();
    static void UnloadContent();

    // firstFlag: the main menu's bomb, which stays quiet.
    void Init(ActorTemplate* actorTemplate) override;
    void Draw(GameContext& game) override;
    void CollisionResponse(GameContext& game, Actor* other) override;
    // Only while bouncing.
    bool IsColliding(GameContext& game, GameRect* rect) override;
    // A bomb keeps no record: both answer false and touch no file.
    bool SaveState(Plinth::File* file) override;
    bool LoadState(Plinth::File* file) override;

    bool CanTarget() override;
    int32_t GetCollisionWidth() override;
    int32_t GetCollisionHeight() override;
    int32_t GetMonsterWidth() override;
    int32_t GetMonsterHeight() override;
    void UpdateState(GameContext& game) override;
    void PlayerDeathPop(GameContext& game) override;
    // A bomb never runs the monsters' dying or standing states.
    void Dying_Entry(GameContext& game) override;
    void Dying_Update(GameContext& game) override;
    void Static_Entry(GameContext& game) override;

    void Bounce_Update(GameContext& game);
    void Explode_Entry(GameContext& game);
    void Explode_Update(GameContext& game);

    static const StateRow c_states[c_stateCount];

    // Eight frames across, four rows of which the first three are the bomb's looks.
    static Plinth::SmartPtr<Plinth::Texture2D> pTexture;
    // Eight frames across.
    static Plinth::SmartPtr<Plinth::Texture2D> pExplosion;

    int32_t variant = 0;
    int32_t frameCounter = 0;
    // Updates per sprite frame: 2 to 7 while bouncing, 4 while exploding.
    int32_t frameSteps = 2;
    float fuseTime = 0.0f; // seconds
    bool fusePlayed = false;
};
