// Feeds arbitrary bytes to the particle file reader and, when they read, writes the result back and
// reads that again: an accepted file must survive its own round trip.

#include "engine/platform/particles/ptc_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Plinth::Ptc::File file;
    if (!Plinth::Ptc::Read(data, size, file))
    {
        return 0;
    }
    std::vector<uint8_t> bytes;
    Plinth::Ptc::File again;
    if (!Plinth::Ptc::Write(file, bytes) || !Plinth::Ptc::Read(bytes.data(), bytes.size(), again))
    {
        std::abort();
    }
    return 0;
}
