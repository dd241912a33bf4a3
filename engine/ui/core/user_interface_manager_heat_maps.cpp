/*
 * Keeps a set of named touch heat maps, made from the project configuration or read from a file,
 * with at most one of them current. Touches are recorded into the current map as the frame
 * updates, and that map is what gets drawn. The container holds the maps by raw pointer, so code
 * that replaces one deletes the old map itself. Changes of the current map go through
 * OnCurrentHeatMapChanged, which keeps the statistics and the textures in step. Saving and loading
 * use one big-endian format, through a reader or writer or through a checked file name.
 */
#include "engine/ui/core/user_interface_manager.h"

#include "engine/core/data_stream.h"
#include "engine/core/file.h"
#include "engine/core/string_hash.h"
#include "engine/ui/core/touch_heat_map.h"

#include <json/reader.h>
#include <json/writer.h>

#include <memory>
#include <sstream>

namespace Plinth
{
using Lattice::Analytics::TouchHeatMap;
using Lattice::Analytics::TouchHeatMapContainer;
using Lattice::Analytics::Serialization::SerializedTouchHeatMapsFile;

namespace
{
// Heat maps are the player's data and a script names the file: they live on the documents mount
// only, beside the save file but never over anything outside it.
unsigned int DocumentsMountId()
{
    // The 4 is the length of the text. The id has to equal the one the documents mount was
    // registered under, or no file is found.
    return StringHash("save", 4);
}

constexpr unsigned int c_maxHeatMapFileNameLength = 128;
// Every map at its largest with the largest metadata fits well inside this.
constexpr unsigned int c_maxHeatMapFileSize = 32u << 20;

// Empty text counts as blank, since the loop never runs.
bool IsBlankText(const AsciiString& text)
{
    for (unsigned int i = 0; i < text.GetLength(); ++i)
    {
        const char c = text._GetPtr()[i];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return false;
    }
    return true;
}

// Slashes, backslashes and colons are left out, so an accepted name can hold neither a folder nor
// a mount prefix.
bool IsFileNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}
} // namespace

// Returns the trimmed name, or an empty string when it is refused; a bad name is never repaired. "
// maps.bin " gives "maps.bin", while "sub/dir.bin" gives "". The length limit applies after
// trimming, and refusing a leading dot rules out ".." as well as hidden files.
AsciiString UserInterfaceManager::HeatMapFileName(const AsciiString& name)
{
    const AsciiString trimmed = name.Trim();
    const unsigned int length = trimmed.GetLength();
    if (length == 0 || length > c_maxHeatMapFileNameLength || trimmed._GetPtr()[0] == '.')
        return AsciiString();
    for (unsigned int i = 0; i < length; ++i)
    {
        if (!IsFileNameCharacter(trimmed._GetPtr()[i]))
            return AsciiString();
    }
    return trimmed;
}

// Makes a map for each configured name that is not blank. With replaceExisting false, a map
// already held under that name stays with its values; otherwise it is deleted and an empty one
// takes its slot.
void UserInterfaceManager::InitEmptyHeatMaps(bool replaceExisting)
{
    if (m_heatMapContainer == nullptr)
        m_heatMapContainer = new TouchHeatMapContainer();
    TouchHeatMapContainer::HeatMaps& maps = m_heatMapContainer->GetHeatMaps();
    TouchHeatMap* previous = m_currentHeatMap;
    // Remembers that the old current map was deleted. Without it, a replaced map and no new
    // default would compare null with null, and the listeners would not be told to drop their
    // pointer.
    bool previousFreed = false;
    TouchHeatMap* candidate = nullptr;
    for (const LatticeProjectConfigurationTypes::HeatMapDefinition& definition : m_configuration.m_heatMaps)
    {
        const AsciiString name = definition.name.Trim();
        if (name.IsEmpty())
            continue;
        const TouchHeatMap::Name key(name);
        auto existing = maps.Find(key);
        if (existing != maps.end() && !replaceExisting)
            continue;
        // The map settles its own final size: a request for 300 x 0 ends up as 256 x 128.
        TouchHeatMap* map = new TouchHeatMap(name, definition.width, definition.height);
        if (existing != maps.end())
        {
            // The current map may be the one replaced: nothing may go on pointing at its cells.
            if (existing->second == previous)
            {
                previous = nullptr;
                previousFreed = true;
                m_currentHeatMap = nullptr;
            }
            delete existing->second;
            existing->second = map;
        }
        else
            maps.Append(key, map);
        // Only a map made in this call can become current, and a later default overrides an
        // earlier one.
        if (definition.isDefault)
            candidate = map;
    }
    m_currentHeatMap = candidate;
    if (m_currentHeatMap != previous || previousFreed)
        OnCurrentHeatMapChanged(previous, m_currentHeatMap);
}

// Ignores case but does not trim, so surrounding spaces prevent a match. The result still belongs
// to the container.
TouchHeatMap* UserInterfaceManager::FindHeatMap(const AsciiString& name) const
{
    if (m_heatMapContainer == nullptr || IsBlankText(name))
        return nullptr;
    const TouchHeatMapContainer::HeatMaps& maps = m_heatMapContainer->GetHeatMaps();
    for (const auto& entry : maps)
    {
        if (entry.first.EqualsI(name))
            return entry.second;
    }
    return nullptr;
}

// A blank name clears the current map and returns true. An unknown name also clears it, but
// returns false. Listeners hear only of a real change: choosing "rUN" while "Run" is current finds
// the same map and announces nothing.
bool UserInterfaceManager::SetCurrentHeatMap(const AsciiString& name)
{
    if (m_currentHeatMap != nullptr && m_currentHeatMap->GetName().GetValue().Equals(name))
        return true;
    TouchHeatMap* found = FindHeatMap(name);
    TouchHeatMap* previous = m_currentHeatMap;
    m_currentHeatMap = found;
    if (found != previous)
        OnCurrentHeatMapChanged(previous, found);
    return found != nullptr || IsBlankText(name);
}

// The previous map is not used here, though overrides receive it. It can be null even where a map
// was current, if that map has already been deleted.
void UserInterfaceManager::OnCurrentHeatMapChanged(TouchHeatMap*, TouchHeatMap* current)
{
    m_statistics.OnTouchHeatMapChanged(m_heatMapContainer, current);
    m_heatMapTextures.SetHeatMap(current);
    m_heatMapTextures.SetDirty();
}

void UserInterfaceManager::UpdateAnalytics(float dt)
{
    // The viewport check also keeps the divisions below from dividing by zero.
    if (m_currentHeatMap == nullptr || m_viewportSize[0] <= 0.0f || m_viewportSize[1] <= 0.0f)
        return;
    const float width = m_viewportSize[0];
    const float height = m_viewportSize[1];
    for (const UITouchInfo& touch : m_touchInfos)
    {
        if (touch.state != 1)
            continue;
        // Positions become fractions of the viewport, so recording does not depend on the map's
        // size. On a 480 x 320 viewport, (470, 310) becomes about (0.98, 0.97), the last cell of
        // an 8 x 8 map. The time step is the weight, so a longer frame adds more heat.
        const _Vector2<float> from(touch.previousPosition[0] / width, touch.previousPosition[1] / height);
        const _Vector2<float> to(touch.position[0] / width, touch.position[1] / height);
        m_currentHeatMap->AddLineToScreenValue(from, to, dt);
        m_heatMapTextures.SetDirty();
    }
}

void UserInterfaceManager::DrawCurrentHeatMap(VertBatchLayer* layer)
{
    if (m_drawHeatMap != 1 || m_currentHeatMap == nullptr)
        return;
    const float width = m_screenSafeZoneBounds[2] - m_screenSafeZoneBounds[0];
    const float height = m_screenSafeZoneBounds[3] - m_screenSafeZoneBounds[1];
    m_heatMapTextures.Draw(layer, PlinthRectangleT<float>(0.0f, 0.0f, width, height));
}

bool UserInterfaceManager::LoadHeatMaps(const AsciiString& fileName)
{
    if (IsBlankText(fileName))
        return false;
    const AsciiString name = HeatMapFileName(fileName);
    if (name.IsEmpty())
        return false;
    File file(name._GetPtr(), FileOpenMode::Read, DocumentsMountId());
    // The size is checked before any of the content is parsed.
    if (!file.Open() || file.Size() > c_maxHeatMapFileSize)
        return false;
    // The byte order must match the writer's in SaveAllHeatMaps.
    DataStreamReader reader(file, Endian::Big);
    const bool loaded = LoadHeatMaps(reader);
    file.Close();
    return loaded;
}

// Merges the file into the maps already held: the same name replaces, a new name is added, and
// maps the file does not mention stay.
bool UserInterfaceManager::LoadHeatMaps(DataStreamReader& reader)
{
    SerializedTouchHeatMapsFile record;
    if (!SerializedTouchHeatMapsFile::Load(reader, record))
        return false;
    // The metadata is read before anything changes, so a file refused for it leaves the maps alone.
    Json::Value metadata;
    if (!record.m_metadata.empty())
    {
        Json::CharReaderBuilder builder;
        builder["collectComments"] = false;
        builder["stackLimit"] = 64;
        std::unique_ptr<Json::CharReader> parser(builder.newCharReader());
        const char* begin = record.m_metadata.data();
        if (!parser->parse(begin, begin + record.m_metadata.size(), &metadata, nullptr))
            return false;
    }
    if (m_heatMapContainer == nullptr)
        m_heatMapContainer = new TouchHeatMapContainer();
    // Replaces the old metadata outright; a file without any leaves it null.
    m_heatMapContainer->GetMetadata() = std::move(metadata);
    TouchHeatMapContainer::HeatMaps& maps = m_heatMapContainer->GetHeatMaps();
    TouchHeatMap* setAside = nullptr;
    TouchHeatMap* replacement = nullptr;
    for (std::unique_ptr<TouchHeatMap>& loaded : record.m_loadedHeatMaps)
    {
        const AsciiString name = loaded->GetName().GetValue();
        if (IsBlankText(name))
            continue;
        // Ownership passes from the record to the container here. Maps skipped for a blank name
        // stay with the record and are freed with it.
        TouchHeatMap* map = loaded.release();
        auto existing = maps.Find(map->GetName());
        if (existing == maps.end())
        {
            maps.Append(map->GetName(), map);
            continue;
        }
        if (existing->second == m_currentHeatMap)
        {
            // The current map is not deleted yet, because statistics and textures still refer to
            // it. It is freed after the change is announced below.
            setAside = existing->second;
            replacement = map;
        }
        else
            delete existing->second;
        existing->second = map;
    }
    if (replacement != nullptr)
    {
        m_currentHeatMap = replacement;
        OnCurrentHeatMapChanged(setAside, replacement);
        delete setAside;
    }
    return true;
}

bool UserInterfaceManager::SaveAllHeatMaps()
{
    return SaveAllHeatMaps(m_configuration.m_heatMapSaveFilePath);
}

bool UserInterfaceManager::SaveAllHeatMaps(const AsciiString& fileName)
{
    if (fileName.IsEmpty())
        return false;
    const AsciiString name = HeatMapFileName(fileName);
    if (name.IsEmpty())
        return false;
    // Everything is serialized in memory first, so a failure there returns before the file is
    // opened for truncation.
    DataStreamWriter writer(Endian::Big);
    writer.Reserve(4096);
    if (!SaveAllHeatMaps(writer))
        return false;
    // Written whole to a temporary file that then takes the name, so an interrupted save leaves
    // the previous file as it was.
    File file(name._GetPtr(), static_cast<FileOpenMode::Type>(FileOpenMode::Write | FileOpenMode::Truncate),
              DocumentsMountId());
    if (!file.Open())
        return false;
    const bool written = file.Write(writer.GetData(), writer.GetSize());
    // Close runs even after a failed write, and both must succeed for the save to count.
    const bool closed = file.Close();
    return written && closed;
}

bool UserInterfaceManager::SaveAllHeatMaps(DataStreamWriter& writer)
{
    // With no container there is nothing to save, which counts as success and leaves the writer
    // untouched.
    if (m_heatMapContainer == nullptr)
        return true;
    SerializedTouchHeatMapsFile record;
    for (const auto& entry : m_heatMapContainer->GetHeatMaps())
    {
        // The record only borrows these pointers; the container goes on owning the maps.
        if (entry.second != nullptr)
            record.m_heatMaps.push_back(entry.second);
    }
    const Json::Value& metadata = m_heatMapContainer->GetMetadata();
    // Null metadata is stored as empty text, which loading turns back into null.
    if (!metadata.isNull())
    {
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        record.m_metadata = Json::writeString(builder, metadata);
    }
    return SerializedTouchHeatMapsFile::Save(writer, record, SerializedTouchHeatMapsFile::c_version);
}

void UserInterfaceManager::DestroyHeatMaps()
{
    // The textures and the statistics let go before the container is deleted. The statistics are
    // told directly, not through OnCurrentHeatMapChanged, which would hand the released textures a
    // map again and mark them dirty.
    m_heatMapTextures.Release();
    m_currentHeatMap = nullptr;
    // The statistics keep no pointer to a map that goes.
    if (m_statistics.GetCurrentHeatMap() != nullptr)
        m_statistics.OnTouchHeatMapChanged(m_heatMapContainer, nullptr);
    delete m_heatMapContainer;
    m_heatMapContainer = nullptr;
}
} // namespace Plinth
