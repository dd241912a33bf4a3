#include "game/core/game_utilities.h"

#include "engine/platform/application_badge.h"
#include "engine/platform/device_properties.h"
#include "engine/platform/main_view.h"
#include "engine/render/display_manager.h"
#include "engine/render/texture.h"
#include "engine/resources/texture_manager.h"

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

Plinth::SmartPtr<Plinth::Texture2D> LoadTexture2D(const char* path)
{
    Plinth::TextureManager* manager = Plinth::TextureManager::GetInstance();
    if (manager == nullptr)
        return Plinth::SmartPtr<Plinth::Texture2D>();
    Plinth::SmartPtr<Plinth::Texture> texture = manager->Load(path);
    if (!texture || texture->m_dataInfo.m_textureType != Plinth::TextureInfo::TEXTURE_TYPE_2D)
        return Plinth::SmartPtr<Plinth::Texture2D>();
    return Plinth::SmartPtr<Plinth::Texture2D>(static_cast<Plinth::Texture2D*>(texture.GetPtr()));
}
