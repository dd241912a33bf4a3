/*
 * Runs a snow monster that either walks like the others or hides in a pit until the hero comes
 * close. Init picks the start, and UpdateState drives the state table, whose last row is the
 * emerge. Emerge_Entry rolls the outcome and keeps it in the sign of velocity.y; Emerge_Update
 * reads that sign at the trigger and either leaps or hands over to the falling death. The waiting
 * flag, set while hidden and again on a miss, keeps the yeti from being targeted. Draw maps
 * animation row and frame to a sheet cell, while a separate timer plays the leap effect.
 */
#include "game/run/actors/monster_yeti.h"

#include "engine/core/file.h"
#include "game/core/game_context.h"
#include "game/core/game_rect.h"
#include "game/core/game_utilities.h"
#include "game/core/logical_window.h"
#include "game/core/mersenne_twister.h"
#include "game/core/settings.h"
#include "game/run/actors/monster_ground.h"
#include "game/run/actors/particle_templates.h"
#include "game/run/level_chunk.h"

Plinth::SmartPtr<Plinth::Texture2D> Yeti::pTexture;
Plinth::SmartPtr<Plinth::Texture2D> Yeti::pTextureBig;
Plinth::SmartPtr<Plinth::Texture2D> Yeti::pDeathEffectTexture;
Plinth::SmartPtr<Plinth::Texture2D> Yeti::pEmergeEffectTexture;

namespace
{
using namespace GroundMonster;
using Vec = _Vector2<float>;

constexpr int c_monsterYetiDrawLayer = 4;
constexpr float c_dyingFrameTime = 56.0f; // ms
// The packed rows of four frames loop over their first four.
constexpr int32_t c_shortRowLast = 3;

// Rows stand in the order of the state numbers, so StateClass (9) finds the emerge in the tenth.
// Entries such as Dying_Entry are virtual, so the Monster pointers here still reach the Yeti
// overrides.
const Monster::StateRow c_monsterYetiStates[] = {
    {nullptr, &Monster::Idle_Update, nullptr, "Idle"},
    {nullptr, &Monster::Move_Update, nullptr, "Move"},
    {&Monster::Falling_Entry, &Monster::Falling_Update, &Monster::Falling_Exit, "Falling"},
    {&Monster::Dying_Entry, &Monster::Dying_Update, nullptr, "Dying"},
    {nullptr, &Monster::Dead_Update, nullptr, "Dead"},
    {&Monster::FallingDeath_Entry, &Monster::FallingDeath_Update, nullptr, "Falling death"},
    {&Monster::Static_Entry, &Monster::Static_Update, nullptr, "Static"},
    {&Monster::DemoWalk_Entry, &Monster::DemoWalk_Update, &Monster::DemoWalk_Exit, "Demo walk"},
    {&Monster::DemoDrop_Entry, &Monster::DemoDrop_Update, &Monster::DemoDrop_Exit, "Demo drop"},
    {Monster::Step(&Yeti::Emerge_Entry), Monster::Step(&Yeti::Emerge_Update), Monster::Step(&Yeti::Emerge_Exit),
     "Emerge"},
};

int32_t MonsterYetiTruncate(float value)
{
    // Converting a float outside the int32_t range is undefined in C++. The negated test also
    // catches NaN, for which both comparisons are false.
    if (!(value > -2147483520.0f && value < 2147483520.0f))
        return 0;
    return static_cast<int32_t>(value);
}
} // namespace

Yeti::Cell Yeti::SheetCell(int32_t anim, int32_t f)
{
    // The rows follow one another through the sheet, eight frames or four (the demo walk and stand,
    // the pit rows), six cells to a sheet row.
    switch (anim)
    {
    case 0:
        return {f / 6, f % 6};
    case 1:
        // Row 1 starts at cell 8, that is sheet row 1, column 2, hence the 2 added to f. Frame 4
        // gives (4 + 2) / 6 + 1 = row 2, column 0.
        return {(f + 2) / 6 + 1, (f + 2) % 6};
    case 2:
        return {(f + 4) / 6 + 2, (f + 4) % 6};
    case 3:
        return {(f + 2) / 6 + 3, (f + 2) % 6};
    case 4:
        return {(f + 4) / 6 + 4, (f + 4) % 6};
    case 5:
        return {6, f};
    case 6:
        // Starts at cell 40, sheet row 6, column 4. Halving f gives the right sheet row only for
        // frames 0 to 3, so the row must never play past c_shortRowLast.
        return {f / 2 + 6, (f + 4) % 6};
    default:
        return {0, 0};
    }
}

Yeti::Yeti() : Monster(c_actorType) {}

void Yeti::LoadContent()
{
    pTexture = LoadTexture2D("textures/yeti.tex");
    pTextureBig = LoadTexture2D("textures/yeti_big.tex");
    pDeathEffectTexture = LoadTexture2D("textures/effect_snowflake.tex");
    pEmergeEffectTexture = LoadTexture2D("textures/effect_yetijump.tex");
}

void Yeti::UnloadContent()
{
    // Drops only the class's own references; Draw tests the sheet and skips the body once it is
    // empty.
    pTexture = Plinth::SmartPtr<Plinth::Texture2D>();
    pTextureBig = Plinth::SmartPtr<Plinth::Texture2D>();
    pDeathEffectTexture = Plinth::SmartPtr<Plinth::Texture2D>();
    pEmergeEffectTexture = Plinth::SmartPtr<Plinth::Texture2D>();
}

void Yeti::Init(ActorTemplate* actorTemplate)
{
    Monster::Init(actorTemplate);
    speed = RollWalkSpeed();
    if (Settings::YETI_SPEED_MOD > 1.0f)
        speed += Settings::MONSTER_MAX_SPEED;
    fallDrift = SpeedUnit() * 3.0f;
    effectOn = false;
    effectPosition = Vec(0.0f, 0.0f);
    emergeUpdates = 0;
    effectFrame = 0;
    effectTimer = 0.0f;
    const ActorTemplate none;
    const ActorTemplate& t = actorTemplate != nullptr ? *actorTemplate : none;
    // The menu walker is tested first, so a template with both flags set walks and does not hide.
    if (t.firstFlag)
    {
        SetUpMenuWalker(*this);
    }
    else if (t.secondFlag)
    {
        direction = 1;
        // The state changes at a later update. Until then InEmerge sees nextState, and with
        // waiting already set the yeti can't be targeted in between.
        nextState = StateClass;
        visible = false;
        waiting = true;
    }
}

void Yeti::UpdateState(GameContext& game)
{
    RunStateTable(game, c_monsterYetiStates, static_cast<int>(sizeof(c_monsterYetiStates) / sizeof(c_monsterYetiStates[0])));
    effectTimer -= Monster::Dt(game) * 1000.0f;
    if (effectOn && effectTimer < 0.0f)
    {
        effectTimer = c_effectFrameTime;
        // The old value is compared, so frames 0 to 7 are shown and the effect ends when frame 7
        // runs out.
        if (effectFrame++ > 6)
        {
            effectOn = false;
            effectFrame = 0;
        }
    }
}

bool Yeti::CanTarget()
{
    // On a missed leap waiting is set again, so the yeti stays out of reach while it falls to its
    // death.
    if (waiting && (InEmerge() || InFallingDeath()))
        return false;
    return Monster::CanTarget();
}

bool Yeti::IsTargetable()
{
    if (InFallingDeath() && waiting)
        return false;
    // emergeUpdates counts every update of the state, those spent waiting in the pit included.
    if (InEmerge() && emergeUpdates <= 7)
        return false;
    return Monster::IsTargetable();
}

int32_t Yeti::Damage()
{
    return stompedOnce ? bigDamage : damage;
}

void Yeti::Emerge_Entry(GameContext& game)
{
    float leap = Settings::YETI_EMERGE_SPEED_MIN;
    // A miss stores a downward speed and the shortest trigger distance. A hit draws a distance
    // between the two offsets: with 50 and 150, a draw of 0.5 gives 100.
    if (Monster::Roll() > c_missRoll)
    {
        leap = -Settings::YETI_EMERGE_SPEED_MIN;
        triggerDistance = Settings::YETI_X_OFFSET_MIN;
    }
    else
    {
        triggerDistance = Settings::YETI_X_OFFSET_MIN + static_cast<float>(MathHelper::mt.genrand_real1()) *
                                                            (Settings::YETI_X_OFFSET_MAX - Settings::YETI_X_OFFSET_MIN);
    }
    // Velocity is distance per update, already scaled by the time step. Emerge_Update doesn't
    // apply it until the hero triggers the leap.
    velocity = Vec(0.0f, leap * Monster::Dt(game));
    waiting = true;
    visible = true;
    // y grows upward, so subtracting lowers the yeti into the pit. The effect position is taken
    // after this and stays at pit height.
    position.y -= c_pitDepth;
    effectPosition = position;
    effectFrame = 0;
    effectOn = false;
    PlayAnim(leap > 0.0f ? c_rowPit : c_rowPitLow, true, c_defaultFrameTime, 0, 0, c_shortRowLast);
}

void Yeti::Emerge_Update(GameContext& game)
{
    ++emergeUpdates;
    if (waiting)
    {
        CollideWithCrate(game);
        if (!HeroWithin(game, *this, triggerDistance))
        {
            UpdateAnimation(game);
            return;
        }
        waiting = false;
        if (velocity.y <= 0.0f)
        {
            // Too weak a leap: the yeti drops back down the pit to its death.
            waiting = true;
            nextState = StateFallingDeath;
            PlayRow(RowFalling);
            loopSound = Play(game, EffectEnemyFall);
            loopSoundEffect = EffectEnemyFall;
            return;
        }
        PlayRow(c_rowLeap);
        PlayOneOf(game, EffectYetiSpawnFirst, EffectYetiSpawnLast);
        effectOn = true;
        effectFrame = 0;
        effectTimer = c_effectFrameTime;
    }
    UpdateAnimation(game);
    // The move uses the speed from before this update's gravity, so the first step of the leap has
    // the full starting speed.
    position.x += velocity.x;
    position.y += velocity.y;
    velocity.y -= Settings::JUMP_GRAVITY * Monster::Dt(game);
    const float sx = ScreenX(game, true);
    const float sy = ScreenY();
    const int32_t top = MonsterYetiTruncate(sy + 17.0f);
    // Truncation comes before the 18 is added. With sx = 100.5, 89.5 becomes 89, so left is 107
    // and right 129.
    const int32_t left = MonsterYetiTruncate(sx - 11.0f) + 18;
    collisionRect.Set(top, left, top + 34, left + 22);
    // Landing counts only on the way down; otherwise the yeti would be caught by the ground while
    // rising out of the pit.
    if (velocity.y <= 0.0f && spawnChunk != nullptr)
    {
        _Vector2<float> offset(Scroll(game), 0.0f);
        if (spawnChunk->IsColliding(collisionRect, offset, nullptr, false))
        {
            position.y = spawnChunk->GetHeight() + 104.0f;
            nextState = StateStatic;
            PlayAnim(RowDemoWalk, true, c_defaultFrameTime, 0, 0, c_shortRowLast);
        }
    }
}

void Yeti::Emerge_Exit(GameContext&) {}

void Yeti::Static_Entry(GameContext& game)
{
    ReleaseLoopSound(game, *this);
}

void Yeti::PlayerDeathPop(GameContext& game)
{
    PlayOneOf(game, EffectYetiDieFirst, EffectYetiDieLast);
}

Plinth::SmartPtr<Plinth::Texture2D> Yeti::GetTexture()
{
    return pTexture;
}

Plinth::SmartPtr<Plinth::Texture2D> Yeti::GetBigHeadTexture()
{
    return pTextureBig;
}

void Yeti::Dying_Entry(GameContext& game)
{
    Monster::Dying_Entry(game);
    // Set after the base entry, so this row and frame time stand whatever the base chose.
    PlayAnim(RowDying, false, c_dyingFrameTime);
    PlayerDeathPop(game);
    if (!demo)
        CountLifetimeKill(game);
    emitter = DeathBurst(pDeathEffectTexture, PARTICLE_YETI_DEATH, position,
                         demo ? 90.0f : Settings::YETI_DEATH_BURST_ANGLE, Settings::YETI_DEATH_BURST_SPREAD,
                         Settings::YETI_DEATH_BURST_RADIUS_MIN, Settings::YETI_DEATH_BURST_RADIUS_MAX);
    if (!demo)
        SpawnCoins(game, position);
}

void Yeti::Dying_Update(GameContext& game)
{
    DyingUpdateBase(game);
}

void Yeti::Draw(GameContext& game)
{
    const Vec p = GetShownPosition(game);
    const Plinth::SmartPtr<Plinth::Texture2D>& sheet = bigHead ? pTextureBig : pTexture;
    if (visible && sheet && onScreen)
    {
        const float mirror = direction == 1 ? -1.0f : 1.0f;
        float size = GetScale() * 1.25f;
        Vec at = p;
        if (bigHead)
        {
            const float big = size * 1.15f;
            // A big head is drawn 1.15 times larger and raised by half the growth plus 22: size 80
            // becomes 92, raised 6 + 22 = 28.
            at.y += (big - size) / 2.0f + 22.0f;
            size = big;
        }
        // Row 3, frame 5 is sheet row 4, column 1, so u runs from 0.15625 to 0.3125 and v from
        // 0.3125 to 0.390625.
        const Cell cell = SheetCell(anim, frame);
        const float u0 = static_cast<float>(cell.column) * c_cellWidth;
        const float v0 = static_cast<float>(cell.row) * c_cellHeight;
        QueueCell(game, c_monsterYetiDrawLayer, sheet, at, size * mirror, size, u0, u0 + c_cellWidth, v0, v0 + c_cellHeight,
                  rotation);
        if (effectOn && effectFrame < 8)
        {
            // The effect strip holds eight frames side by side, each 0.125 wide; frame 3 spans
            // 0.375 to 0.5.
            const float e0 = static_cast<float>(effectFrame) / 8.0f;
            QueueCell(game, c_monsterYetiDrawLayer, pEmergeEffectTexture, Vec(p.x, effectPosition.y + 6.0f), 64.0f, 64.0f, e0,
                      e0 + 0.125f, 0.0f, 1.0f);
        }
    }
    // A yeti still in its pit would show a shadow on the ground above it.
    const Vec offsets = DrawOffsets(game);
    if (shadowPosition.y + offsets.y <= p.y)
        DrawShadow(game);
    Vec bar = p;
    DrawHealthBar(game, bar, c_monsterYetiDrawLayer);
}

bool Yeti::SaveState(Plinth::File* file)
{
    if (!Monster::SaveState(file))
        return false;
    ClassRecord<c_recordSize> record;
    record.PutFlag(effectOn);
    record.PutFloat(effectPosition.x);
    record.PutFloat(effectPosition.y);
    record.PutInt(effectFrame);
    record.PutFloat(effectTimer);
    return file->Write(record.bytes, c_recordSize);
}

bool Yeti::LoadState(Plinth::File* file)
{
    if (!Monster::LoadState(file))
        return false;
    // Read past and not applied.
    ClassRecord<c_recordSize> record;
    // The bytes must still be consumed, or the next reader of the file would start inside this
    // record.
    return file->Read(record.bytes, c_recordSize);
}
