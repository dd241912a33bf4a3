#include "engine/render/texture_atlas.h"

namespace Plinth
{

// ---------------------------------------------------------------------------------------------
// Pages

TextureAtlasPage::TextureAtlasPage(unsigned width, unsigned height, CriticalSection& atlasLock,
                                   TextureAtlasTextureMode mode, TextureAtlas* atlas)
    : TextureAtlasPageLayout(width, height, atlasLock, mode, atlas)
{
}

TextureAtlasPage::~TextureAtlasPage()
{
    // The texture goes before the edit lock and the source it holds.
    m_texture = SmartPtr<Texture2D>();
}

TextureAtlas* TextureAtlasPage::GetAtlas() const
{
    // Only a renderer atlas makes pages of this kind.
    return static_cast<TextureAtlas*>(_GetLayoutAtlas());
}

void TextureAtlasPage::_DropTexture()
{
    m_texture = SmartPtr<Texture2D>();
}

void TextureAtlasPage::BuildPendingTextures()
{
    ScopedLock lock(_GetLock());
    // Ended before the texture is made: a texture cached at once locks the pixels, and the guard
    // that the edit lock holds is not recursive.
    _ClearEditLock();
    if (!m_texture && GetPixelSource())
    {
        const TextureAtlas* atlas = GetAtlas();
        const uint32_t flags = atlas != nullptr && atlas->GetForceNoMipMaps() ? 0xFFFFFFFFu : 0u;
        m_texture = Texture2D::Load(SmartPtr<TextureSource>(GetPixelSource()), flags, Texture::Scale, true);
    }
}

// ---------------------------------------------------------------------------------------------
// The atlas

TextureAtlas::TextureAtlas(unsigned pageWidth, unsigned pageHeight, unsigned defaultPadding,
                           TextureAtlasTextureMode mode, bool spillFullPages,
                           unsigned textureDownscaleMultiplier)
    : TextureAtlasLayout(pageWidth, pageHeight, defaultPadding, mode, spillFullPages,
                         textureDownscaleMultiplier)
{
}

TextureAtlas::TextureAtlas(unsigned textureDownscaleMultiplier)
    : TextureAtlasLayout(textureDownscaleMultiplier)
{
}

TextureAtlas::~TextureAtlas()
{
    // The pages go while the atlas is still whole: their textures may read its settings.
    Delete();
}

std::unique_ptr<TextureAtlasPageLayout> TextureAtlas::_CreatePage(unsigned width, unsigned height,
                                                                  TextureAtlasTextureMode mode)
{
    return std::make_unique<TextureAtlasPage>(width, height, GetLock(), mode, this);
}

void TextureAtlas::BuildPendingTextures()
{
    ScopedLock lock(GetLock());
    for (unsigned i = 0; i < GetPageCount(); ++i)
        GetPage(i)->BuildPendingTextures();
    TextureAtlasLayout::BuildPendingTextures();
}

void TextureAtlas::SetForceNoMipMaps(bool value)
{
    ScopedLock lock(GetLock());
    if (value == m_forceNoMipMaps)
        return;
    m_forceNoMipMaps = value;
    for (unsigned i = 0; i < GetPageCount(); ++i)
    {
        const SmartPtr<Texture2D>& texture = GetPage(i)->GetTexture();
        if (!texture)
            continue;
        texture->m_noMipLevels = value;
        // The GL copy is made anew with the setting the next time the texture is cached.
        texture->ReleaseCache();
        texture->ReleaseCache();
    }
}
} // namespace Plinth
