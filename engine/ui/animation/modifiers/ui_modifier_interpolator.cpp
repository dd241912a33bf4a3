/*
 * Eases what a property shows towards its stored value by comparing the two on each update. Update
 * advances the clock of a running move, Apply finds the property and picks its type, and the typed
 * Step starts, advances or ends the move and writes the in-between value as a property modifier.
 * The start and end values live in a type-tagged record that Step creates on demand. Dropping that
 * record is how a trigger or a changed property name makes the next step settle on the stored
 * value without a move.
 */
#include "engine/ui/animation/modifiers/ui_modifier_interpolator.h"

#include "engine/ui/animation/ui_animation_lerp.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/lattice_util.h"

#include <cmath>
#include <limits>

namespace Plinth
{
namespace Lattice
{
namespace
{
// How much of the remaining distance a chased end value closes per 1/60 s.
constexpr float c_chaseRate = 0.8f;
// A bool or text end value follows a changed stored value only in a step whose tween gets this far.
constexpr float c_discreteChaseThreshold = 0.99f;
// Keeps the divisor in Step above zero; OnPropertyChanged raises anything lower to it.
constexpr float c_minLerpTime = 0.01f;

const UIPropertyDeclarationHeader<AsciiString>& LerpModeDeclaration()
{
    static const UIPropertyDeclarationHeader<AsciiString> s_declaration("lerpMode", AsciiString("Linear"));
    return s_declaration;
}
const UIPropertyDeclarationHeader<float>& LerpTimeDeclaration()
{
    static const UIPropertyDeclarationHeader<float> s_declaration("lerpTime", 1.0f);
    return s_declaration;
}
const UIPropertyDeclarationHeader<bool>& DisableInputDeclaration()
{
    static const UIPropertyDeclarationHeader<bool> s_declaration("disableInputWhileActive", true);
    return s_declaration;
}
const UIPropertyDeclarationHeader<AsciiString>& LerpPropertyDeclaration()
{
    static const UIPropertyDeclarationHeader<AsciiString> s_declaration("lerpProperty",
                                                                        AsciiString("position"));
    return s_declaration;
}

// The base keeps the type id, which Step must compare before it casts a record back to this type.
// Both values begin equal, so a new record describes a settled property.
template <typename T>
struct TypedValues : UIModifierInterpolator::Values
{
    explicit TypedValues(const T& value)
        : Values(UIPropertyType::GetPropertyTypeId<T>()), start(value), end(value)
    {
    }
    T start;
    T end;
};

// --- The end value chasing a stored value that changed during a move ------------------------------

template <typename T>
T Chase(const T& end, const T& stored, float dt)
{
    return LatticeUtil::TweenWithDT(end, stored, c_chaseRate, dt);
}
template <typename T>
T ChaseDiscrete(const T& end, const T& stored, float dt)
{
    // Such values have no in-between, so the tween runs from 0 to 1 and only its progress counts.
    // A 1/60 s step gets to 0.8, below 0.99, and keeps the old end value; only a longer step takes
    // over the stored one.
    return LatticeUtil::TweenWithDT(0.0f, 1.0f, c_chaseRate, dt) >= c_discreteChaseThreshold ? stored : end;
}
template <>
bool Chase<bool>(const bool& end, const bool& stored, float dt)
{
    return ChaseDiscrete(end, stored, dt);
}
template <>
AsciiString Chase<AsciiString>(const AsciiString& end, const AsciiString& stored, float dt)
{
    return ChaseDiscrete(end, stored, dt);
}

// --- The value shown at eased progress f ---------------------------------------------------------

float Mix(float start, float end, float f)
{
    return start + f * (end - start);
}

template <typename T>
T Shown(const T& start, const T&, float)
{
    // Bools, texts and unsigned integers hold their old value until the move ends.
    return start;
}
template <>
float Shown<float>(const float& start, const float& end, float f)
{
    return Mix(start, end, f);
}
template <>
_Vector2<float> Shown<_Vector2<float>>(const _Vector2<float>& start, const _Vector2<float>& end, float f)
{
    return _Vector2<float>(Mix(start.x, end.x, f), Mix(start.y, end.y, f));
}
template <>
_Vector3<float> Shown<_Vector3<float>>(const _Vector3<float>& start, const _Vector3<float>& end, float f)
{
    return _Vector3<float>(Mix(start.x, end.x, f), Mix(start.y, end.y, f), Mix(start.z, end.z, f));
}
template <>
_Vector4<float> Shown<_Vector4<float>>(const _Vector4<float>& start, const _Vector4<float>& end, float f)
{
    return _Vector4<float>(Mix(start.x, end.x, f), Mix(start.y, end.y, f), Mix(start.z, end.z, f),
                           Mix(start.w, end.w, f));
}
template <>
ComponentRotation Shown<ComponentRotation>(const ComponentRotation& start, const ComponentRotation& end,
                                           float f)
{
    return ComponentRotation(Mix(start.x, end.x, f), Mix(start.y, end.y, f), Mix(start.z, end.z, f));
}
template <>
int Shown<int>(const int& start, const int& end, float f)
{
    // With f = 0.375, a move from 0 to 10 gives 3.75 and shows 3, while one from 10 to 0 gives
    // 6.25 and shows 7.
    const float value = Mix(static_cast<float>(start), static_cast<float>(end), f);
    // Rounded toward the start, so a move never shows a value past the one it has reached.
    const float rounded = end >= start ? std::floor(value) : std::ceil(value);
    // Overshooting curves may leave the integer range near its ends; a float outside it has no int.
    constexpr float c_lowest = static_cast<float>(std::numeric_limits<int>::min());
    // The highest int has no exact float and would round up to this same power of two, so the
    // upper test uses the power itself with >=.
    constexpr float c_beyondHighest = -c_lowest;
    // Written as a negation so that a value that is not a number also ends here instead of
    // reaching the cast.
    if (!(rounded >= c_lowest))
        return std::numeric_limits<int>::min();
    if (rounded >= c_beyondHighest)
        return std::numeric_limits<int>::max();
    return static_cast<int>(rounded);
}
template <>
Colour Shown<Colour>(const Colour& start, const Colour& end, float f)
{
    // Per channel end - (end - start) * (1 - f), truncated.
    return start.Lerp(end, 1.0f - f);
}
} // namespace

const char* const UIModifierInterpolator::c_lerpPropertiesSource = "UIModifierInterpolator.LerpProperties";

UIComponentTypeInfo UIModifierInterpolator::TypeInfo(
    "UIModifierInterpolator", GenerateCustomTypeId(), 1, &UIModifier::GetContracts, &UIModifier::TypeInfo,
    new GameCore::Entities::EntityBuilder<UIModifierInterpolator>("UIModifierInterpolator"));

UIModifierInterpolator::UIModifierInterpolator()
{
    m_lerpModeName.Init(this, LerpModeDeclaration());
    m_lerpTime.Init(this, LerpTimeDeclaration());
    m_disableInputWhileActive.Init(this, DisableInputDeclaration());
    m_lerpProperty.Init(this, LerpPropertyDeclaration());
    m_lerpMode = UIAnimationLerp::Deserialize(m_lerpModeName.GetValue());
}

UIModifierInterpolator::~UIModifierInterpolator() = default;

void UIModifierInterpolator::DropValues()
{
    // With no record, the next Step resets the clock and the running flag and builds a new record
    // from the stored value.
    m_values.reset();
}

void UIModifierInterpolator::Update(float dt)
{
    m_timeDelta = GetTimeDeltaOverride(dt);
    // The clock moves before Apply, and only for a move already under way. The step that starts a
    // move therefore shows progress 0, and a one-second move in steps of 0.125 s ends on the
    // eighth step after it.
    if (m_isRunning == 1)
        m_elapsed += m_timeDelta;
    UIModifier::Update(m_timeDelta);
}

void UIModifierInterpolator::Apply(Component* target)
{
    // The handles are looked up only when the target changes or was cleared. A name that matches
    // no property leaves m_property null, and the modifier idles until one of those happens. The
    // record is not dropped here; Step judges it by its type.
    if (m_target.Change(target))
    {
        m_property = target->GetPropertyPtr(m_lerpProperty.GetValue());
        m_inputEnabled = Internal::TargetProperty<bool>(target, "inputEnabled");
    }
    if (m_property == nullptr)
        return;
    // Each cast relies on the type the entry reports. A further type needs a case here, and its
    // own Shown as well if it is to show in-between values, since the general template holds the
    // start value.
    switch (m_property->GetType())
    {
    case UIPropertyType::UIPT_bool:
        Step(*static_cast<UIPropertyMapEntry<bool>*>(m_property));
        break;
    case UIPropertyType::UIPT_string:
        Step(*static_cast<UIPropertyMapEntry<AsciiString>*>(m_property));
        break;
    case UIPropertyType::UIPT_vector3:
        Step(*static_cast<UIPropertyMapEntry<_Vector3<float>>*>(m_property));
        break;
    case UIPropertyType::UIPT_vector2:
        Step(*static_cast<UIPropertyMapEntry<_Vector2<float>>*>(m_property));
        break;
    case UIPropertyType::UIPT_float:
        Step(*static_cast<UIPropertyMapEntry<float>*>(m_property));
        break;
    case UIPropertyType::UIPT_rotation:
        Step(*static_cast<UIPropertyMapEntry<ComponentRotation>*>(m_property));
        break;
    case UIPropertyType::UIPT_int:
        Step(*static_cast<UIPropertyMapEntry<int>*>(m_property));
        break;
    case UIPropertyType::UIPT_colour:
        Step(*static_cast<UIPropertyMapEntry<Colour>*>(m_property));
        break;
    case UIPropertyType::UIPT_Vector4:
        Step(*static_cast<UIPropertyMapEntry<_Vector4<float>>*>(m_property));
        break;
    case UIPropertyType::UIPT_uint:
        Step(*static_cast<UIPropertyMapEntry<unsigned int>*>(m_property));
        break;
    default:
        break;
    }
}

template <typename T>
void UIModifierInterpolator::Step(UIPropertyMapEntry<T>& entry)
{
    // The unmodified value is needed because this modifier writes over the shown one; reading that
    // back would make its own output look like a change.
    const T stored = entry.GetUnmodifiedValue();
    // A record of another type is one kept from a former target whose property had another type:
    // it says nothing about this one, so the step starts afresh.
    if (m_values == nullptr || m_values->type != UIPropertyType::GetPropertyTypeId<T>())
    {
        m_elapsed = 0.0f;
        m_isRunning = 0;
        m_values = std::make_unique<TypedValues<T>>(stored);
    }
    TypedValues<T>& values = static_cast<TypedValues<T>&>(*m_values);

    if (m_isRunning == 0)
    {
        // Settled: nothing is written, so the property shows its stored value. A fresh record was
        // built from that value, so its first step ends here too.
        if (PropertyValueEquals(stored, values.start))
        {
            m_isChasing = 0;
            return;
        }
        // The flag is cleared only by a later step that finds start and stored equal, so another
        // change arriving before then is also taken at once, without a move.
        if (m_isChasing == 1)
        {
            // The last move ended while its end was still catching up: settle on the stored value.
            values.start = stored;
            return;
        }
        m_elapsed = 0.0f;
        values.end = stored;
        m_isRunning = 1;
        m_isChasing = 0;
    }
    else
    {
        // The end is compared as the previous step left it. When it differs it moves towards the
        // stored value while the clock runs on, so a late change bends the move and does not
        // lengthen it.
        m_isChasing = PropertyValueEquals(values.end, stored) ? 0 : 1;
        values.end = m_isChasing == 1 ? Chase(values.end, stored, m_timeDelta) : stored;
    }

    const float lerpTime = m_lerpTime.GetValue();
    // The clamp holds progress at 1 when the last step runs past the end. The division relies on
    // the minimum enforced in OnPropertyChanged.
    const float t = LatticeUtil::Clamp(m_elapsed, 0.0f, lerpTime) / lerpTime;
    const float f = UIAnimationLerp::LerpFactor(m_lerpMode, t);
    Internal::WriteModifier(&entry, Shown(values.start, values.end, f));

    // Done before the end test below, so input is still held off in the step that completes the
    // move. A target without this property is simply left alone.
    if (m_disableInputWhileActive.GetValue() && m_inputEnabled != nullptr)
        Internal::WriteModifier(m_inputEnabled, false);

    if (m_isRunning == 1 && m_elapsed >= m_lerpTime.GetValue())
    {
        m_elapsed = 0.0f;
        // Takes the end reached, not the stored value. If the end was still chasing, the two
        // differ, and the next step goes to the chasing branch instead of starting a second move.
        values.start = values.end;
        m_isRunning = 0;
    }
}

void UIModifierInterpolator::OnTriggered()
{
    // The base raises the triggered event first, so listeners run before the reset. IsRunning
    // keeps its old answer until the next Step finds the record gone.
    UIModifier::OnTriggered();
    m_target.Clear();
    DropValues();
}

void UIModifierInterpolator::OnFinishedLoading()
{
    UIModifier::OnFinishedLoading();
    // Mode changes are skipped in OnPropertyChanged while loading, so the final name is read once
    // here.
    m_lerpMode = UIAnimationLerp::Deserialize(m_lerpModeName.GetValue());
}

void UIModifierInterpolator::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    UIModifier::OnPropertyChanged(entry);
    if (entry == nullptr)
        return;
    // Handled ahead of the loading test so that a loaded time is corrected as well.
    if (entry == m_lerpTime.GetEntry())
    {
        // Also catches a time that is not a number, which no move could divide by.
        if (!(m_lerpTime.GetValue() >= c_minLerpTime))
            m_lerpTime.SetValue(c_minLerpTime);
        return;
    }
    if (!GetFinishedLoading())
        return;
    if (entry == m_lerpModeName.GetEntry())
    {
        m_lerpMode = UIAnimationLerp::Deserialize(m_lerpModeName.GetValue());
    }
    else if (entry == m_lerpProperty.GetEntry())
    {
        // Both resets are needed: clearing the target makes the next Apply look up the new name,
        // and an old record of the same type would otherwise start a move from the former
        // property's value.
        m_target.Clear();
        DropValues();
    }
}

bool UIModifierInterpolator::GetPropertyDropDowns(const GameCore::GameCoreEntity& entity,
                                                  const AsciiString& source,
                                                  std::vector<AsciiString>& list) const
{
    if (!source.EqualsI(AsciiString(c_lerpPropertiesSource)))
        return UIModifier::GetPropertyDropDowns(entity, source, list);
    // Cleared before the target is looked for, so a modifier without one still answers true, with
    // an empty list.
    list.clear();
    const Component* target = GetTarget();
    if (target == nullptr)
        return true;
    const UIPropertyMap& map = target->GetPropertyMap();
    for (auto it = map.Begin(); it != map.End(); ++it)
    {
        const UIPropertyMapEntryGeneric* property = it->second.entry;
        if (property == nullptr)
            continue;
        // Narrower than the switch in Apply: texts, colours and unsigned integers can be eased
        // when named directly but are not listed.
        switch (property->GetType())
        {
        case UIPropertyType::UIPT_bool:
        case UIPropertyType::UIPT_vector3:
        case UIPropertyType::UIPT_vector2:
        case UIPropertyType::UIPT_rotation:
        case UIPropertyType::UIPT_int:
        case UIPropertyType::UIPT_float:
        case UIPropertyType::UIPT_Vector4:
            list.push_back(it->first.GetValue());
            break;
        default:
            break;
        }
    }
    return true;
}
} // namespace Lattice
} // namespace Plinth
