#pragma once

#include "engine/core/smart_ptr.h"
#include "engine/ui/animation/component_instantiation_animation.h"
#include "engine/ui/core/data_source_component_binding.h"
#include "engine/ui/core/id_string.h"
#include "engine/ui/core/loaded_property.h"
#include "engine/ui/core/ui_event_command.h"

#include <vector>

class TiXmlElement;

namespace Plinth
{
class ComponentDefinition;
class SkuDefinition;

namespace Lattice
{
namespace Serialization
{
class SerializedScreenFileReader;
}

// One named state of a component as loaded: where it sits and the values it applies.
struct ComponentStateLoadedData
{
    Internal::IDString<Internal::IDStringTableDefault> name;
    int location[2] = {0, 0};
    LoadedPropertyMap properties;
};
} // namespace Lattice

// A component described before it exists: a screen read from its file, a style, a style-set entry
// or one of a type's built-in children. Owns its subtree; the manager makes components from it and
// then discards it.
class ComponentInstantiationDefinition
{
public:
    using TypeName = Lattice::Internal::IDString<Lattice::Internal::ComponentTypeNameTable>;
    using Id = Lattice::Internal::IDString<Lattice::Internal::ComponentIdTable>;
    using DefaultName = Lattice::Internal::IDString<Lattice::Internal::IDStringTableDefault>;
    using AnimationName = Lattice::Internal::IDString<Lattice::Internal::AnimationNameTable>;
    using EventName = Lattice::Internal::IDString<Lattice::Internal::EventCommandNameTable>;
    using SkuAnimationMap =
        Lattice::UIIDStringValueMapCaseInsensitive<ComponentInstantiationAnimation, Lattice::Internal::IDStringTableDefault>;
    using AnimationMap = Lattice::UIIDStringValueMapCaseInsensitive<SkuAnimationMap, Lattice::Internal::AnimationNameTable>;
    using EventMap =
        Lattice::UIIDStringValueMapCaseInsensitive<std::vector<UIEventCommand>, Lattice::Internal::EventCommandNameTable>;
    using StateMap =
        Lattice::UIIDStringValueMapCaseInsensitive<Lattice::ComponentStateLoadedData, Lattice::Internal::IDStringTableDefault>;

    ComponentInstantiationDefinition() = default;
    explicit ComponentInstantiationDefinition(bool isScreen) : m_isScreen(isScreen ? 1 : 0) {}
    virtual ~ComponentInstantiationDefinition();
    ComponentInstantiationDefinition(const ComponentInstantiationDefinition&) = delete;
    ComponentInstantiationDefinition& operator=(const ComponentInstantiationDefinition&) = delete;

    virtual unsigned int GetMemoryFootprint() const { return sizeof(*this) + GetMemoryAllocationsSize(); }
    virtual unsigned int GetMemoryAllocationsSize() const { return 0; }

    static ComponentInstantiationDefinition* New() { return new ComponentInstantiationDefinition(); }
    static ComponentInstantiationDefinition* NewScreen();

    void SetTypeName(const AsciiString& name);
    // The type's component definition from the running manager and whether the type is a screen.
    bool LoadTypeTemplate();

    // Loads a whole tree from a fresh reader into this definition, which becomes the root. False
    // when nothing was read (header refused, no component list) or a packet failed.
    bool LoadFromSerializedData(Lattice::Serialization::SerializedScreenFileReader& reader);
    // One component packet. False when the packet could not be read (the stream cannot be framed
    // past it) or names a template the file does not list; the definition is then left as it was.
    bool Deserialize_Internal(Lattice::Serialization::SerializedScreenFileReader& reader, int& parentIndex);

    // The XML form; the element must be named exactly "component", "screen" or "editorPrefab".
    bool LoadFromXml(const TiXmlElement* element, bool isTemplateChild);

    // Tree.
    ComponentInstantiationDefinition* GetParent() const { return m_parent; }
    ComponentInstantiationDefinition* GetFirstChild() const { return m_firstChild; }
    ComponentInstantiationDefinition* GetLastChild() const { return m_lastChild; }
    ComponentInstantiationDefinition* GetNextSibling() const { return m_nextSibling; }
    ComponentInstantiationDefinition* GetPreviousSibling() const { return m_previousSibling; }
    unsigned int GetChildCount() const;
    void AttachChildToEnd(ComponentInstantiationDefinition* child);
    void AttachChildToBeginning(ComponentInstantiationDefinition* child);
    // Links `child` just before `before`, one of this definition's children; last when `before` is
    // null or not a child here.
    void InsertChildBefore(ComponentInstantiationDefinition* child, ComponentInstantiationDefinition* before);
    void DetachFromParent();
    // Whether `other` is this definition or lies in its subtree.
    bool Contains(const ComponentInstantiationDefinition* other) const;

    // Lookups.
    int GetPropertyType(const AsciiString& name) const;
    const Lattice::LoadedPropertyGeneric* TryGetProperty(const AsciiString& name) const;
    Lattice::LoadedPropertyGeneric* TryGetProperty(const AsciiString& name);
    // Records a value for one SKU among the loaded properties, so that a saved screen keeps it. A
    // property of that name but another type is left alone; a missing one is made when asked.
    template <typename T>
    bool SetLoadedValueAtSku(const AsciiString& name, const SkuDefinition* sku, const T& value,
                             bool addWhenMissing)
    {
        Lattice::LoadedPropertyGeneric* property = TryGetProperty(name);
        if (property == nullptr && addWhenMissing)
        {
            property = new Lattice::LoadedProperty<T>(Lattice::LoadedPropertyGeneric::Name(name));
            m_properties.SetProperty(property);
        }
        if (property == nullptr || property->GetType() != UIPropertyType::GetPropertyTypeId<T>())
            return false;
        static_cast<Lattice::LoadedProperty<T>*>(property)->SetValueAtSku(sku, value);
        return true;
    }
    const Lattice::ComponentStateLoadedData* GetState(const AsciiString& name) const;
    const int* GetWorkspaceSize() const { return m_workspaceSize; }
    // The style definition through the style resolver (null without one or without a style).
    const ComponentInstantiationDefinition* GetStyle() const;
    bool FindSkuAnimationMap(const AsciiString& name, const SkuAnimationMap** out) const;
    bool FindAnimation(const AsciiString& name, const AsciiString& skuName, ComponentInstantiationAnimation** out);
    bool TryGetAnimation(const AsciiString& name, ComponentInstantiationAnimation** out);
    bool TryGetAnimation(const AsciiString& name, ComponentInstantiationAnimation** out, const SkuDefinition* sku);
    ComponentInstantiationAnimation* AddAnimation(const AsciiString& name, const AsciiString& skuName);

    void SetUnsaved();
    void SetSaved();
    bool IsSaved() const { return m_saved == 1; }

    ComponentInstantiationDefinition* CloneNode() const;
    void CloneNode(ComponentInstantiationDefinition& target) const;
    ComponentInstantiationDefinition* CloneTree() const;

    // Where style names turn into definitions: the style cache, installed by the library that
    // owns it. Without one no style resolves.
    using StyleResolver = const ComponentInstantiationDefinition* (*)(const AsciiString& styleName);
    static void SetStyleResolver(StyleResolver resolver);
    // Told of every change of a screen definition's saved state.
    using SavedStateListener = void (*)(ComponentInstantiationDefinition* screen);
    static void SetSavedStateListener(SavedStateListener listener);

    // The XML readers of single elements, for the element's own definition or a state.
    bool ParseNode(const TiXmlElement* element);
    bool ParseProperty(Lattice::LoadedPropertyMap& map, const TiXmlElement* element);
    bool ParseStates(const TiXmlElement* element);
    bool ParseState(const TiXmlElement* element);
    bool ParseAnimation(const TiXmlElement* element);
    bool ParseSkuAnims(const TiXmlElement* element);
    bool ParseEvent(const TiXmlElement* element);
    void ParseWorkspaceNode(const TiXmlElement* element);
    void ParseDataSourceBindings(const TiXmlElement* element);

    TypeName m_typeName;
    Id m_id;
    DefaultName m_style;
    Lattice::LoadedPropertyMap m_properties;
    SmartPtr<Lattice::DataSourceComponentBinding> m_dataSourceBinding;
    AnimationMap m_animations;
    EventMap m_events;
    StateMap m_states;
    int m_isTemplateChild = 0;
    int m_isScreen = 0;
    DefaultName m_version;
    int m_isIncludedInSave = 1;
    int m_contentIncludedInSave = 1;
    ComponentDefinition* m_componentDefinition = nullptr;
    int m_saved = 1;
    int m_workspaceSize[2] = {-1, -1};

private:
    enum PacketResult
    {
        PacketRead,
        // Read through, but naming no template the file lists: the next packet is still framed.
        PacketRefused,
        // Not read: nothing after it can be framed.
        PacketUnframed,
    };
    PacketResult DeserializePacket(Lattice::Serialization::SerializedScreenFileReader& reader, int& parentIndex);
    template <typename T>
    bool ParsePropertyOfType(Lattice::LoadedPropertyMap& map, const AsciiString& name, const TiXmlElement* element);
    ComponentInstantiationDefinition* NearestScreen();
    // Unlinks every child (and hands it to `out`) without destroying it.
    void TakeChildren(std::vector<ComponentInstantiationDefinition*>& out);

    ComponentInstantiationDefinition* m_parent = nullptr;
    ComponentInstantiationDefinition* m_previousSibling = nullptr;
    ComponentInstantiationDefinition* m_nextSibling = nullptr;
    ComponentInstantiationDefinition* m_firstChild = nullptr;
    ComponentInstantiationDefinition* m_lastChild = nullptr;
};
} // namespace Plinth
