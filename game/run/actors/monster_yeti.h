#pragma once

#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "game/run/actors/monster.h"

#include <cstdint>

// The snow's walker, type 7. It walks in like any monster, or waits in a pit and leaps out when
// the hero comes near (state 9, Emerge), landing to stand (Static); one leap in four falls short
// and the yeti drops to its death. Its sheet packs six cells to a row.
class Yeti : public Monster
{
public:
    static constexpr int32_t c_actorType = ActorYeti;
    static constexpr int32_t c_recordSize = 20;
    static constexpr float c_effectFrameTime = 92.0f; // ms
    // How far below its standing height the yeti waits in its pit.
    static constexpr float c_pitDepth = 56.0f;
    // Rolls above this miss the leap.
    static constexpr int32_t c_missRoll = 75;
    static constexpr int32_t c_rowLeap = 4;
    static constexpr int32_t c_rowPit = 5;
    static constexpr int32_t c_rowPitLow = 6;
    // A sheet cell's size in texture units.
    static constexpr float c_cellWidth = 0.15625f;
    static constexpr float c_cellHeight = 0.078125f;

    struct Cell
    {
        int32_t row;
        int32_t column;
    };
    // The sheet cell showing frame f of animation row `anim`.
    static Cell SheetCell(int32_t anim, int32_t f);

    Yeti();

    static void LoadContent();
    static void UnloadContent();

    void Init(ActorTemplate* actorTemplate) override;
    void Draw(GameContext& game) override;
    bool SaveState(Plinth::File* file) override;
    bool LoadState(Plinth::File* file) override;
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

    static Plinth::SmartPtr<Plinth::Texture2D> pTexture;
    static Plinth::SmartPtr<Plinth::Texture2D> pTextureBig;
    static Plinth::SmartPtr<Plinth::Texture2D> pDeathEffectTexture;
    static Plinth::SmartPtr<Plinth::Texture2D> pEmergeEffectTexture;

    bool effectOn = false;
    _Vector2<float> effectPosition;
    int32_t emergeUpdates = 0;
    int32_t effectFrame = 0;
    float effectTimer = 0.0f; // ms

private:
    bool InEmerge() const { return state == StateClass || nextState == StateClass; }
    bool InFallingDeath() const { return state == StateFallingDeath || nextState == StateFallingDeath; }
};
