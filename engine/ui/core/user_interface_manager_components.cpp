// Component templates and the building of component trees from instantiation definitions.

#include "engine/ui/core/user_interface_manager.h"

#include "engine/ui/core/component.h"
#include "engine/ui/core/component_definition.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/ui_loading_hooks.h"

#include <algorithm>

namespace Plinth
{
namespace
{
using TypeName = Lattice::Internal::IDString<Lattice::Internal::ComponentTypeNameTable>;

// A builder of something that is not a component (a layer, a scene root) does not count.
const GameCore::Entities::IEntityBuilder* ComponentBuilderNamed(const AsciiString& name)
{
    // GetBuilder knows more than components, so a builder counts only if it carries type info and
    // that type inherits from Component. A layer's builder gives null here, and the caller goes on
    // to treat the name as a definition.
    const GameCore::Entities::IEntityBuilder* builder = Lattice::ComponentBuilderManager::GetInstance().GetBuilder(name);
    if (builder && builder->GetTypeInfo() && builder->GetTypeInfo()->GetInheritsFrom(&Component::TypeInfo))
        return builder;
    return nullptr;
}

const AsciiString& PlainComponentTypeName()
{
    return Component::TypeInfo.GetName().GetValue();
}
} // namespace

// A registered component type answers directly. Otherwise the name is taken as a definition and
// its bases are walked until one is a registered type: for RedButton based on BigButton based on a
// registered Button, the first two lookups fail and Button's builder comes back.
const GameCore::Entities::IEntityBuilder* UserInterfaceManager::GetBuilderForComponentType(const AsciiString& typeName)
{
    if (const GameCore::Entities::IEntityBuilder* builder = ComponentBuilderNamed(typeName))
        return builder;
    ComponentDefinition* definition = GetDefinition(typeName);
    if (definition == nullptr)
        definition = LoadComponentDefinitionXML(typeName);
    // The reader refuses bases that lead back, so the chain ends.
    for (ComponentDefinition* base = definition ? definition->GetParent() : nullptr; base; base = base->GetParent())
    {
        // The walk starts at the parent because typeName itself was already tried at the top.
        if (const GameCore::Entities::IEntityBuilder* builder = ComponentBuilderNamed(base->GetName().GetValue()))
            return builder;
    }
    return nullptr;
}

// Holds one template per type name, made on first request and kept until
// DestroyComponentTemplates. The manager keeps ownership, so callers clone the result and must not
// destroy it.
Component* UserInterfaceManager::GetCachedComponentTemplate(const AsciiString& typeName)
{
    DefinitionScope lock(m_definitionLock);
    // Indexing inserts a null entry for a new name. A failed build leaves that null behind, so the
    // next request tries again.
    Component*& slot = m_componentTemplates[TypeName(typeName)];
    if (slot != nullptr)
        return slot;
    // Stops a type that contains itself. If A holds B and B holds A, the list reads A, B when A is
    // asked for again; null comes back and CreateComponent puts a plain component there.
    for (const AsciiString& building : m_templatesUnderConstruction)
    {
        if (building.EqualsI(typeName))
            return nullptr;
    }
    const GameCore::Entities::IEntityBuilder* builder = GetBuilderForComponentType(typeName);
    if (builder == nullptr)
        return nullptr;
    Component* made = Component::TryCast<Component>(builder->CreateEntity());
    if (made == nullptr)
        return nullptr;
    // The name is listed only while the definition is applied, and the template enters the map
    // afterwards, so a nested request never gets a half-built one. Nested calls pop their own
    // entry before returning, which keeps the pop below matched to this push.
    m_templatesUnderConstruction.push_back(typeName);
    made->SetDefinition(LoadComponentDefinitionXML(typeName));
    m_templatesUnderConstruction.pop_back();
    // The map may have grown while the definition's children were made: index it again.
    m_componentTemplates[TypeName(typeName)] = made;
    return made;
}

// An unknown type yields a plain component instead of failing. The clone still needs its id,
// PostCreate and parent from the caller.
Component* UserInterfaceManager::CreateComponent(const AsciiString& typeName)
{
    Component* source = GetCachedComponentTemplate(typeName);
    if (source == nullptr)
        source = GetCachedComponentTemplate(PlainComponentTypeName());
    return source ? source->CloneComponent() : nullptr;
}

Component* UserInterfaceManager::CreateComponent_Internal(Component* parent, ComponentInstantiationDefinition* definition)
{
    return CreateComponentTree(parent, definition, 0);
}

// Builds a node in a fixed order: clone, id, children, loaded properties, PostCreate, attachment.
// The root has depth 0; a node deeper than c_maxComponentTreeDepth is dropped together with its
// subtree.
Component* UserInterfaceManager::CreateComponentTree(Component* parent, ComponentInstantiationDefinition* definition,
                                                     unsigned int depth)
{
    const UILoadingHooks& hooks = GetUILoadingHooks();
    if (definition == nullptr || hooks.Describe == nullptr || depth > c_maxComponentTreeDepth)
        return nullptr;
    UIInstantiationSummary summary;
    hooks.Describe(*definition, summary);
    Component* component = CreateComponent(summary.typeName);
    if (component == nullptr)
        return nullptr;

    // A screen's own size counts only if both sides are at least 1. A size of 1280 by 0 is ignored
    // whole and the configured workspace is used.
    if (ComponentScreen* screen = Component::TryCast<ComponentScreen>(component))
    {
        if (summary.workspaceSize[0] >= 1 && summary.workspaceSize[1] >= 1)
            screen->SetWorkspaceSize(_Vector2<float>(static_cast<float>(summary.workspaceSize[0]),
                                                     static_cast<float>(summary.workspaceSize[1])));
        else
            screen->SetWorkspaceSize(_Vector2<float>(static_cast<float>(m_configuration.m_workspaceWidth),
                                                     static_cast<float>(m_configuration.m_workspaceHeight)));
    }
    component->SetMadeFromPrefab(summary.isPrefab);
    PreComponentIdAssigned();
    component->SetId(summary.id);
    PostComponentIdAssigned();

    if (hooks.GetNextSibling)
    {
        // Each child attaches itself to this component, so the returned pointer is not needed, and
        // a child that fails is left out while its siblings are still built.
        for (ComponentInstantiationDefinition* child = summary.firstChild; child; child = hooks.GetNextSibling(*child))
            CreateComponentTree(component, child, depth + 1);
    }

    // The definition is only lent to the component. The pointer is cleared after PostCreate
    // because the caller owns the definition and may delete it at once, as CreateComponent does.
    component->SetLoadedData(definition);
    component->SetPropertyValuesFromLoadedData(false, true);
    component->PostCreate();
    component->SetLoadedData(nullptr);

    // Attached last, so the parent receives a component whose children and properties are in
    // place. With no parent, the returned pointer is the caller's to keep.
    if (parent)
        parent->AddChild(component, GameCore::HierarchyChangeReason::Detach);
    return component;
}

Component* UserInterfaceManager::CreatePrefabComponent(Component* parent, ComponentInstantiationDefinition* definition)
{
    if (definition == nullptr)
        return nullptr;
    // The mark goes into the caller's definition and stays there after the call. Without the hook
    // the tree is built all the same, just unmarked.
    if (const auto setPrefab = GetUILoadingHooks().SetPrefab)
        setPrefab(*definition, true);
    return CreateComponent_Internal(parent, definition);
}

Component* UserInterfaceManager::CreateComponent(Component* parent, const AsciiString& typeName, const AsciiString& id)
{
    const UILoadingHooks& hooks = GetUILoadingHooks();
    Component* component = nullptr;
    // The temporary definition has to be made, read and deleted, so this path needs all three
    // hooks.
    if (hooks.NewDefinition && hooks.DeleteDefinition && hooks.Describe)
    {
        ComponentInstantiationDefinition* definition = hooks.NewDefinition(typeName, id);
        component = CreateComponent_Internal(parent, definition);
        hooks.DeleteDefinition(definition);
    }
    else
    {
        // Without the definitions library there is nothing to load: the template's clone alone.
        component = CreateComponent(typeName);
        if (component == nullptr)
            return nullptr;
        PreComponentIdAssigned();
        component->SetId(id);
        PostComponentIdAssigned();
        component->PostCreate();
        if (parent)
            parent->AddChild(component, GameCore::HierarchyChangeReason::Detach);
    }
    // A component that joins a parent already finished loading is finished here. With no parent,
    // or one still loading, this call leaves it unfinished.
    if (component && parent && parent->GetFinishedLoading())
        component->FinishLoading(true);
    return component;
}

Component* UserInterfaceManager::CreateComponentOfType(Component* parent, const UIComponentTypeInfo& type,
                                                       const AsciiString& id)
{
    // Decided before anything is made, so a refused type leaves no stray component behind.
    const GameCore::Entities::IEntityBuilder* builder = GetBuilderForComponentType(type.GetName().GetValue());
    // The builder's type must be the requested type or derived from it. Without this test
    // CreateComponent could answer an unknown type with a plain component.
    if (builder == nullptr || !builder->GetTypeInfo()->GetInheritsFrom(&type))
        return nullptr;
    return CreateComponent(parent, type.GetName().GetValue(), id);
}

void UserInterfaceManager::DestroyComponentTemplates()
{
    DefinitionScope lock(m_definitionLock);
    // Taken out first: destroying a template must not find itself still listed.
    std::vector<Component*> templates;
    // Null entries are names whose template could not be built, so there is nothing to destroy for
    // them.
    for (auto& entry : m_componentTemplates)
    {
        if (entry.second)
            templates.push_back(entry.second);
    }
    m_componentTemplates.clear();
    for (Component* made : templates)
        GameCore::DestroyEntity(made);
}
} // namespace Plinth
