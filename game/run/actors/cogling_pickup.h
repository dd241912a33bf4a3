#pragma once

#include "game/run/actors/heart_pickup.h"

// The Cogling (actor type 25), the collectible of the daily events, counted for the HUD and the
// player's progress. It glitters while it waits; taken under the magnet it vanishes at once,
// otherwise it fades. It saves nothing.
class CoglingPickup : public FloatingPickup
{
public:
    static constexpr int32_t c_actorType = ActorCoglingPickup;
    static constexpr const char* c_sparkleName = "coglingSparkle";

    CoglingPickup();
    ~CoglingPickup() override;

    static void LoadContent();
    static void UnloadContent();

    void Init(ActorTemplate* actorTemplate) override;
    void Update(GameContext& game) override;
    void Draw(GameContext& game) override;
    // Leaves the run: the glitter stops and the level may place another.
    void Destroy() override;
    bool SaveState(Plinth::File*) override { return false; }
    bool LoadState(Plinth::File*) override { return false; }
    GameRect GetCollisionRect() override;
    bool CollidingWithPlayer(GameContext& game);
    void Collect();

    static Plinth::SmartPtr<Plinth::Texture2D> pTexture;
    static Plinth::SmartPtr<Plinth::Texture2D> pGlow;

    bool collected = false;
    float fade = 1.0f;

private:
    void StartSparkle(GameContext& game);
};
