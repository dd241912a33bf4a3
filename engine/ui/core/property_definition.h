#pragma once

#include "engine/ui/core/loaded_property.h"

#include <vector>

namespace Plinth
{
// What a component type declares of one property: its name, value type, default, the values an
// editor offers and metadata for editing tools. Component definitions own them.
class PropertyDefinitionGeneric
{
public:
    using Name = Lattice::Internal::IDString<Lattice::Internal::PropertyNameTable>;
    using Text = Lattice::Internal::IDString<Lattice::Internal::IDStringTableDefault>;

    PropertyDefinitionGeneric(const AsciiString& name, int type) : m_name(name), m_type(type) {}
    virtual ~PropertyDefinitionGeneric() = default;
    PropertyDefinitionGeneric(const PropertyDefinitionGeneric&) = delete;
    PropertyDefinitionGeneric& operator=(const PropertyDefinitionGeneric&) = delete;

    // A new, empty loaded property of the definition's name and type, owned by the caller.
    virtual Lattice::LoadedPropertyGeneric* CreateLoadedProperty() const = 0;
    virtual AsciiString GetDefaultValueAsString() const = 0;
    // Sets the has-default flag whatever the text holds.
    virtual void SetDefaultValueFromString(const AsciiString& text) = 0;

    const AsciiString& GetName() const { return m_name.GetValue(); }
    const Name& GetInternedName() const { return m_name; }
    int GetType() const { return m_type; }
    bool HasDefault() const { return m_hasDefault; }
    void SetHasDefault(bool value) { m_hasDefault = value; }

    // Carried for editing tools; nothing in the running system reads them.
    Text m_category;
    Text m_description;
    Text m_dropDownSource;
    std::vector<PropertyAliasDefinition> m_aliases;
    Text m_editorParam;
    Text m_sortPriority;
    float m_min = 0.0f;
    float m_max = 0.0f;
    float m_increment = 0.0f;
    Colour m_backgroundColour = Colour(0xFFFFFFFFu);
    bool m_editable = true;

private:
    Name m_name;
    int m_type;
    bool m_hasDefault = false;
};

template <typename T>
class PropertyDefinition : public PropertyDefinitionGeneric
{
public:
    explicit PropertyDefinition(const AsciiString& name)
        : PropertyDefinitionGeneric(name, UIPropertyType::GetPropertyTypeId<T>()),
          m_default(UIPropertyType_DefaultValue<T>())
    {
    }

    Lattice::LoadedPropertyGeneric* CreateLoadedProperty() const override
    {
        return new Lattice::LoadedProperty<T>(GetInternedName());
    }
    AsciiString GetDefaultValueAsString() const override { return Serialize(m_default); }
    void SetDefaultValueFromString(const AsciiString& text) override
    {
        m_default = Deserialize<T>(text._GetPtr());
        SetHasDefault(true);
    }

    // The value every component of the type starts with, given or not.
    const T& GetDefaultValue() const { return m_default; }
    void SetDefaultValue(const T& value) { m_default = value; }
    // The values an editor offers; the instantiation reader replaces a value outside them.
    std::vector<T>& GetDropDownValues() { return m_dropDownValues; }
    const std::vector<T>& GetDropDownValues() const { return m_dropDownValues; }

private:
    T m_default;
    std::vector<T> m_dropDownValues;
};
} // namespace Plinth
