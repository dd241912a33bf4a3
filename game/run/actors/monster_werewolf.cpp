/*
 * Runs a monster that stands still and now and then jumps on the spot, or waits hidden until the
 * hero is near. Its own state table mixes Monster's steps with new ones; the Monster entries that
 * are virtual still reach the overrides here. The usual round is Idle, Move, Jump, Falling and
 * back to Idle: Move counts the rest, Jump rises in fixed steps, and Falling brings it down to the
 * ground. A hidden one starts in Emerge, and the waiting flag keeps it from being touched or
 * targeted.
 */
#include "game/run/actors/monster_werewolf.h"

#include "engine/core/file.h"
#include "game/core/game_context.h"
#include "game/core/game_rect.h"
#include "game/core/game_sound.h"
#include "game/core/game_utilities.h"
#include "game/core/logical_window.h"
#include "game/core/settings.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/monster_ground.h"
#include "game/run/level_chunk.h"

#include <cmath>

Plinth::SmartPtr<Plinth::Texture2D> Werewolf::pTexture;
Plinth::SmartPtr<Plinth::Texture2D> Werewolf::pTextureBig;
Plinth::SmartPtr<Plinth::Texture2D> Werewolf::pWerewolfEffectTexture;
Plinth::SmartPtr<Plinth::Texture2D> Werewolf::pDustEffectTexture;
Plinth::SmartPtr<Plinth::Texture2D> Werewolf::pBatsEffectTexture;
Plinth::PlinthSound* Werewolf::pSoundMummy = nullptr;

namespace
{
using namespace GroundMonster;
using Vec = _Vector2<float>;

constexpr int c_monsterWerewolfDrawLayer = 4;

// The common states with the werewolf's own Move entry, no Falling death entry, its emerge and
// its jump.
const Monster::StateRow c_monsterWerewolfStates[] = {
    {nullptr, &Monster::Idle_Update, nullptr, "Idle"},
    {Monster::Step(&Werewolf::Move_Entry), &Monster::Move_Update, nullptr, "Move"},
    {&Monster::Falling_Entry, &Monster::Falling_Update, &Monster::Falling_Exit, "Falling"},
    {&Monster::Dying_Entry, &Monster::Dying_Update, nullptr, "Dying"},
    {nullptr, &Monster::Dead_Update, nullptr, "Dead"},
    {nullptr, &Monster::FallingDeath_Update, nullptr, "Falling death"},
    {&Monster::Static_Entry, &Monster::Static_Update, nullptr, "Static"},
    {&Monster::DemoWalk_Entry, &Monster::DemoWalk_Update, &Monster::DemoWalk_Exit, "Demo walk"},
    {&Monster::DemoDrop_Entry, &Monster::DemoDrop_Update, &Monster::DemoDrop_Exit, "Demo drop"},
    {Monster::Step(&Werewolf::Emerge_Entry), Monster::Step(&Werewolf::Emerge_Update),
     Monster::Step(&Werewolf::Emerge_Exit), "Emerge"},
    {Monster::Step(&Werewolf::Jump_Entry), Monster::Step(&Werewolf::Jump_Update), nullptr, "Jump"},
};
} // namespace

Werewolf::Werewolf() : Monster(c_actorType)
{
    damage = c_damage;
    bigHead = false;
    health = c_health;
    maxHealth = c_health;
    direction = 1;
    // Jump_Entry swaps the value before using it, so a werewolf built with 15 makes its first jump
    // with 5.
    holdSteps = Monster::Roll() < 50 ? c_holdStepsLong : c_holdStepsShort;
}

void Werewolf::LoadContent()
{
    pTexture = LoadTexture2D("textures/werewolffull.tex");
    pWerewolfEffectTexture = LoadTexture2D("textures/effect_Werewolfsurprise.tex");
    pDustEffectTexture = LoadTexture2D("textures/effect_Werewolfdust.tex");
    pBatsEffectTexture = LoadTexture2D("textures/effect_vampbat.tex");
}

void Werewolf::UnloadContent()
{
    pTexture = Plinth::SmartPtr<Plinth::Texture2D>();
    pTextureBig = Plinth::SmartPtr<Plinth::Texture2D>();
    pWerewolfEffectTexture = Plinth::SmartPtr<Plinth::Texture2D>();
    pDustEffectTexture = Plinth::SmartPtr<Plinth::Texture2D>();
    pBatsEffectTexture = Plinth::SmartPtr<Plinth::Texture2D>();
}

void Werewolf::Init(ActorTemplate* actorTemplate)
{
    // The base goes first, so that the zero speed and the cleared counters below stand. holdSteps
    // is not reset here and keeps the constructor's roll.
    Monster::Init(actorTemplate);
    fallDrift = SpeedUnit() * 3.0f;
    speed = 0.0f;
    effectPosition = Vec(0.0f, 0.0f);
    effectFrame = 0;
    effectTimer = 0.0f;
    emergeUpdates = 0;
    effectOn = false;
    debrisSpawned = false;
    jumpStep = 0;
    idleUpdates = 0.0f;
    // Stands in for a null template, so the flags can be read without further checks. It must live
    // as long as the reference t.
    const ActorTemplate none;
    const ActorTemplate& t = actorTemplate != nullptr ? *actorTemplate : none;
    if (t.firstFlag)
    {
        SetUpMenuWalker(*this);
    }
    else if (t.secondFlag)
    {
        // Waiting is set already here, together with nextState, so Hidden() holds before
        // Emerge_Entry has run.
        direction = 1;
        nextState = StateClass;
        visible = false;
        waiting = true;
    }
}

void Werewolf::UpdateState(GameContext& game)
{
    // The count is worked out from the table, so a new row needs no change here. The order does
    // matter: Emerge sits at index 9 and Jump at 10, matching their state numbers.
    RunStateTable(game, c_monsterWerewolfStates, static_cast<int>(sizeof(c_monsterWerewolfStates) / sizeof(c_monsterWerewolfStates[0])));
}

bool Werewolf::IsColliding(GameContext& game, GameRect* rect)
{
    // Tested before the base call, so a hidden werewolf misses whatever the rectangle is.
    if (IsLeaving() || Hidden())
        return false;
    return Monster::IsColliding(game, rect);
}

bool Werewolf::CanTarget()
{
    // The same two conditions as in IsColliding; keep them in step, or the hero could aim at
    // something that cannot be hit.
    if (IsLeaving() || Hidden())
        return false;
    return onScreen;
}

void Werewolf::Move_Entry(GameContext&)
{
    // Entering Move starts the rest over, so two jumps have a full rest between them.
    idleUpdates = 0.0f;
}

void Werewolf::Move_Update(GameContext&)
{
    // It stands its ground: no walking, no probes, no animation; only the odd jump.
    direction = 1;
    // The count must pass 25, so 26 calls go by without a roll and the 27th is the first that may
    // jump. The order of the test matters: while it rests, no random number is used up. A failed
    // roll leaves the count high, so the next update rolls again.
    if (idleUpdates > c_restUpdates && Monster::Roll() < c_jumpChance)
    {
        nextState = StateJump;
        return;
    }
    idleUpdates += 1.0f;
}

void Werewolf::Jump_Entry(GameContext&)
{
    jumpStep = 0;
    // Clears what the last fall left in the velocity, so the jump goes straight up.
    velocity = Vec(0.0f, 0.0f);
    // The sum of both lengths less the current one gives the other: 20 - 15 is 5, and 20 - 5 is
    // 15.
    holdSteps = c_holdStepsShort + c_holdStepsLong - holdSteps;
}

void Werewolf::Jump_Update(GameContext& game)
{
    // The hero's jump tuning in its own fixed steps, however long the frame: a small allowance
    // keeps a frame of exactly n steps from rounding up to n + 1.
    const int32_t steps = static_cast<int32_t>(std::ceil(Monster::Dt(game) / c_jumpStep - 1.0e-3f));
    // A frame of 0.05 seconds is 3 steps: ceil(2.999). One of 0.016 seconds is 0.96 of a step and
    // still spends a whole one. A zero frame spends none.
    for (int32_t i = 0; i < steps; ++i)
    {
        // The upward speed is set anew on each held step, so gravity does not build up until the
        // hold ends. The test includes the limit and counting starts at 0: with holdSteps 5, steps
        // 0 to 5 are held.
        if (jumpStep <= holdSteps)
            velocity.y = Settings::JUMP_HOLD_SPEED / 60.0f;
        // Speeds are divided by 60 because the velocity is added whole on each step.
        velocity.y -= Settings::JUMP_GRAVITY / 60.0f;
        position.x += velocity.x;
        position.y += velocity.y;
        ++jumpStep;
        // The first step downward ends the jump, and what remains of the frame's steps is dropped.
        // Falling_Update goes on from this velocity.
        if (velocity.y < 0.0f)
        {
            nextState = StateFalling;
            break;
        }
    }
}

void Werewolf::Falling_Update(GameContext& game)
{
    UpdateAnimation(game);
    // The fall takes one step per update with the frame's own time, unlike the fixed steps of the
    // rise.
    velocity.y -= Settings::JUMP_GRAVITY * Monster::Dt(game);
    position.x += velocity.x;
    position.y += velocity.y;
    GameRect ground;
    // Landing needs a chunk to take the height from; without one it keeps falling.
    if (velocity.y < 0.0f && HasEntityCollidedWithGround(game, &ground) && chunk != nullptr)
    {
        // Puts it back at exact standing height, so overshoot does not add up from jump to jump.
        position.y = chunk->GetHeight() + 104.0f;
        nextState = StateIdle;
        PlayRow(RowWalk);
        return;
    }
    // Missed the ground altogether: 20 units below the bottom edge it is dead.
    if (position.y < -(g_logicalWindowSize.height / 2.0f + 20.0f))
        nextState = StateDead;
}

void Werewolf::Emerge_Entry(GameContext&)
{
    visible = false;
    effectFrame = 0;
    effectTimer = c_effectFrameTime;
    velocity = Vec(0.0f, 0.0f);
    emergeUpdates = 0;
    waiting = true;
    PlayRow(c_rowEmerge);
    effectPosition = position;
}

void Werewolf::Emerge_Update(GameContext& game)
{
    if (waiting)
    {
        CollideWithCrate(game);
        // Clearing waiting also ends Hidden(), so from here on that no longer blocks collision and
        // targeting.
        if (HeroWithin(game, *this, triggerDistance))
        {
            waiting = false;
            effectOn = true;
        }
    }
    UpdateAnimation(game);
    effectTimer -= Monster::Dt(game) * 1000.0f;
    if (effectFrame >= 1)
    {
        visible = true;
        if (!debrisSpawned)
        {
            debrisSpawned = true;
            if (Actor* bricks = ActorManager::Create(ActorBricks))
            {
                ActorTemplate zero;
                bricks->Init(&zero);
                bricks->position = position;
            }
        }
        ++emergeUpdates;
    }
}

void Werewolf::Emerge_Exit(GameContext&)
{
    effectOn = false;
}

void Werewolf::Static_Entry(GameContext& game)
{
    // Ends the loop sound that may still be running from the state before.
    ReleaseLoopSound(game, *this);
}

void Werewolf::PlayerDeathPop(GameContext& game)
{
    pSoundMummy = Play(game, EffectZombieDie);
}

Plinth::SmartPtr<Plinth::Texture2D> Werewolf::GetTexture()
{
    return pTexture;
}

Plinth::SmartPtr<Plinth::Texture2D> Werewolf::GetBigHeadTexture()
{
    return pTextureBig;
}

void Werewolf::Dying_Entry(GameContext& game)
{
    // Not the shared dying steps: no animation of its own, no coins and none of the run's kill
    // statistics; it counts as a demon in the lifetime totals.
    PlayerDeathPop(game);
    // A demo werewolf leaves the lifetime totals alone.
    if (!demo)
        CountLifetimeKill(game, ActorDemon, false);
}

void Werewolf::Dying_Update(GameContext& game)
{
    DyingUpdateBase(game, false);
}

void Werewolf::Draw(GameContext& game)
{
    Vec p = GetShownPosition(game);
    int layer = c_monsterWerewolfDrawLayer;
    // The demo layer grows with the size of classValue: -40 gives 40 / 8 + 4 = 9, and at iPad
    // resolution 80 / 16 + 4 gives the same. The cast cuts off fractions.
    if (demo)
        layer = static_cast<int>(std::fabs(classValue) / (IsiPadResolution() ? 16.0f : 8.0f)) + c_monsterWerewolfDrawLayer;
    if (visible && pTexture && onScreen)
    {
        // Cells are an eighth of the sheet each way: frame 5 of row 4 covers u 0.625 to 0.75 and v
        // 0.5 to 0.625.
        const float u0 = static_cast<float>(frame) / 8.0f;
        const float v0 = static_cast<float>(anim) / 8.0f;
        // Drawn at a fixed 64 units, with the width negative to mirror it when it faces left.
        QueueCell(game, layer, pTexture, p, direction == 1 ? -64.0f : 64.0f, 64.0f, u0, u0 + 0.125f, v0, v0 + 0.125f,
                  rotation);
    }
    // Shadow and bar are called for even when the sprite itself is skipped.
    DrawShadow(game);
    DrawHealthBar(game, p, layer);
}

bool Werewolf::SaveState(Plinth::File* file)
{
    // The base record comes first in the file; if it fails, nothing of the class is written after
    // it.
    if (!Monster::SaveState(file))
        return false;
    ClassRecord<c_recordSize> record;
    record.PutFloat(effectPosition.x);
    record.PutFloat(effectPosition.y);
    record.PutInt(effectFrame);
    record.PutFloat(effectTimer);
    record.PutInt(emergeUpdates);
    record.PutFlag(effectOn);
    return file->Write(record.bytes, c_recordSize);
}

bool Werewolf::LoadState(Plinth::File* file)
{
    if (!Monster::LoadState(file))
        return false;
    ClassRecord<c_recordSize> record;
    return file->Read(record.bytes, c_recordSize);
}
