/*
 * Turns PNG bytes or raw RGBA rows into an Image that owns its pixels. PNG input passes a check of
 * its signature and header chunk before libpng sees it, so an oversized or malformed header is
 * turned away before pixel memory is set aside. Both factories return null on failure, and an
 * image they return holds exactly width x height x 4 bytes.
 */
#include "engine/platform/kits/views/image.h"

#include <png.h>

#include <cstring>

namespace Plinth
{
namespace Kits
{
namespace
{
// PNG stores integers most significant byte first: 00 00 01 00 reads as 256. Each byte is widened
// to unsigned before the shift, so a high first byte cannot run into an int's sign bit.
uint32_t BigEndian32(const uint8_t* bytes)
{
    return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
           (static_cast<uint32_t>(bytes[2]) << 8) | static_cast<uint32_t>(bytes[3]);
}

bool DepthFitsColourType(uint8_t depth, uint8_t colourType)
{
    switch (colourType)
    {
    case 0: // grey
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: // palette
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2: // truecolour
    case 4: // grey and alpha
    case 6: // truecolour and alpha
        return depth == 8 || depth == 16;
    default:
        return false;
    }
}
} // namespace

bool Image::HasPngHeader(const uint8_t* bytes, size_t size, uint32_t* width, uint32_t* height)
{
    static const uint8_t c_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The signature, then the header chunk: length, type, 13 bytes of data and its check value.
    constexpr size_t c_headerEnd = 8 + 4 + 4 + 13 + 4;
    // The length test comes before any read: the fixed offsets used below reach byte 28 of the 33
    // required.
    if (bytes == nullptr || size < c_headerEnd || std::memcmp(bytes, c_signature, 8) != 0)
        return false;
    const uint8_t* chunk = bytes + 8;
    if (BigEndian32(chunk) != 13 || std::memcmp(chunk + 4, "IHDR", 4) != 0)
        return false;
    const uint8_t* data = chunk + 8;
    const uint32_t w = BigEndian32(data);
    const uint32_t h = BigEndian32(data + 4);
    if (w == 0 || h == 0 || w > c_maxSide || h > c_maxSide)
        return false;
    // Compression, filter and interlace methods: 0, 0 and 0 or 1 are all PNG knows.
    if (!DepthFitsColourType(data[8], data[9]) || data[10] != 0 || data[11] != 0 || data[12] > 1)
        return false;
    if (width != nullptr)
        *width = w;
    if (height != nullptr)
        *height = h;
    return true;
}

std::unique_ptr<Image> Image::FromPngData(const uint8_t* bytes, size_t size)
{
    if (!HasPngHeader(bytes, size))
        return nullptr;
    png_image decoder{};
    decoder.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&decoder, bytes, size) == 0)
    {
        png_image_free(&decoder);
        return nullptr;
    }
    decoder.format = PNG_FORMAT_RGBA;
    std::unique_ptr<Image> image(new Image());
    image->m_pixels.resize(PNG_IMAGE_SIZE(decoder));
    // A row stride of 0 asks libpng for tightly packed rows, width x 4 bytes here, which matches
    // the buffer's size.
    if (png_image_finish_read(&decoder, nullptr, image->m_pixels.data(), 0, nullptr) == 0)
    {
        png_image_free(&decoder);
        return nullptr;
    }
    image->m_width = static_cast<int>(decoder.width);
    image->m_height = static_cast<int>(decoder.height);
    png_image_free(&decoder);
    return image;
}

std::unique_ptr<Image> Image::FromRGBA(const uint8_t* rgba, size_t size, int width, int height)
{
    if (rgba == nullptr || width <= 0 || height <= 0 || static_cast<uint32_t>(width) > c_maxSide ||
        static_cast<uint32_t>(height) > c_maxSide)
        return nullptr;
    // At most 16384 x 16384 x 4 = 1073741824 bytes, so the product cannot wrap. Input beyond this
    // count is ignored.
    const size_t needed = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    if (size < needed)
        return nullptr;
    std::unique_ptr<Image> image(new Image());
    image->m_width = width;
    image->m_height = height;
    image->m_pixels.assign(rgba, rgba + needed);
    return image;
}
} // namespace Kits
} // namespace Plinth
