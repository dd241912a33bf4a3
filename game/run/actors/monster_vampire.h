#pragma once

#include "game/run/actors/monster.h"

#include <cstdint>

// The vampire of Transylvania (actor type 5). It walks in like any monster, or the level drops it
// from the top of the screen, where it swoops down and lands standing. A big vampire flies: it
// never falls off a ledge, hovers now and then, and is drawn higher and larger. Dying, it lets
// loose a burst of bats and drops coins. Main thread only.
class Vampire : public Monster
{
public:
    static constexpr int32_t c_actorType = 5;
    // Bytes after the monster's record: bat bursts and the bat timer.
    static constexpr int c_classRecordSize = 8;

    Vampire();
    ~Vampire() override;

    static void LoadContent();
    static void UnloadContent();

    // firstFlag: a main-menu walker; secondFlag: dropped from the top of the screen.
    void Init(ActorTemplate* actorTemplate) override;
    void Draw(GameContext& game) override;
    // A big vampire's point is its flying height above the ground.
    _Vector2<float> GetPosition() const override;
    bool SaveState(Plinth::File* file) override;
    bool LoadState(Plinth::File* file) override;

    void UpdateState(GameContext& game) override;
    void PlayerDeathPop(GameContext& game) override;
    Plinth::SmartPtr<Plinth::Texture2D> GetTexture() override;
    Plinth::SmartPtr<Plinth::Texture2D> GetBigHeadTexture() override;
    int32_t GetHeldAnim() override;
    void Idle_Update(GameContext& game) override;
    void Move_Update(GameContext& game) override;
    void Dying_Entry(GameContext& game) override;
    void Dying_Update(GameContext& game) override;
    void Static_Entry(GameContext& game) override;

    // State 9: the swoop from the top of the screen.
    void Dropping_Entry(GameContext& game);
    void Dropping_Update(GameContext& game);
    void Dropping_Exit(GameContext& game);

    static const StateRow c_states[10];

    static Plinth::SmartPtr<Plinth::Texture2D> pTexture;
    static Plinth::SmartPtr<Plinth::Texture2D> pTextureBig;
    static Plinth::SmartPtr<Plinth::Texture2D> pBatsEffectTexture;
    // The last death sound; released before the next plays.
    static Plinth::PlinthSound* pSoundBats;

    // The first dropping update is still to come: it moves the vampire into level terms.
    bool firstDrop = true;
    // A big vampire's wing beat while it flies; not owned by the vampire once released.
    Plinth::PlinthSound* flySound = nullptr;
    int32_t batBursts = 0;
    float batTimer = 0.0f; // ms

private:
    int32_t WalkRow() const { return bigHead ? 2 : 0; }
};
