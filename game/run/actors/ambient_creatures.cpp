/*
 * Moves and draws four kinds of background creature. Update adds the level's scroll to the actor's
 * x and sorts the result into a band: right of the screen the creature holds its place, inside it
 * moves, past the left edge it sets kill. That test also sets onScreen, which Draw reads, so what
 * is drawn follows the latest Update. Each class shares one static texture among its instances;
 * with none loaded, Draw returns while Update still runs.
 */
#include "game/run/actors/ambient_creatures.h"

#include "engine/core/file.h"
#include "engine/render/texture.h"
#include "game/core/game_context.h"
#include "game/core/game_utilities.h"
#include "game/run/actors/player_support.h"
#include "game/run/actors/record_fields.h"
#include "game/run/actors/scenery_support.h"
#include "game/run/level_chunk.h"

#include <cmath>
#include <cstring>

Plinth::SmartPtr<Plinth::Texture2D> Bat::pTexture;
Plinth::SmartPtr<Plinth::Texture2D> Bird::pTexture;
Plinth::SmartPtr<Plinth::Texture2D> Butterfly::pTexture;
Plinth::SmartPtr<Plinth::Texture2D> ClimbingYeti::pTexture;

namespace
{
using namespace Scenery;
using Vec = _Vector2<float>;

constexpr float c_degrees = 3.14159265358979323846f / 180.0f;

// Sprite-batch layers: fliers far behind everything, the yeti with the heads and bricks, the
// butterflies in front of the ground.
constexpr int c_layerFliers = 0;
constexpr int c_layerYeti = 4;
constexpr int c_layerButterflies = 7;

using RecordFields::PutFloat;

float SinDegrees(float degrees)
{
    return std::sin(degrees * c_degrees);
}

// The band test every creature makes first: set onScreen, and kill once past the left edge.
Band TakeBand(GameContext& game, Actor& actor)
{
    // World x plus the scroll offset is screen x: 1000 with an offset of -900 is judged at 100.
    const Band band = BandOf(actor.position.x + ScrollOffset(game));
    actor.onScreen = band == Band::Inside;
    if (band == Band::Left)
        actor.kill = true;
    return band;
}
} // namespace

// ---- Bat and bird ----

void FlappingCreature::Init(ActorTemplate*)
{
    frame = 0;
    frameTimer = 0.0f;
    velocity.x = 3.5f + Unit();
    // Climbing slowly 51 times in 100, sinking otherwise.
    velocity.y = Percent() >= 51 ? -0.15f : 0.35f;
}

void FlappingCreature::Update(GameContext& game)
{
    // Right of the band it waits where the level put it until the screen reaches it.
    if (TakeBand(game, *this) != Band::Inside)
        return;
    // The timer starts at 0, so the first step inside the band already moves on to frame 1.
    // Setting it back to 50 drops the overshoot: with 16 ms steps it runs 34, 18, 2, -14, a new
    // frame every fourth step.
    frameTimer -= PlayerSupport::Step(game) * 1000.0f;
    if (frameTimer < 0.0f)
    {
        frameTimer = c_frameTime;
        frame = (frame + 1) & 7;
    }
    position = Vec(position.x + velocity.x, position.y + velocity.y);
}

void FlappingCreature::Draw(GameContext& game)
{
    const Plinth::SmartPtr<Plinth::Texture2D>& texture = Texture();
    if (!texture || !onScreen)
        return;
    const float u = static_cast<float>(frame) * 0.125f;
    // The negative width mirrors the bat; the texture span is the same for both, frame 3 taking u
    // 0.375 to 0.5.
    Queue(game, c_layerFliers, texture, DrawPosition(game, position), Colour::White, m_mirrored ? -16.0f : 16.0f,
          16.0f, u, u + 0.125f, 0.0f, 1.0f);
}

void Bat::LoadContent()
{
    pTexture = LoadTexture2D("textures/effect_backgroundbat.tex");
}

void Bat::UnloadContent()
{
    pTexture = Plinth::SmartPtr<Plinth::Texture2D>();
}

void Bird::LoadContent()
{
    pTexture = LoadTexture2D("textures/effect_whitebird.tex");
}

void Bird::UnloadContent()
{
    pTexture = Plinth::SmartPtr<Plinth::Texture2D>();
}

// ---- Butterfly ----

void Butterfly::LoadContent()
{
    pTexture = LoadTexture2D("textures/effect_butterfly.tex");
}

void Butterfly::UnloadContent()
{
    pTexture = Plinth::SmartPtr<Plinth::Texture2D>();
}

void Butterfly::Init(ActorTemplate*)
{
    steps = 0;
    changeEvery = 16;
    frame = 0;
    frameTimer = 0.0f;
    speed = 48.0f + 32.0f * Unit();
    headingX = static_cast<float>(DrawMod(360));
    headingY = static_cast<float>(DrawMod(360));
    wobbleX = static_cast<float>(DrawMod(45));
    wobbleY = static_cast<float>(DrawMod(45));
    phaseX = static_cast<float>(DrawMod(128));
    phaseY = static_cast<float>(DrawMod(128));
    static const Colour c_wings[] = {Colour::Green, Colour(0xFF00FFFFu), Colour::Yellow, Colour(0xFFD20020u),
                                     Colour::White};
    // The modulus has to equal the number of tints in the table.
    colour = c_wings[DrawMod(5)];
}

void Butterfly::Update(GameContext& game)
{
    if (TakeBand(game, *this) != Band::Inside)
        return;
    const float dt = PlayerSupport::Step(game);
    frameTimer -= dt * 1000.0f;
    if (frameTimer < 0.0f)
    {
        frameTimer = c_frameTime;
        frame = (frame + 1) & 3;
    }
    // phaseX stays as Init drew it, so headingX turns by a fixed amount per step: phase 30 and
    // wobble 20 add 10 degrees, a full circle in 36 steps. The headings grow without wrapping, as
    // only their sine is used.
    headingX += SinDegrees(phaseX) * wobbleX;
    headingY += SinDegrees(phaseY) * wobbleY;
    ++steps;
    // steps is not reset, so a change falls on the next multiple of the new interval: the first
    // comes at step 16, and if 100 is drawn there, the next comes at step 100, not 116.
    if (changeEvery > 0 && steps % changeEvery == 0)
    {
        phaseY += static_cast<float>(10 + DrawMod(20));
        changeEvery = 60 + DrawMod(120);
    }
    // The sine is lifted by 1, so the butterfly never turns back.
    position.x += (SinDegrees(headingX) + 1.0f) * speed * dt;
    position.y += SinDegrees(headingY) * speed * dt;
}

void Butterfly::Draw(GameContext& game)
{
    if (!pTexture || !onScreen)
        return;
    const float u = static_cast<float>(frame) * 0.25f;
    Queue(game, c_layerButterflies, pTexture, DrawPosition(game, position), colour, 8.0f, 8.0f, u, u + 0.25f, 0.0f,
          1.0f);
}

// ---- Climbing yeti ----

void ClimbingYeti::LoadContent()
{
    pTexture = LoadTexture2D("textures/climbingyeti.tex");
}

void ClimbingYeti::UnloadContent()
{
    pTexture = Plinth::SmartPtr<Plinth::Texture2D>();
}

void ClimbingYeti::Init(ActorTemplate* actorTemplate)
{
    // The cast checks nothing: context must be null or point to a LevelChunk.
    const auto* on = actorTemplate != nullptr ? static_cast<const LevelChunk*>(actorTemplate->context) : nullptr;
    if (on != nullptr)
        targetY = on->GetHeight() + c_targetAboveChunk;
    climbSpeed = 16.0f + 16.0f * Unit();
    climbing = true;
}

void ClimbingYeti::Update(GameContext& game)
{
    const float dt = PlayerSupport::Step(game);
    // Judged before the move, so the step that reaches the target still climbs in full and may end
    // a little above it; climbing turns false on the update after.
    const bool below = position.y < targetY;
    climbing = below;
    onScreen = false;
    const Band band = BandOf(position.x + ScrollOffset(game));
    if (band == Band::Inside)
    {
        onScreen = true;
        if (below)
            position.y += climbSpeed * dt;
    }
    // Once the target is reached the last frame stays.
    if (below)
    {
        // The frames advance outside the band too; only the climb waits for the screen. This timer
        // counts up, unlike the fliers'.
        frameTimer += dt * 1000.0f;
        if (frameTimer >= c_frameTime)
        {
            frame = static_cast<uint8_t>((frame + 1) % c_frameCount);
            frameTimer = 0.0f;
        }
    }
    if (band == Band::Left)
        kill = true;
}

void ClimbingYeti::Draw(GameContext& game)
{
    if (!pTexture || !onScreen)
        return;
    // Six 80-pixel frames across a 512 x 128 sheet.
    const float u = static_cast<float>(frame) * 0.15625f;
    // One frame is 80 / 512 = 0.15625 wide and 80 / 128 = 0.625 high; the last, frame 5, ends at u
    // 0.9375.
    Queue(game, c_layerYeti, pTexture, DrawPosition(game, position), Colour::White, 40.0f, 40.0f, u, u + 0.15625f, 0.0f,
          0.625f);
}

bool ClimbingYeti::SaveState(Plinth::File* file)
{
    if (file == nullptr)
        return false;
    uint8_t record[c_recordSize] = {};
    record[0] = climbing ? 1 : 0;
    record[1] = visible ? 1 : 0;
    record[2] = onScreen ? 1 : 0;
    record[3] = frame;
    const float floats[4] = {climbSpeed, targetY, position.x, position.y};
    // The floats follow the four single bytes, at offsets 4, 8, 12 and 16, which fills the 20
    // bytes exactly.
    for (int i = 0; i < 4; ++i)
        PutFloat(record + 4 + 4 * i, floats[i]);
    return file->Write(record, c_recordSize);
}

bool ClimbingYeti::LoadState(Plinth::File* file)
{
    if (file == nullptr)
        return false;
    uint8_t record[c_recordSize] = {};
    // Reading moves the file past the record, so that whatever was saved after it is found in its
    // place.
    return file->Read(record, c_recordSize);
}
