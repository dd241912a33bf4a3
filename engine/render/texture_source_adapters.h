#pragma once

#include "engine/core/smart_ptr.h"
#include "engine/render/texture_info.h"
#include "engine/render/texture_source.h"

namespace Plinth
{
// What the GL texture needs of the texture sources built above the renderer: the power-of-two pad
// and scale adapters and the pixel converter. The resources library fills the table at start-up
// (InstallTextureSourceAdapters there); until then textures get no wrapped source and never bind.
struct TextureSourceAdapters
{
    // A source padding the base with zero pixels to power-of-two sides (resize method 0).
    SmartPtr<TextureSource> (*makePad)(const SmartPtr<TextureSource>& base) = nullptr;
    // A source resampling the base to power-of-two sides (resize method 0).
    SmartPtr<TextureSource> (*makeScale)(const SmartPtr<TextureSource>& base) = nullptr;
    // New data in the target format, or null when the formats are equal or the pair is unsupported.
    TextureSource::Data* (*tryConvert)(const TextureSource::Data* data,
                                       const TextureInfo::PixelFormat& target) = nullptr;
    // Frees what tryConvert made; null accepted.
    void (*tryConvertCleanup)(TextureSource::Data* data) = nullptr;
};

void SetTextureSourceAdapters(const TextureSourceAdapters& adapters);
const TextureSourceAdapters& GetTextureSourceAdapters();
} // namespace Plinth
