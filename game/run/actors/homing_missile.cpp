/*
 * Flies a rocket that seeks monsters, bursts and is drawn together with its fellows. Init copies
 * the weapon record into the missile, Update steers, ages, moves and tests it, and Explode
 * switches it from flying to burst, after which the next Update deals the blast. At that switch
 * position.x changes from a screen x to a level x, so code reading it must know the state or use
 * ScreenX. Missiles share out monsters through claimedBy, which holds a missile's id. Draw fills a
 * static table, DrawAll turns it into quads and empties it, and the destructor removes a deleted
 * missile from it.
 */
#include "game/run/actors/homing_missile.h"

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
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/actor_world.h"
#include "game/run/actors/monster.h"
#include "game/run/actors/particle_system.h"
#include "game/run/actors/particle_templates.h"
#include "game/run/actors/player.h"
#include "game/run/actors/record_fields.h"
#include "game/run/actors/shot_spread.h"
#include "game/run/actors/spikes.h"
#include "game/run/actors/weapon.h"
#include "game/run/level.h"

#include <algorithm>
#include <cmath>
#include <cstring>

Plinth::SmartPtr<Plinth::Texture2D> HomingMissile::pTrailEffect;
// The id the next Init will hand out; Init moves a 0 up to 1 first, because claimedBy uses 0 for
// no claim.
int32_t HomingMissile::s_missileCounter = 0;
float HomingMissile::s_previousSpreadOffset = 0.0f;

namespace
{
using Vec = _Vector2<float>;

constexpr float c_homingMissilePi = 3.14159265358979323846f;
constexpr float c_degrees = c_homingMissilePi / 180.0f;
constexpr int c_explode1 = 91; // "rocket_explode_1"
constexpr int c_explode2 = 92; // "rocket_explode_2"
// The screen flash of an explosion: (255, 255, 193) at alpha 204 for 160 ms.
constexpr uint32_t c_flashColour = 0xCCFFFFC1u;
constexpr float c_flashTime = 160.0f;
// The missile sprite animates at 15 frames a second.
constexpr float c_missileFrameTime = 66.66667f;
constexpr int c_explosionFrames = 8;
// Eight frames of 62.5 ms make the 500 ms of c_explosionTime; DrawExplosion divides the time left
// by this, so the three values must change together.
constexpr float c_explosionFrameTime = 62.5f;
// The batch layer the shots are queued in; the level flushes it right after asking for them.
constexpr int c_drawLayer = 9;
const Colour c_homingMissileWhite(0xFFFFFFFFu);

// The draw table, filled by Draw and emptied by DrawAll.
HomingMissile* s_drawn[HomingMissile::c_drawLimit];
int s_drawnCount = 0;

using ActorWorld::Direction;
using ActorWorld::HalfHeight;
using ActorWorld::HalfWidth;
using ActorWorld::LevelOf;
using ActorWorld::Plus;
using ActorWorld::Recoil;
using ActorWorld::ScrollOffset;

bool HeroUpgraded()
{
    // Asked anew at each use, so a change to the hero alters the wobble of missiles already in the
    // air. Without a hero the answer is no.
    const Player* hero = Player::GetCurrent();
    return hero != nullptr && hero->upgraded;
}

// A frame index from a time fraction, held where an int can take it.
int32_t FrameOf(float value)
{
    // Written as a negated test so that a NaN also gives frame 0.
    if (!(value > 0.0f))
        return 0;
    // 2147483520 is the largest float below 2^31; converting anything above it to int32_t would be
    // undefined.
    return value >= 2147483520.0f ? INT32_MAX : static_cast<int32_t>(value);
}

// 0 up, 90 right; a negative angle gets 361 added, as the rocket has always turned.
float DesiredHeading(const Vec& from, const Vec& to)
{
    // With x as the first argument the angle is measured from straight up, clockwise: a point due
    // right gives 90, one due below 180, one due left -90, which then becomes 271.
    float desired = std::atan2(to.x - from.x, to.y - from.y) / c_degrees;
    if (desired < 0.0f)
        desired += 361.0f;
    return desired;
}

// The signed shortest turn from one heading to another, in -180..180.
float Difference(float from, float to)
{
    // fmod leaves a value between -360 and 360, so one correction is enough. From 10 to 350 the
    // difference 340 becomes -20, a short turn back through 0.
    float d = std::fmod(to - from, 360.0f);
    if (d > 180.0f)
        d -= 360.0f;
    else if (d < -180.0f)
        d += 360.0f;
    // Only a NaN differs from itself; it becomes no turn, so a bad position cannot spoil the
    // heading for good.
    return d != d ? 0.0f : d;
}

void AddQuad(GameContext& game, const Plinth::SmartPtr<Plinth::Texture2D>& texture, const Vec& at, float width,
             float height, float uFrom, float uTo, float rotation)
{
    // Without a batch or a texture nothing is queued. The quad spans the full height of the
    // texture, while uFrom and uTo cut one frame out of a horizontal strip.
    Batch* batch = game.GetBatch();
    if (batch == nullptr || !texture)
        return;
    batch->Add(c_drawLayer, texture, at, c_homingMissileWhite, width, height, uFrom, uTo, 0.0f, 1.0f, rotation,
               Plinth::DisplayManager::BLEND_SRC_ALPHA, Plinth::DisplayManager::BLEND_INV_SRC_ALPHA);
}

using RecordFields::GetFloat;
using RecordFields::GetWord;
using RecordFields::PutFloat;
using RecordFields::PutWord;

} // namespace

HomingMissile::HomingMissile() : AttackBase(c_actorType) {}

HomingMissile::~HomingMissile()
{
    // A missile deleted between its Draw and the frame's DrawAll must not be drawn from a stale
    // table entry.
    for (int i = 0; i < s_drawnCount; ++i)
    {
        if (s_drawn[i] == this)
        {
            // Closing the gap keeps the others in order, which matters because DrawAll takes every
            // texture from entry 0.
            std::memmove(&s_drawn[i], &s_drawn[i + 1], sizeof(HomingMissile*) * (s_drawnCount - i - 1));
            --s_drawnCount;
            // The next entry has moved into this slot, so the slot is looked at again; this also
            // catches a missile registered twice.
            --i;
        }
    }
}

void HomingMissile::LoadContent()
{
    std::memset(s_drawn, 0, sizeof(s_drawn));
    s_drawnCount = 0;
    pTrailEffect = LoadTexture2D("textures/effect_rocketsmoke.tex");
}

void HomingMissile::UnloadContent()
{
    pTrailEffect = Plinth::SmartPtr<Plinth::Texture2D>();
}

int HomingMissile::GetDrawCount()
{
    return s_drawnCount;
}

void HomingMissile::Init(ActorTemplate* actorTemplate)
{
    // The context is an untyped pointer and the cast is unchecked, so the template must really
    // carry a WeaponInfo.
    const WeaponInfo* weapon = actorTemplate != nullptr ? static_cast<const WeaponInfo*>(actorTemplate->context) : nullptr;
    if (weapon == nullptr)
    {
        // Nothing to fly with: gone at the next removal, and never drawn.
        kill = true;
        flying = false;
        onScreen = false;
        return;
    }

    missileTexture = weapon->projectile;
    effectTexture = weapon->effect;
    explosionTexture = weapon->deathEffect;
    effectDisplayLife = weapon->effectDisplayLife;
    life = weapon->life;
    damageCounter = weapon->damageDuration;
    frameCount = weapon->frameCount;
    effectFrameCount = weapon->effectFrameCount;
    // Each frame's share of the texture's width, 0.25 for four frames. A count of 0 gives 1, the
    // whole texture, and avoids a division by zero.
    effectFrameWidth = effectFrameCount > 0 ? 1.0f / static_cast<float>(effectFrameCount) : 1.0f;
    turnRate = weapon->additiveAngle;
    missileFrameCount = weapon->projectileFrameCount;
    missileFrameWidth = missileFrameCount > 0 ? 1.0f / static_cast<float>(missileFrameCount) : 1.0f;
    effectFrame = 0;
    age = 0.0f;
    explosionTimer = 0.0f;
    missileFrame = 0;
    holdTime = 0.0f;
    flying = true;
    onScreen = false;
    target = nullptr;
    trail = nullptr;

    if (s_missileCounter <= 0)
        s_missileCounter = 1;
    missileId = s_missileCounter;
    // Wraps to 1 rather than overflowing, which also keeps 0 free. Two missiles fired one after
    // the other get ids of different parity, and the upgraded wobble relies on that.
    s_missileCounter = s_missileCounter == INT32_MAX ? 1 : s_missileCounter + 1;

    // The two missiles of an upgraded shot wobble in opposite phase.
    if (HeroUpgraded())
        wobblePhase = missileId % 2 == 0 ? 180.0f : 0.0f;
    else
        wobblePhase = static_cast<float>(MathHelper::mt.genrand_int31() % 360);
    wobbleAmplitude = 8.0f;

    heading = weapon->initialAngle;
    // The sign of the spread angle is dropped. A spread of 0 skips the draw, so
    // s_previousSpreadOffset keeps the value of the last missile that had one.
    const float spread = std::fabs(weapon->spreadAngle);
    if (spread != 0.0f)
        heading += ShotSpread::DrawOffset(spread, s_previousSpreadOffset);

    speed = weapon->initialVelocity;
    velocity = Direction(heading, speed);
    // Kept for the whole flight: the launch flash stays here, and a missile without a target makes
    // for this height.
    startPosition = position;

    AttackBase::Init(actorTemplate);
    // A weapon record without a death effect falls back on the explosion texture shared by the
    // weapons.
    if (!explosionTexture)
        explosionTexture = Weapon::explosion;
}

void HomingMissile::Destroy()
{
    missileTexture = Plinth::SmartPtr<Plinth::Texture2D>();
    effectTexture = Plinth::SmartPtr<Plinth::Texture2D>();
    // The particle manager owns the smoke, so its remaining time is cut to 0 here instead of the
    // emitter being deleted.
    if (ParticleEmitter* smoke = LiveTrail())
        smoke->remaining = 0.0f;
}

ParticleEmitter* HomingMissile::LiveTrail() const
{
    return trail != nullptr && ParticleManager::IsValid(trail) ? trail : nullptr;
}

Monster* HomingMissile::LiveTarget() const
{
    // The manager is asked before target->type is read, because the monster may have been deleted
    // since the last step and the pointer would then dangle.
    if (target == nullptr || !ActorManager::IsValidActor(target) || !IsMonsterType(target->type))
        return nullptr;
    return target;
}

float HomingMissile::ScreenX(GameContext& game) const
{
    return flying ? position.x : position.x + ScrollOffset(game);
}

void HomingMissile::Kill(GameContext& game)
{
    kill = true;
    flying = false;
    position.x -= ScrollOffset(game);
    if (Player* hero = Player::GetCurrent())
        hero->ClearProjectile(this);
    // A later missile may have claimed the monster since; its claim stays.
    if (Monster* chased = LiveTarget(); chased != nullptr && chased->claimedBy == missileId)
        chased->claimedBy = 0;
}

void HomingMissile::Update(GameContext& game)
{
    if (kill)
        return;
    const float stepMs = game.m_fixedStep * 1000.0f;
    if (holdTime > 0.0f)
    {
        holdTime -= stepMs;
        return;
    }

    // The flying test matters because Explode clears trail: without it a burst missile would start
    // new smoke. If the manager refuses the emitter the pointer stays set, so no second one is
    // requested; LiveTrail filters it out.
    if (trail == nullptr && flying)
    {
        trail = ParticleTemplates_Create(pTrailEffect, PARTICLE_TRAIL, position);
        if (trail != nullptr)
        {
            trail->screenSpace = true;
            // The manager may refuse it (and delete it) when full: the trail is then asked for by
            // the manager before every use.
            ParticleManager::Add(trail);
        }
    }

    // An exploded missile chases nothing: a claim it made now would keep other missiles off a
    // weak monster for the length of the explosion.
    if (flying)
    {
        // At 45 degrees a step the wobble repeats every 8 steps, at 11.25 every 32, so the
        // upgraded pair sways more slowly.
        if (wobbleAmplitude > 0.0f)
            wobblePhase += HeroUpgraded() ? 11.25f : 45.0f;
        Steer(game);
    }

    age += stepMs;
    if (frameCount > 0 && effectDisplayLife > 0.0f)
    {
        // Spreads frameCount frames over effectDisplayLife: with 4 frames over 100 ms, an age of
        // 50 gives frame 2. An age of exactly 100 gives 4, which wraps to 0; DrawFlash shows
        // nothing beyond that age, so one subtraction is enough.
        effectFrame = FrameOf(age / effectDisplayLife * static_cast<float>(frameCount));
        if (effectFrame >= frameCount)
            effectFrame -= frameCount;
        else if (effectFrame < 0)
            effectFrame += frameCount;
    }
    // A power-of-two frame count cycles by its mask; the remainder is the same there and keeps
    // any other count in range.
    missileFrame = missileFrameCount > 0 ? FrameOf(age / c_missileFrameTime * static_cast<float>(missileFrameCount)) %
                                               missileFrameCount
                                         : 0;

    // Ends a missile whose life has run out, even in mid-explosion, or a burst one once both the
    // launch flash and the explosion are over. The test comes before the countdown below, so the
    // step that brings the timer to 0 still leaves the missile alive and the following one removes
    // it.
    if ((life > 0.0f && age >= life) || (age >= effectDisplayLife && !flying && !(explosionTimer > 0.0f)))
    {
        Kill(game);
        return;
    }

    if (explosionTimer > 0.0f)
    {
        // The exact comparison works because Explode stores this very constant and the next line
        // lowers it at once. The blow therefore falls once, in the first Update after the burst.
        if (explosionTimer == c_explosionTime)
            UpdateWeaponDamageAfter(game);
        explosionTimer = std::max(0.0f, explosionTimer - stepMs);
    }

    if (flying)
    {
        // Rebuilt from the heading each step, so a turn made by Steer takes effect in the same
        // step. The wall test below uses its y as the climb.
        velocity = Direction(heading, speed);
        position = Plus(position, Vec(velocity.x * speedFactor, velocity.y * speedFactor));
        GameRect touched;
        if (HasEntityCollidedWithWall(game, &touched))
        {
            // The bottom edge of the wall box, in the coordinates of HasEntityCollidedWithWall,
            // where y grows downwards. With a half height of 160 and y at -100 it is 160 + 108 +
            // 20 = 288. If the missile climbs 2.6 a step, a ground top of 287 lies within the band
            // and it flies on; a top of 284 does not, so it counts as a wall and the missile
            // explodes.
            const int line = TruncateToInt(HalfHeight()) + TruncateToInt(8.0f - position.y) + 20;
            const float band = std::fabs(velocity.y);
            const float top = static_cast<float>(touched.top);
            const bool onTop = static_cast<float>(line) >= top - band && static_cast<float>(line) <= top + band;
            // A wall ahead, or the ground met on the way down; rising along the top it flies on.
            if (!onTop || velocity.y < 0.0f)
            {
                Explode(game, true);
                return;
            }
        }
    }

    // Tested in screen terms: an exploded missile keeps a level x.
    const float textureWidth = missileTexture ? TextureWidthInUnits(missileTexture) : 16.0f;
    const float textureHeight = missileTexture ? TextureHeightInUnits(missileTexture) : 32.0f;
    // The side margin is a whole texture width, so the missile has left the view before it is
    // removed. With a half width of 240 and a width of 16, x may run from -256 to 256.
    const float w = static_cast<float>(TruncateToInt(HalfWidth())) + textureWidth;
    const float x = ScreenX(game);
    // Height is limited at the top alone; there is no test for the lower edge. Failing any part
    // kills the missile at once, so it cannot come back into view.
    if (x >= -w && x <= w && position.y < textureHeight + HalfHeight())
    {
        onScreen = true;
    }
    else
    {
        onScreen = false;
        Kill(game);
        return;
    }

    // Comes after the move and the screen test, so contact is judged at the new position and a
    // missile just removed deals none.
    UpdateWeaponDamage(game);
}

void HomingMissile::Steer(GameContext& game)
{
    // Both ends of the aim are screen positions, since Steer is called while the missile flies and
    // its x is a screen x.
    Monster* chased = LiveTarget();
    if (chased != nullptr)
    {
        const float d = Difference(heading, DesiredHeading(position, chased->GetDrawPosition(game)));
        const Level* level = LevelOf(game);
        const float velocityNow = level != nullptr ? level->Velocity() : 0.0f;
        const float span = Settings::LEVEL_VELOCITY_START_MAX - Settings::LEVEL_VELOCITY_START_MIN;
        // Faster levels turn the missile harder, up to five times its base rate.
        const float k = span != 0.0f ? (velocityNow - Settings::LEVEL_VELOCITY_START_MIN) * speedFactor / span : 0.0f;
        // At the lowest start velocity k is 0 and the limit is turnRate itself; k of 1 doubles it,
        // and from 4 on it stays at five times. With a turnRate of 3 and k of 1, a difference of
        // -20 turns the missile by -6. The absolute value keeps the limit positive for a negative
        // turnRate.
        const float limit = std::fabs((k < 4.0f ? k + 1.0f : 5.0f) * turnRate);
        const float turn = std::min(std::fabs(d), limit);
        // The clamp keeps the missile from pointing left: for a target behind it, the heading
        // stops at straight up or straight down.
        heading = std::clamp(heading + (d < 0.0f ? -turn : turn), 0.0f, 180.0f);
        return;
    }
    // SeekTarget writes target only when it finds a monster, so a stale pointer has to be cleared
    // first for the test below to work. A monster found now is steered for from the next step.
    target = nullptr;
    SeekTarget(game);
    if (target == nullptr)
        TurnTowards(Vec(HalfWidth(), startPosition.y), c_seekTurn);
}

void HomingMissile::SeekTarget(GameContext& game)
{
    if (ActorManager::actors == nullptr)
        return;
    // Monsters are placed by level x and the flying missile by screen x; adding the scroll makes
    // the two comparable.
    const float scroll = ScrollOffset(game);
    const float reach = 4.0f * g_logicalWindowSize.width;
    Monster* best = nullptr;
    float bestDistance = 0.0f;
    for (Actor::Node* node = ActorManager::actors->GetHead(); node != nullptr; node = node->next)
    {
        Actor* actor = node->value;
        if (actor == nullptr || !IsMonsterType(actor->type))
            continue;
        Monster* monster = static_cast<Monster*>(actor);
        // Its own claim wins over any nearer monster and is tested before CanTarget. This restores
        // the chase when the id is kept but the pointer is not, as after LoadState, which reads
        // missileId and no target.
        if (monster->claimedBy == missileId)
        {
            best = monster;
            break;
        }
        if (!monster->CanTarget())
            continue;
        // A weak monster another missile is on its way to will not outlast that one's hit.
        if (monster->claimedBy != 0 && monster->health <= damage)
            continue;
        // Distance is measured along x alone, so a monster far above or below can still be the
        // nearest.
        const float ahead = monster->position.x + scroll - position.x;
        if (!(ahead > 0.0f) || !(ahead < reach))
            continue;
        // The strict comparison lets the earlier monster in the list win a tie.
        if (best == nullptr || ahead < bestDistance)
        {
            best = monster;
            bestDistance = ahead;
        }
    }
    if (best == nullptr)
        return;
    target = best;
    // This may overwrite another missile's claim on a strong monster, which is why Kill compares
    // ids before it frees one.
    best->claimedBy = missileId;
}

void HomingMissile::TurnTowards(const Vec& point, float limit)
{
    // The same turn as in Steer, but with a fixed limit: from 60 towards 90 with a limit of 4 the
    // heading becomes 64.
    const float d = Difference(heading, DesiredHeading(position, point));
    const float turn = std::min(std::fabs(d), limit);
    heading = std::clamp(heading + (d < 0.0f ? -turn : turn), 0.0f, 180.0f);
}

void HomingMissile::Explode(GameContext& game, bool withSound)
{
    flying = false;
    if (Level* level = LevelOf(game))
        level->StartScreenFlash(Colour(c_flashColour), c_flashTime);
    // From here on x is a level x. With the scroll at -600 a screen x of 20 becomes 620, and
    // adding the scroll gives the screen x back as the level moves. Running this twice would shift
    // the explosion.
    position.x -= ScrollOffset(game);
    explosionTimer = c_explosionTime;
    if (withSound)
    {
        if (GameSound* sound = game.GetGameSound())
            sound->PlayEffectRnd(c_explode1, c_explode2, 0);
    }
    if (ParticleEmitter* smoke = LiveTrail())
        smoke->remaining = 0.0f;
    trail = nullptr;
}

void HomingMissile::CollisionResponse(GameContext& game, Actor* other)
{
    // The flying test stops a second contact from exploding the missile again, which would convert
    // x twice, restart the timer and deal another blow.
    if (other == nullptr || !flying || !IsTargetableMonsterType(other->type))
        return;
    Monster* monster = static_cast<Monster*>(other);
    const float y = monster->GetDrawPosition(game).y;
    Explode(game, !monster->demo);
    // The burst is moved to the monster's drawn height but keeps the missile's own x.
    position.y = y;
}

bool HomingMissile::HasEntityCollidedWithWall(GameContext& game, GameRect* out)
{
    Level* level = LevelOf(game);
    if (level == nullptr)
        return false;
    // Level rectangles start at the top left with y downwards, while positions start at the centre
    // with y upwards. For a missile at (0, 60) and half sizes of 240 and 160 the box runs from 232
    // to 248 across and from 108 to 128 down. It reads x as a screen x, so it suits a flying
    // missile.
    const int left = TruncateToInt(position.x - 8.0f) + TruncateToInt(HalfWidth());
    const int top = TruncateToInt(8.0f - position.y) + TruncateToInt(HalfHeight());
    GameRect box(top, left, top + 20, left + 16);
    return level->CollidedWithChunk(game, box, out, this);
}

GameRect HomingMissile::GetCollisionRect()
{
    // The contact box of the last damaging step; the debug overlay shows it.
    return collisionRect;
}

void HomingMissile::UpdateWeaponDamage(GameContext& game)
{
    // Only the rocket's body hurts by contact; once it has burst the explosion's one blow
    // (UpdateWeaponDamageAfter) is all the harm it does.
    if (damageCounter < 0.0f || !flying)
        return;
    if (damageCounter > 0.0f)
        damageCounter -= 1.0f;
    // For a missile at (0, 60) on half sizes of 240 and 160, c is 224 and d is 116, so the box
    // spans 208 to 256 across and 88 to 116 down.
    const int c = TruncateToInt(position.x - 16.0f) + TruncateToInt(HalfWidth());
    const int d = TruncateToInt(16.0f - position.y) + TruncateToInt(HalfHeight());
    collisionRect.Set(d - 28, c - 16, d, c + 32);
    // The collision pass gets a pointer to a copy, so collisionRect keeps the box as it was
    // computed.
    GameRect box = collisionRect;
    ActorManager::CollidingWith(game, this, &box);
}

void HomingMissile::UpdateWeaponDamageAfter(GameContext& game)
{
    const int e = TruncateToInt(64.0f - position.y) + TruncateToInt(HalfHeight());
    // The missile has burst, so the scroll turns its level x back into a screen x. The box reaches
    // 80 units to the left and 64 to the right of it, 60 above and 64 below.
    const int f = TruncateToInt(HalfWidth()) + TruncateToInt(position.x + ScrollOffset(game) - 64.0f);
    GameRect box(e - 124, f - 16, e, f + 128);
    ActorManager::CollidingWith(game, this, &box);
    if (SpikeManager* spikes = SpikeManager::FindLevelSpikes())
    {
        // A fresh copy again, so that the two passes do not share one rectangle.
        GameRect spikeBox = box;
        spikes->CollidingWith(game, this, &spikeBox);
    }
}

void HomingMissile::Draw(GameContext&)
{
    // The limit guards the fixed array as well as the number drawn. onScreen is false after Init,
    // so a new missile is registered once an Update has found it in view.
    if (!onScreen || s_drawnCount >= c_drawLimit)
        return;
    s_drawn[s_drawnCount++] = this;
}

void HomingMissile::DrawAll(GameContext& game)
{
    const int count = s_drawnCount;
    if (count == 0)
        return;
    // All missiles of the frame are drawn with the textures of the first one registered, while
    // frames, positions and timers remain their own.
    const HomingMissile& first = *s_drawn[0];
    // Three passes rather than one, so that all flashes are queued before any missile and all
    // missiles before any explosion.
    for (int i = 0; i < count; ++i)
        s_drawn[i]->DrawFlash(game, first);
    for (int i = 0; i < count; ++i)
        s_drawn[i]->DrawMissile(game, first);
    for (int i = 0; i < count; ++i)
        s_drawn[i]->DrawExplosion(game, first);
    s_drawnCount = 0;
}

void HomingMissile::DrawFlash(GameContext& game, const HomingMissile& first) const
{
    const Plinth::SmartPtr<Plinth::Texture2D>& texture = first.effectTexture;
    if (!texture || age > effectDisplayLife)
        return;
    // Tied to the launch point and not to the missile, so the flash stays behind as the rocket
    // leaves.
    const Vec at = Plus(Plus(startPosition, Recoil(game)), Vec(-40.0f, -4.0f));
    const float frames = effectFrameCount > 0 ? static_cast<float>(effectFrameCount) : 1.0f;
    const float u = static_cast<float>(effectFrame) * effectFrameWidth;
    AddQuad(game, texture, at, TextureWidthInUnits(texture) / frames, TextureHeightInUnits(texture), u,
            u + effectFrameWidth, 0.0f);
}

void HomingMissile::DrawMissile(GameContext& game, const HomingMissile& first) const
{
    const Plinth::SmartPtr<Plinth::Texture2D>& texture = first.missileTexture;
    if (!flying)
        return;
    Vec at = Plus(position, Recoil(game));
    float drawnHeading = heading;
    if (wobbleAmplitude > 0.0f)
    {
        // Sways the picture at right angles to the course: at phase 90 by the full 8 units, or 16
        // when upgraded. Just the drawn place moves; position, and with it every collision box,
        // stays on the straight path.
        const float sway = std::sin(wobblePhase * c_degrees) * wobbleAmplitude * (HeroUpgraded() ? 2.0f : 1.0f);
        at = Plus(at, Direction(heading - 90.0f, sway));
        float t = std::fmod(wobblePhase, 360.0f);
        if (t < 0.0f)
            t += 360.0f;
        // Folds the phase into a triangle between 0 and 180, so the tilt runs evenly from -22.5 to
        // 22.5 degrees and back. At phase 90, where the sway is greatest, the tilt is 0.
        if (t > 180.0f)
            t = 360.0f - t;
        drawnHeading = heading + (t - 90.0f) * 0.25f;
    }
    const float height = texture ? TextureHeightInUnits(texture) : 0.0f;
    // The smoke follows the drawn missile, so it is moved here and not in Update, half a texture
    // height back along the tilted heading. It comes before the texture test, so a missile without
    // a picture still carries its smoke along.
    if (ParticleEmitter* smoke = LiveTrail())
        smoke->position = Plus(Plus(at, Direction(drawnHeading + 180.0f, height / 2.0f)), Vec(0.0f, -4.0f));
    if (!texture)
        return;
    const float frames = static_cast<float>(std::max(missileFrameCount, 1));
    const float u = static_cast<float>(missileFrame) * missileFrameWidth;
    // The sprite is unrotated at heading 90; a heading of 60 gives a rotation of 30.
    AddQuad(game, texture, at, TextureWidthInUnits(texture) / frames, height, u, u + missileFrameWidth,
            -(drawnHeading - 90.0f));
}

void HomingMissile::DrawExplosion(GameContext& game, const HomingMissile& first) const
{
    const Plinth::SmartPtr<Plinth::Texture2D>& texture = first.explosionTexture;
    if (flying || !(explosionTimer > 0.0f) || !texture)
        return;
    const Vec at = Plus(Plus(Vec(position.x + ScrollOffset(game), position.y), Recoil(game)), Vec(0.0f, 8.0f));
    // Eight frames over the 500 ms, the first shown as the blast starts.
    const int n = FrameOf(explosionTimer / c_explosionFrameTime);
    const float width = 1.0f / static_cast<float>(c_explosionFrames);
    // The time left counts down while the frames count up. At 500 ms n is 8 and the first frame
    // shows, at 420 ms n is 6 and the second, and at 60 ms n is 0 and the last, with u at 0.875.
    const float u = n < c_explosionFrames - 1 ? static_cast<float>(c_explosionFrames - 1 - n) * width : 0.0f;
    AddQuad(game, texture, at, TextureWidthInUnits(texture) / static_cast<float>(c_explosionFrames),
            TextureHeightInUnits(texture), u, u + width, 0.0f);
}

bool HomingMissile::SaveState(Plinth::File* file)
{
    if (file == nullptr)
        return false;
    // Little-endian, 56 bytes, the padding after the flag zero.
    uint8_t record[c_recordSize] = {};
    PutFloat(record + 0, damageCounter);
    PutFloat(record + 4, age);
    // Written as one byte; the three after it stay zero from the initialisation of the array, so
    // equal states give equal records.
    record[8] = flying ? 1 : 0;
    PutFloat(record + 12, startPosition.x);
    PutFloat(record + 16, startPosition.y);
    PutFloat(record + 20, position.x);
    PutFloat(record + 24, position.y);
    PutFloat(record + 28, heading);
    PutFloat(record + 32, velocity.x);
    PutFloat(record + 36, velocity.y);
    PutWord(record + 40, static_cast<uint32_t>(missileId));
    PutFloat(record + 44, wobblePhase);
    PutFloat(record + 48, wobbleAmplitude);
    PutFloat(record + 52, holdTime);
    return file->Write(record, c_recordSize);
}

bool HomingMissile::LoadState(Plinth::File* file)
{
    // The whole record is read before any field is set, so a failed read leaves the missile as it
    // was. The textures, speed, turn rate and explosion timer are not in it and keep the values
    // the missile already has.
    uint8_t record[c_recordSize] = {};
    if (file == nullptr || !file->Read(record, c_recordSize))
        return false;
    damageCounter = GetFloat(record + 0);
    age = GetFloat(record + 4);
    flying = record[8] != 0;
    startPosition = Vec(GetFloat(record + 12), GetFloat(record + 16));
    position = Vec(GetFloat(record + 20), GetFloat(record + 24));
    heading = GetFloat(record + 28);
    velocity = Vec(GetFloat(record + 32), GetFloat(record + 36));
    missileId = static_cast<int32_t>(GetWord(record + 40));
    wobblePhase = GetFloat(record + 44);
    wobbleAmplitude = GetFloat(record + 48);
    holdTime = GetFloat(record + 52);
    // Not part of the record; setting it lets the missile be drawn before its first Update, which
    // then decides it afresh.
    onScreen = true;
    return true;
}
