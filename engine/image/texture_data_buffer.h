#pragma once

#include "engine/image/texture_source.h"

#include <cstdint>

namespace Plinth
{
// The base of sources that compute their pixels from another source: the first lock generates
// the data, nested locks share it and the last unlock destroys it.
class TextureSourceLockTracking : public TextureSource
{
public:
    const Data* LockLayers() override;
    void UnlockLayers(const Data* data) override;

    virtual const Data* GenerateData() = 0;
    virtual void DestroyData(const Data* data) = 0;

    unsigned GetLockCount() const { return m_lockCount; }

protected:
    // A derived source follows the source it wraps: a change of the base's format or pixels is a
    // change of its own. With `wholeImage` a pixel change is reported for the whole image, for
    // sources whose pixels do not map region for region onto the base's.
    void _FollowBase(TextureSource* base, bool wholeImage);
    void _StopFollowingBase(TextureSource* base);

private:
    void _BaseFormatChanged();
    void _BaseDataChanged(PlinthRectangleT<int> region);

    const Data* m_data = nullptr;
    int32_t m_lockCount = 0;
    bool m_reportWholeImage = false;
};

// Owned pixel storage for derived sources: every block of every layer and level in one allocation.
class TextureDataBuffer : public TextureSource::Data
{
public:
    TextureDataBuffer() = default;
    ~TextureDataBuffer() override { Clear(); }

    // Lays out and allocates the blocks for the description; false (and no blocks) when the
    // description asks for more than the 32-bit sizes can hold or the allocation fails.
    bool GenerateLayers();
    uint8_t* GetLayerWritable(unsigned layer, unsigned level, uint32_t& size);
    const uint8_t* GetLayer(unsigned layer, unsigned level, uint32_t& size) const override;
    void Clear();

private:
    // Entry layer * levels + level; entry 0 is also the start of the allocation.
    uint8_t** m_blocks = nullptr;
    uint32_t* m_levelSizes = nullptr;
    unsigned m_tableLayers = 0;
    unsigned m_tableLevels = 0;
};
} // namespace Plinth
