/*
 * Checks which byte sequences the three texture file readers accept, and what description and
 * blocks they hand back. Tex1 and Tex2 files are put together by hand from a header, filler and a
 * chosen length, while Tex3 files mostly come from the writer, run against an in-memory file
 * system, and are then damaged one field at a time. The data a reader returns points into the
 * bytes it was given, so a test that looks at blocks keeps its byte vector in a named variable
 * until it is done. The last test turns to the writer itself and the cases where it has to report
 * failure.
 */
#include "engine/image/tex_file.h"

#include "engine/core/file.h"
#include "engine/core/file_system_memory.h"
#include "engine/core/stream_test_files.h"
#include "engine/image/texture_data_buffer.h"
#include "engine/image/texture_test_source.h"
#include "engine/image/texture_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace Plinth;
using namespace Plinth::TextureFileFormat;
using CD = TextureInfo::ChannelDescription;

namespace
{
using Bytes = std::vector<uint8_t>;

// Overwrites two bytes in place, low byte first. The vector is indexed and never grown here, so it
// must already reach past at + 1.
void PutU16(Bytes& bytes, size_t at, uint16_t value)
{
    bytes[at] = uint8_t(value);
    bytes[at + 1] = uint8_t(value >> 8);
}

void PutU32(Bytes& bytes, size_t at, uint32_t value)
{
    for (unsigned i = 0; i < 4; ++i)
        bytes[at + i] = uint8_t(value >> (8 * i));
}

// Builds a Tex1 file of any length, even one that does not match its header, since a wrong length
// is what many cases test. The 50 x 20 image size stays the same whatever the texture's sides are.
Bytes Tex1File(unsigned log2w, unsigned log2h, unsigned code, size_t length)
{
    Bytes bytes(length, 0x5A);
    // The 5-byte case has no room for the 12-byte header; writing it there would run past the
    // vector, so such a file is filler alone.
    if (length >= 12)
    {
        bytes[0] = uint8_t(log2w);
        bytes[1] = uint8_t(log2h);
        bytes[2] = uint8_t(code);
        PutU16(bytes, 4, 50);
        PutU16(bytes, 6, 20);
    }
    return bytes;
}

// Unlike the Tex1 builder this has no length check, so callers must pass at least the 16 header
// bytes. Layout fills bits 0 to 3 of the word at offset 4 and category bits 8 to 11: category 1
// with layout 5 is stored as 0xF000F1F5. Bytes 0, 1 and 10 keep the filler.
Bytes Tex2File(uint16_t version, unsigned category, unsigned layout, unsigned log2w, unsigned log2h,
               unsigned levels, size_t length)
{
    Bytes bytes(length, 0x33);
    PutU16(bytes, 2, version);
    // Bits outside the layout and category fields are ignored.
    PutU32(bytes, 4, 0xF000F0F0u | (category << 8) | layout);
    bytes[8] = uint8_t(log2w);
    bytes[9] = uint8_t(log2h);
    bytes[11] = uint8_t(levels);
    PutU16(bytes, 12, 7);
    PutU16(bytes, 14, 6);
    return bytes;
}

// The result keeps a pointer into the argument. When a temporary vector is passed, its description
// may still be read afterwards, but its block may not.
std::unique_ptr<TextureSource::Data> Read1(const Bytes& bytes)
{
    return std::unique_ptr<TextureSource::Data>(Tex1Format::Read(bytes.data(), uint32_t(bytes.size())));
}
std::unique_ptr<TextureSource::Data> Read2(const Bytes& bytes)
{
    return std::unique_ptr<TextureSource::Data>(Tex2Format::Read(bytes.data(), uint32_t(bytes.size())));
}
std::unique_ptr<TextureSource::Data> Read3(const Bytes& bytes)
{
    return std::unique_ptr<TextureSource::Data>(Tex3Format::Read(bytes.data(), uint32_t(bytes.size())));
}

const TextureInfo::PixelFormat c_rgba8 =
    MakeRawFormat({{CD::CT_A, 8}, {CD::CT_B, 8}, {CD::CT_G, 8}, {CD::CT_R, 8}}, 4);

// A 4 x 4 texture of two layers and three levels whose every byte tells where it is.
std::unique_ptr<TextureDataBuffer> MakeLayeredData()
{
    auto data = std::make_unique<TextureDataBuffer>();
    TextureInfo::DataInfo& info = data->m_dataInfo;
    info.m_pixelFormat = c_rgba8;
    info.m_width = 4;
    info.m_height = 4;
    info.m_layers = 2;
    info.m_mipmaps = 3;
    info.m_imageWidth = 3;
    info.m_imageHeight = 4;
    // Set to something other than the default so that the round-trip test can tell that the
    // rectangle is lost in the file.
    info.m_contentRect = PlinthRectangleT<int32_t>(0, 0, 3, 4);
    data->m_userValue = 0xA1B2C3D4u;
    // The triangle reaches 0.75 across because the image is 3 pixels wide on a texture of 4.
    data->m_meshVertices = {{0.0f, 0.0f}, {0.75f, 0.0f}, {0.75f, 1.0f}};
    data->m_meshIndices = {0, 1, 2};
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so
    // cannot be used in a function that returns one.
    EXPECT_TRUE(data->GenerateLayers());
    for (unsigned layer = 0; layer < 2; ++layer)
        for (unsigned level = 0; level < 3; ++level)
        {
            // The six blocks start at 0, 30, 60, 100, 130 and 160, so two swapped blocks never
            // compare equal. The largest value is 100 + 63 = 163, which fits a byte without
            // wrapping.
            uint32_t size = 0;
            uint8_t* block = data->GetLayerWritable(layer, level, size);
            for (uint32_t i = 0; i < size; ++i)
                block[i] = uint8_t(layer * 100 + level * 30 + i);
        }
    return data;
}

// Returns a copy, because the file system that owns the written bytes is gone when the function
// ends. An empty vector means there was nothing to copy.
Bytes WriteToMemory(const TextureSource::Data* data)
{
    FileSystem_BasicMemFS fs;
    File file("out.tex", FileOpenMode::Write | FileOpenMode::Truncate);
    EXPECT_TRUE(file.Open(&fs));
    EXPECT_TRUE(TextureWriter::WriteTex3Format(file, data));
    EXPECT_TRUE(file.Close());
    const unsigned size = fs.FileSize("out.tex");
    const uint8_t* bytes = static_cast<const uint8_t*>(fs.GetContiguousFileData("out.tex"));
    return bytes ? Bytes(bytes, bytes + size) : Bytes();
}

// Offsets in a written Tex3 file: 40 bytes of magic, description and value, then the mesh.
constexpr size_t c_vertexCountAt = 40;
} // namespace

// The accepted lengths follow from the header: 64 x 32 pixels of 3 bytes are 6144, plus 12 bytes
// of header make 6156, and one byte more or less is declined.
TEST(TexFileTest, Tex1IsRecognisedByItsExactLength)
{
    const struct
    {
        unsigned log2w, log2h, code;
        size_t length;
        bool accepted;
    } cases[] = {
        {6, 5, 0, 6156, true},
        {6, 5, 0, 6155, false},
        {6, 5, 0, 6157, false},
        // Four bits a pixel: rows of one byte.
        {1, 1, 6, 14, true},
        {1, 1, 6, 13, false},
        {0, 0, 6, 13, true},
        {2, 2, 1, 12 + 64, true},
        {2, 2, 17, 12 + 32, true},
        {3, 0, 4, 12 + 16, true},
        // PVR codes: exactly one PVRTC image, or its whole mip chain (8x8 at 4 bits: 32 bytes a
        // level, as PVRTC never goes below 8x8 blocks; four levels).
        {3, 3, 14, 12 + 32, true},
        {3, 3, 14, 12 + 4 * 32, true},
        {3, 3, 14, 12 + 500, false},
        {3, 3, 14, 12 + 31, false},
        {3, 3, 14, 12 + 33, false},
        {4, 3, 13, 12 + 32, true},
        {4, 3, 13, 12 + 31, false},
        // 0, 0, 11: how an RLE greyscale TGA begins; it is not a 1x1 PVRTC image.
        {0, 0, 11, 12 + 57, false},
        {1, 1, 18, 14, false},
        {0, 0, 0, 12, false},
        {0, 0, 0, 5, false},
        // Dimensions past what a 16-bit description holds.
        {16, 0, 0, 12 + 3 * 65536, false},
    };
    for (const auto& c : cases)
    {
        const Bytes bytes = Tex1File(c.log2w, c.log2h, c.code, c.length);
        auto data = Read1(bytes);
        EXPECT_EQ(data != nullptr, c.accepted)
            << c.log2w << " " << c.log2h << " code " << c.code << " length " << c.length;
        // Declined files have nothing more to check. A file declined by mistake has been reported
        // above, and leaving here avoids dereferencing null.
        if (!data)
            continue;
        const TextureInfo::DataInfo& info = data->m_dataInfo;
        EXPECT_EQ(info.m_width, 1u << c.log2w);
        EXPECT_EQ(info.m_height, 1u << c.log2h);
        // The image size comes back as stored, even where it is larger than the texture, as in the
        // 2 x 2 cases.
        EXPECT_EQ(info.m_imageWidth, 50u);
        EXPECT_EQ(info.m_imageHeight, 20u);
        EXPECT_EQ(info.m_layers, 1);
        // One level is reported even for the PVRTC file that holds four; its block is then the
        // whole 128 bytes. Any layer and level, here 5 and 7, lead to that same block.
        EXPECT_EQ(info.m_mipmaps, 1);
        uint32_t size = 0;
        EXPECT_EQ(data->GetLayer(5, 7, size), bytes.data() + 12);
        EXPECT_EQ(size, c.length - 12);
    }
}

TEST(TexFileTest, Tex1CodesDescribeTheirPixels)
{
    const struct
    {
        unsigned code;
        TextureInfo::PixelFormat format;
    } cases[] = {
        {0, MakeRawFormat({{CD::CT_R, 8}, {CD::CT_G, 8}, {CD::CT_B, 8}})},
        {2, c_rgba8},
        {3, MakeRawFormat({{CD::CT_A, 1}, {CD::CT_B, 5}, {CD::CT_G, 5}, {CD::CT_R, 5}}, 2)},
        {17, MakeRawFormat({{CD::CT_R, 5}, {CD::CT_G, 6}, {CD::CT_B, 5}}, 2)},
        {12, TextureInfo::PixelFormat::PF_PVR4_ALPHA},
    };
    for (const auto& c : cases)
    {
        // Bits per pixel, indexed by code. Just the codes listed above have a value, so a new case
        // needs its entry too, or the file built would be a bare header. Code 3, for instance,
        // gives 16 * 64 / 8 = 128 bytes for 8 x 8 pixels.
        const unsigned bits[] = {24, 0, 32, 16, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 16};
        auto data = Read1(Tex1File(3, 3, c.code, 12 + (bits[c.code] * 64) / 8));
        ASSERT_NE(data, nullptr) << c.code;
        EXPECT_EQ(TextureInfo::PixelFormat::Compare(data->m_dataInfo.m_pixelFormat, c.format), 0) << c.code;
    }
    // Palette codes hold the indices only and describe the palette entries.
    auto palette = Read1(Tex1File(1, 1, 9, 16));
    ASSERT_NE(palette, nullptr);
    // The 4 bytes after the header are 2 x 2 indices of 8 bits, which is the variant; the 4 bits
    // belong to a channel of a palette entry.
    EXPECT_EQ(palette->m_dataInfo.m_pixelFormat.m_compression.m_kind, TextureInfo::Compression::KIND_PALETTE);
    EXPECT_EQ(palette->m_dataInfo.m_pixelFormat.m_compression.m_variant, 8);
    EXPECT_EQ(palette->m_dataInfo.m_pixelFormat.m_channels[0].m_bits, 4);
}

// The length must equal 16 header bytes plus the sum of the levels, so 8 x 8 at 16 bits with four
// levels takes 16 + 170 = 186. PVRTC levels have no 8 x 8 minimum here, unlike in Tex1: at 2 bits
// a pixel the 4 x 4 level counts as 4 bytes.
TEST(TexFileTest, Tex2IsRecognisedByVersionAndLevelData)
{
    const struct
    {
        uint16_t version;
        unsigned category, layout, log2w, log2h, levels;
        size_t length;
        bool accepted;
    } cases[] = {
        // 8 x 8 of 16 bits with four levels: 128 + 32 + 8 + 2 bytes.
        {4, 1, 5, 3, 3, 4, 186, true},
        {4, 1, 5, 3, 3, 4, 185, false},
        {4, 1, 5, 3, 3, 4, 187, false},
        {3, 1, 5, 3, 3, 4, 186, false},
        {5, 1, 5, 3, 3, 4, 186, false},
        {4, 1, 5, 3, 3, 5, 186 + 0, false},
        {4, 1, 5, 3, 3, 0, 17, false},
        // Non-square chains halve each side until it reaches 1: 4 x 1 then 2 x 1, 1 x 1.
        {4, 1, 2, 2, 0, 3, 16 + 16 + 8 + 4, true},
        // PVRTC at 4 and 2 bits a pixel, rounded down per level.
        {4, 3, 8, 3, 3, 1, 16 + 32, true},
        {4, 2, 8, 3, 3, 2, 16 + 16 + 4, true},
        {4, 4, 8, 3, 3, 1, 16 + 32, false},
        {4, 0, 8, 3, 3, 1, 16 + 32, false},
        // Uncompressed layouts no tool writes.
        {4, 1, 0, 3, 3, 1, 16 + 16, false},
        {4, 1, 12, 3, 3, 1, 16 + 16, false},
        {4, 1, 5, 16, 0, 1, 16 + 2 * 65536, false},
    };
    for (const auto& c : cases)
    {
        const Bytes bytes = Tex2File(c.version, c.category, c.layout, c.log2w, c.log2h, c.levels, c.length);
        auto data = Read2(bytes);
        EXPECT_EQ(data != nullptr, c.accepted)
            << "version " << c.version << " category " << c.category << " layout " << c.layout << " levels "
            << c.levels << " length " << c.length;
        if (!data)
            continue;
        const TextureInfo::DataInfo& info = data->m_dataInfo;
        EXPECT_EQ(info.m_width, 1u << c.log2w);
        EXPECT_EQ(info.m_height, 1u << c.log2h);
        // The stored level count serves to check the length but is not passed on. The chain comes
        // back as one block, so asking for level 3 yields the start of level 0 and the size of the
        // whole chain.
        EXPECT_EQ(info.m_mipmaps, 1);
        EXPECT_EQ(info.m_imageWidth, 7u);
        EXPECT_EQ(info.m_imageHeight, 6u);
        uint32_t size = 0;
        EXPECT_EQ(data->GetLayer(0, 3, size), bytes.data() + 16);
        EXPECT_EQ(size, c.length - 16);
    }
}

TEST(TexFileTest, Tex2LayoutsAndCategoriesDescribeTheirPixels)
{
    auto rgb565 = Read2(Tex2File(4, 1, 5, 3, 3, 4, 186));
    ASSERT_NE(rgb565, nullptr);
    EXPECT_EQ(
        TextureInfo::PixelFormat::Compare(rgb565->m_dataInfo.m_pixelFormat,
                                          MakeRawFormat({{CD::CT_R, 5}, {CD::CT_G, 6}, {CD::CT_B, 5}}, 2)),
        0);
    auto bgr = Read2(Tex2File(4, 1, 6, 1, 1, 1, 16 + 12));
    ASSERT_NE(bgr, nullptr);
    EXPECT_EQ(TextureInfo::PixelFormat::Compare(bgr->m_dataInfo.m_pixelFormat,
                                                MakeRawFormat({{CD::CT_B, 8}, {CD::CT_G, 8}, {CD::CT_R, 8}})),
              0);
    // A PVRTC file takes its channels from the layout and its compression from the category.
    auto pvr = Read2(Tex2File(4, 3, 8, 3, 3, 1, 16 + 32));
    ASSERT_NE(pvr, nullptr);
    const TextureInfo::PixelFormat& format = pvr->m_dataInfo.m_pixelFormat;
    EXPECT_EQ(format.m_compression.m_kind, TextureInfo::Compression::KIND_PVR);
    EXPECT_EQ(format.m_compression.m_variant, 4);
    EXPECT_EQ(format.m_channels[0].GetType(), CD::CT_A);
    EXPECT_EQ(format.m_numberFormat.GetEndianGroupCount(), 4u);
}

TEST(TexFileTest, Tex3WrittenDataReadsBackFieldForField)
{
    auto source = MakeLayeredData();
    const Bytes bytes = WriteToMemory(source.get());
    // 40 + 4 + 3 * 8 + 4 + 3 * 2 + 6 * 4 bytes of header, then 2 * (64 + 16 + 4) of blocks.
    ASSERT_EQ(bytes.size(), 102u + 168u);
    // The magic 0x01584554 is stored low byte first, which puts the letters in reading order.
    EXPECT_EQ(std::memcmp(bytes.data(), "TEX\x01", 4), 0);
    // Six sizes, layer 0's three levels first.
    const uint32_t expectedSizes[6] = {64, 16, 4, 64, 16, 4};
    // The size table starts at 78: 40 bytes up to the vertex count, 4 for it, 24 of vertices, 4
    // for the index count and 6 of indices.
    EXPECT_EQ(std::memcmp(bytes.data() + 78, expectedSizes, sizeof(expectedSizes)), 0);

    auto data = Read3(bytes);
    ASSERT_NE(data, nullptr);
    const TextureInfo::DataInfo& info = data->m_dataInfo;
    const TextureInfo::DataInfo& from = source->m_dataInfo;
    EXPECT_EQ(TextureInfo::PixelFormat::Compare(info.m_pixelFormat, from.m_pixelFormat), 0);
    EXPECT_EQ(info.m_pixelFormat.m_numberFormat.m_packed, from.m_pixelFormat.m_numberFormat.m_packed);
    EXPECT_EQ(info.m_width, 4);
    EXPECT_EQ(info.m_height, 4);
    EXPECT_EQ(info.m_layers, 2);
    EXPECT_EQ(info.m_mipmaps, 3);
    EXPECT_EQ(info.m_imageWidth, 3u);
    EXPECT_EQ(info.m_imageHeight, 4u);
    // The content rectangle is not stored.
    EXPECT_EQ(info.m_contentRect, PlinthRectangleT<int32_t>());
    EXPECT_EQ(data->m_userValue, 0xA1B2C3D4u);
    ASSERT_EQ(data->m_meshVertices.size(), 3u);
    EXPECT_EQ(data->m_meshVertices[1].x, 0.75f);
    EXPECT_EQ(data->m_meshVertices[2].y, 1.0f);
    EXPECT_EQ(data->m_meshIndices, (std::vector<uint16_t>{0, 1, 2}));
    for (unsigned layer = 0; layer < 2; ++layer)
        for (unsigned level = 0; level < 3; ++level)
        {
            uint32_t size = 0, expectedSize = 0;
            const uint8_t* block = data->GetLayer(layer, level, size);
            const uint8_t* expected = source->GetLayer(layer, level, expectedSize);
            ASSERT_NE(block, nullptr);
            // Must stop the test on a mismatch, or the memcmp below could read past the shorter
            // block.
            ASSERT_EQ(size, expectedSize);
            EXPECT_EQ(std::memcmp(block, expected, size), 0) << layer << " " << level;
            // The blocks point into the file's bytes.
            EXPECT_GE(block, bytes.data());
            EXPECT_LE(block + size, bytes.data() + bytes.size());
        }
    uint32_t size = 0;
    // Each request is one past the end. Level 3 of layer 0 would become block 0 * 3 + 3 = 3, which
    // exists as layer 1's level 0, so the level has to be checked on its own and not just the
    // combined index.
    EXPECT_EQ(data->GetLayer(2, 0, size), nullptr);
    EXPECT_EQ(data->GetLayer(0, 3, size), nullptr);
}

// Tex3 finds its blocks by walking from the front, so extra bytes at the end do no harm, while
// Tex1 and Tex2 need the exact length.
TEST(TexFileTest, Tex3DeclinesEveryTruncationAndAcceptsTrailingBytes)
{
    auto source = MakeLayeredData();
    Bytes bytes = WriteToMemory(source.get());
    ASSERT_FALSE(bytes.empty());
    for (size_t length = 0; length < bytes.size(); ++length)
        EXPECT_EQ(Tex3Format::Read(bytes.data(), uint32_t(length)), nullptr) << length;
    bytes.push_back(0);
    EXPECT_NE(Read3(bytes), nullptr);
}

TEST(TexFileTest, Tex3WithoutMeshHasAnEmptyMesh)
{
    auto source = MakeLayeredData();
    // Both lists are emptied together, since indices left without vertices would name vertices
    // that do not exist and the file would be declined.
    source->m_meshVertices.clear();
    source->m_meshIndices.clear();
    const Bytes bytes = WriteToMemory(source.get());
    auto data = Read3(bytes);
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->m_meshVertices.empty());
    EXPECT_TRUE(data->m_meshIndices.empty());
}

TEST(TexFileTest, Tex3DeclinesCountsAndSizesTheFileCannotHold)
{
    auto source = MakeLayeredData();
    const Bytes good = WriteToMemory(source.get());
    // Shows that the untouched file is accepted, so each refusal below is due to the one field
    // changed.
    ASSERT_NE(Read3(good), nullptr);
    // Offsets refer to the 270-byte layered file. A vertex count of 4 swallows the index count and
    // two indices; the next four bytes, 02 00 40 00, then read as 4194306 indices. A last size of
    // 5 ends at byte 271. The value at 24 sets both 16-bit counts, layers and levels, to 65535.
    const struct
    {
        const char* what;
        size_t at;
        uint32_t value;
    } cases[] = {
        {"magic", 0, 0x02584554u},
        {"vertex count past the file", c_vertexCountAt, 0xFFFFFFFFu},
        {"vertex count eating the indices", c_vertexCountAt, 4},
        {"index count past the file", 68, 0x7FFFFFFFu},
        // The last block's size grows past the end of the file.
        {"block past the end", 98, 5},
        // A level 0 block shorter than 4 x 4 pixels of 4 bytes; the file is otherwise consistent.
        {"block too small for its level", 78, 63},
        // Layers x levels entries of 4 bytes each outrun the file long before the blocks.
        {"layers and levels past the file", 24, 0xFFFFFFFFu},
        // A compression kind nobody can size.
        {"unknown compression", 4, 0x0000007Fu},
    };
    for (const auto& c : cases)
    {
        Bytes bytes = good;
        // Changes the compression byte alone. A 32-bit write would also clear the three format
        // bytes after it, and the file could then be declined for a different reason.
        if (c.at == 4)
            bytes[4] = uint8_t(c.value);
        else
            PutU32(bytes, c.at, c.value);
        EXPECT_EQ(Read3(bytes), nullptr) << c.what;
    }
    // Indices that name vertices the mesh does not have.
    Bytes bytes = good;
    // Overwrites the second index. With three vertices the valid indices are 0 to 2, so 3 is the
    // first one out of range.
    PutU16(bytes, 72 + 2, 3);
    EXPECT_EQ(Read3(bytes), nullptr);
}

// Forty levels go past 31, the largest shift a 32-bit side allows, so a reader cannot size the
// later levels by a plain shift. A side that has reached 1 stays there, and each level remains one
// pixel of 4 bytes.
TEST(TexFileTest, Tex3AcceptsMoreLevelsThanHalvingsOfItsSide)
{
    // A 1 x 1 texture listing 40 levels of one pixel each, built by hand.
    Bytes bytes(4 + 32 + 4 + 4 + 4, 0);
    PutU32(bytes, 0, Tex3Format::c_magic);
    bytes[7] = 0x03; // stream packing of four groups of one byte
    for (unsigned c = 0; c < 4; ++c)
        bytes[8 + c * 2] = 8;
    // Width, height, layers and levels, in this order, as 16-bit values. The value, vertex count
    // and index count after them stay zero, so the size table begins at byte 48.
    PutU16(bytes, 20, 1);
    PutU16(bytes, 22, 1);
    PutU16(bytes, 24, 1);
    PutU16(bytes, 26, 40);
    for (unsigned level = 0; level < 40; ++level)
        bytes.insert(bytes.end(), {4, 0, 0, 0});
    bytes.insert(bytes.end(), 40 * 4, 0x77);
    // Read only after the last insert, as growing the vector may move the bytes the blocks point
    // into.
    auto data = Read3(bytes);
    ASSERT_NE(data, nullptr);
    uint32_t size = 0;
    ASSERT_NE(data->GetLayer(0, 39, size), nullptr);
    EXPECT_EQ(size, 4u);
    // One byte less cuts the last level short, and that alone makes the whole file unacceptable.
    bytes.pop_back();
    EXPECT_EQ(Read3(bytes), nullptr);
}

TEST(TexFileTest, WriterReportsFilesItCannotWrite)
{
    auto data = MakeLayeredData();
    // Open for reading only.
    FileSystem_BasicMemFS fs;
    {
        // Creates the file first, so that opening it for reading succeeds and the failure comes
        // from the writer.
        File out("a.tex", FileOpenMode::Write);
        ASSERT_TRUE(out.Open(&fs));
        ASSERT_TRUE(out.Close());
    }
    File readOnly("a.tex", FileOpenMode::Read);
    ASSERT_TRUE(readOnly.Open(&fs));
    EXPECT_FALSE(TextureWriter::WriteTex3Format(readOnly, data.get()));

    // A stream that refuses every write.
    StreamTest::MemoryFiles refusing;
    refusing.files["b.tex"] = "";
    File failing("b.tex", FileOpenMode::Write);
    ASSERT_TRUE(failing.Open(&refusing));
    EXPECT_FALSE(TextureWriter::WriteTex3Format(failing, data.get()));

    // A source without pixels, and one whose lock is given back after the write.
    File out("c.tex", FileOpenMode::Write);
    ASSERT_TRUE(out.Open(&fs));
    SmartPtr<TestTextureSource> empty(new TestTextureSource(c_rgba8, 4, 4));
    empty->m_empty = true;
    // The next write uses the same open file, and reading it back needs the magic at offset 0, so
    // this refusal must not leave bytes at the front.
    EXPECT_FALSE(TextureWriter::WriteTex3Format(out, SmartPtr<TextureSource>(empty)));
    SmartPtr<TestTextureSource> full(new TestTextureSource(c_rgba8, 4, 4, 3, 2));
    EXPECT_TRUE(TextureWriter::WriteTex3Format(out, SmartPtr<TextureSource>(full)));
    // One lock covers all six blocks, and it must be released exactly once when the writer is
    // done.
    EXPECT_EQ(full->m_locks, 1);
    EXPECT_EQ(full->m_unlocks, 1);
    EXPECT_TRUE(out.Close());
    const unsigned size = fs.FileSize("c.tex");
    const uint8_t* written = static_cast<const uint8_t*>(fs.GetContiguousFileData("c.tex"));
    ASSERT_NE(written, nullptr);
    // The blocks point into the memory file system's own storage; it is declared earlier in the
    // test and so outlives them.
    auto back = std::unique_ptr<TextureSource::Data>(Tex3Format::Read(written, size));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->m_dataInfo.m_layers, 2);
    EXPECT_EQ(back->m_dataInfo.m_mipmaps, 3);
}
