#pragma once

#include "engine/ui/core/property_alias_definition.h"
#include "engine/ui/core/property_definition.h"

#include <vector>

namespace Plinth
{
class ComponentInstantiationDefinition;
// The description of one component type read from its XML file: a base definition it extends,
// typed property definitions with their defaults and component-level alias links. The user-interface
// manager owns every definition and keeps it for its whole life; the file is read by the definitions
// library, which installs its reader here (SetXmlReader).
class ComponentDefinition
{
public:
    using Name = Lattice::Internal::IDString<Lattice::Internal::ComponentTypeNameTable>;
    using PropertyName = Lattice::Internal::IDString<Lattice::Internal::PropertyNameTable>;
    using FriendlyNames =
        Lattice::UIIDStringValueMapCaseInsensitive<AsciiString, Lattice::Internal::PropertyNameTable>;
    // Fills the definition from the file at the path; a missing or unreadable file leaves it empty.
    using XmlReader = void (*)(ComponentDefinition& definition, const AsciiString& path);

    ComponentDefinition() = default;
    ~ComponentDefinition();
    ComponentDefinition(const ComponentDefinition&) = delete;
    ComponentDefinition& operator=(const ComponentDefinition&) = delete;

    static void SetXmlReader(XmlReader reader);
    static XmlReader GetXmlReader();
    // Whether a type name may become part of a file name: not empty, not "." or "..", without
    // separators, drive or scheme colons or control characters.
    static bool IsPlainTypeName(const AsciiString& name);

    void SetName(const Name& name) { m_name = name; }
    const Name& GetName() const { return m_name; }
    bool IsLoaded() const { return m_loaded; }
    bool IsLoading() const { return m_loading; }

    // Reads the manager's component folder + name + ".xml", all lower case, once: the definition is
    // marked loaded whatever the outcome. A name that is not plain touches no file.
    void LoadFromXML();
    // The path LoadFromXML reads, empty when the name is not plain or no manager runs.
    AsciiString GetXmlPath() const;

    // Lookup along the base chain: own definitions from the last declared to the first, then the
    // base's the same way; names without regard to case; the first match wins.
    PropertyDefinitionGeneric* FindPropertyDefinition(const AsciiString& name,
                                                      ComponentDefinition** owner = nullptr);
    const PropertyDefinitionGeneric* FindPropertyDefinition(const AsciiString& name,
                                                            const ComponentDefinition** owner = nullptr) const;
    // Null when the first match is of another type (the search does not go on).
    template <typename T>
    PropertyDefinition<T>* FindPropertyDefinition(const AsciiString& name, ComponentDefinition** owner = nullptr)
    {
        PropertyDefinitionGeneric* found = FindPropertyDefinition(name, owner);
        if (found == nullptr || found->GetType() != UIPropertyType::GetPropertyTypeId<T>())
            return nullptr;
        return static_cast<PropertyDefinition<T>*>(found);
    }
    // In whichever definition of the chain declares the property, so a base's declaration changes
    // for every type that shares that base.
    template <typename T>
    bool SetDefaultPropertyValue(const AsciiString& name, const T& value)
    {
        PropertyDefinition<T>* definition = FindPropertyDefinition<T>(name);
        if (definition == nullptr)
            return false;
        definition->SetHasDefault(true);
        definition->SetDefaultValue(value);
        return true;
    }
    // The text read with the found definition's type.
    bool SetDefaultPropertyValueFromString(const AsciiString& name, const AsciiString& text);

    bool GetHasProperty(const AsciiString& name) const { return FindPropertyDefinition(name) != nullptr; }
    // 255 when no definition of the chain declares the name.
    int GetPropertyType(const AsciiString& name) const;

    // This definition's own list, in document order.
    unsigned int GetPropertyDefinitionCount() const { return static_cast<unsigned int>(m_properties.size()); }
    PropertyDefinitionGeneric* GetPropertyDefinition(unsigned int index)
    {
        return index < m_properties.size() ? m_properties[index] : nullptr;
    }
    const PropertyDefinitionGeneric* GetPropertyDefinition(unsigned int index) const
    {
        return index < m_properties.size() ? m_properties[index] : nullptr;
    }
    ComponentDefinition* GetParent() { return m_base; }
    const ComponentDefinition* GetParent() const { return m_base; }

    // This definition's links in document order, then its base's, and so on up the chain.
    void GetAllPropertyAliasLinks(std::vector<const PropertyAliasLink*>& out) const;
    const std::vector<PropertyAliasLink>& GetPropertyAliasLinks() const { return m_aliasLinks; }
    const FriendlyNames& GetFriendlyNames() const { return m_friendlyNames; }

    // Every property definition of the chain in lookup order; the end is {null, -1}.
    template <typename P, typename D>
    class PropertyGenericIterator
    {
    public:
        PropertyGenericIterator() = default;
        explicit PropertyGenericIterator(D* definition) : m_definition(definition) { Settle(definition); }
        P* operator*() const { return m_definition->m_properties[static_cast<size_t>(m_index)]; }
        PropertyGenericIterator& operator++()
        {
            if (m_definition == nullptr)
                return *this;
            if (m_index > 0)
                --m_index;
            else
                Settle(m_definition->m_base);
            return *this;
        }
        bool operator==(const PropertyGenericIterator& other) const
        {
            return m_definition == other.m_definition && m_index == other.m_index;
        }
        bool operator!=(const PropertyGenericIterator& other) const { return !(*this == other); }

    private:
        // The first definition from d up the chain that declares anything, at its last declaration.
        void Settle(D* d)
        {
            while (d && d->m_properties.empty())
                d = d->m_base;
            m_definition = d;
            m_index = d ? static_cast<int>(d->m_properties.size()) - 1 : -1;
        }

        D* m_definition = nullptr;
        int m_index = -1;
    };
    using PropertyIterator = PropertyGenericIterator<PropertyDefinitionGeneric, ComponentDefinition>;
    using ConstPropertyIterator = PropertyGenericIterator<const PropertyDefinitionGeneric, const ComponentDefinition>;
    PropertyIterator BeginProperties() { return PropertyIterator(this); }
    PropertyIterator EndProperties() { return PropertyIterator(); }
    ConstPropertyIterator BeginProperties() const { return ConstPropertyIterator(this); }
    ConstPropertyIterator EndProperties() const { return ConstPropertyIterator(); }

    // What the reader fills.
    // A base that is still loading, not loaded, or whose chain leads back here is refused (false):
    // the chain ends at this definition instead of looping.
    bool SetBaseDefinition(ComponentDefinition* base);
    // Takes ownership.
    void AddPropertyDefinition(PropertyDefinitionGeneric* definition);
    void AddPropertyAliasLink(const PropertyAliasLink& link) { m_aliasLinks.push_back(link); }
    void SetFriendlyName(const PropertyName& name, const AsciiString& text) { m_friendlyNames[name] = text; }

    // The children every component of the type receives and the editing tools' prefabs, in
    // document order. Owned; they are destroyed through the deleter the library that defines
    // them installs (without one they are left).
    using InstantiationDeleter = void (*)(ComponentInstantiationDefinition* definition);
    static void SetInstantiationDeleter(InstantiationDeleter deleter);
    void AddChildTemplate(ComponentInstantiationDefinition* child) { m_childTemplates.push_back(child); }
    void AddEditorPrefab(ComponentInstantiationDefinition* prefab) { m_editorPrefabs.push_back(prefab); }
    const std::vector<ComponentInstantiationDefinition*>& GetChildTemplates() const { return m_childTemplates; }
    const std::vector<ComponentInstantiationDefinition*>& GetEditorPrefabs() const { return m_editorPrefabs; }

private:
    Name m_name;
    std::vector<PropertyDefinitionGeneric*> m_properties;
    ComponentDefinition* m_base = nullptr;
    bool m_loaded = false;
    bool m_loading = false;
    std::vector<PropertyAliasLink> m_aliasLinks;
    FriendlyNames m_friendlyNames;
    std::vector<ComponentInstantiationDefinition*> m_childTemplates;
    std::vector<ComponentInstantiationDefinition*> m_editorPrefabs;
};
} // namespace Plinth
