/*
 * Turns tuning values into ready-made emitters and hands out copies of them. A constant table
 * holds, for each template id, pointers to its settings; Init runs Build over the table and keeps
 * the results in particleTemplates, and Create copies one entry and gives the copy its storage,
 * position and texture. Settings are read only while Init runs, so a changed value reaches new
 * copies after the next Init. Create returns null for an entry Init has not filled or Deinit has
 * emptied.
 */
#include "game/run/actors/particle_templates.h"

#include "engine/render/texture.h"
#include "game/core/game_utilities.h"
#include "game/core/settings.h"
#include "game/run/actors/particle_system.h"

ParticleEmitter* particleTemplates[PARTICLE_TEMPLATE_COUNT] = {};

namespace
{
// The nineteen values every template reads, and the extras some read (null where it has none).
struct TemplateTuning
{
    const float* duration;
    // Tuned as a float but used as a whole number: Build truncates it, as it does emitPerSecond.
    const float* burstCount;
    const float* speed;
    const float* friction;
    const float* accel;
    const float* gravity;
    const float* emitPerSecond;
    const float* lifeTime;
    const float* fadeTime;
    const float* rotMin;
    const float* rotMax;
    const float* burstAngle;
    const float* burstSpread;
    const float* radiusMin;
    const float* radiusMax;
    const float* startScaleMin;
    const float* startScaleMax;
    const float* endScaleMin;
    const float* endScaleMax;
    const float* wind;
    // A switch stored as a float: 1.0 or more turns animation on.
    const float* animated;
    const float* frameWidth;
    const float* frameHeight;
    // Number of frames to cycle through whatever the texture holds; a negative value leaves the
    // emitter's own setting.
    int32_t frameCountOverride;
    bool grey;
};

// Expands to the first nineteen initialisers of a row. They are matched by position, so their
// order must follow the fields from duration to endScaleMax; all are const float pointers, and a
// swapped pair would still compile.
#define PARTICLE_TUNING(P)                                                                                       \
    &Settings::P##_DURATION, &Settings::P##_BURST_COUNT, &Settings::P##_SPEED, &Settings::P##_FRICTION,          \
        &Settings::P##_ACCEL, &Settings::P##_GRAVITY, &Settings::P##_EMIT_PER_SEC, &Settings::P##_LIFE_TIME,     \
        &Settings::P##_FADE_TIME, &Settings::P##_ROT_MIN, &Settings::P##_ROT_MAX, &Settings::P##_BURST_ANGLE,    \
        &Settings::P##_BURST_SPREAD, &Settings::P##_BURST_RADIUS_MIN, &Settings::P##_BURST_RADIUS_MAX,           \
        &Settings::P##_START_SCALE_MIN, &Settings::P##_START_SCALE_MAX, &Settings::P##_END_SCALE_MIN,            \
        &Settings::P##_END_SCALE_MAX

// Rows are indexed by ParticleTemplateId, so their order must match the enum. They hold addresses
// rather than values, which lets a later Init pick up newly loaded tuning.
const TemplateTuning c_tuning[PARTICLE_TEMPLATE_COUNT] = {
    {PARTICLE_TUNING(PUDDLE), nullptr, nullptr, nullptr, nullptr, -1, false},
    {PARTICLE_TUNING(BONE), nullptr, nullptr, nullptr, nullptr, -1, true},
    {PARTICLE_TUNING(LEAF), &Settings::LEAF_WIND, nullptr, nullptr, nullptr, -1, false},
    {PARTICLE_TUNING(PAPER1), &Settings::PAPER1_WIND, &Settings::PAPER1_ANIMATED, &Settings::PAPER1_FRAME_WIDTH,
     &Settings::PAPER1_FRAME_HEIGHT, -1, false},
    {PARTICLE_TUNING(PAPER2), &Settings::PAPER2_WIND, nullptr, nullptr, nullptr, -1, false},
    {PARTICLE_TUNING(BATS), nullptr, &Settings::BATS_ANIMATED, &Settings::BATS_FRAME_WIDTH,
     &Settings::BATS_FRAME_HEIGHT, 6, false},
    {PARTICLE_TUNING(SAND), nullptr, nullptr, nullptr, nullptr, -1, true},
    {PARTICLE_TUNING(PUFF), &Settings::PUFF_WIND, nullptr, nullptr, nullptr, -1, false},
    {PARTICLE_TUNING(RISE), &Settings::RISE_WIND, nullptr, nullptr, nullptr, -1, false},
    {PARTICLE_TUNING(TRAIL), &Settings::TRAIL_WIND, nullptr, nullptr, nullptr, -1, false},
    {PARTICLE_TUNING(SPARK), &Settings::SPARK_WIND, nullptr, nullptr, nullptr, -1, false},
    {PARTICLE_TUNING(SPARKLE), &Settings::SPARKLE_WIND, nullptr, nullptr, nullptr, -1, false},
    {PARTICLE_TUNING(YETI_DEATH), nullptr, &Settings::YETI_DEATH_ANIMATED, nullptr, nullptr, 6, false},
};

#undef PARTICLE_TUNING

// Truncation toward zero, held where an int can take it (the tuning file is outside input).
int32_t ToInt(float value)
{
    // Written as a negated comparison so that NaN, which fails every ordering test, also lands
    // here and becomes 0.
    if (!(value > -2147483520.0f))
        return value != value ? 0 : INT32_MIN;
    // 2147483520 is the largest float below 2 to the 31st; the next one up would overflow the
    // cast, which is undefined behaviour.
    if (value >= 2147483520.0f)
        return INT32_MAX;
    return static_cast<int32_t>(value);
}

ParticleEmitter* Build(const TemplateTuning& t)
{
    // The final false leaves the template without particle storage; Create makes storage for each
    // copy instead.
    auto* emitter = new ParticleEmitter(Plinth::SmartPtr<Plinth::Texture2D>(), _Vector2<float>(0.0f, 0.0f),
                                        *t.duration, ToInt(*t.burstCount), *t.speed, *t.friction, *t.accel,
                                        *t.gravity, false);
    if (emitter == nullptr)
        return nullptr;
    emitter->emitPerSecond = ToInt(*t.emitPerSecond);
    // Milliseconds between emissions, so a rate of 4 gives 250. A rate such as 0.9 has already
    // truncated to 0, and the test avoids dividing by it.
    if (emitter->emitPerSecond != 0)
        emitter->emitTimer = 1000.0f / static_cast<float>(emitter->emitPerSecond);
    emitter->lifeTime = *t.lifeTime;
    emitter->fadeTime = *t.fadeTime;
    // The spin is settled here, once per template, so copies share it until the templates are
    // rebuilt.
    emitter->SetRotation(*t.rotMin, *t.rotMax);
    emitter->angle = *t.burstAngle;
    emitter->spread = *t.burstSpread;
    emitter->radiusMin = *t.radiusMin;
    emitter->radiusMax = *t.radiusMax;
    emitter->ScaleSet(*t.startScaleMin, *t.startScaleMax, *t.endScaleMin, *t.endScaleMax);
    if (t.wind != nullptr)
        emitter->wind = *t.wind;
    if (t.animated != nullptr)
        emitter->animated = *t.animated >= 1.0f;
    if (t.frameWidth != nullptr)
        emitter->frameWidth = *t.frameWidth;
    if (t.frameHeight != nullptr)
        emitter->frameHeight = *t.frameHeight;
    // Zero would count as an override; only negative values mean none.
    if (t.frameCountOverride >= 0)
        emitter->frameCountOverride = t.frameCountOverride;
    if (t.grey)
        emitter->colour = Colour(0xFFC0C0C0u);
    return emitter;
}
} // namespace

void ParticleTemplates_Init()
{
    // Frees the previous set first, so that a repeated call does not leak it.
    ParticleTemplates_Deinit();
    for (int32_t id = 0; id < PARTICLE_TEMPLATE_COUNT; ++id)
        particleTemplates[id] = Build(c_tuning[id]);
}

void ParticleTemplates_Deinit()
{
    for (ParticleEmitter*& entry : particleTemplates)
    {
        delete entry;
        // Cleared so that a second Deinit deletes nothing twice and Create sees the slot as not
        // built.
        entry = nullptr;
    }
}

ParticleEmitter* ParticleTemplates_Create(const Plinth::SmartPtr<Plinth::Texture2D>& texture, int32_t id,
                                          const _Vector2<float>& position)
{
    // The range is tested before the array is indexed; the order of the conditions matters.
    if (id < 0 || id >= PARTICLE_TEMPLATE_COUNT || particleTemplates[id] == nullptr)
        return nullptr;
    auto* emitter = new ParticleEmitter();
    if (emitter == nullptr)
        return nullptr;
    // Copied first, because the position, texture and frame size set below must replace what the
    // template carried.
    emitter->CopyFrom(*particleTemplates[id]);
    emitter->CreateStorage();
    emitter->position = position;
    emitter->texture = texture;
    // The yeti's death strip has no tuned frame size: six frames across its full height.
    if (id == PARTICLE_YETI_DEATH && texture)
    {
        // Whole-number division: a 600 unit strip gives frames 100 wide, while a width below 6
        // gives 0.
        emitter->frameWidth = static_cast<float>(static_cast<unsigned>(TextureWidthInUnits(texture)) / 6u);
        emitter->frameHeight = TextureHeightInUnits(texture);
    }
    // Needs the final texture and frame size, so it comes last. A 128 by 64 texture with 16 by 32
    // frames gives 8 across and 2 down.
    if (emitter->animated)
        emitter->SetAnimWidthHeight();
    return emitter;
}
