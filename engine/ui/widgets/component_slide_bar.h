#pragma once

#include "engine/core/delegate_event.h"
#include "engine/ui/widgets/component_texture.h"

#include <cstdint>

namespace Plinth
{
// A horizontal slider: the texture draws the track, and one or two texture children ("sliderOne",
// "sliderTwo") are the thumbs the user drags sideways. A thumb's value is a fraction of the
// track; with snapping the thumbs stand on evenly spaced notches, and two thumbs keep their order.
class ComponentSlideBar : public ComponentTexture
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    using SliderMovedEvent = DelegateEvent<void(ComponentSlideBar*, unsigned int)>;

    ComponentSlideBar();
    ~ComponentSlideBar() override;

    void OnFinishedLoading() override;
    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;
    void Update(float dt) override;
    void PostCreate() override;

    // The thumbs' multi-touch listeners.
    virtual void OnSliderTouchDown(Component* thumb, const UITouchInfo& touch, bool& handled);
    virtual void OnSliderMoved(Component* thumb, const UITouchInfo& touch, bool& handled);

    void UpdateSliderComponentPos(unsigned int thumb);
    void UpdateSecondSliderExistence();
    void SnapSliderPosToNearestNotch(unsigned int thumb);
    float GetSliderPercentage(unsigned int thumb) const;
    void SetSliderSnapIndex(unsigned int thumb, unsigned int index);
    float SliderPosToPercentage(unsigned int thumb, float x) const;
    float PercentageToSliderPos(unsigned int thumb, float fraction) const;

    ComponentTexture* GetSliderOne() const { return m_sliderOne; }
    ComponentTexture* GetSliderTwo() const { return m_sliderTwo; }
    // The fraction that places each thumb: the notch's while snapping, else the value.
    float GetDisplayedFraction(unsigned int thumb) const { return thumb == 0 ? m_fractionOne : m_fractionTwo; }
    SliderMovedEvent& GetSliderMovedEvent() { return m_sliderMovedEvent; }

private:
    ComponentTexture* Thumb(unsigned int thumb) const;
    void HookThumb(ComponentTexture* thumb);
    bool IsPaired() const;
    // Snapping needs two notches at least; with fewer the bar does not snap.
    bool IsSnapping() const;
    bool IsCentred() const;
    unsigned int Last() const;
    unsigned int Notch(float fraction) const;
    float NotchFraction(unsigned int index) const;
    float OriginOffset(const ComponentTexture& thumb) const;
    void SetValue(unsigned int thumb, float value);

    UIProperty<bool> m_hasSecondSlider;
    UIProperty<unsigned int> m_totalValues;
    UIProperty<bool> m_snapSliders;
    UIProperty<float> m_sliderPosOne;
    UIProperty<float> m_sliderPosTwo;
    UIProperty<unsigned int> m_sliderSnapIndexOne;
    UIProperty<unsigned int> m_sliderSnapIndexTwo;
    ComponentTexture* m_sliderOne = nullptr;
    ComponentTexture* m_sliderTwo = nullptr;
    float m_fractionTwo = 0.0f;
    float m_fractionOne = 0.0f;
    float m_dragStartX = 0.0f;
    float m_dragX = 0.0f;
    SliderMovedEvent m_sliderMovedEvent;
};
} // namespace Plinth
