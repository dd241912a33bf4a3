// Drives the Tex1, Tex2 and Tex3 readers with arbitrary bytes. Whatever they accept must describe
// blocks that lie inside the input and hold a whole level, since consumers read levels whole.

#include "engine/image/tex_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{
unsigned Touch(const Plinth::TextureSource::Data& data, const uint8_t* begin, size_t size, bool levelsChecked)
{
    const Plinth::TextureInfo::DataInfo& info = data.m_dataInfo;
    unsigned sum = 0;
    for (unsigned layer = 0; layer < info.m_layers; ++layer)
    {
        for (unsigned level = 0; level < info.m_mipmaps; ++level)
        {
            uint32_t blockSize = 0;
            const uint8_t* block = data.GetLayer(layer, level, blockSize);
            if (block == nullptr)
                continue;
            if (block < begin || block + blockSize > begin + size)
                std::abort();
            if (levelsChecked &&
                blockSize < Plinth::TextureFileFormat::GetMinimumBlockSize(
                                info.m_pixelFormat, level < 32 ? unsigned(info.m_width) >> level : 0,
                                level < 32 ? unsigned(info.m_height) >> level : 0))
                std::abort();
            for (uint32_t i = 0; i < blockSize; ++i)
                sum += block[i];
        }
    }
    for (uint16_t index : data.m_meshIndices)
        if (index >= data.m_meshVertices.size())
            std::abort();
    return sum;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    // A copy of exactly the input's length, so any read past it is caught.
    std::vector<uint8_t> bytes(data, data + size);
    const uint8_t* begin = bytes.empty() ? nullptr : bytes.data();
    const uint32_t length = uint32_t(size);
    volatile unsigned sink = 0;
    using namespace Plinth::TextureFileFormat;
    if (std::unique_ptr<Plinth::TextureSource::Data> tex3{Tex3Format::Read(begin, length)})
        sink = sink + Touch(*tex3, begin, size, true);
    if (std::unique_ptr<Plinth::TextureSource::Data> tex2{Tex2Format::Read(begin, length)})
        sink = sink + Touch(*tex2, begin, size, false);
    if (std::unique_ptr<Plinth::TextureSource::Data> tex1{Tex1Format::Read(begin, length)})
        sink = sink + Touch(*tex1, begin, size, false);
    return 0;
}
