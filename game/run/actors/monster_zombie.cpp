/*
 * Runs a monster that walks in or stays hidden in the ground until the hero is near, then rises
 * and walks on. Init chooses between the two, and UpdateState hands each update to the state
 * table, where the rise is the last row. Rise_Entry draws the trigger distance and Rise_Update
 * waits for the hero, then plays the rise row and the dust on separate timers. The rising flag
 * links these steps to CanTarget and Draw. Death throws a separate head actor and, outside the
 * demo, counts the kill and drops coins.
 */
#include "game/run/actors/monster_zombie.h"

#include "engine/core/file.h"
#include "game/core/game_context.h"
#include "game/core/game_utilities.h"
#include "game/core/mersenne_twister.h"
#include "game/core/settings.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/monster_ground.h"

Plinth::SmartPtr<Plinth::Texture2D> Zombie::pTexture;
Plinth::SmartPtr<Plinth::Texture2D> Zombie::pTextureBig;
Plinth::SmartPtr<Plinth::Texture2D> Zombie::pRiserEffectTexture;

namespace
{
using namespace GroundMonster;
using Vec = _Vector2<float>;

constexpr int c_drawLayer = 4;

// The common nine states and the rise.
const Monster::StateRow c_states[] = {
    {nullptr, &Monster::Idle_Update, nullptr, "Idle"},
    {nullptr, &Monster::Move_Update, nullptr, "Move"},
    {&Monster::Falling_Entry, &Monster::Falling_Update, &Monster::Falling_Exit, "Falling"},
    {&Monster::Dying_Entry, &Monster::Dying_Update, nullptr, "Dying"},
    {nullptr, &Monster::Dead_Update, nullptr, "Dead"},
    {&Monster::FallingDeath_Entry, &Monster::FallingDeath_Update, nullptr, "Falling death"},
    {&Monster::Static_Entry, &Monster::Static_Update, nullptr, "Static"},
    {&Monster::DemoWalk_Entry, &Monster::DemoWalk_Update, &Monster::DemoWalk_Exit, "Demo walk"},
    {&Monster::DemoDrop_Entry, &Monster::DemoDrop_Update, &Monster::DemoDrop_Exit, "Demo drop"},
    {Monster::Step(&Zombie::Rise_Entry), Monster::Step(&Zombie::Rise_Update), Monster::Step(&Zombie::Rise_Exit),
     "Rise"},
};
} // namespace

Zombie::Zombie() : Monster(c_actorType) {}

void Zombie::LoadContent()
{
    pTexture = LoadTexture2D("textures/zombiefull.tex");
    pTextureBig = LoadTexture2D("textures/zombie_big.tex");
    pRiserEffectTexture = LoadTexture2D("textures/effect_zombiepopup.tex");
}

void Zombie::UnloadContent()
{
    // Drops only the class's references; Draw tests the sheet and skips body and dust once it is
    // empty.
    pTexture = Plinth::SmartPtr<Plinth::Texture2D>();
    pTextureBig = Plinth::SmartPtr<Plinth::Texture2D>();
    pRiserEffectTexture = Plinth::SmartPtr<Plinth::Texture2D>();
}

void Zombie::Init(ActorTemplate* actorTemplate)
{
    Monster::Init(actorTemplate);
    speed = RollWalkSpeed();
    fallDrift = SpeedUnit() * 3.0f;
    rising = false;
    riserTimer = 0.0f;
    // Reset here and not in Rise_Entry, so the count runs from the zombie's creation.
    riseUpdates = 0;
    riserFrame = 0;
    const ActorTemplate none;
    const ActorTemplate& t = actorTemplate != nullptr ? *actorTemplate : none;
    // The menu walker is tested first and never hides. Otherwise secondFlag forces hiding, and
    // without it a roll decides: with EXTRA_DROPPERS at 10, rolls 0 to 9 hide, and at 0 none do.
    if (t.firstFlag)
    {
        SetUpMenuWalker(*this);
    }
    else if (t.secondFlag || static_cast<float>(Monster::Roll()) < Settings::EXTRA_DROPPERS)
    {
        direction = 1;
        // Takes effect at a later update; InRise also looks at nextState, so the zombie can't be
        // targeted in the meantime.
        nextState = StateClass;
        visible = false;
    }
}

void Zombie::UpdateState(GameContext& game)
{
    RunStateTable(game, c_states, static_cast<int>(sizeof(c_states) / sizeof(c_states[0])));
}

bool Zombie::CanTarget()
{
    if (InRise() && !rising)
        return false;
    return Monster::CanTarget();
}

bool Zombie::IsTargetable()
{
    // Rise_Update counts hidden updates as well, so a zombie that waited 32 updates or more passes
    // this test as soon as it rises.
    if (InRise() && riseUpdates < c_riseTargetUpdates)
        return false;
    return Monster::IsTargetable();
}

void Zombie::Rise_Entry(GameContext&)
{
    rising = false;
    riserFrame = 0;
    riserTimer = c_riseFrameTime;
    // genrand_real1 includes both 0 and 1, so either offset can come out exactly. With 100 and
    // 200, a draw of 0.25 gives 125.
    triggerDistance =
        Settings::ZOMBIE_X_OFFSET_MIN +
        static_cast<float>(MathHelper::mt.genrand_real1()) * (Settings::ZOMBIE_X_OFFSET_MAX - Settings::ZOMBIE_X_OFFSET_MIN);
}

void Zombie::Rise_Update(GameContext& game)
{
    if (!rising)
    {
        CollideWithCrate(game);
        if (HeroWithin(game, *this, triggerDistance))
        {
            rising = true;
            visible = true;
            // Played once without looping, because the end of the animation is what ends the
            // state.
            PlayAnim(c_rowRise, false, c_riseFrameTime);
            Play(game, EffectZombieSpawn);
        }
    }
    // Not an else: the update that triggers the rise also advances its first frame.
    if (rising)
    {
        UpdateAnimation(game);
        // Checked after UpdateAnimation, which is where the row can finish.
        if (!animPlaying)
            nextState = StateIdle;
        riserTimer -= Monster::Dt(game) * 1000.0f;
        // Zero doesn't count as run out, so with updates of exactly 16 ms a 32 ms dust frame lasts
        // three of them.
        if (riserTimer < 0.0f)
        {
            riserTimer = c_riseFrameTime;
            // The dust holds its last frame until Rise_Exit clears rising and Draw stops showing
            // it.
            if (riserFrame < 7)
                ++riserFrame;
        }
    }
    ++riseUpdates;
}

void Zombie::Rise_Exit(GameContext&)
{
    rising = false;
}

void Zombie::Static_Entry(GameContext& game)
{
    // The falling loop is released before the hit sound starts.
    ReleaseLoopSound(game, *this);
    Play(game, EffectZombieFallHit);
}

void Zombie::PlayerDeathPop(GameContext& game)
{
    PlayRandomDeathPop(game);
}

Plinth::SmartPtr<Plinth::Texture2D> Zombie::GetTexture()
{
    return pTexture;
}

Plinth::SmartPtr<Plinth::Texture2D> Zombie::GetBigHeadTexture()
{
    return pTextureBig;
}

void Zombie::Dying_Entry(GameContext& game)
{
    Monster::Dying_Entry(game);
    // Set after the base entry, so this looping row stands whatever the base chose.
    PlayAnim(RowDying, true);
    PlayerDeathPop(game);
    if (!demo)
        CountLifetimeKill(game);
    // Create can return null; the zombie then dies without a head. The template passes on the
    // direction and the demo flag.
    if (Actor* head = ActorManager::Create(ActorHead))
    {
        ActorTemplate thrown;
        thrown.index = direction;
        thrown.firstFlag = demo;
        head->Init(&thrown);
        // Placed after Init, so that nothing Init does to the position can override it.
        head->position = position;
    }
    if (!demo)
        SpawnCoins(game, position);
}

void Zombie::Dying_Update(GameContext& game)
{
    DyingUpdateBase(game);
}

void Zombie::Draw(GameContext& game)
{
    const Vec p = GetShownPosition(game);
    const bool textured = bigHead ? static_cast<bool>(GetBigHeadTexture()) : static_cast<bool>(GetTexture());
    if (visible && textured && onScreen)
    {
        Vec at = p;
        DrawBase(game, at, c_drawLayer);
        if (rising)
        {
            const float u0 = static_cast<float>(riserFrame) / 8.0f;
            // The negative width mirrors the dust. The strip has eight frames, so frame 7 spans
            // 0.875 to 1.
            QueueCell(game, c_drawLayer, pRiserEffectTexture, Vec(p.x + 4.0f, p.y + 8.0f), -64.0f, 64.0f, u0,
                      u0 + 0.125f, 0.0f, 1.0f);
        }
    }
    DrawShadow(game);
}

bool Zombie::SaveState(Plinth::File* file)
{
    if (!Monster::SaveState(file))
        return false;
    ClassRecord<c_recordSize> record;
    // LoadState takes the values back in this same order; the two must change together, along with
    // c_recordSize.
    record.PutFlag(rising);
    record.PutFloat(riserTimer);
    record.PutInt(riserFrame);
    return file->Write(record.bytes, c_recordSize);
}

bool Zombie::LoadState(Plinth::File* file)
{
    if (!Monster::LoadState(file))
        return false;
    ClassRecord<c_recordSize> record;
    // The fields are set only after the whole record is read, so a short file leaves them as they
    // were.
    if (!file->Read(record.bytes, c_recordSize))
        return false;
    rising = record.TakeFlag();
    riserTimer = record.TakeFloat();
    riserFrame = record.TakeInt();
    return true;
}
