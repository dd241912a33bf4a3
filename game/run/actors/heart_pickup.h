#pragma once

#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "game/core/game_rect.h"
#include "game/run/actors/actor.h"

#include <cstdint>
#include <string>

class GameContext;
class Player;
namespace Plinth
{
class File;
class Texture2D;
} // namespace Plinth

// What the two floating pickups share: they hover where the level put them (never above the top
// of the screen), animate while in view, fly to the hero under the coin magnet, are taken on
// contact and play a named effect where they were taken.
class FloatingPickup : public Actor
{
public:
    static constexpr float c_frameTime = 50.0f;
    static constexpr float c_magnetReach = 100.0f;

    explicit FloatingPickup(int32_t actorType) : Actor(actorType) {}

    int32_t frame = 0;
    float frameTimer = 0.0f;
    GameRect heroBox;
    GameRect pickupBox;
    // "heartPickup_{n}" or "coglingPickup_{n}", n from 1 to 9.
    std::string emitterName;
    bool effectStarted = false;
    bool pulled = false;
    _Vector2<float> pullOffset;

protected:
    // Holds the pickup below the top of the screen; false when it is out of view (onScreen is then
    // whether it was taken), with leftBehind set when it has scrolled off to the left.
    bool UpdateView(GameContext& game, bool taken, bool& leftBehind);
    // The magnet's pull towards the hero.
    void UpdateMagnet(GameContext& game, Player& hero);
    // Where the pickup is drawn, before any frame offset.
    _Vector2<float> DrawnPosition(GameContext& game) const;
};

// A heart (actor type 24): lives for the hero, up to the level's and the hero's caps.
class HeartPickup : public FloatingPickup
{
public:
    static constexpr int32_t c_actorType = ActorHeartPickup;
    static constexpr size_t c_recordSize = 12;

    HeartPickup();
    ~HeartPickup() override;

    static void LoadContent();
    static void UnloadContent();

    // The template is not read.
    void Init(ActorTemplate* actorTemplate) override;
    void Update(GameContext& game) override;
    void Draw(GameContext& game) override;
    void Destroy() override;
    bool SaveState(Plinth::File* file) override;
    bool LoadState(Plinth::File* file) override;
    bool CollidingWithPlayer(GameContext& game);
    // The scale of the heart's double throb at that point of its 0.6 s cycle.
    static float PulseScale(float pulse);

    static Plinth::SmartPtr<Plinth::Texture2D> pTexture;
    static Plinth::SmartPtr<Plinth::Texture2D> pGlow;

    int32_t collected = 0;
    float pulse = 0.0f;

private:
    void Take(GameContext& game, Player& hero);
};
