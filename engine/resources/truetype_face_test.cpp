/*
 * Checks how glyphs get from font files through a face into the shared atlas, how the atlas key is
 * packed, and where a line of text may break. The fixture mounts the system's font directory and
 * starts a FontInterface; its tests load faces, fetch glyphs and judge the outcome by the keys and
 * pixels found in the atlas. The key count serves as the measure of rendering: a miss adds a key,
 * a hit leaves the count alone. Fetched glyphs belong to the test, but the records they point to
 * belong to the atlas, so a record has to be read before the next refresh. The key and
 * line-breaking tests need neither fonts nor an atlas.
 */
#include "engine/resources/font_interface.h"
#include "engine/resources/truetype_face.h"
#include "engine/resources/truetype_face_word_wrap.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/platform/device_properties.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Plinth;

namespace
{
// The id under which the fixture mounts its directory; the fallback test mounts a second directory
// under this value plus one, so that id has to stay free too.
constexpr unsigned c_fontMount = 0x7F01u;
using Effect = FontCacheObjectTTF::EffectSettings;

// Font names are relative to the root of the mount, not to the working directory, and the fonts
// have to be installed on the machine that runs the tests.
const char* const c_serif = "dejavu/DejaVuSerif.ttf";
const char* const c_sans = "dejavu/DejaVuSans.ttf";
const char* const c_arabic = "noto/NotoNaskhArabic-Regular.ttf";
const char* const c_thai = "noto/NotoSansThai-Regular.ttf";

// Gives each test a new interface and so an empty atlas, which is why the tests can compare key
// counts with absolute numbers such as 1 or 4.
class GlyphCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_files = new FileSystem_Direct();
        m_files->Initialise("/usr/share/fonts/truetype/", true);
        // The mount comes before the first load because faces find their files through the file
        // manager.
        FileManager::GetInstance()->AddSystem(m_files, c_fontMount, 5);
        m_fonts = std::make_unique<FontInterface>();
        // The pixel helpers below assume this mode's two bytes per pixel. A failed assertion here
        // makes GoogleTest skip the test body, so the bodies can rely on a running interface.
        ASSERT_TRUE(m_fonts->Initialize(1.0f, 1.0f, TextureAtlasTextureMode_AL88));
    }
    void TearDown() override
    {
        // The interface and its faces go first, while the mount they loaded from is still
        // registered. Glyphs held by a test body are already gone by now.
        m_fonts.reset();
        FileManager::GetInstance()->RemoveSystem(m_files);
    }

    // The face stays owned by the interface and must not be deleted by the test. A failed load is
    // reported without stopping the test, and the face is still returned, so later checks run on
    // an unloaded face.
    FontCacheObjectTTF* Load(const char* name)
    {
        FontCacheObjectTTF* face = m_fonts->LoadFontCacheObject(name);
        EXPECT_TRUE(face->IsLoaded()) << name;
        return face;
    }
    // Asks the interface again at each call instead of keeping the address. It must not be used
    // after a shutdown, when GetAtlas gives null.
    TextureAtlas& Atlas() { return *m_fonts->GetAtlas(); }
    // Sums over the pages, so the count stays right when a new glyph lands on a second page.
    unsigned KeyCount()
    {
        unsigned count = 0;
        for (unsigned i = 0; i < Atlas().GetPageCount(); ++i)
            count += Atlas().GetPage(i)->GetKeyCount();
        return count;
    }
    // The coverage (alpha byte) of a pixel of a packed AL88 glyph.
    static unsigned CoverageAt(const TextureAtlasRec& rec, unsigned x, unsigned y)
    {
        // The page is found from the record, and its pixels are read only between BeginUpdate and
        // EndUpdate.
        TextureAtlasPage& page = *TextureAtlasPage::Of(rec);
        const uint8_t* pixels = page.BeginUpdate();
        // The cell includes padding around the bitmap, so the padding is added to make (0, 0) the
        // bitmap's own first pixel.
        const unsigned left = rec.m_cell.left + unsigned(rec.m_padding.x);
        const unsigned top = rec.m_cell.top + unsigned(rec.m_padding.y);
        // Two bytes per pixel with alpha second. In a page 2048 wide, a bitmap starting at left
        // 11, top 21 has its first alpha byte at (21 * 2048 + 11) * 2 + 1 = 86039.
        const unsigned value = pixels[((top + y) * page.GetWidth() + left + x) * 2 + 1];
        page.EndUpdate();
        return value;
    }
    // Adds up the ink of the whole packed bitmap, margins included, so cells of different size can
    // be compared by amount of ink.
    static unsigned TotalCoverage(const TextureAtlasRec& rec)
    {
        unsigned total = 0;
        for (unsigned y = 0; y < rec.m_height; ++y)
            for (unsigned x = 0; x < rec.m_width; ++x)
                total += CoverageAt(rec, x, y);
        return total;
    }

    FileSystem_Direct* m_files = nullptr;
    // Held by pointer so that TearDown can destroy it at a chosen moment, ahead of the mount's
    // removal.
    std::unique_ptr<FontInterface> m_fonts;
};

TEST_F(GlyphCacheTest, SecondRequestIsAnAtlasHitAndEveryKeyPartCountsAsAMiss)
{
    FontCacheObjectTTF* face = Load(c_sans);
    std::unique_ptr<GlyphTTF> first(face->FetchGlyph('A', 12.0f, Effect()));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(KeyCount(), 1u);
    // The key count alone would not show a second packing under the same key, so the page's node
    // count is compared as well.
    const unsigned nodes = Atlas().GetPage(0)->GetNodeCount();

    std::unique_ptr<GlyphTTF> again(face->FetchGlyph('A', 12.0f, Effect()));
    ASSERT_NE(again, nullptr);
    // Two separate glyph objects share one record; deleting either leaves the record in place.
    EXPECT_EQ(again->m_atlasRec, first->m_atlasRec);
    EXPECT_EQ(KeyCount(), 1u);
    EXPECT_EQ(Atlas().GetPage(0)->GetNodeCount(), nodes) << "a hit packs nothing";
    EXPECT_EQ(again->m_boxWidth, first->m_boxWidth);

    // Another size, effect, or code point each render once more.
    std::unique_ptr<GlyphTTF> bigger(face->FetchGlyph('A', 13.0f, Effect()));
    std::unique_ptr<GlyphTTF> stroked(face->FetchGlyph('A', 12.0f, Effect::Stroke(1)));
    std::unique_ptr<GlyphTTF> other(face->FetchGlyph('B', 12.0f, Effect()));
    ASSERT_TRUE(bigger && stroked && other);
    // One key for the first request plus one each for the new size, the stroke and the new letter;
    // the repeated plain request added none.
    EXPECT_EQ(KeyCount(), 4u);
    std::unique_ptr<GlyphTTF> strokedAgain(face->FetchGlyph('A', 12.0f, Effect::Stroke(1)));
    EXPECT_EQ(strokedAgain->m_atlasRec, stroked->m_atlasRec);
    EXPECT_EQ(KeyCount(), 4u);
}

TEST_F(GlyphCacheTest, PlainGlyphMetricsMatchItsPackedCell)
{
    FontCacheObjectTTF* face = Load(c_sans);
    std::unique_ptr<GlyphTTF> glyph(face->FetchGlyph('H', 20.0f, Effect()));
    ASSERT_NE(glyph, nullptr);
    const TextureAtlasRec& rec = *glyph->m_atlasRec;
    EXPECT_EQ(glyph->m_codePoint, unsigned('H'));
    EXPECT_EQ(glyph->m_face, face);
    EXPECT_EQ(glyph->m_atlasPage, rec.m_page);
    EXPECT_EQ(glyph->m_marginX, 0.0f);
    // Even without an effect a row is kept above and below the ink, but no column at the sides.
    // The effect checks further down build on this uneven margin.
    EXPECT_EQ(glyph->m_marginY, 1.0f);
    // One row of margin above and below the ink.
    EXPECT_GE(float(rec.m_height), 3.0f);
    // Quad and cell sizes are equal only because the font scale is 1 here; otherwise the quad is
    // the cell times the reciprocal scale.
    EXPECT_EQ(glyph->m_quadWidth, float(rec.m_width));
    EXPECT_EQ(glyph->m_quadHeight, float(rec.m_height));
    EXPECT_NEAR(glyph->m_boxWidth, float(rec.m_width), 2.0f);
    // H sits on the baseline and has ink on both sides of its cell.
    EXPECT_EQ(glyph->m_boxBottom, 0.0f);
    EXPECT_GT(glyph->m_leftBearing, 0.0f);
    EXPECT_EQ(glyph->m_texLeft, rec.m_uMin);
    EXPECT_EQ(glyph->m_texBottom, rec.m_vMax);
    EXPECT_EQ(CoverageAt(rec, 0, 0), 0u) << "top margin row is transparent";
    // Column 1 is sampled instead of column 0, since the outermost column of a stem may be only
    // partly covered.
    EXPECT_EQ(CoverageAt(rec, 1, rec.m_height / 2), 255u) << "left stem is solid";
    // A glyph below the baseline.
    std::unique_ptr<GlyphTTF> p(face->FetchGlyph('p', 20.0f, Effect()));
    // The y axis points up from the baseline, so a descender gives a negative bottom.
    EXPECT_LT(p->m_boxBottom, -2.0f);
}

TEST_F(GlyphCacheTest, SpaceIsOneTransparentPixelWithoutMargin)
{
    FontCacheObjectTTF* face = Load(c_sans);
    // Requests a stroke on purpose: on an inked glyph radius 2 widens the margin, while a glyph
    // without ink must keep its single pixel whatever the effect.
    std::unique_ptr<GlyphTTF> space(face->FetchGlyph(' ', 16.0f, Effect::Stroke(2)));
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->m_atlasRec->m_width, 1u);
    EXPECT_EQ(space->m_atlasRec->m_height, 1u);
    EXPECT_EQ(space->m_marginX, 0.0f);
    EXPECT_EQ(space->m_marginY, 0.0f);
    EXPECT_EQ(space->m_boxWidth, 0.0f);
    // With no ink the box width is 0, so the pen's movement has to be carried by the bearings.
    // Losing it would make spaces vanish from laid-out text.
    EXPECT_GT(space->m_rightBearing, 2.0f) << "the advance survives";
    EXPECT_EQ(CoverageAt(*space->m_atlasRec, 0, 0), 0u);
}

TEST_F(GlyphCacheTest, EffectsWidenTheCellAndShapeCoverage)
{
    FontCacheObjectTTF* face = Load(c_sans);
    std::unique_ptr<GlyphTTF> plain(face->FetchGlyph('O', 24.0f, Effect()));
    std::unique_ptr<GlyphTTF> stroke(face->FetchGlyph('O', 24.0f, Effect::Stroke(2)));
    std::unique_ptr<GlyphTTF> blur(face->FetchGlyph('O', 24.0f, Effect::Blur(3)));
    std::unique_ptr<GlyphTTF> glow(face->FetchGlyph('O', 24.0f, Effect::InnerGlow(2)));
    std::unique_ptr<GlyphTTF> bevel(face->FetchGlyph('O', 24.0f, Effect::Bevel(3, 5, 0.5f, 0.7f)));
    ASSERT_TRUE(plain && stroke && blur && glow && bevel);
    const TextureAtlasRec& p = *plain->m_atlasRec;
    const TextureAtlasRec& s = *stroke->m_atlasRec;

    // Stroke of radius 2: 3 more pixels left and right, 4 above and below (plain has 1 there).
    EXPECT_EQ(s.m_width, p.m_width + 6);
    EXPECT_EQ(s.m_height, p.m_height + 6);
    EXPECT_EQ(stroke->m_marginX, 3.0f);
    EXPECT_EQ(stroke->m_marginY, 4.0f);
    // The blur margin is the radius plus one on each side: 2 * (3 + 1) = 8. Glow works inwards and
    // needs no room, and the bevel adds one column on each side but no rows.
    EXPECT_EQ(blur->m_atlasRec->m_width, p.m_width + 8);
    EXPECT_EQ(glow->m_atlasRec->m_width, p.m_width);
    EXPECT_EQ(bevel->m_atlasRec->m_width, p.m_width + 2);
    EXPECT_EQ(bevel->m_atlasRec->m_height, p.m_height);

    // The stroke dilates: never less coverage than the plain glyph at the same place, and more in
    // the margin next to the ink.
    unsigned grown = 0;
    for (unsigned y = 0; y < p.m_height; ++y)
    {
        for (unsigned x = 0; x < p.m_width; ++x)
        {
            const unsigned before = CoverageAt(p, x, y);
            // Shifts from the plain cell to the stroked one by the difference in margins: 3 - 0
            // across and 4 - 1 = 3 down. Plain pixel (0, 0) is stroked pixel (3, 3).
            const unsigned after = CoverageAt(s, x + 3, y + 3);
            ASSERT_GE(after, before) << x << "," << y;
            grown += after > before;
        }
    }
    EXPECT_GT(grown, 20u);
    EXPECT_GT(CoverageAt(s, 1, s.m_height / 2), 0u) << "outline reaches into the margin";
    // The corner lies too far from the curve of an O for the outline to reach it, so a square
    // brush or a wrong offset would show up here.
    EXPECT_EQ(CoverageAt(s, 0, 0), 0u);

    // Blur spreads ink into its margin and keeps roughly the same amount of ink.
    const TextureAtlasRec& b = *blur->m_atlasRec;
    // Column 2 is still inside the blurred cell's four-column left margin, where the plain glyph
    // has no ink.
    EXPECT_GT(CoverageAt(b, 2, b.m_height / 2), 0u);
    // Blurring moves coverage about without adding any; the tenth of slack allows for rounding to
    // whole bytes.
    EXPECT_NEAR(double(TotalCoverage(b)), double(TotalCoverage(p)), 0.1 * TotalCoverage(p));

    // Glow and bevel only ever take coverage away from the glyph.
    const TextureAtlasRec& g = *glow->m_atlasRec;
    const TextureAtlasRec& v = *bevel->m_atlasRec;
    for (unsigned y = 0; y < p.m_height; ++y)
    {
        for (unsigned x = 0; x < p.m_width; ++x)
        {
            ASSERT_LE(CoverageAt(g, x, y), CoverageAt(p, x, y));
            // The bevelled cell has one extra column on the left, hence x + 1. Its rows match the
            // plain cell's, so y is used as it is.
            ASSERT_LE(CoverageAt(v, x + 1, y), CoverageAt(p, x, y));
        }
    }
    // An entirely blank cell would also pass the per-pixel comparison above, so some ink has to
    // remain.
    EXPECT_GT(TotalCoverage(g), 0u);
    EXPECT_LT(TotalCoverage(g), TotalCoverage(p));
    EXPECT_GT(TotalCoverage(v), 0u);
    EXPECT_LT(TotalCoverage(v), TotalCoverage(p));
}

TEST_F(GlyphCacheTest, AtlasModesPackTheirOwnPixelLayout)
{
    struct Case
    {
        TextureAtlasTextureMode mode;
        unsigned bytesPerPixel;
        // Offset of the coverage byte within a pixel; it is the last byte in each of the three
        // layouts.
        unsigned alphaByte;
    };
    for (const Case& c : {Case{TextureAtlasTextureMode_A8, 1, 0}, Case{TextureAtlasTextureMode_AL88, 2, 1},
                          Case{TextureAtlasTextureMode_ABGR8888, 4, 3}})
    {
        // The mode is chosen at Initialize, so each case starts an interface of its own beside the
        // fixture's. They read fonts through the fixture's mount.
        FontInterface fonts;
        ASSERT_TRUE(fonts.Initialize(1.0f, 1.0f, c.mode));
        FontCacheObjectTTF* face = fonts.LoadFontCacheObject(c_sans);
        std::unique_ptr<GlyphTTF> glyph(face->FetchGlyph('I', 20.0f, Effect()));
        ASSERT_NE(glyph, nullptr);
        const TextureAtlasRec& rec = *glyph->m_atlasRec;
        TextureAtlasPage& page = *TextureAtlasPage::Of(rec);
        // Asserted before BeginUpdate because a failed ASSERT returns at once; after the bracket
        // opens only EXPECT is used, so EndUpdate is always reached.
        ASSERT_EQ(page.GetBytesPerPixel(), c.bytesPerPixel);
        const uint8_t* pixels = page.BeginUpdate();
        // The middle of the stem of I: solid white.
        const unsigned x = rec.m_cell.left + 1 + rec.m_width / 2;
        // The added 1 steps over the cell's padding, and half the bitmap's size then leads to its
        // middle.
        const unsigned y = rec.m_cell.top + 1 + rec.m_height / 2;
        const uint8_t* pixel = pixels + (y * page.GetWidth() + x) * c.bytesPerPixel;
        for (unsigned b = 0; b < c.bytesPerPixel; ++b)
            EXPECT_EQ(pixel[b], 255u) << "mode " << c.mode << " byte " << b;
        // The margin row above: white with no coverage.
        const uint8_t* margin = pixels + ((rec.m_cell.top + 1) * page.GetWidth() + x) * c.bytesPerPixel;
        // Only the coverage byte is checked, because in the one-byte mode there is no separate
        // colour byte that could be white.
        EXPECT_EQ(margin[c.alphaByte], 0u) << "mode " << c.mode;
        page.EndUpdate();
    }
}

TEST_F(GlyphCacheTest, FallbacksServeWhatThePrimaryLacks)
{
    FontCacheObjectTTF* primary = Load(c_serif);
    FontCacheObjectTTF* arabic = Load(c_arabic);
    FontCacheObjectTTF* thai = Load(c_thai);
    FontCacheObjectTTF* cjk = m_fonts->LoadFontCacheObject("../opentype/noto/NotoSansCJK-Regular.ttc");
    EXPECT_FALSE(cjk->IsLoaded()) << "a name leaving its mount is refused";
    // The CJK font lives in a sibling directory, and a name may not climb out of its mount, so
    // that directory gets a mount of its own.
    FileSystem_Direct* opentype = new FileSystem_Direct();
    opentype->Initialise("/usr/share/fonts/opentype/", true);
    FileManager::GetInstance()->AddSystem(opentype, c_fontMount + 1, 5);
    cjk = Load("noto/NotoSansCJK-Regular.ttc");
    primary->AddFallbackFont(arabic);
    primary->AddFallbackFont(thai);
    primary->AddFallbackFont(cjk);

    // Primary at scale 2 (pinned), fallbacks at 1: lengths come back in the primary's units.
    primary->SetFontScale(2.0f, true);
    struct Case
    {
        unsigned codePoint;
        FontCacheObjectTTF* supplier;
    };
    for (const Case& c : {Case{0x0628, arabic}, Case{0x0E01, thai}, Case{0x6F22, cjk}})
    {
        // Makes sure the case tests what it claims: if the primary had the character, no fallback
        // would be asked.
        ASSERT_FALSE(primary->HasGlyph(c.codePoint)) << std::hex << c.codePoint;
        ASSERT_TRUE(c.supplier->HasGlyph(c.codePoint));
        const unsigned before = KeyCount();
        std::unique_ptr<GlyphTTF> glyph(primary->FetchGlyph(c.codePoint, 18.0f, Effect()));
        ASSERT_NE(glyph, nullptr) << std::hex << c.codePoint;
        // The glyph names the primary face although a fallback drew it, so kerning, which compares
        // faces, treats it as part of the same run.
        EXPECT_EQ(glyph->m_face, primary);
        EXPECT_EQ(KeyCount(), before + 1);
        const TextureAtlasRecHashType supplierKey =
            FontCacheObjectTTF::MakeHash(c.codePoint, 18.0f, c.supplier->GetFaceId(), Effect(), 1.0f);
        // The key holds the supplier's id and its scale of 1, not the primary's scale of 2, so a
        // glyph drawn by a fallback is stored as that fallback's own.
        EXPECT_EQ(Atlas().FindItem(supplierKey), glyph->m_atlasRec) << "packed under the fallback's key";
        // The cell was rendered at the fallback's scale, but lengths use the primary's reciprocal
        // scale: a cell 18 pixels wide gives a quad 9 units wide.
        EXPECT_EQ(glyph->m_quadWidth, 0.5f * float(glyph->m_atlasRec->m_width));
        // Found again without rendering.
        std::unique_ptr<GlyphTTF> again(primary->FetchGlyph(c.codePoint, 18.0f, Effect()));
        EXPECT_EQ(again->m_atlasRec, glyph->m_atlasRec);
        EXPECT_EQ(KeyCount(), before + 1);
        // Metrics-only glyphs come from the fallback as well and are never packed.
        std::unique_ptr<GlyphTTF> metrics(primary->FetchGlyphMetrics(c.codePoint, 18.0f));
        ASSERT_NE(metrics, nullptr);
        EXPECT_EQ(metrics->m_atlasRec, nullptr);
        EXPECT_EQ(metrics->m_face, primary);
        // The sum is the whole advance; a single term may be zero or negative, so the terms are
        // not checked one by one.
        EXPECT_GT(metrics->m_boxWidth + metrics->m_leftBearing + metrics->m_rightBearing, 0.0f);
        EXPECT_EQ(KeyCount(), before + 1);
    }

    // A code point nobody has: the primary's own missing-glyph shape.
    std::unique_ptr<GlyphTTF> missing(primary->FetchGlyph(0x10FFF0, 18.0f, Effect()));
    ASSERT_NE(missing, nullptr);
    // Here the key carries the primary's id and its scale of 2, which shows that the shape came
    // from the primary and not from the last fallback asked.
    EXPECT_EQ(
        Atlas().FindItem(FontCacheObjectTTF::MakeHash(0x10FFF0, 18.0f, primary->GetFaceId(), Effect(), 2.0f)),
        missing->m_atlasRec);
    // The CJK face is still loaded at this point, but it works from the bytes it read into memory
    // and no longer needs the mount.
    FileManager::GetInstance()->RemoveSystem(opentype);
}

TEST_F(GlyphCacheTest, UnloadedFaceServesOnlyThroughFallbacks)
{
    FontCacheObjectTTF* absent = m_fonts->LoadFontCacheObject("dejavu/NoSuchFace.ttf");
    // A missing file gives an unloaded face, not null, so callers test IsLoaded and may still
    // attach fallbacks to it.
    ASSERT_NE(absent, nullptr);
    EXPECT_FALSE(absent->IsLoaded());
    EXPECT_FALSE(absent->HasGlyph('A'));
    EXPECT_EQ(absent->FetchGlyph('A', 12.0f, Effect()), nullptr);
    EXPECT_EQ(absent->FetchGlyphMetrics('A', 12.0f), nullptr);
    // Letter case and the kind of slash do not matter, and a failed load is remembered: the second
    // request returns the same object.
    EXPECT_EQ(m_fonts->LoadFontCacheObject("DEJAVU\\NoSuchFace.ttf"), absent)
        << "same face by normalised name";

    absent->AddFallbackFont(Load(c_sans));
    std::unique_ptr<GlyphTTF> glyph(absent->FetchGlyph('A', 12.0f, Effect()));
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->m_face, absent);
    std::unique_ptr<GlyphTTF> metrics(absent->FetchGlyphMetrics('A', 12.0f));
    ASSERT_NE(metrics, nullptr);
    // The fallback has a missing-glyph shape of its own, but only the requested face's shape is
    // ever used, and this face has none.
    EXPECT_EQ(absent->FetchGlyph(0x10FFF0, 12.0f, Effect()), nullptr) << "nobody has it, and no own shape";
}

TEST_F(GlyphCacheTest, FaceNamesStayInsideTheirMount)
{
    // Each of these reaches a real font file if taken as a plain path.
    for (const char* name :
         {"../truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
          "dejavu/../../truetype/dejavu/DejaVuSans.ttf"})
    {
        // The existence check and the loader have to agree; climbing with dots, an absolute path
        // and climbing from a subdirectory are refused by both.
        EXPECT_FALSE(m_fonts->GetFontExists(name)) << name;
        EXPECT_FALSE(m_fonts->LoadFontCacheObject(name)->IsLoaded()) << name;
    }
    EXPECT_TRUE(m_fonts->GetFontExists(c_sans));
    // A single dot stays within the directory, so it is accepted; the rule is about leaving the
    // mount, not about dots as such.
    EXPECT_TRUE(m_fonts->GetFontExists("dejavu/./DejaVuSans.ttf"));
}

TEST_F(GlyphCacheTest, KerningFollowsThePrimaryFaceAndSize)
{
    FontCacheObjectTTF* face = Load(c_sans);
    std::unique_ptr<GlyphTTF> a(face->FetchGlyph('A', 40.0f, Effect()));
    std::unique_ptr<GlyphTTF> v(face->FetchGlyph('V', 40.0f, Effect()));
    std::unique_ptr<GlyphTTF> vSmall(face->FetchGlyph('V', 20.0f, Effect()));
    ASSERT_TRUE(a && v && vSmall);
    // The expected value is asked of the face and not written in, so the check does not depend on
    // the kerning data of the installed font.
    EXPECT_EQ(a->GetKerning(v.get()), face->GetKerningForPair('A', 'V', 40.0f));
    EXPECT_EQ(a->GetKerning(nullptr), 0.0f);
    // The pair is the same but 40 is paired with 20, and an offset measured at one size would not
    // fit the other.
    EXPECT_EQ(a->GetKerning(vSmall.get()), 0.0f) << "another point size";
    FontCacheObjectTTF* serif = Load(c_serif);
    std::unique_ptr<GlyphTTF> serifV(serif->FetchGlyph('V', 40.0f, Effect()));
    EXPECT_EQ(a->GetKerning(serifV.get()), 0.0f) << "another face";
}

TEST_F(GlyphCacheTest, GlyphLargerThanAPageIsRefused)
{
    // Shrinks the pages to 64 pixels before fetching, so that a W at 200 points cannot fit on one.
    m_fonts->Refresh(64, -1.0f);
    FontCacheObjectTTF* face = Load(c_sans);
    EXPECT_EQ(face->FetchGlyph('W', 200.0f, Effect()), nullptr);
    // The refused glyph must not leave a key behind, or the next request would find a record
    // without pixels.
    EXPECT_EQ(KeyCount(), 0u);
    // A refusal concerns that glyph alone; the atlas goes on taking smaller ones.
    std::unique_ptr<GlyphTTF> small(face->FetchGlyph('W', 12.0f, Effect()));
    EXPECT_NE(small, nullptr);
}

TEST_F(GlyphCacheTest, RefreshReplacesTheAtlasAndResizesPages)
{
    FontCacheObjectTTF* face = Load(c_sans);
    int refreshes = 0;
    // The lambda is kept in a named variable because the delegate is built from the object
    // together with its operator(), whose type is spelled through decltype.
    auto counter = [&refreshes]() { ++refreshes; };
    m_fonts->GetRefreshEvent().Add(
        FontInterface::RefreshEvent::DelegateType(counter, &decltype(counter)::operator()));

    // Only the atlas entry is wanted, so the glyph is deleted at once; the key stays, since the
    // glyph does not own its record.
    delete face->FetchGlyph('A', 12.0f, Effect());
    ASSERT_EQ(KeyCount(), 1u);
    m_fonts->Refresh(4096, -1.0f);
    // A request for 4096 ends at 2048 in both directions.
    EXPECT_EQ(Atlas().GetPageWidth(), 2048u);
    EXPECT_EQ(Atlas().GetPageHeight(), 2048u);
    EXPECT_EQ(KeyCount(), 0u);
    EXPECT_EQ(refreshes, 1);
    // The highest unsigned value leaves the pages at 2048 as well, yet it still counts as a
    // refresh.
    m_fonts->Refresh(0xFFFFFFFFu, -1.0f);
    EXPECT_EQ(Atlas().GetPageWidth(), 2048u);
    EXPECT_EQ(refreshes, 2);

    // A new scalar reaches every face (unless pinned) and is kept.
    FontCacheObjectTTF* pinned = Load(c_serif);
    pinned->SetFontScale(3.0f, true);
    m_fonts->SetGlobalScalar(1.5f);
    EXPECT_EQ(face->GetFontScale(), 1.5f);
    EXPECT_EQ(pinned->GetFontScale(), 3.0f);
    EXPECT_EQ(m_fonts->GetGlobalScalar(), 1.5f);
    // Only the scalar change raised the count from 2 to 3; scaling the pinned face by itself
    // refreshed nothing.
    EXPECT_EQ(refreshes, 3);
    m_fonts->SetGlobalScalar(1.5f);
    EXPECT_EQ(refreshes, 3) << "no change, no refresh";
    // This face is first loaded after the change, so its scale can only come from the stored
    // scalar.
    EXPECT_EQ(m_fonts->LoadFontCacheObject(c_thai)->GetFontScale(), 1.5f) << "new faces take the scalar";

    // Scaled glyphs render bigger but measure the same in layout units.
    // (A refresh frees the atlas records, so the scaled cell is read before the next one.)
    std::unique_ptr<GlyphTTF> scaled(face->FetchGlyph('M', 20.0f, Effect()));
    const unsigned scaledWidth = scaled->m_atlasRec->m_width;
    m_fonts->SetGlobalScalar(1.0f);
    std::unique_ptr<GlyphTTF> unscaled(face->FetchGlyph('M', 20.0f, Effect()));
    EXPECT_GT(scaledWidth, unscaled->m_atlasRec->m_width);
    // The quad width is stored in the glyph itself and stays readable after the refresh. Cells are
    // whole pixels, so the two widths agree only roughly: 27 pixels at scale 1.5 measure 18 units.
    EXPECT_NEAR(scaled->m_quadWidth, unscaled->m_quadWidth, 1.5f);
}

TEST_F(GlyphCacheTest, LanguageChangeEmptiesTheAtlas)
{
    DeviceProperties::Init();
    const char* previous = DeviceProperties::m_instance->GetProperty(DeviceProperties::LANGUAGE);
    // Copied before the property is changed, so the old value outlives the change. Null is turned
    // into an empty string because std::string must not be built from a null pointer.
    const std::string saved = previous != nullptr ? previous : "";
    FontCacheObjectTTF* face = Load(c_sans);
    delete face->FetchGlyph('A', 12.0f, Effect());
    ASSERT_EQ(KeyCount(), 1u);
    // Picks a language that differs from the saved one, so that the call really is a change:
    // \"fr\" becomes \"de\", and other values become \"fr\".
    DeviceProperties::m_instance->SetProperty(DeviceProperties::LANGUAGE, saved == "fr" ? "de" : "fr");
    EXPECT_EQ(KeyCount(), 0u);
    // The property belongs to the whole process, so it is put back for the tests that follow.
    DeviceProperties::m_instance->SetProperty(DeviceProperties::LANGUAGE, saved);

    // After a shutdown the interface still follows the language once started again.
    m_fonts->Shutdown();
    EXPECT_EQ(m_fonts->GetAtlas(), nullptr);
    ASSERT_TRUE(m_fonts->Initialize(1.0f, 1.0f, TextureAtlasTextureMode_AL88));
    // The face is loaded again after the restart; the pointer from before the shutdown is not used
    // any more.
    face = Load(c_sans);
    delete face->FetchGlyph('A', 12.0f, Effect());
    ASSERT_EQ(KeyCount(), 1u);
    DeviceProperties::m_instance->SetProperty(DeviceProperties::LANGUAGE, saved == "fr" ? "de" : "fr");
    EXPECT_EQ(KeyCount(), 0u);
    DeviceProperties::m_instance->SetProperty(DeviceProperties::LANGUAGE, saved);
}

// Runs outside the fixture: the interface is never initialised, and each request has to come back
// empty instead of crashing.
TEST(GlyphCacheWithoutFreeType, NothingIsServed)
{
    FontInterface fonts;
    EXPECT_FALSE(fonts.CheckFreeType());
    FontCacheObjectTTF* face = fonts.LoadFontCacheObject("dejavu/DejaVuSans.ttf");
    EXPECT_FALSE(face->IsLoaded());
    EXPECT_EQ(face->FetchGlyph('A', 12.0f, Effect()), nullptr);
    EXPECT_EQ(face->FetchGlyphMetrics('A', 12.0f), nullptr);
    // Kerning has no failure value; without a loaded face it is 0, so layout can add it
    // unconditionally.
    EXPECT_EQ(face->GetKerningForPair('A', 'V', 12.0f), 0.0f);
}

// The key, rebuilt independently as one 96-bit number, field after field from bit 0.
struct KeyBits
{
    unsigned __int128 value = 0;
    unsigned at = 0;
    void Put(uint64_t field, unsigned bits)
    {
        // Cuts the field to its width so that it cannot spill into the next one. A full 64-bit
        // field skips the mask, since shifting a 64-bit value by 64 is undefined.
        if (bits < 64)
            field &= (uint64_t(1) << bits) - 1;
        // Guards the shift in the same way, as moving a 128-bit value by 128 or more is undefined.
        if (at < 128)
            value |= static_cast<unsigned __int128>(field) << at;
        at += bits;
    }
    bool Matches(const TextureAtlasRecHashType& key) const
    {
        // Byte i holds bits 8i to 8i + 7, lowest byte first. All twelve bytes are compared, so
        // unused bits at the top have to be zero.
        for (unsigned i = 0; i < 12; ++i)
            if (key.m_bytes[i] != uint8_t(value >> (8 * i)))
                return false;
        return true;
    }
};

TEST(GlyphKey, FieldsArePackedInOrderFromTheLowestBit)
{
    {
        // Code point at bit 0, face id at 21, size at 29, effect type at 45. With no effect the
        // scale follows directly at 48 and ends at bit 64.
        KeyBits bits;
        bits.Put(0x10FFFF, 21);
        bits.Put(7, 8);
        // Sizes and scales are stored in 64ths: 12.5 becomes 800 and the scale 1.5 becomes 96, so
        // sizes that differ by less than a 64th can share a key.
        bits.Put(unsigned(12.5f * 64), 16);
        bits.Put(0, 3);
        bits.Put(unsigned(1.5f * 64), 16);
        EXPECT_TRUE(bits.Matches(FontCacheObjectTTF::MakeHash(0x10FFFF, 12.5f, 7, Effect(), 1.5f)));
    }
    {
        // Types 1 to 3 carry size x scale in 32 bits; the scale's 16 bits then end exactly at bit 96.
        KeyBits bits;
        bits.Put('g', 21);
        bits.Put(2, 8);
        bits.Put(20 * 64, 16);
        bits.Put(3, 3);
        bits.Put(7, 32); // 3.5 x 2, truncated
        bits.Put(128, 16);
        EXPECT_TRUE(bits.Matches(FontCacheObjectTTF::MakeHash('g', 20.0f, 2, Effect::InnerGlow(3.5f), 2.0f)));
    }
    {
        // Bevel: size clamped to 63, depth, azimuth and zenith quantised.
        KeyBits bits;
        bits.Put('x', 21);
        bits.Put(1, 8);
        bits.Put(10 * 64, 16);
        bits.Put(4, 3);
        // The size 100 is clamped to 63, the most that six bits hold; without the clamp the mask
        // would turn it into 36.
        bits.Put(63, 6);
        // Depth 2.5 out of 10 is 0.25, and 0.25 * 63 + 0.5 = 16.25 is stored as 16.
        bits.Put(unsigned(0.25f * 63 + 0.5f), 6);
        // Half a turn is 0.5, and 0.5 * 15 + 0.5 = 8. The zenith of 2.0 on the next line takes 3,
        // the highest value of its two bits.
        bits.Put(unsigned(0.5f * 15 + 0.5f), 4);
        bits.Put(3, 2);
        bits.Put(64, 16);
        EXPECT_TRUE(bits.Matches(
            FontCacheObjectTTF::MakeHash('x', 10.0f, 1, Effect::Bevel(100.0f, 2.5f, 3.14159f, 2.0f), 1.0f)));
    }
    // Negative angles come into range; faces tell keys apart.
    EXPECT_NEAR(Effect::Bevel(1, 1, -1.0f, 7.0f).GetBevel().m_azimuth, 6.28318f - 1.0f, 1e-5f);
    // 7.0 lies above the range, so one turn is taken off, leaving about 0.717.
    EXPECT_NEAR(Effect::Bevel(1, 1, -1.0f, 7.0f).GetBevel().m_zenith, 7.0f - 6.28318f, 1e-5f);
    EXPECT_FALSE(FontCacheObjectTTF::MakeHash('a', 10, 1, Effect(), 1) ==
                 FontCacheObjectTTF::MakeHash('a', 10, 2, Effect(), 1));
}

// Line breaking over UTF-8 text: a '|' in the expectation marks every position where a break is
// allowed.
std::string Breaks(const char* text)
{
    Utf8StringIterator start;
    start.Init(Utf8StringProxy(text));
    Utf8StringIterator pos = start;
    std::string out;
    while (pos.GetCurrent() != 0)
    {
        // Asked before the character is copied, so a bar stands in front of the character that
        // would begin the new line. The start is passed along unchanged as the text's beginning.
        if (WordWrap::CanBreakLineAt(pos, start))
            out += '|';
        // Remembers where the character begins, so that after the advance its bytes are copied
        // whole: three for an ideograph, one for an ASCII letter.
        const char* from = pos.GetCurrentPosition();
        pos.Advance(1);
        out.append(from, pos.GetCurrentPosition());
    }
    return out;
}

TEST(WordWrap, BreakTable)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    // Some literals are split before a plain b because a hex escape takes in as many hex digits as
    // follow, and b is one. In the first case the break comes before the space, which moves to the
    // new line.
    const Case cases[] = {
        {"ab cd", "ab| cd"},
        {"well-known", "well-|known"}, // after the hyphen, not before
        {"a -b", "a| -|b"},
        {"\xE6\xBC\xA2\xE5\xAD\x97", "\xE6\xBC\xA2|\xE5\xAD\x97"}, // two ideographs
        {"a\xE6\xBC\xA2"
         "b",
         "a|\xE6\xBC\xA2|b"},
        // No line starts with U+3002 nor ends with U+300C.
        {"\xE6\xBC\xA2\xE3\x80\x82\xE5\xAD\x97", "\xE6\xBC\xA2\xE3\x80\x82|\xE5\xAD\x97"},
        {"\xE6\xBC\xA2\xE3\x80\x8C\xE5\xAD\x97", "\xE6\xBC\xA2|\xE3\x80\x8C\xE5\xAD\x97"},
        {"say \"hi\" now", "say| \"hi\"| now"}, // quotes stay with their words
        {"\"hi\"", "\"hi\""},
        {"x !", "x !"}, // a space before a no-start mark
        {"a\tb", "a|\tb"},
        {"a\xE3\x80\x80"
         "b",
         "a|\xE3\x80\x80|b"}, // ideographic space
    };
    for (const Case& c : cases)
        EXPECT_EQ(Breaks(c.text), c.expected) << c.text;
}

TEST(WordWrap, OptionBits)
{
    // The options are a global shared with the rest of the process. Only EXPECT is used below, so
    // a failed check still reaches the line that restores them.
    const uint32_t saved = WordWrap::g_uOption;
    // Without kinsoku a line may start with U+3002.
    WordWrap::g_uOption = 0;
    EXPECT_EQ(Breaks("\xE6\xBC\xA2\xE3\x80\x82"), "\xE6\xBC\xA2|\xE3\x80\x82");
    // Hangul breaks like CJK unless bit 4 says otherwise.
    WordWrap::g_uOption = WordWrap::c_optionKinsoku;
    EXPECT_EQ(Breaks("\xEA\xB0\x80\xEA\xB0\x81"), "\xEA\xB0\x80|\xEA\xB0\x81");
    // Both bits are set, so the only difference from the previous check is how Hangul is classed:
    // the syllable pair now holds together like the letters of a word.
    WordWrap::g_uOption = WordWrap::c_optionKinsoku | WordWrap::c_optionHangulIsNotCJK;
    EXPECT_EQ(Breaks("\xEA\xB0\x80\xEA\xB0\x81"), "\xEA\xB0\x80\xEA\xB0\x81");
    WordWrap::g_uOption = saved;
}
} // namespace
