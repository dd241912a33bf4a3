/*
 * Parses three texture file layouts from a byte buffer into TextureSource::Data objects. Each Read
 * tests the header and the sizes it implies against the buffer length and answers null for
 * whatever does not fit, so a caller can tell a foreign file from a usable one. Tex1 and Tex2 end
 * in one block that answers for every layer and level, while Tex3 builds a table with a block per
 * layer and level. GetMinimumBlockSize ties the descriptions to the byte counts: Tex1 uses it to
 * recognise PVR images, Tex3 to refuse blocks too short for their level.
 */
#include "engine/image/tex_file.h"

#include "engine/core/data_stream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace Plinth
{
namespace TextureFileFormat
{
namespace
{
using CD = TextureInfo::ChannelDescription;
using PF = TextureInfo::PixelFormat;

// A stored dimension of 2^15 is the largest a 16-bit description holds.
constexpr unsigned c_maxLog2 = 15;

// Assembles the value byte by byte, low byte first, so neither the host's byte order nor the
// alignment of `p` matters. The caller must have checked that two bytes are there.
uint16_t ReadTexU16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

uint32_t ReadTexU32(const uint8_t* p)
{
    // Each byte is widened before its shift: an unwidened byte becomes a signed int, and 0x80 or
    // more shifted by 24 would not fit one.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

struct ChannelSpec
{
    uint8_t type;
    uint8_t bits;
};

// The group count is stored less one in the upper four bits, so 4 groups give 0x30. It must be at
// least 1, as 0 would wrap to 0xF0.
PF MakeFormat(uint8_t kind, uint8_t variant, unsigned groupCount, const ChannelSpec (&channels)[4])
{
    PF format;
    format.m_compression.m_kind = kind;
    format.m_compression.m_variant = variant;
    format.m_numberFormat.m_packed = uint8_t((groupCount - 1) << 4);
    for (unsigned i = 0; i < 4; ++i)
    {
        format.m_channels[i].m_typeAndSign = channels[i].type;
        format.m_channels[i].m_bits = channels[i].bits;
    }
    return format;
}

// The order of the entries is the order of the format's channels. Three-channel formats fill the
// fourth place with an X channel of 0 bits, while an X channel with bits marks padding that counts
// towards the pixel's size.
constexpr ChannelSpec c_rgbx888[4] = {{CD::CT_R, 8}, {CD::CT_G, 8}, {CD::CT_B, 8}, {CD::CT_X, 0}};
constexpr ChannelSpec c_abgr8888[4] = {{CD::CT_A, 8}, {CD::CT_B, 8}, {CD::CT_G, 8}, {CD::CT_R, 8}};
constexpr ChannelSpec c_abgr1555[4] = {{CD::CT_A, 1}, {CD::CT_B, 5}, {CD::CT_G, 5}, {CD::CT_R, 5}};
constexpr ChannelSpec c_abgr4444[4] = {{CD::CT_A, 4}, {CD::CT_B, 4}, {CD::CT_G, 4}, {CD::CT_R, 4}};
constexpr ChannelSpec c_rgba5551[4] = {{CD::CT_R, 5}, {CD::CT_G, 5}, {CD::CT_B, 5}, {CD::CT_A, 1}};
constexpr ChannelSpec c_rgba4444[4] = {{CD::CT_R, 4}, {CD::CT_G, 4}, {CD::CT_B, 4}, {CD::CT_A, 4}};
constexpr ChannelSpec c_rgbx565[4] = {{CD::CT_R, 5}, {CD::CT_G, 6}, {CD::CT_B, 5}, {CD::CT_X, 0}};
constexpr ChannelSpec c_bgrx888[4] = {{CD::CT_B, 8}, {CD::CT_G, 8}, {CD::CT_R, 8}, {CD::CT_X, 0}};
constexpr ChannelSpec c_argb1555[4] = {{CD::CT_A, 1}, {CD::CT_R, 5}, {CD::CT_G, 5}, {CD::CT_B, 5}};
constexpr ChannelSpec c_argb8888[4] = {{CD::CT_A, 8}, {CD::CT_R, 8}, {CD::CT_G, 8}, {CD::CT_B, 8}};
constexpr ChannelSpec c_xrgb8888[4] = {{CD::CT_X, 8}, {CD::CT_R, 8}, {CD::CT_G, 8}, {CD::CT_B, 8}};
constexpr ChannelSpec c_rgbx5551[4] = {{CD::CT_R, 5}, {CD::CT_G, 5}, {CD::CT_B, 5}, {CD::CT_X, 1}};
constexpr ChannelSpec c_argb4444[4] = {{CD::CT_A, 4}, {CD::CT_R, 4}, {CD::CT_G, 4}, {CD::CT_B, 4}};

struct Tex1Code
{
    // 0 for the PVR codes, whose length is not checked.
    unsigned bitsPerPixel;
    PF format;
};

// The table is built on the first call and shared afterwards. The code is not checked here, so the
// caller must keep it at 17 or below.
const Tex1Code& GetTex1Code(unsigned code)
{
    static const Tex1Code codes[18] = {
        {24, MakeFormat(0, 0, 1, c_rgbx888)},
        {32, MakeFormat(0, 0, 4, c_abgr8888)},
        {32, MakeFormat(0, 0, 4, c_abgr8888)},
        {16, MakeFormat(0, 0, 2, c_abgr1555)},
        {16, MakeFormat(0, 0, 2, c_abgr4444)},
        {8, MakeFormat(TextureInfo::Compression::KIND_PALETTE, 8, 1, c_abgr8888)},
        {4, MakeFormat(TextureInfo::Compression::KIND_PALETTE, 4, 1, c_abgr8888)},
        {8, MakeFormat(TextureInfo::Compression::KIND_PALETTE, 8, 1, c_abgr1555)},
        {4, MakeFormat(TextureInfo::Compression::KIND_PALETTE, 4, 1, c_abgr1555)},
        {8, MakeFormat(TextureInfo::Compression::KIND_PALETTE, 8, 1, c_abgr4444)},
        {4, MakeFormat(TextureInfo::Compression::KIND_PALETTE, 4, 1, c_abgr4444)},
        {0, PF::PF_PVR2_ALPHA},
        {0, PF::PF_PVR4_ALPHA},
        {0, PF::PF_PVR2},
        {0, PF::PF_PVR4},
        {16, MakeFormat(0, 0, 2, c_rgba5551)},
        {16, MakeFormat(0, 0, 2, c_rgba4444)},
        {16, MakeFormat(0, 0, 2, c_rgbx565)},
    };
    return codes[code];
}

struct Tex2Layout
{
    unsigned bitsPerPixel;
    unsigned groupCount;
    const ChannelSpec (*channels)[4];
};

// Index 0 stands for the layouts no tool of this system writes.
const Tex2Layout c_tex2Layouts[12] = {
    {0, 1, nullptr},      {24, 1, &c_rgbx888},  {32, 4, &c_abgr8888}, {16, 2, &c_rgba5551},
    {16, 2, &c_rgba4444}, {16, 2, &c_rgbx565},  {24, 1, &c_bgrx888},  {16, 2, &c_argb1555},
    {32, 4, &c_argb8888}, {32, 4, &c_xrgb8888}, {16, 2, &c_rgbx5551}, {16, 2, &c_argb4444},
};

// Both exponents must be 15 or less: 1 << 15 is 32768, but 1 << 16 would be cut to 0 by the 16-bit
// fields. One layer and one level are described even when the block also holds smaller levels.
void FillSingleImageInfo(TextureInfo::DataInfo& info, const PF& format, unsigned log2w, unsigned log2h,
                         uint32_t imageWidth, uint32_t imageHeight)
{
    info.m_pixelFormat = format;
    info.m_textureType = TextureInfo::TEXTURE_TYPE_2D;
    info.m_width = uint16_t(1u << log2w);
    info.m_height = uint16_t(1u << log2h);
    info.m_layers = 1;
    info.m_mipmaps = 1;
    info.m_contentRect = PlinthRectangleT<int32_t>();
    info.m_imageWidth = imageWidth;
    info.m_imageHeight = imageHeight;
}

uint64_t CeilDiv(uint64_t value, uint64_t divisor)
{
    return (value + divisor - 1) / divisor;
}
} // namespace

namespace
{
// Sums the levels down to 1 x 1, with the shorter side staying at 1 once it gets there. The
// minimum size applies to each level, so an 8 x 8 image at 4 bits takes 32 bytes for each of its 4
// levels, 128 in all.
uint64_t PvrMipChainSize(const PF& format, unsigned log2w, unsigned log2h)
{
    uint64_t total = 0;
    for (unsigned level = 0; level <= std::max(log2w, log2h); ++level)
    {
        const unsigned w = 1u << (log2w > level ? log2w - level : 0);
        const unsigned h = 1u << (log2h > level ? log2h - level : 0);
        total += GetMinimumBlockSize(format, w, h);
    }
    return total;
}
} // namespace

// Gives the fewest bytes one level can take. A zero dimension counts as 1, and a compression kind
// not listed gives 0, which Tex3Format::Read treats as a refusal. The sums are 64-bit so that
// large dimensions cannot wrap.
uint64_t GetMinimumBlockSize(const TextureInfo::PixelFormat& format, unsigned width, unsigned height)
{
    const uint64_t w = std::max(1u, width);
    const uint64_t h = std::max(1u, height);
    // A partly covered block counts in full: 5 x 4 pixels need 2 blocks.
    const uint64_t blocks4x4 = CeilDiv(w, 4) * CeilDiv(h, 4);
    switch (format.m_compression.m_kind)
    {
    case TextureInfo::Compression::KIND_RAW:
        // Rows are rounded up to whole bytes one by one, so padding bits are counted per row and
        // not once for the image.
        return CeilDiv(uint64_t(format.GetBitsPerPixel()) * w, 8) * h;
    case TextureInfo::Compression::KIND_DXT:
        return blocks4x4 * (format.m_compression.m_variant == 1 ? 8 : 16);
    case TextureInfo::Compression::KIND_PVR:
        // PVRTC works on 8 x 8 (4 bits a pixel) or 16 x 8 (2 bits) pixels at least.
        if (format.m_compression.m_variant == 2)
            return std::max<uint64_t>(w, 16) * std::max<uint64_t>(h, 8) / 4;
        return std::max<uint64_t>(w, 8) * std::max<uint64_t>(h, 8) / 2;
    case TextureInfo::Compression::KIND_ETC:
        return blocks4x4 * 8;
    case TextureInfo::Compression::KIND_ETC1_A8:
        // The colour blocks at least; the alpha plane's layout is its decoder's concern.
        return blocks4x4 * 8;
    case TextureInfo::Compression::KIND_ATITC:
        return blocks4x4 * (format.m_compression.m_variant == 0 ? 8 : 16);
    case TextureInfo::Compression::KIND_PALETTE:
        // The indices alone; a palette, when present, comes on top.
        return CeilDiv(uint64_t(format.m_compression.m_variant) * w, 8) * h;
    default:
        return 0;
    }
}

// Layer and level are ignored, so the size is that of the whole block, including any smaller
// levels stored behind the first.
const uint8_t* SingleBlockTextureData::GetLayer(unsigned, unsigned, uint32_t& size) const
{
    size = m_size;
    return m_block;
}

const uint8_t* Tex3TextureData::GetLayer(unsigned layer, unsigned level, uint32_t& size) const
{
    if (layer >= m_dataInfo.m_layers || level >= m_dataInfo.m_mipmaps)
    {
        size = 0;
        return nullptr;
    }
    // Blocks are ordered by layer, then by level: with 3 levels, layer 1 level 2 is entry 5.
    // Tex3Format::Read fills the table with the same formula, so the two must change together.
    const size_t entry = size_t(layer) * m_dataInfo.m_mipmaps + level;
    // The description and the table are separate members, so the index is also tested against the
    // table itself.
    if (entry >= m_blocks.size())
    {
        size = 0;
        return nullptr;
    }
    size = m_blockSizes[entry];
    return m_blocks[entry];
}

// The caller owns the returned object. Null means either that the bytes are not this layout or
// that memory ran out.
TextureSource::Data* Tex1Format::Read(const uint8_t* bytes, uint32_t length)
{
    constexpr uint32_t header = 12;
    // A header without pixels is refused, which also keeps the subtraction below from wrapping.
    if (bytes == nullptr || length <= header)
        return nullptr;
    const unsigned log2w = bytes[0];
    const unsigned log2h = bytes[1];
    const unsigned code = bytes[2];
    // These limits come before the table lookup and the shifts, which rely on them.
    if (code > 17 || log2w > c_maxLog2 || log2h > c_maxLog2)
        return nullptr;
    const Tex1Code& entry = GetTex1Code(code);
    const uint32_t dataLength = length - header;
    if (entry.bitsPerPixel != 0)
    {
        // Code 3 (16 bits) with exponents 3 and 2 gives 16 bytes a row and 64 in all. The largest
        // 32-bit image comes to 2^32 bytes, which 32-bit arithmetic would turn into 0.
        const uint64_t rowBytes = ((uint64_t(entry.bitsPerPixel) << log2w) + 7) / 8;
        if (dataLength != rowBytes << log2h)
            return nullptr;
    }
    // PVR codes carry no length of their own, and other images whose first bytes read as small
    // sizes and a PVR code (an RLE greyscale TGA begins 0, 0, 11) would be taken for them: only a
    // file holding exactly one PVRTC image, or its whole mip chain, is one.
    else if (dataLength != GetMinimumBlockSize(entry.format, 1u << log2w, 1u << log2h) &&
             dataLength != PvrMipChainSize(entry.format, log2w, log2h))
        return nullptr;

    SingleBlockTextureData* data = new (std::nothrow) SingleBlockTextureData(bytes + header, dataLength);
    if (data == nullptr)
        return nullptr;
    FillSingleImageInfo(data->m_dataInfo, entry.format, log2w, log2h, ReadTexU16(bytes + 4), ReadTexU16(bytes + 6));
    return data;
}

TextureSource::Data* Tex2Format::Read(const uint8_t* bytes, uint32_t length)
{
    constexpr uint32_t header = 16;
    if (bytes == nullptr || length <= header)
        return nullptr;
    if (ReadTexU16(bytes + 2) != 4)
        return nullptr;
    const uint32_t formatWord = ReadTexU32(bytes + 4);
    // The lowest four bits pick the channel layout and bits 8 to 11 the category: 0x0102 means
    // layout 2 in category 1, raw 32-bit pixels in A, B, G, R order.
    const unsigned layout = formatWord & 0x0F;
    const unsigned category = (formatWord >> 8) & 0x0F;
    const unsigned log2w = bytes[8];
    const unsigned log2h = bytes[9];
    const unsigned levels = bytes[11];
    // A full chain has one level more than the larger exponent, so 8 x 4 allows 4 levels.
    if (log2w > c_maxLog2 || log2h > c_maxLog2 || levels > std::max(log2w, log2h) + 1)
        return nullptr;

    // Layouts 12 to 15 fall back to entry 0. Category 1 then refuses them for lack of channels,
    // while the PVR categories can do without.
    const Tex2Layout* layoutEntry = layout < 12 ? &c_tex2Layouts[layout] : &c_tex2Layouts[0];
    unsigned bitsPerPixel = 0;
    uint8_t kind = TextureInfo::Compression::KIND_RAW;
    uint8_t variant = 0;
    switch (category)
    {
    case 1:
        // Unknown uncompressed layouts would leave the pixels without channels.
        if (layoutEntry->channels == nullptr)
            return nullptr;
        bitsPerPixel = layoutEntry->bitsPerPixel;
        break;
    case 2:
        bitsPerPixel = 2;
        kind = TextureInfo::Compression::KIND_PVR;
        variant = 2;
        break;
    case 3:
        bitsPerPixel = 4;
        kind = TextureInfo::Compression::KIND_PVR;
        variant = 4;
        break;
    default:
        return nullptr;
    }

    uint64_t expected = 0;
    uint64_t w = uint64_t(1) << log2w;
    uint64_t h = uint64_t(1) << log2h;
    for (unsigned level = 0; level < levels; ++level)
    {
        // For 32-bit pixels at 4 x 2 with 3 levels this adds 32, 8 and 4, so the file must be
        // exactly 16 + 44 = 60 bytes long.
        expected += bitsPerPixel * w * h / 8;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    if (levels == 0 || uint64_t(length) != header + expected)
        return nullptr;

    static constexpr ChannelSpec c_none[4] = {};
    PF format = MakeFormat(kind, variant, layoutEntry->groupCount,
                           layoutEntry->channels != nullptr ? *layoutEntry->channels : c_none);
    SingleBlockTextureData* data = new (std::nothrow) SingleBlockTextureData(bytes + header, length - header);
    if (data == nullptr)
        return nullptr;
    FillSingleImageInfo(data->m_dataInfo, format, log2w, log2h, ReadTexU16(bytes + 12), ReadTexU16(bytes + 14));
    return data;
}

// Reads in stored order: magic, description, user value, mesh vertices, mesh indices, block sizes,
// blocks. The result points into `bytes`, which must therefore outlive it; the unique_ptr frees
// the half-built object on every early return.
TextureSource::Data* Tex3Format::Read(const uint8_t* bytes, uint32_t length)
{
    if (bytes == nullptr)
        return nullptr;
    DataStreamReader reader(bytes, length, Endian::Little);
    uint32_t magic = 0;
    reader.ReadValue(magic);
    if (magic != c_magic || reader.HasOverrun())
        return nullptr;

    std::unique_ptr<Tex3TextureData> data(new (std::nothrow) Tex3TextureData());
    if (!data)
        return nullptr;
    TextureInfo::DataInfo& info = data->m_dataInfo;
    // The qualification is needed: a plain Read would find this class's own member and not the
    // stream function.
    Plinth::Read(reader, info);
    if (reader.HasOverrun())
        return nullptr;
    reader.ReadValue(data->m_userValue);

    // Counts come from the file, so room is made only for what the remaining bytes can hold.
    uint32_t vertexCount = 0;
    reader.ReadValue(vertexCount);
    // A vertex takes 8 bytes, so a count in the billions with 80 bytes left reserves room for 10.
    data->m_meshVertices.reserve(std::min<uint32_t>(vertexCount, reader.GetRemaining() / 8));
    for (uint32_t i = 0; i < vertexCount && !reader.HasOverrun(); ++i)
    {
        _Vector2<float> vertex;
        reader.ReadValue(vertex.x);
        reader.ReadValue(vertex.y);
        // Tested before the push so that a vertex cut off by the end of the file never enters the
        // mesh.
        if (reader.HasOverrun())
            break;
        data->m_meshVertices.push_back(vertex);
    }
    Plinth::Read(reader, data->m_meshIndices);
    for (uint16_t index : data->m_meshIndices)
    {
        // An index past the vertices would send whoever draws the mesh beyond its vertex array.
        if (index >= data->m_meshVertices.size())
            return nullptr;
    }

    // The product is 64-bit, and the table's 4 bytes per entry must fit the remaining bytes before
    // anything is resized to it.
    const uint64_t entries = uint64_t(info.m_layers) * info.m_mipmaps;
    if (reader.HasOverrun() || entries * 4 > reader.GetRemaining())
        return nullptr;
    data->m_blockSizes.resize(size_t(entries));
    for (uint32_t& size : data->m_blockSizes)
        reader.ReadValue(size);
    if (reader.HasOverrun())
        return nullptr;

    // The blocks follow the table back to back; the data keeps pointing into the file.
    data->m_blocks.resize(size_t(entries));
    uint32_t offset = reader.GetPosition();
    for (unsigned layer = 0; layer < info.m_layers; ++layer)
    {
        for (unsigned level = 0; level < info.m_mipmaps; ++level)
        {
            const size_t entry = size_t(layer) * info.m_mipmaps + level;
            const uint32_t size = data->m_blockSizes[entry];
            // Compared by subtraction because a sum could wrap: at offset 100 of 150, a size of
            // 0xFFFFFFF0 would add up to 84 and pass. The offset never exceeds the length, so the
            // difference cannot wrap.
            if (size > length - offset)
                return nullptr;
            const uint64_t needed = GetMinimumBlockSize(info.m_pixelFormat, MipLevelSize(info.m_width, level),
                                                        MipLevelSize(info.m_height, level));
            // A block may be longer than needed, since the minimum leaves out such things as a
            // palette. A need of 0 means the size of the format is unknown.
            if (needed == 0 || size < needed)
                return nullptr;
            data->m_blocks[entry] = bytes + offset;
            offset += size;
        }
    }
    return data.release();
}
} // namespace TextureFileFormat
} // namespace Plinth
