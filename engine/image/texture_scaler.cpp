/*
 * Resizes uncompressed textures in 16.16 fixed point, converting compressed ones to raw first.
 * GenerateData locks the base source, works out the target sides and passes the pixels to
 * Resample, which runs one scaler over the mip levels and layers. Prepare must succeed before
 * Rescale, as it sets the sizes, channel masks and row buffers that the row methods share. Rescale
 * picks whole pixels when the height shrinks; otherwise ScaleRow spreads each row into 32-bit
 * channel values, which are blended between rows if the height grows and then packed into the
 * target.
 */
#include "engine/image/texture_scaler.h"

#include "engine/image/texture_converter.h"
#include "engine/image/texture_crop.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Plinth
{
namespace
{
// One whole pixel or row in 16.16 fixed point: the high bits of a position are an index, the low
// 16 its fraction.
constexpr uint64_t c_one = 65536;
constexpr uint64_t c_half = 32768;

// The two weights add up to 65536, so the result never exceeds the larger input and fits 32 bits,
// though the products need 64. Adding c_half rounds to nearest: 100 and 201 at fraction 32768 give
// 151.
uint32_t Blend(uint32_t current, uint32_t next, uint64_t fraction)
{
    return uint32_t((fraction * next + (c_one - fraction) * current + c_half) >> 16);
}
} // namespace

// Bits count from the top bit of the pixel's first byte, so multi-byte units must be in big-endian
// order. The green of a 5-6-5 pixel has startBit 5 and 6 bits: it spans bytes 0 and 1 with masks
// 0x07 and 0xE0.
bool TextureLayerScaler::ChannelManipInfo::FillManipInfo(unsigned startBit, unsigned bits)
{
    *this = ChannelManipInfo();
    // An absent channel is valid and keeps m_numBytes at 0, which the readers and writers test
    // for.
    if (bits == 0)
        return true;
    if (bits > 32)
        return false;
    const unsigned first = startBit / 8;
    const unsigned last = (startBit + bits - 1) / 8;
    // Bounds the writes to m_masks below, and the shifts by 32 - 8 * m_numBytes elsewhere, which
    // work for one to four bytes.
    if (last - first + 1 > c_maxBytes)
        return false;
    m_byteOffset = uint8_t(first);
    m_numBytes = uint8_t(last - first + 1);
    for (unsigned i = 0; i < m_numBytes; ++i)
        m_masks[i] = 0xFF;
    // Bits of the previous channel share the first byte, those of the next one the last byte.
    m_masks[0] &= uint8_t(0xFFu >> (startBit % 8));
    // In a channel within one byte both masks land on the same entry, hence the &=: 2 bits from
    // bit 2 give 0x3F & 0xF0 = 0x30.
    const unsigned end = (startBit + bits) % 8;
    if (end != 0)
        m_masks[m_numBytes - 1] &= uint8_t(0xFFu << (8 - end));
    m_wholeByte = bits == 8 && startBit % 8 == 0;
    return true;
}

TextureLayerScaler::~TextureLayerScaler()
{
    delete[] m_workingRows;
    delete[] m_tempRow;
}

// The fields are stored before they are checked, so Rescale may follow only a Prepare that
// returned true. It can be called again for another size and reuses the buffers.
bool TextureLayerScaler::Prepare(const TextureInfo::DataInfo& info, unsigned sourceWidth,
                                 unsigned sourceHeight, unsigned targetWidth, unsigned targetHeight)
{
    m_info = info;
    m_sourceWidth = sourceWidth;
    m_sourceHeight = sourceHeight;
    m_targetWidth = targetWidth;
    m_targetHeight = targetHeight;
    const TextureInfo::PixelFormat& format = info.m_pixelFormat;
    const unsigned bits = format.GetBitsPerPixel();
    m_bytesPerPixel = bits / 8;
    if (format.m_compression.m_kind != TextureInfo::Compression::KIND_RAW || bits == 0 || bits % 8 != 0 ||
        sourceWidth == 0 || sourceHeight == 0 || targetWidth == 0 || targetHeight == 0 ||
        sourceWidth > 0xFFFF || targetWidth > 0xFFFF || sourceHeight > 0xFFFF || targetHeight > 0xFFFF)
        return false;
    // Channels are packed back to back in index order: 5-6-5 starts them at bits 0, 5 and 11, and
    // the empty fourth at 16.
    unsigned start = 0;
    for (unsigned c = 0; c < 4; ++c)
    {
        if (!m_channels[c].FillManipInfo(start, format.m_channels[c].m_bits))
            return false;
        start += format.m_channels[c].m_bits;
    }
    return AllocBuffers();
}

// Buffers only grow, and their old contents are dropped. A failed allocation leaves a null pointer
// with capacity 0, so the next call tries again.
bool TextureLayerScaler::AllocBuffers()
{
    // Two rows of four channels per target pixel, for the pair of source rows that Rescale blends.
    const uint32_t working = 2 * 4 * m_targetWidth;
    if (working > m_workingCapacity)
    {
        delete[] m_workingRows;
        m_workingRows = new (std::nothrow) uint32_t[working];
        m_workingCapacity = m_workingRows != nullptr ? working : 0;
    }
    const uint64_t temp = uint64_t(m_sourceWidth) * m_bytesPerPixel;
    if (temp > m_tempCapacity)
    {
        delete[] m_tempRow;
        m_tempRow = temp <= 0xFFFFFFFFu ? new (std::nothrow) uint8_t[temp] : nullptr;
        m_tempCapacity = m_tempRow != nullptr ? uint32_t(temp) : 0;
    }
    return m_workingRows != nullptr && m_tempRow != nullptr;
}

// The value keeps the channel's place within its bytes, moved to the top of 32 bits, and is not
// stretched to full range: full 5-6-5 green reads as 0x07E00000. Blends and averages stay within
// the channel's own maximum, so they cannot spill into the bits above it.
uint32_t TextureLayerScaler::ReadMaskedChannel(const uint8_t* pixel, unsigned channel) const
{
    const ChannelManipInfo& manip = m_channels[channel];
    uint32_t joined = 0;
    for (unsigned i = 0; i < manip.m_numBytes; ++i)
        joined = (joined << 8) | (pixel[manip.m_byteOffset + i] & manip.m_masks[i]);
    // With no bytes the shift would be by 32, which is undefined for a 32-bit value.
    return manip.m_numBytes == 0 ? 0 : joined << (32 - 8 * manip.m_numBytes);
}

// The inverse of ReadMaskedChannel. Bits of the value below the channel are cut off, and the other
// channels' bits in shared bytes are kept, so the channels can be written in any order.
void TextureLayerScaler::WriteMaskedChannel(uint8_t* pixel, unsigned channel, uint32_t value) const
{
    const ChannelManipInfo& manip = m_channels[channel];
    if (manip.m_numBytes == 0)
        return;
    const uint32_t joined = value >> (32 - 8 * manip.m_numBytes);
    for (unsigned i = 0; i < manip.m_numBytes; ++i)
    {
        const uint8_t byte = uint8_t(joined >> (8 * (manip.m_numBytes - 1 - i)));
        uint8_t& out = pixel[manip.m_byteOffset + i];
        out = uint8_t((out & ~manip.m_masks[i]) | (byte & manip.m_masks[i]));
    }
}

// Resizes one row horizontally into four interleaved 32-bit values per target pixel. sourceRow is
// left unchanged: byte swapping works on a copy in m_tempRow.
void TextureLayerScaler::ScaleRow(const uint8_t* sourceRow, uint32_t* workingRow)
{
    const uint32_t rowBytes = m_sourceWidth * m_bytesPerPixel;
    if (m_info.m_pixelFormat.m_numberFormat.GetEndianGroupCount() > 1)
    {
        // The copy first, so bytes past the last whole group unit are defined too.
        std::memcpy(m_tempRow, sourceRow, rowBytes);
        SwapBetweenBigEndian(m_tempRow, m_tempRow, rowBytes, m_info.m_pixelFormat.m_numberFormat);
        sourceRow = m_tempRow;
    }
    const uint32_t bpp = m_bytesPerPixel;
    const uint64_t step = uint64_t(m_sourceWidth) * c_one / m_targetWidth;
    for (unsigned c = 0; c < 4; ++c)
    {
        if (m_channels[c].m_numBytes == 0)
        {
            // Rescale blends all four channels, so an absent one needs a defined value.
            for (uint32_t x = 0; x < m_targetWidth; ++x)
                workingRow[x * 4 + c] = 0;
            continue;
        }
        if (m_targetWidth == m_sourceWidth)
        {
            for (uint32_t x = 0; x < m_targetWidth; ++x)
                workingRow[x * 4 + c] = ReadChannel(sourceRow + x * bpp, c);
        }
        else if (m_targetWidth > m_sourceWidth)
        {
            // Pixel 0 maps exactly to source pixel 0, and past the last source pixel that pixel is
            // blended with itself. Widening 2 to 4 has step 32768 and gives p0, the mean of p0 and
            // p1, p1, p1.
            for (uint32_t x = 0; x < m_targetWidth; ++x)
            {
                const uint64_t position = x * step;
                const uint32_t index = uint32_t(position >> 16);
                const uint32_t nextIndex = index + 1 < m_sourceWidth ? index + 1 : index;
                workingRow[x * 4 + c] = Blend(ReadChannel(sourceRow + index * bpp, c),
                                              ReadChannel(sourceRow + nextIndex * bpp, c), position & 0xFFFF);
            }
        }
        else
        {
            // Each target pixel averages the stretch of source it covers, with partly covered
            // pixels weighted by their share. Narrowing 30, 60, 90 to two pixels has step 98304,
            // or 1.5 pixels: the first is (30 + 60 / 2) / 1.5 = 40, the second (60 / 2 + 90) / 1.5
            // = 80.
            for (uint32_t x = 0; x < m_targetWidth; ++x)
            {
                const uint64_t begin = x * step;
                const uint64_t end = (x + 1) * step;
                uint32_t index = uint32_t(begin >> 16);
                const uint32_t endIndex = uint32_t(end >> 16);
                uint64_t sum = 0;
                // The step is above one whole pixel here, so begin and end never fall in the same
                // source pixel and no part is counted twice.
                if ((begin & 0xFFFF) != 0)
                {
                    sum += (uint64_t(ReadChannel(sourceRow + index * bpp, c)) * (c_one - (begin & 0xFFFF))) >>
                           16;
                    ++index;
                }
                for (; index < endIndex && index < m_sourceWidth; ++index)
                    sum += ReadChannel(sourceRow + index * bpp, c);
                if ((end & 0xFFFF) != 0 && endIndex < m_sourceWidth)
                    sum += (uint64_t(ReadChannel(sourceRow + endIndex * bpp, c)) * (end & 0xFFFF)) >> 16;
                // The sum of a whole 65535-pixel row of full values times 65536 passes 64 bits.
                const unsigned __int128 scaled = ((unsigned __int128)sum << 16) + c_half;
                const uint64_t average = uint64_t(scaled / step);
                workingRow[x * 4 + c] = uint32_t(std::min<uint64_t>(average, 0xFFFFFFFFu));
            }
        }
    }
}

void TextureLayerScaler::WriteRow(uint8_t* targetRow, const uint32_t* workingRow) const
{
    for (uint32_t x = 0; x < m_targetWidth; ++x)
        for (unsigned c = 0; c < 4; ++c)
            WriteChannel(targetRow + x * m_bytesPerPixel, c, workingRow[x * 4 + c]);
}

bool TextureLayerScaler::Rescale(const uint8_t* source, uint32_t sourceSize, uint8_t* target,
                                 uint32_t targetSize)
{
    const uint64_t sourceRow = uint64_t(m_sourceWidth) * m_bytesPerPixel;
    const uint64_t targetRow = uint64_t(m_targetWidth) * m_bytesPerPixel;
    if (source == nullptr || target == nullptr || m_workingRows == nullptr || m_tempRow == nullptr ||
        m_bytesPerPixel == 0 || sourceSize < sourceRow * m_sourceHeight ||
        targetSize < targetRow * m_targetHeight)
        return false;
    const uint64_t v = uint64_t(m_sourceHeight) * c_one / m_targetHeight;

    // The height alone chooses this path, so the columns are picked as well, even when the width
    // grows. From 5 rows to 3, v is 109226 and rows 0, 1 and 3 are taken.
    if (m_targetHeight < m_sourceHeight)
    {
        // Shrinking rows are picked, not blended, and keep their stored byte order.
        const uint64_t u = uint64_t(m_sourceWidth) * c_one / m_targetWidth;
        for (uint32_t y = 0; y < m_targetHeight; ++y)
        {
            const uint8_t* from = source + ((y * v) >> 16) * sourceRow;
            uint8_t* to = target + y * targetRow;
            for (uint32_t x = 0; x < m_targetWidth; ++x)
                std::memcpy(to + x * m_bytesPerPixel, from + ((x * u) >> 16) * m_bytesPerPixel,
                            m_bytesPerPixel);
        }
        return true;
    }

    // Writing keeps the bits outside every channel's masks; the channels cover the whole pixel,
    // but a defined start keeps the result independent of the buffer's previous contents. Pixels
    // made of whole-byte channels alone have every byte written.
    unsigned wholeBytes = 0;
    for (const ChannelManipInfo& channel : m_channels)
        wholeBytes += channel.m_wholeByte ? 1u : 0u;
    if (wholeBytes != m_bytesPerPixel)
        std::memset(target, 0, targetRow * m_targetHeight);
    uint32_t* current = m_workingRows;
    uint32_t* next = m_workingRows + 4 * m_targetWidth;
    if (m_targetHeight == m_sourceHeight)
    {
        for (uint32_t y = 0; y < m_targetHeight; ++y)
        {
            ScaleRow(source + y * sourceRow, current);
            WriteRow(target + y * targetRow, current);
        }
    }
    else
    {
        ScaleRow(source, current);
        uint32_t currentIndex = 0;
        for (uint32_t y = 0; y < m_targetHeight; ++y)
        {
            // A fraction below v marks the first target row to reach a new source row, so each
            // source row is scaled only once. From 2 rows to 4, v is 32768 and rows are loaded at
            // y = 0 and y = 2.
            const uint64_t position = y * v;
            const uint32_t index = uint32_t(position >> 16);
            const uint64_t fraction = position & 0xFFFF;
            // v is below one row, so each new source row is the one after the current.
            if (fraction < v)
            {
                if (y > 0 && index != currentIndex)
                {
                    // The row scaled as next becomes current, and the old current buffer is free
                    // to be overwritten.
                    std::swap(current, next);
                    currentIndex = index;
                }
                if (index + 1 < m_sourceHeight)
                    ScaleRow(source + (index + 1) * sourceRow, next);
                else
                    std::memcpy(next, current, sizeof(uint32_t) * 4 * m_targetWidth);
            }
            uint8_t* to = target + y * targetRow;
            for (uint32_t x = 0; x < m_targetWidth; ++x)
                for (unsigned c = 0; c < 4; ++c)
                    WriteChannel(to + x * m_bytesPerPixel, c,
                                 Blend(current[x * 4 + c], next[x * 4 + c], fraction));
        }
    }
    // Pixels were written in big-endian order, so the target is swapped back once all rows are
    // done. The size fits 32 bits because it was checked against targetSize.
    if (m_info.m_pixelFormat.m_numberFormat.GetEndianGroupCount() > 1)
        SwapBetweenBigEndian(target, target, uint32_t(targetRow * m_targetHeight),
                             m_info.m_pixelFormat.m_numberFormat);
    return true;
}

TextureSourceScaler::TextureSourceScaler(const SmartPtr<TextureSource>& base, int method)
    : DerivedTextureSource(base, "TextureLayerScaler", true), m_method(method)
{
}

// Except when PassThrough takes the unchanged size, each lock taken here is released before
// returning.
const TextureSource::Data* TextureSourceScaler::GenerateData()
{
    if (!m_base)
        return nullptr;
    const Data* base = m_base->LockLayers();
    if (base == nullptr)
        return nullptr;
    const TextureInfo::DataInfo& info = base->m_dataInfo;
    const unsigned targetWidth = TextureCrop::GetTargetDimension(m_method, info.m_width);
    const unsigned targetHeight = TextureCrop::GetTargetDimension(m_method, info.m_height);
    if (targetWidth == info.m_width && targetHeight == info.m_height)
    {
        return PassThrough(base);
    }
    if (targetWidth == 0 || targetHeight == 0)
    {
        m_base->UnlockLayers(base);
        return nullptr;
    }
    if (info.m_pixelFormat.m_compression.m_kind == TextureInfo::Compression::KIND_RAW)
    {
        TextureDataBuffer* buffer = Resample(*base, targetWidth, targetHeight);
        m_base->UnlockLayers(base);
        return Own(buffer);
    }

    // The format is copied because info refers into base, which is unlocked before the converter
    // is used.
    TextureInfo::PixelFormat raw = info.m_pixelFormat;
    raw.m_compression = TextureInfo::Compression::CMP_RAW;
    m_base->UnlockLayers(base);
    SmartPtr<TextureSource> converter(new TextureConverter(m_base, raw));
    const Data* converted = converter->LockLayers();
    if (converted == nullptr)
        return nullptr;
    TextureDataBuffer* buffer = Resample(*converted, targetWidth, targetHeight);
    converter->UnlockLayers(converted);
    return Own(buffer);
}

// Expects raw pixels. The caller receives a new buffer, or null if any level or layer fails, in
// which case the partly filled buffer is deleted.
TextureDataBuffer* TextureSourceScaler::Resample(const Data& data, unsigned targetWidth,
                                                 unsigned targetHeight)
{
    const TextureInfo::DataInfo& info = data.m_dataInfo;
    TextureDataBuffer* buffer = new TextureDataBuffer();
    buffer->m_dataInfo = info;
    buffer->m_dataInfo.m_width = uint16_t(targetWidth);
    buffer->m_dataInfo.m_height = uint16_t(targetHeight);
    buffer->m_meshVertices = data.m_meshVertices;
    buffer->m_meshIndices = data.m_meshIndices;
    buffer->m_userValue = data.m_userValue;
    bool ok = buffer->GenerateLayers();

    // Kept outside the loop so that later levels can reuse its row buffers.
    TextureLayerScaler scaler;
    for (unsigned level = 0; ok && level < info.m_mipmaps; ++level)
    {
        const unsigned sourceWidth = MipLevelSize(info.m_width, level);
        const unsigned sourceHeight = MipLevelSize(info.m_height, level);
        const unsigned levelWidth = MipLevelSize(targetWidth, level);
        const unsigned levelHeight = MipLevelSize(targetHeight, level);
        // A level whose size does not change is copied as bytes and needs no Prepare.
        const bool same = sourceWidth == levelWidth && sourceHeight == levelHeight;
        if (!same && !scaler.Prepare(info, sourceWidth, sourceHeight, levelWidth, levelHeight))
        {
            ok = false;
            break;
        }
        for (unsigned layer = 0; ok && layer < info.m_layers; ++layer)
        {
            uint32_t sourceSize = 0;
            uint32_t targetSize = 0;
            const uint8_t* from = data.GetLayer(layer, level, sourceSize);
            uint8_t* to = buffer->GetLayerWritable(layer, level, targetSize);
            if (from == nullptr || to == nullptr)
                ok = false;
            else if (same)
            {
                // The sizes may differ, so only the shared length is copied and the rest of the
                // target is zeroed.
                const uint32_t copied = std::min(sourceSize, targetSize);
                std::memcpy(to, from, copied);
                std::memset(to + copied, 0, targetSize - copied);
            }
            else
                ok = scaler.Rescale(from, sourceSize, to, targetSize);
        }
    }
    if (!ok)
    {
        delete buffer;
        return nullptr;
    }
    return buffer;
}

} // namespace Plinth
