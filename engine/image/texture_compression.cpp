#include "engine/image/texture_compression.h"

#include <cstring>

namespace Plinth
{
namespace TextureCompression
{
namespace
{
constexpr uint32_t c_opaque = 0xFF000000u;

inline uint32_t ReadU16(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
}

inline uint32_t ReadU32LE(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline uint32_t ReadU32BE(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline uint32_t Pack(uint32_t r, uint32_t g, uint32_t b)
{
    return (r << 16) | (g << 8) | b;
}

// The colour half of every DXT block. Endpoints widen by repeating their top bits, so 5-bit 31
// and 6-bit 63 both become 255. DXT1 chooses its three-colour mode (with index 3 transparent
// black) when colour0 <= colour1 as raw 16-bit values; DXT3 and DXT5 always interpolate four
// colours. Colours of DXT3 and DXT5 carry alpha 0, for their alpha half to fill in.
inline void ColourPalette(const uint8_t* block, bool dxt1, uint32_t palette[4])
{
    const uint32_t c0 = ReadU16(block);
    const uint32_t c1 = ReadU16(block + 2);
    const uint32_t r0 = ((c0 >> 8) & 0xF8) | (c0 >> 13);
    const uint32_t g0 = ((c0 >> 3) & 0xFC) | ((c0 >> 9) & 0x03);
    const uint32_t b0 = ((c0 << 3) & 0xF8) | ((c0 >> 2) & 0x07);
    const uint32_t r1 = ((c1 >> 8) & 0xF8) | (c1 >> 13);
    const uint32_t g1 = ((c1 >> 3) & 0xFC) | ((c1 >> 9) & 0x03);
    const uint32_t b1 = ((c1 << 3) & 0xF8) | ((c1 >> 2) & 0x07);
    const uint32_t alpha = dxt1 ? c_opaque : 0;
    palette[0] = alpha | Pack(r0, g0, b0);
    palette[1] = alpha | Pack(r1, g1, b1);
    if (!dxt1 || c0 > c1)
    {
        palette[2] = alpha | Pack((2 * r0 + r1) / 3, (2 * g0 + g1) / 3, (2 * b0 + b1) / 3);
        palette[3] = alpha | Pack((r0 + 2 * r1) / 3, (g0 + 2 * g1) / 3, (b0 + 2 * b1) / 3);
    }
    else
    {
        palette[2] = alpha | Pack((r0 + r1) / 2, (g0 + g1) / 2, (b0 + b1) / 2);
        palette[3] = 0;
    }
}

inline void DecodeColours(const uint8_t* block, bool dxt1, uint32_t pixels[16])
{
    uint32_t palette[4];
    ColourPalette(block, dxt1, palette);
    const uint32_t indices = ReadU32LE(block + 4);
    for (unsigned k = 0; k < 16; ++k)
        pixels[k] = palette[(indices >> (2 * k)) & 3];
}

// Each block of sixteen pixels goes to its 4 x 4 square; squares cut by the right or bottom edge
// write only their pixels inside the image.
template <unsigned BytesPerPixel, typename PixelWriter>
inline void PlaceBlock(uint8_t* output, unsigned width, unsigned height, unsigned x, unsigned y,
                       const PixelWriter& writePixel)
{
    const unsigned columns = width - x < 4 ? width - x : 4;
    const unsigned rows = height - y < 4 ? height - y : 4;
    for (unsigned row = 0; row < rows; ++row)
    {
        uint8_t* out = output + (size_t(y + row) * width + x) * BytesPerPixel;
        for (unsigned column = 0; column < columns; ++column, out += BytesPerPixel)
            writePixel(out, row * 4 + column);
    }
}

inline void WriteBlock32(uint8_t* output, unsigned width, unsigned height, unsigned x, unsigned y,
                         const uint32_t pixels[16])
{
    if (width - x >= 4 && height - y >= 4)
    {
        // Pixels are 0xAARRGGBB stored little-endian, which is this machine's order.
        for (unsigned row = 0; row < 4; ++row)
            std::memcpy(output + (size_t(y + row) * width + x) * 4, pixels + row * 4, 16);
        return;
    }
    PlaceBlock<4>(output, width, height, x, y,
                  [pixels](uint8_t* out, unsigned k) { std::memcpy(out, pixels + k, 4); });
}

// Modifiers a and b of each ETC1 table codeword; index bits 00, 01, 10, 11 select +a, +b, -a, -b.
constexpr int c_etcModifiers[8][4] = {
    {2, 8, -2, -8},     {5, 17, -5, -17},   {9, 29, -9, -29},     {13, 42, -13, -42},
    {18, 60, -18, -60}, {24, 80, -24, -80}, {33, 106, -33, -106}, {47, 183, -47, -183},
};

inline uint8_t Clamp255(int value)
{
    return uint8_t(value < 0 ? 0 : value > 255 ? 255 : value);
}

inline int Extend5(int value)
{
    return (value << 3) | (value >> 2);
}

// A 3-bit two's-complement offset.
inline int SignExtend3(uint32_t value)
{
    return int(value & 3) - int(value & 4);
}
} // namespace

void DecodeDXT1Block(const uint8_t* block, uint32_t pixels[16])
{
    DecodeColours(block, true, pixels);
}

void DecodeDXT3Block(const uint8_t* block, uint32_t pixels[16])
{
    DecodeColours(block + 8, false, pixels);
    for (unsigned i = 0; i < 8; ++i)
    {
        // Byte i holds pixel 2i in its low nibble; a nibble widens to 8 bits by repetition.
        const uint32_t low = block[i] & 0x0F;
        const uint32_t high = block[i] >> 4;
        pixels[2 * i] |= (low * 17) << 24;
        pixels[2 * i + 1] |= (high * 17) << 24;
    }
}

void DecodeDXT5Block(const uint8_t* block, uint32_t pixels[16])
{
    DecodeColours(block + 8, false, pixels);
    const uint32_t a0 = block[0];
    const uint32_t a1 = block[1];
    uint32_t alphas[8];
    alphas[0] = a0;
    alphas[1] = a1;
    if (a0 > a1)
    {
        for (uint32_t k = 2; k < 8; ++k)
            alphas[k] = ((8 - k) * a0 + (k - 1) * a1) / 7;
    }
    else
    {
        // Equal endpoints fall in this mode too, so indices 6 and 7 still give 0 and 255.
        for (uint32_t k = 2; k < 6; ++k)
            alphas[k] = ((6 - k) * a0 + (k - 1) * a1) / 5;
        alphas[6] = 0;
        alphas[7] = 255;
    }
    const uint64_t indices = uint64_t(ReadU32LE(block + 2)) | (uint64_t(ReadU16(block + 6)) << 32);
    for (unsigned k = 0; k < 16; ++k)
        pixels[k] |= alphas[(indices >> (3 * k)) & 7] << 24;
}

uint64_t DXTC::GetDataSize(unsigned width, unsigned height, unsigned variant)
{
    if (variant < 1 || variant > 5)
        return 0;
    const uint64_t blocks = ((uint64_t(width) + 3) / 4) * ((uint64_t(height) + 3) / 4);
    return blocks * (variant == 1 ? 8 : 16);
}

bool DXTC::Decompress(const uint8_t* data, unsigned width, unsigned height, uint32_t dataSize,
                      unsigned variant, uint8_t* output)
{
    if (variant < 1 || variant > 5)
        return false;
    const uint64_t needed = GetDataSize(width, height, variant);
    if (needed > dataSize || (needed > 0 && (data == nullptr || output == nullptr)))
        return false;
    const unsigned blockBytes = variant == 1 ? 8 : 16;
    uint32_t pixels[16];
    for (unsigned y = 0; y < height; y += 4)
    {
        for (unsigned x = 0; x < width; x += 4, data += blockBytes)
        {
            if (variant == 1)
                DecodeDXT1Block(data, pixels);
            else if (variant <= 3)
                DecodeDXT3Block(data, pixels);
            else
                DecodeDXT5Block(data, pixels);
            WriteBlock32(output, width, height, x, y, pixels);
        }
    }
    return true;
}

uint64_t ETC::GetDataSize(unsigned width, unsigned height)
{
    return ((uint64_t(width) + 3) / 4) * ((uint64_t(height) + 3) / 4) * 8;
}

bool ETC::Decompress(const uint8_t* data, unsigned width, unsigned height, uint32_t dataSize, uint8_t* output)
{
    const uint64_t needed = GetDataSize(width, height);
    if (needed > dataSize || (needed > 0 && (data == nullptr || output == nullptr)))
        return false;
    for (unsigned y = 0; y < height; y += 4)
    {
        for (unsigned x = 0; x < width; x += 4, data += 8)
            decompressBlockDiffFlip(ReadU32BE(data), ReadU32BE(data + 4), output, width, height, x, y);
    }
    return true;
}

void ETC::decompressBlockDiffFlip(uint32_t block1, uint32_t block2, uint8_t* output, unsigned width,
                                  unsigned height, unsigned startx, unsigned starty)
{
    if (startx >= width || starty >= height)
        return;
    int base[2][3];
    if (block1 & 2)
    {
        // A 5-bit base and a signed 3-bit offset per channel; a sum outside 0 to 31 is invalid
        // data and keeps its low 5 bits.
        for (unsigned c = 0; c < 3; ++c)
        {
            const unsigned shift = 27 - 8 * c;
            const int value = int((block1 >> shift) & 0x1F);
            const int offset = SignExtend3(block1 >> (shift - 3));
            base[0][c] = Extend5(value);
            base[1][c] = Extend5((value + offset) & 0x1F);
        }
    }
    else
    {
        for (unsigned c = 0; c < 3; ++c)
        {
            const unsigned shift = 28 - 8 * c;
            base[0][c] = int((block1 >> shift) & 0x0F) * 17;
            base[1][c] = int((block1 >> (shift - 4)) & 0x0F) * 17;
        }
    }
    const int* tables[2] = {c_etcModifiers[(block1 >> 5) & 7], c_etcModifiers[(block1 >> 2) & 7]};
    const bool flip = (block1 & 1) != 0;
    const unsigned columns = width - startx < 4 ? width - startx : 4;
    const unsigned rows = height - starty < 4 ? height - starty : 4;
    for (unsigned x = 0; x < columns; ++x)
    {
        for (unsigned y = 0; y < rows; ++y)
        {
            // Pixels are numbered down the columns; the index's high bit lies in the upper half.
            const unsigned bit = x * 4 + y;
            const unsigned index = ((block2 >> (bit + 15)) & 2) | ((block2 >> bit) & 1);
            const unsigned half = flip ? (y >> 1) : (x >> 1);
            const int modifier = tables[half][index];
            uint8_t* out = output + (size_t(starty + y) * width + startx + x) * 3;
            out[0] = Clamp255(base[half][0] + modifier);
            out[1] = Clamp255(base[half][1] + modifier);
            out[2] = Clamp255(base[half][2] + modifier);
        }
    }
}
} // namespace TextureCompression
} // namespace Plinth
