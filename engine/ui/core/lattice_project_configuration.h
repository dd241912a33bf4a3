#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/colour.h"
#include "engine/ui/core/id_string.h"
#include "engine/ui/core/sku_definition.h"

#include <list>
#include <vector>

namespace Plinth
{
// One draw layer of the project.
struct LayerDefinition
{
    int number = -1;
    AsciiString name;
    int isDefault = 0;
    int renderTarget = 0;
    int depthTest = 0;
};

namespace LatticeProjectConfigurationTypes
{
struct PropertyDefaultOverride
{
    Lattice::Internal::IDString<Lattice::Internal::ComponentTypeNameTable> componentType;
    Lattice::Internal::IDString<Lattice::Internal::PropertyNameTable> propertyName;
    AsciiString value;
};

struct HeatMapDefinition
{
    unsigned int width = 0;
    unsigned int height = 0;
    AsciiString name;
    bool isDefault = false;
};
} // namespace LatticeProjectConfigurationTypes

namespace Lattice
{
struct AsciiStringExactEquals
{
    bool operator()(const AsciiString& a, const AsciiString& b) const { return a.Equals(b); }
};
template <typename V>
using UIStringValueMap = Internal::UIIDStringVectorMap<AsciiString, V, AsciiStringExactEquals>;
} // namespace Lattice

// The settings of the whole user interface, read once from the project file at start-up. The
// record lives beside the manager that keeps it; reading it from XML belongs to the definitions
// library above, which installs its reader here (SetProjectConfigurationReader).
class LatticeProjectConfiguration
{
public:
    using SkuName = Lattice::Internal::IDString<Lattice::Internal::IDStringTableDefault>;
    using SkuMap =
        Lattice::UIIDStringValueMapCaseInsensitive<SkuDefinition*, Lattice::Internal::IDStringTableDefault>;
    using LayerMap =
        Lattice::UIIDStringValueMapCaseInsensitive<LayerDefinition, Lattice::Internal::IDStringTableDefault>;
    using Reader = int (*)(const char* fileName, LatticeProjectConfiguration& configuration);

    LatticeProjectConfiguration() = default;
    ~LatticeProjectConfiguration();
    LatticeProjectConfiguration(const LatticeProjectConfiguration&) = delete;
    LatticeProjectConfiguration& operator=(const LatticeProjectConfiguration&) = delete;

    // 0 when the file was read, 1 when there is no such file (or no reader is installed), -1 when it
    // is not XML, else the first failing section's result.
    static int LoadFromFile(const char* fileName, LatticeProjectConfiguration& configuration);
    static void SetProjectConfigurationReader(Reader reader);
    static Reader GetProjectConfigurationReader();

    // Copies every field; the copies of the SKU definitions are the copy's own, with their fallbacks
    // unresolved.
    void Set(const LatticeProjectConfiguration& other);
    // Replaces the definition of that name (without regard to case) and takes ownership.
    void SetSkuDefinition(SkuDefinition* definition);
    void ClearSkuDefinitions();

    AsciiString m_projectName;
    AsciiString m_rootPath = "UI";
    AsciiString m_primarySkuName = "~base";
    SkuMap m_skuDefinitions;
    int m_workspaceWidth = 480;
    int m_workspaceHeight = 320;
    int m_defaultTextures = 1;
    AsciiString m_defaultTexturePath = "textures/lattice/ltdefault.tex";
    AsciiString m_defaultBoxTexturePath = "textures/lattice/ltdefaultbox.tex";
    LayerMap m_layers;
    int m_defaultLayer = -1;
    AsciiString m_defaultFont;
    std::vector<AsciiString> m_fonts;
    AsciiString m_stringTableRoot = "stringtables";
    AsciiString m_defaultStringTable;
    std::vector<AsciiString> m_stringTables;
    AsciiString m_defaultLanguageSuffix = "English";
    Lattice::UIStringValueMap<AsciiString> m_languageMappings;
    AsciiString m_defaultDeviceLanguage = "en";
    Lattice::UIStringValueMap<Colour> m_colourMappings;
    AsciiString m_debuggerConfigFile = "xml/ComponentDebuggerSettings.xml";
    std::vector<LatticeProjectConfigurationTypes::PropertyDefaultOverride> m_propertyOverrides;
    int m_profilerLayerOverride = -1;
    int m_useProfilerScreen = 0;
    int m_asyncScreenLoading = 1;
    int m_heatMapsEnabled = 0;
    AsciiString m_heatMapSaveFilePath;
    std::list<LatticeProjectConfigurationTypes::HeatMapDefinition> m_heatMaps;
};
} // namespace Plinth
