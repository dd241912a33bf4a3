// Feeds any bytes to the picture reader: the header check, then the decoder behind it.

#include "engine/platform/kits/views/image.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using Plinth::Kits::Image;
    uint32_t width = 0;
    uint32_t height = 0;
    if (Image::HasPngHeader(data, size, &width, &height) && (width > Image::c_maxSide || height > Image::c_maxSide))
        __builtin_trap();
    (void)Image::FromPngData(data, size);
    return 0;
}
