// An ad space's "adspaceDimensions" comes from screen data: any bytes must give a size or none,
// and a size that the aspect ratio can divide by.

#include "engine/ui/widgets/component_advertising_space.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using Plinth::ComponentAdvertisingSpace;
    // The property holds text up to its first NUL, as the string property would.
    const std::string text(reinterpret_cast<const char*>(data), size);
    float width = -1.0f;
    float height = -1.0f;
    ComponentAdvertisingSpace::ParseDimensions(text.c_str(), width, height);
    const bool none = width == 0.0f && height == 0.0f;
    const bool sized = width >= 1.0f && height >= 1.0f && width <= ComponentAdvertisingSpace::c_maxDimension &&
                       height <= ComponentAdvertisingSpace::c_maxDimension;
    if (!none && !sized)
        std::abort();
    if (sized && !std::isfinite(width / height))
        std::abort();
    return 0;
}
