/*
 * Each applied frame turns the target's change of position into a velocity, keeps the last five,
 * and blends them into a smoothed speed and acceleration. Those choose scale factors, and m_squish
 * eases toward them from frame to frame. Update has to store the time step first, because Apply
 * takes none and reads it from m_timeDelta. Apply then looks up the property handles on a change
 * of target, waits for movement, measures, and writes through the modifier entries, so the stored
 * properties keep their values.
 */
#include "engine/ui/animation/modifiers/ui_modifier_velocity_squish.h"

#include "engine/ui/core/component_visual.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/lattice_util.h"

#include <cmath>

namespace Plinth
{
namespace Lattice
{
namespace
{
// The speed and the acceleration, in units per second (squared), at which the squash is full.
constexpr float c_fullSquishSpeed = 3500.0f;
constexpr float c_fullSquishAcceleration = 50000.0f;
// How much of the way to the wanted factors the shown ones close per 1/60 s.
constexpr float c_squishRate = 0.65f;
// Newest first: the weights of the smoothed speed and acceleration.
constexpr float c_weights[4] = {0.6f, 0.25f, 0.1f, 0.05f};

#define PLINTH_SQUISH_DECLARATION(function, type, name, value)                                               \
    const UIPropertyDeclarationHeader<type>& function()                                                      \
    {                                                                                                        \
        static const UIPropertyDeclarationHeader<type> s_declaration(name, value);                           \
        return s_declaration;                                                                                \
    }
PLINTH_SQUISH_DECLARATION(SquishXDeclaration, bool, "squishX", true)
PLINTH_SQUISH_DECLARATION(SquishYDeclaration, bool, "squishY", true)
PLINTH_SQUISH_DECLARATION(VelocitySquishDeclaration, bool, "velocitySquish", true)
PLINTH_SQUISH_DECLARATION(AccelerationSquishDeclaration, bool, "accelerationSquish", true)
PLINTH_SQUISH_DECLARATION(MinScaleDeclaration, float, "minScale", 0.25f)
PLINTH_SQUISH_DECLARATION(MaxScaleDeclaration, float, "maxScale", 2.0f)
#undef PLINTH_SQUISH_DECLARATION

float Share(float value, float full)
{
    // The sign is dropped, so both directions squash alike: 1750 or -1750 against 3500 gives 0.5,
    // and anything past full stays at 1.
    return LatticeUtil::Clamp(std::fabs(value) / full, 0.0f, 1.0f);
}
} // namespace

UIComponentTypeInfo UIModifierVelocitySquish::TypeInfo(
    "UIModifierVelocitySquish", GenerateCustomTypeId(), 1, &UIModifier::GetContracts, &UIModifier::TypeInfo,
    new GameCore::Entities::EntityBuilder<UIModifierVelocitySquish>("UIModifierVelocitySquish"));

UIModifierVelocitySquish::UIModifierVelocitySquish()
{
    m_squishX.Init(this, SquishXDeclaration());
    m_squishY.Init(this, SquishYDeclaration());
    m_velocitySquish.Init(this, VelocitySquishDeclaration());
    m_accelerationSquish.Init(this, AccelerationSquishDeclaration());
    m_minScale.Init(this, MinScaleDeclaration());
    m_maxScale.Init(this, MaxScaleDeclaration());
}

void UIModifierVelocitySquish::Update(float dt)
{
    m_timeDelta = GetTimeDeltaOverride(dt);
    UIModifier::Update(m_timeDelta);
}

void UIModifierVelocitySquish::OnTriggered()
{
    UIModifier::OnTriggered();
    // A restarted squish takes fresh handles and waits for movement again.
    m_target.Clear();
}

void UIModifierVelocitySquish::Apply(Component* target)
{
    const float dt = m_timeDelta;
    // The property lookups run only when the target changes, which includes the first Apply after
    // OnTriggered cleared it.
    if (m_target.Change(target))
    {
        m_position = Internal::TargetProperty<_Vector3<float>>(target, "position");
        m_rotation = Internal::TargetProperty<ComponentRotation>(target, "rotation");
        m_scale = Internal::TargetProperty<_Vector3<float>>(target, "scale");
        if (m_position)
        {
            m_hasMoved = 0;
            m_lastPosition = m_position->GetUnmodifiedValue();
        }
        if (m_rotation)
            m_heldRotation = m_rotation->GetUnmodifiedValue();
        // Easing starts from the stored scale, so a zero-length first step shows the target at its
        // own scale.
        if (m_scale)
            m_squish = m_scale->GetUnmodifiedValue();
    }
    // All three properties are required; a target lacking one gets no writes, not a partial
    // squish.
    if (m_position == nullptr || m_rotation == nullptr || m_scale == nullptr)
        return;

    const _Vector3<float> p = m_position->GetValue();
    if (m_hasMoved == 0)
    {
        // The comparison is exact and includes z, although z plays no part in the speed. Returning
        // here leaves a resting target without any active modifier.
        if (p.x == m_lastPosition.x && p.y == m_lastPosition.y && p.z == m_lastPosition.z)
            return;
        m_hasMoved = 1;
    }
    // Written as a negation so that a NaN step is caught along with zero and negative ones, before
    // the divisions by dt.
    if (!(dt > 0.0f))
    {
        // No time passed: nothing to measure a speed over, so the history stays as it is.
        Internal::WriteModifier(m_scale, m_squish);
        Internal::WriteModifier(m_rotation, m_heldRotation);
        return;
    }

    const float perSecond = 1.0f / dt;
    _Vector2<float>* h = m_velocities;
    for (int i = 0; i + 1 < c_historyLength; ++i)
        h[i] = h[i + 1];
    // The newest velocity goes in the last slot; five velocities give the four differences that
    // c_weights covers.
    h[4] = _Vector2<float>((p.x - m_lastPosition.x) * perSecond, (p.y - m_lastPosition.y) * perSecond);

    _Vector2<float> a;
    _Vector2<float> s;
    for (int i = 0; i < 4; ++i)
    {
        // Step 0 pairs the two newest entries. The weights add up to 1, so a steady speed passes
        // through unchanged. A jump of 100 units in 1/60 s from rest is 6000 units per second and
        // gives 0.6 * 6000 * 60 = 216000, far beyond a full push.
        const _Vector2<float>& newer = h[4 - i];
        const _Vector2<float>& older = h[3 - i];
        a.x += c_weights[i] * (newer.x - older.x) / dt;
        a.y += c_weights[i] * (newer.y - older.y) / dt;
        s.x += c_weights[i] * newer.x;
        s.y += c_weights[i] * newer.y;
    }

    const float minScale = m_minScale.GetValue();
    const float maxScale = m_maxScale.GetValue();
    _Vector3<float> factors(1.0f, 1.0f, 1.0f);
    if (m_velocitySquish.GetValue())
    {
        // Speed along one axis narrows the target along the other.
        const float cx = Share(s.x, c_fullSquishSpeed);
        const float cy = Share(s.y, c_fullSquishSpeed);
        // Blends from 1 at rest to minScale at full speed: a share of 0.5 with minScale 0.25 gives
        // 0.625.
        factors.x *= 1.0f + (minScale - 1.0f) * cy;
        factors.y *= 1.0f + (minScale - 1.0f) * cx;
    }

    _Vector3<float> origin;
    if (const ComponentVisual* visual = TryCast<ComponentVisual>(target))
        origin = visual->GetOriginFromPosition();

    const bool accelerating = m_accelerationSquish.GetValue();
    // A tie counts as vertical. The result picks the axis for both the factors and the shift
    // below, so the two must keep using the same flag.
    const bool horizontal = std::fabs(a.x) > std::fabs(a.y) + 0.001f;
    if (accelerating)
    {
        const float gx = Share(a.x, c_fullSquishAcceleration);
        const float gy = Share(a.y, c_fullSquishAcceleration);
        if (horizontal)
        {
            // These multiply onto the speed factors, so both effects compound when both are
            // switched on.
            factors.x *= 1.0f + (minScale - 1.0f) * gx;
            factors.y *= 1.0f + (maxScale - 1.0f) * gx;
        }
        else
        {
            factors.x *= 1.0f + (maxScale - 1.0f) * gy;
            factors.y *= 1.0f + (minScale - 1.0f) * gy;
        }
    }

    // One 1/60 s step from 1 toward 0.25 lands on 1 - 0.65 * 0.75 = 0.5125.
    m_squish = LatticeUtil::TweenWithDT(m_squish, factors, c_squishRate, dt);
    // Read and written back unchanged, which preserves a rotation set by an earlier modifier.
    m_heldRotation = m_rotation->GetValue();

    _Vector3<float> scale = m_scale->GetValue();
    // The switches only mask the result; m_squish goes on easing on both axes.
    if (m_squishX.GetValue())
        scale.x *= m_squish.x;
    if (m_squishY.GetValue())
        scale.y *= m_squish.y;

    // Keeps the squashed side against the origin.
    _Vector3<float> shift;
    if (accelerating)
    {
        // Pushed right with origin.x 10 and scale.x 0.5125, the shift is -10 * 0.4875 = -4.875;
        // pushed left it is +4.875.
        if (horizontal)
            shift.x = (a.x > 0.0f ? -1.0f : 1.0f) * origin.x * (1.0f - scale.x);
        else
            shift.y = (a.y > 0.0f ? -1.0f : 1.0f) * origin.y * (1.0f - scale.y);
    }

    // Stores the position without the shift, so the shift is not measured as speed next frame.
    m_lastPosition = p;
    Internal::WriteModifier(m_scale, scale);
    Internal::WriteModifier(m_rotation, m_heldRotation);
    Internal::WriteModifier(m_position, _Vector3<float>(p.x + shift.x, p.y + shift.y, p.z));
}
} // namespace Lattice
} // namespace Plinth
