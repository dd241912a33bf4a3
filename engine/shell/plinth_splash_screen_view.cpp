#include "engine/shell/plinth_splash_screen_view.h"

#include "engine/core/type_info.h"
#include "engine/image/memory_block_texture_source.h"
#include "engine/platform/device_properties.h"
#include "engine/platform/linux/application.h"
#include "engine/platform/linux/holding_image.h"
#include "engine/platform/linux/options.h"
#include "engine/platform/orientation.h"
#include "engine/render/texture.h"
#include "engine/shell/plinth_game.h"
#include "engine/shell/plinth_view_controller.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <utility>

PLINTH_SOURCE_FILE_TYPE_IDS()

namespace Plinth
{
namespace
{
AsciiString Join(const AsciiString& a, const char* b, const char* c = "")
{
    AsciiString joined(a);
    joined.Append(b);
    joined.Append(c);
    return joined;
}

bool IsLandscape(int interfaceOrientation)
{
    return interfaceOrientation == PlatformOrientation::LandscapeLeft ||
           interfaceOrientation == PlatformOrientation::LandscapeRight;
}

// The main bundle is the folder the main view controller mounts as the bundle; before the host
// has handed one over, the running application's.
std::string MainBundlePath()
{
    PlinthViewController* controller = PlinthViewController::mainInstance();
    if (controller != nullptr && !controller->bundlePath().empty())
        return controller->bundlePath();
    if (Linux::Application* application = Linux::Application::GetShared())
        return application->GetBundlePath();
    return std::string();
}

// The splash view's bitmap: red first in memory, as GL_RGBA / GL_UNSIGNED_BYTE takes it, so the
// four one-byte groups run A8 B8 G8 R8 from the most significant channel.
const TextureInfo::PixelFormat c_splashFormat{TextureInfo::Compression::CMP_RAW,
                                              {0, 0x30},
                                              {{8, TextureInfo::ChannelDescription::CT_A},
                                               {8, TextureInfo::ChannelDescription::CT_B},
                                               {8, TextureInfo::ChannelDescription::CT_G},
                                               {8, TextureInfo::ChannelDescription::CT_R}}};

std::string SplashScreenPath(const AsciiString& name)
{
    const std::string bundle = MainBundlePath();
    if (bundle.empty())
        return std::string();
    return bundle + "/" + name._GetPtr() + ".png";
}
} // namespace

SmartPtr<TextureSource> MakeSplashTextureSource(const uint8_t* rgba, uint32_t width, uint32_t height)
{
    // The description keeps its sides in 16 bits and the source its size in 32.
    if (rgba == nullptr || width == 0 || height == 0 || width > 0xFFFFu || height > 0xFFFFu ||
        uint64_t(width) * height * 4u > 0xFFFFFFFFu)
        return SmartPtr<TextureSource>();
    TextureInfo::DataInfo info;
    info.m_pixelFormat = c_splashFormat;
    info.m_width = static_cast<uint16_t>(width);
    info.m_height = static_cast<uint16_t>(height);
    info.m_mipmaps = 1;
    info.m_imageWidth = width;
    info.m_imageHeight = height;
    // Copied: the splash view frees its bitmap at once, while the texture may read its source
    // again whenever it has to upload anew.
    return SmartPtr<TextureSource>(
        new MemoryBlockTextureSource(info, rgba, width * height * 4u, true, "SplashScreen"));
}

AsciiString SplashScreenBaseName(const char* launchImageFile)
{
    if (launchImageFile == nullptr)
        return AsciiString();
    AsciiString name(launchImageFile);
    if (name.EndsWithI(".png", 4))
        return name.Substring(0, name.GetLength() - 4);
    return name;
}

std::vector<AsciiString> SplashScreenImageNames(const AsciiString& name, int interfaceOrientation,
                                                bool tablet, bool retina, bool wideScreen, bool wideScreen667)
{
    const char* retinaSuffix = retina ? "@2x" : "";
    std::vector<AsciiString> names;
    if (tablet)
    {
        const char* orientation = IsLandscape(interfaceOrientation) ? "-Landscape" : "-Portrait";
        names.push_back(Join(Join(name, orientation), retinaSuffix));
        names.push_back(Join(name, orientation));
        names.push_back(Join(name, retinaSuffix));
    }
    else
    {
        if (wideScreen)
            names.push_back(Join(name, "-568h", retinaSuffix));
        else if (wideScreen667)
            names.push_back(Join(name, "-667h", retinaSuffix));
        names.push_back(Join(name, retinaSuffix));
    }
    names.push_back(name);
    return names;
}

PlinthImage::Orientation SplashScreenImageRotation(int interfaceOrientation, bool tablet)
{
    if (tablet)
        return PlinthImage::Up;
    if (interfaceOrientation == PlatformOrientation::LandscapeRight)
        return PlinthImage::Left;
    if (interfaceOrientation == PlatformOrientation::LandscapeLeft)
        return PlinthImage::Right;
    return PlinthImage::Up;
}

bool SplashScreenFileExists(const AsciiString& name)
{
    const std::string path = SplashScreenPath(name);
    struct stat status
    {
    };
    return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::unique_ptr<PlinthImage> LoadSplashScreenUIImage(const AsciiString& name)
{
    if (!SplashScreenFileExists(name))
        return nullptr;
    return PlinthImage::LoadFromFile(SplashScreenPath(name));
}
} // namespace Plinth

PlinthSplashScreenView::~PlinthSplashScreenView()
{
    removeFromSuperview();
}

void PlinthSplashScreenView::init()
{
    PlinthViewController* controller = PlinthViewController::mainInstance();
    const Plinth::AsciiString name = Plinth::SplashScreenBaseName(Plinth::Linux::GetLaunchImageFile());
    const int orientation =
        controller != nullptr ? controller->interfaceOrientation() : Plinth::PlatformOrientation::Portrait;
    const bool landscape = Plinth::IsLandscape(orientation);
    const bool tablet = IsOniPad();

    // The first name that gives a picture wins; a file that exists but does not decode counts as
    // not found, so the names after it still get their turn.
    std::unique_ptr<PlinthImage> image;
    if (!name.IsEmpty())
    {
        for (const Plinth::AsciiString& candidate : Plinth::SplashScreenImageNames(
                 name, orientation, tablet, isRetina(), isWideScreen(), isWideScreen667()))
        {
            image = Plinth::LoadSplashScreenUIImage(candidate);
            if (image)
                break;
        }
    }
    const PlinthImage::Orientation rotation = Plinth::SplashScreenImageRotation(orientation, tablet);
    if (image && rotation != PlinthImage::Up)
        image = image->WithOrientation(rotation);

    int width = 0;
    int height = 0;
    uint8_t* bitmap = UIImageHelper::convertUIImageToBitmapRGBA8(image.get(), &width, &height);
    if (bitmap != nullptr)
    {
        Plinth::PlinthGame* game = controller != nullptr ? controller->game() : nullptr;
        const Plinth::SmartPtr<Plinth::TextureSource> source = Plinth::MakeSplashTextureSource(
            bitmap, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
        if (game != nullptr && source)
        {
            const Plinth::SmartPtr<Plinth::Texture> texture(
                Plinth::Texture2D::Load(source, 0, Plinth::Texture::Scale, true));
            if (texture)
                game->SetSplashTexture(texture);
        }
        std::free(bitmap);
    }

    m_image = std::move(image);
    m_resizesWithView = true;
    const PlinthView* view = controller != nullptr ? controller->view() : nullptr;
    float frameWidth = view != nullptr ? view->GetBoundsWidth() : 0.0f;
    float frameHeight = view != nullptr ? view->GetBoundsHeight() : 0.0f;
    if (landscape && frameHeight > frameWidth)
        std::swap(frameWidth, frameHeight);
    m_frameWidth = frameWidth;
    m_frameHeight = frameHeight;
}

bool PlinthSplashScreenView::isRetina() const
{
    PlinthViewController* controller = PlinthViewController::mainInstance();
    const PlinthView* view = controller != nullptr ? controller->view() : nullptr;
    if (view == nullptr || !(view->GetBoundsWidth() > 0.0f))
        return false;
    const float scale = static_cast<float>(view->GetDrawableWidth()) / view->GetBoundsWidth();
    return UIDeviceHardware::getCanUseDisplayLink() && scale == 2.0f;
}

bool PlinthSplashScreenView::isWideScreenOf(float points) const
{
    PlinthViewController* controller = PlinthViewController::mainInstance();
    const PlinthView* view = controller != nullptr ? controller->view() : nullptr;
    return view != nullptr && !IsOniPad() &&
           (view->GetBoundsHeight() == points || view->GetBoundsWidth() == points);
}

bool PlinthSplashScreenView::isWideScreen() const
{
    return isWideScreenOf(568.0f);
}

bool PlinthSplashScreenView::isWideScreen667() const
{
    return isWideScreenOf(667.0f);
}

void PlinthSplashScreenView::addToView(PlinthView* view)
{
    if (view == nullptr || m_inView)
        return;
    m_inView = true;
    // A view without an image stands there showing nothing.
    int width = 0;
    int height = 0;
    uint8_t* bitmap = UIImageHelper::convertUIImageToBitmapRGBA8(m_image.get(), &width, &height);
    if (bitmap != nullptr)
        Plinth::Linux::ShowHoldingImage(bitmap, width, height);
    std::free(bitmap);
}

void PlinthSplashScreenView::Sample(float x, float y, uint8_t rgba[4]) const
{
    rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0;
    if (!m_image || !(m_frameWidth > 0.0f) || !(m_frameHeight > 0.0f))
        return;
    const int width = m_image->GetWidth();
    const int height = m_image->GetHeight();
    const int shownX = std::clamp(static_cast<int>(x * static_cast<float>(width) / m_frameWidth), 0, width - 1);
    const int shownY = std::clamp(static_cast<int>(y * static_cast<float>(height) / m_frameHeight), 0, height - 1);
    const uint8_t* pixel = m_image->ShownPixel(shownX, shownY);
    rgba[0] = pixel[0];
    rgba[1] = pixel[1];
    rgba[2] = pixel[2];
    rgba[3] = pixel[3];
}

void PlinthSplashScreenView::removeFromSuperview()
{
    if (!m_inView)
        return;
    m_inView = false;
    Plinth::Linux::RemoveHoldingImage();
}
