// The XML form of instantiation definitions: style files, style sets, a type's child templates and
// editor prefabs, and the screen compiler's source.
#include "engine/ui/definitions/component_instantiation_definition.h"

#include "engine/ui/core/component_definition.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/user_interface_manager.h"

#include <tinyxml.h>

#include <cstring>
#include <type_traits>

namespace Plinth
{
namespace
{
// The dispatch of child elements ignores case: two characters match when they are equal or differ
// by 32.
bool NameMatches(const char* a, const char* b)
{
    // A null name matches nothing, not even another null.
    if (a == nullptr || b == nullptr)
        return false;
    for (; *a && *b; ++a, ++b)
    {
        // The casts keep bytes above 127 from turning negative. 'P' (80) and 'p' (112) differ by
        // -32 and match; 'a' and 'c' differ by -2 and end the comparison.
        const int difference = static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
        if (difference != 0 && difference != 32 && difference != -32)
            return false;
    }
    // Both strings must end together, so "state" does not match "states".
    return *a == 0 && *b == 0;
}

bool Is(const TiXmlElement* element, const char* name) { return NameMatches(element->Value(), name); }

// Case counts here, unlike in Is: "Command" is not "command". ParseNode checks node names this
// way, and ParseEvent its command and parameter elements.
bool IsExactly(const TiXmlElement* element, const char* name)
{
    return element->Value() != nullptr && strcmp(element->Value(), name) == 0;
}

// An empty attribute counts as absent.
const char* AttributeOf(const TiXmlElement* element, const char* name)
{
    // Code that must tell an empty value from a missing one, such as the reading of "value" in
    // ParsePropertyOfType, calls Attribute directly instead.
    const char* value = element->Attribute(name);
    return value != nullptr && value[0] != 0 ? value : nullptr;
}

// With no current manager no SKU exists, so per-SKU values and animations are passed over instead
// of failing the document.
bool SkuExists(const char* name)
{
    const UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    return manager && manager->SkuExists(AsciiString(name));
}

const SkuDefinition* SkuNamed(const char* name)
{
    const UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    return manager ? manager->TryGetSkuDefinition(AsciiString(name)) : nullptr;
}

// The result is a reference, so both branches must return something that outlives the call: the
// SKU's own name or the shared empty string.
const AsciiString& PrimarySkuName()
{
    const SkuDefinition* primary = Lattice::GetPrimarySku();
    return primary ? primary->GetName() : AsciiString::EmptyString;
}

// A location coordinate: truncated toward zero and held to int (NaN gives 0).
int ToInt(float value)
{
    // NaN is the one value unequal to itself. It has to be caught first, since both range tests
    // below are false for it and the cast would then be undefined.
    if (!(value == value))
        return 0;
    // 2147483520 is the largest float below 2 to the power 31; the next float up is already
    // outside int, and casting it would be undefined.
    if (value >= 2147483520.0f)
        return 2147483647;
    // The lowest int is written as a subtraction because 2147483648 on its own is not an int
    // literal.
    if (value <= -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<int>(value);
}

// Compares a parsed value with one entry of a property's drop-down list. The branches are chosen
// at compile time, so members such as x or EqualsI are compiled only for the types that have them.
// Strings match without regard to case; floats and vector parts must be exactly equal.
template <typename T>
bool DropDownMatches(const T& a, const T& b)
{
    if constexpr (std::is_same_v<T, AsciiString>)
        return a.EqualsI(b);
    else if constexpr (std::is_same_v<T, Colour>)
        return a.PlatformColour() == b.PlatformColour();
    else if constexpr (std::is_same_v<T, _Vector2<float>>)
        return a.x == b.x && a.y == b.y;
    else if constexpr (std::is_same_v<T, _Vector3<float>> || std::is_same_v<T, ComponentRotation>)
        return a.x == b.x && a.y == b.y && a.z == b.z;
    else if constexpr (std::is_same_v<T, _Vector4<float>>)
        return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
    else
        return a == b;
}
} // namespace

namespace
{
// Definitions nested deeper than any screen needs fail, so a document cannot exhaust the stack.
constexpr int c_maxXmlDepth = 256;
// Counts the LoadFromXml calls now open on this thread, so loads on different threads do not use
// up each other's depth.
thread_local int t_xmlDepth = 0;

struct DepthGuard
{
    // Counting in a constructor and destructor keeps the depth right on every way out of
    // LoadFromXml, the early failures included.
    DepthGuard() { ++t_xmlDepth; }
    ~DepthGuard() { --t_xmlDepth; }
};
} // namespace

// Fills this definition from its element and builds the subtree below by calling itself for nested
// components. Child elements are taken in document order, and names that no branch knows are
// ignored.
bool ComponentInstantiationDefinition::LoadFromXml(const TiXmlElement* element, bool isTemplateChild)
{
    const DepthGuard depth;
    // The guard has already counted this call, so 256 nested definitions load and the 257th fails.
    // ParseNode comes before the children so that the type is named before a property is read.
    if (t_xmlDepth > c_maxXmlDepth || !ParseNode(element))
        return false;
    m_isTemplateChild = isTemplateChild ? 1 : 0;
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        bool ok = true;
        if (Is(child, "component") || Is(child, "screen"))
        {
            ComponentInstantiationDefinition* definition = New();
            // The child joins the tree before it is loaded, so siblings keep document order, and a
            // child that fails to load is still attached to this definition.
            AttachChildToEnd(definition);
            ok = definition->LoadFromXml(child, isTemplateChild);
        }
        else if (Is(child, "property"))
            ok = ParseProperty(m_properties, child);
        else if (Is(child, "states"))
            ok = ParseStates(child);
        else if (Is(child, "animation"))
            ok = ParseAnimation(child);
        else if (Is(child, "skuAnims"))
            ok = ParseSkuAnims(child);
        else if (Is(child, "event"))
            ok = ParseEvent(child);
        else if (Is(child, "workspace"))
            ParseWorkspaceNode(child);
        else if (Is(child, "DataSourceBindings"))
            ParseDataSourceBindings(child);
        // One bad child fails the whole load, as the false passes up through each enclosing call.
        // Whatever was read before it stays in the definition.
        if (!ok)
            return false;
    }
    return true;
}

// Reads the element's own attributes. An absent or empty Id or style leaves the member as it was.
bool ComponentInstantiationDefinition::ParseNode(const TiXmlElement* element)
{
    if (element == nullptr || element->Type() != TiXmlNode::TINYXML_ELEMENT)
        return false;
    // The dispatch in LoadFromXml ignores case but this test does not, so a nested element spelled
    // "Component" gets this far and then fails the load.
    if (!IsExactly(element, "component") && !IsExactly(element, "screen") && !IsExactly(element, "editorPrefab"))
        return false;
    // A type is required except for screens, which fall back to the ComponentScreen type. A screen
    // is known either by the flag set before loading or by its element name.
    if (const char* type = AttributeOf(element, "type"))
        SetTypeName(AsciiString(type));
    else if (m_isScreen || Is(element, "screen"))
        SetTypeName(ComponentScreen::TypeInfo.GetName().GetValue());
    else
        return false;
    if (m_isScreen)
    {
        // A missing version is stored as an empty string, which replaces any version held before.
        const char* version = element->Attribute("version");
        m_version = version ? version : "";
    }
    m_saved = 1;
    if (const char* id = AttributeOf(element, "Id"))
        m_id = id;
    if (const char* style = AttributeOf(element, "style"))
        m_style = style;
    return true;
}

// Reads one property into the given map, which is the definition's own or that of a state. The
// result is false only when the document should be rejected.
bool ComponentInstantiationDefinition::ParseProperty(Lattice::LoadedPropertyMap& map, const TiXmlElement* element)
{
    const char* name = AttributeOf(element, "name");
    if (name == nullptr)
        return false;
    const AsciiString propertyName(name);
    // The id lives in m_id and not in the map. Properties are read after the attributes, so this
    // value replaces one given by the Id attribute, and an empty value clears it.
    if (NameMatches(name, "id"))
    {
        if (const char* value = element->Attribute("value"))
            m_id = value;
        return true;
    }
    // The property's type picks the template instance, and with it the Deserialize that reads the
    // text.
    switch (GetPropertyType(propertyName))
    {
    case UIPropertyType::UIPT_bool:
        return ParsePropertyOfType<bool>(map, propertyName, element);
    case UIPropertyType::UIPT_string:
        return ParsePropertyOfType<AsciiString>(map, propertyName, element);
    case UIPropertyType::UIPT_vector3:
        return ParsePropertyOfType<_Vector3<float>>(map, propertyName, element);
    case UIPropertyType::UIPT_vector2:
        return ParsePropertyOfType<_Vector2<float>>(map, propertyName, element);
    case UIPropertyType::UIPT_float:
        return ParsePropertyOfType<float>(map, propertyName, element);
    case UIPropertyType::UIPT_rotation:
        return ParsePropertyOfType<ComponentRotation>(map, propertyName, element);
    case UIPropertyType::UIPT_int:
        return ParsePropertyOfType<int>(map, propertyName, element);
    case UIPropertyType::UIPT_colour:
        return ParsePropertyOfType<Colour>(map, propertyName, element);
    case UIPropertyType::UIPT_Vector4:
        return ParsePropertyOfType<_Vector4<float>>(map, propertyName, element);
    case UIPropertyType::UIPT_uint:
        return ParsePropertyOfType<unsigned int>(map, propertyName, element);
    default:
        break;
    }
    // An undeclared property is skipped; one declared with the invalid type cannot be read.
    if (m_componentDefinition == nullptr)
        return true;
    return m_componentDefinition->FindPropertyDefinition(propertyName) == nullptr;
}

// Collects the values of one property for the SKUs it names, then stores them in the map together.
// The element's own value belongs to the primary SKU; child elements give values for named SKUs.
template <typename T>
bool ComponentInstantiationDefinition::ParsePropertyOfType(Lattice::LoadedPropertyMap& map, const AsciiString& name,
                                                           const TiXmlElement* element)
{
    Lattice::LoadedProperty<T> property{Lattice::LoadedPropertyGeneric::Name(name)};
    bool stored = false;
    if (const char* value = element->Attribute("value"))
    {
        property.SetValueAtSku(Lattice::GetPrimarySku(), Deserialize<T>(value));
        // Without a primary SKU the value has no place to go, so it does not count as stored.
        stored = Lattice::GetPrimarySku() != nullptr;
    }
    const PropertyDefinition<T>* definition =
        m_componentDefinition ? m_componentDefinition->FindPropertyDefinition<T>(name) : nullptr;
    bool result = true;
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        const char* value = child->Attribute("value");
        const char* sku = AttributeOf(child, "sku");
        // A child lacking a value or a SKU name makes the result false and ends the loop, but
        // values already collected are still stored below. An empty value is allowed here; an
        // empty SKU name is not.
        if (value == nullptr || sku == nullptr)
        {
            result = false;
            break;
        }
        // Values starting with '~' and SKUs this project does not have are passed over without
        // failing the property.
        if (value[0] == '~' || !SkuExists(sku))
            continue;
        T parsed = Deserialize<T>(value);
        // A value for a drop-down property is replaced by the list entry it matches, or by the
        // first entry if none does. With the list Left, Right, the text "right" becomes "Right"
        // and "Up" becomes "Left".
        if (definition && !definition->GetDropDownValues().empty())
        {
            const std::vector<T>& values = definition->GetDropDownValues();
            size_t chosen = 0;
            for (size_t i = 0; i < values.size(); ++i)
            {
                if (DropDownMatches<T>(parsed, values[i]))
                {
                    chosen = i;
                    break;
                }
            }
            parsed = values[chosen];
        }
        property.SetValueAtSku(SkuNamed(sku), parsed);
        stored = true;
    }
    // When nothing was stored, the map is left alone and an entry already there keeps its values.
    if (stored && !property.HasNoSkuValues())
        map.SetProperty(property);
    return result;
}

bool ComponentInstantiationDefinition::ParseStates(const TiXmlElement* element)
{
    bool result = true;
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        if (!Is(child, "state"))
            continue;
        result = ParseState(child);
        // The first state that fails ends the reading; the states before it remain in m_states.
        if (!result)
            break;
    }
    return result;
}

bool ComponentInstantiationDefinition::ParseState(const TiXmlElement* element)
{
    const char* name = AttributeOf(element, "name");
    if (name == nullptr)
        return false;
    const DefaultName key(name);
    // A second state of the same name is an error, whereas a repeated animation or event replaces
    // the earlier one.
    if (m_states.Find(key) != m_states.end())
        return false;
    Lattice::ComponentStateLoadedData& state = m_states[key];
    state.name = key;
    if (const char* location = AttributeOf(element, "location"))
    {
        const _Vector2<float> parsed = Deserialize<_Vector2<float>>(location);
        // Fractions are dropped, not rounded: 12.9 becomes 12 and -3.7 becomes -3.
        state.location[0] = ToInt(parsed.x);
        state.location[1] = ToInt(parsed.y);
    }
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        if (Is(child, "property") && !ParseProperty(state.properties, child))
            return false;
    }
    return true;
}

bool ComponentInstantiationDefinition::ParseAnimation(const TiXmlElement* element)
{
    const char* name = AttributeOf(element, "name");
    if (name == nullptr)
        return false;
    const AnimationName key(name);
    SkuAnimationMap& skus = m_animations[key];
    // Both animation forms share m_animations, so the last element with a given name wins and
    // nothing of the earlier one is left, for any SKU.
    skus.clear();
    const DefaultName sku(PrimarySkuName());
    ComponentInstantiationAnimation& animation = skus[sku];
    animation = ComponentInstantiationAnimation(m_componentDefinition);
    // The name and SKU are set after the assignment above, which would overwrite them.
    animation.name = key;
    animation.sku = sku;
    animation.LoadFromXml(*element);
    return true;
}

bool ComponentInstantiationDefinition::ParseSkuAnims(const TiXmlElement* element)
{
    const char* name = AttributeOf(element, "name");
    if (name == nullptr)
        return false;
    const AnimationName key(name);
    SkuAnimationMap& skus = m_animations[key];
    skus.clear();
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        if (!Is(child, "sku"))
            continue;
        const char* skuName = child->Attribute("name");
        // Entries without a name, for an unknown SKU or carrying a reference attribute add
        // nothing. If all are skipped, the animation name stays in m_animations with an empty map.
        if (skuName == nullptr || !SkuExists(skuName) || child->Attribute("reference") != nullptr)
            continue;
        const DefaultName sku(skuName);
        ComponentInstantiationAnimation& animation = skus[sku];
        animation = ComponentInstantiationAnimation(m_componentDefinition);
        animation.name = key;
        animation.sku = sku;
        animation.LoadFromXml(*child);
    }
    return true;
}

bool ComponentInstantiationDefinition::ParseEvent(const TiXmlElement* element)
{
    const char* name = AttributeOf(element, "name");
    if (name == nullptr)
        return false;
    std::vector<UIEventCommand>& commands = m_events[EventName(name)];
    // A repeated event starts afresh, so its commands replace the earlier ones instead of
    // following them.
    commands.clear();
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        if (!IsExactly(child, "command"))
            continue;
        UIEventCommand::Params params;
        for (const TiXmlElement* p = child->FirstChildElement(); p; p = p->NextSiblingElement())
        {
            if (!IsExactly(p, "parameter"))
                continue;
            const char* value = p->Attribute("value");
            // A parameter without a value is kept as an empty string, so the ones after it hold
            // their positions.
            params.emplace_back(value ? value : "");
        }
        const char* command = child->Attribute("name");
        commands.emplace_back(AsciiString(command ? command : ""), std::move(params));
    }
    return true;
}

void ComponentInstantiationDefinition::ParseWorkspaceNode(const TiXmlElement* element)
{
    // The -1 marks a side that was not given.
    int size[2] = {-1, -1};
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        const int slot = Is(child, "width") ? 0 : Is(child, "height") ? 1 : -1;
        const char* text = child->GetText();
        if (slot >= 0 && text != nullptr && text[0] != 0)
            size[slot] = Deserialize<int>(text);
    }
    // The size is taken only when both sides are positive: a width of 1280 with no height, or with
    // a height of 0, leaves the workspace size as it was.
    if (size[0] > 0 && size[1] > 0)
    {
        m_workspaceSize[0] = size[0];
        m_workspaceSize[1] = size[1];
    }
}

void ComponentInstantiationDefinition::ParseDataSourceBindings(const TiXmlElement* element)
{
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        if (!Is(child, "Property"))
            continue;
        const char* name = AttributeOf(child, "name");
        const char* path = AttributeOf(child, "path");
        if (name == nullptr || path == nullptr)
            continue;
        // The binding object is made on the first usable entry, so an element without one leaves
        // the pointer null. Later entries, even from a second element, add to the same object.
        if (m_dataSourceBinding.GetPtr() == nullptr)
            m_dataSourceBinding = SmartPtr<Lattice::DataSourceComponentBinding>(new Lattice::DataSourceComponentBinding());
        m_dataSourceBinding->SetBinding(AsciiString(name), Deserialize<Lattice::DataSourcePath>(path));
    }
}
} // namespace Plinth
