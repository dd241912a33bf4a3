/*
 * Turns component definition XML into the properties, aliases, child templates and editor prefabs
 * of a ComponentDefinition. Bytes from a file or from memory are parsed into a document, and
 * ParseXML links the base and then sends each child element to its own reader. Loading a base goes
 * through the current manager, which can lead back into LoadFromFile for another file. Install
 * registers the file reader and the instantiation deleter with ComponentDefinition. The drop-down
 * sources at the end fill string properties with font or easing names while a property is being
 * read.
 */
#include "engine/ui/definitions/component_definition_xml.h"

#include "engine/core/binary_xml.h"
#include "engine/core/file.h"
#include "engine/platform/platform_log.h"
#include "engine/ui/core/ui_animation_lerp_kind.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/component_instantiation_definition.h"

#include <tinyxml.h>

#include <strings.h>

namespace Plinth
{
namespace ComponentDefinitionXml
{
namespace
{
bool NameIs(const TiXmlElement* element, const char* name)
{
    return element->Value() != nullptr && strcasecmp(element->Value(), name) == 0;
}

// An empty attribute counts as absent.
const char* AttributeOf(const TiXmlElement* element, const char* name)
{
    const char* value = element->Attribute(name);
    return value != nullptr && value[0] != 0 ? value : nullptr;
}

// Builds one property of type T in a fixed order: attributes, then a named drop-down source, then
// the item children, then the fallback default. Each later step depends on what the earlier ones
// left in the value list and in HasDefault.
template <typename T>
void ParsePropertyDefinitionOfType(ComponentDefinition& owner, const char* name, const TiXmlElement* element)
{
    const char* defaultText = AttributeOf(element, "default");
    const char* category = AttributeOf(element, "category");
    const char* description = AttributeOf(element, "description");
    const char* dropDownSource = AttributeOf(element, "dropDownSource");
    const char* editorParam = AttributeOf(element, "editorParam");
    const char* friendlyName = AttributeOf(element, "friendlyName");
    const char* sortPriority = AttributeOf(element, "sortPriority");
    const char* minText = AttributeOf(element, "min");
    const char* maxText = AttributeOf(element, "max");
    const char* increment = AttributeOf(element, "increment");
    const char* background = AttributeOf(element, "backgroundColour");
    const char* editable = AttributeOf(element, "isEditable");

    PropertyDefinition<T>* definition = new PropertyDefinition<T>(AsciiString(name));
    if (defaultText)
        definition->SetDefaultValueFromString(AsciiString(defaultText));
    if (category)
        definition->m_category = category;
    if (description)
        definition->m_description = description;
    if (dropDownSource)
        definition->m_dropDownSource = dropDownSource;
    if (editorParam)
        definition->m_editorParam = editorParam;
    if (minText)
        definition->m_min = Deserialize<float>(minText);
    if (maxText)
        definition->m_max = Deserialize<float>(maxText);
    if (increment)
        definition->m_increment = Deserialize<float>(increment);
    if (background)
        definition->m_backgroundColour = Deserialize<Colour>(background);
    // The friendly name is stored on the owning definition under the interned property name, not
    // on the property itself.
    if (friendlyName)
        owner.SetFriendlyName(definition->GetInternedName(), AsciiString(friendlyName));
    if (sortPriority)
        definition->m_sortPriority = sortPriority;
    if (editable)
        definition->m_editable = Deserialize<bool>(editable);

    // Whether the default is one the drop-down offers; when not, the first offered value replaces it.
    bool matched = false;
    // The source must run before the items are read, because it assigns the whole value list and
    // would wipe out items already added. Two fonts and one item therefore give three values,
    // fonts first.
    if (dropDownSource && strcasecmp(dropDownSource, "fontnames") == 0)
    {
        Lattice::DropDownSources::DSFontNames::SetDropDownSource<T>(*definition);
        // A default present at this point counts as matched without being looked up in the list,
        // so the fallback below leaves it alone. For a T other than AsciiString the source does
        // nothing, and this only tells whether the attribute gave a default.
        matched = definition->HasDefault();
    }
    else if (dropDownSource && strcasecmp(dropDownSource, "UIAnimationLerp") == 0)
    {
        Lattice::DropDownSources::DSUIAnimationLerp::SetDropDownSource<T>(*definition);
        matched = definition->HasDefault();
    }

    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        if (NameIs(child, "item"))
        {
            const char* text = child->GetText();
            if (text == nullptr || text[0] == 0)
                continue;
            definition->GetDropDownValues().push_back(Deserialize<T>(text));
            // Texts are compared, not values, and case is ignored. Default "b" matches item "B"
            // and stays "b"; a float default "2.0" does not match item "2", so the first item
            // takes its place.
            if (definition->HasDefault() && defaultText && strcasecmp(text, defaultText) == 0)
                matched = true;
        }
        else if (NameIs(child, "alias"))
        {
            if (const char* target = AttributeOf(child, "target"))
                definition->m_aliases.push_back(PropertyAliasDefinition::FromTarget(AsciiString(target)));
        }
    }
    // Also gives a default to a property that had none: items "x" and "y" without a default
    // attribute yield "x". With no values to offer, the property keeps what it has.
    if (!matched && !definition->GetDropDownValues().empty())
    {
        definition->SetDefaultValue(definition->GetDropDownValues().front());
        definition->SetHasDefault(true);
    }
    // Added only after the default is settled, so the owner does not list a half-read property.
    owner.AddPropertyDefinition(definition);
}
} // namespace

void LoadFromFile(ComponentDefinition& definition, const AsciiString& path)
{
    if (path.IsEmpty() || !File::Exists(path._GetPtr(), 0))
        return;
    File file(path._GetPtr(), FileOpenMode::Read, 0);
    if (!file.Load())
        return;
    std::string error;
    // Only bytes that were read and then refused are logged; the two returns above are silent.
    if (!LoadFromMemory(definition, static_cast<const char*>(file.Data()), file.Size(), &error))
        PlatformLog((std::string("UI: the component definition ") + path._GetPtr() + " is refused: " + error)
                        .c_str());
}

bool LoadFromMemory(ComponentDefinition& definition, const char* data, std::size_t length, std::string* error)
{
    std::string refusal;
    TiXmlDocument document;
    // Null or empty input stops before the parser runs, which leaves the refusal text empty; that
    // is how the message "it is empty" gets chosen below.
    if (data == nullptr || length == 0 || !LoadFileFromMemory(document, data, length, refusal))
    {
        if (error != nullptr)
            *error = refusal.empty() ? "it is empty" : refusal;
        return false;
    }
    // The true that follows speaks for the XML alone: a document with another root element also
    // returns true, but adds nothing to the definition.
    ParseXML(definition, document.FirstChildElement());
    return true;
}

namespace
{
void DeleteInstantiation(ComponentInstantiationDefinition* definition)
{
    delete definition;
}

// A definition owns the child templates and prefabs read into it, but frees them through the hook
// this library registers, since the core cannot name their type. Whatever reads one registers it
// first, so a definition read without Install (a tool, a fuzzer) does not leak them.
void RegisterInstantiationDeleter()
{
    ComponentDefinition::SetInstantiationDeleter(&DeleteInstantiation);
}
} // namespace

// Both hooks are static on ComponentDefinition, so one call serves every manager, and calling
// again stores the same two functions.
void Install()
{
    ComponentDefinition::SetXmlReader(&LoadFromFile);
    RegisterInstantiationDeleter();
}

bool ValidateComponentDefinitionRoot(const char* name)
{
    return name != nullptr && strcasecmp(name, "componentDefinition") == 0;
}

bool ValidateNewPropertyDefinitionName(const char* name)
{
    return name != nullptr && name[0] != 0 && strcasecmp(name, "id") != 0;
}

void ParseXML(ComponentDefinition& definition, const TiXmlElement* root)
{
    if (root == nullptr || !ValidateComponentDefinitionRoot(root->Value()))
        return;
    // The base is linked before any child element is read, wherever the children stand in the
    // file.
    ParseBaseDefinition(definition, root);
    for (const TiXmlElement* child = root->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        if (NameIs(child, "propertyDefinition"))
            ParsePropertyDefinition(definition, child);
        else if (NameIs(child, "propertyAlias"))
            ParsePropertyAlias(definition, child);
        else if (NameIs(child, "component"))
            ParseChildTemplate(definition, child);
        else if (NameIs(child, "editorPrefabs"))
            ParseEditorPrefabs(definition, child);
    }
}

void ParseChildTemplate(ComponentDefinition& definition, const TiXmlElement* element)
{
    // Kept whatever its load gives: what was read before a failure still describes the child.
    RegisterInstantiationDeleter();
    ComponentInstantiationDefinition* child = ComponentInstantiationDefinition::New();
    // The definition takes the child before it is read, so there is no path on which a partly read
    // child has no owner.
    definition.AddChildTemplate(child);
    child->LoadFromXml(element, true);
}

void ParseEditorPrefabs(ComponentDefinition& definition, const TiXmlElement* element)
{
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        if (!NameIs(child, "component"))
            continue;
        // Registered only when a prefab is really found; repeating it for the next one changes
        // nothing.
        RegisterInstantiationDeleter();
        ComponentInstantiationDefinition* prefab = ComponentInstantiationDefinition::New();
        definition.AddEditorPrefab(prefab);
        prefab->LoadFromXml(child, false);
    }
}

void ParseBaseDefinition(ComponentDefinition& definition, const TiXmlElement* root)
{
    const char* base = AttributeOf(root, "baseDefinition");
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (base == nullptr || manager == nullptr)
        return;
    // This can recurse: the manager may read the base's file, which may name a base of its own.
    // The bases finish before the definition that named them goes on to its own properties, and a
    // long chain uses stack for each level.
    definition.SetBaseDefinition(manager->LoadComponentDefinitionXML(AsciiString(base)));
}

void ParsePropertyDefinition(ComponentDefinition& definition, const TiXmlElement* element)
{
    // Read without AttributeOf because the validator refuses null and empty names itself.
    const char* name = element->Attribute("name");
    if (!ValidateNewPropertyDefinitionName(name))
        return;
    const char* type = AttributeOf(element, "type");
    if (type == nullptr)
        return;
    // The type text picks T, and T decides how the default and the items are deserialised. A type
    // that matches no case adds no property, and the rest of the file is still read.
    switch (UIPropertyType_Parse(AsciiString(type)))
    {
    case UIPropertyType::UIPT_bool: ParsePropertyDefinitionOfType<bool>(definition, name, element); break;
    case UIPropertyType::UIPT_string: ParsePropertyDefinitionOfType<AsciiString>(definition, name, element); break;
    case UIPropertyType::UIPT_vector3: ParsePropertyDefinitionOfType<_Vector3<float>>(definition, name, element); break;
    case UIPropertyType::UIPT_vector2: ParsePropertyDefinitionOfType<_Vector2<float>>(definition, name, element); break;
    case UIPropertyType::UIPT_float: ParsePropertyDefinitionOfType<float>(definition, name, element); break;
    case UIPropertyType::UIPT_rotation:
        ParsePropertyDefinitionOfType<ComponentRotation>(definition, name, element);
        break;
    case UIPropertyType::UIPT_int: ParsePropertyDefinitionOfType<int>(definition, name, element); break;
    case UIPropertyType::UIPT_colour: ParsePropertyDefinitionOfType<Colour>(definition, name, element); break;
    case UIPropertyType::UIPT_Vector4: ParsePropertyDefinitionOfType<_Vector4<float>>(definition, name, element); break;
    case UIPropertyType::UIPT_uint: ParsePropertyDefinitionOfType<unsigned int>(definition, name, element); break;
    default: break;
    }
}

void ParsePropertyAlias(ComponentDefinition& definition, const TiXmlElement* element)
{
    const char* name = AttributeOf(element, "propertyName");
    const char* target = AttributeOf(element, "target");
    if (name == nullptr || target == nullptr)
        return;
    // Both attributes are required, since a link with only one end could not be resolved.
    // FromTarget splits the target into a component path and a property name.
    PropertyAliasLink link;
    link.propertyName = name;
    link.target = PropertyAliasDefinition::FromTarget(AsciiString(target));
    definition.AddPropertyAliasLink(link);
}
} // namespace ComponentDefinitionXml

namespace Lattice
{
namespace DropDownSources
{
template <>
void DSFontNames::SetDropDownSource<AsciiString>(PropertyDefinition<AsciiString>& definition)
{
    const UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (manager == nullptr)
        return;
    // Replaces the list instead of adding to it.
    definition.GetDropDownValues() = manager->GetAvailableFontNames();
    const AsciiString& defaultFont = manager->GetDefaultFontName();
    // The project's default font overrides a "default" attribute already applied. If the project
    // names none, the property's own default stays.
    if (!defaultFont.IsEmpty())
    {
        definition.SetDefaultValue(defaultFont);
        definition.SetHasDefault(true);
    }
}

// The easing names, "Linear" first; a property without a default of its own takes that one.
template <>
void DSUIAnimationLerp::SetDropDownSource<AsciiString>(PropertyDefinition<AsciiString>& definition)
{
    definition.GetDropDownValues() = UIAnimationLerp::GetSerializedLerpFunctions();
    const AsciiString first = UIAnimationLerp::Serialize(UIAnimationLerp::Linear);
    // Unlike the fonts, a default of its own wins here: "EaseInQuad" stays, while a property
    // without one gets "Linear".
    if (!definition.HasDefault() && !first.IsEmpty())
    {
        definition.SetDefaultValue(first);
        definition.SetHasDefault(true);
    }
}
} // namespace DropDownSources
} // namespace Lattice
} // namespace Plinth
