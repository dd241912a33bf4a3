/*
 * Owns the tuning registry and fills it from the settings file. AddConfigurationVariables has to
 * come before LoadSettings, because the attribute parser skips its element while there is no
 * registry. LoadSettings then walks the parsed tree recursively and passes each setting to the
 * registry.
 */
#include "game/core/game_model.h"

#include "engine/core/binary_xml.h"
#include "engine/core/file.h"
#include "engine/platform/platform_log.h"
#include "game/core/configuration.h"
#include "game/core/tuning_table.h"

#include <tinyxml.h>

#include <cstring>

namespace
{
// A tuning file that does not load is retried, in case the storage was busy; a file that never
// loads must not hold start-up forever.
constexpr int c_settingsLoadAttempts = 3;
} // namespace

GameModel::GameModel() = default;

GameModel::~GameModel()
{
    DeleteConfigurationManager();
}

void GameModel::DeleteConfigurationManager()
{
    delete m_configuration;
    // Clearing the pointer lets the destructor or a rebuild call this again without a double
    // delete.
    m_configuration = nullptr;
}

void GameModel::AddConfigurationVariables(float* shotgunRateOfFire)
{
    DeleteConfigurationManager();
    m_configuration = new ConfigurationManager();
    for (const TuningEntry& entry : c_tuningEntries)
    {
        float* target = entry.target;
        // A null target in the table means the caller supplies the field; if that is null too, the
        // entry is left out.
        if (target == nullptr)
        {
            target = shotgunRateOfFire;
            if (target == nullptr)
                continue;
        }
        m_configuration->Add(new FloatConfiguration(entry.name, target), entry.group, entry.group != 7);
    }
}

bool GameModel::LoadSettings()
{
    // Each attempt makes a new file and document, so nothing of a failed read carries over. The
    // retries follow one another without a wait.
    for (int attempt = 0; attempt < c_settingsLoadAttempts; ++attempt)
    {
        Plinth::File file("xml/settings.xml", Plinth::FileOpenMode::Read, 0);
        if (!file.Load())
            continue;
        TiXmlDocument document;
        if (!LoadFileFromMemory(document, static_cast<const char*>(file.Data()), file.Size()))
            continue;
        ParseSettingsData(&document);
        // Reached only once the file has been parsed, so a failed load leaves the stored defaults
        // alone.
        ConfigurationManager::StoreDefaults();
        return true;
    }
    Plinth::PlatformLog("The tuning file xml/settings.xml cannot be loaded");
    return false;
}

void GameModel::ParseSettingsData(const TiXmlNode* node)
{
    if (node == nullptr)
        return;
    // ToElement gives null for the document node itself, which is why the descent below does not
    // depend on it.
    const TiXmlElement* element = node->ToElement();
    if (element != nullptr && std::strcmp(element->Value(), "settings_file") == 0)
        ParseAttribs_SettingsFile(element);
    for (const TiXmlNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling())
        ParseSettingsData(child);
}

void GameModel::ParseAttribs_SettingsFile(const TiXmlElement* element)
{
    if (element == nullptr || m_configuration == nullptr)
        return;
    const TiXmlNode* first = element->FirstChild("setting");
    const TiXmlElement* setting = first != nullptr ? first->ToElement() : nullptr;
    // With no child called "setting" the loop does not run; comments and text between the elements
    // are skipped.
    for (; setting != nullptr; setting = setting->NextSiblingElement())
        m_configuration->Init(setting);
}
