/*
 * Flies the shots of the hero's weapons and draws them in batches. Init copies the weapon record
 * into the shot, and Update then ages it, moves it, tests it against ground, walls and screen
 * edge, and deals damage last. Draw only enters the shot in a row shared by its weapon type;
 * DrawAll later paints the rows and empties them, so the pointers in a row must stay alive between
 * the two calls, which the destructor ensures. Ending a shot only raises kill and detaches it from
 * the hero. SaveState and LoadState must agree on the same byte offsets.
 */
#include "game/run/actors/projectile.h"

#include "engine/core/file.h"
#include "engine/render/display_manager.h"
#include "engine/render/texture.h"
#include "game/core/batch.h"
#include "game/core/game_context.h"
#include "game/core/game_rect.h"
#include "game/core/game_sound.h"
#include "game/core/game_utilities.h"
#include "game/core/logical_window.h"
#include "game/core/mersenne_twister.h"
#include "game/core/settings.h"
#include "game/economy/game_services.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/actor_world.h"
#include "game/run/actors/player.h"
#include "game/run/actors/record_fields.h"
#include "game/run/actors/shot_spread.h"
#include "game/run/actors/weapon.h"
#include "game/run/level.h"
#include "game/run/level_chunk.h"

#include <algorithm>
#include <cmath>
#include <cstring>

Plinth::SmartPtr<Plinth::Texture2D> Projectile::pRicochetGround;
Plinth::SmartPtr<Plinth::Texture2D> Projectile::pRicochetWall;
float Projectile::s_previousSpreadOffset = 0.0f;

namespace
{
constexpr float c_degrees = 3.14159265358979323846f / 180.0f;
constexpr int c_ricochetFirst = 60; // "Ricochet_01" to "Ricochet_04"
constexpr int c_ricochetLast = 63;
// The batch layer the shots are queued in; the level flushes it right after asking for them.
constexpr int c_drawLayer = 9;
const Colour c_projectileWhite(0xFFFFFFFFu);
const Colour c_dimmed(0xFFC0C0C0u);

// The draw rows, one per weapon type, filled by Draw and emptied by DrawAll.
Projectile* s_batch[Projectile::c_batchRows][Projectile::c_batchRowCapacity];
// Only the first s_batchCount[row] entries of a row are live; pointers beyond that are leftovers
// and must not be followed.
int s_batchCount[Projectile::c_batchRows];

using Vec = _Vector2<float>;

using ActorWorld::Direction;
using ActorWorld::HalfHeight;
using ActorWorld::HalfWidth;
using ActorWorld::LevelOf;
using ActorWorld::Plus;
using ActorWorld::Recoil;
using ActorWorld::ScrollOffset;

// Can be null, so callers test the result before using it.
Player* Hero()
{
    return Player::GetCurrent();
}

// A frame index from a time fraction, held where an int can take it.
int32_t FrameOf(float value)
{
    // Written as a negated comparison so that NaN also gives frame 0.
    if (!(value > 0.0f))
        return 0;
    // 2147483520 is the largest float below 2^31; converting anything bigger to int is undefined,
    // so it is capped here instead.
    return value >= 2147483520.0f ? INT32_MAX : static_cast<int32_t>(value);
}

// Queues one alpha-blended quad over the full texture height, or nothing when the batch or texture
// is absent. Passing uFrom greater than uTo mirrors the image horizontally.
void AddQuad(GameContext& game, const Plinth::SmartPtr<Plinth::Texture2D>& texture, const _Vector2<float>& at, Colour colour,
             float width, float height, float uFrom, float uTo, float rotation)
{
    Batch* batch = game.GetBatch();
    if (batch == nullptr || !texture)
        return;
    batch->Add(c_drawLayer, texture, at, colour, width, height, uFrom, uTo, 0.0f, 1.0f, rotation,
               Plinth::DisplayManager::BLEND_SRC_ALPHA, Plinth::DisplayManager::BLEND_INV_SRC_ALPHA);
}

using RecordFields::GetFloat;
using RecordFields::GetWord;
using RecordFields::PutFloat;
using RecordFields::PutInt;

} // namespace

Projectile::Projectile() : AttackBase(c_actorType) {}

Projectile::~Projectile()
{
    // A projectile deleted between its Draw and the frame's DrawAll must not be drawn from a
    // stale row entry.
    if (kind < 0 || kind >= c_batchRows)
        return;
    int& count = s_batchCount[kind];
    for (int i = 0; i < count; ++i)
    {
        if (s_batch[kind][i] == this)
        {
            // Closes the gap and keeps the order: with 5 entries and a match at index 1, the 3
            // pointers behind it move down. A row holds at most 63 entries in 64 slots, so i + 1
            // stays inside the array even for the last one.
            std::memmove(&s_batch[kind][i], &s_batch[kind][i + 1], sizeof(Projectile*) * (count - i - 1));
            --count;
            // Looks at the same slot again, since the entry that moved into it could be this shot
            // too if Draw ran twice before DrawAll.
            --i;
        }
    }
}

void Projectile::LoadContent()
{
    std::memset(s_batch, 0, sizeof(s_batch));
    std::memset(s_batchCount, 0, sizeof(s_batchCount));
    pRicochetGround = LoadTexture2D("textures/effect_richochet.tex");
    pRicochetWall = LoadTexture2D("textures/effect_wallricochet.tex");
}

void Projectile::UnloadContent()
{
    pRicochetGround = Plinth::SmartPtr<Plinth::Texture2D>();
    pRicochetWall = Plinth::SmartPtr<Plinth::Texture2D>();
}

int Projectile::GetBatchCount(int row)
{
    return row >= 0 && row < c_batchRows ? s_batchCount[row] : 0;
}

void Projectile::Init(ActorTemplate* actorTemplate)
{
    // The context is cast without a check, so the template must carry a WeaponInfo and nothing
    // else.
    const WeaponInfo* weapon = actorTemplate != nullptr ? static_cast<const WeaponInfo*>(actorTemplate->context) : nullptr;
    if (weapon == nullptr)
    {
        // Nothing to fly with: gone at the next removal, and never drawn.
        kill = true;
        flying = false;
        onScreen = false;
        return;
    }

    spawnOffset = _Vector2<float>(weapon->spawnOffsetX, weapon->spawnOffsetY);
    projectileTexture = weapon->projectile;
    effectTexture = weapon->effect;
    effectDisplayLife = weapon->effectDisplayLife;
    life = weapon->life;
    damageDuration = weapon->damageDuration;
    frameCount = weapon->frameCount;
    range = weapon->range;
    kind = weapon->type;
    effectFrameCount = weapon->effectFrameCount;
    // The share of the texture one effect frame covers: 2 frames give 0.5, and a count of 0 treats
    // the whole texture as a single frame.
    effectFrameWidth = effectFrameCount > 0 ? 1.0f / static_cast<float>(effectFrameCount) : 1.0f;
    followsPlayer = weapon->effectFollowsPlayer;
    effectScale = weapon->effectScale;
    effectOffset = _Vector2<float>(weapon->effectOffsetX, weapon->effectOffsetY);
    // Fractions are dropped, not rounded: a width of 12.7 becomes 12.
    collisionWidth = TruncateToInt(weapon->collisionWidth);
    collisionHeight = TruncateToInt(weapon->collisionHeight);
    scaleTime = weapon->projectileScaleTime;
    effectFrame = 0;
    age = 0.0f;
    impactTimer = 0.0f;
    reserved = 0;
    flying = true;
    impactKind = 0;
    impactPosition = _Vector2<float>(0.0f, 0.0f);
    onScreen = true;

    // Between 0.1 and 0.75. The number is drawn even when scaleTime is 0 and the scale goes
    // unused, so skipping it would shift every later draw from the shared generator.
    randomScale = 0.65f * static_cast<float>(MathHelper::mt.genrand_real1()) + 0.1f;

    angle = weapon->initialAngle;
    // The sign of the spread does not matter: 20 and -20 both scatter shots up to 10 degrees
    // either side of the initial angle.
    const float spread = std::fabs(weapon->spreadAngle);
    if (spread != 0.0f)
        angle += ShotSpread::DrawOffset(spread, s_previousSpreadOffset);

    // Taken after the spread is added, so the scattered angle steers the flight. The acceleration
    // has its own angle and is not scattered.
    velocity = Direction(angle, weapon->initialVelocity);
    acceleration = Direction(weapon->additiveAngle, weapon->additiveVelocity);

    // The range check and a muzzle effect that does not follow the hero both measure from here, so
    // a position set after Init would leave them at the wrong place.
    startPosition = position;
    AttackBase::Init(actorTemplate);
}

void Projectile::Destroy()
{
    projectileTexture = Plinth::SmartPtr<Plinth::Texture2D>();
    effectTexture = Plinth::SmartPtr<Plinth::Texture2D>();
}

// Does not delete the shot; the actor manager removes it once kill is up. The hero has to drop its
// pointer now, or it would keep one to a deleted shot.
void Projectile::End()
{
    kill = true;
    flying = false;
    if (Player* hero = Hero())
        hero->ClearProjectile(this);
}

void Projectile::Update(GameContext& game)
{
    if (kill)
        return;
    const float stepMs = game.m_fixedStep * 1000.0f;
    age += stepMs;
    // The effect frame follows from age alone: with 2 frames over 100 ms, age 48 gives 0.96 and
    // frame 0, age 64 gives 1.28 and frame 1.
    effectFrame = effectDisplayLife > 0.0f ? FrameOf(age / effectDisplayLife * static_cast<float>(frameCount)) : 0;

    // A shot stopped by range or a wall lingers until its muzzle effect has run out, while one
    // still flying outlives the effect and ends only by life or the screen edge.
    if ((life > 0.0f && age >= life) || (age >= effectDisplayLife && !flying))
    {
        End();
        return;
    }

    // Acceleration goes in first, so it already counts in this step's move.
    velocity = Plus(velocity, acceleration);
    position = Plus(position, velocity);
    // Overrides the move above and pins the shot to the hero. The range check below then measures
    // how far the hero has gone from the firing point.
    if (followsPlayer)
    {
        if (Player* hero = Hero())
            position = Plus(hero->GetPosition(), spawnOffset);
    }

    if (range > 0.0f && flying)
    {
        const float dx = position.x - startPosition.x;
        const float dy = position.y - startPosition.y;
        if (std::sqrt(dx * dx + dy * dy) >= range)
            flying = false;
    }

    // Counted down before the collision test, so a spark started in this step keeps its full time
    // for the first draw.
    impactTimer = std::max(0.0f, impactTimer - stepMs);

    if (flying)
    {
        GameRect touched;
        const bool touches = HasEntityCollidedWithWall(game, &touched);
        // With SKY_MODE on, ground counts only if its top lies in the upper half of the view;
        // rectangle rows grow downward.
        const bool counts = touches && (Settings::SKY_MODE == 0.0f || static_cast<float>(touched.top) <= HalfHeight());
        if (!counts)
        {
            // In the sky the ground is far below: a shot that has left the screen is done.
            if (Settings::SKY_MODE != 0.0f && !onScreen)
            {
                End();
                return;
            }
        }
        else
        {
            // The bottom row of the wall box, computed the same way as in
            // HasEntityCollidedWithWall; the two must change together.
            const int line = TruncateToInt(HalfHeight() + static_cast<float>(TruncateToInt(9.0f - position.y)) + 22.0f);
            // One step's vertical travel is the tolerance. A shot falling 5.2 a step meets the top
            // if its bottom is within 5.2 rows of it, while a level shot has almost no band and so
            // hits the side.
            const float band = std::fabs(velocity.y);
            const bool onTop = static_cast<float>(line) >= static_cast<float>(touched.top) - band &&
                               static_cast<float>(line) <= static_cast<float>(touched.top) + band;
            // A middle piece has no side to hit, so touching it is always meeting its top.
            const bool flatGround = chunk != nullptr && chunk->GetPieceType() == LevelChunk::PieceMiddle;
            if (onTop || flatGround)
            {
                // Just after a bounce the box may still overlap the ground; without this test the
                // rising shot would be turned back down into it.
                if (velocity.y < 0.0f)
                    Bounce(game, touched);
            }
            else
            {
                flying = false;
                // Converts the screen column of the wall into level coordinates, 32 units before
                // its left edge, so the spark scrolls along with the wall.
                impactPosition = _Vector2<float>(static_cast<float>(touched.left) - 32.0f - HalfWidth() - ScrollOffset(game),
                                                 position.y);
                impactTimer = 128.0f;
                impactKind = 2;
            }
        }
    }

    // The margin lets a shot leave the view completely before it ends: a half width of 240 and no
    // texture give 256. Only x is tested, so flying out over the top does not end a shot here.
    const float textureWidth = projectileTexture ? TextureWidthInUnits(projectileTexture) : 16.0f;
    const float w = static_cast<float>(TruncateToInt(HalfWidth() + textureWidth));
    if (position.x >= -w && position.x <= w)
    {
        onScreen = true;
    }
    else
    {
        onScreen = false;
        End();
        return;
    }

    // Runs after all the stops above, so a shot halted in this very step no longer hurts.
    if (flying)
        UpdateWeaponDamage(game);
}

void Projectile::Bounce(GameContext& game, const GameRect& touched)
{
    // Mirrors the flight on a horizontal surface. The angle has to turn as well because the sprite
    // is rotated by it: 150 becomes 30, and 210 becomes -30, up and to the left.
    velocity.y = -velocity.y;
    angle = 180.0f - angle;
    const float sparkWidth = pRicochetGround ? TextureWidthInUnits(pRicochetGround) : 0.0f;
    // The screen row of the ground is turned back into a world height, 32 units above the surface.
    impactPosition = _Vector2<float>(position.x + (sparkWidth / 4.0f) * 0.25f - ScrollOffset(game),
                                     HalfHeight() - (static_cast<float>(touched.top) - 32.0f));
    impactTimer = 64.0f;
    impactKind = 1;

    GameSound* sound = game.GetGameSound();
    if (sound == nullptr)
        return;
    // One spark, one sound: a bounce cuts off the ricochet this shot started before.
    if (ricochetSound != nullptr)
    {
        const int playing = sound->GetFirstValid(ricochetSound, c_ricochetFirst, c_ricochetLast);
        if (playing != -1)
            sound->Release(ricochetSound, playing);
    }
    ricochetSound = sound->PlayEffectRnd(c_ricochetFirst, c_ricochetLast, 0);
}

bool Projectile::HasEntityCollidedWithWall(GameContext& game, GameRect* out)
{
    Level* level = LevelOf(game);
    if (level == nullptr)
        return false;
    // World x 0 is the middle of the view, and world y is flipped because rows grow downward. The
    // box is 22 rows high whatever collisionHeight says; only its width comes from the weapon.
    const int left = TruncateToInt(HalfWidth() + static_cast<float>(TruncateToInt(position.x - static_cast<float>(collisionWidth / 2))));
    const int top = TruncateToInt(HalfHeight() + static_cast<float>(TruncateToInt(9.0f - position.y)));
    GameRect box(top, left, top + 22, left + collisionWidth);
    return level->CollidedWithChunk(game, box, out, this);
}

GameRect Projectile::GetCollisionRect()
{
    const int left0 = TruncateToInt(HalfWidth() + static_cast<float>(TruncateToInt(position.x - static_cast<float>(collisionWidth / 2))));
    const int top0 = TruncateToInt(HalfHeight() + static_cast<float>(TruncateToInt(static_cast<float>(collisionHeight / 2) - position.y)));
    const int top = Settings::SINGLE_SHOT != 0.0f ? top0 - 32 : top0;
    // Reaches 16 columns further left and 4 rows lower than the plain box: an 8 by 8 shot gets 24
    // by 12. SINGLE_SHOT raises only the top, by 32, making that 44 rows.
    collisionRect.Set(top, left0 - 16, top0 + collisionHeight + 4, left0 + collisionWidth);
    return collisionRect;
}

bool Projectile::IsShotShowing()
{
    return age <= effectDisplayLife;
}

void Projectile::UpdateWeaponDamage(GameContext& game)
{
    if (damageDuration < 0.0f)
        return;
    collisionRect = GetCollisionRect();
    ActorManager::CollidingWith(game, this, &collisionRect);
}

void Projectile::Draw(GameContext&)
{
    if (!onScreen || kind < 0 || kind >= c_batchRows)
        return;
    int& count = s_batchCount[kind];
    // Shots over the limit are simply not drawn this frame; they still move and hurt.
    if (count >= c_batchRowLimit)
        return;
    s_batch[kind][count++] = this;
}

void Projectile::DrawAll(GameContext& game)
{
    for (int row = 0; row < c_batchRows; ++row)
    {
        const int count = s_batchCount[row];
        if (count == 0)
            continue;
        Projectile* const* shots = s_batch[row];
        // The first shot's textures stand for the whole row. Effects, sprites and sparks go in
        // separate passes, so quads sharing a texture are queued together and sparks come last.
        if (shots[0]->effectTexture)
        {
            for (int i = 0; i < count; ++i)
                shots[i]->DrawEffect(game);
        }
        if (shots[0]->projectileTexture)
        {
            for (int i = 0; i < count; ++i)
                shots[i]->DrawSprite(game);
        }
        for (int i = 0; i < count; ++i)
            shots[i]->DrawSpark(game);
        s_batchCount[row] = 0;
    }
}

void Projectile::DrawEffect(GameContext& game) const
{
    // Reads the row's first entry, so this and DrawSprite may only run inside DrawAll, before the
    // count is reset.
    const Plinth::SmartPtr<Plinth::Texture2D>& texture = s_batch[kind][0]->effectTexture;
    if (age > effectDisplayLife || !texture)
        return;
    const Vec at = Plus(Plus(followsPlayer ? position : startPosition, effectOffset), Recoil(game));
    const float frames = effectFrameCount > 0 ? static_cast<float>(effectFrameCount) : 1.0f;
    const float width = TextureWidthInUnits(texture) / frames * effectScale;
    const float height = effectScale * TextureHeightInUnits(texture);
    const float u = static_cast<float>(effectFrame) * effectFrameWidth;
    AddQuad(game, texture, at, c_projectileWhite, width, height, u, u + effectFrameWidth, 0.0f);
}

void Projectile::DrawSprite(GameContext& game) const
{
    const Plinth::SmartPtr<Plinth::Texture2D>& texture = s_batch[kind][0]->projectileTexture;
    if (!flying || !texture)
        return;
    float scale = 1.0f;
    // Grows from nothing, overshoots and settles: the sine part is 0 at the start, about 1.41 at
    // two thirds of scaleTime and 1 from its end on, all times randomScale.
    if (scaleTime > 0.0f)
        scale = std::sin(135.0f * c_degrees * std::min(age / scaleTime, 1.0f)) / 0.70710677f * randomScale;
    const bool tall = Settings::SINGLE_SHOT != 0.0f && game.GetServices().IsEventRun();
    const float width = scale * TextureWidthInUnits(texture);
    const float height = scale * TextureHeightInUnits(texture) * (tall ? 4.0f : 1.0f);
    // Angle 90, flying right, draws the texture unrotated. The dimmed colour stays for the rest of
    // the flight, since impactKind is not cleared after a bounce.
    AddQuad(game, texture, Plus(position, Recoil(game)), impactKind != 0 ? c_dimmed : c_projectileWhite, width, height, 0.0f, 1.0f,
            -(angle - 90.0f));
}

void Projectile::DrawSpark(GameContext& game) const
{
    if (!(impactTimer > 0.0f))
        return;
    const Vec at = Plus(Plus(impactPosition, Vec(ScrollOffset(game), 0.0f)), Recoil(game));
    if (impactKind == 2)
    {
        if (pRicochetWall)
            AddQuad(game, pRicochetWall, at, c_projectileWhite, TextureWidthInUnits(pRicochetWall) / 4.0f,
                    TextureHeightInUnits(pRicochetWall), 0.75f, 1.0f, 0.0f);
        return;
    }
    if (!pRicochetGround)
        return;
    // The second quarter as it bounces, the third as it fades; mirrored for a shot going left.
    const float quarter = impactTimer >= 48.0f ? 0.25f : 0.5f;
    const float width = velocity.x == 0.0f ? 0.0f : TextureWidthInUnits(pRicochetGround) / 4.0f;
    const bool mirrored = velocity.x < 0.0f;
    AddQuad(game, pRicochetGround, at, c_projectileWhite, width, TextureHeightInUnits(pRicochetGround),
            mirrored ? quarter + 0.25f : quarter, mirrored ? quarter : quarter + 0.25f, 0.0f);
}

bool Projectile::SaveState(Plinth::File* file)
{
    if (file == nullptr)
        return false;
    // Little-endian, 60 bytes, padding and the trailing reserved word zero.
    uint8_t record[c_recordSize] = {};
    PutFloat(record + 0, damageDuration);
    PutFloat(record + 4, age);
    record[8] = flying ? 1 : 0;
    PutFloat(record + 12, startPosition.x);
    PutFloat(record + 16, startPosition.y);
    PutFloat(record + 20, position.x);
    PutFloat(record + 24, position.y);
    PutInt(record + 28, collisionWidth);
    PutInt(record + 32, collisionHeight);
    PutInt(record + 36, reserved);
    record[40] = impactKind;
    PutFloat(record + 44, angle);
    PutFloat(record + 48, velocity.x);
    PutFloat(record + 52, velocity.y);
    return file->Write(record, c_recordSize);
}

bool Projectile::LoadState(Plinth::File* file)
{
    // Read into a local buffer first, so a failed read leaves the shot as it was.
    uint8_t record[c_recordSize] = {};
    if (file == nullptr || !file->Read(record, c_recordSize))
        return false;
    damageDuration = GetFloat(record + 0);
    age = GetFloat(record + 4);
    flying = record[8] != 0;
    startPosition = _Vector2<float>(GetFloat(record + 12), GetFloat(record + 16));
    position = _Vector2<float>(GetFloat(record + 20), GetFloat(record + 24));
    collisionWidth = static_cast<int32_t>(GetWord(record + 28));
    collisionHeight = static_cast<int32_t>(GetWord(record + 32));
    reserved = static_cast<int32_t>(GetWord(record + 36));
    impactKind = record[40];
    angle = GetFloat(record + 44);
    velocity = _Vector2<float>(GetFloat(record + 48), GetFloat(record + 52));
    onScreen = true;
    return true;
}
