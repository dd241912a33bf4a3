#pragma once

#include "engine/core/delegate_event.h"
#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"
#include "engine/render/effect.h"

#include <cstdint>
#include <vector>

namespace Plinth
{
// Several effects under one merged property table, so that one property list can drive any effect
// of the group. Effects are never removed.
class EffectGroup : public virtual ReferenceCounter
{
public:
    static constexpr uint32_t c_notFound = 0xFFFFFFFFu;

    EffectGroup() = default;
    ~EffectGroup() override;
    EffectGroup(const EffectGroup&) = delete;
    EffectGroup& operator=(const EffectGroup&) = delete;

    // Ignores a null effect and one whose name is already in the group. An effect whose property
    // disagrees in type or count with the group's property of the same name is left out; the
    // properties merged before the disagreement stay.
    void AddEffect(const SmartPtr<Effect>& effect);
    // Position in GetEffects() of the effect named `name`, or c_notFound.
    uint32_t GetEffectIndex(const char* name) const;

    // Sorted by name, one entry per name.
    const std::vector<EffectPropertyDefinition>& GetProperties() const { return m_properties; }
    // Sorted by Name().
    const std::vector<SmartPtr<Effect>>& GetEffects() const { return m_effects; }

    // Set by the owner once it has added its effects.
    uint8_t m_changed = 0;
    // Raised by the user interface, which gives them their meaning; nothing in the renderer does.
    DelegateEvent<void(EffectGroup&)> m_onEffectsChanged;
    DelegateEvent<void(EffectGroup&)> m_onPropertiesChanged;

private:
    std::vector<EffectPropertyDefinition> m_properties;
    std::vector<SmartPtr<Effect>> m_effects;
};
} // namespace Plinth
