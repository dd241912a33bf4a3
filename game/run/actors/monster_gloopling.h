#pragma once

#include "engine/render/quad_custom_vertex.h"
#include "game/run/actors/monster.h"

#include <cstdint>

// The Gloopling of New York city (actor type 8), a floating ghost. It walks in like any monster,
// some of them higher or hovering, or waits where the level placed it until the hero comes near
// and then floats up out of a burst. It never falls, is never a big head, and drags a glowing
// slime ribbon of up to six points behind it. Main thread only.
class Gloopling : public Monster
{
public:
    static constexpr int32_t c_actorType = 8;
    static constexpr int c_trailPoints = 6;
    // Bytes after the monster's record, all reserved.
    static constexpr int c_classRecordSize = 8;

    Gloopling();
    ~Gloopling() override;

    static void LoadContent();
    static void UnloadContent();
    // Every live Gloopling's trail, once per frame while the level draws.
    static void DrawAllTrails(GameContext& game);

    // firstFlag: a main-menu walker; secondFlag: waits to float up out of a burst.
    void Init(ActorTemplate* actorTemplate) override;
    void Draw(GameContext& game) override;
    _Vector2<float> GetPosition() const override;
    bool SaveState(Plinth::File* file) override;
    bool LoadState(Plinth::File* file) override;

    // The table, then the trail.
    void UpdateState(GameContext& game) override;
    void PlayerDeathPop(GameContext& game) override;
    Plinth::SmartPtr<Plinth::Texture2D> GetTexture() override;
    Plinth::SmartPtr<Plinth::Texture2D> GetBigHeadTexture() override;
    int32_t GetHeldAnim() override;
    bool IsTargetable() override;
    // The grow-in while it rises, else 64.
    float GetScale() override;
    void Idle_Update(GameContext& game) override;
    void Move_Update(GameContext& game) override;
    void Dying_Entry(GameContext& game) override;
    void Dying_Update(GameContext& game) override;
    void Static_Entry(GameContext& game) override;

    // State 9: the wait and the rise out of the burst.
    void Dropping_Entry(GameContext& game);
    void Dropping_Update(GameContext& game);
    void Dropping_Exit(GameContext& game);

    void UpdateTrail(GameContext& game);
    void DrawTrail(GameContext& game);

    static const StateRow c_states[10];

    // Only asked whether it is ready: the Gloopling draws with its big sheet.
    static Plinth::SmartPtr<Plinth::Texture2D> pTexture;
    static Plinth::SmartPtr<Plinth::Texture2D> pTextureBig;
    static Plinth::SmartPtr<Plinth::Texture2D> pGlooplingEffectTexture;
    static Plinth::SmartPtr<Plinth::Texture2D> pTrail;

    // Where the burst is drawn; its y is the rise's start height.
    _Vector2<float> effectPosition;
    float riseStartX = 0.0f;
    float riseTarget = 0.0f;
    int32_t emergeUpdates = 0;
    int32_t effectFrame = 0;
    float effectTimer = 0.0f; // ms
    // Updates since the rise began; drives the grow-in.
    int32_t emergeStep = 0;
    bool effectOn = false;
    int32_t trailCount = 0;
    // The ribbon, two vertices per point, in screen terms.
    QUADCUSTOMVERTEX trailVertices[2 * c_trailPoints] = {};
    // Newest first, in level terms.
    _Vector2<float> trailPoints[c_trailPoints];
};
