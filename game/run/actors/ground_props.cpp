/*
 * Runs the props lying on the ground that react when the hero meets them, with particles, a sound,
 * an animation or loose pieces. Except for bones already scattered, an update starts with
 * TakeBand, which sets onScreen, kills a prop past the left edge and may nudge it off a chunk
 * edge; the hero is tested only inside the band. A state value or counter keeps a prop from
 * reacting twice. Draw then uses the onScreen flag and frame that Update left.
 */
#include "game/run/actors/ground_props.h"

#include "engine/render/texture.h"
#include "game/core/game_context.h"
#include "game/core/game_utilities.h"
#include "game/core/settings.h"
#include "game/run/actors/actor_world.h"
#include "game/run/actors/particle_system.h"
#include "game/run/actors/particle_templates.h"
#include "game/run/actors/player.h"
#include "game/run/actors/player_support.h"
#include "game/run/actors/scenery_support.h"
#include "game/run/level.h"
#include "game/run/level_chunk.h"

#include <algorithm>
#include <cmath>

Plinth::SmartPtr<Plinth::Texture2D> Leaf::pTexture;
Plinth::SmartPtr<Plinth::Texture2D> Sand::pTexture;
Plinth::SmartPtr<Plinth::Texture2D> Sand::pTextureDust;
Plinth::SmartPtr<Plinth::Texture2D> Bone::pTexture1;
Plinth::SmartPtr<Plinth::Texture2D> Bone::pTexture2;
Plinth::SmartPtr<Plinth::Texture2D> Bone::pTexture3;
Plinth::SmartPtr<Plinth::Texture2D> Bone::pTextureDust;
Plinth::SmartPtr<Plinth::Texture2D> Newspaper::pTexture1;
Plinth::SmartPtr<Plinth::Texture2D> Newspaper::pTexture2;
Plinth::SmartPtr<Plinth::Texture2D> Newspaper::pTexture3;
Plinth::SmartPtr<Plinth::Texture2D> Puddle::pTexture;
Plinth::SmartPtr<Plinth::Texture2D> Puddle::pTextureDrop;

namespace
{
using namespace Scenery;
using PlayerSupport::LevelOf;
using PlayerSupport::Step;
using Texture = Plinth::SmartPtr<Plinth::Texture2D>;
using Vec = _Vector2<float>;

constexpr int c_layerProps = 1;
constexpr float c_edgeShift = 20.0f;

// The game's sound effects of the props.
constexpr int c_soundWaterSplash = 9;  // to 11
constexpr int c_soundLeavesCrunch = 12; // to 14
constexpr int c_soundBones = 15;
constexpr int c_soundPaperRustle = 47; // to 49

// Which chunks a prop steps back from: the end of a ground run, and for the larger props a slope
// as well.
enum class Edge
{
    RunEnd,
    RunEndOrSlope,
};

using ActorWorld::HeroOf;

bool SteppedBackFrom(const LevelChunk& chunk, Edge edge)
{
    const bool runEnd = chunk.IsEnd() || chunk.GetPieceType() == LevelChunk::PieceEnd;
    return runEnd || (edge == Edge::RunEndOrSlope && chunk.IsSlope());
}

// The band and the edge shift every prop begins its update with: onScreen set inside the band,
// kill past its left edge, and inside it the one step back from an edge.
Band TakeBand(GameContext& game, Actor& prop, bool& shifted, Edge edge)
{
    // Positions are level coordinates; the scroll offset turns x into the screen x the band is
    // measured in. A prop right of the band is left to wait.
    const Band band = BandOf(prop.position.x + ScrollOffset(game));
    prop.onScreen = band == Band::Inside;
    if (band == Band::Left)
        prop.kill = true;
    if (band != Band::Inside || shifted)
        return band;
    Level* level = LevelOf(game);
    // shifted is set only when the step is made, so until then each update inside the band looks
    // up the chunk again. A missing level or chunk means no shift.
    const LevelChunk* under = level != nullptr ? level->AboveChunk(game, prop.position.x) : nullptr;
    if (under != nullptr && SteppedBackFrom(*under, edge))
    {
        prop.position.x -= c_edgeShift;
        shifted = true;
    }
    return band;
}

// The hero's box against the prop's 16 x 16 box, both in screen pixels with y down; both kept.
// The prop's 16-point box on the screen.
void SetPropBox(GameContext& game, const Vec& position, GameRect& propBox)
{
    // World y points up and box y down, hence the minus. For a prop at screen x 0 and y 0 the box
    // runs 8 to either side of the centre and from 8 to 24 below it.
    const int propY = TruncateToInt(8.0f - position.y) + HalfHeight();
    const int propX = HalfWidth() + TruncateToInt(position.x + ScrollOffset(game) - 8.0f);
    propBox.Set(propY, propX, propY + 16, propX + 16);
}

bool HeroTouches(GameContext& game, const Vec& position, GameRect& heroBox, GameRect& propBox)
{
    const Player* hero = HeroOf(game);
    if (hero == nullptr)
        return false;
    const Vec at = hero->GetPosition();
    const int heroY = TruncateToInt(16.0f - at.y) + HalfHeight();
    const int heroX = TruncateToInt(at.x - 16.0f) + HalfWidth();
    // The hero's x is used as a screen x, with no scroll added. The box is 23 wide and 32 tall:
    // from 4 left to 19 right of his position and from 6 to 38 below it.
    heroBox.Set(heroY - 10, heroX + 12, heroY + 22, heroX + 35);
    SetPropBox(game, position, propBox);
    return heroBox.Intersect(propBox);
}

void Burst(const Texture& texture, int32_t templateId, const Vec& at)
{
    if (ParticleEmitter* emitter = ParticleTemplates_Create(texture, templateId, at))
        ParticleManager::Add(emitter);
}

// One of `count` effects from `first`, with no limit on copies.
void PlayOneOf(GameContext& game, int first, int count)
{
    Player::PlayEffect(game, first + DrawMod(count), 0);
}

// The tuning file is outside input: a count that does not fit an int is none.
int32_t GroundPropsTruncated(float value)
{
    // NaN fails both comparisons, so the negated test gives 0 for it as well. A float outside the
    // int range must not reach the cast, whose result would be undefined.
    if (!(value > -2147483520.0f && value < 2147483520.0f))
        return 0;
    return static_cast<int32_t>(value);
}

void Unload(Texture& texture)
{
    texture = Texture();
}
} // namespace

// ---- Leaf ----

void Leaf::LoadContent()
{
    pTexture = LoadTexture2D("textures/effect_leaf.tex");
}

void Leaf::UnloadContent()
{
    Unload(pTexture);
}

// Leaves drawOffset and playsSound alone, so what SetUpGroupLeaf gave the leaf survives a later
// Init.
void Leaf::Init(ActorTemplate*)
{
    state = StateLying;
}

bool Leaf::CollidingWithPlayer(GameContext& game)
{
    return HeroTouches(game, position, heroBox, propBox);
}

void Leaf::Update(GameContext& game)
{
    if (TakeBand(game, *this, shifted, Edge::RunEnd) != Band::Inside)
        return;
    // A kicked leaf stays one more update, hidden by Draw because it is no longer StateLying, and
    // is removed here.
    if (state == StateKicked)
    {
        kill = true;
        return;
    }
    if (!CollidingWithPlayer(game))
        return;
    state = StateKicked;
    // The particles reuse the leaf's own texture. playsSound belongs to each leaf, so a group can
    // burst together without every leaf adding a sound.
    Burst(pTexture, PARTICLE_LEAF, position);
    if (playsSound)
        PlayOneOf(game, c_soundLeavesCrunch, 3);
}

void Leaf::Draw(GameContext& game)
{
    if (!onScreen || state != StateLying)
        return;
    // drawOffset moves only the picture; the touch test and the burst stay at position.
    const Vec at = DrawPosition(game, Vec(position.x + drawOffset.x, position.y + drawOffset.y));
    Queue(game, c_layerProps, pTexture, at, Colour::White, 16.0f, 16.0f, 0.0f, 1.0f, 0.0f, 1.0f);
}

// ---- Sand ----

void Sand::LoadContent()
{
    pTexture = LoadTexture2D("textures/effect_sand.tex");
    pTextureDust = LoadTexture2D("textures/white.tex");
}

void Sand::UnloadContent()
{
    Unload(pTexture);
    Unload(pTextureDust);
}

void Sand::Init(ActorTemplate*)
{
    frame = 0;
    crumbling = false;
    hits = 0;
    frameTimer = c_frameTime;
}

bool Sand::CollidingWithPlayer(GameContext& game)
{
    return HeroTouches(game, position, heroBox, propBox);
}

void Sand::Update(GameContext& game)
{
    if (TakeBand(game, *this, shifted, Edge::RunEndOrSlope) != Band::Inside)
        return;
    if (crumbling)
    {
        // Runs before the touch test below, so the update that starts the crumbling uses up none
        // of the first frame's time.
        frameTimer -= Step(game) * 1000.0f;
        if (frameTimer < 0.0f)
        {
            frameTimer = c_frameTime;
            // shown is the frame whose time has just run out; the sand ends once that was
            // c_lastFrame, so the last frame gets its full time.
            const int32_t shown = frame++;
            if (shown >= c_lastFrame)
            {
                crumbling = false;
                kill = true;
            }
        }
    }
    // hits stays 1 until Init, so running on through crumbling sand neither restarts it nor bursts
    // again.
    if (hits == 0 && CollidingWithPlayer(game))
    {
        hits = 1;
        crumbling = true;
        Burst(pTextureDust, PARTICLE_SAND, position);
    }
}

void Sand::Draw(GameContext& game)
{
    if (!onScreen)
        return;
    // Eight frames side by side, each 0.125 of the width: frame 3 covers 0.375 to 0.5.
    const float u = static_cast<float>(frame) * 0.125f;
    Queue(game, c_layerProps, pTexture, DrawPosition(game, position), Colour::White, 64.0f, 32.0f, u, u + 0.125f, 0.0f,
          1.0f);
}

// ---- Bone ----

void Bone::LoadContent()
{
    pTexture1 = LoadTexture2D("textures/effect_bones01.tex");
    pTexture2 = LoadTexture2D("textures/effect_bones02.tex");
    pTexture3 = LoadTexture2D("textures/effect_bones03.tex");
    pTextureDust = LoadTexture2D("textures/white.tex");
}

void Bone::UnloadContent()
{
    Unload(pTexture1);
    Unload(pTexture2);
    Unload(pTexture3);
    Unload(pTextureDust);
}

void Bone::Init(ActorTemplate*)
{
    state = StatePile;
}

bool Bone::CollidingWithPlayer(GameContext& game)
{
    return HeroTouches(game, position, heroBox, propBox);
}

bool Bone::CollidingWithGround(const Vec& point, GameContext& game)
{
    Level* level = LevelOf(game);
    if (level == nullptr)
        return false;
    // The point's x is a level coordinate, so the scroll is added here, truncated on its own.
    // Update reuses the one collisionRect for its pieces, which leaves it holding the last one
    // tested.
    const int x = TruncateToInt(point.x - 8.0f) + HalfWidth() + TruncateToInt(ScrollOffset(game));
    const int y = TruncateToInt(8.0f - point.y) + HalfHeight();
    collisionRect.Set(y, x, y + 16, x + 16);
    return level->CollidedWithChunk(game, collisionRect, nullptr, this);
}

void Bone::Scatter(GameContext& game)
{
    state = StateScattered;
    // Faster runs throw the bones further: k runs from 1 at the slowest start speed to 1.25 at the
    // fastest.
    const Level* level = LevelOf(game);
    const float velocity = level != nullptr ? level->Velocity() : Settings::LEVEL_VELOCITY_START_MIN;
    const float range = Settings::LEVEL_VELOCITY_START_MAX - Settings::LEVEL_VELOCITY_START_MIN;
    // With limits of 200 and 400, a speed of 300 gives 0.5 * 0.25 + 1 = 1.125. k is not clamped,
    // so a speed past the maximum gives more than 1.25; equal limits skip the division.
    const float k = range != 0.0f ? (velocity - Settings::LEVEL_VELOCITY_START_MIN) / range * 0.25f + 1.0f : 1.0f;
    for (Piece& piece : pieces)
        piece.position = position;
    // The draws come in the order the second, first and third bones.
    constexpr int c_order[c_pieceCount] = {1, 0, 2};
    constexpr float c_throwX[c_pieceCount] = {5.0f, 4.0f, 5.0f};
    constexpr float c_throwY[c_pieceCount] = {2.0f, 3.0f, 2.0f};
    for (int i : c_order)
    {
        // Velocities are in points per update. A draw of 0.5 for the first bone gives 0.8333 * 5 =
        // 4.17 across, before k.
        const float x = (Unit() + 0.3333f) * c_throwX[i];
        const float y = Unit() * c_throwY[i];
        pieces[i].velocity = Vec(x * k, y * k);
    }
    // Kept apart from the velocity loop: merging the two would hand the random draws to different
    // values.
    for (int i : c_order)
    {
        rotation[i] = 0.0f;
        spin[i] = (Unit() + 0.3333f) * 6.0f;
    }
    Player::PlayEffect(game, c_soundBones, 0);
    onScreen = true;
}

void Bone::Update(GameContext& game)
{
    onScreen = false;
    if (state == StatePile)
    {
        // Right of the band the pile waits; past its left edge it goes untouched.
        if (TakeBand(game, *this, shifted, Edge::RunEndOrSlope) != Band::Inside)
            return;
        // Scatter only sets the pieces up; they first move in the next update.
        if (CollidingWithPlayer(game))
            Scatter(game);
        return;
    }

    // Scattered bones last until the rightmost has passed the left edge. Pieces thrown out to the
    // right go on moving and being queued.
    float rightmost = pieces[0].position.x;
    for (const Piece& piece : pieces)
        rightmost = std::max(rightmost, piece.position.x);
    if (BandOf(rightmost + ScrollOffset(game)) == Band::Left)
    {
        kill = true;
        return;
    }
    onScreen = true;
    const float dt = Step(game);
    for (int i = 0; i < c_pieceCount; ++i)
    {
        Piece& piece = pieces[i];
        // Contact is tested where the piece stands, before its move. It turns the vertical speed
        // round at 0.8 and keeps 0.78 of the horizontal: (4, -3) becomes (3.12, 2.4).
        const bool contact = CollidingWithGround(piece.position, game);
        if (contact)
        {
            piece.velocity.y = -0.8f * piece.velocity.y;
            piece.velocity.x = 0.78f * piece.velocity.x;
        }
        // A bone turns only in flight and while it moves on both axes. This is read before gravity
        // is added, which would make a piece with no vertical speed count as moving.
        const bool moving =
            !contact && std::fabs(piece.velocity.x) > 0.0001f && std::fabs(piece.velocity.y) > 0.0001f;
        if (!contact)
        {
            // velocity is per update but gravity is scaled by time: at 20 ms an update it takes
            // off 0.11, so a piece reaches -4.5 from 0 in 41 updates. A piece in contact gets
            // none, which leaves its bounce whole.
            piece.velocity.y -= 5.5f * dt;
            piece.velocity.y = std::max(piece.velocity.y, -4.5f);
        }
        piece.position = Vec(piece.position.x + piece.velocity.x, piece.position.y + piece.velocity.y);
        if (moving)
            rotation[i] -= spin[i];
    }
}

void Bone::Draw(GameContext& game)
{
    if (!onScreen)
        return;
    const Texture* textures[c_pieceCount] = {&pTexture1, &pTexture2, &pTexture3};
    if (state == StatePile)
    {
        // Bones two, three and one, side by side.
        const Vec at = DrawPosition(game, position);
        Queue(game, c_layerProps, pTexture2, at, Colour::White, 16.0f, 16.0f, 0.0f, 1.0f, 0.0f, 1.0f);
        Queue(game, c_layerProps, pTexture3, Vec(at.x + 8.0f, at.y), Colour::White, 16.0f, 16.0f, 0.0f, 1.0f, 0.0f,
              1.0f);
        Queue(game, c_layerProps, pTexture1, Vec(at.x + 16.0f, at.y), Colour::White, 16.0f, 16.0f, 0.0f, 1.0f, 0.0f,
              1.0f);
        return;
    }
    for (int i = 0; i < c_pieceCount; ++i)
    {
        const Vec at = DrawPosition(game, Vec(pieces[i].position.x - 0.5f, pieces[i].position.y - 0.5f));
        Queue(game, c_layerProps, *textures[i], at, Colour::White, 16.0f, 16.0f, 0.0f, 1.0f, 0.0f, 1.0f, rotation[i]);
    }
}

// ---- Newspaper ----

void Newspaper::LoadContent()
{
    pTexture1 = LoadTexture2D("textures/effect_newspaper01.tex");
    pTexture2 = LoadTexture2D("textures/effect_newspaper02.tex");
    pTexture3 = LoadTexture2D("textures/effect_newspaper03.tex");
}

void Newspaper::UnloadContent()
{
    Unload(pTexture1);
    Unload(pTexture2);
    Unload(pTexture3);
}

void Newspaper::Init(ActorTemplate*)
{
    const int32_t p = Percent();
    // A draw of 80 still gives the first kind, 81 the second. variant then decides the picture,
    // its drawn size and which PAPER settings Activate reads.
    variant = p >= 81 ? 1 : 0;
    texture = variant == 1 ? pTexture3 : pTexture1;
    activations = 0;
    frame = 0;
}

bool Newspaper::CollidingWithPlayer(GameContext& game)
{
    return HeroTouches(game, position, heroBox, propBox);
}

// Tests a box from the caller, which must be in screen pixels with y down like propBox. It only
// reports the overlap and does not activate; an activated paper no longer collides.
bool Newspaper::IsColliding(GameContext& game, GameRect* rect)
{
    if (rect == nullptr || activations != 0)
        return false;
    SetPropBox(game, position, propBox);
    return propBox.Intersect(*rect);
}

void Newspaper::Update(GameContext& game)
{
    if (TakeBand(game, *this, shifted, Edge::RunEndOrSlope) != Band::Inside)
        return;
    if (activations == 0 && CollidingWithPlayer(game))
        Activate(game);
}

// Does not look at activations itself, so the caller checks it first, as Update does; a second
// call would add a second burst.
void Newspaper::Activate(GameContext& game)
{
    kill = true;
    ++activations;
    PlayOneOf(game, c_soundPaperRustle, 3);
    // Built from the tuning as it stands at this moment, so a change to it shows at once.
    const bool first = variant == 0;
    const float duration = first ? Settings::PAPER1_DURATION : Settings::PAPER2_DURATION;
    const float burstCount = first ? Settings::PAPER1_BURST_COUNT : Settings::PAPER2_BURST_COUNT;
    const float speed = first ? Settings::PAPER1_SPEED : Settings::PAPER2_SPEED;
    const float friction = first ? Settings::PAPER1_FRICTION : Settings::PAPER2_FRICTION;
    const float accel = first ? Settings::PAPER1_ACCEL : Settings::PAPER2_ACCEL;
    const float gravity = first ? Settings::PAPER1_GRAVITY : Settings::PAPER2_GRAVITY;
    auto* emitter = new ParticleEmitter(texture, position, duration, GroundPropsTruncated(burstCount), speed, friction, accel,
                                        gravity, true);
    if (emitter == nullptr)
        return;
    // The rate is cut to a whole number, so a setting of 0.9 gives 0, and the timer is then left
    // alone to avoid dividing by zero. A rate of 20 gives 50 ms between particles.
    emitter->emitPerSecond = GroundPropsTruncated(first ? Settings::PAPER1_EMIT_PER_SEC : Settings::PAPER2_EMIT_PER_SEC);
    if (emitter->emitPerSecond != 0)
        emitter->emitTimer = 1000.0f / static_cast<float>(emitter->emitPerSecond);
    emitter->wind = first ? Settings::PAPER1_WIND : Settings::PAPER2_WIND;
    if (first)
    {
        emitter->SetRotation(Settings::PAPER1_ROT_MIN, Settings::PAPER1_ROT_MAX);
        emitter->ScaleSet(Settings::PAPER1_START_SCALE_MIN, Settings::PAPER1_START_SCALE_MAX,
                          Settings::PAPER1_END_SCALE_MIN, Settings::PAPER1_END_SCALE_MAX);
        emitter->lifeTime = Settings::PAPER1_LIFE_TIME;
        emitter->fadeTime = Settings::PAPER1_FADE_TIME;
        emitter->angle = Settings::PAPER1_BURST_ANGLE;
        emitter->spread = Settings::PAPER1_BURST_SPREAD;
        emitter->radiusMin = Settings::PAPER1_BURST_RADIUS_MIN;
        emitter->radiusMax = Settings::PAPER1_BURST_RADIUS_MAX;
        emitter->animated = Settings::PAPER1_ANIMATED >= 1.0f;
        emitter->SetFrameWidthHeight(Settings::PAPER1_FRAME_WIDTH, Settings::PAPER1_FRAME_HEIGHT);
    }
    else
    {
        // This kind sets neither animated nor a frame size, so the emitter keeps what it was
        // constructed with.
        emitter->SetRotation(Settings::PAPER2_ROT_MIN, Settings::PAPER2_ROT_MAX);
        emitter->ScaleSet(Settings::PAPER2_START_SCALE_MIN, Settings::PAPER2_START_SCALE_MAX,
                          Settings::PAPER2_END_SCALE_MIN, Settings::PAPER2_END_SCALE_MAX);
        emitter->lifeTime = Settings::PAPER2_LIFE_TIME;
        emitter->fadeTime = Settings::PAPER2_FADE_TIME;
        emitter->angle = Settings::PAPER2_BURST_ANGLE;
        emitter->spread = Settings::PAPER2_BURST_SPREAD;
        emitter->radiusMin = Settings::PAPER2_BURST_RADIUS_MIN;
        emitter->radiusMax = Settings::PAPER2_BURST_RADIUS_MAX;
    }
    ParticleManager::Add(emitter);
}

void Newspaper::Draw(GameContext& game)
{
    if (!texture || !onScreen)
        return;
    const Vec at = DrawPosition(game, position);
    if (variant == 1)
    {
        Queue(game, c_layerProps, texture, at, Colour::White, 16.0f, 16.0f, 0.0f, 1.0f, 0.0f, 1.0f);
        return;
    }
    const float u = static_cast<float>(frame) * 0.25f;
    Queue(game, c_layerProps, texture, at, Colour::White, 32.0f, 32.0f, u, u + 0.25f, 0.0f, 1.0f);
}

// ---- Puddle ----

void Puddle::LoadContent()
{
    pTexture = LoadTexture2D("textures/effect_puddle.tex");
    pTextureDrop = LoadTexture2D("textures/effect_puddledrop.tex");
}

void Puddle::UnloadContent()
{
    Unload(pTexture);
    Unload(pTextureDrop);
}

void Puddle::Init(ActorTemplate* actorTemplate)
{
    // Row 0 holds four still looks and row 1 the four frames of the splash; a puddle starts on a
    // random still one.
    frame = DrawMod(4);
    row = 0;
    frameTimer = c_frameTime;
    animating = false;
    shifted = false;
    // The cast checks nothing, so the creator has to put a LevelChunk or null in context.
    spawnChunk = actorTemplate != nullptr ? static_cast<LevelChunk*>(actorTemplate->context) : nullptr;
    splashed = 0;
}

bool Puddle::CollidingWithPlayer(GameContext& game)
{
    return HeroTouches(game, position, heroBox, propBox);
}

void Puddle::Update(GameContext& game)
{
    if (TakeBand(game, *this, shifted, Edge::RunEnd) != Band::Inside)
        return;
    if (animating)
    {
        frameTimer -= Step(game) * 1000.0f;
        if (frameTimer < 0.0f)
        {
            frameTimer = c_frameTime;
            // The splash runs through frames 0 to 3. frame reaches 4 only inside this block and is
            // replaced before Draw could read past the sheet.
            const int32_t shown = frame++;
            // After the splash the puddle settles into one of its still looks again.
            if (shown >= 3)
            {
                frame = DrawMod(4);
                animating = false;
                row = 0;
            }
        }
    }
    // splashed stays 1 until Init, so a puddle splashes once but, unlike sand, remains on the
    // ground afterwards.
    if (splashed == 0 && CollidingWithPlayer(game))
    {
        row = 1;
        splashed = 1;
        frame = 0;
        animating = true;
        PlayOneOf(game, c_soundWaterSplash, 3);
    }
}

void Puddle::Draw(GameContext& game)
{
    if (!onScreen)
        return;
    // Four columns and two rows: frame 2 of row 1 covers u 0.5 to 0.75 and v 0.5 to 1.
    const float u = static_cast<float>(frame) * 0.25f;
    const float v = static_cast<float>(row) * 0.5f;
    Queue(game, c_layerProps, pTexture, DrawPosition(game, position), Colour::White, 64.0f, 32.0f, u, u + 0.25f, v,
          v + 0.5f);
}

void Leaf::SetUpGroupLeaf(Actor* actor, float dx, float dy, bool playsSound)
{
    // The type is checked before the cast, so a null or an actor of another kind is ignored. The
    // leaf's position is not touched.
    if (actor == nullptr || actor->type != c_actorType)
        return;
    Leaf* leaf = static_cast<Leaf*>(actor);
    leaf->drawOffset = _Vector2<float>(dx, dy);
    leaf->playsSound = playsSound;
}
