#include "engine/render/texture_source_adapters.h"

namespace Plinth
{
namespace
{
TextureSourceAdapters g_adapters;
}

// Installed once at start-up before any texture is made, then only read.
void SetTextureSourceAdapters(const TextureSourceAdapters& adapters)
{
    g_adapters = adapters;
}

const TextureSourceAdapters& GetTextureSourceAdapters()
{
    return g_adapters;
}
} // namespace Plinth
