/*
 * Provides an in-memory texture source for tests and a helper that builds raw pixel formats. The
 * test writes pixels through Pixels, and LockLayers hands out that same buffer without copying, so
 * later writes show in Data already locked. Public counters, the log and the last unlocked pointer
 * record how the code under test used its locks.
 */
#pragma once

#include "engine/image/texture_data_buffer.h"

#include <cstring>
#include <string>
#include <vector>

namespace Plinth
{
// A source over a buffer the test fills; counts its locks and records the order of lock events
// into a shared log.
class TestTextureSource : public TextureSource
{
public:
    TestTextureSource(const TextureInfo::PixelFormat& format, unsigned width, unsigned height,
                      unsigned mipmaps = 1, unsigned layers = 1)
    {
        m_buffer.m_dataInfo.m_pixelFormat = format;
        m_buffer.m_dataInfo.m_width = uint16_t(width);
        m_buffer.m_dataInfo.m_height = uint16_t(height);
        m_buffer.m_dataInfo.m_mipmaps = uint16_t(mipmaps);
        m_buffer.m_dataInfo.m_layers = uint16_t(layers);
        m_buffer.m_dataInfo.m_imageWidth = width;
        m_buffer.m_dataInfo.m_imageHeight = height;
        // GenerateLayers takes no arguments, so the description must be complete before it runs.
        m_buffer.GenerateLayers();
    }

    uint8_t* Pixels(unsigned layer = 0, unsigned level = 0)
    {
        uint32_t size = 0;
        return m_buffer.GetLayerWritable(layer, level, size);
    }

    const Data* LockLayers() override
    {
        ++m_locks;
        if (m_log)
            m_log->push_back("lock " + m_name);
        // An empty source still counts and logs the attempt, so a refused lock shows in m_locks.
        return m_empty ? nullptr : &m_buffer;
    }
    void UnlockLayers(const Data* data) override
    {
        ++m_unlocks;
        m_lastUnlocked = data;
        if (m_log)
            m_log->push_back("unlock " + m_name);
    }
    uint32_t GetHash() override { return 77; }
    const char* Debug_ToString() override { return m_name.c_str(); }

    TextureDataBuffer m_buffer;
    int m_locks = 0;
    int m_unlocks = 0;
    bool m_empty = false;
    const Data* m_lastUnlocked = nullptr;
    std::string m_name = "test";
    std::vector<std::string>* m_log = nullptr;
};

inline TextureInfo::PixelFormat MakeRawFormat(std::initializer_list<std::pair<uint8_t, uint8_t>> channels,
                                              unsigned groupCount = 1, unsigned groupSize = 1)
{
    TextureInfo::PixelFormat format;
    unsigned i = 0;
    for (const auto& [type, bits] : channels)
    {
        format.m_channels[i].m_typeAndSign = type;
        format.m_channels[i].m_bits = bits;
        ++i;
    }
    // Both arguments are stored less one, in separate bit ranges: two groups of size one give
    // 0x10. Zero for either would wrap, so the smallest valid argument is 1.
    format.m_numberFormat.m_packed = uint8_t(((groupCount - 1) << 4) | ((groupSize - 1) << 1));
    return format;
}
} // namespace Plinth
