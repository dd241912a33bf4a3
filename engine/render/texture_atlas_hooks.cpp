#include "engine/render/texture_atlas_hooks.h"

namespace Plinth
{
namespace
{
TextureAtlasLoaders g_loaders;
}

// Installed once at start-up before any atlas file is loaded, then only read.
void SetTextureAtlasLoaders(const TextureAtlasLoaders& loaders)
{
    g_loaders = loaders;
}

const TextureAtlasLoaders& GetTextureAtlasLoaders()
{
    return g_loaders;
}
} // namespace Plinth
