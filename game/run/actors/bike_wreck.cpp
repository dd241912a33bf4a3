/*
 * Runs a wrecked bike through two stages: it tumbles and bounces along the ground until it bursts,
 * then its pieces fly off trailing smoke, strike monsters and fade out. Init begins the first
 * stage, or goes straight to the second when the template's flags ask for it. SetupExplosion makes
 * the change during play, and `exploded` picks the stage in both Update and Draw. After the burst
 * `position` stays put and each piece moves by its own offset from it. Held emitter pointers can
 * outlive their emitters, so they are checked with ParticleManager::IsValid before use.
 */
#include "game/run/actors/bike_wreck.h"

#include "engine/core/file.h"
#include "engine/render/texture.h"
#include "game/core/game_context.h"
#include "game/core/game_rect.h"
#include "game/core/game_utilities.h"
#include "game/core/logical_window.h"
#include "game/core/settings.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/particle_system.h"
#include "game/run/actors/particle_templates.h"
#include "game/run/actors/pickup_support.h"
#include "game/run/actors/player.h"
#include "game/run/level.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Shared by every wreck. The bike picture holds four frames side by side and the explosion eight,
// which is why the code divides their widths by 4 and 8.
Plinth::SmartPtr<Plinth::Texture2D> BikeFrags::pBike;
Plinth::SmartPtr<Plinth::Texture2D> BikeFrags::pExplosion;
Plinth::SmartPtr<Plinth::Texture2D> BikeFrags::pTrailEffect;
// Index i here goes with index i of c_fragmentPaths and of `fragments`.
Plinth::SmartPtr<Plinth::Texture2D> BikeFrags::pFrag[BikeFrags::c_fragmentCount];
// The five pictures of the wreck, the two small pieces twice.
const char* const BikeFrags::c_fragmentPaths[BikeFrags::c_fragmentCount] = {
    "textures/effect_mbikegibback.tex",   "textures/effect_mbikegibmotor.tex",  "textures/effect_mbikemgibwheel.tex",
    "textures/effect_mbikemgibthing1.tex", "textures/effect_mbikemgibthing2.tex", "textures/effect_mbikemgibthing1.tex",
    "textures/effect_mbikemgibthing2.tex",
};

namespace
{
// Radians in one degree: 90 * c_degrees is about 1.571.
constexpr float c_degrees = 3.14159265358979323846f / 180.0f;
constexpr int c_soundBikeJump = 85;
constexpr int c_soundBikeExplode = 86;
constexpr int c_layerBike = 5;
constexpr int c_layerBurst = 8;
const Colour c_white(0xFFFFFFFFu);

float TextureWidth(const Plinth::SmartPtr<Plinth::Texture2D>& texture)
{
    return TextureWidthInUnits(texture);
}

float TextureHeight(const Plinth::SmartPtr<Plinth::Texture2D>& texture)
{
    return TextureHeightInUnits(texture);
}
} // namespace

BikeFrags::BikeFrags() : Actor(c_actorType) {}

// Smoke emitters would go on puffing without their piece, so they are ended here too; after
// Destroy this finds no trail left and does nothing.
BikeFrags::~BikeFrags()
{
    StopTrails();
}

void BikeFrags::LoadContent()
{
    pBike = LoadTexture2D("textures/effect_bike.tex");
    pExplosion = LoadTexture2D("textures/effect_genericexplosion.tex");
    pTrailEffect = LoadTexture2D("textures/effect_rocketsmoke.tex");
    for (int i = 0; i < c_fragmentCount; ++i)
        pFrag[i] = LoadTexture2D(c_fragmentPaths[i]);
}

void BikeFrags::UnloadContent()
{
    pBike = pExplosion = pTrailEffect = Plinth::SmartPtr<Plinth::Texture2D>();
    for (auto& frag : pFrag)
        frag = Plinth::SmartPtr<Plinth::Texture2D>();
}

// Resets every field before reading the template, so a null template leaves a plain rolling bike
// with no vertical speed and no sparks. The template's general fields carry packed values: the
// speed in `index`, the spark emitter in `context`, the flags in `value` and the game in
// `context2`.
void BikeFrags::Init(ActorTemplate* actorTemplate)
{
    onScreen = true;
    explosionShowing = exploded = flashDone = false;
    alpha = 255;
    fadeTimer = c_fadeTime;
    explosionFrameTimer = c_explosionFrameTime;
    explosionFrame = 0;
    bikeFrameTimer = 0.0f;
    bikeFrame = 0;
    rotation = 0.0f;
    spin = 3.0f;
    verticalSpeed = 0.0f;
    sparks = nullptr;
    jumpSound = nullptr;
    for (Fragment& piece : fragments)
        piece = Fragment();
    if (actorTemplate == nullptr)
        return;
    // `index` holds the bits of a float, not a number to convert: 0x40400000 means a speed of 3.0.
    // Copying the bytes needs both types to be the same size, and a NaN or infinity is replaced by
    // 0 so that it cannot spread into the position.
    static_assert(sizeof(float) == sizeof(actorTemplate->index));
    std::memcpy(&verticalSpeed, &actorTemplate->index, sizeof(float));
    if (!std::isfinite(verticalSpeed))
        verticalSpeed = 0.0f;
    sparks = static_cast<ParticleEmitter*>(actorTemplate->context);
    // The low byte asks for the detonated burst and the next byte for the steep one, so 0x0100 is
    // steep only and 0x0101 is both. With neither set the bike rolls.
    const uint32_t flags = static_cast<uint32_t>(actorTemplate->value);
    const bool detonated = (flags & 0xFFu) != 0;
    const bool steep = (flags & 0xFF00u) != 0;
    if (detonated || steep)
        SetupExplosion(detonated, steep, static_cast<GameContext*>(actorTemplate->context2));
}

// Turns the bike into flying pieces: starts the explosion frames, shake and sound, then gives each
// piece a random throw. Without a game it changes nothing and the bike stays whole.
void BikeFrags::SetupExplosion(bool detonated, bool steep, GameContext* game)
{
    if (game == nullptr)
        return;
    exploded = explosionShowing = true;
    explosionFrameTimer = c_explosionFrameTime;
    explosionFrame = 0;
    fadeTimer = c_fadeTime;
    if (Level* level = PickupSupport::LevelOf(*game))
        level->StartShake(480.0f);
    // UpdateRolling reads this flag: while it is set, a rolling bike bursts at its first touch of
    // the ground, however shallow.
    PickupRunRecord::current.explosion = true;
    Player::ReleaseEffect(*game, jumpSound, c_soundBikeJump);
    jumpSound = nullptr;
    PickupSupport::PlayEffect(*game, c_soundBikeExplode);

    // The rolls below are units a second; multiplying by the step length makes the velocities
    // units a step, which UpdateFragments adds without a further dt.
    const float dt = game->m_fixedStep;
    for (Fragment& piece : fragments)
    {
        // 45 to 134 degrees. The sine stays positive over that range, so every piece flies toward
        // larger x, while the cosine turns negative past 90 and sends some pieces downward.
        const float angle = static_cast<float>(PickupSupport::Random31() % 90 + 45) * c_degrees;
        const float horizontal = static_cast<float>(PickupSupport::Random31() % 450 + 100) * dt;
        const float vertical = static_cast<float>(PickupSupport::Random31() % 500 + 300) * dt;
        // A detonated burst keeps the pieces close, any other throws them twelve times as far
        // sideways. With a step of 1/60 s, a roll of 300 at 90 degrees gives 5 units a step, then
        // 1.25 or 15.
        piece.velocityX = std::sin(angle) * horizontal * (detonated ? 0.25f : 3.0f);
        piece.velocityY = std::cos(angle) * vertical * (steep ? 3.0f : 1.0f);
        // A steep burst lets no piece start downward.
        if (steep)
            piece.velocityY = std::fabs(piece.velocityY);
        piece.rotation = PickupSupport::RandomReal();
        piece.offsetX = piece.offsetY = 0.0f;
        piece.damping = 0.98f;
        piece.spin = static_cast<float>(PickupSupport::Random31() % 15 + 5);
        // Rolls 0 to 74 of 100 turn the spin negative, so three pieces in four spin that way.
        if (PickupSupport::Random31() % 100 <= 74)
            piece.spin = -piece.spin;
    }
    // The sparks belong to the whole bike: their emitter is run out, and the pointer is dropped so
    // that UpdateRolling no longer moves it.
    if (sparks != nullptr && ParticleManager::IsValid(sparks))
        sparks->remaining = 0.0f;
    sparks = nullptr;
}

void BikeFrags::Update(GameContext& game)
{
    const float dt = game.m_fixedStep;
    if (explosionShowing)
    {
        explosionFrameTimer -= dt * 1000.0f;
        if (explosionFrameTimer < 0.0f)
        {
            // Frames 0 to 7 each last one period; when the last one's time is up the explosion is
            // hidden, while the pieces carry on.
            explosionFrameTimer = c_explosionFrameTime;
            if (explosionFrame >= 7)
                explosionShowing = false;
            else
                ++explosionFrame;
        }
    }
    bikeFrameTimer -= dt * 1000.0f;
    if (bikeFrameTimer < 0.0f)
    {
        bikeFrameTimer = c_bikeFrameTime;
        // Cycles 1, 2, 3, 1. Frame 0 shows only until the first update, since Init leaves the
        // timer at 0 and the first step takes it below.
        bikeFrame = bikeFrame % 3 + 1;
    }
    // The stage is chosen once a step, so a bike that bursts inside UpdateRolling has its pieces
    // move from the next step on.
    if (exploded)
        UpdateFragments(game, dt);
    else
        UpdateRolling(game, dt);
}

// Moves each piece by one step with gravity, bounce and damping, keeps its smoke on it, and tests
// for monsters until the fade begins.
void BikeFrags::UpdateFragments(GameContext& game, float dt)
{
    // The flash waits for the first update after the burst; `flashDone` is saved, so a restored
    // wreck does not flash again.
    if (!flashDone)
    {
        if (Level* level = PickupSupport::LevelOf(game))
            level->StartScreenFlash(Colour(0xFFFFFFC1u), 320.0f);
        flashDone = true;
    }
    for (Fragment& piece : fragments)
    {
        piece.offsetX += piece.velocityX;
        piece.velocityY -= 8.0f * dt;
        piece.offsetY += piece.velocityY;
        const PickupSupport::Vec at(position.x + piece.offsetX, position.y + piece.offsetY);
        // Only a falling piece bounces. One already rising may still overlap the ground, and
        // turning it round again would drive it back in.
        if (piece.velocityY < 0.0f && CollidingWithGround(game, at.x, at.y))
        {
            piece.velocityY = -piece.velocityY;
            piece.spin = -std::fabs(piece.spin);
        }
        piece.velocityX *= piece.damping;
        piece.velocityY *= piece.damping;
        piece.rotation += piece.spin;
        if (piece.trail != nullptr && !ParticleManager::IsValid(piece.trail))
            piece.trail = nullptr;
        // A piece without a live emitter gets a new one, which also gives pieces their smoke back
        // after a load, as trails are not in the record. If the manager did not keep the emitter,
        // the pointer stays null and the next step tries again.
        if (piece.trail == nullptr)
        {
            ParticleEmitter* trail = ParticleTemplates_Create(pTrailEffect, PARTICLE_TRAIL, at);
            if (trail != nullptr)
            {
                ParticleManager::Add(trail);
                piece.trail = ParticleManager::IsValid(trail) ? trail : nullptr;
            }
        }
        else
        {
            piece.trail->position = at;
        }
    }
    fadeTimer -= dt * 1000.0f;
    if (fadeTimer < 0.0f)
    {
        // Once the timer is below zero it stays there, so every step takes 17 off: 255 reaches 17
        // after 14 steps and 0 on the 15th. Values under 18 go straight to 0 so that the unsigned
        // byte cannot wrap.
        alpha = alpha < 18 ? 0 : static_cast<uint8_t>(alpha - 17);
        if (alpha == 0)
        {
            // The smoke ends with the pieces rather than puffing on where they faded.
            StopTrails();
            kill = true;
        }
        // Fading pieces no longer strike monsters.
        return;
    }
    CollideWithMonsters(game);
}

// Moves the whole bike by one step: the left edge first, then the ground, then the motion, and
// last the sparks, which follow the new position.
void BikeFrags::UpdateRolling(GameContext& game, float dt)
{
    const float scroll = PickupSupport::ScrollOffset(game);
    const float width = TextureWidth(pBike);
    const float height = TextureHeight(pBike);
    const float halfWidth = g_logicalWindowSize.width * 0.5f;
    // A frame is a quarter of the texture wide, so width / 8 is half a frame: the test is whether
    // the bike's right side has passed the left edge of the window. Returning here also keeps the
    // jump sound from being started again after the burst.
    if (position.x + scroll + width / 8.0f <= -halfWidth)
    {
        // It bursts at the edge, where the player can still see it.
        position.x = -halfWidth - scroll - width / 8.0f;
        SetupExplosion(false, false, &game);
        return;
    }
    // Starts the sound when it is not playing, so it repeats for as long as the bike rolls.
    if (!Player::IsEffectValid(game, jumpSound, c_soundBikeJump))
        jumpSound = PickupSupport::PlayEffect(game, c_soundBikeJump);

    bool grounded = false;
    int touchedTop = 0;
    if (CollidingBikeWithGround(game, touchedTop))
    {
        // How far the bottom of the collision box lies below the touched top, in screen units that
        // grow downward. With height 64, box top 200 and touched top 250 it is 64 + 200 - 250 =
        // 14, and the bike is lifted by 14. The box top must be worked out as in
        // CollidingBikeWithGround.
        const int m = TruncateToInt(height) + TruncateToInt(g_logicalWindowSize.height * 0.5f - (position.y - height / 2.0f)) -
                      touchedTop;
        // Half a height or more is too deep to lift the bike out of, so it bursts.
        if (static_cast<float>(std::abs(m)) >= height / 2.0f || PickupRunRecord::current.explosion)
        {
            SetupExplosion(false, false, &game);
        }
        else
        {
            grounded = true;
            position.y += static_cast<float>(m);
            if (verticalSpeed < 0.0f)
            {
                // Each landing returns half the speed, -4 becoming 2, and makes the spin 1.4 times
                // stronger and negative: 3, then -4.2, then -5.88.
                verticalSpeed *= -0.5f;
                spin = -1.4f * std::fabs(spin);
            }
        }
    }
    else
    {
        // Spin and gravity act only in the air; `verticalSpeed` is in units a step, so only the
        // gravity is scaled by dt.
        rotation += spin;
        verticalSpeed -= Settings::JUMP_GRAVITY * dt;
    }
    // Two units a step less than the level's speed, so the bike drops back toward the left edge,
    // where it bursts.
    position.x += PickupSupport::LevelSpeed(game) * dt - 2.0f;
    position.y += verticalSpeed;

    if (sparks != nullptr && !ParticleManager::IsValid(sparks))
        sparks = nullptr;
    if (sparks != nullptr)
    {
        sparks->position = PickupSupport::Vec(position.x + scroll, position.y - 16.0f);
        // On the ground the emitter's clock is held, so it emits only in the air.
        if (grounded && sparks->emitPerSecond >= 1)
            sparks->emitTimer = 1000.0f / static_cast<float>(sparks->emitPerSecond);
    }
}

// Tests a 16 by 16 box centred on a level point. The level wants window coordinates, so x gains
// the scroll and half the window, and y is turned over to grow downward.
bool BikeFrags::CollidingWithGround(GameContext& game, float x, float y)
{
    Level* level = PickupSupport::LevelOf(game);
    if (level == nullptr)
        return false;
    const int left = TruncateToInt(x - 8.0f) + PickupSupport::HalfWidth() + TruncateToInt(PickupSupport::ScrollOffset(game));
    const int top = TruncateToInt(8.0f - y) + PickupSupport::HalfHeight();
    GameRect box(top, left, top + 16, left + 16);
    return level->CollidedWithChunk(game, box, nullptr, nullptr);
}

// Tests a box one frame wide and a full texture high. `touchedTop` is written only on a hit, so
// the caller may read it only when this returns true.
bool BikeFrags::CollidingBikeWithGround(GameContext& game, int& touchedTop)
{
    Level* level = PickupSupport::LevelOf(game);
    if (level == nullptr)
        return false;
    const float width = TextureWidth(pBike);
    const float height = TextureHeight(pBike);
    const int top = TruncateToInt(g_logicalWindowSize.height * 0.5f - (position.y - height / 2.0f));
    const int left = TruncateToInt(position.x - width / 8.0f) + PickupSupport::HalfWidth() + TruncateToInt(PickupSupport::ScrollOffset(game));
    GameRect box(top, left, top + TruncateToInt(height), left + TruncateToInt(width / 4.0f));
    GameRect touched;
    if (!level->CollidedWithChunk(game, box, &touched, this))
        return false;
    touchedTop = touched.top;
    return true;
}

// Offers each piece's box, in window coordinates and the size of its picture, to the actor
// manager. The loop stops as soon as `kill` is set, so a wreck marked for removal strikes nothing
// more.
void BikeFrags::CollideWithMonsters(GameContext& game)
{
    const float scroll = PickupSupport::ScrollOffset(game);
    const float halfWidth = g_logicalWindowSize.width * 0.5f;
    const float halfHeight = g_logicalWindowSize.height * 0.5f;
    for (int i = 0; i < c_fragmentCount && !kill; ++i)
    {
        const Fragment& piece = fragments[i];
        const float width = TextureWidth(pFrag[i]);
        const float height = TextureHeight(pFrag[i]);
        const int left = TruncateToInt(halfWidth + position.x + piece.offsetX + scroll - width / 2.0f);
        const int top = TruncateToInt(halfHeight - (position.y + piece.offsetY) - height / 2.0f);
        GameRect box(top, left, top + TruncateToInt(height), left + TruncateToInt(width));
        ActorManager::CollidingWith(game, this, &box);
    }
}

// Runs the emitters out rather than deleting them, and clears the pointers, so calling it again is
// harmless.
void BikeFrags::StopTrails()
{
    for (Fragment& piece : fragments)
    {
        if (piece.trail != nullptr && ParticleManager::IsValid(piece.trail))
            piece.trail->remaining = 0.0f;
        piece.trail = nullptr;
    }
}

void BikeFrags::Destroy()
{
    StopTrails();
}

// Draws either the pieces or the whole bike, never both; the explosion frames are added on their
// own flag, before the pieces.
void BikeFrags::Draw(GameContext& game)
{
    if (!onScreen)
        return;
    const PickupSupport::Vec offsets = PickupSupport::DrawOffsets(game);
    const PickupSupport::Vec at(position.x + offsets.x, position.y + offsets.y);
    if (explosionShowing && pExplosion)
    {
        // Each frame is an eighth of the texture: frame 3 spans 0.375 to 0.5. The clamp keeps the
        // span inside the picture.
        const float u0 = static_cast<float>(std::clamp(explosionFrame, 0, 7)) / 8.0f;
        PickupSupport::AddQuad(game, c_layerBurst, pExplosion, at, 64.0f, 64.0f, u0, u0 + 0.125f, 0.0f, 1.0f, 0.0f, c_white);
    }
    if (exploded)
    {
        // Opacity goes in the top byte over white, so 238 gives 0xEEFFFFFF and only the
        // transparency changes.
        const Colour tint((static_cast<uint32_t>(alpha) << 24) | 0x00FFFFFFu);
        for (int i = 0; i < c_fragmentCount; ++i)
        {
            const Fragment& piece = fragments[i];
            PickupSupport::AddQuad(game, c_layerBurst, pFrag[i], PickupSupport::Vec(at.x + piece.offsetX, at.y + piece.offsetY),
                    TextureWidth(pFrag[i]), TextureHeight(pFrag[i]), 0.0f, 1.0f, 0.0f, 1.0f, piece.rotation, tint);
        }
        return;
    }
    if (!pBike)
        return;
    const float u0 = static_cast<float>(std::clamp(bikeFrame, 0, 3)) / 4.0f;
    PickupSupport::AddQuad(game, c_layerBike, pBike, PickupSupport::Vec(at.x, at.y - 12.0f), TextureWidth(pBike) / 4.0f, TextureHeight(pBike), u0,
            u0 + 0.25f, 0.0f, 1.0f, rotation, c_white);
}

// Lays the state out at fixed offsets that LoadState must match. The opacity, the emitters and the
// sound handle are not part of it.
void BikeFrags::WriteRecord(uint8_t (&record)[c_recordSize]) const
{
    // Some bytes between the fields are never written, such as 14 and 15; clearing first keeps
    // stray stack contents out of the file.
    std::memset(record, 0, sizeof(record));
    PickupSupport::PutFloat(record + 0, position.x);
    PickupSupport::PutFloat(record + 4, position.y);
    PickupSupport::PutFloat(record + 8, fadeTimer);
    record[12] = explosionShowing ? 1 : 0;
    record[13] = exploded ? 1 : 0;
    PickupSupport::PutFloat(record + 16, explosionFrameTimer);
    PickupSupport::PutInt(record + 20, explosionFrame);
    record[29] = flashDone ? 1 : 0;
    PickupSupport::PutFloat(record + 32, bikeFrameTimer);
    PickupSupport::PutInt(record + 36, bikeFrame);
    PickupSupport::PutFloat(record + 40, rotation);
    PickupSupport::PutFloat(record + 44, verticalSpeed);
    PickupSupport::PutFloat(record + 48, spin);
    for (int i = 0; i < c_fragmentCount; ++i)
    {
        uint8_t* at = record + c_fragmentRecordOffset + static_cast<size_t>(i) * c_fragmentRecordSize;
        const Fragment& piece = fragments[i];
        // This order is the order on file, four bytes each, and LoadState reads the same seven
        // back at offsets 0 to 24.
        const float fields[7] = {piece.offsetX,   piece.offsetY,   piece.rotation, piece.velocityX,
                                 piece.velocityY, piece.damping, piece.spin};
        for (int f = 0; f < 7; ++f)
            PickupSupport::PutFloat(at + 4 * f, fields[f]);
    }
}

bool BikeFrags::SaveState(Plinth::File* file)
{
    if (file == nullptr)
        return false;
    uint8_t record[c_recordSize];
    WriteRecord(record);
    return file->Write(record, static_cast<unsigned>(c_recordSize));
}

// Reads the whole record before touching any member, so a failed read leaves the wreck as it was.
bool BikeFrags::LoadState(Plinth::File* file)
{
    if (file == nullptr)
        return false;
    uint8_t record[c_recordSize] = {};
    if (!file->Read(record, static_cast<unsigned>(c_recordSize)))
        return false;
    position = PickupSupport::Vec(PickupSupport::GetFloat(record + 0), PickupSupport::GetFloat(record + 4));
    fadeTimer = PickupSupport::GetFloat(record + 8);
    explosionShowing = record[12] != 0;
    exploded = record[13] != 0;
    explosionFrameTimer = PickupSupport::GetFloat(record + 16);
    // Frame numbers from the file are held to the frames the pictures have: 0 to 7 here, 0 to 3
    // for the bike.
    explosionFrame = std::clamp(PickupSupport::GetInt(record + 20), 0, 7);
    flashDone = record[29] != 0;
    bikeFrameTimer = PickupSupport::GetFloat(record + 32);
    bikeFrame = std::clamp(PickupSupport::GetInt(record + 36), 0, 3);
    rotation = PickupSupport::GetFloat(record + 40);
    verticalSpeed = PickupSupport::GetFloat(record + 44);
    spin = PickupSupport::GetFloat(record + 48);
    for (int i = 0; i < c_fragmentCount; ++i)
    {
        const uint8_t* at = record + c_fragmentRecordOffset + static_cast<size_t>(i) * c_fragmentRecordSize;
        Fragment& piece = fragments[i];
        piece.offsetX = PickupSupport::GetFloat(at);
        piece.offsetY = PickupSupport::GetFloat(at + 4);
        piece.rotation = PickupSupport::GetFloat(at + 8);
        piece.velocityX = PickupSupport::GetFloat(at + 12);
        piece.velocityY = PickupSupport::GetFloat(at + 16);
        piece.damping = PickupSupport::GetFloat(at + 20);
        piece.spin = PickupSupport::GetFloat(at + 24);
    }
    return true;
}
