#pragma once

#include "engine/core/smart_ptr.h"
#include "game/run/actors/monster.h"

#include <cstdint>

// The city's walker, type 3. It walks in like any monster, or hides underground and rises in a
// puff of dust when the hero comes near (state 9, Rise); it dies throwing its head.
class Zombie : public Monster
{
public:
    static constexpr int32_t c_actorType = ActorZombie;
    static constexpr int32_t c_recordSize = 12;
    // Updates in Rise before a rising zombie can be targeted.
    static constexpr int32_t c_riseTargetUpdates = 32;
    static constexpr float c_riseFrameTime = 32.0f; // ms, the rise row and its dust
    static constexpr int32_t c_rowRise = 5;

    Zombie();

    static void LoadContent();
    static void UnloadContent();

    void Init(ActorTemplate* actorTemplate) override;
    void Draw(GameContext& game) override;
    bool SaveState(Plinth::File* file) override;
    bool LoadState(Plinth::File* file) override;
    bool CanTarget() override;
    bool IsTargetable() override;
    void UpdateState(GameContext& game) override;
    void PlayerDeathPop(GameContext& game) override;
    Plinth::SmartPtr<Plinth::Texture2D> GetTexture() override;
    Plinth::SmartPtr<Plinth::Texture2D> GetBigHeadTexture() override;
    void Dying_Entry(GameContext& game) override;
    void Dying_Update(GameContext& game) override;
    void Static_Entry(GameContext& game) override;

    void Rise_Entry(GameContext& game);
    void Rise_Update(GameContext& game);
    void Rise_Exit(GameContext& game);

    static Plinth::SmartPtr<Plinth::Texture2D> pTexture;
    static Plinth::SmartPtr<Plinth::Texture2D> pTextureBig;
    static Plinth::SmartPtr<Plinth::Texture2D> pRiserEffectTexture;

    bool rising = false;
    float riserTimer = 0.0f; // ms left of the dust frame
    int32_t riseUpdates = 0;
    int32_t riserFrame = 0;

private:
    bool InRise() const { return state == StateClass || nextState == StateClass; }
};
