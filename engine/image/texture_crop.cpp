/*
 * Resizes a texture to power-of-two sides without scaling: rows are cut off or padded with zeros,
 * and the pixels stay at the top left. GenerateData locks the base, passes its data straight
 * through when both sides already fit, and otherwise fills a new buffer level by level and layer
 * by layer. The base stays locked while its description and pixels are in use, and every way out
 * either releases that lock or hands it on with the data.
 */
#include "engine/image/texture_crop.h"

#include <algorithm>
#include <cstring>

namespace Plinth
{
// Previous-power mode gives the largest power not above the dimension, any other method the
// smallest not below it: 300 becomes 256 or 512. A dimension of 0 gives 1 in both modes.
unsigned TextureCrop::GetTargetDimension(int method, unsigned dimension)
{
    unsigned power = 1;
    if (method == RESIZE_PREVIOUS_POW2)
    {
        while (power * 2 <= dimension)
            power *= 2;
        return power;
    }
    while (power < dimension)
        power *= 2;
    // 32769 to 65535 would pad to 65536, which no texture description can hold.
    return power <= 0xFFFFu ? power : 0;
}

TextureCrop::TextureCrop(const SmartPtr<TextureSource>& base, int method)
    : DerivedTextureSource(base, "Crop", true), m_method(method)
{
}

namespace
{
PlinthRectangleT<int32_t> ClampContentRect(const PlinthRectangleT<int32_t>& rect, int32_t width,
                                           int32_t height)
{
    // An all-zero rectangle counts as not set. It and a rectangle wholly outside the image both
    // select the full image.
    if ((rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0) || rect.left >= width ||
        rect.right < 1 || rect.top >= height || rect.bottom < 1)
        return PlinthRectangleT<int32_t>(0, 0, width, height);
    PlinthRectangleT<int32_t> result = rect;
    result.left = std::max(result.left, 0);
    result.top = std::max(result.top, 0);
    result.right = std::min(result.right, width);
    result.bottom = std::min(result.bottom, height);
    // An inverted rectangle collapses to an empty one: left 50 and right 20 become 50 and 50, so
    // width and height are never negative.
    result.right = std::max(result.right, result.left);
    result.bottom = std::max(result.bottom, result.top);
    return result;
}
} // namespace

const TextureSource::Data* TextureCrop::GenerateData()
{
    if (!m_base)
        return nullptr;
    const Data* base = m_base->LockLayers();
    if (base == nullptr)
        return nullptr;
    const TextureInfo::DataInfo& info = base->m_dataInfo;
    const unsigned targetWidth = GetTargetDimension(m_method, info.m_width);
    const unsigned targetHeight = GetTargetDimension(m_method, info.m_height);
    if (targetWidth == info.m_width && targetHeight == info.m_height)
    {
        // No unlock here: the base's data is being handed out, so its lock has to outlive this
        // call.
        return PassThrough(base);
    }
    if (targetWidth == 0 || targetHeight == 0)
    {
        m_base->UnlockLayers(base);
        return nullptr;
    }

    TextureDataBuffer* buffer = new TextureDataBuffer();
    buffer->m_dataInfo = info;
    buffer->m_dataInfo.m_width = uint16_t(targetWidth);
    buffer->m_dataInfo.m_height = uint16_t(targetHeight);
    // Clamped to the base's size rather than the target's, so padding stays outside the content:
    // an unset rectangle on 300 by 200 becomes 0, 0, 300, 200 within 512 by 256.
    buffer->m_dataInfo.m_contentRect = ClampContentRect(info.m_contentRect, info.m_width, info.m_height);
    buffer->m_meshVertices = base->m_meshVertices;
    buffer->m_meshIndices = base->m_meshIndices;
    buffer->m_userValue = base->m_userValue;
    bool ok = buffer->GenerateLayers();

    // 64 bits wide because a row size times a row count can exceed 32 bits with sides of up to
    // 65535.
    const uint64_t bytesPerPixel = info.m_pixelFormat.GetBitsPerPixel() / 8;
    for (unsigned level = 0; ok && level < info.m_mipmaps; ++level)
    {
        const uint64_t targetRow = bytesPerPixel * MipLevelSize(targetWidth, level);
        const uint64_t baseRow = bytesPerPixel * MipLevelSize(info.m_width, level);
        const uint64_t targetRows = MipLevelSize(targetHeight, level);
        const uint64_t baseRows = MipLevelSize(info.m_height, level);
        // The smaller extent serves both cutting and padding. Padding 5 by 3 to 8 by 4 at 4 bytes
        // per pixel copies 20 bytes in each of three rows.
        const uint64_t copiedRows = std::min(targetRows, baseRows);
        const uint64_t copiedBytes = std::min(targetRow, baseRow);
        for (unsigned layer = 0; ok && layer < info.m_layers; ++layer)
        {
            uint32_t baseSize = 0;
            uint32_t targetSize = 0;
            const uint8_t* from = base->GetLayer(layer, level, baseSize);
            uint8_t* to = buffer->GetLayerWritable(layer, level, targetSize);
            // A base whose blocks are shorter than its own description says is refused rather
            // than read past its end.
            if (from == nullptr || to == nullptr || baseSize < baseRow * baseRows ||
                targetSize < targetRow * targetRows)
            {
                ok = false;
                break;
            }
            for (uint64_t row = 0; row < targetRows; ++row)
            {
                uint8_t* out = to + row * targetRow;
                uint64_t done = 0;
                if (row < copiedRows)
                {
                    std::memcpy(out, from + row * baseRow, copiedBytes);
                    done = copiedBytes;
                }
                // Clears the rest of the row, or all of it below the last copied row, so no byte
                // depends on what the new block held. In the 5 by 3 example that is 12 bytes in
                // three rows and 32 in the fourth.
                std::memset(out + done, 0, targetRow - done);
            }
        }
    }
    // Reached on success and failure alike, and only after the last use of info, which refers into
    // the locked data.
    m_base->UnlockLayers(base);
    if (!ok)
    {
        // The buffer still belongs to this method until Own takes it, so a failed one is deleted
        // here.
        delete buffer;
        return nullptr;
    }
    return Own(buffer);
}

} // namespace Plinth
