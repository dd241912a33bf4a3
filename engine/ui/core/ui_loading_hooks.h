#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/smart_ptr.h"

namespace Plinth
{
class Component;
class ComponentDefinition;
class ComponentInstantiationDefinition;
namespace Lattice
{
class DataSourceComponentBinding;
}

// What the manager reads of one instantiation definition to build its component.
struct UIInstantiationSummary
{
    AsciiString typeName;
    AsciiString id;
    bool isPrefab = false;
    int workspaceSize[2] = {-1, -1};
    ComponentInstantiationDefinition* firstChild = nullptr;
};

// The instantiation definitions, the styles and what components take from them live in the
// definitions library above this one; it fills these in at start-up (UILoading::Install). Every
// entry may be null: without the library, components are made from their templates and take
// nothing from loaded data or styles.
struct UILoadingHooks
{
    // --- Definitions --------------------------------------------------------------------------
    // A fresh, childless definition of that type and id (not a prefab).
    ComponentInstantiationDefinition* (*NewDefinition)(const AsciiString& typeName, const AsciiString& id) = nullptr;
    // Destroys a definition with its subtree.
    void (*DeleteDefinition)(ComponentInstantiationDefinition* definition) = nullptr;
    void (*Describe)(const ComponentInstantiationDefinition& definition, UIInstantiationSummary& out) = nullptr;
    ComponentInstantiationDefinition* (*GetNextSibling)(const ComponentInstantiationDefinition& definition) = nullptr;
    // The definition tree a component tree with loaded data mirrors: a node's parent and first child,
    // whether it describes a screen, and the two changes a move makes.
    ComponentInstantiationDefinition* (*GetDefinitionParent)(const ComponentInstantiationDefinition& definition) =
        nullptr;
    ComponentInstantiationDefinition* (*GetFirstChild)(const ComponentInstantiationDefinition& definition) = nullptr;
    bool (*IsScreenDefinition)(const ComponentInstantiationDefinition& definition) = nullptr;
    // Gives the definition an (empty) animation of that name for that SKU, unless it has one.
    void (*AddDefinitionAnimation)(ComponentInstantiationDefinition& definition, const AsciiString& name,
                                   const AsciiString& skuName) = nullptr;
    void (*DetachDefinition)(ComponentInstantiationDefinition& definition) = nullptr;
    // Links `child` under `parent` just before `before`, or last when `before` is null.
    void (*InsertDefinitionChild)(ComponentInstantiationDefinition& parent, ComponentInstantiationDefinition& child,
                                  ComponentInstantiationDefinition* before) = nullptr;
    void (*SetPrefab)(ComponentInstantiationDefinition& definition, bool isPrefab) = nullptr;
    // Copies the source node (not its children) into the target, or into a new definition when the
    // target is null; answers the node written.
    ComponentInstantiationDefinition* (*CloneNode)(const ComponentInstantiationDefinition& source,
                                                   ComponentInstantiationDefinition* target) = nullptr;
    void (*SetDataBinding)(ComponentInstantiationDefinition& definition,
                           const SmartPtr<Lattice::DataSourceComponentBinding>& binding) = nullptr;
    // Renames the type a definition describes (a component converted to another type keeps its
    // data under the new name).
    void (*SetDefinitionTypeName)(ComponentInstantiationDefinition& definition, const AsciiString& typeName) = nullptr;

    // --- What a component takes from its definitions -----------------------------------------
    // The children a component definition lists, made under the component.
    void (*CreateDefinitionChildren)(Component& component, const ComponentDefinition& definition) = nullptr;
    void (*SetPropertyValuesFromLoadedData)(Component& component, bool createMissing, bool includeEvents) = nullptr;
    void (*SetPropertyValues)(Component& component, const ComponentInstantiationDefinition& data,
                              bool createMissing) = nullptr;
    void (*SetStylePropertyValues)(Component& component, const ComponentInstantiationDefinition& style) = nullptr;
    void (*ResetStylePropertyValues)(Component& component) = nullptr;
    void (*ResetStylePropertyValuesToDefault)(Component& component) = nullptr;
    void (*PrepareToSave)(Component& component) = nullptr;
    // Drops the named property from the component's loaded data, so it is never saved.
    void (*EraseLoadedProperty)(Component& component, const AsciiString& name) = nullptr;
    // which: 0 included in save, 1 content included in save.
    void (*SetSaveFlag)(Component& component, int which, bool value) = nullptr;

    // --- Styles --------------------------------------------------------------------------------
    const ComponentInstantiationDefinition* (*GetLoadedStyle)(const AsciiString& name) = nullptr;
    const ComponentInstantiationDefinition* (*GetOrLoadStyle)(const AsciiString& name) = nullptr;
    void (*LoadComponentStyleSet)(const char* path) = nullptr;
    void (*ReloadComponentStyle)(const AsciiString& name) = nullptr;
    void (*NotifyAllComponentsOfStyleReload)(const AsciiString& name) = nullptr;
    // The style-set file currently loaded, empty without one.
    AsciiString (*GetStyleSetPath)() = nullptr;
    // The manager shuts down: every style and the style set go.
    void (*ClearStyles)() = nullptr;

    // --- Screen files ----------------------------------------------------------------------------
    // The screen file at the mount-relative path read into a new screen definition the caller deletes
    // (DeleteDefinition); null when it does not open or does not read.
    ComponentInstantiationDefinition* (*ReadScreenFile)(const char* path) = nullptr;
    // The version text the screen file names; empty when it names none.
    AsciiString (*GetScreenVersion)(const ComponentInstantiationDefinition& definition) = nullptr;
    // Marks a screen definition as saved once its screen is built.
    void (*SetSaved)(ComponentInstantiationDefinition& definition) = nullptr;
};

// At start-up, before any manager builds components. A default-constructed table removes the
// interface again.
void SetUILoadingHooks(const UILoadingHooks& hooks);
const UILoadingHooks& GetUILoadingHooks();
} // namespace Plinth
