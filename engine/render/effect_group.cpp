/*
 * Keeps a group's effects and their merged property definitions in two vectors sorted by name, so
 * adding and looking up both work by binary search. An effect's properties are merged into the
 * table first, and the effect itself is inserted only when all of them agree with it. The searches
 * depend on the order the vectors were built in, so the comparators and the lookup lambda must
 * keep ordering names the same way.
 */
#include "engine/render/effect_group.h"

#include <algorithm>
#include <cstring>

namespace Plinth
{
EffectGroup::~EffectGroup()
{
    m_properties.clear();
    m_effects.clear();
}

void EffectGroup::AddEffect(const SmartPtr<Effect>& effect)
{
    if (!effect)
        return;
    const auto at = std::lower_bound(m_effects.begin(), m_effects.end(), effect, EffectLessThanCompare());
    const size_t position = static_cast<size_t>(at - m_effects.begin());
    if (at != m_effects.end() && !EffectLessThanCompare()(effect, *at))
        return;

    for (const EffectPropertyDefinition& definition : effect->Properties())
    {
        const auto found = std::lower_bound(m_properties.begin(), m_properties.end(), definition,
                                            PropertyDefLessThanCompare());
        // The search gives the first definition not below this name, so a different name there
        // means the property is new, and the same position keeps the table sorted.
        if (found == m_properties.end() || CompareNameBytes(found->m_name, definition.m_name) != 0)
        {
            m_properties.insert(found, definition);
            continue;
        }
        if (found->m_type == definition.m_type && found->m_count == definition.m_count)
            continue;
        // One list of values must be able to drive every effect of the group, so a property that
        // would need two layouts under one name keeps the effect out.
        return;
    }
    m_effects.insert(m_effects.begin() + static_cast<std::ptrdiff_t>(position), effect);
}

uint32_t EffectGroup::GetEffectIndex(const char* name) const
{
    const char* wanted = name ? name : "";
    const size_t wantedLength = std::strlen(wanted);
    const auto at =
        std::lower_bound(m_effects.begin(), m_effects.end(), wanted,
                         [wantedLength](const SmartPtr<Effect>& effect, const char* text)
                         {
                             const AsciiString& own = effect->Name();
                             return CompareNameBytes(own._GetPtr(), own.GetLength(), text, wantedLength) < 0;
                         });
    if (at == m_effects.end())
        return c_notFound;
    const AsciiString& found = (*at)->Name();
    if (CompareNameBytes(found._GetPtr(), found.GetLength(), wanted, wantedLength) != 0)
        return c_notFound;
    // The position holds only until the next insertion: with "b" at 0, adding "a" moves it to 1.
    return static_cast<uint32_t>(at - m_effects.begin());
}
} // namespace Plinth
