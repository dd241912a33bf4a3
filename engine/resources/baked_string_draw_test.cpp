// Baked TrueType text drawn on the headless host and compared with golden images: a string with
// outline, shadow and gradient; a box that shrinks its text to fit; a fancy string of every layer;
// Arabic, Thai and CJK lines drawn through the fallback faces of a Latin primary face.

#include "engine/resources/baked_string.h"
#include "engine/resources/baked_string_box.h"
#include "engine/resources/fancy_baked_string.h"
#include "engine/resources/font_interface.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/thread.h"
#include "engine/platform/main_view.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/render_test_context.h"
#include "engine/render/shader_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;

// Frame size in pixels. The same two numbers size the shared context, the image check and the
// projection in DrawAndCompare, so one drawing unit is one pixel. The positions written in the
// tests assume 256 by 96, and changing either number also makes the stored golden images the wrong
// size.
constexpr int c_width = 256;
constexpr int c_height = 96;
constexpr unsigned c_fontMount = 0x7F03u;
// Default-constructed, so no glyph transform is bound. It sits at namespace scope and therefore
// outlives the strings that are given it.
const Delegate1<void, GlyphQuad&> c_noTransform;

// A reference to one instance of a function template, so Context() returns the context shared by
// the tests of this frame size.
constexpr auto& Context = Testing::SharedContext<c_width, c_height>;
constexpr Testing::FrameCheck c_check{
    .width = c_width, .height = c_height, .tolerance = 3, .subFolder = "baked_string/"};

// The content sources: the shaders are used from there as the content build copies them.
std::string ContentFolder()
{
    // Cuts the path back by steps: "/src/engine/resources/x.cpp" gives "/src/engine/resources",
    // then "/src", and the result is "/src/content/". This relies on the compiler being given a
    // path with forward slashes and at least one folder above "engine".
    const std::string file(__FILE__);
    const std::string resources = file.substr(0, file.rfind('/'));
    return resources.substr(0, resources.rfind('/', resources.rfind('/') - 1)) + "/content/";
}

// The GL context is shared, but the file systems and the font interface are made anew for each
// test. A test loads its faces with Face, builds its text, and hands DrawAndCompare a callback
// that draws it. Strings local to a test body are destroyed before TearDown, and so before the
// fonts they point to.
class BakedStringDrawing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        // The test's own thread is named as the render thread before shaders and fonts are set up
        // on it.
        s_renderThreadID = AbstractGenericThread::GetCurrentThreadID();
        m_content = new FileSystem_Direct();
        m_content->Initialise(ContentFolder().c_str(), true);
        // The content must be mounted before the display manager is initialised, because the
        // shaders are read from it. The check on program 0 then stops the test early if they were
        // not found.
        FileManager::GetInstance()->AddSystem(m_content, 0xC0u, 1);
        DisplayManager::GetInstance()->Init(nullptr, "", false);
        ASSERT_NE(GLES2ShaderManager::GetInstance()->GetProgram(0), nullptr);

        m_files = new FileSystem_Direct();
        // Face names in the tests are relative to this folder: "truetype/dejavu/DejaVuSans.ttf"
        // means "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf". The machine running the tests
        // needs those fonts installed.
        m_files->Initialise("/usr/share/fonts/", true);
        FileManager::GetInstance()->AddSystem(m_files, c_fontMount, 5);
        m_fonts = std::make_unique<FontInterface>();
        ASSERT_TRUE(m_fonts->Initialize(1.0f, 1.0f, TextureAtlasTextureMode_AL88));
    }

    void TearDown() override
    {
        // The fonts are released first, while the file systems they were loaded from are still
        // mounted.
        m_fonts.reset();
        FileManager::GetInstance()->RemoveSystem(m_files);
        FileManager::GetInstance()->RemoveSystem(m_content);
    }

    // A face that fails to load is reported by name but the test goes on, since a fatal assertion
    // cannot be used in a function that returns a value. The caller does not own the face.
    FontCacheObjectTTF* Face(const char* name)
    {
        FontCacheObjectTTF* face = m_fonts->LoadFontCacheObject(name);
        EXPECT_TRUE(face->IsLoaded()) << name;
        return face;
    }

    // Runs one frame with pixel units, y up from the bottom-left corner, and compares it with the
    // golden image of that name.
    void DrawAndCompare(const std::string& name, Colour clear, const std::function<void()>& draw)
    {
        DisplayManager* display = DisplayManager::GetInstance();
        MatrixManager::m_instance.Init();
        // The first four arguments are top 96, bottom 0, left 0 and right 256, which is what makes
        // y grow upwards.
        MatrixManager::m_instance.SetupOrtho(float(c_height), 0.0f, 0.0f, float(c_width), -1.0f, 1.0f,
                                             nullptr);
        display->SetClearColour(clear);
        // Without a depth test, later draws cover earlier ones, so layers stack in the order they
        // are drawn. Culling is off so that a quad shows whichever way it winds.
        display->SetDepthBuffer(false);
        display->SetCullMode(DisplayManager::CULL_NONE);
        display->BeginFrame();
        draw();
        // Read while the drawn frame is current, before ending it swaps the buffers.
        const std::string problem =
            Testing::CompareWithGolden(__FILE__, name, c_check, "baked_string_" + name);
        display->EndFrame();
        display->SwapBuffers();
        // Reported only after the frame has been ended and swapped, so a mismatch does not leave a
        // frame open for the next test. FAIL returns from this helper alone, not from the test
        // that called it.
        if (!problem.empty())
            FAIL() << problem;
    }

    FileSystem_Direct* m_content = nullptr;
    FileSystem_Direct* m_files = nullptr;
    std::unique_ptr<FontInterface> m_fonts;
};

TEST_F(BakedStringDrawing, OutlineShadowAndGradient)
{
    FontCacheObjectTTF* face = Face("truetype/dejavu/DejaVuSans-Bold.ttf");
    FancyBakedStringDefinition definition;
    definition.m_pointSize = 36.0f;
    definition.m_strokeSize = 2.0f;
    definition.m_strokeColour = Colour(0xFF000000u);
    definition.m_shadowSize = 3.0f;
    // The top byte is alpha: 0xC0 is 192 of 255, a shadow about 75 percent opaque.
    definition.m_shadowColour = Colour(0xC0000000u);
    definition.m_shadowStyle = 0;
    FancyBakedString text(face, "Gravy!", definition, 0, c_noTransform);
    // With y up, (4, -4) moves the shadow right and down.
    text.SetShadowOffset(_Vector3<float>(4.0f, -4.0f, 0.0f));
    // Yellow at the top, red at the bottom, white half way between (the descender puts the
    // bottom below the baseline, so half way is above y = (top + bottom) / 2).
    text.ApplyGradient(Colour(0xFFFFE000u), Colour(0xFFFFFFFFu), Colour(0xFFE00000u));
    DrawAndCompare("effects", Colour(0xFF3060A0u),
                   [&]
                   {
                       // (128, 48) is the middle of the 256 by 96 frame, and both centre flags
                       // place the text around it. The flags are cast back because combining
                       // enumerators with | gives an integer.
                       EXPECT_TRUE(text.Draw(_Vector3<float>(128.0f, 48.0f, 0.0f),
                                             _Vector2<float>(1.0f, 1.0f), 0.0f,
                                             ALIGNMENT_TYPE(ALIGN_HCENTRE | ALIGN_VCENTRE), nullptr));
                   });
}

TEST_F(BakedStringDrawing, BoxShrinksItsTextToTwoLines)
{
    FontCacheObjectTTF* face = Face("truetype/dejavu/DejaVuSans.ttf");
    BakedStringBoxSettings settings;
    settings.m_face = face;
    settings.m_pointSize = 24.0f;
    settings.m_width = 240;
    settings.m_height = 80;
    settings.m_maxLines = 2;
    // The line step counts in points while glyphs are rasterised at 100 dpi, so lines need room.
    settings.m_verticalSpacing = 10;
    // 0x3 | 0xC is 0xF, which sets both the horizontal and the vertical bits to centre.
    settings.m_alignment = FontAlignment::Type(FontAlignment::HCentre | FontAlignment::VCentre);
    BakedStringBox box(settings);
    box.SetColour(Colour(0xFFFFFFFFu));
    box.SetStroke(1.0f, Colour(0xFF000000u));
    box.SetText("A runner's box of text that shrinks to fit");
    std::vector<std::string> lines;
    std::vector<int> starts;
    // Wraps the same text at the requested size and the box's own width of 240, with no line
    // limit. Needing more than two lines here proves that the box has to shrink the text, so the
    // checks below cannot pass by chance.
    BakedStringBox::FitStrings(face, 24.0f, box.GetText(), 0, 240.0f, lines, starts);
    ASSERT_GT(lines.size(), 2u) << "at 24 points the text needs more than two lines";
    // The fit happens here, so the point size and the lines are read only afterwards.
    box.Update();
    EXPECT_LT(box.GetCurrentPointSize(), 24.0f);
    EXPECT_EQ(box.GetLines().size(), 2u);
    // Taken as the top-left corner, (8, 88) leaves an 8 pixel margin all round: the 240 by 80 box
    // spans x 8 to 248 and y 88 down to 8.
    box.SetTranslation(_Vector3<float>(8.0f, 88.0f, 0.0f), false);
    DrawAndCompare("box_shrink", Colour(0xFF206040u),
                   [&] { box.Draw(_Vector2<float>(1.0f, 1.0f), 0.0f, false); });
}

TEST_F(BakedStringDrawing, FancyStringOfEveryLayer)
{
    FontCacheObjectTTF* face = Face("truetype/dejavu/DejaVuSans-Bold.ttf");
    FancyBakedStringDefinition definition;
    definition.m_pointSize = 40.0f;
    definition.m_colour = Colour(0xFFD02020u);
    definition.m_shadowSize = 2.0f;
    definition.m_shadowStyle = 1;
    definition.m_shadowColour = Colour(0xFF000000u);
    // Wider than the first stroke, 5 against 2, so that it shows beyond it.
    definition.m_secondStrokeSize = 5.0f;
    definition.m_secondStrokeColour = Colour(0xFF2040C0u);
    definition.m_secondStrokeOffset = _Vector2<float>(2.0f, -2.0f);
    definition.m_strokeSize = 2.0f;
    definition.m_strokeColour = Colour(0xFFFFFFFFu);
    definition.m_innerGlowSize = 3.0f;
    definition.m_innerGlowColour = Colour(0xFFFFFF00u);
    definition.m_bevelSize = 4.0f;
    definition.m_bevelDepth = 10.0f;
    definition.m_bevelAzimuth = 0.8f;
    definition.m_bevelZenith = 0.7f;
    // Both bevel colours have alpha 0xA0, 160 of 255, so the fill stays visible through them.
    definition.m_bevelColourA = Colour(0xA0FFFFFFu);
    definition.m_bevelColourB = Colour(0xA0000000u);
    FancyBakedString text(face, "Layers", definition, 0, c_noTransform);
    text.SetShadowOffset(_Vector3<float>(7.0f, -7.0f, 0.0f));
    // Stops before drawing if a layer was not made, so the failure gives the layer's index instead
    // of appearing only as an image difference.
    for (int i = 0; i < FancyBakedString::Layer_Count; ++i)
        ASSERT_NE(text.GetLayer(FancyBakedString::Layer(i)), nullptr) << i;
    DrawAndCompare("fancy_layers", Colour(0xFF808080u),
                   [&]
                   {
                       EXPECT_TRUE(text.Draw(_Vector3<float>(128.0f, 48.0f, 0.0f),
                                             _Vector2<float>(1.0f, 1.0f), 0.0f,
                                             ALIGNMENT_TYPE(ALIGN_HCENTRE | ALIGN_VCENTRE), nullptr));
                   });
}

TEST_F(BakedStringDrawing, ArabicThaiAndCjkThroughFallbackFaces)
{
    FontCacheObjectTTF* primary = Face("truetype/dejavu/DejaVuSerif.ttf");
    FontCacheObjectTTF* arabic = Face("truetype/noto/NotoNaskhArabic-Regular.ttf");
    FontCacheObjectTTF* thai = Face("truetype/noto/NotoSansThai-Regular.ttf");
    FontCacheObjectTTF* cjk = Face("opentype/noto/NotoSansCJK-Regular.ttc");
    // The fallbacks are attached before any string is built, because a string's glyphs are already
    // read right after its construction below.
    primary->AddFallbackFont(arabic);
    primary->AddFallbackFont(thai);
    primary->AddFallbackFont(cjk);
    // "Salam" shaped (initial seen, final lam-alef, isolated meem) in visual order, as the shaper
    // hands it over; "Thai language"; "Chinese, Japanese".
    const char* const lines[3] = {
        "Ar \xEF\xBB\xA1\xEF\xBB\xBC\xEF\xBA\xB3",
        "Th \xE0\xB8\xA0\xE0\xB8\xB2\xE0\xB8\xA9\xE0\xB8\xB2\xE0\xB9\x84\xE0\xB8\x97\xE0\xB8\xA2",
        "Zh \xE4\xB8\xAD\xE6\x96\x87 \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"};
    // One code point for each fallback script. If the primary face had them, the image could match
    // without a fallback ever being used; the three checks after the loop make sure that the
    // intended faces do have them.
    for (unsigned cp : {0xFEFCu, 0x0E20u, 0x4E2Du})
    {
        EXPECT_FALSE(primary->HasGlyph(cp)) << "the primary face must lack U+" << std::hex << cp;
    }
    EXPECT_TRUE(arabic->HasGlyph(0xFEFC));
    EXPECT_TRUE(thai->HasGlyph(0x0E20));
    EXPECT_TRUE(cjk->HasGlyph(0x4E2D));

    // Holds the strings until the draw callback has run, which happens inside DrawAndCompare.
    std::vector<std::unique_ptr<BakedStringTTF>> strings;
    for (const char* line : lines)
    {
        BakedStringTTF::BakedStringTTFDefinition definition;
        definition.m_pointSize = 20.0f;
        definition.m_colour = Colour(0xFFFFFFFFu);
        strings.push_back(std::make_unique<BakedStringTTF>(primary, line, definition, 0, c_noTransform));
        for (const GlyphTTF* glyph : strings.back()->GetGlyphs())
            EXPECT_EQ(glyph->m_face, primary) << "fallback glyphs report the primary face";
    }
    DrawAndCompare("scripts", Colour(0xFF202020u),
                   [&]
                   {
                       // The three lines go at y 72, 42 and 12, from the top down.
                       for (size_t i = 0; i < strings.size(); ++i)
                           EXPECT_TRUE(strings[i]->Draw(_Vector3<float>(8.0f, 72.0f - 30.0f * float(i), 0.0f),
                                                        _Vector2<float>(1.0f, 1.0f), 0.0f, ALIGNMENT_TYPE(9),
                                                        nullptr, nullptr, 0, Colour::White, nullptr));
                   });
}
} // namespace
