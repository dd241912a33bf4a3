// Drives the DXT and ETC1 block decoders with arbitrary blocks, image sizes and variants. The
// output buffers are exactly the image's size, so any write outside the image is caught, and the
// input is exactly as long as given, so any read past it is too.

#include "engine/image/texture_compression.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Plinth::TextureCompression;
    if (size < 3 || size > 0xFFFFFFFFu)
        return 0;
    // Byte 0 and 1: width and height of 1 to 64 pixels; byte 2: the DXT variant, 0 to 7.
    const unsigned width = (data[0] & 63) + 1;
    const unsigned height = (data[1] & 63) + 1;
    const unsigned variant = data[2] & 7;
    const std::vector<uint8_t> blocks(data + 3, data + size);
    const uint8_t* in = blocks.empty() ? nullptr : blocks.data();
    const uint32_t length = uint32_t(blocks.size());

    std::vector<uint8_t> bgra(size_t(width) * height * 4);
    const bool dxtFits = DXTC::GetDataSize(width, height, variant) <= length && variant >= 1 && variant <= 5;
    if (DXTC::Decompress(in, width, height, length, variant, bgra.data()) != dxtFits)
        std::abort();

    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    const bool etcFits = ETC::GetDataSize(width, height) <= length;
    if (ETC::Decompress(in, width, height, length, rgb.data()) != etcFits)
        std::abort();

    if (length >= 16)
    {
        uint32_t pixels[16];
        DecodeDXT1Block(in, pixels);
        DecodeDXT3Block(in, pixels);
        DecodeDXT5Block(in, pixels);
        // Every DXT1 pixel is opaque except the transparent black of the three-colour mode.
        DecodeDXT1Block(in, pixels);
        for (uint32_t pixel : pixels)
            if ((pixel >> 24) != 0xFF && pixel != 0)
                std::abort();
    }
    return 0;
}
