/*
 * Turns a type id known only at run time into a typed property entry. Each public function starts
 * with a null result and passes its source to DispatchByType, which picks the value type and runs
 * a small step struct for it. The step writes the new entry into the caller's pointer, so an id
 * without a case leaves the result null.
 */
#include "engine/ui/core/property_map_entry_generator.h"

namespace Plinth
{
namespace Lattice
{
namespace
{
using Specific = UIPropertyMapEntryGeneratorTypeSpecific;

// Calls the step for the value type of the id; false for an id that names none.
template <template <typename> class Step, typename... Args>
bool DispatchByType(int type, Args&&... args)
{
    // The arguments are passed on as lvalues, so the step's reference parameter binds to the
    // caller's own entry pointer. A new value type needs a case here, or entries of that type are
    // never created.
    switch (type)
    {
    case UIPropertyType::UIPT_bool: Step<bool>::Run(args...); return true;
    case UIPropertyType::UIPT_string: Step<AsciiString>::Run(args...); return true;
    case UIPropertyType::UIPT_vector3: Step<_Vector3<float>>::Run(args...); return true;
    case UIPropertyType::UIPT_vector2: Step<_Vector2<float>>::Run(args...); return true;
    case UIPropertyType::UIPT_float: Step<float>::Run(args...); return true;
    case UIPropertyType::UIPT_rotation: Step<ComponentRotation>::Run(args...); return true;
    case UIPropertyType::UIPT_int: Step<int>::Run(args...); return true;
    case UIPropertyType::UIPT_colour: Step<Colour>::Run(args...); return true;
    case UIPropertyType::UIPT_Vector4: Step<_Vector4<float>>::Run(args...); return true;
    case UIPropertyType::UIPT_uint: Step<unsigned int>::Run(args...); return true;
    default: return false;
    }
}

template <typename T>
struct FromLoaded
{
    static void Run(const LoadedPropertyGeneric& property, UIPropertyMapEntryGeneric*& out)
    {
        Specific::CastAndPerformCreateFromLoadedData<T>(property, out);
    }
};

template <typename T>
struct FromDefinition
{
    static void Run(const PropertyDefinitionGeneric& definition, UIPropertyMapEntryGeneric*& out)
    {
        Specific::CastAndPerformCreateFromPropertyDefinition<T>(definition, out);
    }
};

// Text carries no type of its own, so this step has no type check to make, unlike the two above.
template <typename T>
struct FromText
{
    static void Run(const AsciiString& name, const AsciiString& text, UIPropertyMapEntryGeneric*& out)
    {
        out = Specific::CreateNewProperty<T>(name, Deserialize<T>(text._GetPtr()));
    }
};
} // namespace

UIPropertyMapEntryGeneric* UIPropertyMapEntryGenerator::CreateFromLoadedData(const LoadedPropertyGeneric& property)
{
    UIPropertyMapEntryGeneric* entry = nullptr;
    // The returned bool is not needed, because a null entry already tells of an unknown id. Null
    // also results when the step finds no value.
    DispatchByType<FromLoaded>(property.GetType(), property, entry);
    return entry;
}

UIPropertyMapEntryGeneric*
UIPropertyMapEntryGenerator::CreateFromPropertyDefinition(const PropertyDefinitionGeneric& definition)
{
    UIPropertyMapEntryGeneric* entry = nullptr;
    DispatchByType<FromDefinition>(definition.GetType(), definition, entry);
    return entry;
}

UIPropertyMapEntryGeneric* UIPropertyMapEntryGenerator::CreateFromSerialized(int type, const AsciiString& name,
                                                                            const AsciiString& text)
{
    UIPropertyMapEntryGeneric* entry = nullptr;
    // With UIPT_int and the text 5, the int step parses the text and makes an int entry whose
    // value and backup are both 5.
    DispatchByType<FromText>(type, name, text, entry);
    return entry;
}
} // namespace Lattice
} // namespace Plinth
