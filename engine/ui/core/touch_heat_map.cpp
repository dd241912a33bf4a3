/*
 * Accumulates weighted touches in grids of floats whose sides are powers of two, and stores sets
 * of such grids in a binary stream. Positions arrive as fractions of the screen, are turned into
 * cell coordinates, and add to the cells along the line between two points. Load and Save use the
 * same field order, so a change to one needs the same change in the other. Save writes the maps in
 * m_heatMaps, while Load fills the separate list m_loadedHeatMaps.
 */
#include "engine/ui/core/touch_heat_map.h"

#include "engine/core/data_stream.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Plinth
{
namespace Lattice
{
namespace Analytics
{
namespace
{
// Positions off the screen go to the nearest edge. A fraction of 1 would land one past the last
// cell, so the result is held half a cell below the side: with 128 cells, 1.0 gives 127.5 and so
// cell 127, while 0.5 gives 64.
float ToCell(float fraction, unsigned int side)
{
    const float clamped = std::min(std::max(fraction, 0.0f), 1.0f);
    return std::min(clamped * static_cast<float>(side), static_cast<float>(side) - 0.5f);
}

bool IsPowerOfTwoSide(uint32_t side)
{
    // A power of two shares no bit with the number below it: 64 & 63 is 0, but 96 & 95 is 64. Zero
    // would pass that test too, hence the lower bound.
    return side >= 1 && side <= TouchHeatMap::c_maxSide && (side & (side - 1)) == 0;
}
} // namespace

// Rounds up to a power of two, so 100 becomes 128; 0 asks for the default of 128. Limiting the
// request before rounding keeps the result within c_maxSide as long as that is itself a power of
// two.
unsigned int TouchHeatMap::ChooseSide(unsigned int requested)
{
    if (requested == 0)
        requested = 128;
    if (requested > c_maxSide)
        requested = c_maxSide;
    unsigned int side = 1;
    while (side < requested)
        side <<= 1;
    return side;
}

// The cell array is sized from the rounded sides, so m_width and m_height must be declared before
// m_values in the class.
TouchHeatMap::TouchHeatMap(const AsciiString& name, unsigned int width, unsigned int height)
    : m_name(name), m_width(ChooseSide(width)), m_height(ChooseSide(height)),
      m_values(static_cast<size_t>(m_width) * m_height, 0.0f)
{
}

float TouchHeatMap::GetMaxValue() const
{
    float largest = 0.0f;
    for (float value : m_values)
        largest = std::max(largest, value);
    return largest;
}

double TouchHeatMap::GetTotal() const
{
    // Summing in double keeps small cells from being lost against a large running total.
    double total = 0.0;
    for (float value : m_values)
        total += value;
    return total;
}

void TouchHeatMap::AddScreenValue(const _Vector2<float>& position, float weight)
{
    // A line of no length takes one sample, so the whole weight goes to a single cell.
    AddLineToScreenValue(position, position, weight);
}

void TouchHeatMap::AddLineToScreenValue(const _Vector2<float>& from, const _Vector2<float>& to, float weight)
{
    // Non-finite input has to be refused before the conversions to integer below, which have no
    // defined result for it. Weights of zero or less are dropped, so a cell is never lowered here,
    // and Load rejects negative cells.
    if (!std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(to.x) || !std::isfinite(to.y) ||
        !std::isfinite(weight) || weight <= 0.0f)
        return;
    const float x0 = ToCell(from.x, m_width);
    const float y0 = ToCell(from.y, m_height);
    const float x1 = ToCell(to.x, m_width);
    const float y1 = ToCell(to.y, m_height);
    // One sample per cell along the longer axis: both ends are inside the grid, so at most 256.
    const int cells = std::max(std::abs(static_cast<int>(x1) - static_cast<int>(x0)),
                               std::abs(static_cast<int>(y1) - static_cast<int>(y0)));
    const unsigned int samples = static_cast<unsigned int>(cells) + 1;
    // The weight is divided over the samples, so a long stroke adds the same total as a short one.
    // On a grid 128 wide, a level line from 0 to 0.5 spans cells 0 to 64 and gives each of its 65
    // samples 1/65 of the weight.
    const float share = weight / static_cast<float>(samples);
    for (unsigned int i = 0; i < samples; ++i)
    {
        // A single sample would divide by zero here, so it sits at the start point.
        const float t = samples == 1 ? 0.0f : static_cast<float>(i) / static_cast<float>(samples - 1);
        const unsigned int cx = std::min(static_cast<unsigned int>(x0 + (x1 - x0) * t), m_width - 1);
        const unsigned int cy = std::min(static_cast<unsigned int>(y0 + (y1 - y0) * t), m_height - 1);
        m_values[static_cast<size_t>(cy) * m_width + cx] += share;
    }
}

// The container owns its maps.
TouchHeatMapContainer::~TouchHeatMapContainer()
{
    for (auto& entry : m_heatMaps)
        delete entry.second;
    m_heatMaps.clear();
}

namespace Serialization
{
// Refuses the whole stream at the first bad field. The earlier contents of the file object are
// dropped at the start, so after a failure it is empty.
bool SerializedTouchHeatMapsFile::Load(DataStreamReader& reader, SerializedTouchHeatMapsFile& file)
{
    file.m_loadedHeatMaps.clear();
    file.m_metadata.clear();
    std::vector<std::unique_ptr<TouchHeatMap>> maps;
    uint32_t magic = 0;
    uint32_t version = 0;
    uint32_t count = 0;
    reader >> magic >> version >> count;
    if (reader.HasOverrun() || magic != c_magic || version != c_version || count > c_maxMaps)
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t nameLength = 0;
        reader >> nameLength;
        // The length is checked against the bytes left before a buffer of that size is allocated.
        if (reader.HasOverrun() || nameLength == 0 || nameLength > c_maxNameLength ||
            nameLength > reader.GetRemaining())
            return false;
        std::string name(nameLength, '\0');
        // A zero byte inside the name would cut it short when it is converted through c_str below.
        if (!reader.ReadBytes(name.data(), nameLength) || name.find('\0') != std::string::npos)
            return false;
        uint32_t width = 0;
        uint32_t height = 0;
        reader >> width >> height;
        if (reader.HasOverrun() || !IsPowerOfTwoSide(width) || !IsPowerOfTwoSide(height))
            return false;
        // The product is taken in 64 bits and compared with the remaining data before the map is
        // created, so large sides in a short stream cost no memory.
        const uint64_t cells = static_cast<uint64_t>(width) * height;
        if (cells * sizeof(float) > reader.GetRemaining())
            return false;
        const AsciiString mapName(name.c_str());
        for (const std::unique_ptr<TouchHeatMap>& earlier : maps)
        {
            // Names must differ by more than letter case: "Main" and "main" in one stream make it
            // fail.
            if (earlier->GetName().EqualsI(mapName))
                return false;
        }
        auto map = std::make_unique<TouchHeatMap>(mapName, width, height);
        for (float& value : map->GetValues())
        {
            reader >> value;
            if (!std::isfinite(value) || value < 0.0f)
                return false;
        }
        if (reader.HasOverrun())
            return false;
        maps.push_back(std::move(map));
    }
    uint32_t metadataLength = 0;
    reader >> metadataLength;
    // The metadata must fill the rest of the stream exactly, so extra bytes at the end are an
    // error.
    if (reader.HasOverrun() || metadataLength > c_maxMetadataLength || metadataLength != reader.GetRemaining())
        return false;
    std::string metadata(metadataLength, '\0');
    if (!reader.ReadBytes(metadata.data(), metadataLength))
        return false;
    // Results are handed over only once everything has been read, so a caller never gets part of a
    // stream.
    file.m_loadedHeatMaps = std::move(maps);
    file.m_metadata = std::move(metadata);
    return true;
}

bool SerializedTouchHeatMapsFile::Save(DataStreamWriter& writer, const SerializedTouchHeatMapsFile& file,
                                       uint32_t version)
{
    if (version != c_version || file.m_metadata.size() > c_maxMetadataLength)
        return false;
    // Limits are checked in a first pass, before a byte is written. Null entries are left out of
    // the count just as they are skipped below: three entries with one null write a count of 2.
    uint32_t count = 0;
    for (const TouchHeatMap* map : file.m_heatMaps)
    {
        if (map == nullptr)
            continue;
        const uint32_t nameLength = map->GetName().GetValue().GetLength();
        if (nameLength == 0 || nameLength > c_maxNameLength)
            return false;
        ++count;
    }
    if (count > c_maxMaps)
        return false;
    Write(writer, c_magic);
    Write(writer, version);
    Write(writer, count);
    for (const TouchHeatMap* map : file.m_heatMaps)
    {
        if (map == nullptr)
            continue;
        const AsciiString& name = map->GetName().GetValue();
        Write(writer, static_cast<uint32_t>(name.GetLength()));
        writer.WriteBytes(name._GetPtr(), name.GetLength());
        Write(writer, static_cast<uint32_t>(map->GetWidth()));
        Write(writer, static_cast<uint32_t>(map->GetHeight()));
        for (float value : map->GetValues())
            Write(writer, value);
    }
    Write(writer, static_cast<uint32_t>(file.m_metadata.size()));
    writer.WriteBytes(file.m_metadata.data(), static_cast<unsigned int>(file.m_metadata.size()));
    // Write errors are looked for once, at the end, so some bytes may already have been written
    // when this returns false.
    return !writer.HasFailed();
}
} // namespace Serialization
} // namespace Analytics
} // namespace Lattice
} // namespace Plinth
