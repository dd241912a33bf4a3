#pragma once

#include "engine/ui/core/component_definition.h"

#include <cstddef>
#include <string>

class TiXmlElement;

namespace Plinth
{
// Reads component definitions from their XML files. Element names are matched without regard to
// case and attribute names exactly; an empty attribute counts as absent; what is malformed or
// unknown is skipped. Child templates and editor prefabs are read by the instantiation reader.
namespace ComponentDefinitionXml
{
// The reader the definitions use once installed (Install); a missing or unreadable file leaves the
// definition empty, and one that is there but refused (not XML, nested too deep for the parser) is
// logged with the reason.
void LoadFromFile(ComponentDefinition& definition, const AsciiString& path);
// The same over bytes in memory, silently; false, with the reason in `error` when given, for bytes
// that are not XML.
bool LoadFromMemory(ComponentDefinition& definition, const char* data, std::size_t length,
                    std::string* error = nullptr);
void Install();

void ParseXML(ComponentDefinition& definition, const TiXmlElement* root);
bool ValidateComponentDefinitionRoot(const char* name);
// Loads the base through the running manager; a base that would loop back is left out.
void ParseBaseDefinition(ComponentDefinition& definition, const TiXmlElement* root);
void ParsePropertyDefinition(ComponentDefinition& definition, const TiXmlElement* element);
void ParsePropertyAlias(ComponentDefinition& definition, const TiXmlElement* element);
// A "component" child: one child template, read with the template-child flag set.
void ParseChildTemplate(ComponentDefinition& definition, const TiXmlElement* element);
// The "component" children of "editorPrefabs", read without the flag.
void ParseEditorPrefabs(ComponentDefinition& definition, const TiXmlElement* element);
bool ValidateNewPropertyDefinitionName(const char* name);
} // namespace ComponentDefinitionXml

namespace Lattice
{
namespace DropDownSources
{
// Only the string form fills anything; the others leave the definition as it is.
struct DSFontNames
{
    template <typename T>
    static void SetDropDownSource(PropertyDefinition<T>&)
    {
    }
};
template <>
void DSFontNames::SetDropDownSource<AsciiString>(PropertyDefinition<AsciiString>& definition);

struct DSUIAnimationLerp
{
    template <typename T>
    static void SetDropDownSource(PropertyDefinition<T>&)
    {
    }
};
template <>
void DSUIAnimationLerp::SetDropDownSource<AsciiString>(PropertyDefinition<AsciiString>& definition);
} // namespace DropDownSources
} // namespace Lattice
} // namespace Plinth
