#pragma once

#include "engine/ui/core/lattice_project_configuration.h"

#include <cstddef>
#include <string>

class TiXmlElement;

namespace Plinth
{
namespace LatticeProjectConfigurationXml
{
// 0 when read, 1 when no file of that name exists, -1 when it is not XML (nested too deep for the
// parser among it), else the first failing section's result. The reader the manager's
// configuration uses once installed (Install); a file it refuses is logged with the reason.
int LoadFromFile(const char* fileName, LatticeProjectConfiguration& configuration);
// The same over bytes in memory, silently; with `error`, why they are not XML.
int LoadFromMemory(const char* data, std::size_t length, LatticeProjectConfiguration& configuration,
                   std::string* error = nullptr);
// Reads the children of the element; the root element's own name is not checked.
int LoadFromXml(const TiXmlElement* element, LatticeProjectConfiguration& configuration);
void Install();

// The sections. Only the first five can fail; a failure stops the whole read, keeping what was read.
int ParseProjectInfo(const TiXmlElement* element, LatticeProjectConfiguration& configuration);
int ParseSkuLayout(const TiXmlElement* element, LatticeProjectConfiguration& configuration);
int ParseSkuDefinition(const TiXmlElement* element, LatticeProjectConfiguration& configuration);
int ParseLayers(const TiXmlElement* element, LatticeProjectConfiguration& configuration);
int ParseLayer(const TiXmlElement* element, LatticeProjectConfiguration& configuration);
int ParseFonts(const TiXmlElement* element, LatticeProjectConfiguration& configuration);
int ParseFont(const TiXmlElement* element, LatticeProjectConfiguration& configuration);
int ParseStringTables(const TiXmlElement* element, LatticeProjectConfiguration& configuration);
int ParseLanguageMappings(const TiXmlElement* element, LatticeProjectConfiguration& configuration);
int ParseLanguageMappingEntry(const TiXmlElement* element, LatticeProjectConfiguration& configuration);
int ParseColourMappings(const TiXmlElement* element, LatticeProjectConfiguration& configuration);
int ParsePropertyOverrides(const TiXmlElement* element, LatticeProjectConfiguration& configuration);
int ParseUIProfiler(const TiXmlElement* element, LatticeProjectConfiguration& configuration);
int ParseHeatMaps(const TiXmlElement* element, LatticeProjectConfiguration& configuration);
} // namespace LatticeProjectConfigurationXml
} // namespace Plinth
