#pragma once

#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "game/run/actors/actor.h"

#include <cstdint>

class GameContext;
namespace Plinth
{
class File;
class Texture2D;
} // namespace Plinth

// One of the four flaming blades of the hero's special attack: it flies to the right from the
// hero, fades in, then speeds up and levels out, kills every monster it touches, is followed by a
// component of the in-game screen (".InGame@Combo1" to "@Combo4") and is gone once it leaves the
// area around the screen. Positions are screen positions (the blade does not scroll with the
// level); the level-transition clear keeps blades alive.
class ComboBlade : public Actor
{
public:
    static constexpr int32_t c_actorType = 37;
    static constexpr int c_frames = 8;
    // The fade's step and its end, after which the blade speeds up.
    static constexpr int32_t c_fadeStep = 4;
    static constexpr int32_t c_opaque = 255;
    // A blade slower than this when the hero dies is given c_deathBoost at once.
    static constexpr float c_deathBoostBelow = 150.0f;
    static constexpr float c_deathBoost = 200.0f;
    static constexpr int c_drawLayer = 8;

    ComboBlade();
    ~ComboBlade() override;

    // The blades' sheet; the blade itself draws with the demon's flames.
    static void LoadContent();
    static void UnloadContent();
    static Plinth::SmartPtr<Plinth::Texture2D> pTexture;

    // The hero's set-up: velocity in units per second, index 0 to 3 (the first frame and the
    // screen component, index + 1).
    void Init(const _Vector2<float>& startVelocity, int index);
    // Nothing: the hero calls the other Init.
    void Init(ActorTemplate* actorTemplate) override;
    // Lets the screen component go and raises kill.
    void Destroy() override;
    void Update(GameContext& game) override;
    void Draw(GameContext& game) override;
    bool IsColliding(GameContext& game, GameRect* rect) override;
    GameRect GetCollisionRect() override;
    void CollisionResponse(GameContext&, Actor*) override {}
    // The manager writes only the type id of a blade.
    bool SaveState(Plinth::File*) override { return true; }
    bool LoadState(Plinth::File*) override { return true; }

    // Units per second.
    _Vector2<float> velocity;
    int32_t frame = 0;
    int32_t frameTick = 0;
    int32_t alpha = 0;
    bool alive = false;
    float swayPhase = 0.0f; // radians
    // The screen component's number, 1 to 4; 0 before Init.
    int32_t component = 0;
    // The component shows this blade.
    bool shown = false;

private:
    // Tells the screen component (if the blade has one) what to show; once it has let the blade
    // go it is not told again.
    void ShowInComponent(Actor* actor, int trail);
    void BoostWhenHeroDies(GameContext& game);
};
