/*
 * Holds what the file of one component type declares and answers lookups along the chain of base
 * definitions. LoadFromXML builds the path and hands the definition to the installed reader, which
 * fills it through the Add and Set methods; SetBaseDefinition links the chain that lookups walk
 * later. The reader and the deleter for child definitions are shared by all definitions, so each
 * has to be installed before the first load or destruction that needs it.
 */
#include "engine/ui/core/component_definition.h"

#include "engine/ui/core/user_interface_manager.h"

#include <atomic>

namespace Plinth
{
namespace
{
std::atomic<ComponentDefinition::XmlReader> s_reader{nullptr};

template <typename T>
struct SetDefaultFromText
{
    static bool Run(ComponentDefinition& definition, const AsciiString& name, const AsciiString& text)
    {
        return definition.SetDefaultPropertyValue<T>(name, Deserialize<T>(text._GetPtr()));
    }
};
} // namespace

namespace
{
std::atomic<ComponentDefinition::InstantiationDeleter> s_instantiationDeleter{nullptr};
}

ComponentDefinition::~ComponentDefinition()
{
    // The base is left alone: it is only pointed at, and other types may extend it too.
    for (PropertyDefinitionGeneric* definition : m_properties)
        delete definition;
    // Read once into a local, so both loops use the same deleter even if another one is installed
    // meanwhile.
    const InstantiationDeleter deleter = s_instantiationDeleter.load(std::memory_order_acquire);
    if (deleter == nullptr)
        return;
    for (ComponentInstantiationDefinition* child : m_childTemplates)
        deleter(child);
    for (ComponentInstantiationDefinition* prefab : m_editorPrefabs)
        deleter(prefab);
}

void ComponentDefinition::SetInstantiationDeleter(InstantiationDeleter deleter)
{
    s_instantiationDeleter.store(deleter, std::memory_order_release);
}

void ComponentDefinition::SetXmlReader(XmlReader reader)
{
    s_reader.store(reader, std::memory_order_release);
}

ComponentDefinition::XmlReader ComponentDefinition::GetXmlReader()
{
    return s_reader.load(std::memory_order_acquire);
}

bool ComponentDefinition::IsPlainTypeName(const AsciiString& name)
{
    const unsigned int length = name.GetLength();
    if (length == 0)
        return false;
    const char* text = name._GetPtr();
    // Refuses "." and ".." only as whole names: ".a" also has length 2, but its second character
    // lets it go on to the check below.
    if (text[0] == '.' && (length == 1 || (length == 2 && text[1] == '.')))
        return false;
    for (unsigned int i = 0; i < length; ++i)
    {
        // Where char is signed, a byte such as 0xC3 would be negative without the cast, fall below
        // 0x20 and be refused.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':')
            return false;
    }
    return true;
}

AsciiString ComponentDefinition::GetXmlPath() const
{
    const UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (manager == nullptr || !IsPlainTypeName(m_name.GetValue()))
        return AsciiString();
    // No separator is added, so the folder must end with its own. The folder "UI/Parts/" and the
    // name "MyButton" give "ui/parts/mybutton.xml".
    AsciiString path = manager->GetComponentDirectory();
    path.Append(m_name.GetValue());
    path.Append(".xml");
    return path.ToLowercase();
}

void ComponentDefinition::LoadFromXML()
{
    if (m_loading)
        return;
    // Stays set for the whole read: SetBaseDefinition refuses a base by this flag, and a nested
    // load of the same definition returns at once.
    m_loading = true;
    const AsciiString path = GetXmlPath();
    const XmlReader reader = GetXmlReader();
    if (!path.IsEmpty() && reader != nullptr)
        reader(*this, path);
    m_loading = false;
    m_loaded = true;
}

PropertyDefinitionGeneric* ComponentDefinition::FindPropertyDefinition(const AsciiString& name,
                                                                       ComponentDefinition** owner)
{
    const PropertyName interned(name);
    for (ComponentDefinition* d = this; d; d = d->m_base)
    {
        // Tests before it decrements: three definitions are visited as 2, 1, 0, and an empty list
        // ends at once without using the wrapped index.
        for (size_t i = d->m_properties.size(); i-- > 0;)
        {
            if (d->m_properties[i]->GetInternedName().EqualsI(interned))
            {
                if (owner)
                    *owner = d;
                return d->m_properties[i];
            }
        }
    }
    return nullptr;
}

const PropertyDefinitionGeneric* ComponentDefinition::FindPropertyDefinition(const AsciiString& name,
                                                                             const ComponentDefinition** owner) const
{
    // The search is shared with the non-const overload, which changes nothing in the definition.
    // The caller's owner is written only on a match.
    ComponentDefinition* found = nullptr;
    const PropertyDefinitionGeneric* definition =
        const_cast<ComponentDefinition*>(this)->FindPropertyDefinition(name, &found);
    if (definition && owner)
        *owner = found;
    return definition;
}

int ComponentDefinition::GetPropertyType(const AsciiString& name) const
{
    const PropertyDefinitionGeneric* definition = FindPropertyDefinition(name);
    return definition ? definition->GetType() : UIPropertyType::UIPT_Invalid;
}

bool ComponentDefinition::SetDefaultPropertyValueFromString(const AsciiString& name, const AsciiString& text)
{
    // The declared type picks T, so the typed search behind each call finds the same definition
    // again. For a float property the text "1.5" is read as a float; an unknown name ends in the
    // default case.
    switch (GetPropertyType(name))
    {
    case UIPropertyType::UIPT_bool: return SetDefaultFromText<bool>::Run(*this, name, text);
    case UIPropertyType::UIPT_string: return SetDefaultFromText<AsciiString>::Run(*this, name, text);
    case UIPropertyType::UIPT_vector3: return SetDefaultFromText<_Vector3<float>>::Run(*this, name, text);
    case UIPropertyType::UIPT_vector2: return SetDefaultFromText<_Vector2<float>>::Run(*this, name, text);
    case UIPropertyType::UIPT_float: return SetDefaultFromText<float>::Run(*this, name, text);
    case UIPropertyType::UIPT_rotation: return SetDefaultFromText<ComponentRotation>::Run(*this, name, text);
    case UIPropertyType::UIPT_int: return SetDefaultFromText<int>::Run(*this, name, text);
    case UIPropertyType::UIPT_colour: return SetDefaultFromText<Colour>::Run(*this, name, text);
    case UIPropertyType::UIPT_Vector4: return SetDefaultFromText<_Vector4<float>>::Run(*this, name, text);
    case UIPropertyType::UIPT_uint: return SetDefaultFromText<unsigned int>::Run(*this, name, text);
    default: return false;
    }
}

void ComponentDefinition::GetAllPropertyAliasLinks(std::vector<const PropertyAliasLink*>& out) const
{
    // Appends to what the caller already has in the list. The pointers aim into the definitions'
    // own vectors, so adding a link to one of them later can leave them dangling.
    for (const ComponentDefinition* d = this; d; d = d->m_base)
    {
        for (const PropertyAliasLink& link : d->m_aliasLinks)
            out.push_back(&link);
    }
}

bool ComponentDefinition::SetBaseDefinition(ComponentDefinition* base)
{
    if (base == nullptr)
    {
        m_base = nullptr;
        return true;
    }
    // A base still loading is one this load passed through on its way here: the files name each
    // other in a ring.
    if (base->m_loading || !base->m_loaded)
        return false;
    // Starting at the base itself also catches a definition named as its own base. If A extends B
    // and B asks to extend A, the walk meets A, then B, and refuses. The loops along m_base rely
    // on this to end.
    for (const ComponentDefinition* d = base; d; d = d->m_base)
    {
        if (d == this)
            return false;
    }
    m_base = base;
    return true;
}

void ComponentDefinition::AddPropertyDefinition(PropertyDefinitionGeneric* definition)
{
    // A repeated name is kept beside the earlier one and wins, because lookups start at the back.
    if (definition)
        m_properties.push_back(definition);
}
} // namespace Plinth
