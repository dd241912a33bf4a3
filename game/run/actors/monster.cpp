/*
 * Gives the run's monsters their shared behaviour: walking, falling, dying, being held by the
 * hero's beam, taking damage, casting a shadow and being saved. Update first handles the hold and
 * the counters, then runs the current state, and last derives visibility and shadow from the new
 * position. States never call each other; they set nextState, and RunStateTable makes the change
 * on its next call. Ground probes leave the chunk they met in chunk, which landing and walking
 * read straight afterwards. Removal is requested by setting kill. The chance of a big head is
 * static, so all monsters of a run share it and StartRun has to clear it.
 */
#include "game/run/actors/monster.h"

#include "engine/audio/plinth_sound.h"
#include "engine/core/file.h"
#include "engine/render/texture.h"
#include "game/core/game_context.h"
#include "game/core/game_rect.h"
#include "game/core/game_sound.h"
#include "game/core/game_utilities.h"
#include "game/core/logical_window.h"
#include "game/core/mersenne_twister.h"
#include "game/core/settings.h"
#include "game/economy/game_economy.h"
#include "game/economy/game_services.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/actor_world.h"
#include "game/run/actors/beam.h"
#include "game/run/actors/player.h"
#include "game/run/actors/record_fields.h"
#include "game/run/actors/weapon.h"
#include "game/run/level.h"
#include "game/run/level_chunk.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// A percentage. Each SetBigHead call that gets past the Gloopling check adds to it, and a success
// sets it back to 0 first.
int32_t Monster::bigHeadChance = 0;
Plinth::SmartPtr<Plinth::Texture2D> Monster::pHighFivePop;
Plinth::SmartPtr<Plinth::Texture2D> Monster::pHighFiveRing;
Plinth::SmartPtr<Plinth::Texture2D> Monster::pSplatTexture;
Plinth::SmartPtr<Plinth::Texture2D> Monster::pShadow;
Plinth::SmartPtr<Plinth::Texture2D> Monster::pHealthBar;
Plinth::SmartPtr<Plinth::Texture2D> Monster::pQuasarCapture;
Plinth::PlinthSound* Monster::pSoundPop = nullptr;
// Called through a pointer, so another factory can take the manager's place.
Actor* (*Monster::createRocket)(int type) = &ActorManager::Create;

// RunStateTable uses the state's number as the index, so the rows must stay in the order of those
// numbers. The columns are entry, update, exit and name; a null function is skipped.
const Monster::StateRow Monster::c_commonStates[Monster::c_commonStateCount] = {
    {nullptr, &Monster::Idle_Update, nullptr, "Idle"},
    {nullptr, &Monster::Move_Update, nullptr, "Move"},
    {&Monster::Falling_Entry, &Monster::Falling_Update, &Monster::Falling_Exit, "Falling"},
    {&Monster::Dying_Entry, &Monster::Dying_Update, nullptr, "Dying"},
    {nullptr, &Monster::Dead_Update, nullptr, "Dead"},
    {&Monster::FallingDeath_Entry, &Monster::FallingDeath_Update, nullptr, "Falling death"},
    {&Monster::Static_Entry, &Monster::Static_Update, nullptr, "Static"},
    {&Monster::DemoWalk_Entry, &Monster::DemoWalk_Update, &Monster::DemoWalk_Exit, "Demo walk"},
    {&Monster::DemoDrop_Entry, &Monster::DemoDrop_Update, &Monster::DemoDrop_Exit, "Demo drop"},
};

namespace
{
constexpr int c_weaponBike = 5;
constexpr int c_crateType = 28;
// Taken from a speed counted in units per step, not per second. With a step of 1/60 s each step
// takes off 0.0875, so a fall from rest reaches the limit of -3 on the 35th step.
constexpr float c_fallGravity = 5.25f;
constexpr float c_fallSpeedLimit = -3.0f;
// Indexed by the environment's number, so the order matters.
constexpr int c_environmentTypes[6] = {ActorDemon, ActorMummy, ActorVampire, ActorZombie, ActorYeti, ActorGloopling};

using Vec = _Vector2<float>;

using ActorWorld::DrawOffsets;
using ActorWorld::HalfHeight;
using ActorWorld::HalfWidth;
using ActorWorld::HeroOf;
using ActorWorld::LevelOf;
using ActorWorld::ScrollOffset;

// A float to int cast outside the int range is undefined in C++, so the ends are clamped here.
int32_t Truncate(float value)
{
    // Written as a negated comparison so that NaN lands here as well and becomes 0. 2147483520 is
    // the largest float below 2^31.
    if (!(value > -2147483520.0f))
        return value != value ? 0 : INT32_MIN;
    return value >= 2147483520.0f ? INT32_MAX : static_cast<int32_t>(value);
}

using RecordFields::GetFloat;
using RecordFields::GetInt;
using RecordFields::PutFloat;
using RecordFields::PutInt;

} // namespace

Monster::Monster(int32_t monsterTypeId) : Actor(monsterTypeId), monsterType(monsterTypeId)
{
    // Idle_Update waits for this flag, so a new monster stands still until UpdateOnScreen has
    // found it in view.
    onScreen = false;
}

Monster::~Monster()
{
    // The hero's beam may still point at this monster, and that pointer must go before the object
    // does.
    if (Player* hero = Player::GetCurrent())
        hero->RemoveFromBeam(this);
    // A beam the hero has left behind may hold the monster too: every beam lets go of it.
    Beam::ForgetMonster(this);
    // Named in full because derived parts are already gone at this point. It stops a loop sound
    // still playing; a second call finds the handle cleared and does nothing more.
    Monster::Destroy();
}

// ---- Content and spawning ----

void Monster::LoadContent()
{
    pHighFivePop = LoadTexture2D("textures/snapPop.tex");
    pHighFiveRing = LoadTexture2D("textures/snapRing.tex");
    pSplatTexture = LoadTexture2D("textures/effect_bandageexplosion.tex");
    pShadow = LoadTexture2D("textures/effect_shadow.tex");
    pHealthBar = LoadTexture2D("textures/white.tex");
    pQuasarCapture = LoadTexture2D("textures/effect_beam_capture.tex");
}

void Monster::UnloadContent()
{
    pHighFivePop = Plinth::SmartPtr<Plinth::Texture2D>();
    pHighFiveRing = Plinth::SmartPtr<Plinth::Texture2D>();
    pSplatTexture = Plinth::SmartPtr<Plinth::Texture2D>();
    pShadow = Plinth::SmartPtr<Plinth::Texture2D>();
    pHealthBar = Plinth::SmartPtr<Plinth::Texture2D>();
    pQuasarCapture = Plinth::SmartPtr<Plinth::Texture2D>();
    pSoundPop = nullptr;
}

int32_t Monster::Roll()
{
    return MathHelper::PercentRoll();
}

float Monster::Dt(const GameContext& game)
{
    return game.m_fixedStep;
}

void Monster::StartRun(GameContext& game)
{
    // Static, so a new run would otherwise start with the chance the last one had built up.
    bigHeadChance = 0;
    game.runCounters.StartRun();
}

int32_t Monster::GetMonsterType(int environment)
{
    // -1 stands for no type; callers have to check for it.
    if (environment < 0 || environment >= 6)
        return -1;
    return c_environmentTypes[environment];
}

int32_t Monster::GetMonsterTypeToSpawn(int environment)
{
    if (Settings::FREE_RANGE_MONSTERS == 0.0f)
    {
        // A setting of -1 means no guest. The roll is made only when there is one.
        if (Settings::GUEST_MONSTER != -1.0f && static_cast<float>(Roll()) <= Settings::GUEST_MONSTER_PROBABILITY)
            return Truncate(Settings::GUEST_MONSTER);
        return GetMonsterType(environment);
    }
    // One roll serves both tests below. With both settings present and a roll of 25 the tracked
    // type wins; a roll of 40 or more passes both and leads to the random choice.
    const int32_t roll = Roll();
    if (Settings::MONSTER_TYPE_TO_TRACK != -1.0f && roll < 40)
        return Truncate(Settings::MONSTER_TYPE_TO_TRACK);
    if (Settings::HIGH_FIVE_MONSTER != -1.0f && roll < 40)
        return Truncate(Settings::HIGH_FIVE_MONSTER);
    // Relies on five consecutive type numbers starting at the zombie's.
    return ActorZombie + Roll() % 5;
}

// Decides whether this monster gets a big head, then raises the shared chance for the next one.
// The three walking types need safe ground for it, unless the chance stands at exactly 100.
void Monster::SetBigHead(bool safeGround)
{
    if (type == ActorGloopling)
        return;
    if (Settings::BIGHEAD_PROBABILITY >= 100.0f || Settings::FORCE_BIGHEAD_TYPE == static_cast<float>(type))
        bigHeadChance = 100;
    const int32_t r = MathHelper::mt.genrand_int31();
    // Scales a 31-bit number to 0 to 99: 1073741824, half the range, gives 50.
    const int32_t roll = static_cast<int32_t>(static_cast<double>(r) * (100.0 / 2147483648.0));
    const bool groundCares = type == ActorZombie || type == ActorDemon || type == ActorMummy;
    if (bigHeadChance == 100 || (roll < bigHeadChance && (!groundCares || safeGround)))
    {
        // Set before the switch because GetCollisionHeight, used for the vampire, depends on it.
        bigHead = true;
        damage = 10;
        health = maxHealth = 20;
        bigHeadChance = 0;
        heightOffset = 0;
        switch (type)
        {
        case ActorZombie:
            bigDamage = 30;
            break;
        case ActorDemon:
        case ActorMummy:
            bigDamage = 10;
            break;
        case ActorVampire:
            // One of four heights, 0 to 3 times the collision height, which is already the big one
            // here.
            heightOffset = Settings::FLYING_VAMPIRES != 0.0f
                               ? static_cast<int32_t>(MathHelper::mt.genrand_int32() % 4u) * GetCollisionHeight()
                               : 0;
            if (Settings::SKY_MODE != 0.0f)
                heightOffset += 200;
            break;
        default:
            bigDamage = 0;
            break;
        }
    }

    float f = 1.0f;
    const Level* level = Level::GetCurrent();
    if (level != nullptr && Settings::MONSTER_TYPE_TO_TRACK == -1.0f)
    {
        const float distance = static_cast<float>(level->GetAbsoluteDistance());
        // Zero up to the set distance, rising to 1 at twice that distance: with 1000 set, 1500
        // gives 0.5. A setting of 0 would divide by zero and counts as 1.
        f = Settings::BIGHEAD_DISTANCE != 0.0f ? distance / Settings::BIGHEAD_DISTANCE - 1.0f : 1.0f;
        f = std::clamp(f, 0.0f, 1.0f);
    }
    // Squaring keeps small values from adding anything. A factor of 0.5 and a probability of 20
    // make p = 10 and add 1; the full 20 adds 4; a p of 9 or less adds 0 in whole numbers.
    const uint32_t p = static_cast<uint32_t>(std::max(0, Truncate(f * Settings::BIGHEAD_PROBABILITY)));
    bigHeadChance += static_cast<int32_t>(p * p / 100u);
}

// ---- Life cycle ----

void Monster::Init(ActorTemplate* actorTemplate)
{
    emitter = nullptr;
    PlayAnim(RowWalk, true);
    // Both are set together, so the table sees no pending change.
    state = nextState = StateIdle;
    rotation = 0.0f;
    demo = waiting = noShadow = screenSpace = false;
    lastGround = nullptr;
    shadowRotation = 0.0f;
    extraDropper = static_cast<float>(Roll()) < Settings::EXTRA_DROPPERS;
    triggerDistance = 0.0f;
    claimedBy = 0;
    velocity = Vec(0.0f, 0.0f);
    collectCoins = stompedOnce = released = highFiveTouched = false;
    jumpOverStage = 0;
    held = 0;
    holdOffset = Vec(0.0f, 0.0f);
    holdTime = 0.0f;
    popSize = ringSize = 0.0f;
    popDone = true;
    // Values given by SetBigHead survive, so it may be called before Init.
    if (!bigHead)
    {
        bigDamage = 0;
        heightOffset = 0;
    }
    // 1 walks to the left and -1 to the right, as Move_Update reads it.
    direction = static_cast<float>(MathHelper::mt.genrand_int31() % 100) < Settings::LEFT_TURN ? 1 : -1;
    // The template's context has to be a LevelChunk or null; the cast does not check.
    spawnChunk = actorTemplate != nullptr ? static_cast<LevelChunk*>(actorTemplate->context) : nullptr;
}

void Monster::Destroy()
{
    kill = true;
    if (loopSound == nullptr)
        return;
    // The handle is a slot of the game's sound player: without the player it is gone already, and
    // a slot that has moved on to another effect is not ours to stop.
    GameContext* game = GameContext::GetInstance();
    GameSound* sound = game != nullptr ? game->GetGameSound() : nullptr;
    if (sound != nullptr)
    {
        // A number of 0 or more means the handle is a slot of the player and must be checked
        // against its effect. A negative one means the handle is itself the sound object, which is
        // stopped directly.
        if (loopSoundEffect >= 0)
        {
            if (sound->IsValid(loopSound, loopSoundEffect))
                sound->Release(loopSound, loopSoundEffect);
        }
        else
        {
            static_cast<Plinth::PlinthSoundPAM*>(loopSound)->Stop(0.0f);
        }
    }
    // Makes a later Destroy, such as the destructor's, leave the sound alone.
    loopSound = nullptr;
}

_Vector2<float> Monster::GetPosition() const
{
    // A held monster's position is already its real height, so the offset is not added.
    if (held != 0)
        return position;
    return Vec(position.x, position.y + static_cast<float>(heightOffset));
}

_Vector2<float> Monster::GetDrawPosition(GameContext& game) const
{
    Vec at = position;
    // A screen space position needs no scrolling.
    if (!screenSpace)
    {
        const Vec offsets = DrawOffsets(game);
        at.x += offsets.x;
        at.y += offsets.y;
    }
    at.y += static_cast<float>(heightOffset);
    return at;
}

_Vector2<float> Monster::GetShownPosition(GameContext& game) const
{
    if (demo)
        return position;
    const Vec offsets = DrawOffsets(game);
    Vec at(position.x + offsets.x, position.y + offsets.y);
    // Moves with the hero's transition, so both shift by the same amount.
    if (Player::runRecord.transitionStarted)
        at.y += Player::runRecord.transitionOffset;
    return at;
}

// Looks at nextState, so a monster killed this step counts as leaving before its death state has
// begun. Bombs are asked about their own exploding state.
bool Monster::IsLeaving() const
{
    if (type == ActorBomb)
        return nextState == BombExplode;
    return nextState == StateDying || nextState == StateDead;
}

// ---- The update ----

void Monster::Update(GameContext& game)
{
    const float dt = game.m_fixedStep;
    Player* hero = HeroOf(game);
    if (held != 0)
    {
        beamFrame = (beamFrame + 1) % 32;
        // Falling to death also ends a hold, although IsLeaving does not count it.
        const bool leaving = type == ActorBomb ? nextState == BombExplode
                                               : nextState == StateDying || nextState == StateDead ||
                                                     nextState == StateFallingDeath;
        if (leaving)
        {
            Release();
        }
        else
        {
            if (anim != GetHeldAnim())
                PlayRow(GetHeldAnim());
            if (held == 1 && type != ActorBomb && hero != nullptr)
            {
                const float s = std::sin(holdTime * 6.28f);
                holdTime += dt;
                // The distance grows with the beam's power: a power of 20 gives 100 units. The
                // monster is pushed outwards at 250 units a second until it gets there.
                const float reach = static_cast<float>(game.GetServices().GetQuasarPowerByLevel(0)) * 1.5f + 70.0f;
                if (holdOffset.x < reach && !demo)
                    holdOffset.x += dt * 250.0f;
                const Vec h = hero->GetPosition();
                const Vec o = DrawOffsets(game);
                // Subtracting the draw offsets turns the hero's screen position into the monster's
                // coordinates. The sine adds a bob of 0 to 1 unit, about once a second.
                const float target = h.y - o.y + holdOffset.y + (position.y - h.y) * -0.1f + (s + 1.0f) / 2.0f;
                // Height follows like a spring: the speed is driven towards the target and damped
                // by 1 % each step, while x is fixed to the hero directly.
                if (target > position.y)
                    heldSpeed += dt * 1000.0f;
                else if (target < position.y)
                    heldSpeed -= dt * 1000.0f;
                position.x = h.x - o.x + holdOffset.x;
                position.y += heldSpeed * dt;
                heldSpeed *= 0.99f;
                Hold(1);
            }
            if (HasEntityCollidedWithWall(game))
            {
                Level* level = LevelOf(game);
                // Uses the rectangle the wall test has just filled in, so the two calls must stay
                // in this order.
                LevelChunk* under = level != nullptr ? level->GetChunkUnderPlayer(game, collisionRect) : nullptr;
                const float ground = under != nullptr ? under->GetHeight() + 104.0f : 0.0f;
                // Touching ground is harmless, but a starting piece may be hit from its side.
                // There only a monster already at standing height, compared in whole units, counts
                // as resting on it; otherwise the collision destroys it.
                if (under != nullptr &&
                    (under->GetPieceType() != LevelChunk::PieceStart || Truncate(position.y) == Truncate(ground)))
                {
                    if (hero == nullptr || !hero->IsSecondaryTarget(this))
                    {
                        position.y = ground;
                        velocity.y = 0.0f;
                        heldSpeed = 0.0f;
                        Hold(1);
                    }
                }
                else
                {
                    if (type == ActorBomb)
                    {
                        nextState = BombExplode;
                    }
                    else
                    {
                        nextState = StateDying;
                        velocity.x = 0.0f;
                    }
                    heldSpeed = 0.0f;
                }
            }
        }
    }

    if (!demo && hero != nullptr && hero->weapon.type == c_weaponBike && type != ActorPoisonCloud)
    {
        // Positive once the hero is to the right of the monster. A dx of -20 gives stage 1, 130
        // later gives stage 2, and the next update counts the jump. Stage 3 is final, so each
        // monster counts once.
        const int dx = Truncate(hero->GetPosition().x - (GetPosition().x + DrawOffsets(game).x));
        if (jumpOverStage == 0 && dx >= -31 && dx <= 31)
            jumpOverStage = 1;
        else if (jumpOverStage == 1 && dx >= 129)
            jumpOverStage = 2;
        else if (jumpOverStage == 2)
        {
            ++game.runCounters.monstersJumped;
            jumpOverStage = 3;
        }
    }

    // ApplyDamage sets 0.1, so a monster ignores further hits for two updates, whatever the step's
    // length.
    if (hitCooldown > 0.0f)
        hitCooldown = std::max(0.0f, hitCooldown - 0.05f);

    if (!popDone)
    {
        // Growing 320 units a second, the pop is over after about 0.2 seconds.
        if (popSize >= 64.0f)
        {
            popDone = true;
        }
        else
        {
            popSize += dt * 320.0f;
            ringSize += dt * 320.0f;
        }
    }

    // The state moves the monster, so visibility must follow it, and the shadow depends on
    // visibility.
    UpdateState(game);
    UpdateOnScreen(game);
    UpdateShadow(game);
}

// Makes at most one change of state per call: exit of the old, entry of the new, then the new
// state's update in the same step. A change asked for by an entry or update waits for the next
// call. The table is passed in, so a caller can supply its own states.
void Monster::RunStateTable(GameContext& game, const StateRow* table, int count)
{
    if (table == nullptr || count <= 0)
        return;
    // A number outside the table is still taken over as the state, but nothing runs for it.
    const auto valid = [count](int32_t id) { return id >= 0 && id < count; };
    if (nextState != state)
    {
        if (valid(state) && table[state].exit != nullptr)
            (this->*table[state].exit)(game);
        // Assigned before the entry runs, so the entry already sees the new state.
        state = nextState;
        if (valid(state) && table[state].entry != nullptr)
            (this->*table[state].entry)(game);
    }
    if (valid(state) && table[state].update != nullptr)
        (this->*table[state].update)(game);
}

void Monster::UpdateState(GameContext& game)
{
    RunStateTable(game, c_commonStates, c_commonStateCount);
}

// Starts the row again even when it is already playing, which is why Move_Update and
// Falling_Update compare anim first. Frame times are in milliseconds. A loopFromFrame of -1 means
// frame 0 and a lastFrameIndex of -1 means frame 7.
void Monster::PlayAnim(int32_t row, bool loop, float frameMs, int32_t startFrame, int32_t loopFromFrame,
                       int32_t lastFrameIndex)
{
    anim = row;
    animLoops = loop;
    frameTime = frameTimer = frameMs;
    frame = startFrame;
    loopFrom = loopFromFrame;
    lastFrame = lastFrameIndex;
    animPlaying = true;
}

void Monster::UpdateAnimation(GameContext& game)
{
    if (!animPlaying)
        return;
    // The step is in seconds and the timer in milliseconds.
    frameTimer -= game.m_fixedStep * 1000.0f;
    if (frameTimer >= 0.0f)
        return;
    // The overshoot is dropped: with steps of 16 ms, a frame of 100 ms is shown for seven steps,
    // 112 ms.
    frameTimer = frameTime;
    const int32_t last = lastFrame == -1 ? 7 : lastFrame;
    if (frame >= last)
    {
        if (animLoops)
        {
            frame = loopFrom == -1 ? 0 : loopFrom;
        }
        else
        {
            // A row that does not loop stays on its last frame.
            animPlaying = false;
            frame = last;
        }
        return;
    }
    ++frame;
}

// ---- Probes ----

float Monster::ScreenX(GameContext& game, bool addScroll) const
{
    // Level positions count from the middle of the screen, and adding half the width counts from
    // its left edge.
    const float scroll = addScroll ? ScrollOffset(game) : 0.0f;
    return position.x + scroll + HalfWidth();
}

float Monster::ScreenY() const
{
    // Level y grows upwards and screen y downwards: with a half height of 320, a y of 100 becomes
    // 220.
    return HalfHeight() - position.y;
}

void Monster::UpdateOnScreen(GameContext& game)
{
    const float x = ScreenX(game, !screenSpace) - HalfWidth();
    const float h = static_cast<float>(Truncate(HalfWidth()));
    const float margin = static_cast<float>(c_screenMargin);
    onScreen = x >= -h - margin && x <= h + margin;
    // Levels scroll to the left, so a monster past that edge will not return, while one beyond the
    // right edge is still to come.
    if (x < -h - margin)
        kill = true;
}

bool Monster::HasEntityCollidedWithWall(GameContext& game)
{
    const float sx = ScreenX(game, true);
    const int left = Truncate(sx - 11.0f);
    const int top = Truncate(ScreenY() + 13.0f);
    // The order is top, left, bottom, right: a box 22 wide and 26 high that begins 13 below the
    // monster's point.
    collisionRect = GameRect(top, left, top + 26, left + 22);
    Level* level = LevelOf(game);
    return level != nullptr && level->CollidedWithChunk(game, collisionRect, nullptr, nullptr);
}

bool Monster::HasEntityCollidedWithGround(GameContext& game, GameRect* out)
{
    const int base = Truncate(ScreenX(game, true) - 11.0f);
    const int top = Truncate(ScreenY() + 13.0f);
    // The wall test's box moved 14 to the right.
    GameRect probe(top, base + 14, top + 26, base + 36);
    Level* level = LevelOf(game);
    if (level == nullptr)
    {
        // Callers read chunk after the probe, so an old one must not be left behind.
        chunk = nullptr;
        return false;
    }
    return level->CollidedWithChunk(game, probe, out, this);
}

bool Monster::IsEntityOnGround(GameContext& game)
{
    const int base = Truncate(ScreenX(game, true) - 11.0f);
    const int top = Truncate(ScreenY() + 16.0f);
    // Reaches 9 units lower than the landing probe, 48 against 39 below the point, so that a
    // standing monster still touches its ground.
    GameRect probe(top, base + 14, top + 32, base + 36);
    Level* level = LevelOf(game);
    if (level == nullptr)
    {
        chunk = nullptr;
        return false;
    }
    return level->CollidedWithChunk(game, probe, nullptr, this);
}

// Tells a landing from a hit against a chunk's side. The feet may be as far from the surface as
// one step of falling: with the top at 400 and a speed of -3, feet from 397 to 403 land, while 404
// returns false and the caller treats it as a side hit.
bool Monster::TryLand(GameContext&, const GameRect& ground)
{
    const int feet = Truncate(ScreenY() + 13.0f) + 26;
    const float tolerance = std::fabs(velocity.y);
    const float g = static_cast<float>(ground.top);
    const float f = static_cast<float>(feet);
    if (!(g - tolerance <= f && f <= g + tolerance))
        return false;
    // 104 above the chunk's height is where a monster stands; the held case in Update uses the
    // same figure.
    if (chunk != nullptr)
        position.y = chunk->GetHeight() + 104.0f;
    velocity.y = 0.0f;
    heldSpeed = 0.0f;
    nextState = StateIdle;
    PlayRow(RowWalk);
    return true;
}

void Monster::CollideWithCrate(GameContext&)
{
    Actor* crate = ActorManager::GetActor(c_crateType, -1, 0);
    if (crate == nullptr)
        return;
    const float d = crate->GetPosition().x - position.x;
    if (std::fabs(d) >= 64.0f)
        return;
    // A held monster is destroyed by the crate instead of being pushed away.
    if (held != 0)
    {
        nextState = type == ActorBomb ? static_cast<int32_t>(BombExplode) : static_cast<int32_t>(StateDying);
        return;
    }
    const float s = d >= 0.0f ? 1.0f : -1.0f;
    // Restores a distance of exactly 64: with the crate 40 to the right, the monster moves 24 to
    // the left. The direction then leads away from the crate.
    position.x -= s * std::fabs(64.0f - std::fabs(d));
    direction = static_cast<int32_t>(s);
}

void Monster::UpdateShadow(GameContext& game)
{
    if (!onScreen || noShadow)
    {
        shadowVisible = false;
        return;
    }
    if (demo)
    {
        shadowVisible = true;
        shadowPosition = Vec(position.x, position.y - 16.0f);
        shadowSize = 24.5f;
        return;
    }
    const int base = Truncate(ScreenX(game, true) - 11.0f) + 14;
    const int top = Truncate(ScreenY() + 13.0f);
    // A box 1050 high, so that ground far below a flying or falling monster is still found.
    GameRect probe(top, base, top + 1050, base + 22);
    Level* level = LevelOf(game);
    LevelChunk* below = level != nullptr ? level->GetChunkUnderPlayer(game, probe) : nullptr;
    if (below == nullptr || below->IsEnd() || nextState == StateDead || nextState == StateFallingDeath)
    {
        shadowVisible = false;
        return;
    }
    // The shadow lies 16 below a standing monster's position, as in the demo.
    const float ground = below->GetHeight() + 88.0f;
    const float height = position.y + (held != 0 ? 0.0f : static_cast<float>(heightOffset));
    shadowVisible = true;
    shadowPosition = Vec(position.x, ground);
    // Shrinks evenly with height: 127.5 above the ground halves the size to 12.25, and from about
    // 245 upwards it stays at 1.
    shadowSize = std::clamp((height - ground) * -24.5f / 255.0f + 24.5f, 1.0f, 24.5f);
}

// ---- Sizes and queries ----

bool Monster::CanTarget()
{
    // Needs the monster in view but does not look at its health; IsTargetable does the reverse.
    return onScreen && nextState != StateDying && nextState != StateDead;
}

int32_t Monster::Damage()
{
    float factor = 1.0f;
    if (type == ActorZombie)
        factor = Settings::ZOMBIE_DAMAGE_MOD;
    else if (type == ActorVampire)
        factor = Settings::VAMP_DAMAGE_MOD;
    else if (type == ActorYeti)
        factor = Settings::YETI_DAMAGE_MOD;
    if (factor == 1.0f)
        return damage;
    // The fraction is dropped: 5 with a factor of 1.5 deals 7.
    return Truncate(static_cast<float>(damage) * factor);
}

namespace
{
// These types keep their collision box and height with a big head, although GetScale still returns
// the big size for them.
bool KeepsSmallSize(int type)
{
    return type == ActorDemon || type == ActorMummy || type == ActorYeti || type == ActorGloopling;
}
} // namespace

int32_t Monster::GetCollisionWidth()
{
    return c_collisionWidth;
}

int32_t Monster::GetCollisionHeight()
{
    return bigHead && !KeepsSmallSize(type) ? c_bigCollisionHeight : c_collisionHeight;
}

int32_t Monster::GetMonsterWidth()
{
    return c_monsterSize;
}

int32_t Monster::GetMonsterHeight()
{
    return bigHead && !KeepsSmallSize(type) ? c_bigMonsterSize : c_monsterSize;
}

float Monster::GetScale()
{
    return bigHead ? static_cast<float>(c_bigMonsterSize) : static_cast<float>(c_monsterSize);
}

bool Monster::IsTargetable()
{
    return health > 0 && nextState != StateDying && nextState != StateDead;
}

Plinth::SmartPtr<Plinth::Texture2D> Monster::GetTexture()
{
    return Plinth::SmartPtr<Plinth::Texture2D>();
}

Plinth::SmartPtr<Plinth::Texture2D> Monster::GetBigHeadTexture()
{
    return Plinth::SmartPtr<Plinth::Texture2D>();
}

int32_t Monster::GetHeldAnim()
{
    return RowFalling;
}

bool Monster::IsColliding(GameContext& game, GameRect* rect)
{
    // Dying monsters no longer touch anything, so they cannot hurt the hero on their way out.
    if (nextState == StateDying || nextState == StateDead || rect == nullptr)
        return false;
    collisionRect = GetCollisionRect();
    (void)game;
    return rect->Intersect(collisionRect);
}

void Monster::Kill()
{
    // Only asks for the change of state; the death's entry runs on the next table call. A death
    // already under way is not started again.
    if (nextState != StateDying && nextState != StateDead)
    {
        nextState = type == ActorBomb ? static_cast<int32_t>(BombExplode) : static_cast<int32_t>(StateDying);
        velocity = Vec(0.0f, 0.0f);
    }
    // Counted by the economy only in an event run whose statistic it is.
    if (!demo)
        GameIncrementCurrentAttr("tuteKills", 1);
}

void Monster::ApplyDamage(int32_t amount)
{
    // Hits during the cooldown are lost, not saved up: of two hits of 10 in one step, a health of
    // 20 loses only 10.
    if (hitCooldown > 0.0f)
        return;
    health -= amount;
    hitCooldown = 0.1f;
    if (health < 1)
        Kill();
}

// ---- Common states ----

void Monster::Idle_Update(GameContext& game)
{
    // Monsters ahead of the view wait here and keep their place.
    if (!onScreen)
        return;
    UpdateAnimation(game);
    nextState = StateMove;
    PlayRow(RowWalk);
}

void Monster::Move_Update(GameContext& game)
{
    // Going out of view sends it back to waiting.
    if (!onScreen)
    {
        nextState = StateIdle;
        PlayRow(RowWalk);
        return;
    }
    UpdateAnimation(game);
    CollideWithCrate(game);
    const float dt = game.m_fixedStep;
    if (held == 0)
    {
        if (anim != RowWalk)
            PlayRow(RowWalk);
        if (direction == -1)
        {
            position.x += speed * dt;
        }
        else
        {
            // Big heads of these types turn round before unsafe chunks, and only when walking
            // left. The turning step itself does not move them.
            const bool careful = bigHead && (type == ActorZombie || type == ActorDemon || type == ActorMummy);
            if (careful && (chunk == nullptr || !chunk->AreChunksSafe(4, 0)))
                direction = -direction;
            else
                position.x -= speed * dt;
        }
    }
    else if (anim != GetHeldAnim())
    {
        PlayRow(GetHeldAnim());
    }

    // The probe comes first in the condition, so chunk is refreshed for a poison cloud too, which
    // then counts as supported whatever was found.
    if (IsEntityOnGround(game) || type == ActorPoisonCloud)
    {
        lastGround = chunk;
    }
    else
    {
        Level* level = LevelOf(game);
        // The remembered chunk may have left the level, so its validity is checked before it is
        // read. Past the end of a middle piece the monster turns back; anywhere else it falls.
        if (lastGround == nullptr || level == nullptr || !level->IsValidChunk(lastGround) ||
            lastGround->GetPieceType() != LevelChunk::PieceMiddle)
        {
            nextState = StateFalling;
            return;
        }
        if (held == 0)
            direction = -direction;
        // Allows one turn only: if the next step finds no ground either, the monster falls.
        lastGround = nullptr;
    }
    if (direction == 1 && HasEntityCollidedWithWall(game) && held == 0)
        direction = -direction;
}

void Monster::Falling_Entry(GameContext&)
{
    // A monster let go by the beam keeps the speed it was thrown with.
    if (!released)
        velocity = Vec(0.0f, 0.0f);
    PlayRow(RowFalling);
}

void Monster::Falling_Update(GameContext& game)
{
    if (anim != RowFalling)
        PlayRow(RowFalling);
    if (type == ActorPoisonCloud)
        return;
    UpdateAnimation(game);
    const float dt = game.m_fixedStep;
    const float g = released ? c_fallGravity * 2.0f : c_fallGravity;
    // Speeds are in units per step, hence no step length when they are added to the position
    // below.
    velocity.y = std::max(c_fallSpeedLimit, velocity.y - g * dt);
    if (velocity.y > 0.0f)
        velocity.y *= 0.99f;
    position.x += velocity.x;
    position.y += velocity.y;
    velocity.x *= 0.99f;
    // An ordinary fall drifts on in the walking direction.
    if (!released && held == 0)
        position.x += (direction == -1 ? 1.0f : -1.0f) * fallDrift * dt;
    GameRect ground;
    // TryLand is reached only after a hit, and its refusal means a chunk's side was struck.
    if (HasEntityCollidedWithGround(game, &ground) && !TryLand(game, ground))
    {
        nextState = held != 0 ? StateDying : StateFallingDeath;
        velocity.x = 0.0f;
        heldSpeed = 0.0f;
        PlayRow(RowFalling);
        return;
    }
    if (position.y < c_fallLimit)
        nextState = StateDead;
}

void Monster::Falling_Exit(GameContext&)
{
    rotation = 0.0f;
    // Cleared so that the next fall starts from rest with normal gravity.
    released = false;
}

void Monster::Dead_Update(GameContext&)
{
    kill = true;
}

void Monster::FallingDeath_Entry(GameContext&)
{
    shadowVisible = false;
}

void Monster::FallingDeath_Update(GameContext& game)
{
    UpdateAnimation(game);
    const float dt = game.m_fixedStep;
    if (extraDropper)
    {
        velocity.y = std::max(Settings::MONSTER_GRAVITY_MAX, velocity.y - Settings::MONSTER_GRAVITY * dt);
        // Only a rotation already begun goes on.
        if (rotation > 0.0f)
            rotation += 0.5f;
    }
    else
    {
        velocity.y = std::max(c_fallSpeedLimit, velocity.y - c_fallGravity * dt);
    }
    position.x += velocity.x;
    position.y += velocity.y;
    GameRect ground;
    // A landing still saves the monster, since TryLand sends it back to Idle. A side hit only
    // stops the sideways movement.
    if (HasEntityCollidedWithGround(game, &ground) && !TryLand(game, ground))
    {
        velocity.x = 0.0f;
        heldSpeed = 0.0f;
        PlayRow(RowFalling);
    }
    if (position.y < c_fallLimit)
        nextState = StateDead;
}

void Monster::Static_Update(GameContext& game)
{
    UpdateAnimation(game);
}

namespace
{
// The menu walk's animation: row 2 looping (a yeti's frames 0 to 3), a Gloopling's row 0.
void PlayDemoWalkRow(Monster& monster)
{
    if (monster.type == ActorYeti)
        monster.PlayAnim(Monster::RowDemoWalk, true, Monster::c_defaultFrameTime, 0, 0, 3);
    else
        monster.PlayRow(monster.type == ActorGloopling ? Monster::RowWalk : Monster::RowDemoWalk);
}
} // namespace

void Monster::DemoWalk_Entry(GameContext&)
{
    direction = 1;
    speed = 40.0f;
    PlayDemoWalkRow(*this);
}

void Monster::DemoWalk_Update(GameContext& game)
{
    const int32_t row = type == ActorGloopling ? RowWalk : RowDemoWalk;
    if (anim != row)
        PlayDemoWalkRow(*this);
    UpdateAnimation(game);
    UpdateShadow(game);
    position.x -= speed * game.m_fixedStep;
    const float margin = IsiPadResolution() ? 32.0f : 64.0f;
    const float right = static_cast<float>(Truncate(HalfWidth() + margin));
    // Here 0 is the left edge, unlike in a run, so the limits are not symmetrical.
    onScreen = position.x >= -31.0f && position.x <= right;
    if (!onScreen)
        kill = true;
}

void Monster::DemoWalk_Exit(GameContext&) {}

void Monster::DemoDrop_Entry(GameContext&)
{
    direction = 1;
    const float inset = IsiPadResolution() ? 70.0f : 140.0f;
    position = Vec(HalfWidth() + 50.0f - inset, 175.0f);
    PlayRow(RowFalling);
}

void Monster::DemoDrop_Update(GameContext& game)
{
    UpdateAnimation(game);
    UpdateShadow(game);
    velocity.y = std::max(c_fallSpeedLimit, velocity.y - c_fallGravity * game.m_fixedStep);
    position.x += velocity.x;
    position.y += velocity.y;
    if (position.y < 75.0f)
    {
        position.y = 75.0f;
        PlayRow(RowWalk);
        // Setting both skips the walk's entry. The direction is already 1, the speed stays as it
        // was, and DemoWalk_Update switches to the walking row itself.
        state = nextState = StateDemoWalk;
    }
}

void Monster::DemoDrop_Exit(GameContext&) {}

// ---- Run-state record ----

bool Monster::SaveState(Plinth::File* file)
{
    if (file == nullptr)
        return false;
    // Zeroed first, so the gaps between fields are written as zeros. The offsets are the file's
    // format and must match those in LoadState. Health and the beam's hold are not stored.
    uint8_t record[c_recordSize] = {};
    record[0] = visible ? 1 : 0;
    record[1] = onScreen ? 1 : 0;
    PutFloat(record + 4, position.x);
    PutFloat(record + 8, position.y);
    PutInt(record + 12, state);
    PutInt(record + 16, nextState);
    PutFloat(record + 20, frameTimer);
    PutInt(record + 24, frame);
    PutInt(record + 28, anim);
    PutInt(record + 32, direction);
    PutFloat(record + 36, speed);
    PutFloat(record + 40, rotation);
    PutFloat(record + 44, velocity.x);
    PutFloat(record + 48, velocity.y);
    record[52] = extraDropper ? 1 : 0;
    record[53] = waiting ? 1 : 0;
    record[54] = animPlaying ? 1 : 0;
    record[55] = animLoops ? 1 : 0;
    PutFloat(record + 56, triggerDistance);
    PutInt(record + 60, claimedBy);
    record[64] = screenSpace ? 1 : 0;
    return file->Write(record, static_cast<unsigned>(c_recordSize));
}

bool Monster::LoadState(Plinth::File* file)
{
    if (file == nullptr)
        return false;
    uint8_t record[c_recordSize] = {};
    // Nothing is assigned before the whole record has been read, so a failed read leaves the
    // monster as it was.
    if (!file->Read(record, static_cast<unsigned>(c_recordSize)))
        return false;
    visible = record[0] != 0;
    onScreen = record[1] != 0;
    position = Vec(GetFloat(record + 4), GetFloat(record + 8));
    state = GetInt(record + 12);
    // Stored beside state, so a change still pending at the save is carried out after loading.
    // When the two are equal, no entry function runs.
    nextState = GetInt(record + 16);
    frameTimer = GetFloat(record + 20);
    frame = GetInt(record + 24);
    anim = GetInt(record + 28);
    direction = GetInt(record + 32);
    speed = GetFloat(record + 36);
    rotation = GetFloat(record + 40);
    velocity = Vec(GetFloat(record + 44), GetFloat(record + 48));
    extraDropper = record[52] != 0;
    waiting = record[53] != 0;
    animPlaying = record[54] != 0;
    animLoops = record[55] != 0;
    triggerDistance = GetFloat(record + 56);
    claimedBy = GetInt(record + 60);
    screenSpace = record[64] != 0;
    // The record holds no frame time or loop limits, so the row plays on with the defaults, frames
    // 0 to 7.
    frameTime = c_defaultFrameTime;
    loopFrom = lastFrame = -1;
    return true;
}
