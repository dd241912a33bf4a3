#include "game/core/downscale_texture_loader.h"

#include "engine/core/file.h"
#include "engine/core/string_hash.h"
#include "engine/image/texture_loader.h"
#include "engine/render/texture.h"
#include "engine/resources/texture_manager.h"

#include <cstring>
#include <new>

using Plinth::SmartPtr;
using Plinth::TextureInfo;
using Plinth::TextureManager;

namespace
{
const char c_neverShrunk[] = "textures/ui_bs_logo";

unsigned int CacheMountId()
{
    static const unsigned int id = StringHash("cache", 5);
    return id;
}

bool BeginsWithIgnoringCase(const char* text, const char* prefix)
{
    for (; *prefix != '\0'; ++text, ++prefix)
    {
        const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (*text == '\0' || fold(*text) != fold(*prefix))
            return false;
    }
    return true;
}

// 32 bits a pixel: an X or A channel first, then three 8-bit ones.
bool IsShrinkable(const TextureInfo::PixelFormat& format)
{
    if (format.m_compression.m_kind != TextureInfo::Compression::KIND_RAW || format.GetBitsPerPixel() != 32)
        return false;
    const unsigned first = format.m_channels[0].GetType();
    if (first != TextureInfo::ChannelDescription::CT_X && first != TextureInfo::ChannelDescription::CT_A)
        return false;
    for (unsigned c = 1; c < 4; ++c)
    {
        if (format.m_channels[c].m_bits != 8)
            return false;
    }
    return true;
}
} // namespace

// One owned block, answered for every layer and level.
class DownScaleTextureLoader::ShrunkData : public Plinth::TextureSource::Data
{
public:
    ~ShrunkData() override { delete[] m_block; }

    const uint8_t* GetLayer(unsigned, unsigned, uint32_t& size) const override
    {
        size = m_size;
        return m_block;
    }

    uint8_t* m_block = nullptr;
    uint32_t m_size = 0;
};

SmartPtr<Plinth::Texture> DownScaleTextureLoader::LoadImage(const char* path, bool enabled, int factor)
{
    if (path == nullptr || path[0] == '\0')
        return SmartPtr<Plinth::Texture>();
    if (factor <= 1 || !enabled || BeginsWithIgnoringCase(path, c_neverShrunk))
        return TextureManager::GetInstance()->Load(path);

    Plinth::AsciiString shrunkPath("downscaled_textures_");
    shrunkPath.Append(char('0' + factor));
    shrunkPath.Append('/');
    shrunkPath.Append(path);
    if (Plinth::File::Exists(shrunkPath._GetPtr(), CacheMountId()))
        return TextureManager::GetInstance()->Load(shrunkPath._GetPtr(), 0u);

    if (SmartPtr<Plinth::Texture> live = TextureManager::GetInstance()->Find(path))
        return live;

    SmartPtr<Plinth::TextureLoader> base = Plinth::TextureLoader::CreateLoader(path, nullptr);
    // Nothing to shrink: the manager reports the file and answers its placeholder.
    if (!base)
        return TextureManager::GetInstance()->Load(path);
    SmartPtr<Plinth::TextureSource> source(
        new DownScaleTextureLoader(SmartPtr<Plinth::TextureSource>(base), unsigned(factor), shrunkPath));
    return TextureManager::GetInstance()->Load(shrunkPath._GetPtr(), source);
}

DownScaleTextureLoader::DownScaleTextureLoader(const SmartPtr<Plinth::TextureSource>& base, unsigned factor,
                                               const Plinth::AsciiString& shrunkPath)
    : m_baseSource(base), m_factor(factor), m_name(shrunkPath)
{
    m_debugText = "(DownScaleTextureLoader)";
    m_debugText.Append(m_baseSource->Debug_ToString());
}

DownScaleTextureLoader::~DownScaleTextureLoader()
{
    delete m_lockedData;
}

const Plinth::TextureSource::Data* DownScaleTextureLoader::LockLayers()
{
    if (m_lockCount++ > 0)
        return m_lockedData;

    Plinth::TextureSource::AutoLock base(m_baseSource);
    if (!base)
    {
        m_lockCount = 0;
        return nullptr;
    }
    const Data* full = base.GetData();
    ShrunkData* data = new (std::nothrow) ShrunkData();
    if (data == nullptr)
    {
        m_lockCount = 0;
        return nullptr;
    }
    data->m_dataInfo = full->m_dataInfo;
    data->m_meshVertices = full->m_meshVertices;
    data->m_meshIndices = full->m_meshIndices;
    data->m_userValue = full->m_userValue;
    data->m_dataInfo.m_layers = 1;
    data->m_dataInfo.m_mipmaps = 1;

    uint32_t size = 0;
    const uint8_t* block = full->GetLayer(0, 0, size);
    const unsigned width = full->m_dataInfo.m_width;
    const unsigned height = full->m_dataInfo.m_height;
    const unsigned newWidth = width / m_factor;
    const unsigned newHeight = height / m_factor;
    // A block shorter than its description, or an image smaller than one block, stays as it is.
    if (block != nullptr && IsShrinkable(full->m_dataInfo.m_pixelFormat) && newWidth > 0 && newHeight > 0 &&
        uint64_t(size) >= uint64_t(width) * height * 4)
    {
        const uint32_t shrunkSize = newWidth * newHeight * 4;
        // Words, so the pixels can be read as native 32-bit values whatever the block's alignment.
        uint32_t* source = new (std::nothrow) uint32_t[size_t(width) * height];
        uint32_t* destination = new (std::nothrow) uint32_t[size_t(newWidth) * newHeight];
        data->m_block = new (std::nothrow) uint8_t[shrunkSize];
        if (source != nullptr && destination != nullptr && data->m_block != nullptr)
        {
            std::memcpy(source, block, size_t(width) * height * 4);
            DownScaleRGB(destination, source, newWidth, newHeight, width, height, m_factor);
            std::memcpy(data->m_block, destination, shrunkSize);
            data->m_size = shrunkSize;
            data->m_dataInfo.m_width = uint16_t(newWidth);
            data->m_dataInfo.m_height = uint16_t(newHeight);
        }
        delete[] source;
        delete[] destination;
    }
    if (data->m_size == 0 && block != nullptr && size > 0)
    {
        delete[] data->m_block;
        data->m_block = new (std::nothrow) uint8_t[size];
        if (data->m_block != nullptr)
        {
            std::memcpy(data->m_block, block, size);
            data->m_size = size;
        }
    }
    m_lockedData = data;
    return data;
}

void DownScaleTextureLoader::UnlockLayers(const Data* data)
{
    if (data == nullptr || data != m_lockedData)
        return;
    if (--m_lockCount > 0)
        return;
    m_lockCount = 0;
    delete m_lockedData;
    m_lockedData = nullptr;
}

uint32_t DownScaleTextureLoader::GetHash()
{
    return m_baseSource->GetHash();
}

const char* DownScaleTextureLoader::Debug_ToString()
{
    return m_debugText._GetPtr();
}

void DownScaleTextureLoader::DownScaleRGB(uint32_t* destination, const uint32_t* source, unsigned newWidth,
                                          unsigned newHeight, unsigned sourceWidth, unsigned sourceHeight,
                                          unsigned factor)
{
    if (destination == nullptr || source == nullptr || factor == 0 ||
        uint64_t(newWidth) * factor > sourceWidth || uint64_t(newHeight) * factor > sourceHeight)
        return;
    const uint64_t area = uint64_t(factor) * factor;
    for (unsigned y = 0; y < newHeight; ++y)
    {
        for (unsigned x = 0; x < newWidth; ++x)
        {
            uint64_t sums[3] = {0, 0, 0};
            uint32_t top = 0;
            for (unsigned dy = 0; dy < factor; ++dy)
            {
                const uint32_t* row = source + size_t(y * factor + dy) * sourceWidth + size_t(x) * factor;
                for (unsigned dx = 0; dx < factor; ++dx)
                {
                    const uint32_t pixel = row[dx];
                    sums[0] += pixel & 0xFFu;
                    sums[1] += (pixel >> 8) & 0xFFu;
                    sums[2] += (pixel >> 16) & 0xFFu;
                    if ((pixel >> 24) > top)
                        top = pixel >> 24;
                }
            }
            destination[size_t(y) * newWidth + x] = uint32_t(sums[0] / area) | uint32_t(sums[1] / area) << 8 |
                                                    uint32_t(sums[2] / area) << 16 | top << 24;
        }
    }
}
