#pragma once

#include "engine/core/smart_ptr.h"
#include "engine/image/texture_source.h"

#include <cstdint>

namespace Plinth
{
class File;

namespace TextureFileFormat
{
// The last reader of the loader's chain: JPEG, PNG, TGA and GIF files decoded by FreeImage.
class FreeImageLib
{
public:
    // New data describing the decoded picture (first row the top one), or null to decline.
    static TextureSource::Data* Read(const uint8_t* bytes, uint32_t length);

    // FreeImage allocates the whole picture from the header before it decodes a pixel, so a
    // picture larger than any file of this length could encode is declined unread. The figure is
    // deflate's best ratio (1032:1) times the eight pixels a byte of a 1-bit PNG holds; JPEG, GIF
    // and TGA compress less.
    static constexpr uint64_t c_maxPixelsPerFileByte = 1032 * 8;
};
} // namespace TextureFileFormat

// Writes 32-bit pixels, 4 x width bytes a row in the memory order B, G, R, A, as a PNG file. With
// topDown false the first row is the bottom of the picture. False when the file is not open for
// writing, the pixels cannot be encoded or any byte of the file could not be written.
bool WritePNGFile(const void* pixels, unsigned width, unsigned height, File& file, bool topDown);
// Writes level 0 of layer 0 of the source, converted to 32 bits, with its first row at the bottom.
bool WritePNGFile(const SmartPtr<TextureSource>& source, File& file);
} // namespace Plinth
