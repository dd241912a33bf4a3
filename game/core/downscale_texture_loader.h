#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/smart_ptr.h"
#include "engine/image/texture_source.h"

#include <cstdint>

namespace Plinth
{
class Texture;
}

// The game's loader of its art at a reduced size: the full-size texture, a shrunk copy that already
// lies on the "cache" mount, or a texture whose source shrinks the full-size pixels in memory.
// Unlike the engine's loader it answers textures of the texture manager, never writes the cache
// and checks no digest of the copy it finds there. Main thread only.
//
// It shrinks 32-bit pixels of four 8-bit channels. Where the fourth is padding (X first) the
// colour is averaged and the padding keeps its largest value; where it is alpha (A first, as in the
// sprite sheets, or last, as the SVG rasteriser writes) alpha is averaged and the colour averaged
// weighted by alpha. The art holds straight alpha, as every texture the batches draw does: a plain
// mean of the colour would take in the black of the transparent pixels beside the art and rim each
// sprite dark, and keeping the largest alpha would make every half-covered pixel of an outline
// opaque.
class DownScaleTextureLoader : public Plinth::TextureSource
{
public:
    // The full-size texture when the flag is false, the factor 1 or less, or the path begins with
    // "textures/ui_bs_logo" in any letter case; else the shrunk copy from the cache, the full-size
    // texture when it is already loaded, or a texture shrunk here. Empty when the file is missing.
    static Plinth::SmartPtr<Plinth::Texture> LoadImage(const char* path, bool enabled, int factor);

    // Shrinks native 32-bit pixels: the low three bytes of each output pixel are the rounded-down
    // means of a factor-by-factor block, the top byte the block's largest. Source pixels beyond
    // the last whole block are not read.
    static void DownScaleRGB(uint32_t* destination, const uint32_t* source, unsigned newWidth,
                             unsigned newHeight, unsigned sourceWidth, unsigned sourceHeight,
                             unsigned factor);
    // Shrinks native 32-bit pixels of three colour bytes and alpha in the top byte: an output
    // pixel's alpha is the mean of a factor-by-factor block's, each colour byte the block's mean
    // weighted by alpha, sum(c * a) / sum(a), both rounded to the nearest; a block without alpha
    // is all zero. Source pixels beyond the last whole block are not read.
    static void DownScaleRGBA(uint32_t* destination, const uint32_t* source, unsigned newWidth,
                              unsigned newHeight, unsigned sourceWidth, unsigned sourceHeight,
                              unsigned factor);

    ~DownScaleTextureLoader() override;

    const Data* LockLayers() override;
    void UnlockLayers(const Data* data) override;
    // The full-size source's.
    uint32_t GetHash() override;
    const char* Debug_ToString() override;

    const Plinth::AsciiString& GetName() const { return m_name; }

private:
    class ShrunkData;

    DownScaleTextureLoader(const Plinth::SmartPtr<Plinth::TextureSource>& base, unsigned factor,
                           const Plinth::AsciiString& shrunkPath);

    Plinth::SmartPtr<Plinth::TextureSource> m_baseSource;
    ShrunkData* m_lockedData = nullptr;
    int32_t m_lockCount = 0;
    uint32_t m_factor = 1;
    // The shrunk copy's path, under which the texture is registered.
    Plinth::AsciiString m_name;
    Plinth::AsciiString m_debugText;
};
