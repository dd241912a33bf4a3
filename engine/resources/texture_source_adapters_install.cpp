/*
 * Fills two tables of function pointers and passes each to its setter, so that render code can
 * create texture sources defined under resources without including their headers. The small
 * wrappers give constructors and loader calls the plain signature a table slot takes, and wrap
 * every new source in a SmartPtr at once. The texture adapters go out first, then the atlas
 * loaders; neither table depends on the other.
 */
#include "engine/resources/texture_source_adapters_install.h"

#include "engine/render/memory_block_texture_source.h"
#include "engine/render/texture_atlas_hooks.h"
#include "engine/render/texture_source_adapters.h"
#include "engine/resources/downscale_texture_loader.h"
#include "engine/resources/texture_converter.h"
#include "engine/resources/texture_crop.h"
#include "engine/resources/texture_loader.h"
#include "engine/resources/texture_scaler.h"

namespace Plinth
{
namespace
{
SmartPtr<TextureSource> MakePad(const SmartPtr<TextureSource>& base)
{
    return SmartPtr<TextureSource>(new TextureCrop(base, TextureCrop::RESIZE_NEXT_POW2));
}

SmartPtr<TextureSource> MakeScale(const SmartPtr<TextureSource>& base)
{
    return SmartPtr<TextureSource>(new TextureSourceScaler(base, TextureSourceScaler::RESIZE_NEXT_POW2));
}

SmartPtr<TextureSource> CreateAtlasFileLoader(const char* path)
{
    return SmartPtr<TextureSource>(TextureLoader::CreateLoader(path, nullptr));
}

SmartPtr<TextureSource> CreateAtlasMemoryLoader(uint8_t* bytes, uint32_t length)
{
    return SmartPtr<TextureSource>(TextureLoader::CreateLoaderAutoDelete(bytes, length));
}

// Adapts the member call to a free function, because the table slot holds a plain function pointer
// with no object bound to it.
bool SaveAtlasPageToDisk(MemoryBlockTextureSource& source)
{
    return source.SaveToDisk(nullptr);
}
} // namespace

void InstallTextureSourceAdapters()
{
    // The table is a local, but the wrappers it points to keep no state, so their addresses stay
    // usable after this function returns.
    TextureSourceAdapters adapters;
    adapters.makePad = &MakePad;
    adapters.makeScale = &MakeScale;
    adapters.tryConvert = &TextureConverter::TryConvert;
    adapters.tryConvertCleanup = &TextureConverter::TryConvertCleanup;
    SetTextureSourceAdapters(adapters);

    // The atlas reads its page images and spills its full pages through these.
    TextureAtlasLoaders atlasLoaders;
    atlasLoaders.createFileLoader = &CreateAtlasFileLoader;
    atlasLoaders.createMemoryLoader = &CreateAtlasMemoryLoader;
    atlasLoaders.createDownscaledLoader = &DownScaleTextureLoader::CreateLoader;
    atlasLoaders.savePageToDisk = &SaveAtlasPageToDisk;
    SetTextureAtlasLoaders(atlasLoaders);
}
} // namespace Plinth
