#pragma once

#include "engine/ui/widgets/component_text.h"

// A text that shows a whole number and, whenever its target changes, counts from the value it
// shows to the new one over two seconds, so scores and currency totals roll up on screen. The text
// is written into the text component's "text" only when the number to show changes.
class ComponentRollingText : public Plinth::ComponentText
{
public:
    static Plinth::UIComponentTypeInfo TypeInfo;
    static void GetContracts(Plinth::UIComponentTypeInfo::EntityContractSets& sets);

    static constexpr float c_duration = 2.0f;

    ComponentRollingText();
    ~ComponentRollingText() override;

    void OnPropertyChanged(const Plinth::UIPropertyMapEntryGeneric* entry) override;
    void Update(float dt) override;
    void FirstUpdate() override;

    void UpdateRollingText();
    double GetCurrentValue() const { return m_current; }

private:
    Plinth::UIProperty<Plinth::AsciiString> m_prefix;
    Plinth::UIProperty<Plinth::AsciiString> m_postfix;
    Plinth::UIProperty<int> m_targetValue;
    Plinth::UIProperty<bool> m_useDigitGrouping;

    double m_current = 0.0;
    double m_shown = 0.0;
    double m_start = 0.0;
    double m_target = 0.0;
    float m_elapsed = 0.0f;
};
