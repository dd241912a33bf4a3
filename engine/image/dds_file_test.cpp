/*
 * Builds small DDS files in memory, runs them through DDSFormat::Read and checks the description,
 * the level and layer bytes, or the refusal that comes back. The tests fill a DdsHeader, DdsFile
 * turns it into bytes, and the local Read wraps the result in an owning pointer. Pixel data
 * normally follows a computed pattern, so HoldsFileBytes can compare a block with its expected
 * place in the file without keeping the file. The uncompressed formats are also converted to RGBA,
 * which checks the described channel order and byte order against real pixels.
 */
#include "engine/image/dds_file.h"

#include "engine/image/texture_test_source.h"
#include "engine/image/texture_converter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Plinth;
using namespace Plinth::TextureFileFormat;
using CD = TextureInfo::ChannelDescription;
using PF = TextureInfo::PixelFormat;

namespace
{
using Bytes = std::vector<uint8_t>;

// A small writer of the container: the fields a DDS writer fills, then the pixel bytes.
struct DdsHeader
{
    uint32_t width = 4;
    uint32_t height = 4;
    uint32_t flags = 0x1007; // caps, height, width, pixel format
    uint32_t pitchOrLinearSize = 0;
    // The reader takes a depth of 0 or 1 as one layer, and a mip count of 0 or 1 as one level.
    uint32_t depth = 0;
    uint32_t mipCount = 0;
    // Null selects the bit-mask description; otherwise bitCount and masks are left out of the
    // file.
    const char* fourCC = nullptr;
    uint32_t bitCount = 0;
    uint32_t masks[4] = {}; // red, green, blue, alpha
    uint32_t caps2 = 0;
};

// Overwrites four existing bytes, lowest first, as the reader assembles them; at + 3 must lie
// inside the buffer.
void PutU32(Bytes& bytes, size_t at, uint32_t value)
{
    for (unsigned i = 0; i < 4; ++i)
        bytes[at + i] = uint8_t(value >> (8 * i));
}

// Pixel byte i of the data is i * 7 + 3 (mod 256), so every block's origin in the file shows.
uint8_t DataByte(size_t i)
{
    return uint8_t(i * 7 + 3);
}

// If pixels is not empty, it becomes the data and dataBytes is ignored; otherwise dataBytes
// pattern bytes follow the header. A test can pass fewer bytes than the header promises to get a
// truncated file.
Bytes DdsFile(const DdsHeader& header, size_t dataBytes, const Bytes& pixels = {})
{
    // The data starts at byte 128, DDSFormat::c_headerEnd. Fields not written below stay zero.
    Bytes bytes(128, 0);
    std::memcpy(bytes.data(), "DDS ", 4);
    PutU32(bytes, 4, 124);
    PutU32(bytes, 8, header.flags);
    PutU32(bytes, 12, header.height);
    PutU32(bytes, 16, header.width);
    PutU32(bytes, 20, header.pitchOrLinearSize);
    PutU32(bytes, 24, header.depth);
    PutU32(bytes, 28, header.mipCount);
    PutU32(bytes, 76, 32);
    if (header.fourCC != nullptr)
    {
        PutU32(bytes, 80, 0x4);
        // Copies exactly four characters without the terminator, so the string needs at least
        // four.
        std::memcpy(bytes.data() + 84, header.fourCC, 4);
    }
    else
    {
        // Neither value has the 0x4 bit, the only pixel flag the reader tests, so both lead it to
        // the masks.
        PutU32(bytes, 80, header.masks[3] != 0 ? 0x41 : 0x40);
        PutU32(bytes, 88, header.bitCount);
        for (unsigned i = 0; i < 4; ++i)
            PutU32(bytes, 92 + 4 * i, header.masks[i]);
    }
    PutU32(bytes, 108, 0x1000);
    PutU32(bytes, 112, header.caps2);
    if (!pixels.empty())
    {
        bytes.insert(bytes.end(), pixels.begin(), pixels.end());
        return bytes;
    }
    for (size_t i = 0; i < dataBytes; ++i)
        bytes.push_back(DataByte(i));
    return bytes;
}

// The caller owns the result. It has its own copy of the pixels, so the file may be a temporary
// that is gone after the call.
std::unique_ptr<TextureSource::Data> Read(const Bytes& bytes)
{
    return std::unique_ptr<TextureSource::Data>(DDSFormat::Read(bytes.data(), uint32_t(bytes.size())));
}

// Spells the channels in stored order, from the pixel's most significant bits down. Channels
// without bits are spelled too, so 565 gives "R5G6B5A0".
std::string Channels(const PF& format)
{
    std::string text;
    for (const CD& channel : format.m_channels)
        text += std::string(1, CD::ChannelTypeCharID[channel.GetType()]) + std::to_string(channel.m_bits);
    return text;
}

// Whether block (layer, level) holds `size` bytes copied from data offset `offset` of the file.
::testing::AssertionResult HoldsFileBytes(const TextureSource::Data& data, unsigned layer, unsigned level,
                                          uint32_t size, size_t offset)
{
    // The size is compared before the bytes, so the loop cannot run past the block when the reader
    // kept a level of another size.
    uint32_t actual = 0;
    const uint8_t* block = data.GetLayer(layer, level, actual);
    if (block == nullptr)
        return ::testing::AssertionFailure() << "no block";
    if (actual != size)
        return ::testing::AssertionFailure() << "size " << actual << " instead of " << size;
    for (uint32_t i = 0; i < size; ++i)
        if (block[i] != DataByte(offset + i))
            return ::testing::AssertionFailure() << "byte " << i << " is not file data byte " << offset + i;
    return ::testing::AssertionSuccess();
}
} // namespace

TEST(DDSFileTest, DescribesUncompressedPixelsFromTheirMasks)
{
    struct Case
    {
        const char* name;
        uint32_t bitCount;
        uint32_t masks[4];
        const char* channels;
        // Bytes per stored pixel, since the reader describes a pixel as groups of one byte: 24
        // bits give 3.
        unsigned groupCount;
        Bytes pixel;     // one stored pixel
        Bytes converted; // that pixel as R, G, B, A bytes
    };
    // The reader sorts masks from high to low and gives bits no mask covers to an X channel. For
    // X8R8G8B8 those are 0xFF000000, so X comes first and the empty alpha drops out as the fifth
    // channel. Equal masks keep the order R, G, B, A, X, which puts G0B0A0 after the 8-bit red.
    // The pixel bytes form a little-endian word: {0x00, 0xF8} is 0xF800, full red in 565. A format
    // without alpha converts to alpha 255.
    const Case cases[] = {
        {"565", 16, {0xF800, 0x07E0, 0x001F, 0}, "R5G6B5A0", 2, {0x00, 0xF8}, {255, 0, 0, 255}},
        {"A8R8G8B8",
         32,
         {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
         "A8R8G8B8",
         4,
         {0x30, 0x20, 0x10, 0x80},
         {0x10, 0x20, 0x30, 0x80}},
        {"X8R8G8B8",
         32,
         {0x00FF0000, 0x0000FF00, 0x000000FF, 0},
         "X8R8G8B8",
         4,
         {1, 2, 3, 4},
         {3, 2, 1, 255}},
        {"R8G8B8", 24, {0xFF0000, 0x00FF00, 0x0000FF, 0}, "R8G8B8A0", 3, {1, 2, 3}, {3, 2, 1, 255}},
        {"A1R5G5B5", 16, {0x7C00, 0x03E0, 0x001F, 0x8000}, "A1R5G5B5", 2, {0x1F, 0x00}, {0, 0, 255, 0}},
        {"A8B8G8R8",
         32,
         {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000},
         "A8B8G8R8",
         4,
         {1, 2, 3, 4},
         {1, 2, 3, 4}},
        {"8-bit red", 8, {0xFF, 0, 0, 0}, "R8G0B0A0", 1, {0x42}, {0x42, 0, 0, 255}},
    };
    const PF rgba8 = MakeRawFormat({{CD::CT_R, 8}, {CD::CT_G, 8}, {CD::CT_B, 8}, {CD::CT_A, 8}});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DdsHeader header;
        // At 1 x 1, the one pixel is the whole of level 0, and the file needs no further data.
        header.width = 1;
        header.height = 1;
        header.bitCount = c.bitCount;
        std::memcpy(header.masks, c.masks, sizeof(header.masks));
        const auto data = Read(DdsFile(header, 0, c.pixel));
        ASSERT_NE(data, nullptr);
        const TextureInfo::DataInfo& info = data->m_dataInfo;
        EXPECT_EQ(info.m_pixelFormat.m_compression.m_kind, 0);
        EXPECT_EQ(Channels(info.m_pixelFormat), c.channels);
        EXPECT_EQ(info.m_pixelFormat.m_numberFormat.GetEndianGroupCount(), c.groupCount);
        EXPECT_EQ(info.m_pixelFormat.m_numberFormat.GetEndianGroupSize(), 1u);
        // The description must say how the stored bytes are read: converting shows it.
        TextureSource::Data* converted = TextureConverter::TryConvert(data.get(), rgba8);
        ASSERT_NE(converted, nullptr);
        uint32_t size = 0;
        const uint8_t* out = converted->GetLayer(0, 0, size);
        EXPECT_EQ(Bytes(out, out + size), c.converted);
        // Comes after the comparison because out points into the converted data.
        TextureConverter::TryConvertCleanup(converted);
    }
}

TEST(DDSFileTest, DeclinesWhatItCannotDescribe)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    DdsHeader dxt1;
    dxt1.fourCC = "DXT1";
    // One 4 x 4 DXT1 block takes 8 bytes, so this file is exactly complete.
    const Bytes good = DdsFile(dxt1, 8);
    Bytes badMagic = good;
    badMagic[3] = 'X';
    auto withFourCC = [](const char* fourCC)
    {
        DdsHeader header;
        header.fourCC = fourCC;
        // 64 bytes would be enough for a 4 x 4 image in any DXT format, so a refusal comes from
        // the code and not from missing data.
        return DdsFile(header, 64);
    };
    auto withMasks = [](uint32_t bitCount, uint32_t r, uint32_t g, uint32_t b, uint32_t a)
    {
        DdsHeader header;
        header.bitCount = bitCount;
        header.masks[0] = r;
        header.masks[1] = g;
        header.masks[2] = b;
        header.masks[3] = a;
        return DdsFile(header, 4 * 4 * 4);
    };
    auto withSize = [](uint32_t width, uint32_t height, uint32_t depth)
    {
        DdsHeader header;
        header.fourCC = "DXT5";
        header.width = width;
        header.height = height;
        header.depth = depth;
        // Cut to 16 bits, a width of 65540 would be 4 and a depth of 65538 would be 2. The 256
        // bytes would cover such an image, so only the range check can decline it.
        return DdsFile(header, 256);
    };
    // The mask cases fail on the sum of the channel widths. The overlapping ones span 8 + 8 + 9 +
    // 8 = 33 bits in a 32-bit pixel. With alpha at 0xFF0000 in a 16-bit pixel, the first four
    // channels already add up to 27, and a fifth one is left over.
    const Case cases[] = {
        {"shorter than the header", Bytes(good.begin(), good.begin() + 127)},
        {"wrong magic", badMagic},
        {"unknown FourCC", withFourCC("ATI2")},
        {"DXT6", withFourCC("DXT6")},
        {"overlapping masks", withMasks(32, 0x00FF0000, 0x0001FF00, 0x000000FF, 0xFF000000)},
        {"mask past the pixel", withMasks(16, 0xF800, 0x07E0, 0x001F, 0xFF0000)},
        {"bit count not whole bytes", withMasks(12, 0xF00, 0x0F0, 0x00F, 0)},
        {"no bit count", withMasks(0, 0, 0, 0, 0)},
        {"zero width", withSize(0, 4, 0)},
        {"width past 16 bits", withSize(65536 + 4, 4, 0)},
        {"depth past 16 bits", withSize(4, 4, 65536 + 2)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read(c.bytes), nullptr);
    }
    // The control case: the unaltered file is accepted, so the short file and the one with the
    // wrong magic fail only through their one change.
    EXPECT_NE(Read(good), nullptr);
}

TEST(DDSFileTest, ReadsMipChainsLevelByLevel)
{
    const PF rgb565 = MakeRawFormat({{CD::CT_R, 5}, {CD::CT_G, 6}, {CD::CT_B, 5}}, 2);
    struct Case
    {
        const char* name;
        const char* fourCC;
        uint32_t width, height, mipCount, flags, linearSize;
        const PF* format;
        std::vector<uint32_t> levelSizes;
    };
    // Blocks of 4 x 4 pixels at 8 bytes each: 64 x 64 blocks make 32768. From the 4 x 4 level
    // down, a level still takes one whole block, hence the three 8s. These nine levels are also
    // the limit for a mip count of 40.
    const std::vector<uint32_t> chain256 = {32768, 8192, 2048, 512, 128, 32, 8, 8, 8};
    // Partial blocks count as whole: 10 x 6 in DXT3 is 3 x 2 blocks of 16 bytes, 96 in all, and
    // its 5 x 3 level is 2 x 1 blocks, 32. A side that reaches 1 stays there, so 8 x 2 in 565 goes
    // 32, 8, 4, 2.
    const Case cases[] = {
        {"DXT1 256 x 256, no size flags", "DXT1", 256, 256, 9, 0x1007, 0, &PF::PF_DXT1, chain256},
        // Writers give the linear size of level 0 only; the levels lie one after another at
        // their own sizes.
        {"DXT1 with a linear size", "DXT1", 256, 256, 9, 0x81007, 32768, &PF::PF_DXT1, chain256},
        {"mip count past the 1 x 1 level", "DXT1", 256, 256, 40, 0x1007, 0, &PF::PF_DXT1, chain256},
        {"DXT2 as DXT3, edge blocks", "DXT2", 10, 6, 3, 0x1007, 0, &PF::PF_DXT3, {96, 32, 16}},
        {"DXT4 as DXT5, non-square", "DXT4", 8, 2, 4, 0x1007, 0, &PF::PF_DXT5, {32, 16, 16, 16}},
        {"DXT5 without mips", "DXT5", 4, 4, 0, 0x1007, 0, &PF::PF_DXT5, {16}},
        // The pitch of level 0 says nothing of the 1-pixel rows of the small levels.
        {"565 with a pitch, non-square", nullptr, 8, 2, 4, 0x100F, 16, &rgb565, {32, 8, 4, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DdsHeader header;
        header.fourCC = c.fourCC;
        header.width = c.width;
        header.height = c.height;
        header.mipCount = c.mipCount;
        header.flags = c.flags;
        header.pitchOrLinearSize = c.linearSize;
        // Set for every case, but DdsFile writes the bit count and masks only when there is no
        // FourCC.
        header.bitCount = 16;
        header.masks[0] = 0xF800;
        header.masks[1] = 0x07E0;
        header.masks[2] = 0x001F;
        size_t total = 0;
        for (uint32_t size : c.levelSizes)
            total += size;
        // The file holds exactly the expected bytes. If the reader took any level for larger, the
        // data would run out and the level count below would be too small.
        const auto data = Read(DdsFile(header, total));
        ASSERT_NE(data, nullptr);
        const TextureInfo::DataInfo& info = data->m_dataInfo;
        EXPECT_EQ(PF::Compare(info.m_pixelFormat, *c.format), 0);
        EXPECT_EQ(info.m_width, c.width);
        EXPECT_EQ(info.m_height, c.height);
        EXPECT_EQ(info.m_imageWidth, c.width);
        EXPECT_EQ(info.m_imageHeight, c.height);
        EXPECT_EQ(info.m_textureType, TextureInfo::TEXTURE_TYPE_2D);
        EXPECT_EQ(info.m_layers, 1);
        ASSERT_EQ(info.m_mipmaps, c.levelSizes.size());
        size_t offset = 0;
        for (unsigned level = 0; level < c.levelSizes.size(); ++level)
        {
            EXPECT_TRUE(HoldsFileBytes(*data, 0, level, c.levelSizes[level], offset)) << "level " << level;
            offset += c.levelSizes[level];
        }
        // Starts at 1 to show that a failed GetLayer sets the size to 0.
        uint32_t size = 1;
        EXPECT_EQ(data->GetLayer(0, info.m_mipmaps, size), nullptr);
        EXPECT_EQ(data->GetLayer(1, 0, size), nullptr);
        EXPECT_EQ(size, 0u);
    }
}

TEST(DDSFileTest, ReadsLayersCubeMapsAndVolumes)
{
    // Two layers with three levels: each level holds both layers before the next level starts.
    DdsHeader layered;
    layered.fourCC = "DXT1";
    layered.width = 8;
    layered.height = 8;
    layered.depth = 2;
    layered.mipCount = 3;
    // Per layer the levels take 32, 8 and 8 bytes, so level 1 starts at 64 and level 2 at 80, with
    // layer 1 following 8 bytes into each.
    auto data = Read(DdsFile(layered, 2 * (32 + 8 + 8)));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_dataInfo.m_layers, 2);
    EXPECT_EQ(data->m_dataInfo.m_mipmaps, 3);
    EXPECT_TRUE(HoldsFileBytes(*data, 0, 0, 32, 0));
    EXPECT_TRUE(HoldsFileBytes(*data, 1, 0, 32, 32));
    EXPECT_TRUE(HoldsFileBytes(*data, 1, 1, 8, 64 + 8));
    EXPECT_TRUE(HoldsFileBytes(*data, 1, 2, 8, 80 + 8));

    // A cube map without a depth is its first face with that face's levels, which lead the file.
    DdsHeader cube;
    cube.bitCount = 32;
    cube.masks[0] = 0x00FF0000;
    cube.masks[1] = 0x0000FF00;
    cube.masks[2] = 0x000000FF;
    cube.masks[3] = 0xFF000000;
    cube.mipCount = 3;
    // 0x200 marks the cube map and is the bit the reader tests; 0xFC00 marks all six faces as
    // present.
    cube.caps2 = 0x200 | 0xFC00;
    // Each face takes 64 + 16 + 4 = 84 bytes. With one layer the reader uses the first 84, where
    // level 2 starts at 80, and ignores the other five faces.
    data = Read(DdsFile(cube, 6 * (64 + 16 + 4)));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_dataInfo.m_textureType, TextureInfo::TEXTURE_TYPE_CUBE);
    EXPECT_EQ(data->m_dataInfo.m_layers, 1);
    EXPECT_EQ(data->m_dataInfo.m_mipmaps, 3);
    EXPECT_TRUE(HoldsFileBytes(*data, 0, 2, 4, 80));

    // A volume's slices halve level by level; its first level, all slices, is read alone.
    DdsHeader volume = cube;
    // Replaces the cube bits rather than adding to them, because the reader tests for a cube map
    // first. The mip count of 3 is kept from the copy, so the single level expected below is the
    // reader's doing.
    volume.caps2 = 0x200000;
    volume.depth = 4;
    data = Read(DdsFile(volume, 4 * 64 + 2 * 16 + 4));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_dataInfo.m_textureType, TextureInfo::TEXTURE_TYPE_VOLUME);
    EXPECT_EQ(data->m_dataInfo.m_layers, 4);
    EXPECT_EQ(data->m_dataInfo.m_mipmaps, 1);
    EXPECT_TRUE(HoldsFileBytes(*data, 3, 0, 64, 192));
}

TEST(DDSFileTest, KeepsTheWholeLevelsAndLayersOfATruncatedFile)
{
    struct Case
    {
        const char* name;
        uint32_t depth;
        size_t dataBytes;
        int layers; // -1: declined
        int mipmaps;
    };
    // 8 x 8 DXT1 with four levels: 32, 8, 8 and 8 bytes per layer.
    const Case cases[] = {
        {"whole file", 0, 56, 1, 4},
        {"inside level 2", 0, 45, 1, 2},
        {"inside level 0", 0, 31, -1, 0},
        {"no pixel data", 0, 0, -1, 0},
        {"three layers, inside level 1's third layer", 3, 96 + 16 + 4, 2, 2},
        {"three layers, at level 1's first layer", 3, 96 + 7, 3, 1},
        {"three layers, inside level 0's second layer", 3, 40, 1, 1},
        {"three layers, inside level 0's first layer", 3, 20, -1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DdsHeader header;
        header.fourCC = "DXT1";
        header.width = 8;
        header.height = 8;
        header.mipCount = 4;
        header.depth = c.depth;
        const auto data = Read(DdsFile(header, c.dataBytes));
        if (c.layers < 0)
        {
            EXPECT_EQ(data, nullptr);
            continue;
        }
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->m_dataInfo.m_layers, c.layers);
        EXPECT_EQ(data->m_dataInfo.m_mipmaps, c.mipmaps);
        // The offsets below need the file's layer count, not the kept one: with two of three
        // layers kept, level 1 still starts at 96, and its second layer is at 104.
        const unsigned fileLayers = c.depth >= 2 ? c.depth : 1;
        EXPECT_TRUE(HoldsFileBytes(*data, unsigned(c.layers - 1), 0, 32, size_t(c.layers - 1) * 32));
        if (c.mipmaps >= 2)
        {
            EXPECT_TRUE(HoldsFileBytes(*data, unsigned(c.layers - 1), 1, 8,
                                       fileLayers * 32 + size_t(c.layers - 1) * 8));
        }
        uint32_t size = 0;
        EXPECT_EQ(data->GetLayer(0, unsigned(c.mipmaps), size), nullptr);
        EXPECT_EQ(data->GetLayer(unsigned(c.layers), 0, size), nullptr);
    }

    // A header promising a huge image is refused against the bytes it has, before any allocation.
    DdsHeader huge;
    // The sizes are the largest the header check lets through, so the refusal comes from comparing
    // level 0, 65535 x 65535 x 4 bytes or about 17 GB, with the 1024 bytes present.
    huge.width = 65535;
    huge.height = 65535;
    huge.depth = 65535;
    huge.mipCount = 17;
    huge.bitCount = 32;
    huge.masks[0] = 0x00FF0000;
    huge.masks[1] = 0x0000FF00;
    huge.masks[2] = 0x000000FF;
    huge.masks[3] = 0xFF000000;
    EXPECT_EQ(Read(DdsFile(huge, 1024)), nullptr);
}
