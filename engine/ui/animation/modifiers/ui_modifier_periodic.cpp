/*
 * Turns time into motion for three modifiers: a steady turn, a sine wave and a shake that can end
 * itself. Update advances the modifier's own clock or phase and leaves an angle or offset in a
 * member before it calls UIModifier::Update. Apply later combines that member with the target's
 * property and hands the sum to Internal::WriteModifier, so the stored value stays as it was.
 * OnPropertyChanged corrects values that the arithmetic in Update could not use, and refreshes
 * what is cached from text properties.
 */
#include "engine/ui/animation/modifiers/ui_modifier_periodic.h"

#include "engine/ui/animation/ui_animation_lerp.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/lattice_util.h"

#include <algorithm>
#include <cmath>

namespace Plinth
{
namespace Lattice
{
namespace
{
constexpr float c_pi = 3.1415927f;
constexpr float c_twoPi = 6.2831855f;
// The shortest turn a rotate modifier takes, in seconds.
constexpr float c_minTurnTime = 0.01f;
// A timed shake fades out linearly over its last this many seconds.
constexpr float c_shakeFadeTime = 0.15f;

// The declaration is a function-local static, so it is built at the first call, default value
// included, and then shared by the instances that Init with it. The wave and the shake share the
// amplitude declarations, while "animationTime" has separate ones for the turn and the shake.
#define PLINTH_MODIFIER_DECLARATION(function, type, name, value)                                             \
    const UIPropertyDeclarationHeader<type>& function()                                                      \
    {                                                                                                        \
        static const UIPropertyDeclarationHeader<type> s_declaration(name, value);                           \
        return s_declaration;                                                                                \
    }
PLINTH_MODIFIER_DECLARATION(TurnTimeDeclaration, float, "animationTime", 1.0f)
PLINTH_MODIFIER_DECLARATION(AxisDeclaration, AsciiString, "axis", AsciiString("x"))
PLINTH_MODIFIER_DECLARATION(MaxAmplitudeDeclaration, float, "maxAmplitude", 10.0f)
PLINTH_MODIFIER_DECLARATION(MinAmplitudeDeclaration, float, "minAmplitude", -10.0f)
PLINTH_MODIFIER_DECLARATION(FrequencyDeclaration, float, "frequency", 10.0f)
PLINTH_MODIFIER_DECLARATION(FalloffAmplitudeDeclaration, AsciiString, "falloffAmplitude",
                            UIAnimationLerp::Serialize(UIAnimationLerp::Snap))
PLINTH_MODIFIER_DECLARATION(ShakeTimeDeclaration, float, "animationTime", 1.0f)
PLINTH_MODIFIER_DECLARATION(FalloffFrequencyDeclaration, AsciiString, "falloffFrequency",
                            UIAnimationLerp::Serialize(UIAnimationLerp::Snap))
PLINTH_MODIFIER_DECLARATION(MaxFrequencyDeclaration, float, "maxFrequency", 10.0f)
#undef PLINTH_MODIFIER_DECLARATION

// Frequencies are not negative; one that is not a number is none.
void ClampFrequency(UIProperty<float>& frequency)
{
    // NaN fails the first comparison and differs from 0, so it becomes 0 just as -1 does. A
    // frequency of 0 is not written again.
    if (!(frequency.GetValue() > 0.0f) && frequency.GetValue() != 0.0f)
        frequency.SetValue(0.0f);
}
} // namespace

UIComponentTypeInfo
    UIModifierRotate::TypeInfo("UIModifierRotate", GenerateCustomTypeId(), 1, &UIModifier::GetContracts,
                               &UIModifier::TypeInfo,
                               new GameCore::Entities::EntityBuilder<UIModifierRotate>("UIModifierRotate"));

UIComponentTypeInfo UIModifierSineWave::TypeInfo(
    "UIModifierSineWave", GenerateCustomTypeId(), 1, &UIModifier::GetContracts, &UIModifier::TypeInfo,
    new GameCore::Entities::EntityBuilder<UIModifierSineWave>("UIModifierSineWave"));

UIComponentTypeInfo
    UIModifierShake::TypeInfo("UIModifierShake", GenerateCustomTypeId(), 1, &UIModifier::GetContracts,
                              &UIModifier::TypeInfo,
                              new GameCore::Entities::EntityBuilder<UIModifierShake>("UIModifierShake"));

// --- Rotate --------------------------------------------------------------------------------------

UIModifierRotate::UIModifierRotate()
{
    m_animationTime.Init(this, TurnTimeDeclaration());
}

// Keeps the clock within one period and derives the angle from it, so rounding errors in the angle
// do not build up. With a turn time of 2 s, four steps of 1/8 s give 360 * 0.5 / 2 = 90 degrees;
// with -2 s the same steps give -90.
void UIModifierRotate::Update(float dt)
{
    // Inside a group this is the outermost group's time step; otherwise it is dt itself.
    const float d = GetTimeDeltaOverride(dt);
    const float turnTime = m_animationTime.GetValue();
    const float period = std::fabs(turnTime);
    if (period > 0.0f)
    {
        const float turn = turnTime > 0.0f ? 360.0f : -360.0f;
        m_elapsed = LatticeUtil::Wrap(m_elapsed + d, period);
        m_angle = turn * m_elapsed / period;
    }
    else
    {
        // No turn time is no turn: there is no period to wrap in or divide by.
        m_elapsed = 0.0f;
        m_angle = 0.0f;
    }
    UIModifier::Update(d);
}

void UIModifierRotate::Apply(Component* target)
{
    // The property is looked up again only when the target changes. A target without a "rotation"
    // leaves the pointer null, and nothing is written.
    if (m_target.Change(target))
        m_rotation = Internal::TargetProperty<ComponentRotation>(target, "rotation");
    if (m_rotation == nullptr)
        return;
    // Starts from the current value, not the stored one, so what earlier modifiers did to the
    // rotation is kept.
    ComponentRotation r = m_rotation->GetValue();
    r.z += m_angle;
    Internal::WriteModifier(m_rotation, r);
}

void UIModifierRotate::OnTriggered()
{
    // Reset before the base class runs, so whatever it does on a start already sees angle 0.
    m_angle = 0.0f;
    m_elapsed = 0.0f;
    UIModifier::OnTriggered();
}

void UIModifierRotate::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    UIModifier::OnPropertyChanged(entry);
    if (entry == nullptr || entry != m_animationTime.GetEntry())
        return;
    // Turns shorter than the shortest are raised to it, keeping their direction; 0 (and a time that
    // is not a number) stays no turn.
    const float v = m_animationTime.GetValue();
    // NaN fails both comparisons and gets sign 0, so it does not reach std::max. A corrected value
    // maps to itself: -0.001 becomes -0.01, and -0.01 stays.
    const float sign = v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
    m_animationTime.SetValue(sign == 0.0f ? 0.0f : sign * std::max(std::fabs(v), c_minTurnTime));
}

// --- Sine wave -----------------------------------------------------------------------------------

UIModifierSineWave::UIModifierSineWave()
{
    m_axisName.Init(this, AxisDeclaration());
    m_maxAmplitude.Init(this, MaxAmplitudeDeclaration());
    m_minAmplitude.Init(this, MinAmplitudeDeclaration());
    m_frequency.Init(this, FrequencyDeclaration());
}

// The frequency here is in radians per second. With a frequency of pi and the default amplitudes,
// 0.5 s gives sine 1 and offset -10 + 20 = 10, and 1.5 s gives sine -1 and offset -30. At sine 0
// the offset is the minimum amplitude, not 0.
void UIModifierSineWave::Update(float dt)
{
    const float d = GetTimeDeltaOverride(dt);
    m_elapsed += d;
    const float low = m_minAmplitude.GetValue();
    const float high = m_maxAmplitude.GetValue();
    m_offset = low + (high - low) * std::sin(LatticeUtil::Wrap(m_frequency.GetValue() * m_elapsed, c_twoPi));
    UIModifier::Update(d);
}

void UIModifierSineWave::Apply(Component* target)
{
    if (m_target.Change(target))
        m_position = Internal::TargetProperty<_Vector3<float>>(target, "position");
    if (m_position == nullptr)
        return;
    // The wave's axis is set from the stored position; the other axes pass through.
    const _Vector3<float>& stored = m_position->GetUnmodifiedValue();
    // On the wave's own axis, what earlier modifiers wrote is replaced. A shake that comes after
    // the wave adds to it, but one that comes before loses its x while the wave runs along x.
    _Vector3<float> v = m_position->GetValue();
    if (m_axis == Axis::X)
        v.x = stored.x + m_offset;
    else
        v.y = stored.y + m_offset;
    Internal::WriteModifier(m_position, v);
}

void UIModifierSineWave::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    UIModifier::OnPropertyChanged(entry);
    if (entry == nullptr)
        return;
    if (entry == m_axisName.GetEntry())
    {
        // Matching ignores case and leaves the text as typed, so "Y" still reads "Y". An unknown
        // name such as "z" is replaced by "x".
        const AsciiString& name = m_axisName.GetValue();
        if (name.EqualsI(AsciiString("x")))
            m_axis = Axis::X;
        else if (name.EqualsI(AsciiString("y")))
            m_axis = Axis::Y;
        else
            m_axisName.SetValue(AsciiString("x"));
    }
    else if (entry == m_frequency.GetEntry())
    {
        ClampFrequency(m_frequency);
    }
}

// --- Shake ---------------------------------------------------------------------------------------

UIModifierShake::UIModifierShake()
{
    // Both falloff names default to Snap, which agrees with the initial values of the cached
    // enums.
    m_falloffAmplitudeName.Init(this, FalloffAmplitudeDeclaration());
    m_animationTime.Init(this, ShakeTimeDeclaration());
    m_maxAmplitude.Init(this, MaxAmplitudeDeclaration());
    m_minAmplitude.Init(this, MinAmplitudeDeclaration());
    m_falloffFrequencyName.Init(this, FalloffFrequencyDeclaration());
    m_maxFrequency.Init(this, MaxFrequencyDeclaration());
}

// Advances the clock, shapes frequency and amplitude from the progress, then steps the phase and
// checks for the end. Unlike the other two, it uses dt as given, without asking for a group's time
// step.
void UIModifierShake::Update(float dt)
{
    m_elapsed += dt;
    const float length = m_animationTime.GetValue();
    const bool timed = length > 0.0f;
    // The 1.0 for an untimed shake is a filler: progress is read only where timed is true.
    const float progress = timed ? m_elapsed / length : 1.0f;

    // The curves are read backwards: full at the start, their value at 0 at the end.
    float frequency = m_maxFrequency.GetValue();
    // Snap means no falloff here, so the curve is skipped and the full frequency stays.
    if (timed && m_frequencyFalloff != UIAnimationLerp::Snap)
        frequency *= UIAnimationLerp::LerpFactor(m_frequencyFalloff, 1.0f - progress);
    float amplitude = 1.0f;
    if (timed && m_amplitudeFalloff != UIAnimationLerp::Snap)
        amplitude = UIAnimationLerp::LerpFactor(m_amplitudeFalloff, 1.0f - progress);
    // With a length of 1 s, an elapsed 0.875 s gives 0.025 / -0.15 + 1, about 0.83, which turns an
    // offset of -30 into -25. The clamp holds the factor at 0 when a frame overshoots the end. A
    // shake shorter than the fade time starts out already partly faded.
    if (timed && m_elapsed >= length - c_shakeFadeTime)
        amplitude *= LatticeUtil::Clamp((m_elapsed - (length - c_shakeFadeTime)) / -c_shakeFadeTime + 1.0f,
                                        0.0f, 1.0f);

    // The phase is summed frame by frame because the frequency may change on the way; frequency
    // times elapsed time would make the wave jump. At 10 turns per second a step of 1/8 s adds
    // 1.25 turns, which wraps to a quarter turn, where the sine is 1.
    m_phase = LatticeUtil::Wrap(m_phase + frequency * c_pi * 2.0f * dt, c_twoPi);
    const float low = m_minAmplitude.GetValue();
    const float high = m_maxAmplitude.GetValue();
    // The amplitude scales the minimum too, so a faded shake comes to rest at 0 and not at the
    // minimum amplitude.
    m_offset = amplitude * (low + (high - low) * std::sin(m_phase));

    UIModifier::Update(dt);

    // Checked last, so the base class still gets its update in the final frame, whose offset has
    // faded to 0.
    if (timed && m_elapsed >= length)
    {
        if (IsSelected())
        {
            // An editor showing the shake sees it again and again.
            OnFinished();
            OnTriggered();
        }
        else
        {
            // Disabling an active modifier also finishes it, so listeners get their finished event
            // from this call.
            SetEnabled(false);
        }
    }
}

void UIModifierShake::Apply(Component* target)
{
    if (m_target.Change(target))
        m_position = Internal::TargetProperty<_Vector3<float>>(target, "position");
    if (m_position == nullptr)
        return;
    // Adds to the current x, so the shake stacks on whatever earlier modifiers wrote.
    _Vector3<float> v = m_position->GetValue();
    v.x += m_offset;
    Internal::WriteModifier(m_position, v);
}

void UIModifierShake::OnTriggered()
{
    // Without this, a timed shake switched on again would already be past its length and end at
    // its next update.
    m_elapsed = 0.0f;
    m_phase = 0.0f;
    UIModifier::OnTriggered();
}

void UIModifierShake::OnFinishedLoading()
{
    UIModifier::OnFinishedLoading();
    // Update reads these cached enums and not the names, so both must be refreshed here and in
    // OnPropertyChanged.
    m_frequencyFalloff = UIAnimationLerp::Deserialize(m_falloffFrequencyName.GetValue());
    m_amplitudeFalloff = UIAnimationLerp::Deserialize(m_falloffAmplitudeName.GetValue());
}

void UIModifierShake::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    UIModifier::OnPropertyChanged(entry);
    if (entry == nullptr)
        return;
    if (entry == m_falloffFrequencyName.GetEntry())
        m_frequencyFalloff = UIAnimationLerp::Deserialize(m_falloffFrequencyName.GetValue());
    else if (entry == m_falloffAmplitudeName.GetEntry())
        m_amplitudeFalloff = UIAnimationLerp::Deserialize(m_falloffAmplitudeName.GetValue());
    else if (entry == m_maxFrequency.GetEntry())
        ClampFrequency(m_maxFrequency);
}
} // namespace Lattice
} // namespace Plinth
