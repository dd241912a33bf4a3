// The monster base's combat half: what happens when the hero or one of its attacks touches a
// monster, the stomp test and the collision rectangle, the shared dying steps, the beam hold, the
// coin drop and the drawing helpers the classes call from their Draw.

#include "engine/render/display_manager.h"
#include "game/core/batch.h"
#include "game/core/game_context.h"
#include "game/core/game_rect.h"
#include "game/core/game_sound.h"
#include "game/core/logical_window.h"
#include "game/core/run_trace.h"
#include "game/core/settings.h"
#include "game/core/singleton.h"
#include "game/core/sprite_frame_cache.h"
#include "game/economy/game_economy.h"
#include "game/run/actors/actor_world.h"
#include "game/run/actors/attack_base.h"
#include "game/run/actors/coin.h"
#include "game/run/actors/monster.h"
#include "game/run/actors/particle_system.h"
#include "game/run/actors/player.h"
#include "game/run/actors/weapon.h"
#include "game/run/level.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
constexpr int c_soundZombieDie = 58;
constexpr int c_soundSpring = 101;
constexpr int c_layerCapture = 7;
const Colour c_white(0xFFFFFFFFu);

using Vec = _Vector2<float>;

using ActorWorld::DrawOffsets;
using ActorWorld::HeroOf;
using ActorWorld::LevelOf;
using ActorWorld::LevelSpeed;
using ActorWorld::ScrollOffset;

// Cuts off the fraction as a cast does, but gives a fixed answer where the cast would be
// undefined: NaN becomes 0, and values beyond the int range become INT32_MIN or INT32_MAX.
int32_t MonsterCombatTruncate(float value)
{
    // The negated test lets NaN in along with the low values, because an ordered comparison with
    // NaN is false. The bound is the last float above -2^31, and 2147483520 is the last one below
    // 2^31.
    if (!(value > -2147483520.0f))
        return value != value ? 0 : INT32_MIN;
    return value >= 2147483520.0f ? INT32_MAX : static_cast<int32_t>(value);
}

// The level's speed as a fling factor, `extra` steps of the speed's extremes above it.
float FlingFactor(GameContext& game, float extra)
{
    // With a start range of 200 to 400 and the speed at 200, an extra of 0 gives 1.0 and an extra
    // of 150 gives 150 / 200 x 0.25 + 1 = 1.1875. An empty range returns 1 instead of dividing by
    // zero.
    const float span = Settings::LEVEL_VELOCITY_START_MAX - Settings::LEVEL_VELOCITY_START_MIN;
    if (span == 0.0f)
        return 1.0f;
    return (extra + LevelSpeed(game) - Settings::LEVEL_VELOCITY_START_MIN) / span * 0.25f + 1.0f;
}

void AddKillByWeapon(GameContext& game, int32_t weaponType)
{
    if (weaponType >= 0 && weaponType < MonsterRunCounters::c_weaponTypes)
        ++game.runCounters.killsByWeapon[weaponType];
}

// The daily events that count shot kills: with the pacifier, before and after a revive, and
// several with one shot.
void CountEventKill(GameContext& game)
{
    const std::string statistic = GameEventStatistic();
    MonsterRunCounters& counters = game.runCounters;
    if (statistic == "maxKillsWithPacifier")
    {
        if (counters.revived)
            ++counters.pacifierKillsRevived;
        else
            ++counters.pacifierKills;
    }
    else if (statistic == "maxKillsOneShot")
    {
        // The best count is kept apart from the running one, so setting oneShotKills back to 0
        // does not lose it: counts of 2, then 0, then 1 leave a maximum of 2.
        ++counters.oneShotKills;
        counters.oneShotKillsMax = std::max(counters.oneShotKillsMax, counters.oneShotKills);
    }
}

// White at alpha 191 up to half size, then fading out to nothing at full size.
Colour PopColour(float size)
{
    const float t = size / 64.0f;
    const Colour start(0xBFFFFFFFu);
    if (t <= 0.5f)
        return start;
    return Colour::Lerp(Colour(0x00FFFFFFu), start, std::clamp((t - 0.5f) * 2.0f, 0.0f, 1.0f));
}
} // namespace

// ---- Hits, stomps and contact ----

void Monster::CollisionResponse(GameContext& game, Actor* other)
{
    // nextState is tested rather than state, because a kill is written there first. A second
    // attack in the same update then finds the monster dying and cannot count the kill again.
    if (other == nullptr || nextState == StateDying || nextState == StateDead)
        return;
    Player* hero = HeroOf(game);
    const auto fling = [this](float f) { velocity = Vec(16.0f * f, 2.0f * f); };
    const auto unpin = [this, &game]()
    {
        // BuildRect() adds the scroll to level positions only, so taking it off turns a screen x
        // into the matching level x. The flag is not changed here, so a second call would take the
        // scroll off twice.
        if (screenSpace)
            position.x -= ScrollOffset(game);
    };
    // A hit by an attack: true when it kills.
    const auto hit = [this](AttackBase* attack)
    {
        // The cooldown holds back the damage but not the verdict: a monster brought to 0 by an
        // attack that may not kill can still be killed during the cooldown by one that may. Health
        // is not clamped, so 3 less 4 leaves -1.
        if (hitCooldown == 0.0f)
        {
            health -= attack->damage;
            hitCooldown = HitCooldownFor(attack->flinch);
        }
        return health <= 0 && nextState != StateFallingDeath && attack->CanKill();
    };

    switch (other->type)
    {
    case ActorPlayer:
    {
        Player* touching = static_cast<Player*>(other);
        const bool bike = touching->weapon.type == WEAPON_BIKE;
        // The bike or the bubble removes a big head's toughness and makes a touch that is no stomp
        // deadly too.
        const bool easy = bike || touching->HasIncredibubble();
        GameRect heroRect = touching->GetCollisionRect();
        // A contact that fails one of these tests goes on to the bike and bubble case below.
        // IsCollidingOnTop() also writes collisionRect, but the tests before it can end the
        // condition before it is called.
        if (touching->currentState == Player::StateFall && type != ActorPoisonCloud &&
            IsCollidingOnTop(game, &heroRect, touching) && !stompedOnce &&
            static_cast<float>(type) != Settings::HIGH_FIVE_MONSTER)
        {
            const bool tough = bigHead && (type == ActorZombie || type == ActorYeti) && !easy;
            const bool midAir = nextState == StateFalling && !tough;
            if (midAir)
            {
                ++game.runCounters.midAirStomps;
                // The counter is read after the increment, so a wrap round to 0 reports 0 instead
                // of 1.
                GameUnlockAchievement("MIDAIR", game.runCounters.midAirStomps != 0 ? 1 : 0);
                // A mid-air stomp counts as two, one here and one with the kill below.
                ++game.runCounters.stomps;
            }
            if (tough)
            {
                // The monster lives, but the flag closes the stomp case for it, so the next touch
                // is plain contact however the hero lands.
                stompedOnce = true;
            }
            else
            {
                // The state is set directly instead of through Kill(), so the kill is added to
                // tuteKills here. Clearing the velocity means that a stomped monster is not flung.
                velocity = Vec(0.0f, 0.0f);
                nextState = StateDying;
                collectCoins = true;
                ++game.runCounters.stomps;
                if (!demo)
                    GameIncrementCurrentAttr("tuteKills", 1);
                touching->BuildComboMeter(game);
            }
            // The level and the hero react to a survived stomp too, so the hero also bounces off a
            // tough monster.
            if (Level* level = LevelOf(game))
                level->Stomp(game);
            const bool big = type == ActorYeti && bigHead && !easy;
            touching->DoStomp(game, big);
            if (big)
                Player::PlayEffect(game, c_soundSpring);
            return;
        }
        if (easy)
        {
            // unpin() comes before Kill() so that the position is already a level position when
            // the death begins. The fling comes after it so that its velocity is the last one
            // written.
            unpin();
            Kill();
            // Three steps above the level's speed: with a step of 50, a range of 200 to 400 and a
            // speed of 200, the factor is 1.1875 and the fling (19, 2.375).
            fling(FlingFactor(game, 3.0f * Settings::LEVEL_VELOCITY_EXTREMES_STEP));
            if (bike)
                ++game.runCounters.bikeKills;
            collectCoins = true;
        }
        return;
    }
    case ActorProjectile:
    {
        if (type == ActorPoisonCloud)
            return;
        AttackBase* attack = static_cast<AttackBase*>(other);
        if (!hit(attack))
            return;
        const int32_t w = attack->weaponType;
        AddKillByWeapon(game, w);
        unpin();
        Kill();
        if (hero != nullptr)
            hero->BuildComboMeter(game);
        CountEventKill(game);
        const bool special = hero != nullptr && hero->specialAmmo;
        // With special ammunition the jetpack and the bike keep their usual follow-up. Any other
        // weapon, the SMG and the quasar pack included, releases a rocket and leaves out the
        // fling.
        if (special)
        {
            if (w == WEAPON_JETPACK)
            {
                collectCoins = true;
            }
            else if (w == WEAPON_BIKE)
            {
                fling(FlingFactor(game, 0.0f));
                ++game.runCounters.rideByKills;
                GameUnlockAchievement("RIDEBY", game.runCounters.rideByKills);
            }
            else
            {
                ReleaseRocket(game);
            }
            return;
        }
        if (w == WEAPON_SMG || w == WEAPON_QUASARPACK)
            return;
        if (w == WEAPON_JETPACK)
        {
            collectCoins = true;
            return;
        }
        fling(FlingFactor(game, 0.0f));
        if (w == WEAPON_BIKE)
        {
            ++game.runCounters.rideByKills;
            GameUnlockAchievement("RIDEBY", game.runCounters.rideByKills);
        }
        return;
    }
    case ActorLightning:
    {
        if (type == ActorPoisonCloud)
            return;
        AttackBase* attack = static_cast<AttackBase*>(other);
        if (!hit(attack))
            return;
        // Lightning builds no combo and gives neither coin collection nor a fling. A demo monster
        // still dies, but its death is not booked to the weapon.
        if (!demo)
            AddKillByWeapon(game, attack->weaponType);
        unpin();
        Kill();
        return;
    }
    case ActorHomingMissile:
    {
        if (type == ActorPoisonCloud)
            return;
        if (!hit(static_cast<AttackBase*>(other)))
            return;
        if (!demo)
            ++game.runCounters.missileKills;
        unpin();
        Kill();
        fling(FlingFactor(game, 0.0f));
        return;
    }
    case ActorBikeFrags:
        // Bike pieces do not go through hit(), so health, cooldown and CanKill() play no part, and
        // the falling death that hit() spares has to be ruled out here.
        if (type == ActorPoisonCloud || nextState == StateFallingDeath)
            return;
        unpin();
        Kill();
        fling(FlingFactor(game, 0.0f));
        ++game.runCounters.bikeWreckKills;
        return;
    case ActorComboBlade:
        // Nothing is tested beyond the guard at the top, so clouds, falling deaths and monsters in
        // their cooldown die as well.
        Kill();
        return;
    default:
        return;
    }
}

void Monster::ReleaseRocket(GameContext& game)
{
    Actor* rocket = createRocket != nullptr ? createRocket(ActorHomingMissile) : nullptr;
    if (rocket == nullptr)
        return;
    rocket->position = GetDrawPosition(game);
    ActorTemplate from;
    from.context = Weapon::GetWeaponInfoPtr(WEAPON_ROCKET_LAUNCHER);
    // Init() gets the rocket launcher's record before the weapon type is overwritten. Set earlier,
    // the magnum's type could be replaced by Init().
    rocket->Init(&from);
    static_cast<AttackBase*>(rocket)->weaponType = WEAPON_MAGNUM;
    rocket->onScreen = true;
    rocket->CollisionResponse(game, this);
}

// ---- The stomp test and the collision rectangle ----

GameRect Monster::BuildRect(GameContext& game, bool finalAdjustments)
{
    // The result is in screen pixels with y growing downward. For a plain zombie at (0, 0) on a
    // 480 x 320 screen, with a 26 x 22 body in a 32 x 32 picture, the first step gives left 227
    // and top 171; the last shifts turn this into left 246, top 155, right 266, bottom 177.
    const int cw = GetCollisionWidth();
    const int ch = GetCollisionHeight();
    const int mw = GetMonsterWidth();
    const int mh = GetMonsterHeight();
    const bool addScroll = LevelOf(game) != nullptr && !screenSpace;
    const float sx = position.x + (addScroll ? ScrollOffset(game) : 0.0f) + g_logicalWindowSize.width / 2.0f;
    const float sy = g_logicalWindowSize.height / 2.0f - position.y;
    int left = MonsterCombatTruncate(sx - static_cast<float>(cw) / 2.0f);
    int right = left + cw;
    int top = MonsterCombatTruncate(sy + static_cast<float>(ch) / 2.0f);
    int bottom = top + ch;
    // A big vampire passes through this block and through the height block further down, so both
    // sets of changes add up for it.
    if (bigHead && (type == ActorZombie || type == ActorVampire))
    {
        top -= type == ActorZombie ? 12 : 22;
        bottom -= 16;
        left -= 5;
        right += 5;
    }
    else if (bigHead && type == ActorYeti)
    {
        top -= 6;
        bottom -= 6;
        left -= 6;
        right += 6;
    }
    if (type == ActorBomb)
    {
        top += 15;
        bottom += 15;
        left -= 12;
        right -= 12;
    }
    else if ((bigHead && type == ActorVampire) || type == ActorGloopling)
    {
        // The height is taken off the screen y, so the rectangle rises with a hovering body. The
        // big vampire also grows by 4 on both sides while its current state is StateMove.
        if (type == ActorVampire)
        {
            top -= heightOffset;
            bottom -= heightOffset;
            if (state == StateMove)
            {
                left -= 4;
                right += 4;
            }
        }
        else
        {
            top -= 8 + heightOffset;
            bottom -= 32 + heightOffset;
        }
    }
    else if (finalAdjustments && type == ActorPoisonCloud)
    {
        // A 26 x 22 cloud loses 5 at the top and 4 at the bottom, while its left edge moves 8 and
        // its right edge 5 to the left: the box ends 13 high and 3 wider.
        top += ch / 4;
        bottom -= ch / 5;
        left -= cw / 3;
        right -= cw / 5;
    }
    left += mw / 2 + 3;
    right += mw / 2 - 3;
    top -= mh / 2;
    bottom -= mh / 2;
    if (finalAdjustments && (type == ActorDemon || type == ActorYeti) && nextState == StateClass)
        bottom += 16;
    return GameRect(top, left, bottom, right);
}

GameRect Monster::GetCollisionRect()
{
    GameContext* game = GameContext::GetInstance();
    // Without a game the last stored rectangle is returned, which may be the stomp test's
    // unadjusted one.
    if (game == nullptr)
        return collisionRect;
    collisionRect = BuildRect(*game, true);
    return collisionRect;
}

bool Monster::IsCollidingOnTop(GameContext& game, GameRect* heroRect, Player* hero)
{
    collisionRect = BuildRect(game, false);
    if (heroRect == nullptr || !heroRect->Intersect(collisionRect))
        return false;
    // Falling is a negative y velocity, so the allowance grows with the speed of the fall. With a
    // top of 155, a height of 22 and a velocity of -4, the hero's lower edge may reach 155 + 4 +
    // 22 / 5 = 163.
    const int vy = hero != nullptr ? MonsterCombatTruncate(hero->velocity.y) : 0;
    const int down = vy < 0 ? -vy : 0;
    const int height = collisionRect.bottom - collisionRect.top;
    if (heroRect->bottom <= collisionRect.top + down + height / 5)
        return true;
    // For a monster up to 32 high any overlap counts as coming from above, except for the
    // Gloopling, which is held to the edge test.
    return GetMonsterHeight() <= 32 && type != ActorGloopling;
}

// ---- Dying ----

void Monster::Dying_Entry(GameContext& game)
{
    if (held != 0)
        Release();
    if (demo)
        return;
    // A tracked type of -1 matches each type. Bombs can count here although they are left out of
    // kills below.
    if (Settings::MONSTER_TYPE_TO_TRACK == -1.0f || Settings::MONSTER_TYPE_TO_TRACK == static_cast<float>(type))
    {
        GameSetAttr("specialKills", GameGetAttr("specialKills") + 1);
        GameSetAttr("maxSpecialKills", GameGetAttr("maxSpecialKills") + 1);
    }
    if (type != ActorBomb)
        ++game.runCounters.kills;
    TraceRunEvent(RunEvent::Kill, type, bigHead ? 1 : 0);
    // Leaves the dying state alone but sets the drift with the level, which replaces any fling.
    Release();
}

void Monster::CountLifetimeKill(GameContext& game, int32_t asType, bool kindAchievement)
{
    if (demo)
        return;
    MonsterRunCounters::Lifetime& lifetime = game.runCounters.lifetime;
    ++lifetime.kills;
    if (bigHead)
        ++lifetime.bigHeadKills;
    int32_t* kind = nullptr;
    const char* achievement = nullptr;
    // asType books the kill under another kind: a werewolf passed as ActorDemon raises demonKills.
    // A type without a case raises no kind counter, only the totals above.
    switch (asType == -1 ? type : asType)
    {
    case ActorZombie:
        kind = &lifetime.zombieKills;
        achievement = "ZOMBIE";
        break;
    case ActorDemon:
        kind = &lifetime.demonKills;
        achievement = "DEMON";
        break;
    case ActorVampire:
        kind = &lifetime.vampireKills;
        achievement = "VAMPIRE";
        break;
    case ActorMummy:
        kind = &lifetime.mummyKills;
        achievement = "MUMMY";
        break;
    case ActorYeti:
        kind = &lifetime.yetiKills;
        break;
    default:
        break;
    }
    if (kind != nullptr)
        ++*kind;
    GameUnlockAchievement("MONSTER", lifetime.kills);
    // An achievement name is set only in cases that set kind too, so *kind is not read through
    // null. The yeti has a counter but no name.
    if (kindAchievement && achievement != nullptr)
        GameUnlockAchievement(achievement, *kind);
}

void Monster::DyingUpdateBase(GameContext& game, bool releaseHeld)
{
    if (releaseHeld && held != 0)
        Release();
    UpdateAnimation(game);
    if (velocity.x != 0.0f || velocity.y != 0.0f)
        UpdateAnimation(game);
    // Damped before it is applied: a fling of 16 moves the monster 12.8, then 10.24, and would
    // come to about 64 in all if nothing cut it short.
    velocity.x *= 0.8f;
    velocity.y *= 0.8f;
    position.x += velocity.x;
    position.y += velocity.y;
    if (emitter != nullptr)
    {
        // An emitter the particle manager no longer knows must not be written to, so the pointer
        // is dropped instead.
        if (ParticleManager::IsValid(emitter))
            emitter->position = position;
        else
            emitter = nullptr;
    }
    if (frame == 7)
        nextState = StateDead;
}

// ---- The beam hold ----

void Monster::Hold(int32_t mode)
{
    if (mode == 1)
        holdTime = 0.0f;
    if (bigHead && type == ActorVampire && mode == 2 && !released)
        position.y -= 16.0f;
    // The height is folded into the position and set to 0 below, so a repeated Hold() does not add
    // it again.
    position.y += static_cast<float>(heightOffset);
    GameContext* game = GameContext::GetInstance();
    Player* hero = game != nullptr ? HeroOf(*game) : Player::GetCurrent();
    if (hero != nullptr)
    {
        const Vec h = hero->GetPosition();
        const Vec o = game != nullptr ? DrawOffsets(*game) : Vec(0.0f, 0.0f);
        // The draw offsets are taken off the hero's position to bring both points into the same
        // space before they are subtracted.
        holdOffset = Vec(position.x - (h.x - o.x), position.y - (h.y - o.y));
    }
    held = mode;
    heightOffset = 0;
}

void Monster::Release()
{
    held = 0;
    if (demo)
        return;
    if (nextState != StateDying && nextState != StateDead && nextState != StateFallingDeath)
    {
        // The Gloopling and the big vampire go back to moving and the others fall. A bomb keeps
        // its state but is still marked as released.
        if (type != ActorBomb)
            nextState = type == ActorGloopling || (bigHead && type == ActorVampire) ? StateMove : StateFalling;
        released = true;
    }
    if (type == ActorBomb)
        return;
    // Also on the way out: a dying monster drifts on with the level instead of its fling.
    GameContext* game = GameContext::GetInstance();
    // The speeds are per second and the velocity is per step: a heldSpeed of 100 at the fallback
    // step of 0.016 gives 1.6.
    const float dt = game != nullptr ? game->m_fixedStep : 0.016f;
    velocity = Vec((game != nullptr ? LevelSpeed(*game) : 0.0f) * dt, heldSpeed * dt);
}

// ---- Coins ----

void Monster::SpawnCoins(GameContext& game, _Vector2<float>& at)
{
    if (demo)
        return;
    Player* hero = HeroOf(game);
    CoinDropInput input;
    input.bigHead = bigHead;
    input.collectCoins = collectCoins;
    input.weaponType = hero != nullptr ? hero->weapon.type : WEAPON_SHOTGUN;
    input.specialAmmo = hero != nullptr && hero->specialAmmo;
    // The drop builds the money bag's chance unless the run is crowded or the hero flies or rides.
    const bool buildsChance = Settings::MONSTER_MULTIPLIER < 4.0f && input.weaponType != WEAPON_JETPACK &&
                              input.weaponType != WEAPON_BIKE;
    const int32_t base = MonsterCombatTruncate(Settings::CRITICAL_COIN_CHANCE);
    // Worked out before the drop, which may change Coin::criticalChance. A standing chance of 10
    // and a base of 40 give 10 + 40 x 40 / 100 = 26. The 64-bit product keeps a large base from
    // overflowing.
    const int64_t reached = static_cast<int64_t>(Coin::criticalChance) + static_cast<int64_t>(base) * base / 100;
    SpawnCoinDrop(game, at, input);
    if (buildsChance)
    {
        ++game.runCounters.criticalChances;
        // A chance that had reached 20 and stands at 0 after the drop is taken as a money bag
        // having come out.
        if (reached >= 20 && Coin::criticalChance == 0)
            ++game.runCounters.criticalCoins;
    }
}

// ---- Drawing ----

void Monster::DrawShadow(GameContext& game)
{
    Batch* batch = game.GetBatch();
    if (batch == nullptr || !pShadow || !shadowVisible || !visible || nextState == StateDying ||
        nextState == StateDead)
        return;
    Vec at = shadowPosition;
    if (!screenSpace)
    {
        const Vec offsets = DrawOffsets(game);
        at.x += offsets.x;
        at.y += offsets.y;
    }
    batch->Add(2, pShadow, at, c_white, shadowSize, shadowSize, 0.0f, 1.0f, 0.0f, 1.0f, shadowRotation,
               Plinth::DisplayManager::BLEND_SRC_ALPHA, Plinth::DisplayManager::BLEND_INV_SRC_ALPHA);
}

void Monster::DrawBase(GameContext& game, _Vector2<float>& at, int layer)
{
    if (nextState == StateDead)
        return;
    const float s = GetScale();
    // The point belongs to the caller, so this shift and the one in DrawHealthBar() are still in
    // it after the draw.
    if (bigHead)
        at.y += 16.0f;
    const Plinth::SmartPtr<Plinth::Texture2D> texture = bigHead ? GetBigHeadTexture() : GetTexture();
    Batch* batch = game.GetBatch();
    if (batch != nullptr && texture)
    {
        // The sheet holds 8 x 8 pictures: frame 3 of animation 2 spans u 0.375 to 0.5 and v 0.25
        // to 0.375.
        const float u = static_cast<float>(frame) / 8.0f;
        const float v = static_cast<float>(anim) / 8.0f;
        batch->Add(layer, texture, at, c_white, direction == 1 ? -s : s, s, u, u + 0.125f, v, v + 0.125f, rotation,
                   Plinth::DisplayManager::BLEND_SRC_ALPHA, Plinth::DisplayManager::BLEND_INV_SRC_ALPHA);
    }
    if (highFiveTouched)
        popDone = false;
    DrawHighFive(game, at, layer);
    DrawHealthBar(game, at, layer);
}

void Monster::DrawHighFive(GameContext& game, _Vector2<float>& at, int layer)
{
    Batch* batch = game.GetBatch();
    if (batch == nullptr || popDone)
        return;
    if (popSize > 0.0f && popSize < 64.0f && pHighFivePop)
        batch->Add(layer, pHighFivePop, at, PopColour(popSize), popSize, popSize, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f,
                   Plinth::DisplayManager::BLEND_SRC_ALPHA, Plinth::DisplayManager::BLEND_INV_SRC_ALPHA);
    if (ringSize > 0.0f && ringSize < 64.0f && pHighFiveRing)
        batch->Add(layer, pHighFiveRing, at, PopColour(ringSize), ringSize, ringSize, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f,
                   Plinth::DisplayManager::BLEND_SRC_ALPHA, Plinth::DisplayManager::BLEND_INV_SRC_ALPHA);
}

namespace
{
// Made with the program: each name is longer than a short string, so made where it is drawn it
// would allocate in every frame a bar shows, or in the first.
const std::string c_backName = "health_bar_01_back.png";
const std::string c_fillName = "health_bar_01_fill.png";
} // namespace

void Monster::DrawHealthBar(GameContext& game, _Vector2<float>& at, int layer)
{
    Batch* batch = game.GetBatch();
    // Moved before the batch test, so the caller gets the same position back with or without a
    // batch.
    if (health >= 1 && health < maxHealth && !demo)
        at.y += 60.0f;
    if (batch == nullptr)
        return;
    if (health >= 1 && health < maxHealth && !demo)
    {
        Kelm::SpriteFrameCache* cache = Singleton<Kelm::SpriteFrameCache>::Create();
        const Plinth::SmartPtr<Kelm::SpriteFrame> back = cache->spriteFrameByName(c_backName);
        const Plinth::SmartPtr<Kelm::SpriteFrame> fill = cache->spriteFrameByName(c_fillName);
        if (back && back->m_texture)
        {
            const float w = back->m_rect.x1 - back->m_rect.x0;
            const float h = back->m_rect.y1 - back->m_rect.y0;
            batch->Add(layer, back->m_texture, at, c_white, w / 2.0f, h / 2.0f, back->m_uFrom, back->m_uTo,
                       back->m_vFrom, back->m_vTo, 0.0f, Plinth::DisplayManager::BLEND_SRC_ALPHA,
                       Plinth::DisplayManager::BLEND_INV_SRC_ALPHA);
        }
        if (fill && fill->m_texture)
        {
            const float frameWidth = fill->m_rect.x1 - fill->m_rect.x0;
            const float frameHeight = fill->m_rect.y1 - fill->m_rect.y0;
            // Take a frame 128 wide: half is 64 and a full bar 60. At 5 of 10 health the width is
            // 30 and the centre moves by (30 - 64) / 2 + 1 = -16, at full width by -1. Centre less
            // half the width is -31 both times, so the bar empties from the right.
            const int half = MonsterCombatTruncate(frameWidth / 2.0f);
            const int width = MonsterCombatTruncate(static_cast<float>(health) / static_cast<float>(maxHealth) *
                                       static_cast<float>(half - 4));
            const Vec fillAt(at.x + static_cast<float>((width - half) / 2 + 1), at.y);
            batch->Add(layer, fill->m_texture, fillAt, c_white, static_cast<float>(width), frameHeight / 2.0f - 2.0f,
                       fill->m_uFrom, fill->m_uTo, fill->m_vFrom, fill->m_vTo, 0.0f,
                       Plinth::DisplayManager::BLEND_SRC_ALPHA, Plinth::DisplayManager::BLEND_INV_SRC_ALPHA);
        }
    }
    if (held != 0 && pQuasarCapture)
    {
        // Starts again from the monster's own position, because the big head and the health bar
        // may have shifted the point passed in.
        Vec capture = GetPosition();
        capture.x += ScrollOffset(game);
        if (bigHead && type == ActorVampire)
            capture.y -= 16.0f;
        // The integer division keeps each picture for four beam frames: beamFrame 10 gives column
        // 2, which starts at u 0.25.
        const float u = static_cast<float>(beamFrame / 4) / 8.0f;
        batch->Add(c_layerCapture, pQuasarCapture, capture, c_white, 64.0f, 64.0f, u, u + 0.125f, 0.0f, 1.0f, 0.0f,
                   Plinth::DisplayManager::BLEND_SRC_ALPHA, Plinth::DisplayManager::BLEND_INV_SRC_ALPHA);
    }
}

void Monster::PlayRandomDeathPop(GameContext& game)
{
    if (GameSound* sound = game.GetGameSound())
    {
        // The previous pop has to be released before its handle is overwritten below. A handle
        // that is no longer valid is simply replaced.
        if (pSoundPop != nullptr && sound->IsValid(pSoundPop, c_soundZombieDie))
            sound->Release(pSoundPop, c_soundZombieDie);
    }
    pSoundPop = Player::PlayEffect(game, c_soundZombieDie);
}
