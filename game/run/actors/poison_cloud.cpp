/*
 * Builds a gas hazard on the Monster state machine, changing its contact, size and vertical
 * movement. An update runs the state table and then lifts the cloud towards riseTarget, while a
 * draw that gets past the early checks in Draw advances growth. DrawSize and the size getters read
 * that same growth, so the contact box depends on how often the cloud has been drawn. The textures
 * are static and shared between clouds; without pTexture a cloud is neither drawn nor grown.
 * Saving appends a small class record to the base one.
 */
#include "game/run/actors/poison_cloud.h"

#include "engine/core/file.h"
#include "engine/render/display_manager.h"
#include "game/core/batch.h"
#include "game/run/actors/monster_dropin_support.h"

using namespace MonsterDropIn;

Plinth::SmartPtr<Plinth::Texture2D> PoisonCloud::pTexture;
Plinth::SmartPtr<Plinth::Texture2D> PoisonCloud::pBatsEffectTexture;

// The common rows keep their positions. Row 5 borrows only the common update, with no entry or
// exit, and row 9 adds the cloud's own state.
const Monster::StateRow PoisonCloud::c_states[10] = {
    Monster::c_commonStates[0],
    Monster::c_commonStates[1],
    Monster::c_commonStates[2],
    Monster::c_commonStates[3],
    Monster::c_commonStates[4],
    {nullptr, Monster::c_commonStates[5].update, nullptr, "Falling death"},
    Monster::c_commonStates[6],
    Monster::c_commonStates[7],
    Monster::c_commonStates[8],
    {Step(&PoisonCloud::Dropping_Entry), Step(&PoisonCloud::Dropping_Update),
     Step(&PoisonCloud::Dropping_Exit), "Dropping"},
};

namespace
{
constexpr int c_layer = 4;
const Colour c_white(0xFFFFFFFFu);
constexpr int32_t c_cloudCollisionWidth = 54;
constexpr int32_t c_cloudCollisionHeight = 30;
constexpr int32_t c_cloudSize = 64;
} // namespace

PoisonCloud::PoisonCloud() : Monster(c_actorType)
{
    growth = 0;
    riseTarget = -1;
}

PoisonCloud::~PoisonCloud() = default;

void PoisonCloud::LoadContent()
{
    pTexture = LoadTexture2D("textures/gas_loop.tex");
    pBatsEffectTexture = LoadTexture2D("textures/effect_vampbat.tex");
}

void PoisonCloud::UnloadContent()
{
    pTexture = Plinth::SmartPtr<Plinth::Texture2D>();
    pBatsEffectTexture = Plinth::SmartPtr<Plinth::Texture2D>();
}

void PoisonCloud::Init(ActorTemplate* actorTemplate)
{
    // Runs first, so the speed, damage and lastFrame set below stand whatever the base wrote.
    Monster::Init(actorTemplate);
    speed = 0.0f;
    batBursts = 0;
    batTimer = 0.0f;
    if (actorTemplate != nullptr && actorTemplate->firstFlag)
    {
        SetUpMenuWalker(*this);
    }
    else if (actorTemplate != nullptr && actorTemplate->secondFlag)
    {
        growth = 1;
        // Up to 198 points above where the mummy left it.
        riseTarget = Truncate(position.y + 2.0f * static_cast<float>(Roll()));
    }
    damage = 10;
    // The gas loops through both rows of its sheet.
    lastFrame = 16;
}

void PoisonCloud::UpdateState(GameContext& game)
{
    RunStateTable(game, c_states, 10);
    // Whole steps can end just past the target: from 30.5 with target 100 the cloud stops at
    // 100.5.
    if (riseTarget != -1 && position.y < static_cast<float>(riseTarget))
        position.y += 1.0f;
}

int32_t PoisonCloud::Grown(int32_t full) const
{
    // A growth of 0 means full size, not no size. While growing, 54 becomes 0 at growth 1, 1 at
    // growth 2 and 27 at growth 50.
    if (growth <= 0 || growth > c_fullGrowth)
        return full;
    return Truncate(static_cast<float>(growth) / 100.0f * static_cast<float>(full));
}

int32_t PoisonCloud::GetCollisionWidth()
{
    return Grown(c_cloudCollisionWidth);
}

int32_t PoisonCloud::GetCollisionHeight()
{
    return Grown(c_cloudCollisionHeight);
}

int32_t PoisonCloud::GetMonsterWidth()
{
    return Grown(c_cloudSize);
}

int32_t PoisonCloud::GetMonsterHeight()
{
    return Grown(c_cloudSize);
}

bool PoisonCloud::CanTarget()
{
    return false;
}

bool PoisonCloud::IsColliding(GameContext&, GameRect*)
{
    return false;
}

bool PoisonCloud::IsCollidingSpecial(GameContext& game, GameRect* rect)
{
    // The qualified call is needed: this class's own IsColliding returns false for every
    // rectangle.
    return Monster::IsColliding(game, rect);
}

void PoisonCloud::PlayerDeathPop(GameContext&) {}

void PoisonCloud::Idle_Update(GameContext& game)
{
    Monster::Idle_Update(game);
    // Setting off on screen restarts the walking row, which would end it at frame 7.
    lastFrame = 16;
}

void PoisonCloud::Dropping_Entry(GameContext&)
{
    // Without this, UpdateState would go on lifting the cloud while it drops.
    riseTarget = -1;
}

void PoisonCloud::Dropping_Update(GameContext& game)
{
    UpdateAnimation(game);
    PlayRow(0);
}

void PoisonCloud::Dropping_Exit(GameContext&) {}

void PoisonCloud::Static_Entry(GameContext& game)
{
    if (loopSound != nullptr)
        ReleaseSound(game, loopSound, EffectEnemyFall);
    loopSoundEffect = -1;
    PlayEffect(game, EffectZombieFallHit);
}

// Nothing hits a cloud, so only the common code's own paths reach its death.
void PoisonCloud::Dying_Entry(GameContext& game)
{
    PlayerDeathPop(game);
    // A cloud counts as a vampire, with only the total's achievement.
    CountLifetimeKill(game, ActorVampire, false);
    batBursts = 0;
    // Starting at 0 lets the first update with a positive step take the timer below 0 and release
    // the bats at once.
    batTimer = 0.0f;
}

void PoisonCloud::Dying_Update(GameContext& game)
{
    DyingUpdateBase(game, false);
    // The count allows one burst per death; Dying_Entry resets it.
    if (batBursts < 1)
    {
        batTimer -= FrameStep(game) * 1000.0f;
        if (batTimer < 0.0f)
        {
            ++batBursts;
            batTimer = 200.0f;
            emitter = BurstBats(pBatsEffectTexture, position, demo);
        }
    }
}

// ---- Drawing ----

float PoisonCloud::DrawSize() const
{
    if (growth < 1 || growth > c_fullGrowth)
        return 80.0f;
    // Growth 2 gives 11.4, 50 gives 45 and 100 gives 80, which meets the fixed full size without a
    // jump.
    return static_cast<float>(growth) / 100.0f * 70.0f + 10.0f;
}

void PoisonCloud::Draw(GameContext& game)
{
    // Returning here also skips the growth step, so a cloud off screen keeps its size.
    if (!visible || !onScreen || !pTexture)
        return;
    Batch* batch = game.GetBatch();
    if (batch == nullptr)
        return;
    int layer = c_layer;
    Vec at = position;
    if (demo)
    {
        layer = MenuWalkerLayer(*this);
    }
    else if (state != StateClass)
    {
        at = GetShownPosition(game);
        at.y += 16.0f;
    }
    // A mummy's cloud grows one step a draw.
    if (growth >= 1 && growth < c_fullGrowth)
        ++growth;
    // Read after the growth step, so a cloud that starts at growth 1 is first drawn at 11.4, not
    // 10.7.
    const float s = DrawSize();
    const int32_t shown = frame < 0 ? 0 : frame;
    const float u0 = static_cast<float>(shown % 8) / 8.0f;
    // Frame 13 takes column 5 of the lower row. Frame 16 falls back to column 0 of the upper row,
    // the same picture as frame 0.
    const float v0 = shown >= 8 && shown <= 15 ? 0.5f : 0.0f;
    // The width carries the facing in its sign, so its magnitude is the drawn size.
    batch->Add(layer, pTexture, at, c_white, direction == 1 ? -s : s, s, u0, u0 + 0.125f, v0, v0 + 0.5f,
               rotation, Plinth::DisplayManager::BLEND_SRC_ALPHA,
               Plinth::DisplayManager::BLEND_INV_SRC_ALPHA);
    DrawShadow(game);
}

// ---- Run state ----

bool PoisonCloud::SaveState(Plinth::File* file)
{
    if (!Monster::SaveState(file))
        return false;
    uint8_t record[c_classRecordSize] = {};
    PutInt(record, batBursts);
    PutFloat(record + 4, batTimer);
    return file->Write(record, c_classRecordSize);
}

bool PoisonCloud::LoadState(Plinth::File* file)
{
    if (!Monster::LoadState(file))
        return false;
    uint8_t record[c_classRecordSize] = {};
    // If this read fails, the base state has already been loaded but the two bat fields keep their
    // old values.
    if (!file->Read(record, c_classRecordSize))
        return false;
    batBursts = GetInt(record);
    batTimer = GetFloat(record + 4);
    return true;
}
