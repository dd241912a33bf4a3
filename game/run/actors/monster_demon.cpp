/*
 * Runs a walking monster that can also wait hidden and burst up through the ground when the hero
 * comes near. Init chooses between walking and emerging by setting nextState, and UpdateState then
 * runs the shared state table, whose last row holds the Emerge steps. Those steps move the body
 * and advance the burst counters that Draw reads, while the flame counters advance in Draw itself.
 * For a big demon, IsCollidingSpecial leaves its answer in flameHit and Damage picks its base
 * value from that, so the collision test has to come before the damage is asked for.
 */
#include "game/run/actors/monster_demon.h"

#include "engine/core/file.h"
#include "game/core/game_context.h"
#include "game/core/game_rect.h"
#include "game/core/game_utilities.h"
#include "game/core/logical_window.h"
#include "game/core/mersenne_twister.h"
#include "game/core/settings.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/monster_ground.h"
#include "game/run/actors/particle_templates.h"

Plinth::SmartPtr<Plinth::Texture2D> Demon::pTexture;
Plinth::SmartPtr<Plinth::Texture2D> Demon::pTextureBig;
Plinth::SmartPtr<Plinth::Texture2D> Demon::pDemonEffectTexture;
Plinth::SmartPtr<Plinth::Texture2D> Demon::pDustEffectTexture;
Plinth::SmartPtr<Plinth::Texture2D> Demon::pBatsEffectTexture;
Plinth::SmartPtr<Plinth::Texture2D> Demon::pFlamesTexture;

namespace
{
using namespace GroundMonster;
using Vec = _Vector2<float>;

constexpr int c_flameLayer = 3;
constexpr int c_drawLayer = 4;
constexpr int c_flameSoundCopies = 3;
constexpr float c_flameFade = 0.5f; // seconds

// Row order is the state numbering: Emerge is the tenth row, index 9, so a row added or moved
// shifts the states after it. Entries such as &Monster::Dying_Entry and &Monster::Static_Entry
// name virtual methods, and a call through a member pointer still dispatches virtually, so the
// Demon overrides run.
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
    {Monster::Step(&Demon::Emerge_Entry), Monster::Step(&Demon::Emerge_Update), Monster::Step(&Demon::Emerge_Exit),
     "Emerge"},
};

// Cuts toward zero, so 4.5 gives 4 and -4.5 gives -4. Converting a float that does not fit an
// int32_t is undefined in C++, so the range is tested first.
int32_t MonsterDemonTruncate(float value)
{
    // Written as a negated range test so that NaN, which fails both comparisons, also gives 0. The
    // limit is the largest float below 2 to the 31st; being strict, the test turns that value
    // itself into 0 too.
    if (!(value > -2147483520.0f && value < 2147483520.0f))
        return 0;
    return static_cast<int32_t>(value);
}
} // namespace

Demon::Demon() : Monster(c_actorType) {}

// The manager deletes a dead demon without Destroy: the flames must fall silent either way.
Demon::~Demon()
{
    StopFlames();
}

void Demon::StopFlames()
{
    if (GameContext* game = GameContext::GetInstance())
        FadeOut(*game, flameSound, EffectDemonFireLoop, c_flameFade);
    // Cleared even when there is no game context, because Destroy and the destructor both come
    // through here and the second call must not find the old sound.
    flameSound = nullptr;
}

void Demon::LoadContent()
{
    pTexture = LoadTexture2D("textures/demon.tex");
    pTextureBig = LoadTexture2D("textures/demon_big.tex");
    pDemonEffectTexture = LoadTexture2D("textures/effect_demonsurprise.tex");
    pDustEffectTexture = LoadTexture2D("textures/effect_demondust.tex");
    pBatsEffectTexture = LoadTexture2D("textures/effect_vampbat.tex");
    pFlamesTexture = LoadTexture2D("textures/demon_fire.tex");
}

void Demon::UnloadContent()
{
    // The pointers are static, so without these assignments they would hold their textures until
    // the program ends.
    pTexture = Plinth::SmartPtr<Plinth::Texture2D>();
    pTextureBig = Plinth::SmartPtr<Plinth::Texture2D>();
    pDemonEffectTexture = Plinth::SmartPtr<Plinth::Texture2D>();
    pDustEffectTexture = Plinth::SmartPtr<Plinth::Texture2D>();
    pBatsEffectTexture = Plinth::SmartPtr<Plinth::Texture2D>();
    pFlamesTexture = Plinth::SmartPtr<Plinth::Texture2D>();
}

void Demon::Init(ActorTemplate* actorTemplate)
{
    Monster::Init(actorTemplate);
    // Speed is set after the base Init so that the demon's own roll is the one that stays. The
    // menu walker replaces it again below.
    speed = RollWalkSpeed();
    fallDrift = SpeedUnit() * 3.0f;
    effectPosition = Vec(0.0f, 0.0f);
    emergeUpdates = 0;
    effectFrame = 0;
    effectTimer = 0.0f;
    emergeStep = 0;
    effectOn = false;
    debrisSpawned = false;
    flameFrame = 0;
    dyingFlameFrame = 0;
    flameHit = false;
    flameSound = nullptr;
    // Stands in for a null template so that the flags below can be read without another null
    // check.
    const ActorTemplate none;
    const ActorTemplate& t = actorTemplate != nullptr ? *actorTemplate : none;
    if (t.firstFlag)
    {
        SetUpMenuWalker(*this);
        speed = SpeedUnit() * 3.0f;
    }
    else if (t.secondFlag || static_cast<float>(Monster::Roll()) < Settings::EXTRA_DROPPERS)
    {
        direction = 1;
        nextState = StateClass;
        // Emerge_Entry sets these two again, but it runs only once the state table does. Until
        // then they keep the new demon unseen and, through CanTarget, untargeted.
        visible = false;
        waiting = true;
    }
    // bigHead is read here, so it has to be set before Init for the flame loop to start.
    if (bigHead)
    {
        if (GameContext* game = GameContext::GetInstance(); game != nullptr && !HeroDeadWithLives(*game))
            flameSound = Play(*game, EffectDemonFireLoop, c_flameSoundCopies);
    }
}

void Demon::Destroy()
{
    Monster::Destroy();
    StopFlames();
}

void Demon::UpdateState(GameContext& game)
{
    RunStateTable(game, c_states, static_cast<int>(sizeof(c_states) / sizeof(c_states[0])));
    // The run ends for now: the flames fall silent, though the sound stays this demon's.
    if (flameSound != nullptr && HeroDeadWithLives(game))
        FadeOut(game, flameSound, EffectDemonFireLoop, c_flameFade);
}

bool Demon::CanTarget()
{
    // InEmerge also looks at nextState, which covers a demon whose Emerge has been requested but
    // not yet entered.
    if (InEmerge() && waiting)
        return false;
    return Monster::CanTarget();
}

bool Demon::IsTargetable()
{
    // emergeUpdates counts the waiting updates as well. It is 4 after the fourth Emerge update,
    // and from then on the base decides.
    if (InEmerge() && emergeUpdates <= 3)
        return false;
    return Monster::IsTargetable();
}

int32_t Demon::Damage()
{
    const float base = static_cast<float>(flameHit ? bigDamage : damage);
    // The product is cut only after the multiplication: damage 3 with a modifier of 1.5 gives 4.5
    // and so 4.
    return MonsterDemonTruncate(base * Settings::DEMON_DAMAGE_MOD);
}

GameRect Demon::FlameZone(GameContext& game)
{
    const float cw = static_cast<float>(GetCollisionWidth());
    const int32_t ch = GetCollisionHeight();
    const float mw = static_cast<float>(GetMonsterWidth());
    const float mh = static_cast<float>(GetMonsterHeight());
    const float sx = ScreenX(game, !screenSpace);
    const float left0 = sx - cw / 2.0f;
    // World y grows upward and screen y downward, hence the subtraction from half the window
    // height.
    const float top0 = g_logicalWindowSize.height / 2.0f - (position.y - static_cast<float>(ch) / 2.0f);
    // The inner and outer cuts are separate steps, and merging them can move an edge by a pixel.
    // With top0 at 147, a collision height of 22 and a monster height of 32, top is 147 - 22 -
    // 12.8 = 112.2, cut to 112, and bottom is 147 + 11 - 16 = 142.
    const int32_t top = MonsterDemonTruncate(static_cast<float>(MonsterDemonTruncate(top0)) - 22.0f - 0.4f * mh);
    const int32_t bottom = MonsterDemonTruncate(top0) + ch / 2 - 16;
    // With left0 at 227, a collision width of 26 and a monster width of 32, left is 234.8 cut to
    // 234, plus 3, so 237. Right is 270.8 cut to 270, minus 3, so 267.
    const int32_t left = MonsterDemonTruncate(static_cast<float>(MonsterDemonTruncate(left0)) - 5.0f + 0.4f * mw) + 3;
    const int32_t right = MonsterDemonTruncate(static_cast<float>(MonsterDemonTruncate(left0)) + cw + 5.0f + 0.4f * mw) - 3;
    return GameRect(top, left, bottom, right);
}

bool Demon::IsCollidingSpecial(GameContext& game, GameRect* rect)
{
    if (IsLeaving())
        return false;
    if (bigHead && rect != nullptr)
    {
        GameRect zone = FlameZone(game);
        // Touching edges count: with the zone's left at 237, a rectangle ending at 237 is caught
        // and one ending at 236 is not.
        flameHit = zone.Intersect(*rect);
    }
    return flameHit;
}

void Demon::Emerge_Entry(GameContext&)
{
    visible = false;
    effectFrame = 0;
    effectTimer = c_effectFrameTime;
    velocity = Vec(0.0f, 0.0f);
    emergeStep = 0;
    waiting = true;
    // genrand_real1 includes both 0 and 1, so either end of the offset range can come up.
    triggerDistance =
        Settings::DEMON_X_OFFSET_MIN +
        static_cast<float>(MathHelper::mt.genrand_real1()) * (Settings::DEMON_X_OFFSET_MAX - Settings::DEMON_X_OFFSET_MIN);
    PlayRow(c_rowEmerge);
    // Remembers the ground spot, because position.y moves during the bob while the burst has to
    // stay at ground height.
    effectPosition = position;
}

void Demon::Emerge_Update(GameContext& game)
{
    const float dt = Monster::Dt(game);
    if (waiting)
    {
        CollideWithCrate(game);
        if (HeroWithin(game, *this, triggerDistance))
        {
            waiting = false;
            effectOn = true;
            PlayOneOf(game, EffectDemonSpawnFirst, EffectDemonSpawnLast);
        }
    }
    UpdateAnimation(game);
    // The timer runs during the wait too. After a wait longer than one effect frame it is already
    // negative, so the burst reaches frame 1 in the update that triggers it and the body shows
    // from the next one.
    effectTimer -= dt * 1000.0f;
    // A number of steps, not a time. With 12 steps, speed 100 and 16 ms updates, steps 0 to 11
    // lift the body 19.2 and steps 12 to 23 lower it by the same.
    const int32_t rise = MonsterDemonTruncate(Settings::DEMON_EMERGE_TIME);
    if (effectFrame > 0)
    {
        visible = true;
        if (!debrisSpawned)
        {
            // Set before the bricks are created, so a failed Create is not tried again on later
            // updates.
            debrisSpawned = true;
            if (Actor* bricks = ActorManager::Create(ActorBricks))
            {
                ActorTemplate zero;
                bricks->Init(&zero);
                bricks->position = position;
            }
        }
        // Up for the first stretch of steps, then back down by as much.
        if (emergeStep < rise)
            position.y += Settings::DEMON_EMERGE_SPEED * dt;
        else if (emergeStep < 2 * rise)
            position.y -= Settings::DEMON_EMERGE_SPEED * dt;
        ++emergeStep;
    }
    if (effectOn && effectTimer < 0.0f)
    {
        effectTimer = c_effectFrameTime;
        const int32_t before = effectFrame++;
        // Both must be over: the last burst frame, 7, and the whole bob. If the bob takes longer,
        // effectFrame runs on past 7 and Draw leaves the burst out.
        if (before > 6 && emergeStep > 2 * rise)
        {
            effectOn = false;
            nextState = StateStatic;
            PlayRow(RowDemoWalk);
        }
    }
    ++emergeUpdates;
}

void Demon::Emerge_Exit(GameContext&)
{
    // Covers leaving Emerge early, for instance by dying in the middle of the burst.
    effectOn = false;
}

void Demon::Static_Entry(GameContext& game)
{
    ReleaseLoopSound(game, *this);
}

void Demon::PlayerDeathPop(GameContext& game)
{
    PlayOneOf(game, EffectDemonDieFirst, EffectDemonDieLast);
}

Plinth::SmartPtr<Plinth::Texture2D> Demon::GetTexture()
{
    return pTexture;
}

Plinth::SmartPtr<Plinth::Texture2D> Demon::GetBigHeadTexture()
{
    return pTextureBig;
}

void Demon::Dying_Entry(GameContext& game)
{
    Monster::Dying_Entry(game);
    PlayAnim(RowDying, true);
    PlayerDeathPop(game);
    // A demo demon adds nothing to the lifetime kills and drops no coins.
    if (!demo)
        CountLifetimeKill(game);
    emitter = DeathBurst(pDustEffectTexture, PARTICLE_PUFF, position, demo ? 90.0f : Settings::PUFF_BURST_ANGLE,
                         Settings::PUFF_BURST_SPREAD, Settings::PUFF_BURST_RADIUS_MIN, Settings::PUFF_BURST_RADIUS_MAX);
    if (!demo)
        SpawnCoins(game, position);
}

void Demon::Dying_Update(GameContext& game)
{
    DyingUpdateBase(game);
}

void Demon::Draw(GameContext& game)
{
    const Vec p = GetShownPosition(game);
    // The flame sheet is required for a small demon as well; without it no body is drawn, only the
    // shadow.
    const bool textured = (bigHead ? static_cast<bool>(GetBigHeadTexture()) : static_cast<bool>(GetTexture())) &&
                          static_cast<bool>(pFlamesTexture);
    if (visible && textured && onScreen)
    {
        const float mirror = direction == 1 ? -1.0f : 1.0f;
        if (bigHead)
        {
            const bool advance = !game.IsPaused();
            const Vec flamesAt(p.x, p.y + 16.0f);
            // Tests nextState, so the flames switch to the dying row as soon as death is
            // requested.
            if (nextState != StateDying && nextState != StateDead)
            {
                // Integer division holds a column for four draws: flameFrame 13 gives column 3, u
                // from 0.375 to 0.5. While paused the flames are still drawn but the counter
                // stands still.
                const float u0 = static_cast<float>(flameFrame / 4) / 8.0f;
                QueueCell(game, c_flameLayer, pFlamesTexture, flamesAt, 64.0f * mirror, 64.0f, u0, u0 + 0.125f, 0.0f,
                          0.5f);
                if (advance && ++flameFrame >= c_flameCycle)
                    flameFrame = 0;
            }
            else if (nextState == StateDying && dyingFlameFrame < c_dyingFlameDraws)
            {
                const float u0 = static_cast<float>(dyingFlameFrame / 4) / 8.0f;
                QueueCell(game, c_flameLayer, pFlamesTexture, flamesAt, 64.0f * mirror, 64.0f, u0, u0 + 0.125f, 0.5f,
                          1.0f);
                if (advance)
                    ++dyingFlameFrame;
            }
        }
        Vec at = p;
        DrawBase(game, at, c_drawLayer);
        if (effectOn && effectFrame < 8)
        {
            const float u0 = static_cast<float>(effectFrame) / 8.0f;
            // Follows the body sideways but keeps the height stored on entry.
            QueueCell(game, c_drawLayer, pDemonEffectTexture, Vec(p.x, effectPosition.y + 6.0f), 32.0f * mirror, 32.0f,
                      u0, u0 + 0.125f, 0.0f, 1.0f);
        }
    }
    DrawShadow(game);
}

bool Demon::SaveState(Plinth::File* file)
{
    if (!Monster::SaveState(file))
        return false;
    // The field order and c_recordSize are the saved layout. LoadState reads a record of the same
    // size after the base's data, so a change here must keep the two in step.
    ClassRecord<c_recordSize> record;
    record.PutFloat(effectPosition.x);
    record.PutFloat(effectPosition.y);
    record.PutInt(effectFrame);
    record.PutFloat(effectTimer);
    record.PutInt(emergeStep);
    record.PutFlag(effectOn);
    record.PutInt(flameFrame);
    record.PutInt(dyingFlameFrame);
    return file->Write(record.bytes, c_recordSize);
}

bool Demon::LoadState(Plinth::File* file)
{
    if (!Monster::LoadState(file))
        return false;
    // Read past and not applied.
    ClassRecord<c_recordSize> record;
    return file->Read(record.bytes, c_recordSize);
}
