// The advertising space against a recording banner provider: reloads, loading, showing under the
// quad at the quad's scale, hiding, the close button's wait, its destruction; and without any
// provider its own texture.
#include "engine/ui/widgets/component_advertising_space.h"
#include "engine/ui/widgets/image_widget_fixture.h"

#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using Plinth::ImageTest::FlatTexture;

// Loads a banner after a given number of frames' questions, answers a generated texture once
// loaded, and logs every call.
class FakeBanners : public IAdvertisingBanners
{
public:
    bool IsBannerAdLoaded(const AsciiString& name) override
    {
        Log("loaded? " + Name(name));
        if (loadRequested && questionsUntilLoaded > 0)
            --questionsUntilLoaded;
        return loadedAtStart || (loadRequested && questionsUntilLoaded == 0);
    }
    void LoadBannerAd(const AsciiString& name) override
    {
        Log("load " + Name(name));
        loadRequested = true;
    }
    void ShowBannerAd(const AsciiString& name, int x, int y, bool flag, float scale) override
    {
        Log("show " + Name(name) + " " + Position(x, y, flag, scale));
    }
    void HideBannerAd(const AsciiString& name) override { Log("hide " + Name(name)); }
    void MoveBannerAd(const AsciiString& name, int x, int y, bool flag, float scale) override
    {
        Log("move " + Name(name) + " " + Position(x, y, flag, scale));
    }
    void SetBannerAdOpacity(const AsciiString& name, float opacity) override
    {
        Log("opacity " + Name(name) + " " + std::to_string(int(opacity * 100.0f)));
    }
    SmartPtr<Texture> GetAdAsTexture(const AsciiString&) override
    {
        ++textureAsks;
        return SmartPtr<Texture>(texture.GetPtr());
    }
    void SetViewportBounds(int left, int top, int right, int bottom) override
    {
        ++viewportCalls;
        viewport = std::to_string(left) + "," + std::to_string(top) + "," + std::to_string(right) + "," +
                   std::to_string(bottom);
    }

    // The log without the "loaded?" questions, which a waiting space asks every frame.
    std::vector<std::string> Commands() const
    {
        std::vector<std::string> out;
        for (const std::string& line : log)
            if (line.rfind("loaded?", 0) != 0)
                out.push_back(line);
        return out;
    }

    bool loadedAtStart = false;
    bool loadRequested = false;
    int questionsUntilLoaded = 0;
    int textureAsks = 0;
    int viewportCalls = 0;
    std::string viewport;
    SmartPtr<Texture2D> texture;
    std::vector<std::string> log;

private:
    void Log(const std::string& line) { log.push_back(line); }
    static std::string Name(const AsciiString& name) { return name._GetPtr(); }
    static std::string Position(int x, int y, bool flag, float scale)
    {
        char text[64];
        std::snprintf(text, sizeof(text), "%d,%d %s x%.2f", x, y, flag ? "flag" : "-", double(scale));
        return text;
    }
};

FakeBanners* g_banners = nullptr;
IAdvertisingBanners* Banners()
{
    return g_banners;
}

class AdSpace : public ImageTest::ImageFixture
{
protected:
    void SetUp() override
    {
        ImageFixture::SetUp();
        AddTexture("own.png", 4, 4, 0x00FF00FFu);
        banners.texture = SmartPtr<Texture2D>(new FlatTexture(4, 4, PlinthRectangleT<int32_t>(), 0xFF0000FFu));
        m_saved = ComponentAdvertisingSpace::GetBannerServiceLookup();
        g_banners = &banners;
        ComponentAdvertisingSpace::SetBannerServiceLookup(&Banners);
        // The banner follows a space only while the space takes input.
        m_screen->SetInputEnabled(true);
    }
    void TearDown() override
    {
        ComponentAdvertisingSpace::SetBannerServiceLookup(m_saved);
        g_banners = nullptr;
        ImageFixture::TearDown();
    }
    // A space of 320 x 50 at (10, 20) showing "own.png" of its own.
    ComponentAdvertisingSpace* MakeSpace(const char* name = "gallery", const char* dimensions = "320x50",
                                         bool withCloseButton = false)
    {
        return Make<ComponentAdvertisingSpace>("ComponentAdvertisingSpace", [&](ComponentAdvertisingSpace& space) {
            space.SetPosition(_Vector3<float>(10.0f, 20.0f, 0.0f));
            space.SetSize(_Vector2<float>(320.0f, 50.0f));
            space.SetTextureName(AsciiString("own.png"));
            space.SetInputEnabled(true);
            Set(space, "adspaceName", AsciiString(name));
            Set(space, "adspaceDimensions", AsciiString(dimensions));
            if (withCloseButton)
            {
                Component* button = m_manager->CreateComponent(nullptr, AsciiString("ComponentQuad"),
                                                               AsciiString("closeButton"));
                space.AddChild(button, GameCore::HierarchyChangeReason::Detach);
                button->FinishLoading(true);
            }
        });
    }
    uint32_t DrawnAt(int x, int y)
    {
        DrawFrame();
        return Pixel(x, y);
    }

    FakeBanners banners;
    ComponentAdvertisingSpace::BannerServiceLookup m_saved = nullptr;
};

TEST_F(AdSpace, WithoutANameOrAProviderItStaysIdleAndDrawsItsOwnTexture)
{
    struct Case
    {
        const char* name;
        bool provider;
    } cases[] = {{"", true}, {"gallery", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        banners.log.clear();
        ComponentAdvertisingSpace::SetBannerServiceLookup(c.provider ? &Banners : nullptr);
        ComponentAdvertisingSpace* space = MakeSpace(c.name);
        for (int i = 0; i < 4; ++i)
            Frame();
        EXPECT_EQ(space->GetState(), ComponentAdvertisingSpace::None);
        EXPECT_FALSE(space->GetReloadRequested());
        EXPECT_TRUE(banners.log.empty());
        EXPECT_EQ(banners.textureAsks, 0);
        EXPECT_EQ(DrawnAt(100, 40), 0x00FF00FFu);
        GameCore::DestroyEntity(space);
        Frame();
        EXPECT_TRUE(banners.log.empty());
    }
}

TEST_F(AdSpace, ABannerLoadedAtReloadShowsAtOnceUnderTheQuad)
{
    banners.loadedAtStart = true;
    ComponentAdvertisingSpace* space = MakeSpace();
    Frame();
    EXPECT_EQ(space->GetState(), ComponentAdvertisingSpace::Showing);
    // Shown in the first update, before the space's first screen bounds: placed by the next.
    std::vector<std::string> commands = banners.Commands();
    ASSERT_EQ(commands.size(), 3u) << "no load: the banner was there";
    EXPECT_EQ(commands[0], "show gallery 0,0 - x1.00");
    EXPECT_EQ(commands[1], "opacity gallery 0");
    EXPECT_EQ(commands[2].rfind("move gallery ", 0), 0u);
    EXPECT_EQ(banners.viewport, "0,0,480,320");
    // The next frames fetch the banner's texture, which the quad draws instead of its own, and
    // keep the banner under the quad.
    Frame();
    EXPECT_EQ(banners.Commands().back(), "move gallery 10,20 - x1.00");
    EXPECT_EQ(DrawnAt(100, 40), 0xFF0000FFu);
    EXPECT_EQ(DrawnAt(5, 5), 0x000000FFu);
    // Without a texture from the service the quad falls back to its own.
    banners.texture = SmartPtr<Texture2D>();
    Frame();
    Frame();
    EXPECT_EQ(DrawnAt(100, 40), 0x00FF00FFu);
}

TEST_F(AdSpace, ABannerLoadingOverFramesShowsWhenLoadedOrWaitsHidden)
{
    for (bool visible : {true, false})
    {
        SCOPED_TRACE(visible ? "visible" : "hidden");
        banners = FakeBanners();
        // Asked at reload before the load, then twice more.
        banners.questionsUntilLoaded = 2;
        ComponentAdvertisingSpace* space = MakeSpace();
        space->SetVisible(visible);
        Frame();
        EXPECT_EQ(space->GetState(), ComponentAdvertisingSpace::Loading);
        EXPECT_EQ(banners.Commands(), std::vector<std::string>{"load gallery"});
        Frame();
        EXPECT_EQ(space->GetState(), ComponentAdvertisingSpace::Loading);
        Frame();
        EXPECT_EQ(space->GetState(), visible ? ComponentAdvertisingSpace::Showing : ComponentAdvertisingSpace::Hidden);
        if (!visible)
        {
            EXPECT_EQ(banners.Commands(), std::vector<std::string>{"load gallery"}) << "hidden shows nothing";
            space->SetVisible(true);
            Frame();
            EXPECT_EQ(space->GetState(), ComponentAdvertisingSpace::Showing);
        }
        EXPECT_EQ(banners.Commands().at(1), "show gallery 0,0 - x1.00");
        GameCore::DestroyEntity(space);
        Frame();
    }
}

TEST_F(AdSpace, TheDimensionsKeepTheAspectRatioAndScaleTheBanner)
{
    banners.loadedAtStart = true;
    ComponentAdvertisingSpace* space = MakeSpace();
    EXPECT_EQ(space->GetAdWidth(), 320.0f);
    EXPECT_EQ(space->GetAdHeight(), 50.0f);
    space->SetHeight(100.0f);
    Frame();
    EXPECT_FLOAT_EQ(space->GetWidth(), 640.0f);
    EXPECT_FLOAT_EQ(space->GetHeight(), 100.0f);
    banners.log.clear();
    Frame();
    EXPECT_EQ(banners.Commands().back(), "move gallery 10,20 - x2.00") << "640 wide over a 320-wide banner";
    space->SetWidth(160.0f);
    Frame();
    EXPECT_FLOAT_EQ(space->GetHeight(), 25.0f);

    // An upper-case X is no size: the size stays as set.
    Set(*space, "adspaceDimensions", AsciiString("320X50"));
    EXPECT_EQ(space->GetAdWidth(), 0.0f);
    EXPECT_EQ(space->GetAdHeight(), 0.0f);
    space->SetHeight(100.0f);
    Frame();
    EXPECT_FLOAT_EQ(space->GetWidth(), 160.0f);
    banners.log.clear();
    Frame();
    EXPECT_EQ(banners.Commands().back(), "move gallery 10,20 - x1.00");
}

// Dimension text of any bytes gives a size or none.
TEST(AdSpaceDimensions, AnyTextGivesASizeOrNone)
{
    struct Case
    {
        const char* text;
        float width, height;
    } cases[] = {
        {"320x50", 320.0f, 50.0f},
        {"320X50", 0.0f, 0.0f},
        {"", 0.0f, 0.0f},
        {"x", 1.0f, 1.0f},
        {"-5x0", 1.0f, 1.0f},
        {"0.5x2.5", 1.0f, 2.5f},
        {"99999999999999999999x50", ComponentAdvertisingSpace::c_maxDimension, 50.0f},
        {"1e39x1e39", ComponentAdvertisingSpace::c_maxDimension, ComponentAdvertisingSpace::c_maxDimension},
        {"infxnan", ComponentAdvertisingSpace::c_maxDimension, 1.0f},
        {"banner x", 1.0f, 1.0f},
        {"320x", 320.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        float width = -1.0f;
        float height = -1.0f;
        ComponentAdvertisingSpace::ParseDimensions(c.text, width, height);
        EXPECT_EQ(width, c.width) << c.text;
        EXPECT_EQ(height, c.height) << c.text;
    }
}

TEST_F(AdSpace, HidingOrDisablingHidesTheBannerAndAsksForANewOne)
{
    banners.loadedAtStart = true;
    ComponentAdvertisingSpace* space = MakeSpace();
    Frame();
    ASSERT_EQ(space->GetState(), ComponentAdvertisingSpace::Showing);
    banners.log.clear();
    space->SetVisible(false);
    Frame();
    EXPECT_EQ(space->GetState(), ComponentAdvertisingSpace::Hidden);
    const std::vector<std::string> hidden = {"hide gallery", "load gallery", "move gallery -960,0 - x1.00"};
    EXPECT_EQ(banners.Commands(), hidden) << "parked two screen widths to the left";
    space->SetVisible(true);
    Frame();
    EXPECT_EQ(space->GetState(), ComponentAdvertisingSpace::Showing);

    banners.log.clear();
    space->SetEnabled(false);
    EXPECT_EQ(space->GetState(), ComponentAdvertisingSpace::Hidden);
    EXPECT_EQ(banners.Commands().at(0), "hide gallery");
    EXPECT_EQ(banners.Commands().at(1), "load gallery");

    // A new name while hidden reloads on the next update.
    space->SetEnabled(true);
    banners.log.clear();
    Set(*space, "adspaceName", AsciiString("other"));
    space->SetVisible(false);
    Frame();
    EXPECT_EQ(banners.Commands().at(0), "show other 0,0 - x1.00") << "loaded at reload";
}

TEST_F(AdSpace, TheCloseButtonShowsAfterItsWaitWhichRestartsOnEachShowing)
{
    banners.loadedAtStart = true;
    ComponentAdvertisingSpace* space = MakeSpace("gallery", "320x50", true);
    Set(*space, "autoShowCloseBtnInTime", 0.1f);
    Frame();
    ASSERT_EQ(space->GetState(), ComponentAdvertisingSpace::Showing);
    ComponentVisual* button = space->GetCloseButton();
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->IsVisible());
    EXPECT_FALSE(button->GetCanRename());
    // 0.016 s a frame: the sixth frame after the first reaches 0.1 s.
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_FALSE(button->IsVisible());
    EXPECT_TRUE(space->GetCloseButtonTimerRunning());
    // Time spent hidden does not count, and showing again restarts the wait.
    space->SetVisible(false);
    for (int i = 0; i < 20; ++i)
        Frame();
    space->SetVisible(true);
    Frame();
    EXPECT_FALSE(button->IsVisible());
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_FALSE(button->IsVisible());
    Frame();
    Frame();
    EXPECT_TRUE(button->IsVisible());
    EXPECT_TRUE(button->IsEnabled());
    EXPECT_FALSE(space->GetCloseButtonTimerRunning());
}

TEST_F(AdSpace, TheDefaultWaitIsFiveSeconds)
{
    banners.loadedAtStart = true;
    ComponentAdvertisingSpace* space = MakeSpace("gallery", "320x50", true);
    Frame();
    ComponentVisual* button = space->GetCloseButton();
    ASSERT_NE(button, nullptr);
    for (int i = 0; i < 311; ++i)
        Frame();
    EXPECT_FALSE(button->IsVisible()) << "4.98 s";
    Frame();
    Frame();
    EXPECT_TRUE(button->IsVisible()) << "5.01 s";
}

TEST_F(AdSpace, AChildAddedLaterBecomesTheCloseButtonAndRemovingItClearsIt)
{
    ComponentAdvertisingSpace* space = MakeSpace();
    EXPECT_EQ(space->GetCloseButton(), nullptr);
    Component* later = m_manager->CreateComponent(nullptr, AsciiString("ComponentQuad"), AsciiString("CLOSEBUTTON"));
    space->AddChild(later, GameCore::HierarchyChangeReason::Detach);
    EXPECT_EQ(space->GetCloseButton(), later);
    later->DetachFromParent(GameCore::HierarchyChangeReason::Detach);
    EXPECT_EQ(space->GetCloseButton(), nullptr);
    GameCore::DestroyEntity(later);
    // Not a visual: no close button.
    Component* trigger = m_manager->CreateComponent(nullptr, AsciiString("ComponentTrigger"), AsciiString("closeButton"));
    space->AddChild(trigger, GameCore::HierarchyChangeReason::Detach);
    EXPECT_EQ(space->GetCloseButton(), nullptr);
}

TEST_F(AdSpace, DestroyingAShowingSpaceHidesItsBanner)
{
    banners.loadedAtStart = true;
    ComponentAdvertisingSpace* space = MakeSpace();
    Frame();
    ASSERT_EQ(space->GetState(), ComponentAdvertisingSpace::Showing);
    banners.log.clear();
    GameCore::DestroyEntity(space);
    GameCore::Internal::FlushEntityDeleteQueue();
    EXPECT_EQ(banners.Commands(), std::vector<std::string>{"hide gallery"});
}
} // namespace
