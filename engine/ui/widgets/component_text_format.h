#pragma once

#include "engine/ui/widgets/component_text.h"

namespace Plinth
{
// A text whose own text is a format: "{0}", "{1}" and "{2}" take up to three parameter texts,
// each looked up in the string table when asked, whenever the displayed string is made.
class ComponentTextFormat : public ComponentText
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    ComponentTextFormat();
    ~ComponentTextFormat() override = default;

    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;
    AsciiString TranslateString(const AsciiString& text, bool localise) const override;
    bool IsDisplayedStringEmpty() override { return GetDisplayedString().IsEmpty(); }

private:
    UIPropertyMapEntry<AsciiString>* m_paramText[3] = {};
    UIPropertyMapEntry<bool>* m_paramLocalise[3] = {};
};
} // namespace Plinth
