// How a component takes in its loaded data: instance values, style values where the instance
// sets none, states, animations, event scripts and data bindings; and the definition side of
// building component trees.

#include "engine/ui/definitions/component_loading.h"

#include "engine/ui/definitions/screen_file_loading.h"

#include "engine/ui/core/component.h"
#include "engine/ui/core/component_definition.h"
#include "engine/ui/core/component_visual.h"
#include "engine/ui/core/crud_script.h"
#include "engine/ui/core/ui_loading_hooks.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/component_instantiation_definition.h"
#include "engine/ui/definitions/component_styles.h"

namespace Plinth
{
namespace
{
// Styles name styles; a chain longer than this loops.
constexpr unsigned int c_maxStyleDepth = 32;

// Whether the instance's own data sets the property for the running SKU (along its fallbacks).
bool InstanceSets(const ComponentInstantiationDefinition* data, const AsciiString& name)
{
    // With no data of its own the instance sets nothing, and a style value may be used.
    if (data == nullptr)
        return false;
    const Lattice::LoadedPropertyGeneric* own = data->TryGetProperty(name);
    // Having the property is not enough: if it holds values only for SKUs outside the running
    // one's fallbacks, the style still decides.
    return own != nullptr && own->HasNonDefaultValueForCurrentSku();
}

// The new definition belongs to the caller, who can release it through DeleteDefinition.
ComponentInstantiationDefinition* NewDefinition(const AsciiString& typeName, const AsciiString& id)
{
    ComponentInstantiationDefinition* definition = ComponentInstantiationDefinition::New();
    definition->SetTypeName(typeName);
    definition->m_id = id;
    return definition;
}

void DeleteDefinition(ComponentInstantiationDefinition* definition)
{
    delete definition;
}

// Copies out the facts that code without the full definition type needs. Its firstChild starts a
// walk that GetNextSibling continues.
void Describe(const ComponentInstantiationDefinition& definition, UIInstantiationSummary& out)
{
    out.typeName = definition.m_typeName.GetValue();
    out.id = definition.m_id.GetValue();
    // The prefab flag is the m_isTemplateChild member, the same one that SetPrefab writes and
    // LoadFromXml sets.
    out.isPrefab = definition.m_isTemplateChild == 1;
    out.workspaceSize[0] = definition.GetWorkspaceSize()[0];
    out.workspaceSize[1] = definition.GetWorkspaceSize()[1];
    out.firstChild = definition.GetFirstChild();
}

ComponentInstantiationDefinition* GetNextSibling(const ComponentInstantiationDefinition& definition)
{
    return definition.GetNextSibling();
}

ComponentInstantiationDefinition* GetDefinitionParent(const ComponentInstantiationDefinition& definition)
{
    return definition.GetParent();
}

ComponentInstantiationDefinition* GetFirstChild(const ComponentInstantiationDefinition& definition)
{
    return definition.GetFirstChild();
}

bool IsScreenDefinition(const ComponentInstantiationDefinition& definition)
{
    return definition.m_isScreen == 1;
}

void AddDefinitionAnimation(ComponentInstantiationDefinition& definition, const AsciiString& name,
                            const AsciiString& skuName)
{
    definition.AddAnimation(name, skuName);
}

void DetachDefinition(ComponentInstantiationDefinition& definition)
{
    definition.DetachFromParent();
}

void InsertDefinitionChild(ComponentInstantiationDefinition& parent, ComponentInstantiationDefinition& child,
                           ComponentInstantiationDefinition* before)
{
    parent.InsertChildBefore(&child, before);
}

void SetPrefab(ComponentInstantiationDefinition& definition, bool isPrefab)
{
    definition.m_isTemplateChild = isPrefab ? 1 : 0;
}

// Copies one node, either into the given target or, when the target is null, into a new
// definition. The result is the node that received the copy.
ComponentInstantiationDefinition* CloneNode(const ComponentInstantiationDefinition& source,
                                            ComponentInstantiationDefinition* target)
{
    if (target == nullptr)
        return source.CloneNode();
    source.CloneNode(*target);
    return target;
}

void CreateDefinitionChildren(Component& component, const ComponentDefinition& definition)
{
    // Without a current manager there is nothing to create components with, so no children are
    // made.
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (manager == nullptr)
        return;
    for (const ComponentInstantiationDefinition* child : definition.GetChildTemplates())
    {
        if (child == nullptr)
            continue;
        // A copy, so what the components take never changes the definition every type shares.
        ComponentInstantiationDefinition* copy = child->CloneTree();
        // The copy is deleted right after this call, so a component made here must not go on
        // holding a pointer into it.
        manager->CreateComponent_Internal(&component, copy);
        delete copy;
    }
}

// Puts the data's own values into the component's property map. With createMissing, a property the
// map did not accept is created from the type's declaration instead, provided the type declares
// it.
void SetPropertyValues(Component& component, const ComponentInstantiationDefinition& data, bool createMissing)
{
    UIPropertyMap& map = component.GetPropertyMap();
    for (auto it = data.m_properties.Begin(); it != data.m_properties.End(); ++it)
    {
        const Lattice::LoadedPropertyGeneric* loaded = it->second;
        if (loaded == nullptr)
            continue;
        // A non-null result means the map took the value, and the fallback below is not needed.
        if (map.SetOrCreateProperty(*loaded) != nullptr || !createMissing)
            continue;
        if (ComponentDefinition* definition = component.GetDefinition())
        {
            if (const PropertyDefinitionGeneric* declared = definition->FindPropertyDefinition(it->first.GetValue()))
                map.SetOrCreateProperty(*declared);
        }
    }
}

// Applies a style after the style it is based on, so the nearer one wins. If the base sets size 10
// and colour red and this style sets size 12, the component ends with size 12 and red. Values the
// instance sets itself are never overwritten.
void ApplyStyle(Component& component, const ComponentInstantiationDefinition& style, unsigned int depth)
{
    // Depths 0 to 31 are applied and the call at depth 32 returns at once, which ends a loop such
    // as two styles naming each other.
    if (depth >= c_maxStyleDepth)
        return;
    const ComponentInstantiationDefinition* data = component.GetLoadedData();
    if (!style.m_style.GetValue().IsEmpty())
    {
        if (const ComponentInstantiationDefinition* base = style.GetStyle())
        {
            // The base goes first because the loop below overwrites what it set. A style that
            // names itself is applied once.
            if (base != &style)
                ApplyStyle(component, *base, depth + 1);
        }
    }
    UIPropertyMap& map = component.GetPropertyMap();
    for (auto it = style.m_properties.Begin(); it != style.m_properties.End(); ++it)
    {
        const Lattice::LoadedPropertyGeneric* loaded = it->second;
        const AsciiString& name = it->first.GetValue();
        // The component has the last word on which properties a style may touch.
        if (loaded == nullptr || !component.IsPropertyIncludedInStyle(name))
            continue;
        UIPropertyMapEntryGeneric* entry = map.GetProperty(name);
        // A style changes entries that already exist and never creates one, so the property map
        // has to be filled before styles are applied.
        if (entry == nullptr || InstanceSets(data, name))
            continue;
        entry->TrySetFromLoadedProperty(*loaded);
    }
}

void SetStylePropertyValues(Component& component, const ComponentInstantiationDefinition& style)
{
    // Styles are applied only to a component that has loaded data, since that data shows which
    // values are the instance's own.
    if (component.GetLoadedData() == nullptr)
        return;
    ApplyStyle(component, style, 0);
}

// Returns each property a style may set to its declared default, unless the instance sets it. A
// component whose data names no style is left as it is.
void ResetStylePropertyValuesToDefault(Component& component)
{
    ComponentDefinition* definition = component.GetDefinition();
    const ComponentInstantiationDefinition* data = component.GetLoadedData();
    if (definition == nullptr || data == nullptr || data->m_style.GetValue().IsEmpty())
        return;
    UIPropertyMap& map = component.GetPropertyMap();
    for (auto it = definition->BeginProperties(); it != definition->EndProperties(); ++it)
    {
        const PropertyDefinitionGeneric& declared = **it;
        const AsciiString& name = declared.GetName();
        if (!component.IsPropertyIncludedInStyle(name) || InstanceSets(data, name))
            continue;
        // A declared property without an entry in the map is passed over, not created.
        if (UIPropertyMapEntryGeneric* entry = map.GetProperty(name))
            entry->SetFromDefinitionDefault(declared);
    }
}

void ResetStylePropertyValues(Component& component)
{
    const ComponentInstantiationDefinition* data = component.GetLoadedData();
    if (component.GetDefinition() == nullptr || data == nullptr || data->m_style.GetValue().IsEmpty())
        return;
    // The defaults come first so that a property the old style set and the new one does not
    // mention loses its old value.
    ResetStylePropertyValuesToDefault(component);
    component.ResetStylePropertyValues(data->GetStyle());
}

// Takes in everything the loaded data holds. The order matters: own values, then the style, then
// states, animations, events and bindings, and last the current state. It needs both loaded data
// and a type definition, and does nothing without them.
void SetPropertyValuesFromLoadedData(Component& component, bool createMissing, bool includeEvents)
{
    ComponentInstantiationDefinition* data = component.GetLoadedData();
    if (data == nullptr || component.GetDefinition() == nullptr)
        return;
    // This runs before the style because styles fill only entries that are already in the map.
    SetPropertyValues(component, *data, createMissing);
    if (!data->m_style.GetValue().IsEmpty())
    {
        if (const ComponentInstantiationDefinition* style = data->GetStyle())
            component.SetStylePropertyValues(*style);
    }
    for (auto it = data->m_states.begin(); it != data->m_states.end(); ++it)
        component.SetStateData(it->second.name.GetValue(), it->second.properties);
    // The map is walked for its names only; TryGetAnimation then picks the animation, so the
    // component gets at most one for each name, and none where the lookup fails.
    for (auto it = data->m_animations.begin(); it != data->m_animations.end(); ++it)
    {
        ComponentInstantiationAnimation* animation = nullptr;
        if (data->TryGetAnimation(it->first.GetValue(), &animation) && animation)
            animation->GiveToComponent(&component);
    }
    if (includeEvents)
    {
        // Commands are added to whatever the script already holds, and nothing here clears it. A
        // caller applying the same data again should leave includeEvents off, or the commands are
        // added a second time.
        for (auto it = data->m_events.begin(); it != data->m_events.end(); ++it)
        {
            // Events in the data that this component does not have are ignored.
            UIEventBase* event = component.GetEvent(it->first.GetValue());
            if (event == nullptr)
                continue;
            Lattice::CRUDScript* script = event->GetOrCreateScript();
            for (const UIEventCommand& command : it->second)
                script->AddCommand(command);
        }
    }
    // The binding is passed on even when it is null, which is the case when the data has no usable
    // bindings.
    component.SetDataBindings(data->m_dataSourceBinding);
    // The returned bindings are not used; the call is made for its effect on the component when
    // the binding has no owner yet.
    if (data->m_dataSourceBinding && data->m_dataSourceBinding->GetOwner() == nullptr)
        component.GetModifiableDataBindings();
    // This comes last because the steps above may have replaced both the base values and the
    // state's data, and a component already in a state must show that state's values over them.
    if (!component.GetCurrentStateName().IsEmpty())
        component.ApplyCurrentState();
}

// An anchored component saves the edge distances it has now, one value for every SKU, so that it
// loads where it was left.
void SaveAnchorValues(const Component& component, ComponentInstantiationDefinition& data)
{
    // This test is what makes the cast below valid, since only a ComponentVisual has anchors.
    if (!component.GetInheritsFrom(ComponentVisual::TypeInfo))
        return;
    const ComponentVisual& visual = static_cast<const ComponentVisual&>(component);
    if (!visual.IsAnchored())
        return;
    static const AsciiString s_name("anchorValues");
    // The old property goes first so that values it held for other SKUs do not survive beside the
    // new one.
    data.m_properties.EraseProperty(s_name);
    auto* written = new Lattice::LoadedProperty<_Vector4<float>>(Lattice::LoadedPropertyGeneric::Name(s_name));
    const UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    // The value is stored at the default SKU, taken from the manager when there is one and from
    // Lattice otherwise.
    written->SetValueAtSku(manager ? manager->GetDefaultSkuDefinition() : Lattice::GetDefaultSku(),
                           visual.GetAnchorValues());
    // The map is handed the new object, and nothing here deletes it.
    data.m_properties.SetProperty(written);
}

// Saved data names layers rather than numbering them, so a renumbered project keeps its screens.
void PrepareToSave(Component& component)
{
    ComponentInstantiationDefinition* data = component.GetLoadedData();
    if (data == nullptr)
        return;
    // Anchors are saved before the layer tests, whose early returns would otherwise skip them.
    SaveAnchorValues(component, *data);
    // Only data that holds a layer number is converted. A component without one is saved with its
    // layer properties untouched.
    if (data->m_properties.GetProperty(AsciiString("layer")) == nullptr)
        return;
    // The name is brought up to date from the number before it is read, so a stale name is not
    // saved.
    component.UpdateLayerNameFromLayerNumber();
    const AsciiString& layerName = component.GetLayerName();
    // A layer without a name keeps its number in the data; the erase below must stay after this
    // test or the layer would be lost.
    if (layerName.IsEmpty())
        return;
    data->m_properties.EraseProperty(AsciiString("layer"));
    using NameProperty = Lattice::LoadedProperty<AsciiString>;
    Lattice::LoadedPropertyGeneric* existing = data->m_properties.GetProperty(AsciiString("layerName"));
    // The type is checked because the cast below is valid only for a string property. A layerName
    // of another type is replaced by a new property further down.
    if (existing != nullptr && existing->GetType() == UIPropertyType::GetPropertyTypeId<AsciiString>())
    {
        // Only the current SKU's name is written, and names stored for other SKUs stay.
        static_cast<NameProperty*>(existing)->SetValueAtSku(Lattice::GetCurrentSku(), layerName);
        return;
    }
    auto* written = new NameProperty(Lattice::LoadedPropertyGeneric::Name("layerName"));
    written->SetValueAtSku(Lattice::GetCurrentSku(), layerName);
    data->m_properties.SetProperty(written);
}

// Removes the value from the loaded data alone; the component's live property map is not touched.
void EraseLoadedProperty(Component& component, const AsciiString& name)
{
    if (ComponentInstantiationDefinition* data = component.GetLoadedData())
        data->m_properties.EraseProperty(name);
}

// Zero selects the component's own save flag and any other number the flag for its content.
void SetSaveFlag(Component& component, int which, bool value)
{
    ComponentInstantiationDefinition* data = component.GetLoadedData();
    if (data == nullptr)
        return;
    (which == 0 ? data->m_isIncludedInSave : data->m_contentIncludedInSave) = value ? 1 : 0;
    // The component is marked unsaved only when there was data to change, and even if the flag
    // already had this value.
    component.SetUnsaved();
}

void SetDataBinding(ComponentInstantiationDefinition& definition,
                    const SmartPtr<Lattice::DataSourceComponentBinding>& binding)
{
    definition.m_dataSourceBinding = binding;
}

void SetDefinitionTypeName(ComponentInstantiationDefinition& definition, const AsciiString& typeName)
{
    definition.SetTypeName(typeName);
}

const ComponentInstantiationDefinition* GetLoadedStyle(const AsciiString& name)
{
    return ComponentStyles::GetLibrary().GetLoadedStyle(name);
}

const ComponentInstantiationDefinition* GetOrLoadStyle(const AsciiString& name)
{
    return ComponentStyles::GetLibrary().GetOrLoadStyle(name);
}

AsciiString GetStyleSetPath()
{
    return ComponentStyles::GetLibrary().GetStyleSetPath();
}

void ClearStyles()
{
    ComponentStyles::GetLibrary().Clear();
}

// Set at the end of Install and not cleared again in this file.
bool s_installed = false;
} // namespace

namespace UILoading
{
// Publishes the functions above as a table of pointers, through which code that does not include
// this file's headers reaches them. It must run before components load data through the hooks.
void Install()
{
    UILoadingHooks hooks;
    hooks.NewDefinition = &NewDefinition;
    hooks.DeleteDefinition = &DeleteDefinition;
    hooks.Describe = &Describe;
    hooks.GetNextSibling = &GetNextSibling;
    hooks.GetDefinitionParent = &GetDefinitionParent;
    hooks.GetFirstChild = &GetFirstChild;
    hooks.IsScreenDefinition = &IsScreenDefinition;
    hooks.AddDefinitionAnimation = &AddDefinitionAnimation;
    hooks.DetachDefinition = &DetachDefinition;
    hooks.InsertDefinitionChild = &InsertDefinitionChild;
    hooks.SetPrefab = &SetPrefab;
    hooks.CloneNode = &CloneNode;
    hooks.SetDataBinding = &SetDataBinding;
    hooks.SetDefinitionTypeName = &SetDefinitionTypeName;
    hooks.SetSaveFlag = &SetSaveFlag;
    hooks.PrepareToSave = &PrepareToSave;
    hooks.EraseLoadedProperty = &EraseLoadedProperty;
    hooks.CreateDefinitionChildren = &CreateDefinitionChildren;
    hooks.SetPropertyValuesFromLoadedData = &SetPropertyValuesFromLoadedData;
    hooks.SetPropertyValues = &SetPropertyValues;
    hooks.SetStylePropertyValues = &SetStylePropertyValues;
    hooks.ResetStylePropertyValues = &ResetStylePropertyValues;
    hooks.ResetStylePropertyValuesToDefault = &ResetStylePropertyValuesToDefault;
    hooks.GetLoadedStyle = &GetLoadedStyle;
    hooks.GetOrLoadStyle = &GetOrLoadStyle;
    hooks.LoadComponentStyleSet = &ComponentStyles::LoadComponentStyleSet;
    hooks.ReloadComponentStyle = &ComponentStyles::ReloadComponentStyle;
    hooks.NotifyAllComponentsOfStyleReload = &ComponentStyles::NotifyAllComponentsOfStyleReload;
    hooks.GetStyleSetPath = &GetStyleSetPath;
    hooks.ClearStyles = &ClearStyles;
    // The screen loader is given the table before it is published on the next line.
    ScreenFileLoading::Install(hooks);
    SetUILoadingHooks(hooks);
    // The library installed here is the same object that the style functions above use, so both
    // routes see the same styles.
    UIStyleLibrary::Install(&ComponentStyles::GetLibrary());
    s_installed = true;
}

bool IsInstalled()
{
    // Both are checked because the table can be replaced after Install; one without Describe
    // counts as not installed.
    return s_installed && GetUILoadingHooks().Describe != nullptr;
}
} // namespace UILoading
} // namespace Plinth
