#include "engine/resources/texture_source_adapters_install.h"

#include "engine/render/texture_source_adapters.h"
#include "engine/resources/texture_converter.h"
#include "engine/resources/texture_crop.h"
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

} // namespace

void InstallTextureSourceAdapters()
{
    TextureSourceAdapters adapters;
    adapters.makePad = &MakePad;
    adapters.makeScale = &MakeScale;
    adapters.tryConvert = &TextureConverter::TryConvert;
    adapters.tryConvertCleanup = &TextureConverter::TryConvertCleanup;
    SetTextureSourceAdapters(adapters);

}
} // namespace Plinth
