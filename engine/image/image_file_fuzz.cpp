// Feeds arbitrary bytes to the FreeImage reader as the texture loader does (the whole file in
// memory), then reads every byte of the block it describes.

#include "engine/image/image_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
volatile uint32_t g_sink = 0;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t length)
{
    if (length > UINT32_MAX)
        return 0;
    Plinth::TextureSource::Data* data =
        Plinth::TextureFileFormat::FreeImageLib::Read(bytes, uint32_t(length));
    if (data == nullptr)
        return 0;
    const Plinth::TextureInfo::DataInfo& info = data->m_dataInfo;
    uint32_t size = 0;
    const uint8_t* pixels = data->GetLayer(0, 0, size);
    // A block shorter than its description would be read past its end by every consumer.
    const uint64_t described =
        uint64_t(info.m_width) * info.m_height * info.m_pixelFormat.GetBitsPerPixel() / 8;
    if (pixels == nullptr || size < described || info.m_width == 0 || info.m_height == 0)
        std::abort();
    uint32_t sum = 0;
    for (uint32_t i = 0; i < size; ++i)
        sum += pixels[i];
    g_sink = g_sink + sum;
    delete data;
    return 0;
}
