/*
 * Reads a project configuration from XML into a LatticeProjectConfiguration. A file is loaded into
 * memory, its bytes are parsed into a document, and each child of the root is handed to the parser
 * of its section, which writes straight into the caller's configuration. Sections are read in
 * document order, and a later value replaces an earlier one except in the lists, which are
 * appended to. Nothing is rolled back on a failure, so a caller that gets a nonzero result holds a
 * partly filled configuration. Install makes the file reader available to the configuration class.
 */
#include "engine/ui/definitions/project_configuration_xml.h"

#include "engine/core/binary_xml.h"
#include "engine/core/file.h"
#include "engine/platform/platform_log.h"
#include "engine/ui/core/property_types.h"

#include <tinyxml.h>

#include <strings.h>

#include <cstdlib>

namespace Plinth
{
namespace LatticeProjectConfigurationXml
{
namespace
{
// Tag names are compared without regard to case, so a LAYERS element is read like layers.
// Attribute names do not pass through here and must match exactly.
bool NameIs(const TiXmlElement* element, const char* name)
{
    return strcasecmp(element->Value(), name) == 0;
}

// Null when the element is empty or does not begin with text, so callers must test the result
// before using it as a string. The pointer belongs to the document and lives no longer than it
// does.
const char* TextOf(const TiXmlElement* element)
{
    return element->GetText();
}

// Stricter than IsNonEmpty: a text of nothing but spaces, tabs and line ends fails here but passes
// there. SKU fields and heat map attributes use this one.
bool IsNonBlank(const char* text)
{
    if (text == nullptr)
        return false;
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r')
        ++text;
    return *text != 0;
}

bool IsNonEmpty(const char* text)
{
    return text != nullptr && *text != 0;
}

// The integer at the start of an element's text. An element without text reads as 0 rather than
// reading through a missing text.
int LeadingInteger(const char* text)
{
    // Digits are read up to the first other character: "480px" gives 480, and "wide" gives 0.
    return text ? static_cast<int>(std::strtol(text, nullptr, 10)) : 0;
}

// Only the word "true", in any case, counts; "1" and "yes" are false, and so is a missing text.
bool IsTrue(const char* text)
{
    return text != nullptr && strcasecmp(text, "true") == 0;
}

// A flag element counts as set when present without text, or saying "true".
bool FlagOf(const TiXmlElement* element)
{
    const char* text = TextOf(element);
    // For example, an empty default element is set and one that says TRUE is set, while one that
    // says "no" is not.
    return text == nullptr || IsTrue(text);
}
} // namespace

int LoadFromFile(const char* fileName, LatticeProjectConfiguration& configuration)
{
    // Tested before opening, so that a missing file gives 1 without a log line, while a file that
    // exists but cannot be loaded is logged and gives -1.
    if (fileName == nullptr || !File::Exists(fileName, 0))
        return 1;
    File file(fileName, FileOpenMode::Read, 0);
    if (!file.Load())
    {
        PlatformLog((std::string("UI: the project configuration ") + fileName + " cannot be read (" +
                     File::DescribeLoadFailure(fileName) + ")")
                        .c_str());
        return -1;
    }
    std::string error;
    const int result =
        LoadFromMemory(static_cast<const char*>(file.Data()), file.Size(), configuration, &error);
    // The error is filled only when the bytes could not be parsed. A section that refuses its
    // content leaves it empty, so that result reaches the caller without a log line.
    if (!error.empty())
        PlatformLog(
            (std::string("UI: the project configuration ") + fileName + " is refused: " + error).c_str());
    return result;
}

int LoadFromMemory(const char* data, std::size_t length, LatticeProjectConfiguration& configuration,
                   std::string* error)
{
    std::string refusal;
    TiXmlDocument document;
    // The tests run left to right, so the parser is not called for null or zero-length data. In
    // that case the refusal stays empty, and the message below falls back to "it is empty".
    if (data == nullptr || length == 0 || !LoadFileFromMemory(document, data, length, refusal))
    {
        if (error != nullptr)
            *error = refusal.empty() ? "it is empty" : refusal;
        return -1;
    }
    // The first element is taken as the root, whatever its name. A document that parses but holds
    // no element gives -1.
    const TiXmlElement* root = document.FirstChildElement();
    if (root == nullptr)
        return -1;
    return LoadFromXml(root, configuration);
}

void Install()
{
    // The hook is set on the class and not on one configuration object. LoadFromFile must
    // therefore keep the signature that the hook expects.
    LatticeProjectConfiguration::SetProjectConfigurationReader(&LoadFromFile);
}

int LoadFromXml(const TiXmlElement* element, LatticeProjectConfiguration& configuration)
{
    int result = 0;
    // The loop ends at the first nonzero result, so sections after a failing one are not read.
    // Only the first three branches assign the result; the other sections cannot stop the read. An
    // element with an unknown name is skipped, and a section that appears twice is parsed twice.
    for (const TiXmlElement* child = element->FirstChildElement(); child && result == 0;
         child = child->NextSiblingElement())
    {
        if (NameIs(child, "projectinfo"))
            result = ParseProjectInfo(child, configuration);
        else if (NameIs(child, "skulayout"))
            result = ParseSkuLayout(child, configuration);
        else if (NameIs(child, "layers"))
            result = ParseLayers(child, configuration);
        else if (NameIs(child, "fonts"))
            ParseFonts(child, configuration);
        else if (NameIs(child, "stringtables"))
            ParseStringTables(child, configuration);
        else if (NameIs(child, "languagemappings"))
            ParseLanguageMappings(child, configuration);
        else if (NameIs(child, "colourmappings"))
            ParseColourMappings(child, configuration);
        else if (NameIs(child, "debuggerConfigFile"))
            configuration.m_debuggerConfigFile = TextOf(child) ? TextOf(child) : "";
        else if (NameIs(child, "propertyOverrides"))
            ParsePropertyOverrides(child, configuration);
        else if (NameIs(child, "uiprofiler"))
            ParseUIProfiler(child, configuration);
        else if (NameIs(child, "heatmaps"))
            ParseHeatMaps(child, configuration);
    }
    return result;
}

// Name and root path are both required, but are stored only once both are known. The workspace
// sizes are written as they are met, so they may have changed even when this returns -1.
int ParseProjectInfo(const TiXmlElement* element, LatticeProjectConfiguration& configuration)
{
    if (element->FirstChildElement() == nullptr)
        return -1;
    const char* name = nullptr;
    const char* rootPath = nullptr;
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        if (NameIs(child, "name"))
            name = TextOf(child);
        else if (NameIs(child, "rootPath"))
            rootPath = TextOf(child);
        else if (NameIs(child, "workspaceWidth"))
        {
            const int width = LeadingInteger(TextOf(child));
            // A size that is zero, negative, empty or not a number leaves the configuration's
            // current value. With a default width of 480, a text of "0" keeps 480 and "1024"
            // replaces it.
            if (width > 0)
                configuration.m_workspaceWidth = width;
        }
        else if (NameIs(child, "workspaceHeight"))
        {
            const int height = LeadingInteger(TextOf(child));
            if (height > 0)
                configuration.m_workspaceHeight = height;
        }
    }
    // An element that is present but empty yields a null text, so it counts as missing here.
    if (name == nullptr || rootPath == nullptr)
        return -1;
    configuration.m_projectName = name;
    configuration.m_rootPath = rootPath;
    return 0;
}

// Returns the first failing definition's -1, or 2 for an empty primarySku, which tells the two
// apart. Definitions read before the failure stay in the configuration.
int ParseSkuLayout(const TiXmlElement* element, LatticeProjectConfiguration& configuration)
{
    int result = 0;
    for (const TiXmlElement* child = element->FirstChildElement(); child && result == 0;
         child = child->NextSiblingElement())
    {
        if (NameIs(child, "skuDefinition"))
            result = ParseSkuDefinition(child, configuration);
        else if (NameIs(child, "primarySku"))
        {
            const char* text = TextOf(child);
            if (!IsNonEmpty(text))
                return 2;
            // The name is stored without checking that a SKU of that name is defined, so
            // primarySku may come before the definitions.
            configuration.m_primarySkuName = text;
        }
    }
    return result;
}

int ParseSkuDefinition(const TiXmlElement* element, LatticeProjectConfiguration& configuration)
{
    if (element->FirstChildElement() == nullptr)
        return -1;
    const char* name = nullptr;
    const char* fallback = nullptr;
    const char* width = nullptr;
    const char* height = nullptr;
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        if (NameIs(child, "name"))
            name = TextOf(child);
        else if (NameIs(child, "fallback"))
            fallback = TextOf(child);
        else if (NameIs(child, "viewportWidth"))
            width = TextOf(child);
        else if (NameIs(child, "viewportHeight"))
            height = TextOf(child);
    }
    // All required texts are tested before the definition is created, so a refused entry adds
    // nothing. Only their presence is tested here: a width of "0" is accepted.
    if (!IsNonBlank(name) || !IsNonBlank(width) || !IsNonBlank(height))
        return -1;
    // The new definition is handed to the configuration and no pointer to it is kept here. A
    // missing or empty fallback becomes "~default"; the fallback is passed on as a name, not
    // looked up.
    configuration.SetSkuDefinition(new SkuDefinition(AsciiString(name),
                                                     AsciiString(fallback ? fallback : "~default"),
                                                     LeadingInteger(width), LeadingInteger(height)));
    return 0;
}

// Stops at the first layer that is refused; the layers before it stay stored.
int ParseLayers(const TiXmlElement* element, LatticeProjectConfiguration& configuration)
{
    int result = 0;
    for (const TiXmlElement* child = element->FirstChildElement(); child && result == 0;
         child = child->NextSiblingElement())
    {
        if (NameIs(child, "layer"))
            result = ParseLayer(child, configuration);
    }
    return result;
}

// The layer is built in a local and stored only after its name is known, so a nameless one returns
// -1 without touching the configuration. Elements that are absent leave the defaults of
// LayerDefinition.
int ParseLayer(const TiXmlElement* element, LatticeProjectConfiguration& configuration)
{
    LayerDefinition layer;
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        if (NameIs(child, "name"))
            layer.name = TextOf(child) ? TextOf(child) : "";
        else if (NameIs(child, "number"))
            layer.number = LeadingInteger(TextOf(child));
        else if (NameIs(child, "default"))
            layer.isDefault = FlagOf(child) ? 1 : 0;
        else if (NameIs(child, "rendertarget"))
            layer.renderTarget = FlagOf(child) ? 1 : 0;
        else if (NameIs(child, "depthTest"))
            layer.depthTest = FlagOf(child) ? 1 : 0;
    }
    if (layer.name.IsEmpty())
        return -1;
    // The key comes from the name through SkuName, under which "Top" and "top" are the same layer.
    // A repeated name therefore overwrites the whole earlier entry, including fields that the
    // later one leaves out.
    configuration.m_layers[LatticeProjectConfiguration::SkuName(layer.name)] = layer;
    // What is stored is the layer's number, not its position in the map. A negative number is not
    // taken as the default, and of several default layers the last one read wins.
    if (layer.isDefault == 1 && layer.number >= 0)
        configuration.m_defaultLayer = layer.number;
    return 0;
}

int ParseFonts(const TiXmlElement* element, LatticeProjectConfiguration& configuration)
{
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        if (NameIs(child, "font"))
            ParseFont(child, configuration);
    }
    return 0;
}

// A font without a path is skipped and still gives 0. Paths are appended without looking for
// duplicates, and the last font marked as default wins.
int ParseFont(const TiXmlElement* element, LatticeProjectConfiguration& configuration)
{
    const char* path = element->Attribute("path");
    if (!IsNonEmpty(path))
        return 0;
    configuration.m_fonts.emplace_back(path);
    if (IsTrue(element->Attribute("default")))
        configuration.m_defaultFont = path;
    return 0;
}

// Suffix, root path and default table are collected first and applied after the loop, so the order
// of the children does not matter and the last of each kind counts. Empty ones leave the
// configuration's current values, while table names are appended as they are met.
int ParseStringTables(const TiXmlElement* element, LatticeProjectConfiguration& configuration)
{
    const char* suffix = nullptr;
    const char* rootPath = nullptr;
    const char* defaultTable = nullptr;
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        if (NameIs(child, "defaultsuffix"))
            suffix = TextOf(child);
        else if (NameIs(child, "rootpath"))
            rootPath = TextOf(child);
        else if (NameIs(child, "stringtable"))
        {
            const char* text = TextOf(child);
            if (IsNonEmpty(text))
                configuration.m_stringTables.emplace_back(text);
            // The mark is an attribute of the table element and needs the word "true"; an absent
            // attribute is not a default.
            if (IsTrue(child->Attribute("default")))
                defaultTable = text;
        }
    }
    if (IsNonEmpty(suffix))
        configuration.m_defaultLanguageSuffix = suffix;
    if (IsNonEmpty(rootPath))
        configuration.m_stringTableRoot = rootPath;
    if (IsNonEmpty(defaultTable))
        configuration.m_defaultStringTable = defaultTable;
    return 0;
}

int ParseLanguageMappings(const TiXmlElement* element, LatticeProjectConfiguration& configuration)
{
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        if (NameIs(child, "mapping"))
            ParseLanguageMappingEntry(child, configuration);
    }
    return 0;
}

// An entry needs both the device language and the suffix, and is otherwise dropped without failing
// the read. A dropped entry cannot become the default either.
int ParseLanguageMappingEntry(const TiXmlElement* element, LatticeProjectConfiguration& configuration)
{
    const char* language = nullptr;
    const char* suffix = nullptr;
    bool isDefault = false;
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        // The default element must say "true" here. An empty one, which sets a layer's flag, does
        // not count for a language.
        if (NameIs(child, "deviceLanguage"))
            language = TextOf(child);
        else if (NameIs(child, "languageSuffix"))
            suffix = TextOf(child);
        else if (NameIs(child, "default"))
            isDefault = IsTrue(TextOf(child));
    }
    if (!IsNonEmpty(language) || !IsNonEmpty(suffix))
        return 0;
    configuration.m_languageMappings[AsciiString(language)] = suffix;
    if (isDefault)
        configuration.m_defaultDeviceLanguage = language;
    return 0;
}

int ParseColourMappings(const TiXmlElement* element, LatticeProjectConfiguration& configuration)
{
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        if (!NameIs(child, "mapping"))
            continue;
        const char* name = child->Attribute("name");
        const char* value = child->Attribute("value");
        // The value is deserialized only when both attributes have text. A name that is already
        // mapped gets the new colour.
        if (IsNonEmpty(name) && IsNonEmpty(value))
            configuration.m_colourMappings[AsciiString(name)] = Deserialize<Colour>(value);
    }
    return 0;
}

int ParsePropertyOverrides(const TiXmlElement* element, LatticeProjectConfiguration& configuration)
{
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        if (!NameIs(child, "propertyOverride"))
            continue;
        const char* component = child->Attribute("component");
        const char* name = child->Attribute("name");
        const char* value = child->Attribute("value");
        // An override needs all three attributes; one that lacks any is skipped and the rest are
        // still read.
        if (!IsNonEmpty(component) || !IsNonEmpty(name) || !IsNonEmpty(value))
            continue;
        LatticeProjectConfigurationTypes::PropertyDefaultOverride entry;
        entry.componentType = component;
        entry.propertyName = name;
        entry.value = value;
        // The value stays text and is not checked against the property's type here. Repeated
        // overrides of one property are all kept, in document order.
        configuration.m_propertyOverrides.push_back(entry);
    }
    return 0;
}

int ParseUIProfiler(const TiXmlElement* element, LatticeProjectConfiguration& configuration)
{
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        const char* text = TextOf(child);
        if (NameIs(child, "layerOverride"))
        {
            // An empty override leaves the current layer unchanged instead of reading as 0.
            if (IsNonEmpty(text))
                configuration.m_profilerLayerOverride = Deserialize<int>(text);
        }
        else if (NameIs(child, "useProfilerScreen"))
        {
            // Presence alone switches the screen on, as with the layer flags; a text other than
            // "true" switches it off.
            configuration.m_useProfilerScreen = (!IsNonEmpty(text) || IsTrue(text)) ? 1 : 0;
        }
    }
    return 0;
}

int ParseHeatMaps(const TiXmlElement* element, LatticeProjectConfiguration& configuration)
{
    // The section's presence enables heat maps, even when it has no children. No element inside it
    // can turn them off again.
    configuration.m_heatMapsEnabled = 1;
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        if (NameIs(child, "heatMap"))
        {
            const char* name = child->Attribute("name");
            if (!IsNonBlank(name))
                continue;
            LatticeProjectConfigurationTypes::HeatMapDefinition definition;
            definition.name = name;
            const char* width = child->Attribute("width");
            const char* height = child->Attribute("height");
            const char* isDefault = child->Attribute("isDefault");
            // A missing size attribute gives 0, and the heat map is still added.
            definition.width = width ? Deserialize<unsigned int>(width) : 0;
            definition.height = height ? Deserialize<unsigned int>(height) : 0;
            // The blank test comes first because the attribute may be null; the deserializer sees
            // only text with something in it.
            definition.isDefault = IsNonBlank(isDefault) && Deserialize<bool>(isDefault);
            configuration.m_heatMaps.push_back(definition);
        }
        else if (NameIs(child, "saveFilePath"))
        {
            // An empty element clears the path instead of keeping the earlier one.
            configuration.m_heatMapSaveFilePath = TextOf(child) ? TextOf(child) : "";
        }
    }
    return 0;
}
} // namespace LatticeProjectConfigurationXml
} // namespace Plinth
