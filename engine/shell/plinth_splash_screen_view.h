#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/smart_ptr.h"
#include "engine/image/texture_source.h"
#include "engine/platform/plinth_view.h"
#include "engine/platform/ui_image_helper.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Plinth
{
// The launch image entry without a ".png" ending in any letter case; empty for none.
AsciiString SplashScreenBaseName(const char* launchImageFile);
// The names the splash view tries for a device, in order; the first that exists is shown. The
// interface orientation is the platform's value.
std::vector<AsciiString> SplashScreenImageNames(const AsciiString& name, int interfaceOrientation,
                                                bool tablet, bool retina, bool wideScreen,
                                                bool wideScreen667);
// How the found picture is turned: phones show it a quarter turn round in landscape.
PlinthImage::Orientation SplashScreenImageRotation(int interfaceOrientation, bool tablet);

// The main bundle holds name + ".png" as a file.
bool SplashScreenFileExists(const AsciiString& name);
// The picture of that file; null when it does not exist or is not a readable PNG.
std::unique_ptr<PlinthImage> LoadSplashScreenUIImage(const AsciiString& name);
// The source of the game's splash texture: a copy of 8-bit RGBA pixels, width * height * 4 bytes,
// rows top first, one mip level. Empty when the sides do not fit a texture description.
SmartPtr<TextureSource> MakeSplashTextureSource(const uint8_t* rgba, uint32_t width, uint32_t height);
} // namespace Plinth

// Shows the launch image over the GL view until the engine has started, and hands the same image
// to the game as a texture so that the game can keep showing it while it loads. Main thread only.
class PlinthSplashScreenView : public PlinthDrawnView
{
public:
    PlinthSplashScreenView() = default;
    ~PlinthSplashScreenView();
    PlinthSplashScreenView(const PlinthSplashScreenView&) = delete;
    PlinthSplashScreenView& operator=(const PlinthSplashScreenView&) = delete;

    // Finds and loads the launch image for the main view controller's view and hands it to the
    // game. Without a launch image the view is made without one and the game is handed nothing.
    void init();

    // The device facts behind the names tried, read from the main view controller's view: its
    // drawable against its bounds gives the screen's scale, its bounds the screen's size in points.
    bool isRetina() const;
    bool isWideScreen() const;
    bool isWideScreen667() const;

    // Lays the image over the view (the host draws it over every frame) and takes it away again.
    void addToView(PlinthView* view);
    void removeFromSuperview();
    bool isInView() const { return m_inView; }

    const PlinthImage* image() const { return m_image.get(); }
    // The view's frame in points; it follows the GL view's size.
    float frameWidth() const { return m_frameWidth; }
    float frameHeight() const { return m_frameHeight; }
    bool resizesWithView() const { return m_resizesWithView; }

    // As a drawn view: the image fills the frame; nothing shows without one.
    float GetFrameWidth() const override { return m_frameWidth; }
    float GetFrameHeight() const override { return m_frameHeight; }
    bool IsHidden() const override { return m_hidden; }
    void SetHidden(bool hidden) override { m_hidden = hidden; }
    void Sample(float x, float y, uint8_t rgba[4]) const override;

private:
    bool isWideScreenOf(float points) const;

    std::unique_ptr<PlinthImage> m_image;
    float m_frameWidth = 0.0f;
    float m_frameHeight = 0.0f;
    bool m_resizesWithView = false;
    bool m_inView = false;
    bool m_hidden = false;
};
