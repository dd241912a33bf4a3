#pragma once

#include "engine/image/derived_texture_source.h"
#include "engine/image/texture_data_buffer.h"

#include <cstdint>
#include <string>

namespace Plinth
{
// Resamples one pixel block of any uncompressed format to another size, treating each channel as a
// bit field: linear interpolation when enlarging, averaging when narrowing, nearest pixel when the
// height shrinks. Made per mip level and reused for each of its layers.
class TextureLayerScaler
{
public:
    struct ChannelManipInfo
    {
        // A working value is at most one 32-bit word, so a channel may span at most four bytes.
        static constexpr unsigned c_maxBytes = 4;

        uint8_t m_numBytes = 0;
        uint8_t m_byteOffset = 0;
        uint8_t m_masks[c_maxBytes] = {};
        // The channel is one whole byte, the common case, read and written without masks.
        bool m_wholeByte = false;

        // False when the channel does not fit a 32-bit working value.
        bool FillManipInfo(unsigned startBit, unsigned bits);
    };

    TextureLayerScaler() = default;
    TextureLayerScaler(const TextureLayerScaler&) = delete;
    TextureLayerScaler& operator=(const TextureLayerScaler&) = delete;
    ~TextureLayerScaler();

    // False for a format the bit-field rule cannot handle (compressed, not whole bytes a pixel, a
    // channel wider than 32 bits) or when the buffers cannot be had.
    bool Prepare(const TextureInfo::DataInfo& info, unsigned sourceWidth, unsigned sourceHeight,
                 unsigned targetWidth, unsigned targetHeight);
    // False, with nothing written, when a block is smaller than its size says.
    bool Rescale(const uint8_t* source, uint32_t sourceSize, uint8_t* target, uint32_t targetSize);

    void ScaleRow(const uint8_t* sourceRow, uint32_t* workingRow);
    void WriteRow(uint8_t* targetRow, const uint32_t* workingRow) const;

private:
    bool AllocBuffers();
    // Inline for the whole-byte channels that nearly every texture has: rescaling a large texture
    // reads and writes each channel of millions of pixels.
    uint32_t ReadChannel(const uint8_t* pixel, unsigned channel) const
    {
        const ChannelManipInfo& manip = m_channels[channel];
        return manip.m_wholeByte ? uint32_t(pixel[manip.m_byteOffset]) << 24 : ReadMaskedChannel(pixel, channel);
    }
    void WriteChannel(uint8_t* pixel, unsigned channel, uint32_t value) const
    {
        const ChannelManipInfo& manip = m_channels[channel];
        if (manip.m_wholeByte)
            pixel[manip.m_byteOffset] = uint8_t(value >> 24);
        else
            WriteMaskedChannel(pixel, channel, value);
    }
    uint32_t ReadMaskedChannel(const uint8_t* pixel, unsigned channel) const;
    void WriteMaskedChannel(uint8_t* pixel, unsigned channel, uint32_t value) const;

    TextureInfo::DataInfo m_info;
    uint32_t m_sourceWidth = 0;
    uint32_t m_sourceHeight = 0;
    uint32_t m_targetWidth = 0;
    uint32_t m_targetHeight = 0;
    ChannelManipInfo m_channels[4];
    uint32_t m_bytesPerPixel = 0;
    // Two rows of target-width entries, four channel values each.
    uint32_t* m_workingRows = nullptr;
    uint32_t m_workingCapacity = 0;
    // One source row in canonical byte order.
    uint8_t* m_tempRow = nullptr;
    uint32_t m_tempCapacity = 0;
};

// Rescales another source's image to a power-of-two size.
class TextureSourceScaler : public DerivedTextureSource
{
public:
    enum ResizeMethod : int
    {
        // The smallest power of two not below the dimension.
        RESIZE_NEXT_POW2 = 0,
        // The largest power of two not above it.
        RESIZE_PREVIOUS_POW2 = 1,
    };

    TextureSourceScaler(const SmartPtr<TextureSource>& base, int method);

    // The base's, so a texture keeps the identity (and mesh id) of the image it was made from.
    uint32_t GetHash() override { return m_base ? m_base->GetHash() : 0u; }

    const Data* GenerateData() override;

private:
    TextureDataBuffer* Resample(const Data& data, unsigned targetWidth, unsigned targetHeight);

    int m_method;
};
} // namespace Plinth
