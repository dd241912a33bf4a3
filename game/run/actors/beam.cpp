/*
 * Runs a stream that reaches from the hero to the ground ahead, bends to a primary monster and
 * drags others along itself as secondaries. Update finds the stream's end, follows the primary,
 * lays out the points, builds vertex strips from them, then catches and moves monsters. Draw also
 * holds state: it counts the firing down and afterwards lets the monsters go and may end the beam.
 * Beams link themselves into a static list, through which ForgetMonster reaches every beam holding
 * a monster. The stream is kept in scrolled coordinates, monsters and floor probes in level
 * coordinates; the scroll offset converts between them.
 */
#include "game/run/actors/beam.h"

#include "engine/render/display_manager.h"
#include "engine/render/simple2d_system.h"
#include "engine/render/texture.h"
#include "game/core/batch.h"
#include "game/core/game_context.h"
#include "game/core/game_utilities.h"
#include "game/core/mersenne_twister.h"
#include "game/core/sprite_frame_cache.h"
#include "game/economy/game_services.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/actor_world.h"
#include "game/run/actors/monster.h"
#include "game/run/actors/player.h"
#include "game/run/actors/static_sprite.h"
#include "game/run/actors/weapon.h"
#include "game/run/level.h"
#include "game/run/level_chunk.h"

#include <algorithm>
#include <cmath>
#include <string>

Plinth::SmartPtr<Plinth::Texture2D> Beam::pBeam;
Plinth::SmartPtr<Plinth::Texture2D> Beam::pSparks;
Plinth::SmartPtr<Plinth::Texture2D> Beam::pStart;
// Head and tail of the list of linked beams, in order of construction. Both are null when it is
// empty.
Beam* Beam::sBeams = nullptr;
Beam* Beam::s_lastBeam = nullptr;

namespace
{
using Vec = _Vector2<float>;

constexpr float c_twoPi = 6.28318530717958647692f;
// The nominal distance between points, used to turn a secondary's progress into a point index. The
// true distance differs a little: a stream 200 long has 14 segments of about 14.3.
constexpr float c_pointSpacing = 16.0f;
constexpr float c_captureDistance = 32.0f;
constexpr float c_scorchSpacing = 32.0f;
constexpr float c_dragSpeed = 250.0f;
// How far a scorch mark sits from the stream's end, by the level's environment.
constexpr float c_scorchOffsets[6] = {6.0f, 0.0f, 0.0f, -8.0f, -8.0f, -8.0f};
const char* const c_scorchFrames[3] = {"effect_beam_scorch_01.png", "effect_beam_scorch_02.png",
                                       "effect_beam_scorch_03.png"};

using ActorWorld::LevelOf;
using ActorWorld::Plus;
using ActorWorld::ScrollOffset;

Vec Minus(const Vec& a, const Vec& b)
{
    return Vec(a.x - b.x, a.y - b.y);
}

Vec Scaled(const Vec& a, float s)
{
    return Vec(a.x * s, a.y * s);
}

float Length(const Vec& a)
{
    return std::sqrt(a.x * a.x + a.y * a.y);
}

// The unit normal of a direction, on its right-hand side; zero for no direction.
Vec NormalOf(const Vec& d)
{
    const float length = Length(d);
    // Written as a negated comparison so that a NaN length also gives the zero vector instead of a
    // division.
    if (!(length > 0.0f))
        return Vec(0.0f, 0.0f);
    return Vec(d.y / length, -d.x / length);
}

Vec Lerp(const Vec& a, const Vec& b, float t)
{
    return Plus(Scaled(a, 1.0f - t), Scaled(b, t));
}

// A roll 0 to 99 of the shared generator.
int Roll()
{
    // Scales 31 random bits to 0 up to just under 100 and cuts off the fraction, so 2^30 gives 50.
    // Each call advances the shared generator, so one roll more or less shifts the numbers of
    // everything that draws from it.
    return static_cast<int>(static_cast<double>(MathHelper::mt.genrand_int31()) * (1.0 / 2147483648.0) *
                            100.0);
}

float MoveTowards(float value, float target, float step)
{
    if (value < target)
        return std::min(value + step, target);
    if (value > target)
        return std::max(value - step, target);
    return value;
}

int EnvironmentOf(GameContext& game)
{
    const Level* level = LevelOf(game);
    const int environment = level != nullptr ? level->GetEnvironment() : 0;
    // The result indexes c_scorchOffsets, which has six entries, so a value outside 0 to 5 falls
    // back to 0.
    return environment >= 0 && environment < 6 ? environment : 0;
}

// Flat ground with nothing on it: where the stream burns and leaves its marks.
bool IsPlainGround(const LevelChunk* chunk)
{
    return chunk != nullptr && chunk->GetPieceType() == LevelChunk::PieceMiddle && chunk->spikeType == 0 &&
           chunk->poisonType == 0 && !chunk->IsSlope();
}

float Reach(GameContext& game)
{
    // The furthest the stream aims before Update adds its random part: a power of 40 gives 130.
    return static_cast<float>(game.GetServices().GetQuasarPowerByLevel(0)) * 1.5f + 70.0f;
}

void SetVertex(QUADCUSTOMVERTEX& vertex, const Vec& at, float alpha, float u, float v)
{
    vertex.x = at.x;
    vertex.y = at.y;
    vertex.z = 0.0f;
    vertex.nx = 0.0f;
    vertex.ny = 0.0f;
    vertex.nz = 1.0f;
    vertex.r = vertex.g = vertex.b = 255.0f;
    vertex.a = alpha;
    vertex.u = u;
    vertex.v = v;
}
} // namespace

Beam::Beam() : AttackBase(c_actorType)
{
    // Appends at the tail, so list order is age order, oldest first.
    m_previous = s_lastBeam;
    if (s_lastBeam != nullptr)
        s_lastBeam->m_next = this;
    else
        sBeams = this;
    s_lastBeam = this;
    m_linked = true;
}

Beam::~Beam()
{
    // The manager deletes a beam that ended itself without its Destroy, so the list is left here
    // too.
    Unhook();
    Unlink();
    // The run's clearing deletes in list order, so the hero may still hold the beam while the
    // monsters after it are deleted and ask the hero about its beam.
    if (Player* hero = Player::GetCurrent())
        hero->ForgetAttack(this);
}

void Beam::Unhook()
{
    // An idle beam holds nothing; one that goes while it streams goes with the run's clearing, so
    // its monsters are only let go of, not sent falling. Off the list, no monster that goes away
    // could reach the beam any more, so it keeps none.
    for (int i = 0; i < secondaryCount; ++i)
    {
        // Writes the hold flag directly where SetTarget and ReleaseSecondaries call Release, which
        // is what keeps the monsters from being sent falling.
        secondaries[i].monster->held = 0;
        secondaries[i] = Secondary();
    }
    secondaryCount = 0;
    if (primary != nullptr)
        primary->held = 0;
    primary = nullptr;
}

void Beam::Unlink()
{
    // Destroy and the destructor both come here. Without this check the second call, with both
    // neighbours already null, would clear the head and the tail and lose the other beams.
    if (!m_linked)
        return;
    if (m_previous != nullptr)
        m_previous->m_next = m_next;
    else
        sBeams = m_next;
    if (m_next != nullptr)
        m_next->m_previous = m_previous;
    else
        s_lastBeam = m_previous;
    m_previous = m_next = nullptr;
    m_linked = false;
}

void Beam::LoadContent()
{
    pBeam = LoadTexture2D("textures/effect_beam2.tex");
    pSparks = LoadTexture2D("textures/effect_beam_sparks.tex");
    pStart = LoadTexture2D("textures/effect_beam_flare.tex");
}

void Beam::UnloadContent()
{
    // Drops the shared references. The drawing code tests each texture first, so a beam drawn
    // after this leaves out the parts whose texture is gone.
    pBeam = Plinth::SmartPtr<Plinth::Texture2D>();
    pSparks = Plinth::SmartPtr<Plinth::Texture2D>();
    pStart = Plinth::SmartPtr<Plinth::Texture2D>();
}

int Beam::GetBeamCount()
{
    int count = 0;
    for (const Beam* beam = sBeams; beam != nullptr; beam = beam->m_next)
        ++count;
    return count;
}

Beam* Beam::GetBeam(int index)
{
    Beam* beam = sBeams;
    for (int i = 0; beam != nullptr && i < index; ++i)
        beam = beam->m_next;
    // A negative index skips the loop and would yield the head, so it is turned into null here. An
    // index past the end has already run to null.
    return index >= 0 ? beam : nullptr;
}

void Beam::ForgetMonster(Monster* monster)
{
    if (monster == nullptr)
        return;
    // Monsters are held by plain pointer, so a monster that goes away has to be cleared from every
    // linked beam.
    for (Beam* beam = sBeams; beam != nullptr; beam = beam->m_next)
        beam->RemoveFromBeam(monster);
}

Player* Beam::Hero()
{
    return Player::GetCurrent();
}

void Beam::Init(ActorTemplate* actorTemplate)
{
    AttackBase::Init(actorTemplate);
    primary = nullptr;
    // Both start above the ranges BuildPoints steers them to (50 to 99 and 15 to 24.9), so a new
    // stream begins with a high, long wave and settles over its first steps.
    waveLength = 100.0f;
    waveAmplitude = 40.0f;
}

void Beam::Destroy()
{
    Unhook();
    Unlink();
}

// ---- Targets ----

void Beam::SetTarget(Monster* monster)
{
    if (monster == nullptr && secondaryCount > 0)
    {
        // Null means "take the next one": the secondary furthest along the stream becomes the
        // primary. The primary ends up null only when there are no secondaries, so letting
        // everything go takes ReleaseSecondaries as well.
        int furthest = 0;
        for (int i = 1; i < secondaryCount; ++i)
        {
            if (secondaries[i].progress > secondaries[furthest].progress)
                furthest = i;
        }
        monster = secondaries[furthest].monster;
        RemoveSecondaryAt(furthest);
    }
    if (monster != primary)
    {
        if (primary != nullptr)
            primary->Release();
        // A new target starts from a blend of zero, which gives FollowPrimary one bowed step.
        // Passing the present primary again keeps the blend.
        captureBlend = 0.0f;
    }
    primary = monster;
    if (primary != nullptr)
        primary->Hold(1);
}

// A membership test on the secondaries: returns the monster itself if it is among them, otherwise
// null. The primary is not looked at.
Monster* Beam::GetTarget(Monster* monster) const
{
    for (int i = 0; i < secondaryCount; ++i)
    {
        if (secondaries[i].monster == monster)
            return monster;
    }
    return nullptr;
}

void Beam::RemoveSecondaryAt(int slot)
{
    if (slot < 0 || slot >= secondaryCount)
        return;
    // The last entry fills the hole, so order is not kept and a loop that removes while it walks
    // must run from the end. The monster is not released here.
    --secondaryCount;
    secondaries[slot] = secondaries[secondaryCount];
    secondaries[secondaryCount] = Secondary();
}

void Beam::RemoveFromBeam(Monster* monster)
{
    if (monster == nullptr)
        return;
    // Secondaries are cleared before the primary, so that the SetTarget below cannot promote the
    // very monster that is leaving.
    for (int i = secondaryCount - 1; i >= 0; --i)
    {
        if (secondaries[i].monster == monster)
            RemoveSecondaryAt(i);
    }
    if (monster == primary)
    {
        // The monster may be on its way out of memory: it is let go without being touched.
        primary = nullptr;
        // With no secondary to promote, primary already equals null, so captureBlend keeps its
        // value and the stream eases back from targetPoint instead of snapping to the floor.
        SetTarget(nullptr);
    }
}

void Beam::ReleaseSecondaries()
{
    for (int i = 0; i < secondaryCount; ++i)
    {
        if (secondaries[i].monster != nullptr)
            secondaries[i].monster->Release();
        secondaries[i] = Secondary();
    }
    secondaryCount = 0;
}

// ---- Update ----

void Beam::Update(GameContext& game)
{
    if (kill)
        return;
    const float scroll = ScrollOffset(game);
    onFloor = false;
    const Player* hero = Hero();
    // The stream starts 16 to the right of the hero, whose position is used without the scroll
    // offset that monster positions need.
    start = Plus(hero != nullptr ? hero->GetPosition() : position, Vec(16.0f, 0.0f));
    position = start;

    // The goal is rolled anew each step, up to 49.5 beyond Reach, while length follows by at most
    // 1, so the tip wavers instead of jumping.
    const float reach = Reach(game) + static_cast<float>(Roll()) * 0.5f;
    length = MoveTowards(length, reach, 1.0f);

    // The order matters: FindFloor sets end, FollowPrimary may move it and sets pointCount and the
    // bowed line, BuildPoints adds the wave to that line, and the strips, Capture and Drag read
    // the finished points.
    FindFloor(game, scroll);
    FollowPrimary(game, scroll);
    BuildPoints(game);
    BuildStrips();
    flareAngle += waveSpeed / 57.3f;
    if (flareAngle >= c_twoPi)
        flareAngle -= c_twoPi * std::floor(flareAngle / c_twoPi);
    // An idle stream catches nothing: it would take the monsters it is letting go straight back.
    if (primary != nullptr && firingCountdown != 0)
        Capture(scroll);
    Drag(game, scroll);
}

void Beam::FindFloor(GameContext& game, float scroll)
{
    Level* level = LevelOf(game);
    // Probes from the stream's full length back towards the hero, 10 at a time for up to 20
    // probes, and takes the first chunk that is not a gap. Without one, the stream ends level with
    // its start, 200 ahead.
    float x = start.x - scroll + length;
    LevelChunk* floor = nullptr;
    for (int i = 0; i < 20 && level != nullptr; ++i)
    {
        LevelChunk* chunk = level->AboveChunk(game, x);
        x -= 10.0f;
        if (chunk != nullptr && chunk->GetKind() != LevelChunk::KindGap)
        {
            floor = chunk;
            break;
        }
    }
    if (floor == nullptr)
    {
        end = Plus(start, Vec(200.0f, 0.0f));
        return;
    }
    // x has already moved on by the time a chunk is accepted, so the end lies 10 short of the
    // probe that found it.
    end = Vec(x + scroll, floor->GetHeight() + 88.0f);
    // Uses the blend left by the previous step. While the stream is bent to a monster, or still
    // easing back, it neither marks the floor nor shows flames there.
    if (IsPlainGround(floor) && firingCountdown != 0 && !(captureBlend > 0.0f))
    {
        // Measured in level coordinates, so the spacing holds while the level scrolls.
        if (end.x - scroll - lastScorchX > c_scorchSpacing)
            AddScorchMark(game, -c_scorchOffsets[EnvironmentOf(game)]);
        onFloor = true;
    }
}

void Beam::FollowPrimary(GameContext& game, float scroll)
{
    float bow = 30.0f;
    if (Monster* followed = primary)
    {
        // The blend reaches 1 in its first step, so the previous value decides the bow: 30 in the
        // step that takes a target, 0 from the next one on.
        const float previousBlend = captureBlend;
        captureBlend = std::min(captureBlend + 1.0f, 1.0f);
        // The counter goes 1, 2, 3 and then hits, so damage falls on every third step that has a
        // primary, for the primary and the secondaries alike.
        if (damageTick >= 3)
        {
            primary->ApplyDamage(1);
            // Runs from the end because RemoveSecondaryAt moves the last entry into the freed
            // slot; that entry has already had its damage this time.
            for (int i = secondaryCount - 1; i >= 0; --i)
            {
                Monster* monster = secondaries[i].monster;
                monster->ApplyDamage(1);
                if (monster->health <= 0)
                    RemoveSecondaryAt(i);
            }
            damageTick = 0;
        }
        ++damageTick;
        targetPoint = Plus(primary->GetPosition(), Vec(scroll, 0.0f));
        bow = (1.0f - previousBlend) * 30.0f;
        // A target left behind the hero is let go before the stream bends back to it, or the
        // stream would catch it again on its way out.
        if (targetPoint.x < start.x)
        {
            SetTarget(nullptr);
        }
        else
        {
            end = Lerp(end, targetPoint, captureBlend);
            if (followed->health <= 0)
            {
                Level* level = LevelOf(game);
                const Vec at = followed->GetPosition();
                if (level != nullptr && followed->IsEntityOnGround(game) &&
                    IsPlainGround(level->AboveChunk(game, at.x)))
                {
                    // With the blend at 1, end is now the monster's own point, so the mark needs a
                    // different offset from the one on the floor. Environment 0 gives 0 - 6 = -6,
                    // environment 3 gives -16 + 8 = -8, and environment 5 gives 0 + 8 = 8.
                    const int environment = EnvironmentOf(game);
                    const float lift = environment == 0 || environment == 5 ? 0.0f : -16.0f;
                    AddScorchMark(game, lift - c_scorchOffsets[environment]);
                }
                SetTarget(nullptr);
            }
        }
    }
    else
    {
        // Without a target the stream returns from the last targetPoint to the floor in about 20
        // steps. The blend is above zero here when RemoveFromBeam took the last target; a
        // SetTarget that releases one has already reset it.
        captureBlend -= 0.05f;
        if (captureBlend < 0.0f)
            captureBlend = 0.0f;
        else
            end = Lerp(end, targetPoint, captureBlend);
    }

    // The straight stream bowed away from its normal, most in the middle.
    const Vec along = Minus(end, start);
    // One segment for every 16 of length plus two, up to the array's limit: 200 gives 14. There
    // are at least two, so the divisions by pointCount hold, and the points run from 0 to
    // pointCount inclusive.
    pointCount =
        std::min(static_cast<int32_t>(Length(along) * 0.0625f + 2.0f), static_cast<int32_t>(c_maxSegments));
    const Vec normal = NormalOf(Vec(along.x, along.y));
    for (int i = 0; i <= pointCount; ++i)
    {
        const float t = static_cast<float>(i) / static_cast<float>(pointCount);
        // w is 1 at both ends and 0 in the middle, so 1 - w * w is a parabola: with a bow of 30,
        // the offset is 0 at the ends, 22.5 at a quarter and 30 halfway.
        const float w = 1.0f - 2.0f * std::min(t, 1.0f - t);
        m_points[i] = Minus(Plus(start, Scaled(along, t)), Scaled(normal, bow * (1.0f - w * w)));
    }
}

void Beam::BuildPoints(GameContext& game)
{
    wavePhase += game.m_fixedStep * waveSpeed;
    // The wave's length and height wander towards new random goals every step.
    waveLength = MoveTowards(waveLength, static_cast<float>(50 + Roll() / 2), 2.0f);
    waveAmplitude = MoveTowards(waveAmplitude, 15.0f + static_cast<float>(Roll()) * 0.1f, 1.0f);
    const Vec along = Minus(end, start);
    const float distance = Length(along);
    const Vec normal = NormalOf(along);
    static constexpr float c_taper[3] = {0.0f, 0.5f, 0.8f};
    for (int i = 0; i <= pointCount; ++i)
    {
        const int fromEnd = std::min(i, pointCount - i);
        // The taper pins both ends and lets the wave grow to full height by the fourth point, so
        // the stream stays fixed to the hero and to its end.
        const float k = fromEnd < 3 ? c_taper[fromEnd] : 1.0f;
        // waveLength is the distance per radian, not per full wave: a stream 200 long with a
        // waveLength of 100 turns through 2 radians.
        const float phase =
            wavePhase + distance * static_cast<float>(i) / (static_cast<float>(pointCount) * waveLength);
        m_points[i] = Plus(m_points[i], Scaled(normal, k * std::sin(phase) * waveAmplitude));
    }
}

void Beam::BuildStrips()
{
    if (++flickerCounter > 32)
        flickerCounter = 0;
    const float segments = static_cast<float>(pointCount);
    for (int i = 0; i <= pointCount; ++i)
    {
        const Vec& p = m_points[i];
        // A point takes its normal from the segment leading to it; the first has none, so it
        // borrows the segment to the second point.
        const Vec from = i > 0 ? m_points[i - 1] : p;
        const Vec to = i > 0 ? p : m_points[std::min(1, pointCount)];
        const Vec half = Scaled(NormalOf(Minus(to, from)), 5.0f);
        // The end pairs are transparent, so the strip fades in and out over its first and last
        // segments.
        const float alpha = i == 0 || i == pointCount ? 0.0f : 255.0f;
        const float fi = static_cast<float>(i);

        // The half width of 5 swells between 4 and 6.
        const Vec stream = Scaled(half, 1.0f + 0.2f * std::sin(fi * 0.47f + stripPhase));
        const float u = fi / segments;
        SetVertex(beamVertices[2 * i], Plus(p, stream), alpha, u, 0.0f);
        SetVertex(beamVertices[2 * i + 1], Minus(p, stream), alpha, u, 1.0f);

        const float flicker = (fi - 0.4f * static_cast<float>(flickerCounter)) / segments + 100.0f;
        // The fractional part makes a sawtooth, so the spark strip's half width runs from 5 to
        // nearly 15 and drops back. The counter shifts that pattern along the stream step by step.
        const Vec spark = Scaled(half, 1.0f + 2.0f * (flicker - std::floor(flicker)));
        const float su = u - 0.25f * static_cast<float>(flickerCounter) / segments;
        SetVertex(sparkVertices[2 * i], Plus(p, spark), alpha, su, 0.0f);
        SetVertex(sparkVertices[2 * i + 1], Minus(p, spark), alpha, su, 1.0f);

        // Advanced once per point, not once per step, so it also adds to the ripple along the
        // strip, and a longer stream ripples faster.
        stripPhase += 0.013f;
        if (stripPhase >= c_twoPi)
            stripPhase -= c_twoPi;
    }
}

void Beam::Capture(float scroll)
{
    if (ActorManager::actors == nullptr)
        return;
    for (Actor::Node* node = ActorManager::actors->GetHead(); node != nullptr; node = node->next)
    {
        Actor* actor = node->value;
        // The type test has to come before the cast, since the list holds actors of other kinds
        // too.
        if (actor == nullptr || !IsTargetableMonsterType(actor->type))
            continue;
        Monster* monster = static_cast<Monster*>(actor);
        if (monster == primary || GetTarget(monster) != nullptr || !monster->IsTargetable())
            continue;
        const Vec at = Plus(monster->GetPosition(), Vec(scroll, 0.0f));
        int touched = -1;
        for (int i = 0; i <= pointCount; ++i)
        {
            if (Length(Minus(at, m_points[i])) < c_captureDistance)
                touched = i;
        }
        // A full stream lets further monsters pass.
        if (touched < 0 || secondaryCount >= c_maxSecondaries)
            continue;
        secondaries[secondaryCount].monster = monster;
        secondaries[secondaryCount].progress = static_cast<float>(touched) * c_pointSpacing;
        ++secondaryCount;
        monster->Hold(1);
    }
}

void Beam::Drag(GameContext& game, float scroll)
{
    for (int i = 0; i < secondaryCount; ++i)
    {
        Secondary& secondary = secondaries[i];
        // Progress 40 gives point 2 and a share of 8/16, halfway to point 3. From the last but one
        // point on there is no blending, and progress beyond the stream leaves the monster at its
        // end.
        const int k = std::clamp(static_cast<int>(secondary.progress / c_pointSpacing), 0, pointCount);
        Vec at = m_points[k];
        if (k < pointCount - 1)
            at = Lerp(m_points[k], m_points[k + 1],
                      (secondary.progress - c_pointSpacing * static_cast<float>(k)) / c_pointSpacing);
        secondary.progress += game.m_fixedStep * c_dragSpeed;
        // Overwrites the monster's position every step, converted back to level coordinates.
        secondary.monster->position = Minus(at, Vec(scroll, 0.0f));
        secondary.monster->Hold(2);
    }
}

void Beam::AddScorchMark(GameContext& game, float yOffset)
{
    const Player* hero = Hero();
    if (hero != nullptr && hero->demo)
        return;
    const char* frame = c_scorchFrames[Roll() % 3];
    // A full heap leaves the ground unmarked; the spacing is kept all the same.
    if (Actor* actor = ActorManager::Create(ActorStaticSprite))
    {
        StaticSprite* mark = static_cast<StaticSprite*>(actor);
        mark->Init(frame, 0);
        mark->position = Vec(end.x, end.y + yOffset);
        mark->PlaceInWorld(game);
    }
    // Kept in level coordinates to match the spacing test in FindFloor. Marks left by dying
    // monsters move it as well.
    lastScorchX = end.x - ScrollOffset(game);
}

// ---- Drawing ----

void Beam::Draw(GameContext& game)
{
    Player* hero = Hero();
    const bool beamInHand = hero != nullptr && hero->weapon.type == WEAPON_QUASARPACK;
    if (firingCountdown >= 1 && beamInHand)
    {
        if (Batch* batch = game.GetBatch(); batch != nullptr && pStart)
        {
            const float pulse = std::sin(flareAngle);
            const float size = (0.1f * pulse + 1.0f) * 32.0f;
            // Brighter with more firing time left: with no pulse, a countdown of 4 gives 192, and
            // from 8 on it is capped at 255.
            const float alpha = std::min(
                (static_cast<float>(firingCountdown) * 16.0f + 128.0f) * (1.0f - 0.5f * pulse), 255.0f);
            const Colour colour((static_cast<uint32_t>(std::max(alpha, 0.0f)) << 24) | 0x00FFFFFFu);
            batch->Add(c_drawLayer, pStart, start, colour, size, size, 0.0f, 1.0f, 0.0f, 1.0f,
                       flareAngle * 57.29578f, Plinth::DisplayManager::BLEND_SRC_ALPHA,
                       Plinth::DisplayManager::BLEND_INV_SRC_ALPHA);
        }
        // The countdown drops once per Draw, not per Update. On reaching zero only the sound
        // changes; the monsters are let go at the next Draw, and until then Update catches no new
        // ones.
        if (--firingCountdown == 0)
        {
            hero->StopWeaponSound(game, WEAPON_QUASARPACK, false);
            if (!hero->demo)
                Player::PlayEffect(game, hero->upgraded ? c_effectSpecialOff : c_effectOff);
        }
        return;
    }
    firingCountdown = 0;
    SetTarget(nullptr);
    ReleaseSecondaries();
    // Taking the beam again, or another weapon, leaves this one behind: it lets go of what it holds
    // and ends, so no idle beam lives on with the run. Only the hero's own beam tells the hero, or
    // a beam left behind would make it drop the one it fires now.
    const bool own = hero != nullptr && hero->currentAttack == this;
    if (beamInHand && own)
        hero->ClearProjectile(nullptr);
    // Compared again because the hero may have dropped this beam in ClearProjectile.
    if (!own || hero->currentAttack != this)
    {
        // The first SetTarget may have promoted a secondary to primary. With the secondaries now
        // released, this call finds none to promote and lets that last one go.
        SetTarget(nullptr);
        kill = true;
    }
}

void Beam::DrawFlames(GameContext& game)
{
    if (!onFloor || kill)
        return;
    if (++flameFrame > 16)
        flameFrame = 1;
    // Made once, so a burning stream's frames allocate nothing.
    static const std::string c_flames[4] = {"effect_beam_flame_01.png", "effect_beam_flame_02.png",
                                            "effect_beam_flame_03.png", "effect_beam_flame_04.png"};
    // Each picture lasts four calls: frames 1 to 4 give index 0, 5 to 8 give 1, and 16 gives 3.
    Kelm::SpriteFrame::AddToBatch(c_flames[(flameFrame + 3) / 4 - 1], Vec(end.x, end.y + 6.0f),
                                  game.GetBatch(), c_drawLayer);
}

void Beam::DrawAll(GameContext&)
{
    Plinth::Simple2DSystem* sprites = Plinth::Simple2DSystem::GetInstance();
    if (sprites == nullptr || !sprites->IsInFrame())
        return;
    const Player* hero = Hero();
    const bool demo = hero != nullptr && hero->demo;
    for (Beam* beam = sBeams; beam != nullptr; beam = beam->m_next)
    {
        // In a demo the stream is shown only while it has a primary.
        if (beam->firingCountdown == 0 || beam->kill || beam->pointCount <= 0 ||
            (demo && beam->primary == nullptr))
            continue;
        // Two vertices for each of the pointCount + 1 points: 14 segments make 30.
        const int count = 2 * (beam->pointCount + 1);
        // Kind 4 is a triangle strip over the point pairs.
        if (pBeam)
            sprites->_QueueTriangles(beam->beamVertices, count, 4, false, pBeam);
        if (pSparks)
            sprites->_QueueTriangles(beam->sparkVertices, count, 4, false, pSparks);
    }
}

void Beam::DrawAllFlames(GameContext& game)
{
    for (Beam* beam = sBeams; beam != nullptr; beam = beam->m_next)
        beam->DrawFlames(game);
}
