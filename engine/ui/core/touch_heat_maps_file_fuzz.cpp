// Reads arbitrary bytes as a heat-maps file, as the manager does with whatever lies on the
// documents mount under the file's name; what it accepts must write back to the same bytes.

#include "engine/core/data_stream.h"
#include "engine/ui/core/touch_heat_map.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using Plinth::Lattice::Analytics::Serialization::SerializedTouchHeatMapsFile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    Plinth::DataStreamReader reader(data, static_cast<unsigned int>(size), Plinth::Endian::Big);
    SerializedTouchHeatMapsFile file;
    if (!SerializedTouchHeatMapsFile::Load(reader, file))
    {
        if (!file.m_loadedHeatMaps.empty())
            std::abort();
        return 0;
    }
    for (const auto& map : file.m_loadedHeatMaps)
        file.m_heatMaps.push_back(map.get());
    Plinth::DataStreamWriter writer(Plinth::Endian::Big);
    if (!SerializedTouchHeatMapsFile::Save(writer, file, SerializedTouchHeatMapsFile::c_version) ||
        writer.GetSize() != size || std::memcmp(writer.GetData(), data, size) != 0)
        std::abort();
    return 0;
}
