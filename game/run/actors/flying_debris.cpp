/*
 * Moves, ages and draws short-lived debris actors. Head and Bricks choose their random values,
 * then each update checks the bands and timers before it integrates motion. Head and Moon also
 * test a ground box and turn a landing into a bounce or a rest. Draw relies on what Update left
 * behind: onScreen, the timers and the rotation. Textures are static, one per class, and quads go
 * out through the game's batch.
 */
#include "game/run/actors/flying_debris.h"

#include "engine/render/display_manager.h"
#include "engine/render/texture.h"
#include "game/core/batch.h"
#include "game/core/game_context.h"
#include "game/core/game_rect.h"
#include "game/core/game_utilities.h"
#include "game/core/logical_window.h"
#include "game/core/mersenne_twister.h"
#include "game/core/settings.h"
#include "game/run/actors/actor_world.h"
#include "game/run/actors/player_support.h"
#include "game/run/level.h"

#include <cmath>

Plinth::SmartPtr<Plinth::Texture2D> Head::pTexture;
Plinth::SmartPtr<Plinth::Texture2D> Bricks::pTexture;
Plinth::SmartPtr<Plinth::Texture2D> Moon::pTexture;

namespace
{
using PlayerSupport::LevelOf;
using PlayerSupport::Step;
using Vec = _Vector2<float>;

constexpr float c_flyingDebrisDegrees = 3.14159265358979323846f / 180.0f;

using ActorWorld::DrawOffsets;
using ActorWorld::ScrollOffset;

// On screen in either band; off both, the debris is done.
bool InEitherBand(GameContext& game, const Vec& position)
{
    // Only x is moved by the scroll; y is compared as it stands. The extra 64 lets a piece pass
    // the edge first.
    const float sx = position.x + ScrollOffset(game);
    const float w = static_cast<float>(ActorWorld::Whole::HalfWidth() + 64);
    const float h = static_cast<float>(ActorWorld::Whole::HalfHeight() + 64);
    return (sx >= -w && sx <= w) || (position.y >= -h && position.y <= h);
}

// Off both bands, or rested through its fade: the piece is done.
bool Expired(GameContext& game, const Vec& position, float ms, bool resting, bool& onScreen, float& fadeTimer)
{
    onScreen = InEitherBand(game, position);
    if (!onScreen)
    {
        return true;
    }
    if (resting)
    {
        // The fade ends strictly below 0: from 500 ms at 20 ms an update, the 25th decrement
        // reaches 0 and the 26th ends the piece. The clamp keeps the alpha derived from the timer
        // from going negative.
        fadeTimer -= ms;
        if (fadeTimer < 0.0f)
        {
            fadeTimer = 0.0f;
            return true;
        }
    }
    return false;
}

// A whole number of a float, held where an int can take it.
int32_t Truncated(float value)
{
    // The negated test also sends NaN to 0, since NaN fails both comparisons. The limit is the
    // largest float below 2^31; casting a value outside the int range is undefined.
    if (!(value > -2147483520.0f && value < 2147483520.0f))
        return 0;
    return static_cast<int32_t>(value);
}

int32_t Percent()
{
    return static_cast<int32_t>(MathHelper::mt.genrand_real1() * 100.0);
}

float Unit()
{
    return static_cast<float>(MathHelper::mt.genrand_real1());
}

void Queue(GameContext& game, int layer, const Plinth::SmartPtr<Plinth::Texture2D>& texture, const Vec& at,
           Colour colour, float width, float height, float uFrom, float uTo, float rotation)
{
    Batch* batch = game.GetBatch();
    if (batch == nullptr || !texture)
        return;
    batch->Add(layer, texture, at, colour, width, height, uFrom, uTo, 0.0f, 1.0f, rotation,
               Plinth::DisplayManager::BLEND_SRC_ALPHA, Plinth::DisplayManager::BLEND_INV_SRC_ALPHA);
}

// The ground box of a point (screen x, world y) relative to the box's corner offsets.
bool GroundBoxTouches(GameContext& game, Actor& actor, const Vec& point, float anchorX, float anchorY, int top,
                      int left, int bottom, int right)
{
    Level* level = LevelOf(game);
    if (level == nullptr)
        return false;
    const int x = Truncated(point.x - anchorX) + ActorWorld::Whole::HalfWidth();
    const int y = Truncated(anchorY - point.y) + ActorWorld::Whole::HalfHeight();
    actor.collisionRect.Set(y + top, x + left, y + bottom, x + right);
    return level->CollidedWithChunk(game, actor.collisionRect, nullptr, &actor);
}
} // namespace

int32_t RandomModTuning(float tuning)
{
    // genrand_int31 is never negative and % takes the sign of the dividend, so 7.9 and -7.9 both
    // give 0 to 6.
    const int64_t n = MathHelper::mt.genrand_int31();
    const int64_t m = Truncated(tuning);
    return m != 0 ? static_cast<int32_t>(n % m) : 0;
}

void Head::LoadContent()
{
    pTexture = LoadTexture2D("textures/zombiehead.tex");
}

void Head::UnloadContent()
{
    pTexture = Plinth::SmartPtr<Plinth::Texture2D>();
}

// Does not choose the velocity: clearing launched leaves that to the first Update, which reads the
// tuning as it stands then.
void Head::Init(ActorTemplate* actorTemplate)
{
    direction = actorTemplate != nullptr ? actorTemplate->index : 0;
    fanLaunch = actorTemplate != nullptr && actorTemplate->firstFlag;
    launched = false;
    rotation = 0.0f;
    alpha = 255.0f;
    resting = false;
    fadeTimer = c_fadeTime;
}

void Head::Update(GameContext& game)
{
    const float dt = Step(game);
    const float ms = dt * 1000.0f;
    if (!launched)
    {
        velocity = Vec(Settings::HEAD_FWD_VELOCITY, Settings::HEAD_VELOCITY);
        fall = Vec(0.0f, 0.0f);
        if (fanLaunch)
        {
            const float speed =
                Settings::HEAD_VELOCITY + static_cast<float>(RandomModTuning(Settings::HEAD_VELOCITY));
            // Whole degrees from -45 to 44, measured from straight up, which is why x takes the
            // sine and y the cosine.
            const float degrees = static_cast<float>(RandomModTuning(90.0f) - 45);
            velocity = Vec(speed * std::sin(degrees * c_flyingDebrisDegrees), speed * std::cos(degrees * c_flyingDebrisDegrees));
        }
        else
        {
            velocity.x += static_cast<float>(RandomModTuning(Settings::HEAD_RND_VELOCITY));
            velocity.y += static_cast<float>(RandomModTuning(Settings::HEAD_RND_VELOCITY));
        }
        spinExtra = Unit();
        launched = true;
    }

    // Tested on the position before this update's move, so a head that leaves both bands ends one
    // update later.
    if (Expired(game, position, ms, resting, onScreen, fadeTimer))
    {
        kill = true;
        return;
    }

    const float spin = Settings::HEAD_ROTATION + spinExtra;
    rotation += direction == 1 ? spin : -spin;

    // velocity is per second and scaled by dt, while fall is already a displacement per update.
    // fall grows after the step is taken, so gravity shows from the next update: with HEAD_GRAVITY
    // 10 and dt 0.02, fall.y goes 0, -0.2, -0.4.
    step = Vec(fall.x + velocity.x * dt, fall.y + velocity.y * dt);
    fall.y -= Settings::HEAD_GRAVITY * dt;
    velocity = Vec(velocity.x * 0.99f, velocity.y * 0.99f);
    position = Vec(position.x + step.x, position.y + step.y);

    if (hitTimer > 0.0f)
        hitTimer -= ms;

    const Vec point(position.x + ScrollOffset(game), position.y);
    // The ground test stands first so that collisionRect is refreshed for a resting head too,
    // though it can no longer bounce.
    if (CollidingWithGround(point, game) && !resting)
    {
        // The factor 50 turns a step into a speed per second at 20 ms an update: a step of -0.8
        // gives 40 and bounces, -0.58 gives 29 and rests. It has to be read before step is
        // cleared.
        velocity.y = std::fabs(step.y * 50.0f);
        step = Vec(0.0f, 0.0f);
        fall = Vec(0.0f, 0.0f);
        hitTimer = c_hitTime;
        direction = 0;
        if (velocity.y < c_restSpeed)
            resting = true;
    }
}

bool Head::CollidingWithGround(const Vec& point, GameContext& game)
{
    // The box spans x + 2 to x + 18, and from 3 to 37 below the point.
    return GroundBoxTouches(game, *this, point, 11.0f, 13.0f, -10, 13, 24, 29);
}

void Head::Draw(GameContext& game)
{
    if (!pTexture || !onScreen)
        return;
    // Maps the 500 ms fade onto 255: 250 ms left gives 127 once truncated.
    if (resting)
        alpha = fadeTimer * 0.51f;
    const Vec offsets = DrawOffsets(game);
    const uint32_t a = static_cast<uint32_t>(Truncated(alpha)) & 0xFFu;
    const Colour colour((a << 24) | 0x00FFC0C0u);
    const bool hit = hitTimer > 0.0f;
    Queue(game, 4, pTexture, Vec(position.x + offsets.x, position.y + offsets.y), colour, 32.0f, 32.0f,
          hit ? 0.5f : 0.0f, hit ? 1.0f : 0.5f, rotation);
}

void Bricks::LoadContent()
{
    pTexture = LoadTexture2D("textures/effect_brick.tex");
}

void Bricks::UnloadContent()
{
    pTexture = Plinth::SmartPtr<Plinth::Texture2D>();
}

void Bricks::Init(ActorTemplate*)
{
    for (Brick& brick : bricks)
    {
        // Within 1 radian, about 57 degrees, either side of straight up.
        brick.angle = Unit();
        if (Percent() >= 51)
            brick.angle = -brick.angle;
        brick.speed =
            Settings::BRICK_VELOCITY + static_cast<float>(RandomModTuning(Settings::BRICK_VELOCITY_RAND));
        brick.rotation = Unit();
        brick.offset = Vec(0.0f, 0.0f);
        // Taken off once per update, so 75 updates would use up the speed: 200 loses about 2.67
        // each time. At 20 ms an update the brick lives 60 updates and loses four fifths.
        brick.slowdown = brick.speed / c_lifeTime * 16.0f;
        brick.spinSign = Percent() <= 50 ? 1 : -1;
    }
    lifeTimer = c_lifeTime;
    size = c_startSize;
}

void Bricks::Update(GameContext& game)
{
    onScreen = InEitherBand(game, position);
    if (!onScreen)
    {
        kill = true;
        return;
    }
    const float dt = Step(game);
    lifeTimer -= dt * 1000.0f;
    if (lifeTimer < 0.0f)
    {
        lifeTimer = 0.0f;
        kill = true;
        return;
    }
    for (Brick& brick : bricks)
    {
        brick.offset.x += std::sin(brick.angle) * brick.speed * dt;
        brick.offset.y += std::cos(brick.angle) * brick.speed * dt;
        // Gravity comes straight off the offset, not off a speed, so it is a steady drift
        // downwards that does not build up.
        brick.offset.y -= Settings::BRICK_GRAVITY * dt;
        brick.speed -= brick.slowdown;
        brick.rotation += brick.spinSign == 1 ? Settings::BRICK_ROTATION : -Settings::BRICK_ROTATION;
    }
}

void Bricks::Draw(GameContext& game)
{
    // The factor is 16 / 1200, so 600 ms left gives a size of 8. It is updated even when nothing
    // is drawn.
    size = lifeTimer * 0.013333334f;
    if (!pTexture || !onScreen)
        return;
    const Vec offsets = DrawOffsets(game);
    for (const Brick& brick : bricks)
    {
        const Vec at(position.x + brick.offset.x + offsets.x, position.y + brick.offset.y + offsets.y);
        Queue(game, 4, pTexture, at, Colour::White, brick.spinSign == 1 ? -size : size, size, 0.0f, 1.0f,
              brick.rotation);
    }
}

void Moon::Init(ActorTemplate* actorTemplate)
{
    direction = actorTemplate != nullptr ? actorTemplate->index : 0;
    rotation = 0.0f;
    alpha = 255.0f;
    resting = false;
    fadeTimer = Head::c_fadeTime;
}

void Moon::Update(GameContext& game)
{
    const float dt = Step(game);
    const float ms = dt * 1000.0f;
    if (Expired(game, position, ms, resting, onScreen, fadeTimer))
    {
        kill = true;
        return;
    }
    // This method adds nothing to fall, so no gravity builds up as it does for Head; the bounce
    // follows the same rule.
    step = Vec(fall.x + velocity.x * dt, fall.y + velocity.y * dt);
    velocity = Vec(velocity.x * 0.99f, velocity.y * 0.99f);
    position = Vec(position.x + step.x, position.y + step.y);
    if (hitTimer > 0.0f)
        hitTimer -= ms;
    const Vec point(position.x + ScrollOffset(game), position.y);
    if (CollidingWithGround(point, game) && !resting)
    {
        velocity.y = std::fabs(step.y * 50.0f);
        step = Vec(0.0f, 0.0f);
        fall = Vec(0.0f, 0.0f);
        hitTimer = Head::c_hitTime;
        direction = 0;
        if (velocity.y < Head::c_restSpeed)
            resting = true;
    }
}

bool Moon::CollidingWithGround(const Vec& point, GameContext& game)
{
    return GroundBoxTouches(game, *this, point, 32.0f, 32.0f, -26, 29, 46, 87);
}

void Moon::Draw(GameContext& game)
{
    if (!pTexture || !onScreen)
        return;
    Queue(game, 11, pTexture, position, Colour::Red, 64.0f, 64.0f, 0.0f, 1.0f, rotation);
}
