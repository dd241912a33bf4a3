#pragma once

#include <cstdint>

namespace Plinth
{
// Software decoders for the block-compressed formats a device may not take: DXT1, DXT3 and DXT5
// (S3TC, the BC1 to BC3 formats) and ETC1. They follow the published block formats bit for bit,
// decode partial blocks at the right and bottom edges, write only pixels inside the image and
// refuse input shorter than the blocks the image needs.
namespace TextureCompression
{
// One 4 x 4 block into sixteen 0xAARRGGBB values, row-major. DXT1 gives its punch-through pixels
// alpha 0 and every other pixel alpha 255.
void DecodeDXT1Block(const uint8_t* block, uint32_t pixels[16]);
void DecodeDXT3Block(const uint8_t* block, uint32_t pixels[16]);
void DecodeDXT5Block(const uint8_t* block, uint32_t pixels[16]);

class DXTC
{
public:
    // Bytes of the blocks a width x height image needs; 0 for a variant other than 1 to 5.
    static uint64_t GetDataSize(unsigned width, unsigned height, unsigned variant);

    // Decodes a whole image into width x height pixels of 4 bytes, B, G, R, A in memory (the
    // value 0xAARRGGBB stored little-endian), rows top to bottom without gaps. Variant 1 is DXT1,
    // 2 and 3 DXT3, 4 and 5 DXT5; premultiplied colours are not divided back. False, with nothing
    // written, for an unknown variant or data shorter than the image's blocks.
    static bool Decompress(const uint8_t* data, unsigned width, unsigned height, uint32_t dataSize,
                           unsigned variant, uint8_t* output);
};

class ETC
{
public:
    // Bytes of the 8-byte blocks a width x height image needs.
    static uint64_t GetDataSize(unsigned width, unsigned height);

    // Decodes a whole ETC1 image into width x height pixels of 3 bytes, R, G, B, rows top to
    // bottom without gaps. False, with nothing written, for data shorter than the image's blocks.
    static bool Decompress(const uint8_t* data, unsigned width, unsigned height, uint32_t dataSize,
                           uint8_t* output);

    // One block, given as its two big-endian words, into the image at block position (x, y) in
    // pixels; pixels of the block outside the width x height image are not written.
    static void decompressBlockDiffFlip(uint32_t block1, uint32_t block2, uint8_t* output, unsigned width,
                                        unsigned height, unsigned startx, unsigned starty);
};
} // namespace TextureCompression
} // namespace Plinth
