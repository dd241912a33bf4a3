/*
 * Implements a track with one or two draggable thumbs, which are child textures, each standing for
 * a fraction from 0 to 1. A drag turns the finger's movement into a fraction and stores it in a
 * property; OnPropertyChanged then derives the displayed fraction, rounded to a notch when
 * snapping, and raises the moved event. Update is what finally places the thumbs, so nothing else
 * here writes their positions. PostCreate has to supply the first thumb before a second can be
 * made, because the second is cloned from it.
 */
#include "engine/ui/widgets/component_slide_bar.h"

#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/user_interface_manager.h"

#include <algorithm>

namespace Plinth
{
namespace
{
float Clamp01(float value)
{
    // Also catches NaN, which would otherwise pass both comparisons and reach the notch arithmetic.
    if (!(value > 0.0f))
        return 0.0f;
    return value < 1.0f ? value : 1.0f;
}

// A component without a bool property of that name is left unchanged.
void SetBool(Component& component, const char* name, bool value)
{
    if (UIPropertyMapEntry<bool>* entry = component.GetPropertyMap().GetProperty<bool>(AsciiString(name)))
        entry->SetValue(value);
}
} // namespace

UIComponentTypeInfo ComponentSlideBar::TypeInfo("ComponentSlideBar", GenerateCustomTypeId(), 1,
                                                &ComponentSlideBar::GetContracts, &ComponentTexture::TypeInfo,
                                                new GameCore::Entities::EntityBuilder<ComponentSlideBar>(
                                                    "ComponentSlideBar"));

void ComponentSlideBar::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    ComponentTexture::GetContracts(sets);
}

ComponentSlideBar::ComponentSlideBar()
{
    m_hasSecondSlider.Init(this, UIPropertyMapEntryGeneric::Name("hasSecondSlider"), false);
    // Two values mean that just the two ends are notches, the fewest with which IsSnapping holds.
    m_totalValues.Init(this, UIPropertyMapEntryGeneric::Name("totalValues"), 2u);
    m_snapSliders.Init(this, UIPropertyMapEntryGeneric::Name("snapSliders"), false);
    m_sliderPosOne.Init(this, UIPropertyMapEntryGeneric::Name("sliderPosOne"), 0.0f);
    m_sliderPosTwo.Init(this, UIPropertyMapEntryGeneric::Name("sliderPosTwo"), 0.0f);
    m_sliderSnapIndexOne.Init(this, UIPropertyMapEntryGeneric::Name("sliderSnapIndexOne"), 0u);
    m_sliderSnapIndexTwo.Init(this, UIPropertyMapEntryGeneric::Name("sliderSnapIndexTwo"), 0u);
}

ComponentSlideBar::~ComponentSlideBar()
{
    // The thumbs are children: the tree owns them.
    m_sliderOne = nullptr;
    m_sliderTwo = nullptr;
}

// --- Geometry ------------------------------------------------------------------------------------

ComponentTexture* ComponentSlideBar::Thumb(unsigned int thumb) const
{
    // The result can be null for either index, as a thumb may not exist yet, so callers check it.
    return thumb == 0 ? m_sliderOne : thumb == 1 ? m_sliderTwo : nullptr;
}

bool ComponentSlideBar::IsPaired() const
{
    // Both conditions are needed: the property changes before UpdateSecondSliderExistence has
    // created or dropped the thumb.
    return m_hasSecondSlider.GetValue() && m_sliderTwo != nullptr;
}

bool ComponentSlideBar::IsSnapping() const
{
    // Requiring two values also guarantees Last() >= 1 while snapping, which the "last - 1" in
    // OnSliderMoved relies on.
    return m_snapSliders.GetValue() && m_totalValues.GetValue() >= 2;
}

bool ComponentSlideBar::IsCentred() const
{
    return !IsPaired() || IsSnapping();
}

unsigned int ComponentSlideBar::Last() const
{
    const unsigned int total = m_totalValues.GetValue();
    // The count is unsigned, so 0 - 1 would wrap to a huge index.
    return total == 0 ? 0 : total - 1;
}

unsigned int ComponentSlideBar::Notch(float fraction) const
{
    // Adding 0.5 before the cast rounds to the nearest notch, halves upwards. With 5 values, 0.4
    // gives 0.4 * 4 + 0.5 = 2.1, so notch 2. Clamping first keeps negative values and NaN out of
    // the unsigned cast.
    return static_cast<unsigned int>(Clamp01(fraction) * static_cast<float>(Last()) + 0.5f);
}

float ComponentSlideBar::NotchFraction(unsigned int index) const
{
    const unsigned int last = Last();
    // With 5 values, index 3 gives 0.75, and an index past the end gives 1.
    return last == 0 ? 0.0f : Clamp01(static_cast<float>(index) / static_cast<float>(last));
}

float ComponentSlideBar::OriginOffset(const ComponentTexture& thumb) const
{
    // What is added to the thumb's left edge to get its position; SliderPosToPercentage subtracts
    // it again.
    return thumb.GetOriginFromPosition().x;
}

float ComponentSlideBar::PercentageToSliderPos(unsigned int thumb, float fraction) const
{
    const ComponentTexture* slider = Thumb(thumb);
    if (slider == nullptr)
        return 0.0f;
    const PlinthRectangleT<float> track = GetClientBounds();
    const float x = track.left + (track.right - track.left) * Clamp01(fraction);
    const float offset = OriginOffset(*slider);
    // On a track from 0 to 200 with a thumb 20 wide and no origin offset, a fraction of 0.25 is at
    // 50. A centred thumb goes to 40, a free first thumb to 30 and a free second one to 50.
    if (IsCentred())
        return x + offset - slider->GetWidth() * 0.5f;
    // Two free thumbs meet edge to edge: the first's right edge and the second's left edge.
    return thumb == 0 ? x + offset - slider->GetWidth() : x + offset;
}

float ComponentSlideBar::SliderPosToPercentage(unsigned int thumb, float x) const
{
    const ComponentTexture* slider = Thumb(thumb);
    if (slider == nullptr)
        return 0.0f;
    const PlinthRectangleT<float> track = GetClientBounds();
    const float span = track.right - track.left;
    // An empty track has no fractions, and the test also stops NaN before the division.
    if (!(span > 0.0f))
        return 0.0f;
    // Undoes PercentageToSliderPos, so the two must change together. A centred thumb 20 wide at 40
    // has its middle at 50, which is 0.25 of a track of 200.
    float edge = x - OriginOffset(*slider);
    if (IsCentred())
        edge += slider->GetWidth() * 0.5f;
    else if (thumb == 0)
        edge += slider->GetWidth();
    return Clamp01((edge - track.left) / span);
}

void ComponentSlideBar::UpdateSliderComponentPos(unsigned int thumb)
{
    ComponentTexture* slider = Thumb(thumb);
    if (slider == nullptr)
        return;
    const _Vector3<float>& at = slider->GetPosition();
    const float x = PercentageToSliderPos(thumb, GetDisplayedFraction(thumb));
    // Runs on every Update, so the position is written only when x differs; y and z stay as they
    // were laid out.
    if (x != at.x)
        slider->SetPosition(_Vector3<float>(x, at.y, at.z));
}

float ComponentSlideBar::GetSliderPercentage(unsigned int thumb) const
{
    return thumb == 0 ? m_sliderPosOne.GetValue() : thumb == 1 ? m_sliderPosTwo.GetValue() : 0.0f;
}

void ComponentSlideBar::SetSliderSnapIndex(unsigned int thumb, unsigned int index)
{
    if (thumb == 0)
        m_sliderSnapIndexOne.SetValue(index);
    else if (thumb == 1)
        m_sliderSnapIndexTwo.SetValue(index);
}

void ComponentSlideBar::SnapSliderPosToNearestNotch(unsigned int thumb)
{
    // Only the index property is rounded; the value property keeps the exact fraction.
    SetSliderSnapIndex(thumb, Notch(GetSliderPercentage(thumb)));
}

void ComponentSlideBar::SetValue(unsigned int thumb, float value)
{
    if (thumb == 0)
        m_sliderPosOne.SetValue(Clamp01(value));
    else
        m_sliderPosTwo.SetValue(Clamp01(value));
}

// --- Dragging ------------------------------------------------------------------------------------

void ComponentSlideBar::OnSliderTouchDown(Component* thumb, const UITouchInfo&, bool& handled)
{
    // Null is turned away first because it would equal m_sliderTwo when there is no second thumb.
    if (thumb == nullptr || (thumb != m_sliderOne && thumb != m_sliderTwo))
        return;
    handled = true;
    m_dragStartX = m_dragX = static_cast<ComponentTexture*>(thumb)->GetPosition().x;
}

void ComponentSlideBar::OnSliderMoved(Component* thumb, const UITouchInfo& touch, bool& handled)
{
    if (touch.state != 1 || thumb == nullptr || touch.owner != thumb ||
        !thumb->GetInheritsFrom(ComponentVisual::TypeInfo) || (thumb != m_sliderOne && thumb != m_sliderTwo))
        return;
    handled = true;
    // Both points are converted, so the distance is in the bar's own units and can be added to a
    // thumb position whatever the screen scale.
    const _Vector2<float> now = ScreenToClient(_Vector2<float>(touch.position[0], touch.position[1]));
    const _Vector2<float> start = ScreenToClient(_Vector2<float>(touch.startPosition[0], touch.startPosition[1]));
    // Measured from the start of the touch, not from the last move, so rounding does not add up.
    // The position may run off the track; only the fraction is clamped.
    m_dragX = m_dragStartX + (now.x - start.x);
    const unsigned int index = thumb == m_sliderOne ? 0u : 1u;
    const float v = Clamp01(SliderPosToPercentage(index, m_dragX));
    const bool paired = IsPaired();
    const bool snapping = IsSnapping();
    const unsigned int last = Last();
    if (index == 0)
    {
        if (snapping && paired && Notch(v) >= Notch(m_sliderPosTwo.GetValue()))
        {
            // With 5 values the first thumb is put at 0.75, and the finger's own value is dropped.
            if (Notch(m_sliderPosTwo.GetValue()) == last)
            {
                // The second thumb stands at the end: the first stops one notch before it.
                SetValue(0, NotchFraction(last - 1));
                return;
            }
            // With 5 values and the second thumb on notch 2, dragging the first to 0.55 also gives
            // notch 2, so the second is pushed to notch 3, which is 0.75.
            SetValue(1, NotchFraction(Notch(v) + 1));
        }
        else if (!snapping && paired && v > m_sliderPosTwo.GetValue())
        {
            // The pushed thumb is written before the dragged one, so the first value does not pass
            // the second between the two writes.
            SetValue(1, v);
        }
        SetValue(0, v);
        return;
    }
    if (snapping && paired && Notch(v) <= Notch(m_sliderPosOne.GetValue()))
    {
        if (Notch(m_sliderPosOne.GetValue()) == 0)
        {
            SetValue(1, NotchFraction(1));
            return;
        }
        // Notch(v) - 1 would wrap at 0, and NotchFraction would clamp that to 1, throwing the
        // first thumb to the far end.
        if (Notch(v) == 0)
            SetValue(0, 0.0f);
        else
            SetValue(0, NotchFraction(Notch(v) - 1));
    }
    else if (!snapping && paired && v < m_sliderPosOne.GetValue())
    {
        SetValue(0, v);
    }
    SetValue(1, v);
}

// --- Thumbs --------------------------------------------------------------------------------------

void ComponentSlideBar::HookThumb(ComponentTexture* thumb)
{
    thumb->GetOnMultiTouchDownEvent().AddDelegate(
        MultiTouchEvent::DelegateType(this, &ComponentSlideBar::OnSliderTouchDown));
    thumb->GetOnMultiTouchMovedEvent().AddDelegate(
        MultiTouchEvent::DelegateType(this, &ComponentSlideBar::OnSliderMoved));
}

void ComponentSlideBar::PostCreate()
{
    ComponentTexture::PostCreate();
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    // A child that already has this name is adopted, and one is created only if there is none. If
    // it is no ComponentTexture, the bar goes without thumbs.
    Component* existing = GetComponent(AsciiString("sliderOne"));
    if (existing == nullptr && manager != nullptr)
        existing = manager->CreateComponent(this, AsciiString("ComponentTexture"), AsciiString("sliderOne"));
    m_sliderOne = Component::ConvertComponentToType<ComponentTexture>(existing);
    if (m_sliderOne == nullptr)
        return;
    // The thumb is found by its name and held by a raw pointer, so neither renaming nor deleting
    // it may be allowed.
    m_sliderOne->SetCanDelete(false);
    m_sliderOne->SetCanRename(false);
    // OnSliderMoved accepts only touches owned by the thumb, so the thumb must take touches and
    // keep them.
    SetBool(*m_sliderOne, "multiTouchEnabled", true);
    SetBool(*m_sliderOne, "retainsMultiTouchOwnership", true);
    HookThumb(m_sliderOne);
}

void ComponentSlideBar::UpdateSecondSliderExistence()
{
    if (m_hasSecondSlider.GetValue())
    {
        if (m_sliderTwo == nullptr)
        {
            if (m_sliderOne == nullptr)
                return;
            GameCore::GameCoreEntity* named = GetChild(AsciiString("sliderTwo"));
            ComponentTexture* thumb = Component::TryCast<ComponentTexture>(named);
            if (thumb == nullptr)
            {
                thumb = Component::TryCast<ComponentTexture>(m_sliderOne->Clone());
                if (thumb == nullptr)
                    return;
                // The clone may carry over the first thumb's rename lock, so it is lifted for the
                // new id and set again below.
                thumb->SetCanRename(true);
                thumb->SetId(AsciiString("sliderTwo"));
                AddChild(thumb, GameCore::HierarchyChangeReason::Detach);
            }
            m_sliderTwo = thumb;
            HookThumb(m_sliderTwo);
        }
        m_sliderTwo->SetCanDelete(false);
        m_sliderTwo->SetCanRename(false);
        SetBool(*m_sliderTwo, "multiTouchEnabled", true);
        SetBool(*m_sliderTwo, "retainsMultiTouchOwnership", true);
        return;
    }
    if (m_sliderTwo == nullptr)
        return;
    Component* gone = m_sliderTwo;
    // Cleared before the deletion, so IsPaired turns false and no method here reaches the thumb
    // that is going.
    m_sliderTwo = nullptr;
    gone->SetCanDelete(true);
    if (UserInterfaceManager* manager = UserInterfaceManager::GetCurrent())
        manager->DeleteComponent(gone);
}

// --- Loading, changes and the update -------------------------------------------------------------

void ComponentSlideBar::OnFinishedLoading()
{
    ComponentTexture::OnFinishedLoading();
    if (IsSnapping())
    {
        // The saved notch wins over a saved value.
        m_fractionOne = NotchFraction(m_sliderSnapIndexOne.GetValue());
        m_fractionTwo = NotchFraction(m_sliderSnapIndexTwo.GetValue());
        // Brings the value into line with the notch. Index 3 of 5 values gives 0.75, and rounding
        // that again gives index 3, so the write is stable.
        m_sliderPosOne.SetValue(m_fractionOne);
        m_sliderPosTwo.SetValue(m_fractionTwo);
    }
    else
    {
        m_fractionOne = m_sliderPosOne.GetValue();
        m_fractionTwo = m_sliderPosTwo.GetValue();
    }
    UpdateSecondSliderExistence();
}

void ComponentSlideBar::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    ComponentTexture::OnPropertyChanged(entry);
    if (entry == nullptr)
        return;
    if (entry == m_hasSecondSlider.GetEntry())
    {
        UpdateSecondSliderExistence();
        return;
    }
    const bool one = entry == m_sliderPosOne.GetEntry();
    const bool two = entry == m_sliderPosTwo.GetEntry();
    if (one || two)
    {
        const unsigned int thumb = one ? 0u : 1u;
        (one ? m_fractionOne : m_fractionTwo) = GetSliderPercentage(thumb);
        // Values restored during loading raise no event. The event goes out ahead of the snapping
        // below.
        if (GetFinishedLoading())
            m_sliderMovedEvent.Dispatch(this, thumb);
    }
    if (!IsSnapping())
        return;
    if (one || two)
    {
        const unsigned int thumb = one ? 0u : 1u;
        // The displayed fraction was just set to the raw value and has to be rounded even if the
        // index stays the same. With 5 values, moving from 0.4 to 0.45 keeps notch 2, and the
        // thumb must still show 0.5.
        SnapSliderPosToNearestNotch(thumb);
        (one ? m_fractionOne : m_fractionTwo) =
            NotchFraction(one ? m_sliderSnapIndexOne.GetValue() : m_sliderSnapIndexTwo.GetValue());
    }
    else if (entry == m_sliderSnapIndexOne.GetEntry())
    {
        // Setting an index directly moves the thumb but leaves the value property alone.
        m_fractionOne = NotchFraction(m_sliderSnapIndexOne.GetValue());
    }
    else if (entry == m_sliderSnapIndexTwo.GetEntry())
    {
        m_fractionTwo = NotchFraction(m_sliderSnapIndexTwo.GetValue());
    }
}

void ComponentSlideBar::Update(float dt)
{
    ComponentTexture::Update(dt);
    // Recomputing both on each update also picks up changes of track size, thumb width or pairing,
    // which raise no call of their own here.
    UpdateSliderComponentPos(0);
    UpdateSliderComponentPos(1);
}
} // namespace Plinth
