// Texts drawn into a headless frame: inside, across and outside a clip, the shadow's part in the
// clipping decision, the render-target cache (when it is used, when it redraws, that it shows what
// a direct draw shows), the colour boost and pixel snapping.
#include "engine/render/draw_effect_container.h"
#include "engine/platform/linux/heap_counter.h"
#include "engine/render/effect_property.h"
#include "engine/render/gl_calls.h"
#include "engine/render/render_target.h"
#include "engine/ui/widgets/image_widget_fixture.h"
#include "engine/ui/widgets/text_widget_test_support.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;

class TextDrawing : public ImageTest::ImageFixture
{
protected:
    void SetUp() override
    {
        TextTest::MountSystemFonts();
        ImageFixture::SetUp();
        m_manager->SetFontNameOverride(AsciiString(TextTest::c_fontName));
    }

    ComponentText* MakeText(const char* words, float x, float y, const std::function<void(ComponentText&)>& more = {},
                            Component* parent = nullptr)
    {
        return Make<ComponentText>(
            "ComponentText",
            [&](ComponentText& t) {
                t.SetPosition(_Vector3<float>(x, y, 0.0f));
                t.SetSize(_Vector2<float>(160.0f, 40.0f));
                Set(t, "text", AsciiString(words));
                Set(t, "fontSize", 24.0f);
                Set(t, "alignment", AsciiString("topleft"));
                if (more)
                    more(t);
            },
            parent);
    }
    ComponentVisual* MakeClip(float x, float y, float w, float h)
    {
        return Make<ComponentVisual>("ComponentVisual", [&](ComponentVisual& v) {
            v.SetPosition(_Vector3<float>(x, y, 0.0f));
            v.SetSize(_Vector2<float>(w, h));
            v.SetClipsChildren(true);
        });
    }
    // Lit pixels (any channel above 40) in a rectangle of the frame.
    int Lit(int left, int top, int right, int bottom)
    {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if ((Pixel(x, y) & 0xFFFFFF00u) != 0 && ((Pixel(x, y) >> 24) > 40 || ((Pixel(x, y) >> 16) & 0xFF) > 40))
                    ++count;
        return count;
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            Frame();
            DrawFrame();
        }
    }
};

TEST_F(TextDrawing, InsideAcrossAndOutsideAClip)
{
    ComponentVisual* clip = MakeClip(100.0f, 100.0f, 200.0f, 100.0f);
    struct Case
    {
        float x, y;
        int result;
        bool visible;
    };
    const Case cases[] = {{10.0f, 20.0f, 1, true}, {120.0f, 20.0f, 0, true}, {10.0f, 300.0f, 2, false}};
    std::vector<ComponentText*> texts;
    // The texts leave the clipping to their holder.
    const auto unclipped = [](ComponentText& t) { t.SetClipsChildren(false); };
    for (const Case& c : cases)
        texts.push_back(MakeText("Wxyz", c.x, c.y, unclipped, clip));
    Frames(2);
    for (size_t i = 0; i < texts.size(); ++i)
    {
        EXPECT_EQ(texts[i]->GetClipResult(), cases[i].result) << i;
        EXPECT_EQ(texts[i]->GetTextVisible(), cases[i].visible) << i;
    }
    // The clipped text draws up to the clip's right edge and not past it.
    EXPECT_GT(Lit(220, 120, 300, 160), 0);
    EXPECT_EQ(Lit(301, 100, 420, 200), 0);
    EXPECT_GT(Lit(110, 120, 200, 160), 0);

    // A font refresh (a language change makes one) re-bakes every string: the crossing text is
    // clipped again once its strings are baked anew.
    FontInterface::GetInstance()->Refresh(0xFFFFFFFFu, -1.0f);
    Frames(3);
    EXPECT_GT(Lit(220, 120, 300, 160), 0);
    EXPECT_EQ(Lit(301, 100, 420, 200), 0);
}

// A text whose holder slides in from below the screen (a column's way in) is clipped by the screen's
// edge on the way and whole once the holder has stopped inside it, drawn as much as a text that was
// placed there from the start.
TEST_F(TextDrawing, ATextsClippingFollowsItsHoldersMovement)
{
    ComponentVisual* reference = Make<ComponentVisual>("ComponentVisual", [](ComponentVisual& v) {
        v.SetPosition(_Vector3<float>(250.0f, 120.0f, 0.0f));
        v.SetSize(_Vector2<float>(180.0f, 60.0f));
    });
    ComponentVisual* holder = Make<ComponentVisual>("ComponentVisual", [](ComponentVisual& v) {
        v.SetPosition(_Vector3<float>(20.0f, 340.0f, 0.0f));
        v.SetSize(_Vector2<float>(180.0f, 60.0f));
    });
    ComponentText* still = MakeText("Wxyz", 10.0f, 10.0f, {}, reference);
    ComponentText* moved = MakeText("Wxyz", 10.0f, 10.0f, {}, holder);
    Frames(2);
    // Up, easing out: a few frames across the screen's bottom edge, then on to rest where the
    // reference is.
    for (const float y : {330.0f, 300.0f, 292.0f, 284.0f, 250.0f, 200.0f, 160.0f})
    {
        holder->SetPosition(_Vector3<float>(20.0f, y, 0.0f));
        Frames(1);
    }
    // Easing to rest in the open, the text decides again each frame without allocating.
    for (const float y : {130.0f, 124.0f, 121.0f, 120.0f})
    {
        holder->SetPosition(_Vector3<float>(20.0f, y, 0.0f));
        const uint64_t before = Linux::GetHeapAllocationCount();
        Frame();
        EXPECT_EQ(Linux::GetHeapAllocationCount() - before, 0u) << y;
        DrawFrame();
    }
    Frames(3);
    EXPECT_EQ(moved->GetClipResult(), still->GetClipResult());
    EXPECT_TRUE(moved->GetTextVisible());
    const int whole = Lit(260, 130, 430, 180);
    ASSERT_GT(whole, 0);
    EXPECT_EQ(Lit(30, 130, 200, 180), whole);
    // The text's lower half, which lay below the screen's edge while the first cut was made.
    EXPECT_EQ(Lit(30, 150, 200, 180), Lit(260, 150, 430, 180));
}

// Without a shadow only the text decides; a shadow pushed across the clip's edge clips the text
// while it stays visible.
TEST_F(TextDrawing, TheShadowTakesPartInTheDecisionOnlyWithASize)
{
    ComponentVisual* clip = MakeClip(100.0f, 100.0f, 200.0f, 100.0f);
    ComponentText* none = MakeText("Shadow", 10.0f, 10.0f, [](ComponentText& t) {
        t.SetClipsChildren(false);
        Set(t, "softShadowSize", 0.0f);
        Set(t, "softShadowOffset", _Vector3<float>(150.0f, 0.0f, 0.0f));
    }, clip);
    ComponentText* sized = MakeText("Shadow", 10.0f, 50.0f, [](ComponentText& t) {
        t.SetClipsChildren(false);
        Set(t, "softShadowSize", 2.0f);
        Set(t, "softShadowColour", Colour(0xFF000000u));
        Set(t, "softShadowOffset", _Vector3<float>(150.0f, 0.0f, 0.0f));
    }, clip);
    Frames(2);
    EXPECT_EQ(none->GetClipResult(), 1);
    EXPECT_TRUE(none->GetTextVisible());
    EXPECT_EQ(sized->GetClipResult(), 0);
    EXPECT_TRUE(sized->GetTextVisible());
}

TEST_F(TextDrawing, CurvedTextDrawsDirectlyAndAnEmptyTextEmptiesItsTarget)
{
    m_manager->SetTextRenderTargetsEnabled(true);
    // A curved text sits on the top of its circle, the radius above the component's centre.
    ComponentText* curved = MakeText("Curved", 40.0f, 200.0f, [](ComponentText& t) {
        Set(t, "radius", 120.0f);
        Set(t, "useRenderTarget", true);
    });
    ComponentText* cached = MakeText("Cached", 280.0f, 240.0f, [](ComponentText& t) { Set(t, "useRenderTarget", true); });
    Frames(2);
    EXPECT_FALSE(curved->IsUseRenderTargetEnabled());
    EXPECT_FALSE(curved->GetRenderTarget().IsValid());
    EXPECT_EQ(curved->GetRenderTargetDrawCount(), 0u);
    EXPECT_GT(Lit(0, 60, 260, 160), 0);
    ASSERT_TRUE(cached->IsUseRenderTargetEnabled());
    EXPECT_TRUE(cached->GetRenderTarget().IsValid());
    EXPECT_EQ(cached->GetRenderTarget().GetRenderTargetWidth(), 160);
    Set(*cached, "text", AsciiString());
    Frames(2);
    EXPECT_FALSE(cached->GetRenderTarget().IsValid());
    EXPECT_EQ(Lit(270, 230, 460, 290), 0);
}

// A cached text redraws its target only when something changed and only while it is on screen.
TEST_F(TextDrawing, TargetsAreRedrawnOnlyWhenDirtyAndOnScreen)
{
    m_manager->SetTextRenderTargetsEnabled(true);
    ComponentText* text = MakeText("Cached", 40.0f, 40.0f, [](ComponentText& t) { Set(t, "useRenderTarget", true); });
    Frames(4);
    EXPECT_EQ(text->GetRenderTargetDrawCount(), 1u);
    text->SetColour(Colour(0xFF80FF80u));
    Frames(2);
    EXPECT_EQ(text->GetRenderTargetDrawCount(), 1u);
    Set(*text, "text", AsciiString("Changed"));
    Frames(3);
    EXPECT_EQ(text->GetRenderTargetDrawCount(), 2u);
    text->SetPosition(_Vector3<float>(-2000.0f, 40.0f, 0.0f));
    Frames(1);
    Set(*text, "text", AsciiString("Away"));
    Frames(3);
    EXPECT_EQ(text->GetRenderTargetDrawCount(), 2u);
    text->SetPosition(_Vector3<float>(40.0f, 40.0f, 0.0f));
    Frames(2);
    EXPECT_EQ(text->GetRenderTargetDrawCount(), 3u);
}

// Cached texts share one texture, so a frame of them costs the draw calls of one; a text drawn
// again (new words) redraws its own place and leaves the others' pictures as they were.
TEST_F(TextDrawing, CachedTextsDrawTogetherAndKeepEachOthersPictures)
{
    m_manager->SetTextRenderTargetsEnabled(true);
    const auto cached = [](ComponentText& t) { Set(t, "useRenderTarget", true); };
    std::vector<ComponentText*> texts = {MakeText("One", 40.0f, 40.0f, cached)};
    Frames(3);
    const auto callsOfAFrame = [&] {
        const uint64_t before = GL::GetDrawCallCount();
        Frames(1);
        return GL::GetDrawCallCount() - before;
    };
    const uint64_t alone = callsOfAFrame();
    texts.push_back(MakeText("Two", 40.0f, 120.0f, cached));
    texts.push_back(MakeText("Three", 240.0f, 40.0f, cached));
    Frames(3);
    EXPECT_EQ(callsOfAFrame(), alone);
    const SmartPtr<Texture2DRenderTarget> shared = texts[0]->GetRenderTarget().GetRenderTarget().Lock();
    ASSERT_TRUE(shared);
    for (ComponentText* text : texts)
        EXPECT_EQ(text->GetRenderTarget().GetRenderTarget().Lock().GetPtr(), shared.GetPtr());

    const int two = Lit(40, 120, 200, 160);
    const int three = Lit(240, 40, 400, 80);
    ASSERT_GT(two, 0);
    ASSERT_GT(three, 0);
    const uint32_t redraws = texts[1]->GetRenderTargetDrawCount();
    Set(*texts[0], "text", AsciiString("Changed"));
    Frames(3);
    EXPECT_EQ(texts[1]->GetRenderTargetDrawCount(), redraws);
    EXPECT_EQ(Lit(40, 120, 200, 160), two);
    EXPECT_EQ(Lit(240, 40, 400, 80), three);
    EXPECT_GT(Lit(40, 40, 200, 80), 0);
}

// The cached picture is the direct one, the same way up: the two texts light the same pixels
// within a small tolerance.
TEST_F(TextDrawing, CachedAndDirectTextsMatchUpright)
{
    m_manager->SetTextRenderTargetsEnabled(true);
    MakeText("Ag", 40.0f, 40.0f);
    MakeText("Ag", 40.0f, 160.0f, [](ComponentText& t) { Set(t, "useRenderTarget", true); });
    Frames(3);
    int differing = 0;
    int lit = 0;
    for (int y = 0; y < 40; ++y)
    {
        for (int x = 0; x < 160; ++x)
        {
            const int direct = int(Pixel(40 + x, 40 + y) >> 24);
            const int cached = int(Pixel(40 + x, 160 + y) >> 24);
            lit += direct > 40 ? 1 : 0;
            differing += std::abs(direct - cached) > 48 ? 1 : 0;
        }
    }
    EXPECT_GT(lit, 60);
    EXPECT_LT(differing, lit / 10 + 4) << lit;
    // Upright: the "g" descends, so the lower half of the box holds ink under the baseline in both.
    EXPECT_GT(Lit(40, 40, 200, 80), 0);
}

TEST_F(TextDrawing, TheColourBoostMakesAndFreesItsEffect)
{
    ComponentText* text = MakeText("Boost", 40.0f, 40.0f, [](ComponentText& t) {
        Set(t, "colourBoost", _Vector4<float>(0.5f, 0.0f, 0.0f, 0.0f));
    });
    const DrawEffectContainer* effect = text->GetBoostEffect();
    ASSERT_NE(effect, nullptr);
    const char* const names[3] = {"addColourValue_R", "addColourValue_G", "addColourValue_B"};
    const float expected[3] = {0.5f, 0.0f, 0.0f};
    for (int i = 0; i < 3; ++i)
    {
        EffectProperty* property = const_cast<DrawEffectContainer*>(effect)->m_propertyList.GetProperty(names[i]);
        ASSERT_NE(property, nullptr) << names[i];
        EXPECT_FLOAT_EQ(property->Value<float>(), expected[i]) << names[i];
    }
    Frames(1);
    const uint32_t builds = text->GetBuildCount();
    Set(*text, "colourBoost", _Vector4<float>(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(text->GetBoostEffect(), nullptr);
    Frames(1);
    EXPECT_EQ(text->GetBuildCount(), builds);
}

TEST_F(TextDrawing, SnappingRoundsOnlyAnUprightText)
{
    ComponentVisual* turned = Make<ComponentVisual>("ComponentVisual", [](ComponentVisual& v) {
        v.SetPosition(_Vector3<float>(200.0f, 100.0f, 0.0f));
        v.SetSize(_Vector2<float>(200.0f, 100.0f));
        v.SetRotation(ComponentRotation(0.0f, 0.0f, 10.0f));
    });
    const auto snapped = [](ComponentText& t) { Set(t, "snapTextToPixel", true); };
    ComponentText* upright = MakeText("Snap", 40.3f, 40.6f, snapped);
    ComponentText* rotated = MakeText("Snap", 10.3f, 10.6f, snapped, turned);
    Frames(2);
    const auto whole = [](float v) { return std::fabs(v - std::round(v)) < 0.0001f; };
    const _Matrix44<float>& a = upright->GetLastDrawMatrix();
    EXPECT_TRUE(whole(a.m[12]) && whole(a.m[13])) << a.m[12] << " " << a.m[13];
    const _Matrix44<float>& b = rotated->GetLastDrawMatrix();
    EXPECT_FALSE(whole(b.m[12]) && whole(b.m[13])) << b.m[12] << " " << b.m[13];
}
} // namespace
