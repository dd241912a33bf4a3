/*
 * Moves a displayed number in a straight line from its current value to a target over c_duration
 * seconds. A target change stores the start and the target and resets the clock, Update advances
 * m_current, and UpdateRollingText writes it out with sign, prefix and postfix. The first update
 * begins at the target and so does not roll. m_shown holds the last value written, and an equal
 * value writes no text.
 */
#include "game/screens/components/component_rolling_text.h"

#include "engine/ui/core/entity_system.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>

using namespace Plinth;

UIComponentTypeInfo ComponentRollingText::TypeInfo("ComponentRollingText", GenerateCustomTypeId(), 1,
                                                   &ComponentRollingText::GetContracts, &ComponentText::TypeInfo,
                                                   new GameCore::Entities::EntityBuilder<ComponentRollingText>(
                                                       "ComponentRollingText"));

void ComponentRollingText::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    ComponentText::GetContracts(sets);
}

ComponentRollingText::ComponentRollingText()
{
    using Name = UIPropertyMapEntryGeneric::Name;
    m_prefix.Init(this, Name("prefix"), AsciiString());
    m_postfix.Init(this, Name("postfix"), AsciiString());
    m_targetValue.Init(this, Name("targetValue"), 0);
    // Kept with the component for the screens that set it; the number is written without group
    // separators whatever it says.
    m_useDigitGrouping.Init(this, Name("useDigitGrouping"), false);
}

ComponentRollingText::~ComponentRollingText() = default;

void ComponentRollingText::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    ComponentText::OnPropertyChanged(entry);
    if (entry != nullptr && entry == m_targetValue.GetEntry())
    {
        // A new target mid-roll starts a fresh roll from the value on screen.
        m_target = static_cast<double>(m_targetValue.GetValue());
        m_start = m_current;
        m_elapsed = 0.0f;
    }
}

void ComponentRollingText::FirstUpdate()
{
    ComponentText::FirstUpdate();
    // m_shown begins at 0, so for a target of 0 UpdateRollingText returns early and this bare "0"
    // stays, without prefix or postfix.
    SetText(AsciiString("0"));
    m_current = m_start = static_cast<double>(m_targetValue.GetValue());
    UpdateRollingText();
}

void ComponentRollingText::Update(float dt)
{
    ComponentText::Update(dt);
    if (m_current != m_target)
    {
        m_elapsed += dt;
        // From 0 to 1000, 0.5 s gives 1000 * 0.5 / 2 = 250. Past the duration the target itself is
        // assigned, so the roll ends exactly on it.
        if (m_elapsed <= c_duration)
            m_current = m_start + (m_target - m_start) * static_cast<double>(m_elapsed) / c_duration;
        else
            m_current = m_target;
        UpdateRollingText();
    }
    else if (m_start != m_target)
    {
        m_start = m_target;
        m_current = m_target;
        UpdateRollingText();
    }
}

void ComponentRollingText::UpdateRollingText()
{
    if (m_current == m_shown)
        return;
    m_shown = m_current;
    // The magnitude of the int range's lowest value does not fit 32 bits: the digits come from a
    // 64-bit one.
    const int64_t magnitude = static_cast<int64_t>(std::fabs(m_current));
    char digits[24];
    std::snprintf(digits, sizeof(digits), "%" PRId64, magnitude);
    // The sign comes from the untruncated value: -0.5 with prefix "$" reads "-$0".
    std::string text = m_current < 0.0 ? "-" : "";
    text += m_prefix.GetValue()._GetPtr();
    text += digits;
    text += m_postfix.GetValue()._GetPtr();
    SetText(AsciiString(text.c_str()));
}
