// The splash view: which launch image it finds for a device, what it hands the game, how it stands
// over the GL view from the first draw before start-up until start-up has finished, and a run of
// the headless host whose saved frames show it before start-up and not after.

#include "engine/image/texture_scaler.h"
#include "engine/platform/linux/application.h"
#include "engine/platform/linux/frame_capture.h"
#include "engine/platform/linux/holding_image.h"
#include "engine/platform/linux/host_events.h"
#include "engine/platform/linux/options.h"
#include "engine/platform/linux/view.h"
#include "engine/platform/orientation.h"
#include "engine/platform/ui_image_helper.h"
#include "engine/render/texture2d_iphone.h"
#include "engine/shell/plinth_game.h"
#include "engine/shell/plinth_splash_screen_view.h"
#include "engine/shell/plinth_view_controller.h"
#include "engine/shell/system_manager.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using Names = std::vector<std::string>;
using Pixels = std::vector<uint8_t>;

// What the frame of the running game is cleared to, so a saved frame tells the game's drawing from
// the splash.
constexpr GLfloat c_gameGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};

class SplashGame : public Plinth::PlinthGame
{
public:
    void CreateFileSystems(const char*, const char*, const char*, const char*) override {}
    using Plinth::PlinthGame::CreateFileSystems;
    void SystemInit(int, const char**) override { SystemManager::m_instance.Init(); }
    void GameInit(int, const char**) override {}
    void UpdateBundleManager(float) override {}
    void Draw(float) override
    {
        glClearColor(c_gameGreen[0], c_gameGreen[1], c_gameGreen[2], c_gameGreen[3]);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

// What the game was handed: the pixels of its splash texture's source, with their sides.
struct SplashPixels
{
    Pixels m_pixels;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
};

SplashPixels PixelsOf(const Plinth::SmartPtr<Plinth::Texture>& texture)
{
    SplashPixels result;
    auto* gl = dynamic_cast<Plinth::iPhone::Texture2D_iPhone*>(texture.GetPtr());
    if (gl == nullptr)
        return result;
    // The texture wraps its source to bring the sides to powers of two; the splash view's own
    // source is the one wrapped.
    auto* wrapper = dynamic_cast<Plinth::TextureSourceScaler*>(gl->GetWrappedSource().GetPtr());
    if (wrapper == nullptr)
        return result;
    Plinth::TextureSource::AutoLock lock(wrapper->GetBase());
    if (!lock)
        return result;
    uint32_t size = 0;
    const uint8_t* pixels = lock->GetLayer(0, 0, size);
    result.m_pixels.assign(pixels, pixels + size);
    result.m_width = lock->m_dataInfo.m_width;
    result.m_height = lock->m_dataInfo.m_height;
    return result;
}

class SizedView : public PlinthView
{
public:
    SizedView(float width, float height, int scale) : m_width(width), m_height(height), m_scale(scale) {}

    int GetDrawableWidth() const override { return static_cast<int>(m_width) * m_scale; }
    int GetDrawableHeight() const override { return static_cast<int>(m_height) * m_scale; }
    float GetBoundsWidth() const override { return m_width; }
    float GetBoundsHeight() const override { return m_height; }
    int GetScreenModeWidth() const override { return GetDrawableWidth(); }
    int GetScreenModeHeight() const override { return GetDrawableHeight(); }
    bool CreateContext() override { return m_hasContext = true; }
    bool HasContext() const override { return m_hasContext; }
    bool MakeCurrent() override { return m_hasContext; }
    void ClearCurrent() override {}
    unsigned int GetFrameBuffer() const override { return 0; }

private:
    float m_width;
    float m_height;
    int m_scale;
    bool m_hasContext = false;
};

Pixels Uniform(int width, int height, uint8_t r, uint8_t g, uint8_t b)
{
    Pixels pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), {r, g, b, 255});
    return pixels;
}

class SplashScreenTest : public ::testing::Test
{
public:
    // The view hands the image to the program's registered game: the suite registers its own, as a
    // program does, and takes it away again for the tests after it.
    static void SetUpTestSuite() { Plinth::PlinthGame::SetInstance(new SplashGame()); }
    static void TearDownTestSuite()
    {
        delete Plinth::PlinthGame::GetInstancePtr();
        Plinth::PlinthGame::SetInstance(nullptr);
    }

protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/splash-screen-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        m_root = made;
        m_bundle = m_root + "/bundle";
        std::filesystem::create_directories(m_bundle);
        Plinth::PlinthGame::GetInstancePtr()->SetSplashTexture(Plinth::SmartPtr<Plinth::Texture>());
    }

    void TearDown() override
    {
        Plinth::PlinthGame::GetInstancePtr()->SetSplashTexture(Plinth::SmartPtr<Plinth::Texture>());
        Plinth::Linux::RemoveHoldingImage();
        std::filesystem::remove_all(m_root);
    }

    void WritePng(const std::string& name, const Pixels& rgba, int width, int height)
    {
        ASSERT_TRUE(Plinth::Linux::WritePngRGBA(m_bundle + "/" + name + ".png", rgba.data(), width, height));
    }

    // A frame the run saved in the test's folder, of the size the run's view has.
    ::testing::AssertionResult ReadFrame(const std::string& name, int width, int height, Pixels& out) const
    {
        int w = 0;
        int h = 0;
        if (!Plinth::Linux::ReadPngRGBA(m_root + "/" + name, out, w, h))
            return ::testing::AssertionFailure() << name << " was not saved";
        if (w != width || h != height)
            return ::testing::AssertionFailure() << name << " is " << w << "x" << h;
        return ::testing::AssertionSuccess();
    }

    // A headless run over the test's folders at 60 frames a second, ending after that many.
    Plinth::Linux::Options HeadlessOptions(uint64_t frames) const
    {
        Plinth::Linux::Options options;
        options.m_headless = true;
        options.m_frameLimit = frames;
        options.m_frameInterval = 1.0 / 60.0;
        options.m_bundlePath = m_bundle;
        options.m_documentsPath = m_root + "/documents";
        options.m_cachesPath = m_root + "/caches";
        return options;
    }

    // The controller of the test's view, as the host would have loaded it.
    void LoadView(PlinthViewController& controller, PlinthView& view)
    {
        controller.awakeFromNib();
        controller.setFolders(m_bundle.c_str(), (m_root + "/documents").c_str(),
                              (m_root + "/caches").c_str());
        controller.viewDidLoad(&view);
    }

    std::string m_root;
    std::string m_bundle;
};

std::string Text(const std::vector<Plinth::AsciiString>& names)
{
    std::string joined;
    for (const Plinth::AsciiString& name : names)
        joined += std::string(joined.empty() ? "" : " ") + name._GetPtr();
    return joined;
}
} // namespace


TEST(SplashScreenNames, EachDeviceTriesItsVariantsInOrderEndingWithThePlainName)
{
    using Plinth::PlatformOrientation::LandscapeLeft;
    using Plinth::PlatformOrientation::LandscapeRight;
    using Plinth::PlatformOrientation::Portrait;
    struct Case
    {
        const char* m_what;
        int m_orientation;
        bool m_tablet;
        bool m_retina;
        bool m_wide;
        bool m_wide667;
        const char* m_names;
        PlinthImage::Orientation m_rotation;
    };
    const Case cases[] = {
        {"4-inch phone, landscape right", LandscapeRight, false, true, true, false,
         "Default-568h@2x Default@2x Default", PlinthImage::Left},
        {"4.7-inch phone, landscape left", LandscapeLeft, false, false, false, true,
         "Default-667h Default Default", PlinthImage::Right},
        {"a 568-point side wins over a 667-point one", Portrait, false, true, true, true,
         "Default-568h@2x Default@2x Default", PlinthImage::Up},
        {"3.5-inch phone, portrait", Portrait, false, false, false, false, "Default Default",
         PlinthImage::Up},
        {"unknown orientation is no landscape", Plinth::PlatformOrientation::Unknown, false, true, false,
         false, "Default@2x Default", PlinthImage::Up},
        {"tablet, landscape right: no wide names, no turn", LandscapeRight, true, true, true, false,
         "Default-Landscape@2x Default-Landscape Default@2x Default", PlinthImage::Up},
        {"tablet, portrait", Portrait, true, false, false, false,
         "Default-Portrait Default-Portrait Default Default", PlinthImage::Up},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Text(Plinth::SplashScreenImageNames("Default", c.m_orientation, c.m_tablet, c.m_retina,
                                                      c.m_wide, c.m_wide667)),
                  c.m_names)
            << c.m_what;
        EXPECT_EQ(Plinth::SplashScreenImageRotation(c.m_orientation, c.m_tablet), c.m_rotation) << c.m_what;
    }

    const std::pair<const char*, const char*> entries[] = {
        {"Default.png", "Default"},
        {"Default.PnG", "Default"},
        {"Default", "Default"},
        {"Launch.png.png", "Launch.png"},
        {".png", ""},
        {"png", "png"},
    };
    for (const auto& [entry, name] : entries)
        EXPECT_STREQ(Plinth::SplashScreenBaseName(entry)._GetPtr(), name) << entry;
    EXPECT_TRUE(Plinth::SplashScreenBaseName(nullptr).IsEmpty());
    EXPECT_STREQ(Plinth::Linux::GetLaunchImageFile(), "Default");
}

TEST_F(SplashScreenTest, TheViewShowsTheFirstVariantThatLoadsForItsScreen)
{
    struct Case
    {
        const char* m_what;
        float m_width;
        float m_height;
        int m_scale;
        Names m_files;
        Names m_corrupt;
        // The file expected, or "" for none.
        const char* m_shown;
    };
    const Case cases[] = {
        {"wide landscape finds its own", 568, 320, 1, {"Default", "Default-568h"}, {}, "Default-568h"},
        {"wide landscape falls back", 568, 320, 1, {"Default"}, {}, "Default"},
        {"retina takes @2x", 480, 320, 2, {"Default", "Default@2x", "Default-568h@2x"}, {}, "Default@2x"},
        {"wide retina portrait", 320, 568, 2, {"Default", "Default-568h@2x"}, {}, "Default-568h@2x"},
        {"a file that does not decode is passed over", 568, 320, 1, {"Default"}, {"Default-568h"}, "Default"},
        {"@2x alone is no image for a plain screen", 480, 320, 1, {"Default@2x"}, {}, ""},
    };
    for (const Case& c : cases)
    {
        std::filesystem::remove_all(m_bundle);
        std::filesystem::create_directories(m_bundle);
        // Each file is one colour: its index in the list, in red.
        for (size_t i = 0; i < c.m_files.size(); ++i)
            WritePng(c.m_files[i], Uniform(2, 3, static_cast<uint8_t>(10 * (i + 1)), 0, 0), 2, 3);
        for (const std::string& name : c.m_corrupt)
            std::ofstream(m_bundle + "/" + name + ".png") << "not a picture";

        SizedView view(c.m_width, c.m_height, c.m_scale);
        PlinthViewController controller;
        LoadView(controller, view);
        controller.attachHoldingView();
        ASSERT_NE(controller.splashScreen(), nullptr) << c.m_what;
        const PlinthImage* image = controller.splashScreen()->image();
        std::string shown;
        if (image != nullptr)
        {
            int width = 0;
            int height = 0;
            uint8_t* bitmap = UIImageHelper::convertUIImageToBitmapRGBA8(image, &width, &height);
            ASSERT_NE(bitmap, nullptr);
            shown = c.m_files.at(bitmap[0] / 10 - 1);
            std::free(bitmap);
        }
        EXPECT_EQ(shown, c.m_shown) << c.m_what;
        EXPECT_EQ(Plinth::Linux::IsHoldingImageShown(), image != nullptr) << c.m_what;
        // The view covers the GL view, turned to landscape with it.
        EXPECT_EQ(controller.splashScreen()->frameWidth(), c.m_width) << c.m_what;
        EXPECT_EQ(controller.splashScreen()->frameHeight(), c.m_height) << c.m_what;
        EXPECT_TRUE(controller.splashScreen()->resizesWithView());
        // As a picture of its own the view is its image stretched over the frame, or nothing.
        {
            int width = 0;
            int height = 0;
            uint8_t* bitmap =
                UIImageHelper::convertUIViewToBitmapRGBA8(controller.splashScreen(), &width, &height, false);
            ASSERT_NE(bitmap, nullptr) << c.m_what;
            EXPECT_EQ(width, static_cast<int>(c.m_width)) << c.m_what;
            const size_t last = (static_cast<size_t>(width) * static_cast<size_t>(height) - 1) * 4u;
            const uint8_t red = image != nullptr ? bitmap[0] : 0;
            EXPECT_EQ(bitmap[0], red) << c.m_what;
            EXPECT_EQ(bitmap[last], red) << c.m_what;
            EXPECT_EQ(bitmap[last + 3], image != nullptr ? 255 : 0) << c.m_what;
            if (image != nullptr)
            {
                EXPECT_EQ(c.m_files.at(bitmap[0] / 10 - 1), c.m_shown) << c.m_what;
            }
            std::free(bitmap);
        }
        controller.dettachHoldingView();
        EXPECT_FALSE(Plinth::Linux::IsHoldingImageShown()) << c.m_what;
    }
}

TEST_F(SplashScreenTest, TheGameGetsTheImageAsShownTurnedForLandscapeWithAlphaPremultiplied)
{
    // Two columns, three rows; the last pixel is half transparent.
    const Pixels stored = {
        1,  2,  3,  255, 4,   5,   6,  255, //
        7,  8,  9,  255, 10,  11,  12, 255, //
        13, 14, 15, 255, 200, 100, 50, 128,
    };
    WritePng("Default", stored, 2, 3);
    Plinth::PlinthGame* game = Plinth::PlinthGame::GetInstancePtr();
    Plinth::SmartPtr<Plinth::Texture> first;

    // Portrait: as stored, premultiplied (200 * 128 / 255 rounds to 100).
    {
        SizedView view(320, 480, 1);
        PlinthViewController controller;
        LoadView(controller, view);
        controller.draw();
        ASSERT_TRUE(controller.isHoldingViewShown());
        first = game->GetSplashTexture();
        ASSERT_TRUE(first);
        const SplashPixels texture = PixelsOf(first);
        EXPECT_EQ(texture.m_width, 2u);
        EXPECT_EQ(texture.m_height, 3u);
        Pixels expected = stored;
        expected[20] = 100;
        expected[21] = 50;
        expected[22] = 25;
        EXPECT_EQ(texture.m_pixels, expected);
    }
    EXPECT_EQ(game->GetSplashTexture().GetPtr(), first.GetPtr())
        << "the game keeps its texture after the view has gone";

    // Landscape right on a phone: a quarter turn counter-clockwise, so the right-hand column
    // becomes the top row. Handing over a new texture releases the old one.
    {
        SizedView view(480, 320, 1);
        PlinthViewController controller;
        LoadView(controller, view);
        controller.draw();
        EXPECT_EQ(first->GetRefCount(), 1u) << "only this test holds the first texture now";
        const Plinth::SmartPtr<Plinth::Texture> second = game->GetSplashTexture();
        ASSERT_TRUE(second);
        const SplashPixels texture = PixelsOf(second);
        EXPECT_EQ(texture.m_width, 3u);
        EXPECT_EQ(texture.m_height, 2u);
        const Pixels expected = {
            4, 5, 6, 255, 10, 11, 12, 255, 100, 50, 25, 128, //
            1, 2, 3, 255, 7,  8,  9,  255, 13,  14, 15, 255,
        };
        EXPECT_EQ(texture.m_pixels, expected);
        EXPECT_TRUE(Plinth::Linux::IsHoldingImageShown());
        // A second draw before start-up keeps the one view.
        PlinthSplashScreenView* shown = controller.splashScreen();
        controller.draw();
        EXPECT_EQ(controller.splashScreen(), shown);
        EXPECT_EQ(game->GetSplashTexture().GetPtr(), second.GetPtr()) << "no second texture is made";
        controller.dettachHoldingView();
        EXPECT_FALSE(controller.isHoldingViewShown());
        EXPECT_FALSE(Plinth::Linux::IsHoldingImageShown());
        EXPECT_TRUE(game->GetSplashTexture());
    }
}

TEST_F(SplashScreenTest, WithoutALaunchImageTheViewStandsEmptyAndTheGameIsHandedNothing)
{
    SizedView view(480, 320, 1);
    PlinthViewController controller;
    LoadView(controller, view);
    controller.draw();
    ASSERT_TRUE(controller.isHoldingViewShown());
    EXPECT_EQ(controller.splashScreen()->image(), nullptr);
    EXPECT_FALSE(Plinth::Linux::IsHoldingImageShown());
    EXPECT_FALSE(Plinth::PlinthGame::GetInstancePtr()->GetSplashTexture());
    controller.dettachHoldingView();
}

TEST(SplashBitmaps, ContextsThatCannotBeMadeOrHaveNoDataGiveNull)
{
    EXPECT_EQ(UIImageHelper::newBitmapRGBA8ContextFromWidth(0, 4), nullptr);
    EXPECT_EQ(UIImageHelper::newBitmapRGBA8ContextFromWidth(4, -1), nullptr);
    EXPECT_EQ(UIImageHelper::newBitmapRGBA8ContextFromWidth(16385, 1), nullptr);

    PlinthBitmapContext* context = UIImageHelper::newBitmapRGBA8ContextFromWidth(3, 2);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->m_bytesPerRow, 12);
    uint8_t* data = UIImageHelper::getBitmapDataFromContext(context);
    EXPECT_NE(data, nullptr);
    std::free(data);
    // Its data was taken: a second request finds none.
    EXPECT_EQ(UIImageHelper::getBitmapDataFromContext(context), nullptr);
    UIImageHelper::releaseContext(context);

    int width = -1;
    int height = -1;
    EXPECT_EQ(UIImageHelper::convertUIImageToBitmapRGBA8(nullptr, &width, &height), nullptr);
    EXPECT_EQ(width, -1);
    EXPECT_EQ(height, -1);
    EXPECT_EQ(PlinthImage::Create(Pixels(23), 2, 3), nullptr);
    EXPECT_EQ(PlinthImage::Create(Pixels(), 0, 0), nullptr);
}

// The texture goes to the registered game, which the view's fixture registers.
class SplashTexture : public SplashScreenTest
{
};

TEST_F(SplashTexture, TheGameHoldsOneReferenceUntilItLetsGo)
{
    const Pixels pixels = Uniform(3, 2, 1, 2, 3);
    Plinth::SmartPtr<Plinth::Texture> texture(Plinth::Texture2D::Load(
        Plinth::MakeSplashTextureSource(pixels.data(), 3, 2), 0, Plinth::Texture::Scale, true));
    ASSERT_TRUE(texture);
    EXPECT_EQ(PixelsOf(texture).m_pixels, pixels);
    EXPECT_EQ(texture->GetRefCount(), 1u);
    Plinth::PlinthGame* game = Plinth::PlinthGame::GetInstancePtr();
    game->SetSplashTexture(texture);
    EXPECT_EQ(texture->GetRefCount(), 2u);
    EXPECT_EQ(game->GetSplashTexture().GetPtr(), texture.GetPtr());
    game->SetSplashTexture(Plinth::SmartPtr<Plinth::Texture>());
    EXPECT_EQ(texture->GetRefCount(), 1u);

    // Sides a texture description cannot hold give no source.
    EXPECT_FALSE(Plinth::MakeSplashTextureSource(pixels.data(), 0x10000u, 1));
    EXPECT_FALSE(Plinth::MakeSplashTextureSource(nullptr, 3, 2));
}

namespace
{
// The platform's view draws before its display link has delivered the first update: the frames
// before it are drawn with no update, as a platform does while the application finishes launching.
// Launch itself does nothing here.
class LateUpdateController : public Plinth::Linux::IHostEvents
{
public:
    LateUpdateController(PlinthViewController& controller, uint64_t firstUpdate)
        : m_controller(controller), m_firstUpdate(firstUpdate)
    {
    }

    bool DidFinishLaunching(Plinth::Linux::Application&, const Plinth::Linux::LaunchOptions&) override
    {
        return true;
    }
    void ViewDidLoad(Plinth::Linux::View& view) override { m_controller.ViewDidLoad(view); }
    void Update() override
    {
        if (Plinth::Linux::Application::GetShared()->GetFrameNumber() >= m_firstUpdate)
            m_controller.update();
    }
    void Draw() override { m_controller.draw(); }
    void Touches(const Plinth::Linux::Touch* touches, unsigned int count) override
    {
        m_controller.touchEvent(touches, count);
    }
    bool IsPaused() const override { return m_controller.isPaused(); }

private:
    PlinthViewController& m_controller;
    uint64_t m_firstUpdate;
};

// An opaque picture, rows top first, each pixel's colour from its column and row.
template <typename ColourAt>
Pixels Picture(int width, int height, ColourAt colourAt)
{
    Pixels rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const std::array<uint8_t, 3> c = colourAt(x, y);
            rgba.insert(rgba.end(), {c[0], c[1], c[2], 255});
        }
    return rgba;
}

const uint8_t* PixelAt(const Pixels& rgba, int width, int x, int y)
{
    return &rgba[(static_cast<size_t>(y) * width + x) * 4u];
}

::testing::AssertionResult Near(const uint8_t* pixel, int r, int g, int b)
{
    const int tolerance = 4;
    if (std::abs(pixel[0] - r) <= tolerance && std::abs(pixel[1] - g) <= tolerance &&
        std::abs(pixel[2] - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << int(pixel[0]) << "," << int(pixel[1]) << ","
                                         << int(pixel[2]) << " is not " << r << "," << g << "," << b;
}
} // namespace

TEST_F(SplashScreenTest, HeadlessFramesShowTheSplashBeforeStartUpAndTheGameAfter)
{
    // Stored portrait: the left half red, the right half blue. The headless view is 480 x 320
    // landscape, so it is shown a quarter turn counter-clockwise: blue on top, red below.
    const int width = 20;
    const int height = 30;
    WritePng("Default", Picture(width, height, [](int x, int) {
                 return std::array<uint8_t, 3>{uint8_t(x < 10 ? 255 : 0), 0, uint8_t(x < 10 ? 0 : 255)};
             }),
             width, height);

    // A platform that updates from its first frame still shows the launch image on that frame (the
    // start-up work waits a frame for it); one whose first update comes late shows it until then.
    const struct
    {
        uint64_t firstUpdate;
        uint64_t splashFrame;
        uint64_t gameFrame;
    } cases[] = {{0, 0, 2}, {2, 1, 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE("first update at frame " + std::to_string(c.firstUpdate));
        Plinth::Linux::Options options = HeadlessOptions(4);
        options.m_saveFrames = {{c.splashFrame, m_root + "/before.png"}, {c.gameFrame, m_root + "/after.png"}};
        {
            PlinthViewController controller;
            controller.awakeFromNib();
            LateUpdateController host(controller, c.firstUpdate);
            ASSERT_EQ(Plinth::Linux::RunApplication(options, host), 0);
            EXPECT_TRUE(controller.isGameInitialised());
            EXPECT_FALSE(controller.isHoldingViewShown());
        }
        EXPECT_FALSE(Plinth::Linux::IsHoldingImageShown());

        Pixels before;
        Pixels after;
        const int w = 480;
        ASSERT_TRUE(ReadFrame("before.png", w, 320, before));
        for (const int x : {10, 240, 470})
        {
            EXPECT_TRUE(Near(PixelAt(before, w, x, 40), 0, 0, 255)) << "top at x " << x;
            EXPECT_TRUE(Near(PixelAt(before, w, x, 280), 255, 0, 0)) << "bottom at x " << x;
        }
        ASSERT_TRUE(ReadFrame("after.png", w, 320, after));
        for (const int y : {40, 280})
            EXPECT_TRUE(Near(PixelAt(after, w, 240, y), 0, 255, 0)) << "after start-up at y " << y;
    }
}

TEST_F(SplashScreenTest, ALaunchImageOfAnotherShapeKeepsItsProportionsAndLosesItsSides)
{
    // Shown landscape, 30 x 20: a green square between two red strips five pixels wide. The
    // 1024 x 768 view is narrower than the picture, so its sides are cut and the square stays
    // square: as tall as the view and as wide, where stretching would make it 683 wide.
    const int width = 20;
    const int height = 30;
    WritePng("Default", Picture(width, height, [](int, int y) {
                 const bool green = y >= 5 && y < 25;
                 return std::array<uint8_t, 3>{uint8_t(green ? 0 : 255), uint8_t(green ? 255 : 0), 0};
             }),
             width, height);

    Plinth::Linux::Options options = HeadlessOptions(2);
    options.m_layoutWidth = 1024;
    options.m_layoutHeight = 768;
    options.m_saveFrames = {{0, m_root + "/launch.png"}};
    {
        PlinthViewController controller;
        controller.awakeFromNib();
        LateUpdateController host(controller, 0);
        ASSERT_EQ(Plinth::Linux::RunApplication(options, host), 0);
    }
    Pixels frame;
    const int w = 1024;
    const int h = 768;
    ASSERT_TRUE(ReadFrame("launch.png", w, h, frame));
    int greenColumns = 0;
    for (int x = 0; x < w; ++x)
        greenColumns += PixelAt(frame, w, x, h / 2)[1] > 128 ? 1 : 0;
    EXPECT_NEAR(greenColumns, 768, 8);
    EXPECT_TRUE(Near(PixelAt(frame, w, 20, h / 2), 255, 0, 0));
    EXPECT_TRUE(Near(PixelAt(frame, w, w - 20, h / 2), 255, 0, 0));
}
