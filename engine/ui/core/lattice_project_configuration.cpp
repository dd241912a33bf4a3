/*
 * Keeps the project settings record whole: it frees and deep-copies the SKU definitions the record
 * owns and hands file loading to an installed function. SetSkuDefinition takes a definition in,
 * and ClearSkuDefinitions, which the destructor and Set both call, deletes them. The reader is one
 * process-wide atomic pointer, so it must be installed before the first LoadFromFile, which
 * otherwise returns 1.
 */
#include "engine/ui/core/lattice_project_configuration.h"

#include <atomic>

namespace Plinth
{
const SkuDefinition SkuDefinition::None;

namespace
{
std::atomic<LatticeProjectConfiguration::Reader> s_reader{nullptr};
} // namespace

LatticeProjectConfiguration::~LatticeProjectConfiguration()
{
    ClearSkuDefinitions();
}

int LatticeProjectConfiguration::LoadFromFile(const char* fileName,
                                              LatticeProjectConfiguration& configuration)
{
    // Read once into a local, so the null test and the call use the same reader even if another
    // thread replaces it; acquire pairs with the release store.
    const Reader reader = s_reader.load(std::memory_order_acquire);
    if (reader == nullptr)
        return 1;
    return reader(fileName, configuration);
}

void LatticeProjectConfiguration::SetProjectConfigurationReader(Reader reader)
{
    s_reader.store(reader, std::memory_order_release);
}

LatticeProjectConfiguration::Reader LatticeProjectConfiguration::GetProjectConfigurationReader()
{
    return s_reader.load(std::memory_order_acquire);
}

void LatticeProjectConfiguration::ClearSkuDefinitions()
{
    for (auto& entry : m_skuDefinitions)
        delete entry.second;
    // Dropping the freed pointers lets the destructor run after an earlier clear without deleting
    // them twice.
    m_skuDefinitions.clear();
}

void LatticeProjectConfiguration::SetSkuDefinition(SkuDefinition* definition)
{
    // A new name gets a null slot, which delete ignores. The definition must not be null or the
    // one already stored, since the old one is freed first.
    SkuDefinition*& slot = m_skuDefinitions[SkuName(definition->GetName())];
    delete slot;
    slot = definition;
}

void LatticeProjectConfiguration::Set(const LatticeProjectConfiguration& other)
{
    // A self-copy would clear the definitions before reading them.
    if (&other == this)
        return;
    // Members are copied one by one, so a new one must be added here too.
    m_projectName = other.m_projectName;
    m_rootPath = other.m_rootPath;
    m_primarySkuName = other.m_primarySkuName;
    ClearSkuDefinitions();
    for (const auto& entry : other.m_skuDefinitions)
    {
        const SkuDefinition* source = entry.second;
        m_skuDefinitions[entry.first] =
            new SkuDefinition(source->GetName(), source->GetFallbackName(), source->GetViewportWidth(),
                              source->GetViewportHeight());
    }
    m_workspaceWidth = other.m_workspaceWidth;
    m_workspaceHeight = other.m_workspaceHeight;
    m_defaultTextures = other.m_defaultTextures;
    m_defaultTexturePath = other.m_defaultTexturePath;
    m_defaultBoxTexturePath = other.m_defaultBoxTexturePath;
    m_layers = other.m_layers;
    m_defaultLayer = other.m_defaultLayer;
    m_defaultFont = other.m_defaultFont;
    m_fonts = other.m_fonts;
    m_stringTableRoot = other.m_stringTableRoot;
    m_defaultStringTable = other.m_defaultStringTable;
    m_stringTables = other.m_stringTables;
    m_defaultLanguageSuffix = other.m_defaultLanguageSuffix;
    m_languageMappings = other.m_languageMappings;
    m_defaultDeviceLanguage = other.m_defaultDeviceLanguage;
    m_colourMappings = other.m_colourMappings;
    m_debuggerConfigFile = other.m_debuggerConfigFile;
    m_propertyOverrides = other.m_propertyOverrides;
    m_profilerLayerOverride = other.m_profilerLayerOverride;
    m_useProfilerScreen = other.m_useProfilerScreen;
    m_asyncScreenLoading = other.m_asyncScreenLoading;
    m_heatMapsEnabled = other.m_heatMapsEnabled;
    m_heatMapSaveFilePath = other.m_heatMapSaveFilePath;
    m_heatMaps = other.m_heatMaps;
}
} // namespace Plinth
