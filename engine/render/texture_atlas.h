#pragma once

#include "engine/core/critical_section.h"
#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"
#include "engine/image/texture_atlas_layout.h"
#include "engine/image/texture_source.h"
#include "engine/render/texture.h"

#include <cstdint>
#include <memory>
#include <vector>

// The renderer's texture atlas: the GL-free atlas of engine/image with a texture made from each
// page's pixels.
namespace Plinth
{
class TextureAtlas;
class VertBatchTexture;

// A page of a renderer atlas: the page's layout and pixels, and the texture made from them.
class TextureAtlasPage : public TextureAtlasPageLayout
{
public:
    TextureAtlasPage(unsigned width, unsigned height, CriticalSection& atlasLock,
                     TextureAtlasTextureMode mode, TextureAtlas* atlas);
    ~TextureAtlasPage() override;

    // The page of a node packed or read by a renderer atlas (whose pages are all of this kind);
    // null for a node without a page.
    static TextureAtlasPage* Of(const TextureAtlasRec& node)
    {
        return static_cast<TextureAtlasPage*>(node.m_page);
    }

    // The page's texture; empty while it is out of date (until BuildPendingTextures). A copy
    // taken under the atlas's lock: a loading worker packing glyphs drops it while the game thread
    // draws text from the page.
    SmartPtr<Texture2D> GetTexture() const
    {
        ScopedLock lock(_GetLock());
        return m_texture;
    }
    // Makes the texture when the page has none, then ends the edit lock.
    void BuildPendingTextures();
    TextureAtlas* GetAtlas() const;

protected:
    void _DropTexture() override;

private:
    SmartPtr<Texture2D> m_texture;
};

// Images packed into pages at run time, or pages read from a prepared atlas file, each page with
// its texture. Every operation runs under the atlas's recursive lock.
class TextureAtlas : public TextureAtlasLayout, public virtual ReferenceCounter
{
public:
    // An atlas for packing, with no pages yet. A multiplier above 1 divides the page size.
    TextureAtlas(unsigned pageWidth, unsigned pageHeight, unsigned defaultPadding,
                 TextureAtlasTextureMode mode, bool spillFullPages, unsigned textureDownscaleMultiplier);
    // An empty atlas to be loaded from a file.
    explicit TextureAtlas(unsigned textureDownscaleMultiplier);
    ~TextureAtlas() override;

    // Gives every page without a texture a new one made from its pixels.
    void BuildPendingTextures() override;
    // The atlas's Release (dropping the pages' textures), not the reference count's.
    using TextureAtlasLayout::Release;

    void SetForceNoMipMaps(bool value);
    bool GetForceNoMipMaps() const { return m_forceNoMipMaps; }

    TextureAtlasPage* GetPage(unsigned index) const
    {
        return static_cast<TextureAtlasPage*>(TextureAtlasLayout::GetPage(index));
    }

protected:
    std::unique_ptr<TextureAtlasPageLayout> _CreatePage(unsigned width, unsigned height,
                                                        TextureAtlasTextureMode mode) override;

private:
    bool m_forceNoMipMaps = false;
};

// A member of the renderer's vertex-batch texture: pixel blocks waiting to become textures and the
// batch textures made from them, all released with it.
class TextureAtlasSmartLoader
{
public:
    struct PendingTexData
    {
        PendingTexData() = default;
        PendingTexData(uint8_t* pixels, bool ownsPixels, const SmartPtr<Texture2D>& texture)
            : m_pixels(pixels), m_ownsPixels(ownsPixels), m_texture(texture)
        {
        }
        PendingTexData(PendingTexData&& other) noexcept
            : m_pixels(other.m_pixels), m_ownsPixels(other.m_ownsPixels), m_texture(other.m_texture)
        {
            other.m_pixels = nullptr;
            other.m_ownsPixels = false;
            other.m_texture = SmartPtr<Texture2D>();
        }
        PendingTexData& operator=(PendingTexData&& other) noexcept
        {
            if (this != &other)
            {
                _Free();
                m_pixels = other.m_pixels;
                m_ownsPixels = other.m_ownsPixels;
                m_texture = other.m_texture;
                other.m_pixels = nullptr;
                other.m_ownsPixels = false;
                other.m_texture = SmartPtr<Texture2D>();
            }
            return *this;
        }
        PendingTexData(const PendingTexData&) = delete;
        PendingTexData& operator=(const PendingTexData&) = delete;
        ~PendingTexData() { _Free(); }

        // An owned block is one allocated with new uint8_t[].
        uint8_t* m_pixels = nullptr;
        bool m_ownsPixels = false;
        SmartPtr<Texture2D> m_texture;

    private:
        void _Free()
        {
            if (m_ownsPixels)
                delete[] m_pixels;
            m_pixels = nullptr;
            m_ownsPixels = false;
        }
    };

    TextureAtlasSmartLoader() = default;
    TextureAtlasSmartLoader(const TextureAtlasSmartLoader&) = delete;
    TextureAtlasSmartLoader& operator=(const TextureAtlasSmartLoader&) = delete;
    // Defaulted so that it is generated where VertBatchTexture is complete (the renderer's batch
    // code): the batch textures are deleted first, then the pending blocks and their textures.
    ~TextureAtlasSmartLoader() = default;

    std::vector<PendingTexData> m_pendingTextures;
    std::vector<std::unique_ptr<VertBatchTexture>> m_textures;
};
} // namespace Plinth
