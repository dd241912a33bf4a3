// What a component takes from its definition: the property defaults of the definition chain and
// the aliases that let one of its properties be carried by a descendant's.

#include "engine/ui/core/component.h"

#include "engine/ui/core/component_definition.h"
#include "engine/ui/core/ui_loading_hooks.h"

#include <vector>

namespace Plinth
{
namespace
{
template <typename T>
struct AliasByType
{
    static void Run(Component& own, const AsciiString& name, Component* target, const AsciiString& targetName)
    {
        own.AliasProperty<T>(name, target, targetName);
    }
};

template <template <typename> class Step, typename... Args>
void DispatchByType(int type, Args&&... args)
{
    switch (type)
    {
    case UIPropertyType::UIPT_bool: Step<bool>::Run(args...); break;
    case UIPropertyType::UIPT_string: Step<AsciiString>::Run(args...); break;
    case UIPropertyType::UIPT_vector3: Step<_Vector3<float>>::Run(args...); break;
    case UIPropertyType::UIPT_vector2: Step<_Vector2<float>>::Run(args...); break;
    case UIPropertyType::UIPT_float: Step<float>::Run(args...); break;
    case UIPropertyType::UIPT_rotation: Step<ComponentRotation>::Run(args...); break;
    case UIPropertyType::UIPT_int: Step<int>::Run(args...); break;
    case UIPropertyType::UIPT_colour: Step<Colour>::Run(args...); break;
    case UIPropertyType::UIPT_Vector4: Step<_Vector4<float>>::Run(args...); break;
    case UIPropertyType::UIPT_uint: Step<unsigned int>::Run(args...); break;
    default: break;
    }
}
} // namespace

void Component::SetDefinition(ComponentDefinition* definition)
{
    SetDefinitionInternal(definition);
    WireUpAliases(true);
}

void Component::SetDefinitionInternal(ComponentDefinition* definition)
{
    if (definition == nullptr)
    {
        m_definition = nullptr;
        return;
    }
    if (definition->GetParent())
        SetDefinitionInternal(definition->GetParent());
    m_definition = definition;
    // The walk covers the whole chain, most derived first: a base's declaration of a name that a
    // derived definition declares again is passed over, so that the derived default stands.
    for (auto it = definition->BeginProperties(); it != definition->EndProperties(); ++it)
    {
        if (definition->FindPropertyDefinition((*it)->GetName()) == *it)
            GetPropertyMap().SetOrCreateProperty(**it);
    }
    // The children this definition itself lists; its bases' came with their own step above.
    if (const auto createChildren = GetUILoadingHooks().CreateDefinitionChildren)
        createChildren(*this, *definition);
}

void Component::WireUpAliases(bool applyDefinitionDefaults)
{
    ComponentDefinition* definition = m_definition;
    if (definition == nullptr)
        return;
    for (auto it = definition->BeginProperties(); it != definition->EndProperties(); ++it)
    {
        const PropertyDefinitionGeneric& property = **it;
        // Most properties carry no alias; the lookup below walks the whole chain by name, and a
        // clone of a page template runs this for every component it copies.
        if (property.m_aliases.empty())
            continue;
        // A base's aliases still link, but the value they start from is the most derived
        // declaration's, whichever definition of the chain names the alias.
        const PropertyDefinitionGeneric* effective = definition->FindPropertyDefinition(property.GetName());
        for (const PropertyAliasDefinition& alias : property.m_aliases)
            WireUpPropertyAlias(effective != nullptr ? *effective : property, alias, applyDefinitionDefaults);
    }
    std::vector<const PropertyAliasLink*> links;
    definition->GetAllPropertyAliasLinks(links);
    for (const PropertyAliasLink* link : links)
    {
        if (link == nullptr)
            continue;
        if (const PropertyDefinitionGeneric* property = definition->FindPropertyDefinition(link->propertyName.GetValue()))
            WireUpPropertyAlias(*property, link->target, applyDefinitionDefaults);
    }
}

void Component::WireUpPropertyAlias(const PropertyDefinitionGeneric& definition, const PropertyAliasDefinition& alias,
                                    bool applyDefinitionDefaults)
{
    // An alias always names a descendant.
    if (alias.componentPath.IsEmpty())
        return;
    Component* target = GetComponent(alias.componentPath.GetValue());
    if (target == nullptr || target == this)
        return;
    target->AliasProperty(definition.GetType(), alias.propertyName.GetValue(), this, definition.GetName());
    // A write to the root, so the default reaches the descendant through the notification walk.
    if (applyDefinitionDefaults && definition.HasDefault())
        GetPropertyMap().SetOrCreateProperty(definition);
}

void Component::AliasProperty(int type, const AsciiString& name, Component* target, const AsciiString& targetName)
{
    DispatchByType<AliasByType>(type, *this, name, target, targetName);
}

template <typename T>
void Component::AliasProperty(const AsciiString& name, Component* target, const AsciiString& targetName)
{
    if (target == nullptr)
        return;
    UIPropertyMapEntry<T>* own = GetPropertyMap().GetProperty<T>(name);
    UIPropertyMapEntry<T>* other = target->GetPropertyMap().GetProperty<T>(targetName);
    if (own && other)
        AliasProperty<T>(this, own, target, other, Lattice::AliasPropertyAction::CopyToTarget);
}

template <typename T>
void Component::AliasProperty(Component* target, UIPropertyMapEntry<T>* targetEntry)
{
    if (target == nullptr || targetEntry == nullptr)
        return;
    UIPropertyMapEntry<T>* own = GetPropertyMap().GetPropertyInternal<T>(targetEntry->GetName());
    if (own)
        AliasProperty<T>(this, own, target, targetEntry, Lattice::AliasPropertyAction::CopyFromTarget);
}

template <typename T>
void Component::AliasProperty(Component* /*own*/, UIPropertyMapEntry<T>* ownEntry, Component* target,
                              UIPropertyMapEntry<T>* targetEntry, int action)
{
    if (ownEntry == nullptr || targetEntry == nullptr || target == nullptr)
        return;
    if (ownEntry->GetReferencedEntry() != nullptr)
        return;
    // A link that would close a ring is refused before any value moves.
    for (const UIPropertyMapEntry<T>* e = targetEntry; e; e = e->GetReferencedEntry())
    {
        if (e == ownEntry)
            return;
    }
    bool ownTakesTarget = false;
    bool targetTakesOwn = false;
    switch (action)
    {
    case Lattice::AliasPropertyAction::CopyToTarget: targetTakesOwn = true; break;
    case Lattice::AliasPropertyAction::CopyFromTarget: ownTakesTarget = true; break;
    case Lattice::AliasPropertyAction::CopyFromTargetUnlessOwnChanged:
    {
        const bool targetUnchanged = targetEntry->IsUnchangedSinceBackup();
        const bool ownUnchanged = ownEntry->IsUnchangedSinceBackup();
        if (!ownUnchanged && targetUnchanged)
            targetTakesOwn = true;
        else
            ownTakesTarget = true;
        break;
    }
    case Lattice::AliasPropertyAction::CopyToTargetUnlessTargetChanged:
    {
        const bool targetUnchanged = targetEntry->IsUnchangedSinceBackup();
        const bool ownUnchanged = ownEntry->IsUnchangedSinceBackup();
        if (!targetUnchanged && ownUnchanged)
            ownTakesTarget = true;
        else
            targetTakesOwn = true;
        break;
    }
    default: break;
    }
    if (targetTakesOwn)
        targetEntry->SetValue(ownEntry->GetValue());
    else if (ownTakesTarget)
        ownEntry->SetValue(targetEntry->GetValue());
    ownEntry->SetReference(target, targetEntry);
}

#define PLINTH_COMPONENT_ALIAS_TYPES(T)                                                                          \
    template void Component::AliasProperty<T>(const AsciiString&, Component*, const AsciiString&);               \
    template void Component::AliasProperty<T>(Component*, UIPropertyMapEntry<T>*);                               \
    template void Component::AliasProperty<T>(Component*, UIPropertyMapEntry<T>*, Component*,                   \
                                              UIPropertyMapEntry<T>*, int);
PLINTH_COMPONENT_ALIAS_TYPES(bool)
PLINTH_COMPONENT_ALIAS_TYPES(AsciiString)
PLINTH_COMPONENT_ALIAS_TYPES(_Vector3<float>)
PLINTH_COMPONENT_ALIAS_TYPES(_Vector2<float>)
PLINTH_COMPONENT_ALIAS_TYPES(float)
PLINTH_COMPONENT_ALIAS_TYPES(ComponentRotation)
PLINTH_COMPONENT_ALIAS_TYPES(int)
PLINTH_COMPONENT_ALIAS_TYPES(Colour)
PLINTH_COMPONENT_ALIAS_TYPES(_Vector4<float>)
PLINTH_COMPONENT_ALIAS_TYPES(unsigned int)
#undef PLINTH_COMPONENT_ALIAS_TYPES
} // namespace Plinth
