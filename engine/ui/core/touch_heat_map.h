#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/vector.h"
#include "engine/ui/core/id_string.h"

#include <json/value.h>

#include <memory>
#include <string>
#include <vector>

namespace Plinth
{
class DataStreamReader;
class DataStreamWriter;

namespace Lattice
{
namespace Analytics
{
// Where touches went, for usability analysis: a grid laid over the screen whose cells gather the
// time touches spent over them. Screen positions are given as fractions of the viewport (0 to 1,
// y down); cell (0, 0) is the top left.
class TouchHeatMap
{
public:
    using Name = Internal::IDString<Internal::IDStringTableDefault>;
    // Sides are powers of two up to this; a map is at most 256 x 256 cells.
    static constexpr unsigned int c_maxSide = 256;

    // A side of 0 becomes 128, one above 256 becomes 256, and each is rounded up to a power of two.
    TouchHeatMap(const AsciiString& name, unsigned int width, unsigned int height);
    static unsigned int ChooseSide(unsigned int requested);

    const Name& GetName() const { return m_name; }
    unsigned int GetWidth() const { return m_width; }
    unsigned int GetHeight() const { return m_height; }
    // Row by row from the top.
    const std::vector<float>& GetValues() const { return m_values; }
    std::vector<float>& GetValues() { return m_values; }
    float GetValue(unsigned int x, unsigned int y) const { return m_values[static_cast<size_t>(y) * m_width + x]; }
    float GetMaxValue() const;
    // Everything the map ever gathered.
    double GetTotal() const;

    // The weight is shared out evenly over the cells the segment crosses, so a quick swipe counts
    // for as long as a touch held still. Ends outside the screen are brought to its edge; a
    // segment with an end or a weight that is not a finite number, or a weight that is not
    // positive, adds nothing.
    void AddLineToScreenValue(const _Vector2<float>& from, const _Vector2<float>& to, float weight);
    void AddScreenValue(const _Vector2<float>& position, float weight);

private:
    Name m_name;
    unsigned int m_width;
    unsigned int m_height;
    std::vector<float> m_values;
};

// The maps the manager keeps, by name (letter case ignored), with a JSON document about them that
// travels in the same file.
class TouchHeatMapContainer
{
public:
    using HeatMaps = UIIDStringValueMapCaseInsensitive<TouchHeatMap*, Internal::IDStringTableDefault>;

    TouchHeatMapContainer() = default;
    ~TouchHeatMapContainer();
    TouchHeatMapContainer(const TouchHeatMapContainer&) = delete;
    TouchHeatMapContainer& operator=(const TouchHeatMapContainer&) = delete;

    HeatMaps& GetHeatMaps() { return m_heatMaps; }
    const HeatMaps& GetHeatMaps() const { return m_heatMaps; }
    Json::Value& GetMetadata() { return m_metadata; }
    const Json::Value& GetMetadata() const { return m_metadata; }

private:
    HeatMaps m_heatMaps;
    Json::Value m_metadata;
};

namespace Serialization
{
// The heat-maps file, version 2. Every value is in the stream's byte order (the manager writes and
// reads with the byte-order word 0x01020304, so its files are big-endian):
//
//   u32  magic               0x484D4150 ("HMAP" read as a big-endian word)
//   u32  version             2
//   u32  map count           at most c_maxMaps
//   per map:
//     u32  name length       1 to c_maxNameLength, then the name's bytes (no terminator)
//     u32  width, u32 height powers of two from 1 to 256
//     f32  cells             width x height, row by row from the top; finite and not negative
//   u32  metadata length     at most c_maxMetadataLength, then the metadata's bytes (compact
//                            JSON, or empty)
//
// and nothing after. The reader checks every count against the bytes that remain before it
// allocates, and refuses a file with any field out of range, with bytes left over, or with two
// maps of one name (letter case ignored).
class SerializedTouchHeatMapsFile
{
public:
    static constexpr uint32_t c_magic = 0x484D4150u;
    static constexpr uint32_t c_version = 2;
    static constexpr uint32_t c_maxMaps = 64;
    static constexpr uint32_t c_maxNameLength = 256;
    static constexpr uint32_t c_maxMetadataLength = 1u << 20;

    // On failure the loaded maps are left empty.
    static bool Load(DataStreamReader& reader, SerializedTouchHeatMapsFile& file);
    // Writes m_heatMaps (null entries are left out). Only version 2 is written: false for any
    // other, or when the writer failed.
    static bool Save(DataStreamWriter& writer, const SerializedTouchHeatMapsFile& file, uint32_t version);

    // What Save writes; the maps stay their owner's.
    std::vector<const TouchHeatMap*> m_heatMaps;
    // What Load read, for the caller to take.
    std::vector<std::unique_ptr<TouchHeatMap>> m_loadedHeatMaps;
    std::string m_metadata;
};
} // namespace Serialization
} // namespace Analytics
} // namespace Lattice
} // namespace Plinth
