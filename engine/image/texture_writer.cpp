/*
 * Serialises texture data as Tex3: a little-endian header built in memory, then the raw pixel
 * blocks. The header holds the magic, the description, the user value, the mesh and a size for
 * each block; the sizes matter because the blocks follow one another with nothing between them.
 * The SmartPtr overload keeps the source locked around the Data overload, because the block
 * pointers come from that Data.
 */
#include "engine/image/texture_writer.h"

#include "engine/core/data_stream.h"
#include "engine/core/file.h"
#include "engine/image/tex_file.h"

#include <vector>

namespace Plinth
{
namespace
{
// The order and width of the values are the file layout, so neither may change without the reader:
// a channel's bits come before its type, and the texture type is written as 32 bits.
void WriteDescription(DataStreamWriter& writer, const TextureInfo::DataInfo& info)
{
    const TextureInfo::PixelFormat& format = info.m_pixelFormat;
    writer.WriteValue(format.m_compression.m_kind);
    writer.WriteValue(format.m_compression.m_variant);
    writer.WriteValue(format.m_numberFormat.m_numberType);
    writer.WriteValue(TextureInfo::NumberFormat::PackedToStream(format.m_numberFormat.m_packed));
    for (const TextureInfo::ChannelDescription& channel : format.m_channels)
    {
        writer.WriteValue(channel.m_bits);
        writer.WriteValue(channel.m_typeAndSign);
    }
    writer.WriteValue(uint32_t(info.m_textureType));
    writer.WriteValue(info.m_width);
    writer.WriteValue(info.m_height);
    writer.WriteValue(info.m_layers);
    writer.WriteValue(info.m_mipmaps);
    writer.WriteValue(info.m_imageWidth);
    writer.WriteValue(info.m_imageHeight);
}
} // namespace

bool TextureWriter::WriteTex3Format(File& file, const TextureSource::Data* data)
{
    if (!file.CanWrite() || data == nullptr)
        return false;
    const TextureInfo::DataInfo& info = data->m_dataInfo;
    // The vertex count is narrowed to 32 bits below, where a larger one would be cut silently.
    if (data->m_meshVertices.size() > 0xFFFFFFFFu || data->m_meshIndices.size() > 0xFFFFFFFFu)
        return false;

    // Blocks are gathered first so a missing one refuses the write before anything is written.
    const unsigned layers = info.m_layers;
    const unsigned levels = info.m_mipmaps;
    std::vector<const uint8_t*> blocks;
    std::vector<uint32_t> sizes;
    blocks.reserve(size_t(layers) * levels);
    sizes.reserve(size_t(layers) * levels);
    // Two layers of two levels are gathered as (0,0), (0,1), (1,0), (1,1). The size table and the
    // pixel data both follow this order.
    for (unsigned layer = 0; layer < layers; ++layer)
    {
        for (unsigned level = 0; level < levels; ++level)
        {
            uint32_t size = 0;
            const uint8_t* block = data->GetLayer(layer, level, size);
            if (block == nullptr)
                return false;
            blocks.push_back(block);
            sizes.push_back(size);
        }
    }

    DataStreamWriter header(Endian::Little);
    header.WriteValue(TextureFileFormat::Tex3Format::c_magic);
    WriteDescription(header, info);
    header.WriteValue(data->m_userValue);
    header.WriteValue(uint32_t(data->m_meshVertices.size()));
    for (const _Vector2<float>& vertex : data->m_meshVertices)
    {
        header.WriteValue(vertex.x);
        header.WriteValue(vertex.y);
    }
    Write(header, data->m_meshIndices);
    for (uint32_t size : sizes)
        header.WriteValue(size);
    // One check covers all the header writes, while the file is still untouched.
    if (header.HasFailed())
        return false;

    bool ok = file.Write(header.GetData(), header.GetSize());
    for (size_t i = 0; ok && i < blocks.size(); ++i)
        ok = file.Write(blocks[i], sizes[i]);
    return ok;
}

bool TextureWriter::WriteTex3Format(File& file, const SmartPtr<TextureSource>& source)
{
    TextureSource::AutoLock lock(source);
    if (!lock)
        return false;
    return WriteTex3Format(file, lock.GetData());
}
} // namespace Plinth
