// Vector images are named by screen data and scripts: arbitrary bytes through the caps a texture's
// SVG file goes through, into the SVG document parser.

#include "engine/ui/widgets/component_texture_handler.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Plinth;
    const uint32_t length = size > 0x7FFFFFFFu ? 0x7FFFFFFFu : static_cast<uint32_t>(size);
    std::unique_ptr<VectorImageDOM::Document> document(
        Lattice::ImageFileLimits::ParseSvgText(reinterpret_cast<const char*>(data), length));
    return 0;
}
