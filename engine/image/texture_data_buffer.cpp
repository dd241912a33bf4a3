/*
 * Shares generated pixel data between nested locks, and lays out the storage such data can live
 * in. The lock tracking calls GenerateData on the first lock and DestroyData on the last unlock,
 * and passes the base's change events on as its own. The buffer is described through m_dataInfo
 * first, then GenerateLayers allocates, and only then do the layer lookups return blocks.
 */
#include "engine/image/texture_data_buffer.h"

#include <new>

namespace Plinth
{
const TextureSource::Data* TextureSourceLockTracking::LockLayers()
{
    // The count goes up before generating, so a failure has to set it back to 0. Otherwise the
    // next lock would return the null data instead of trying again.
    if (m_lockCount++ > 0)
        return m_data;
    m_data = GenerateData();
    if (m_data == nullptr)
        m_lockCount = 0;
    return m_data;
}

void TextureSourceLockTracking::UnlockLayers(const Data* data)
{
    // The null test is needed on its own: while nothing is locked m_data is null too, and a null
    // argument would match it and take the count below 0.
    if (data == nullptr || data != m_data)
        return;
    if (--m_lockCount > 0)
        return;
    m_lockCount = 0;
    // The members are reset before DestroyData runs, so the object already counts as unlocked by
    // then.
    const Data* held = m_data;
    m_data = nullptr;
    DestroyData(held);
}

void TextureSourceLockTracking::_FollowBase(TextureSource* base, bool wholeImage)
{
    m_reportWholeImage = wholeImage;
    if (base == nullptr)
        return;
    // The delegates point at this object, so _StopFollowingBase has to run with the same base
    // before the object goes away.
    base->m_formatChanged.Add(Delegate<void()>(this, &TextureSourceLockTracking::_BaseFormatChanged));
    base->m_dataChanged.Add(
        Delegate<void(PlinthRectangleT<int>)>(this, &TextureSourceLockTracking::_BaseDataChanged));
}

void TextureSourceLockTracking::_StopFollowingBase(TextureSource* base)
{
    if (base == nullptr)
        return;
    base->m_formatChanged.Remove(Delegate<void()>(this, &TextureSourceLockTracking::_BaseFormatChanged));
    base->m_dataChanged.Remove(
        Delegate<void(PlinthRectangleT<int>)>(this, &TextureSourceLockTracking::_BaseDataChanged));
}

void TextureSourceLockTracking::_BaseFormatChanged()
{
    NotifyFormatChanged();
}

void TextureSourceLockTracking::_BaseDataChanged(PlinthRectangleT<int> region)
{
    NotifyRegionChanged(m_reportWholeImage ? c_wholeImage : region);
}

bool TextureDataBuffer::GenerateLayers()
{
    Clear();
    const TextureInfo::DataInfo& info = m_dataInfo;
    const uint64_t bytesPerPixel = info.m_pixelFormat.GetBitsPerPixel() / 8;
    const unsigned layers = info.m_layers;
    const unsigned levels = info.m_mipmaps;
    const uint64_t entries = uint64_t(layers) * levels;
    // No layers or no levels is a success without any blocks; lookups then return null.
    if (entries == 0)
        return true;

    uint32_t* levelSizes = new (std::nothrow) uint32_t[levels];
    uint8_t** blocks = new (std::nothrow) uint8_t*[entries];
    if (levelSizes == nullptr || blocks == nullptr)
    {
        delete[] levelSizes;
        delete[] blocks;
        return false;
    }

    // Offsets are kept first and turned into pointers once the allocation exists. Each block
    // starts at the running total; the next one after that total rounded up to 16.
    uint64_t* offsets = new (std::nothrow) uint64_t[entries];
    if (offsets == nullptr)
    {
        delete[] levelSizes;
        delete[] blocks;
        return false;
    }
    uint64_t total = 0;
    bool fits = true;
    for (unsigned level = 0; level < levels && fits; ++level)
    {
        const uint64_t w = MipLevelSize(info.m_width, level);
        const uint64_t h = MipLevelSize(info.m_height, level);
        // Computed in 64 bits, where the largest possible product, 127 bytes x 65535 x 65535,
        // still fits and can be compared with the 32-bit limit.
        const uint64_t size = bytesPerPixel * w * h;
        if (size > 0xFFFFFFFFu)
        {
            fits = false;
            break;
        }
        levelSizes[level] = uint32_t(size);
        for (unsigned layer = 0; layer < layers; ++layer)
        {
            offsets[uint64_t(layer) * levels + level] = total;
            // Rounding up never goes below the old total, so the next block starts at least size
            // bytes after this one. With a start of 36 and a size of 36 the next start is 48 + 36
            // = 84, 12 bytes past this block's end.
            total = ((total + 15) & ~uint64_t(15)) + size;
            if (total > 0xFFFFFFFFu)
            {
                fits = false;
                break;
            }
        }
    }
    // The bytes are not initialised; whoever fills the blocks has to write the padding as well.
    uint8_t* storage = fits ? new (std::nothrow) uint8_t[total > 0 ? total : 1] : nullptr;
    if (storage == nullptr)
    {
        delete[] offsets;
        delete[] levelSizes;
        delete[] blocks;
        return false;
    }
    for (uint64_t i = 0; i < entries; ++i)
        blocks[i] = storage + offsets[i];
    delete[] offsets;
    // Entry 0 is the allocation's start only when it sits at offset 0, which the layout gives.
    m_blocks = blocks;
    m_levelSizes = levelSizes;
    m_tableLayers = layers;
    m_tableLevels = levels;
    return true;
}

uint8_t* TextureDataBuffer::GetLayerWritable(unsigned layer, unsigned level, uint32_t& size)
{
    // Checked against the counts stored with the table, because m_dataInfo can be changed by
    // anyone after the allocation.
    if (m_blocks == nullptr || layer >= m_tableLayers || level >= m_tableLevels)
    {
        size = 0;
        return nullptr;
    }
    size = m_levelSizes[level];
    return m_blocks[uint64_t(layer) * m_tableLevels + level];
}

const uint8_t* TextureDataBuffer::GetLayer(unsigned layer, unsigned level, uint32_t& size) const
{
    return const_cast<TextureDataBuffer*>(this)->GetLayerWritable(layer, level, size);
}

void TextureDataBuffer::Clear()
{
    // The storage is freed through entry 0, so this must come before the table itself is deleted.
    if (m_blocks != nullptr)
        delete[] m_blocks[0];
    delete[] m_blocks;
    delete[] m_levelSizes;
    m_blocks = nullptr;
    m_levelSizes = nullptr;
    m_tableLayers = 0;
    m_tableLevels = 0;
}
} // namespace Plinth
