#include "engine/core/user_device_settings.h"

#include "engine/core/file.h"

#include <json/reader.h>
#include <json/writer.h>

#include <exception>
#include <string>

namespace Plinth
{

namespace
{
const char* const c_fileName = "PlinthUserDeviceSettings.json";

// The JSON library reports some damaged documents (nesting deeper than its stack limit) by throwing;
// this is the only place its exceptions can start, and a damaged file must only be refused.
bool ParseDocument(const char* begin, const char* end, Json::Value& document)
{
    try
    {
        Json::Reader reader;
        return reader.parse(begin, end, document, true);
    }
    catch (const std::exception&)
    {
        return false;
    }
}
} // namespace

UserDeviceSettings* UserDeviceSettings::GetInstance()
{
    static UserDeviceSettings instance;
    return &instance;
}

UserDeviceSettings::UserDeviceSettings() : m_loaded(false) {}

bool UserDeviceSettings::LoadSettings()
{
    m_loaded = true;
    File file(c_fileName, FileOpenMode::Read);
    if (!file.Load())
        return false;
    // An empty file loads with no data block.
    const char* begin = static_cast<const char*>(file.Data());
    const char* end = begin ? begin + file.Size() : begin;
    Json::Value document;
    if (!begin || !ParseDocument(begin, end, document) || !document.isObject())
        return false;
    m_root.swap(document);
    return true;
}

bool UserDeviceSettings::SaveSettings()
{
    File file(c_fileName, FileOpenMode::Write | FileOpenMode::Truncate | FileOpenMode::Create);
    if (!file.Open())
        return false;
    Json::StyledWriter writer;
    const std::string text = writer.write(m_root);
    const bool written = file.Write(text.data(), static_cast<unsigned int>(text.size()));
    // Closing is what moves the new text over the old file; a short write keeps the old one.
    return file.Close() && written;
}

Json::Value UserDeviceSettings::GetSettings(const char* section) const
{
    if (!section || !m_root.isObject())
        return Json::Value();
    const Json::Value* found = m_root.find(section, section + std::char_traits<char>::length(section));
    return found ? *found : Json::Value();
}

void UserDeviceSettings::SetSettings(const char* section, const Json::Value& value)
{
    if (!section || GetSettings(section) == value)
        return;
    m_root[section] = value;
    SaveSettings();
}

} // namespace Plinth
