/*
 * Moves a hovering monster from state to state, builds the ribbon behind it and draws both. Init
 * picks the first state; UpdateState then runs the state table and rebuilds the ribbon straight
 * afterwards, so the vertices match where that step left the body. Drawing is split: DrawAllTrails
 * queues the ribbons of the targetable ones, while Draw adds the body, health bar, burst and
 * shadow for one. position.y stays at the base height and heightOffset carries the hover, so code
 * that needs the shown height adds it itself. The textures are shared by all instances, and Draw
 * does nothing until LoadContent has filled them.
 */
#include "game/run/actors/monster_gloopling.h"

#include "engine/core/file.h"
#include "engine/render/display_manager.h"
#include "engine/render/mesh.h"
#include "engine/render/simple2d_system.h"
#include "game/core/batch.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/monster_dropin_support.h"
#include "game/run/level_chunk.h"

#include <cmath>

using namespace MonsterDropIn;

Plinth::SmartPtr<Plinth::Texture2D> Gloopling::pTexture;
Plinth::SmartPtr<Plinth::Texture2D> Gloopling::pTextureBig;
Plinth::SmartPtr<Plinth::Texture2D> Gloopling::pGlooplingEffectTexture;
Plinth::SmartPtr<Plinth::Texture2D> Gloopling::pTrail;

// The row order is the state number, with StateClass (9) last, and the count of 10 passed by
// UpdateState has to match. The common rows reach this class through its virtual overrides; the
// Dropping functions are not virtual, so they need a row of their own.
const Monster::StateRow Gloopling::c_states[10] = {
    Monster::c_commonStates[0],
    Monster::c_commonStates[1],
    Monster::c_commonStates[2],
    Monster::c_commonStates[3],
    Monster::c_commonStates[4],
    // A Gloopling never falls to its death, so its Falling death has no entry.
    {nullptr, Monster::c_commonStates[5].update, nullptr, "Falling death"},
    Monster::c_commonStates[6],
    Monster::c_commonStates[7],
    Monster::c_commonStates[8],
    {Step(&Gloopling::Dropping_Entry), Step(&Gloopling::Dropping_Update), Step(&Gloopling::Dropping_Exit),
     "Dropping"},
};

namespace
{
constexpr int c_layer = 4;
constexpr int c_walkRow = 2;
constexpr int c_heldRow = 0;
const Colour c_monsterGlooplingWhite(0xFFFFFFFFu);
// The slime's green, opaque.
const Colour c_slime(0xFF92FF92u);
// The ghost's shadow glows red.
const Colour c_shadow(0x96FF0000u);

// Falls back from the game's player to the current one, and to 0 when there is neither.
float HeroX(GameContext& game)
{
    const Actor* hero = game.GetPlayer() != nullptr ? game.GetPlayer() : Player::GetCurrent();
    return hero != nullptr ? hero->GetPosition().x : 0.0f;
}
} // namespace

Gloopling::Gloopling() : Monster(c_actorType)
{
    health = maxHealth = 15;
    trailCount = 0;
}

Gloopling::~Gloopling() = default;

void Gloopling::LoadContent()
{
    pTexture = LoadTexture2D("textures/vampfull.tex");
    pTextureBig = LoadTexture2D("textures/gloopling_big.tex");
    pGlooplingEffectTexture = LoadTexture2D("textures/effect_demonsurprise.tex");
    pTrail = LoadTexture2D("textures/effect_slimetrail.tex");
}

// Drops the shared references. With pTexture empty, Draw returns before it touches the other
// sheets.
void Gloopling::UnloadContent()
{
    pTexture = Plinth::SmartPtr<Plinth::Texture2D>();
    pTextureBig = Plinth::SmartPtr<Plinth::Texture2D>();
    pGlooplingEffectTexture = Plinth::SmartPtr<Plinth::Texture2D>();
    pTrail = Plinth::SmartPtr<Plinth::Texture2D>();
}

void Gloopling::Init(ActorTemplate* actorTemplate)
{
    // The base goes first because the code below adds to heightOffset and replaces the starting
    // state. The class's own fields are reset by hand, so a repeated Init starts with no ribbon
    // and no burst.
    Monster::Init(actorTemplate);
    const float u = SpeedUnit();
    speed = u * static_cast<float>(1 + RandomBelow(5) + 4);
    fallDrift = u * 3.0f;
    effectPosition = Vec(0.0f, 0.0f);
    riseStartX = 0.0f;
    riseTarget = 0.0f;
    emergeUpdates = 0;
    effectFrame = 0;
    effectTimer = 0.0f;
    emergeStep = 0;
    effectOn = false;
    trailCount = 0;
    // firstFlag wins if both flags are set, and a null template takes the plain walk-in branch.
    if (actorTemplate != nullptr && actorTemplate->firstFlag)
    {
        SetUpMenuWalker(*this);
    }
    else if (actorTemplate != nullptr && actorTemplate->secondFlag)
    {
        extraDropper = true;
        direction = -1;
        waiting = true;
        nextState = StateClass;
        PlayAnim(2, false, 66.0f, 0, -1, 3);
        velocity = Vec(Settings::VAMP_X_VELOCITY, 0.0f);
    }
    else
    {
        if (Roll() <= 24)
            heightOffset += 100;
        // A second, separate roll: the same monster can be both raised by 100 and start in the
        // static state.
        if (Roll() <= 19)
        {
            nextState = StateStatic;
            direction = 1;
            PlayRow(0);
        }
    }
}

void Gloopling::UpdateState(GameContext& game)
{
    // The table has to run before the trail, which reads the state, position and held value it
    // leaves.
    RunStateTable(game, c_states, 10);
    UpdateTrail(game);
}

_Vector2<float> Gloopling::GetPosition() const
{
    return Vec(position.x, position.y + static_cast<float>(heightOffset));
}

Plinth::SmartPtr<Plinth::Texture2D> Gloopling::GetTexture()
{
    return pTexture;
}

Plinth::SmartPtr<Plinth::Texture2D> Gloopling::GetBigHeadTexture()
{
    return pTextureBig;
}

int32_t Gloopling::GetHeldAnim()
{
    return c_heldRow;
}

bool Gloopling::IsTargetable()
{
    // DrawAllTrails asks this too, so whatever makes a Gloopling untargetable also hides its
    // ribbon.
    return Monster::IsTargetable() && (state != StateClass || emergeUpdates > 10);
}

float Gloopling::GetScale()
{
    if (emergeStep >= 1 && emergeStep <= 6)
        return static_cast<float>(emergeStep) * 0.16f;
    return 64.0f;
}

void Gloopling::PlayerDeathPop(GameContext&) {}

// ---- States ----

void Gloopling::Idle_Update(GameContext& game)
{
    if (!onScreen)
        return;
    UpdateAnimation(game);
    nextState = StateMove;
    PlayRow(c_walkRow);
}

void Gloopling::Move_Update(GameContext& game)
{
    // Being held can cut the rise short and lead here straight from Dropping_Update. Clearing the
    // step makes GetScale return 64 again instead of one of the grow-in sizes.
    emergeStep = 0;
    if (!onScreen)
    {
        nextState = StateIdle;
        PlayRow(c_walkRow);
        return;
    }
    UpdateAnimation(game);
    CollideWithCrate(game);
    if (held != 0)
    {
        if (anim != c_heldRow)
            PlayRow(c_heldRow);
    }
    else
    {
        if (anim != c_walkRow)
            PlayRow(c_walkRow);
        const float dt = FrameStep(game);
        // Direction 1 is left and -1 is right, so the speed is added only for -1.
        position.x += direction == -1 ? speed * dt : -speed * dt;
    }
    // It floats: off the ground's edge it turns round, never falls.
    Level* level = LevelOf(game);
    if (IsEntityOnGround(game))
    {
        lastGround = chunk;
    }
    else
    {
        // The remembered chunk is checked with IsValidChunk before its piece type is read, since
        // the level may have dropped it since the last update.
        if (lastGround != nullptr && level != nullptr && level->IsValidChunk(lastGround) &&
            lastGround->GetPieceType() == LevelChunk::PieceMiddle && held == 0)
            direction = -direction;
        // Forgetting the chunk limits this to one turn per edge. Otherwise a monster still off the
        // ground on the next update would turn again and jitter in place.
        lastGround = nullptr;
    }
    // Walls are tested only while it moves left; after the turn it moves right and the test is
    // skipped.
    if (held == 0 && direction == 1 && HasEntityCollidedWithWall(game))
        direction = -direction;
}

// Hides the body and arms the wait. The burst position and the target height are taken from the
// position here, before the rise starts changing it.
void Gloopling::Dropping_Entry(GameContext& game)
{
    visible = false;
    effectFrame = 0;
    effectTimer = 64.0f;
    velocity = Vec(0.0f, 0.0f);
    emergeStep = 0;
    waiting = true;
    triggerDistance = Settings::GLOOPLING_X_OFFSET_MIN +
                      static_cast<float>(MathHelper::mt.genrand_real1()) *
                          (Settings::GLOOPLING_X_OFFSET_MAX - Settings::GLOOPLING_X_OFFSET_MIN);
    PlayRow(4);
    effectPosition = position;
    riseStartX = position.x;
    // Uses the length of this one frame step, so the target stays fixed however long the later
    // steps are.
    riseTarget =
        position.y + Settings::GLOOPLING_EMERGE_SPEED * FrameStep(game) * Settings::GLOOPLING_EMERGE_TIME;
    direction = 1;
    PlayEffectRnd(game, EffectGlooplingAppearFirst, EffectGlooplingAppearLast);
}

// Runs wait, burst and rise in turn. The burst's frames drive it all: frame 0 shows the burst
// alone, the body appears and climbs from frame 1, and the end of frame 7 hands over to the static
// state.
void Gloopling::Dropping_Update(GameContext& game)
{
    if (held != 0)
    {
        nextState = StateMove;
        return;
    }
    if (waiting)
    {
        CollideWithCrate(game);
        // The distance is signed, so a hero already past the monster triggers it as well. In demo
        // it counts as 0.
        const float d = demo ? 0.0f : position.x + Scroll(game) - HeroX(game);
        if (d <= triggerDistance)
        {
            waiting = false;
            effectOn = true;
        }
    }
    UpdateAnimation(game);
    // This also runs down during the wait, so after a wait of over 64 ms the first burst frame
    // advances in the same update that triggers it.
    effectTimer -= FrameStep(game) * 1000.0f;
    if (effectFrame > 0)
    {
        visible = true;
        // An ease-out rise from the burst's height to the target.
        const int steps = Truncate(Settings::GLOOPLING_EMERGE_TIME);
        // The last step is included so that t reaches exactly 1 and the body ends on the target.
        // Halfway, t = 0.5 gives 0.5 * 1.5 = 0.75 of the climb. With no steps t is 1 at once,
        // which also avoids dividing by zero.
        if (emergeStep <= steps)
        {
            const float t = steps > 0 ? static_cast<float>(emergeStep) / static_cast<float>(steps) : 1.0f;
            const float start = effectPosition.y;
            position.y = start + t * (2.0f - t) * (riseTarget - start);
        }
        ++emergeStep;
    }
    if (effectOn && effectTimer < 0.0f)
    {
        // Set afresh rather than topped up, so a long frame advances the burst by one frame at
        // most.
        effectTimer = 64.0f;
        const int before = effectFrame++;
        // True when frame 7 has just ended and the counter is now 8. The effect is switched off in
        // the same step, so Draw never takes column 8, which lies outside the eight-column sheet.
        if (before > 6)
        {
            effectOn = false;
            nextState = StateStatic;
            direction = 1;
            PlayRow(0);
        }
    }
    ++emergeUpdates;
}

// Leaving early because the monster is held skips the normal end of the burst, so it is switched
// off here too.
void Gloopling::Dropping_Exit(GameContext&)
{
    effectOn = false;
}

void Gloopling::Static_Entry(GameContext& game)
{
    if (loopSound != nullptr)
        ReleaseSound(game, loopSound, EffectEnemyFall);
    loopSoundEffect = -1;
    PlayEffect(game, EffectZombieFallHit);
}

void Gloopling::Dying_Entry(GameContext& game)
{
    // The base entry runs first and the dying row is chosen after it. In demo there is neither a
    // death sound nor coins.
    Monster::Dying_Entry(game);
    PlayRow(1);
    if (!demo)
    {
        PlayEffectRnd(game, EffectGlooplingDeathFirst, EffectGlooplingDeathLast);
        SpawnCoins(game, position);
    }
}

void Gloopling::Dying_Update(GameContext& game)
{
    DyingUpdateBase(game, false);
}

// ---- Trail ----

void Gloopling::UpdateTrail(GameContext& game)
{
    float lift = state == StateMove ? 6.0f : 12.0f;
    // heightOffset is left out while held, just as in Draw, so the ribbon stays with the body.
    if (held == 0)
        lift += static_cast<float>(heightOffset);
    const Vec head(position.x, position.y + lift);
    const float dx = head.x - trailPoints[0].x;
    const float dy = head.y - trailPoints[0].y;
    // A point is laid once the head is more than 8 from the newest one. Moving the newest point
    // along with the head would keep the trail at a single point: a Gloopling floats less than 8
    // a step.
    if (trailCount == 0 || dx * dx + dy * dy > 64.0f)
    {
        if (trailCount < c_trailPoints)
            ++trailCount;
        // Shifts from the oldest end so that no point is overwritten before it is copied. With six
        // points stored, the oldest falls off.
        for (int i = c_trailPoints - 1; i > 0; --i)
            trailPoints[i] = trailPoints[i - 1];
        trailPoints[0] = head;
    }

    // The vertices are rebuilt on every update, even when no point was laid, because they include
    // the draw offsets while the points are in level terms.
    const Vec offsets = DrawOffsets(game);
    for (int i = 0; i < trailCount; ++i)
    {
        // The direction at a point runs between its two neighbours, and an end point stands in for
        // the neighbour it lacks. This keeps the ribbon smooth round bends.
        const int j = i + 1 < trailCount ? i + 1 : i;
        const int k = i > 0 ? i - 1 : 0;
        const float ax = trailPoints[j].x - trailPoints[k].x;
        const float ay = trailPoints[j].y - trailPoints[k].y;
        const float length = std::sqrt(ax * ax + ay * ay);
        // Across the ribbon; a single point has no direction and no width.
        const Vec across = length > 0.0f ? Vec(ay / length, -ax / length) : Vec(0.0f, 0.0f);
        // The tail fades out: six points get 255 four times, then 160, then 0. A lone point counts
        // as the tail and gets 0.
        const float alpha = i == trailCount - 1 ? 0.0f : i == trailCount - 2 ? 160.0f : 255.0f;
        const float u = static_cast<float>(i) / static_cast<float>(trailCount);
        for (int side = 0; side < 2; ++side)
        {
            const float sign = side == 0 ? -16.0f : 16.0f;
            QUADCUSTOMVERTEX& vertex = trailVertices[2 * i + side];
            vertex.x = offsets.x + trailPoints[i].x + sign * across.x;
            vertex.y = offsets.y + trailPoints[i].y + sign * across.y;
            vertex.z = 0.0f;
            vertex.nx = 0.0f;
            vertex.ny = 0.0f;
            vertex.nz = 1.0f;
            vertex.r = 146.0f;
            vertex.g = 255.0f;
            vertex.b = 146.0f;
            vertex.a = alpha;
            vertex.u = u;
            vertex.v = static_cast<float>(side);
        }
    }
}

// Queues the vertices as the last UpdateTrail left them. At least two points are needed for the
// strip to have any length, and nothing is queued outside a sprite frame.
void Gloopling::DrawTrail(GameContext&)
{
    if (state == StateDying || state == StateDead || state == StateFallingDeath || state == StateClass ||
        trailCount < 2)
        return;
    Plinth::Simple2DSystem* sprites = Plinth::Simple2DSystem::GetInstance();
    if (sprites == nullptr || !sprites->IsInFrame())
        return;
    sprites->_QueueTriangles(trailVertices, 2 * trailCount, Plinth::IIndexBufferDefinition::PT_TRIANGLESTRIP,
                             true, pTrail);
}

void Gloopling::DrawAllTrails(GameContext& game)
{
    // The manager's targetable monsters, walked in place so that a frame allocates nothing.
    if (ActorManager::actors == nullptr)
        return;
    for (Actor::Node* node = ActorManager::actors->GetHead(); node != nullptr; node = node->next)
    {
        Actor* actor = node->value;
        // The type has to be checked before the cast, as the list holds every kind of monster.
        if (actor == nullptr || actor->type != c_actorType || actor->kill)
            continue;
        Gloopling* gloopling = static_cast<Gloopling*>(actor);
        if (gloopling->IsTargetable())
            gloopling->DrawTrail(game);
    }
}

// ---- Drawing ----

void Gloopling::Draw(GameContext& game)
{
    if (!visible || !onScreen || !pTexture)
        return;
    Batch* batch = game.GetBatch();
    if (batch == nullptr)
        return;
    const Vec p = GetShownPosition(game);
    Vec at = p;
    at.y += state == StateMove ? 22.0f : 16.0f;
    if (held == 0)
        at.y += static_cast<float>(heightOffset);
    const float s = GetScale();
    // While the burst plays, the body's column follows the burst's frame instead of its own
    // animation, keeping the two in step.
    const int32_t column = effectOn ? effectFrame : frame;
    const float u0 = static_cast<float>(column) / 8.0f;
    // The sheet is 8 by 8 cells of 0.125. Row 4, column 3 covers u 0.375 to 0.5 and v 0.5 to
    // 0.625.
    const float v0 = static_cast<float>(anim) / 8.0f;
    const Plinth::DisplayManager::PlinthBlendMode source = Plinth::DisplayManager::BLEND_SRC_ALPHA;
    const Plinth::DisplayManager::PlinthBlendMode destination = Plinth::DisplayManager::BLEND_INV_SRC_ALPHA;
    // A negative width mirrors the picture for direction 1.
    batch->Add(c_layer, pTextureBig, at, c_monsterGlooplingWhite, direction == 1 ? -s : s, s, u0, u0 + 0.125f, v0,
               v0 + 0.125f, rotation, source, destination);
    DrawHealthBar(game, at, c_layer);
    if (effectOn && state == StateClass)
    {
        const float e0 = static_cast<float>(effectFrame) / 8.0f;
        // The height comes from effectPosition, so the burst stays where it broke out while the
        // body climbs away from it.
        batch->Add(c_layer, pGlooplingEffectTexture, Vec(p.x, effectPosition.y + 12.0f), c_slime,
                   direction == 1 ? -32.0f : 32.0f, 32.0f, e0, e0 + 0.125f, 0.0f, 1.0f, 0.0f, source,
                   destination);
    }
    // The shadow as the other monsters draw theirs, in the ghost's red.
    if (Monster::pShadow && shadowVisible && nextState != StateDying && nextState != StateDead)
    {
        Vec shadowAt = shadowPosition;
        // The shadow position is in level terms unless the monster lives in screen space, where
        // adding the offsets would shift it twice.
        if (!screenSpace)
        {
            const Vec offsets = DrawOffsets(game);
            shadowAt.x += offsets.x;
            shadowAt.y += offsets.y;
        }
        batch->Add(2, Monster::pShadow, shadowAt, c_shadow, shadowSize, shadowSize, 0.0f, 1.0f, 0.0f, 1.0f,
                   shadowRotation, source, destination);
    }
}

// ---- Run state ----

bool Gloopling::SaveState(Plinth::File* file)
{
    if (!Monster::SaveState(file))
        return false;
    const uint8_t reserved[c_classRecordSize] = {};
    return file->Write(reserved, c_classRecordSize);
}

// Reads the reserved bytes and discards them. They must still be consumed, in the same size and
// order as written, or whatever follows in the file would be read from the wrong place.
bool Gloopling::LoadState(Plinth::File* file)
{
    if (!Monster::LoadState(file))
        return false;
    uint8_t reserved[c_classRecordSize] = {};
    return file->Read(reserved, c_classRecordSize);
}
