#pragma once

#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "game/run/actors/actor.h"

#include <cstdint>

class GameContext;
namespace Plinth
{
class Texture2D;
}

// A zombie's head thrown off when it dies: it flies, spins, bounces on the ground with its "hit"
// frame showing, and once a bounce is too weak to lift it, it rests and fades out over 500 ms.
// The template's index is the zombie's walking direction (1 spins one way, others the other way);
// its first flag throws the head in a random fan of directions (a display monster's head).
class Head : public Actor
{
public:
    static constexpr int32_t c_actorType = ActorHead;
    static constexpr float c_fadeTime = 500.0f; // ms
    static constexpr float c_hitTime = 120.0f;  // ms of the hit frame after a bounce
    static constexpr float c_restSpeed = 30.0f; // a bounce slower than this rests

    Head() : Actor(c_actorType) {}

    static void LoadContent();
    static void UnloadContent();

    void Init(ActorTemplate* actorTemplate) override;
    void Destroy() override { kill = true; }
    void Update(GameContext& game) override;
    void Draw(GameContext& game) override;
    // Whether the head's 16 x 34 ground box at the point (screen x, world y) touches the ground.
    bool CollidingWithGround(const _Vector2<float>& point, GameContext& game);

    static Plinth::SmartPtr<Plinth::Texture2D> pTexture;

    _Vector2<float> velocity; // units per second
    _Vector2<float> step;     // the last update's displacement
    _Vector2<float> fall;     // gravity's share of each update's displacement
    float rotation = 0.0f;
    float spinExtra = 0.0f;
    float fadeTimer = c_fadeTime;
    float alpha = 255.0f;
    float hitTimer = 0.0f;
    int32_t direction = 0;
    bool launched = false;
    bool resting = false;
    bool fanLaunch = false;
};

// Six bricks bursting out of the ground where a demon or a werewolf breaks through; they fly out,
// fall, spin and shrink to nothing over 1200 ms.
class Bricks : public Actor
{
public:
    static constexpr int32_t c_actorType = ActorBricks;
    static constexpr int c_brickCount = 6;
    static constexpr float c_lifeTime = 1200.0f; // ms
    static constexpr float c_startSize = 16.0f;

    struct Brick
    {
        _Vector2<float> offset;
        float rotation = 0.0f;
        float speed = 0.0f;
        float angle = 0.0f; // radians from straight up
        float slowdown = 0.0f;
        int32_t spinSign = 1;
    };

    Bricks() : Actor(c_actorType) {}

    static void LoadContent();
    static void UnloadContent();

    // The template is not read; the position is set by the creator.
    void Init(ActorTemplate* actorTemplate) override;
    void Destroy() override { kill = true; }
    void Update(GameContext& game) override;
    void Draw(GameContext& game) override;

    static Plinth::SmartPtr<Plinth::Texture2D> pTexture;

    Brick bricks[c_brickCount];
    float lifeTimer = c_lifeTime;
    float size = c_startSize;
};

// The head's motion without the launch, the spin and gravity, on a 64 x 64 box; nothing creates
// one and it has no texture, so it never draws. It starts at rest.
class Moon : public Actor
{
public:
    static constexpr int32_t c_actorType = ActorMoon;

    Moon() : Actor(c_actorType) {}

    void Init(ActorTemplate* actorTemplate) override;
    void Destroy() override { kill = true; }
    void Update(GameContext& game) override;
    void Draw(GameContext& game) override;
    bool CollidingWithGround(const _Vector2<float>& point, GameContext& game);

    static Plinth::SmartPtr<Plinth::Texture2D> pTexture;

    _Vector2<float> velocity;
    _Vector2<float> step;
    _Vector2<float> fall;
    float rotation = 0.0f;
    float fadeTimer = Head::c_fadeTime;
    float alpha = 255.0f;
    float hitTimer = 0.0f;
    int32_t direction = 0;
    bool resting = false;
};

// n mod m for a fresh draw n and the tuning value m truncated to an integer; a value that
// truncates to 0 (or is not a number) gives no random part rather than a division by zero.
int32_t RandomModTuning(float tuning);
