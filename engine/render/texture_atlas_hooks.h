#pragma once

#include "engine/core/smart_ptr.h"
#include "engine/render/texture_source.h"

#include <cstdint>

namespace Plinth
{
class MemoryBlockTextureSource;

// The image readers an atlas file's pages are loaded through. They live above the renderer (the
// texture loader and the downscaler), so the resources library fills this table at start-up
// (InstallTextureSourceAdapters); until then loaded pages simply get no pixels.
struct TextureAtlasLoaders
{
    // A loader for an image file on any mount; empty when the file does not exist.
    SmartPtr<TextureSource> (*createFileLoader)(const char* path) = nullptr;
    // A loader decoding an image file held in memory; it takes the block (allocated with
    // new uint8_t[]) and frees it when done, also when it returns empty.
    SmartPtr<TextureSource> (*createMemoryLoader)(uint8_t* bytes, uint32_t length) = nullptr;
    // A loader serving the image shrunk by an integer factor (cached between runs); empty when the
    // file does not exist.
    SmartPtr<TextureSource> (*createDownscaledLoader)(const char* path, bool enabled,
                                                      unsigned factor) = nullptr;
    // Moves a full page's pixels out to the engine cache (MemoryBlockTextureSource::SaveToDisk,
    // which needs the Tex3 writer); without it a full page keeps its pixels in memory.
    bool (*savePageToDisk)(MemoryBlockTextureSource& source) = nullptr;
};

void SetTextureAtlasLoaders(const TextureAtlasLoaders& loaders);
const TextureAtlasLoaders& GetTextureAtlasLoaders();
} // namespace Plinth
