/*
 * Builds a displayed string by filling a format with three parameters. The constructor registers a
 * text and a localise flag for each parameter, and TranslateString reads them anew on each call.
 * OnPropertyChanged passes a parameter change to the base class as a change of the text itself.
 */
#include "engine/ui/widgets/component_text_format.h"

#include "engine/core/string_format.h"
#include "engine/ui/core/entity_system.h"

namespace Plinth
{
UIComponentTypeInfo ComponentTextFormat::TypeInfo("ComponentTextFormat", GenerateCustomTypeId(), 1,
                                                  &ComponentTextFormat::GetContracts, &ComponentText::TypeInfo,
                                                  new GameCore::Entities::EntityBuilder<ComponentTextFormat>(
                                                      "ComponentTextFormat"));

void ComponentTextFormat::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    Component::GetContracts(sets);
}

ComponentTextFormat::ComponentTextFormat()
{
    UIPropertyMap& map = GetPropertyMap();
    const char* const texts[3] = {"param0text", "param1text", "param2text"};
    const char* const localise[3] = {"param0localiseText", "param1localiseText", "param2localiseText"};
    for (int i = 0; i < 3; ++i)
    {
        // The map hands back the entry through the last argument; OnPropertyChanged later
        // recognises a parameter by comparing these pointers, not names.
        map.SetProperty<AsciiString>(UIPropertyMap::Name(texts[i]), AsciiString(), &m_paramText[i]);
        map.SetProperty<bool>(UIPropertyMap::Name(localise[i]), false, &m_paramLocalise[i]);
    }
}

void ComponentTextFormat::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    ComponentText::OnPropertyChanged(entry);
    if (entry == nullptr || !IsLoaded())
        return;
    for (int i = 0; i < 3; ++i)
    {
        // A parameter is part of the text: its change re-texts as a change of "text" does.
        if (entry == m_paramText[i] || entry == m_paramLocalise[i])
        {
            ComponentText::OnPropertyChanged(GetTextEntry());
            return;
        }
    }
}

// The localise argument governs the format alone, as each parameter has its own flag. With the
// format "{0} of {1}" and parameters "3" and "10" the result is "3 of 10".
AsciiString ComponentTextFormat::TranslateString(const AsciiString& text, bool localise) const
{
    // The base class is named explicitly because an unqualified call would come back here without
    // end.
    const AsciiString format = ComponentText::TranslateString(text, localise);
    AsciiString parameters[3];
    for (int i = 0; i < 3; ++i)
        parameters[i] = ComponentText::TranslateString(m_paramText[i]->GetValue(), m_paramLocalise[i]->GetValue());
    AsciiString out;
    StringFormat(out, format._GetPtr(), parameters[0], parameters[1], parameters[2]);
    return out;
}
} // namespace Plinth
