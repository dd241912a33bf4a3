#include "game/core/game_utilities.h"

#include "engine/platform/application_badge.h"
#include "engine/platform/device_properties.h"
#include "engine/platform/main_view.h"
#include "engine/render/display_manager.h"
#include "engine/render/texture.h"
#include "engine/resources/texture_manager.h"
#include "game/core/downscale_texture_loader.h"

#include <cstdio>

bool IsiPadResolution()
{
    return IsOniPad();
}

_Vector2<float> GetBestFitResolution()
{
    const Plinth::DisplayManager* display = Plinth::DisplayManager::GetInstance();
    return GetBestFitResolution(IsiPadResolution(), display != nullptr ? display->GetNativeWidth() : 0,
                                display != nullptr ? display->GetNativeHeight() : 0);
}

_Vector2<float> GetBestFitResolution(bool tablet, int pixelWidth, int pixelHeight)
{
    const float height = tablet ? 384.0f : 320.0f;
    // A display that has not been sized yet would divide by zero.
    const float aspect = pixelWidth > 0 && pixelHeight > 0
                             ? static_cast<float>(pixelWidth) / static_cast<float>(pixelHeight)
                             : 480.0f / 320.0f;
    return _Vector2<float>(height * aspect, height);
}

float GetNativeScale()
{
    const PlinthView* view = Plinth::GetMainView();
    if (view == nullptr || !(view->GetBoundsWidth() > 0.0f))
        return 1.0f;
    return static_cast<float>(view->GetDrawableWidth()) / view->GetBoundsWidth();
}

void SetBadgeNumber(int number)
{
    Plinth::SetApplicationIconBadgeNumber(number);
}

std::string ColonSeparateTime(int seconds, bool hoursAndMinutesOnly)
{
    const int hours = seconds / 3600;
    const int minutes = static_cast<int>((static_cast<double>(seconds) - hours * 3600.0) / 60.0);
    const int left = static_cast<int>(static_cast<double>(seconds) - minutes * 60.0 - hours * 3600.0);
    char text[48];
    if (hoursAndMinutesOnly)
        std::snprintf(text, sizeof(text), "%02d:%02d", hours, minutes);
    else
        std::snprintf(text, sizeof(text), "%02d:%02d:%02d", hours, minutes, left);
    return text;
}

std::string PrettifyInteger(uint64_t value, char separator)
{
    const std::string digits = std::to_string(value);
    std::string text;
    text.reserve(digits.size() + digits.size() / 3);
    for (size_t i = 0; i < digits.size(); ++i)
    {
        if (i != 0 && (digits.size() - i) % 3 == 0)
            text += separator;
        text += digits[i];
    }
    return text;
}

namespace
{
int g_artDownscale = 2;
} // namespace

int ArtDownscaleFor(float pixelsPerUnit)
{
    return pixelsPerUnit > 1.0f ? 1 : c_artPixelsPerUnit;
}

int GetArtDownscale()
{
    return g_artDownscale;
}

void SetArtDownscale(int factor)
{
    g_artDownscale = factor > 1 ? factor : 1;
}

Plinth::SmartPtr<Plinth::Texture> LoadArtTexture(const char* path)
{
    if (Plinth::TextureManager::GetInstance() == nullptr)
        return Plinth::SmartPtr<Plinth::Texture>();
    Plinth::DisplayManager* display = Plinth::DisplayManager::GetInstance();
    if (g_artDownscale > 1 || display == nullptr)
        return DownScaleTextureLoader::LoadImage(path, g_artDownscale > 1, g_artDownscale);
    // The full-size art goes without mip levels. Most of it is magnified where it is loaded whole,
    // but the hero's sheets hold twice the art's pixels a unit: at 1024x768 they are drawn at 0.6
    // of their size, where the nearest mip level would be their halved copy, the very pixels the
    // small layouts get, magnified again. A texture keeps the filter it was made with.
    // Art is loaded on workers too (a screen's lazy pages): the defaults change for this thread only.
    Plinth::TextureDefaultsScope defaults;
    defaults.SetMinFilter(Plinth::TextureSamplerSettings::TEXTURE_FILTER_LINEAR);
    defaults.SetMipmapsAllowed(false);
    return DownScaleTextureLoader::LoadImage(path, false, 1);
}

Plinth::SmartPtr<Plinth::Texture2D> LoadTexture2D(const char* path)
{
    Plinth::SmartPtr<Plinth::Texture> texture = LoadArtTexture(path);
    if (!texture || texture->m_dataInfo.m_textureType != Plinth::TextureInfo::TEXTURE_TYPE_2D)
        return Plinth::SmartPtr<Plinth::Texture2D>();
    return Plinth::SmartPtr<Plinth::Texture2D>(static_cast<Plinth::Texture2D*>(texture.GetPtr()));
}

float TextureWidthInUnits(const Plinth::Texture* texture)
{
    return texture != nullptr ? static_cast<float>(texture->m_dataInfo.m_imageWidth) : 0.0f;
}

float TextureHeightInUnits(const Plinth::Texture* texture)
{
    return texture != nullptr ? static_cast<float>(texture->m_dataInfo.m_imageHeight) : 0.0f;
}
