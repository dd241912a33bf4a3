// Baked strings, fancy strings and string boxes over real DejaVu faces: colour tags, layout,
// colour effects, clipping, line fitting, layer building and the box's shrinking and placement.
// Nothing here draws on a GL context; the pixels are checked by baked_string_draw_test.

#include "engine/resources/baked_string.h"
#include "engine/resources/baked_string_box.h"
#include "engine/resources/fancy_baked_string.h"
#include "engine/resources/font_interface.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/render/ui_convex_hull.h"
#include "engine/render/vertex_batch_layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Plinth;

namespace
{
// Identifies the mount under which SetUp registers the font directory with FileManager.
// LoadFontCacheObject then finds its path relative to that directory.
constexpr unsigned c_fontMount = 0x7F02u;
using Effect = FontCacheObjectTTF::EffectSettings;
using Colourisation = BakedStringTTF::TextColourisation;
using Definition = BakedStringTTF::BakedStringTTFDefinition;

// Left unbound and passed wherever a constructor takes a glyph quad delegate, so these tests see
// the layout with no callback altering the quads.
const Delegate1<void, GlyphQuad&> c_noTransform;

// Takes the alpha from the top byte of the packed value: 0x80FFFFFF shifted right by 24 leaves
// 0x80, which is 128.
uint8_t A(Colour c)
{
    return uint8_t(c.PlatformColour() >> 24);
}

// Mounts the system font directory and loads one real face for each test. The mount has to exist
// before the font interface loads the face, and teardown undoes the two in reverse order.
class BakedStringTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the first assertion, because gtest still runs TearDown after a fatal failure
        // in SetUp and TearDown hands this pointer to RemoveSystem.
        m_files = new FileSystem_Direct();
        m_files->Initialise("/usr/share/fonts/truetype/", true);
        FileManager::GetInstance()->AddSystem(m_files, c_fontMount, 5);
        m_fonts = std::make_unique<FontInterface>();
        ASSERT_TRUE(m_fonts->Initialize(1.0f, 1.0f, TextureAtlasTextureMode_AL88));
        m_face = m_fonts->LoadFontCacheObject("dejavu/DejaVuSans.ttf");
        // A fatal failure here makes gtest skip the test body, so a machine without this font
        // reports one clear failure instead of running layout checks on an unloaded face.
        ASSERT_TRUE(m_face->IsLoaded());
    }
    void TearDown() override
    {
        // The fonts go first, while the file system they were loaded through is still mounted.
        // After this m_face must not be used.
        m_fonts.reset();
        FileManager::GetInstance()->RemoveSystem(m_files);
    }

    // Bakes with the character offset 0, so a colourisation passed in must have been parsed from
    // this same text with its tags already stripped. It is passed by pointer, and callers declare
    // it before the string so that it outlives it.
    std::unique_ptr<BakedStringTTF> Bake(const char* text, float size = 20.0f, Colour colour = Colour::White,
                                         Colourisation* colourisation = nullptr, Effect effect = Effect())
    {
        Definition definition;
        definition.m_pointSize = size;
        definition.m_colour = colour;
        definition.m_effect = effect;
        definition.m_colourisation = colourisation;
        return std::make_unique<BakedStringTTF>(m_face, text, definition, 0, c_noTransform);
    }

    // The width the fitter measures for a text that it does not have to break.
    float Measure(const char* text, float size)
    {
        // The fitter rewrites its line argument, so it works on a copy. A maximum width of -1 sets
        // no limit, but a newline would still end the line, so the text must not contain one if
        // all of it is to be measured.
        std::string line = text;
        std::string rest;
        float width = 0.0f;
        bool broke = false;
        int consumed = 0;
        BakedStringTTF::FitStringToWidth(m_face, line, rest, size, 0, -1.0f, width, broke, consumed);
        return width;
    }

    // Joins the vertices of all surfaces in surface order. With drawn false it reads the full
    // mesh, which clipping leaves alone; with drawn true it reads what would be drawn after
    // clipping. The result is a copy, so a test can hold it across a later change or release of
    // the string.
    static std::vector<QUADCUSTOMVERTEX> AllVertices(const BakedStringTTF& string, bool drawn)
    {
        std::vector<QUADCUSTOMVERTEX> all;
        for (const BakedStringTTF_Surface* surface : string.GetSurfaces())
        {
            const std::vector<QUADCUSTOMVERTEX>& v = drawn ? surface->GetDrawVertices() : surface->m_mesh;
            all.insert(all.end(), v.begin(), v.end());
        }
        return all;
    }

    FileSystem_Direct* m_files = nullptr;
    std::unique_ptr<FontInterface> m_fonts;
    // Comes from m_fonts and is never deleted here; it is usable only between SetUp and the reset
    // in TearDown.
    FontCacheObjectTTF* m_face = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Colour tags

TEST(TextColourisationTest, TagsAreStrippedAndColourTheCharactersTheyEnclose)
{
    // One row holds a tagged text, the text left after parsing, and the colour expected at each
    // remaining code point.
    struct Case
    {
        const char* input;
        const char* output;
        // One letter per output code point: r red, g gold, - no colour.
        const char* colours;
    };
    const Case cases[] = {
        {"<255,0,0>word</> rest", "word rest", "rrrr-----"},
        {"a>b", "a>b", "---"},                                      // a closing bracket outside a tag is text
        {"<nosuch>ab</>c", "abc", "---"},                           // a name the table lacks colours nothing
        {"<>ab", "ab", "--"},                                       // an empty tag changes nothing
        {"ab<cd", "ab", "--"},                                      // an unclosed tag swallows the rest
        {"<gold>\xC3\xA9\xC3\xBC</>x", "\xC3\xA9\xC3\xBCx", "gg-"}, // indices count code points
        {"<255,0,0,7>a<gold>b</>c", "abc", "rg-"}, // a fourth part is ignored; tags switch colours
        {"", "", ""},
    };
    for (const Case& c : cases)
    {
        Colourisation colourisation;
        colourisation.AddColourToTable("gold", Colour(0xFFFFD700u));
        // Parsing edits the buffer in place, so each case gets a writable copy that includes the
        // terminator.
        std::vector<char> text(c.input, c.input + std::strlen(c.input) + 1);
        // The return value is the length of the text that was read, not of the text that is left:
        // "ab<cd" gives 5 although only "ab" remains.
        EXPECT_EQ(colourisation.ParseAndUpdateText(text.data()), int(std::strlen(c.input))) << c.input;
        EXPECT_STREQ(text.data(), c.output) << c.input;
        // Walks the expected letters, not the bytes of the output. In the gold case four bytes of
        // output make two code points, so the plain x that follows has index 2.
        for (int i = 0; c.colours[i] != '\0'; ++i)
        {
            Colour colour;
            const bool has = colourisation.GetColourOverrideForCharacter(i, colour);
            if (c.colours[i] == '-')
            {
                EXPECT_FALSE(has) << c.input << " index " << i;
                continue;
            }
            ASSERT_TRUE(has) << c.input << " index " << i;
            // A colour written as three numbers comes out opaque: 255,0,0 gives 0xFFFF0000. The
            // named colour is returned just as it was put in the table.
            EXPECT_EQ(colour.PlatformColour(), c.colours[i] == 'r' ? 0xFFFF0000u : 0xFFFFD700u) << c.input;
        }
    }
}

// Names match with their case, so "colourise" is not "Colourise". A name that does not match, or a
// null pointer, gives Off.
TEST(TextColourisationTest, ModeNames)
{
    EXPECT_EQ(Colourisation::StringToEnum("Colourise"), Colourisation::ColourisationMode_Colourise);
    EXPECT_EQ(Colourisation::StringToEnum("StripTagsOnly"), Colourisation::ColourisationMode_StripTagsOnly);
    EXPECT_EQ(Colourisation::StringToEnum("colourise"), Colourisation::ColourisationMode_Off);
    EXPECT_EQ(Colourisation::StringToEnum(nullptr), Colourisation::ColourisationMode_Off);
}

TEST_F(BakedStringTest, TaggedGlyphsKeepTheirColourWithTheStringsAlpha)
{
    Colourisation colourisation;
    std::vector<char> text;
    const char* source = "ab<255,0,0>cd</>e";
    // The terminator is copied too, since both the parser and Bake take the buffer as a C string.
    text.assign(source, source + std::strlen(source) + 1);
    colourisation.ParseAndUpdateText(text.data());
    // The string is white at alpha 0x80 while the tag's red is opaque, so the vertices show which
    // of the two alphas wins.
    auto string = Bake(text.data(), 20.0f, Colour(0x80FFFFFFu), &colourisation);
    ASSERT_EQ(string->GetGlyphs().size(), 5u);
    for (const BakedStringTTF_Surface* surface : string->GetSurfaces())
    {
        const std::vector<QUADCUSTOMVERTEX>& mesh = surface->m_mesh;
        // Five glyphs of two triangles each, with three vertices per triangle and none shared: 5 x
        // 6 = 30.
        ASSERT_EQ(mesh.size(), 30u);
        for (size_t i = 0; i < mesh.size(); ++i)
        {
            // Dividing by six gives the glyph index, so vertices 12 to 23 belong to c and d, the
            // two letters inside the tag.
            const bool tagged = i / 6 == 2 || i / 6 == 3;
            // The normal's z carries the mark of a tagged vertex, -1 against 1 for the rest.
            EXPECT_EQ(mesh[i].nz, tagged ? -1.0f : 1.0f) << i;
            // Green tells the two colours apart: red has none of it and white has all of it.
            EXPECT_EQ(mesh[i].g, tagged ? 0.0f : 255.0f) << i;
            // The tagged letters take only their colour from the tag; the alpha stays the string's
            // 0x80, which is 128.
            EXPECT_EQ(mesh[i].a, 128.0f) << i;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Layout and colour effects

TEST_F(BakedStringTest, LayoutRunsLeftToRightAndBoundsCountTrailingSpaces)
{
    auto plain = Bake("Hi");
    auto spaced = Bake("Hi   ");
    ASSERT_EQ(plain->GetGlyphs().size(), 2u);
    EXPECT_LT(plain->GetGlyphs()[0]->m_x, plain->GetGlyphs()[1]->m_x);
    // Spaces leave no ink, so the extra width can only come from their advances. The margin of 10
    // for three spaces keeps rounding from passing the check.
    EXPECT_GT(spaced->GetAdvanceWidth(), plain->GetAdvanceWidth() + 10.0f);
    // The bounds are whole numbers and the advance is not, so half a unit of rounding is allowed.
    EXPECT_GE(float(spaced->GetBounds().right),
              float(spaced->GetBounds().left) + spaced->GetAdvanceWidth() - 0.5f);
    EXPECT_EQ(spaced->GetBounds().top, plain->GetBounds().top);
    // Heights grow upwards from the baseline at 0: the top is positive, and the bottom of a word
    // without descenders is at or just under zero.
    EXPECT_GT(plain->GetBounds().top, 10);
    EXPECT_LE(plain->GetBounds().bottom, 0);
}

// With an offset of 7, a gets index 7, the missing character 8 and b 9. The literal is written in
// two parts because b is a hex digit and would otherwise be read as part of the escape before it.
TEST_F(BakedStringTest, CharacterIndicesCountEveryCodePointAfterTheOffset)
{
    Definition definition;
    definition.m_pointSize = 16.0f;
    // U+E000 is in no face: it yields no glyph but still counts.
    BakedStringTTF string(m_face,
                          "a\xEE\x80\x80"
                          "b",
                          definition, 7, c_noTransform);
    std::vector<int> indices;
    // A glyph standing in for the missing character is passed over if there is one, so the check
    // rests on the two real letters alone.
    for (const GlyphTTF* glyph : string.GetGlyphs())
        if (glyph->m_codePoint != 0xE000)
            indices.push_back(glyph->m_characterIndex);
    EXPECT_EQ(indices.front(), 7);
    EXPECT_EQ(indices.back(), 9);
}

TEST_F(BakedStringTest, TopBottomGradientAndSplitLineAtTheFractionOfTheHeight)
{
    // Descenders put the bottom below the baseline, where (top + bottom) x p and
    // bottom + p x (top - bottom) differ.
    auto string = Bake("gypq", 40.0f);
    const PlinthRectangleT<int> bounds = string->GetBounds();
    // The test needs a real descent to tell the two formulas apart. With top 30, bottom -8 and p
    // 0.25, the first gives 22 x 0.25 = 5.5 and the right one -8 + 0.25 x 38 = 1.5.
    ASSERT_LT(bounds.bottom, -4);
    string->ApplyGradient_TopBottom(Colour::White, Colour(0xFF000000u));
    for (const QUADCUSTOMVERTEX& v : AllVertices(*string, false))
    {
        // Only the outermost rows must have the pure end colours; a small tolerance absorbs float
        // error in the vertex positions.
        if (v.y >= float(bounds.top) - 0.01f)
        {
            EXPECT_EQ(v.r, 255.0f);
        }
        if (v.y <= float(bounds.bottom) + 0.01f)
        {
            EXPECT_EQ(v.r, 0.0f);
        }
        // Both ends are grey, so any blend of them has equal red and green, whatever the height.
        EXPECT_EQ(v.r, v.g);
    }

    // The split is applied over the gradient already there. It has to cut the glyph triangles at
    // the line, since the colour can only sit on vertices.
    string->ApplyGradientSplit(Colour(0xFFFF0000u), 0.25f);
    const float line = float(bounds.bottom) + 0.25f * float(bounds.top - bounds.bottom);
    size_t onLine = 0;
    for (const QUADCUSTOMVERTEX& v : AllVertices(*string, false))
    {
        const bool red = v.r == 255.0f && v.g == 0.0f;
        if (std::fabs(v.y - line) < 0.01f)
        {
            ++onLine;
            EXPECT_TRUE(red) << v.y;
        }
        else
        {
            EXPECT_FALSE(red) << "only vertices on y = " << line << " take the split colour, not " << v.y;
        }
    }
    // Without a vertex on the line the loop would pass without having checked the red at all.
    EXPECT_GT(onLine, 0u);
    // The top and bottom of the gradient and the split make three stops, so the split adds to the
    // gradient and does not replace it.
    ASSERT_EQ(string->GetColourStops().m_points.size(), 3u);
}

TEST_F(BakedStringTest, ARefreshReleasesAndTheRebuildRepeatsEffectsButNotClipping)
{
    auto string = Bake("Abc", 30.0f);
    string->ApplyGradient_TopBottom(Colour(0xFF00FF00u), Colour(0xFF0000FFu));
    string->ApplyAlpha(100);
    // A plane keeps the points where x, y and z times its first three parts, plus the fourth, is
    // not negative. Here -x + 10 >= 0, which is x <= 10.
    const _Vector4<float> keepLeft(-1.0f, 0.0f, 0.0f, 10.0f); // x <= 10
    string->ClipAgainstPlanes(&keepLeft, 1);
    // Taken from the full mesh and copied before the refresh, because the refresh releases the
    // surfaces.
    const std::vector<QUADCUSTOMVERTEX> before = AllVertices(*string, false);

    m_fonts->Refresh(0xFFFFFFFFu, -1.0f);
    EXPECT_FALSE(string->AreSurfacesBuilt());
    EXPECT_TRUE(string->GetGlyphs().empty());

    // The refresh only empties the string; the rebuild lays it out again and reapplies the
    // recorded gradient and alpha.
    string->FullInternalRebuild();
    const std::vector<QUADCUSTOMVERTEX> after = AllVertices(*string, false);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i)
    {
        EXPECT_EQ(after[i].g, before[i].g) << i;
        EXPECT_EQ(after[i].b, before[i].b) << i;
        EXPECT_EQ(after[i].a, 100.0f) << i;
    }
    // An index of -1 means the surface has no clipped copy. Code that needs clipping has to clip
    // again after a rebuild.
    for (const BakedStringTTF_Surface* surface : string->GetSurfaces())
        EXPECT_EQ(surface->m_clipIndex, -1);
}

TEST_F(BakedStringTest, CircleLayoutCentresTheTextOnTopOfTheCircle)
{
    auto string = Bake("ABCDE", 20.0f);
    string->ApplyFormatting_Circle(100.0f);
    ASSERT_TRUE(string->IsCircular());
    const std::vector<GlyphTTF*>& glyphs = string->GetGlyphs();
    ASSERT_EQ(glyphs.size(), 5u);
    for (const GlyphTTF* g : glyphs)
    {
        // The circle's centre is the origin, so this is the glyph's distance from it. Each glyph
        // stands on the circle moved out by its own box bottom, so a letter with a bottom of -2
        // sits at 98.
        const float r = std::sqrt(g->m_x * g->m_x + g->m_y * g->m_y);
        EXPECT_NEAR(r, 100.0f + g->m_boxBottom, 0.01f);
        EXPECT_GT(g->m_y, 0.0f);
    }
    // Clockwise from the left of the top to its right, the middle letter near the top.
    EXPECT_LT(glyphs[0]->m_x, glyphs[4]->m_x);
    // Letters left of the top have a positive rotation and those right of it a negative one. This
    // bounds the first letter's tilt by the mirrored tilt of the last plus 0.1, since letters of
    // unequal width do not balance exactly.
    EXPECT_LT(glyphs[0]->m_rotation, 0.1f + glyphs[4]->m_rotation * -1.0f);
    EXPECT_GT(glyphs[0]->m_rotation, 0.0f);
    EXPECT_LT(glyphs[4]->m_rotation, 0.0f);
    // The run is centred by its width and not by its letter count, so the middle letter is only
    // near the axis.
    EXPECT_NEAR(glyphs[2]->m_x, 0.0f, 10.0f);
}

// ---------------------------------------------------------------------------------------------
// Clipping

float TriangleArea(const QUADCUSTOMVERTEX& a, const QUADCUSTOMVERTEX& b, const QUADCUSTOMVERTEX& c)
{
    return 0.5f * ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
}

// Zeroes every field but the position, u and an opaque alpha, so u alone serves to check
// interpolation.
QUADCUSTOMVERTEX Point(float x, float y, float u)
{
    QUADCUSTOMVERTEX v = {};
    v.x = x;
    v.y = y;
    v.u = u;
    v.a = 255.0f;
    return v;
}

TEST(SplitTriTest, PiecesCoverTheTriangleAndInterpolateEveryField)
{
    // The u values make u equal to x / 10 over the whole triangle.
    const QUADCUSTOMVERTEX a = Point(0, 0, 0), b = Point(10, 0, 1), c = Point(0, 10, 0);
    const float whole = TriangleArea(a, b, c);
    struct Case
    {
        _Vector4<float> plane;
        bool insideOnly;
        float expectedArea;
        size_t expectedCreated;
    };
    // The corner beyond x = 5 has area 5 x 5 / 2 = 12.5, a quarter of 50, which leaves three
    // quarters inside. Created vertices are counted once per triangle that uses them: the two cut
    // points appear three times in the quad's two triangles and twice in the corner, 5 in all.
    const Case cases[] = {
        {_Vector4<float>(-1, 0, 0, 5), false, whole, 5},        // x <= 5: cut, both sides kept
        {_Vector4<float>(-1, 0, 0, 5), true, whole * 0.75f, 3}, // the inside: a quad of two triangles
        {_Vector4<float>(1, 0, 0, -5), true, whole * 0.25f, 2}, // x >= 5: the small corner
        {_Vector4<float>(1, 0, 0, 20), true, whole, 0},         // wholly inside
        {_Vector4<float>(1, 0, 0, -20), true, 0.0f, 0},         // wholly outside, dropped
        {_Vector4<float>(1, 0, 0, -20), false, whole, 0},       // wholly outside, kept
    };
    for (const Case& k : cases)
    {
        std::vector<QUADCUSTOMVERTEX> out;
        std::vector<int> created;
        Clipping::SplitTri(a, b, c, out, &created, k.plane, k.insideOnly);
        // The output is a plain triangle list with no shared vertices, so its length must be a
        // multiple of three.
        ASSERT_EQ(out.size() % 3, 0u);
        float area = 0.0f;
        for (size_t i = 0; i < out.size(); i += 3)
        {
            const float piece = TriangleArea(out[i], out[i + 1], out[i + 2]);
            EXPECT_GE(piece, 0.0f) << "winding is kept";
            area += piece;
        }
        EXPECT_NEAR(area, k.expectedArea, 0.001f);
        EXPECT_EQ(created.size(), k.expectedCreated);
        // The created list holds indices into the output, and each must name a vertex on the
        // cutting plane.
        for (int index : created)
        {
            EXPECT_NEAR(out[size_t(index)].x, 5.0f, 0.0001f);
            // Half way along both cut edges, whose ends have u 0 and 1.
            EXPECT_NEAR(out[size_t(index)].u, 0.5f, 0.0001f);
        }
    }
}

TEST_F(BakedStringTest, PlaneClippingCutsTheDrawnVerticesOnly)
{
    auto string = Bake("WWWW", 30.0f);
    const std::vector<QUADCUSTOMVERTEX> mesh = AllVertices(*string, false);
    // Half way across the bounds, so the cut surely leaves something on both sides.
    const float cut = float(string->GetBounds().left + string->GetBounds().right) * 0.5f;
    const _Vector4<float> planes[2] = {
        _Vector4<float>(-1.0f, 0.0f, 0.0f, cut),   // x <= cut
        _Vector4<float>(1.0f, 0.0f, 0.0f, 1000.0f) // cuts nothing
    };
    string->ClipAgainstPlanes(planes, 2);
    const std::vector<QUADCUSTOMVERTEX> drawn = AllVertices(*string, true);
    // An empty result would satisfy the loop below without showing that anything was kept.
    ASSERT_FALSE(drawn.empty());
    for (const QUADCUSTOMVERTEX& v : drawn)
        EXPECT_LE(v.x, cut + 0.001f);
    // The full mesh survives the clipping, which is what lets ResetClipping bring everything back
    // without a rebuild.
    EXPECT_EQ(AllVertices(*string, false).size(), mesh.size());

    // Fading a clipped string fades what it draws.
    string->ApplyAlpha(40);
    for (const QUADCUSTOMVERTEX& v : AllVertices(*string, true))
        EXPECT_EQ(v.a, 40.0f);

    string->ResetClipping();
    EXPECT_EQ(AllVertices(*string, true).size(), mesh.size());
}

TEST_F(BakedStringTest, HullClippingKeepsWhatLiesInsideTheHull)
{
    auto string = Bake("Hull", 30.0f);
    const PlinthRectangleT<int> b = string->GetBounds();
    // The hull is y-down: the string's rows above the baseline half way up map to -top..-top/2.
    Lattice::Clipping::UIConvexHull hull;
    // Negating y turns the string's y-up rows into the hull's y-down ones. With a top of 22 the
    // rectangle spans -22 to -11, and the vertices kept lie between 11 and 22.
    Lattice::Clipping::SetConvexHullFromRectangle(
        PlinthRectangleT<float>(float(b.left), -float(b.top), float(b.right), -float(b.top) * 0.5f), hull);
    string->ClipAgainstConvexHull(hull, _Vector2<float>());
    const std::vector<QUADCUSTOMVERTEX> drawn = AllVertices(*string, true);
    ASSERT_FALSE(drawn.empty());
    for (const QUADCUSTOMVERTEX& v : drawn)
    {
        EXPECT_GE(v.y, float(b.top) * 0.5f - 0.001f);
        EXPECT_LE(v.y, float(b.top) + 0.001f);
    }

    // A hull far away clips everything; one around everything clips nothing.
    Lattice::Clipping::UIConvexHull away;
    Lattice::Clipping::SetConvexHullFromRectangle(PlinthRectangleT<float>(500, 500, 600, 600), away);
    // Resetting first makes each result depend on its own hull alone and not on the one before.
    string->ResetClipping();
    string->ClipAgainstConvexHull(away, _Vector2<float>());
    EXPECT_TRUE(AllVertices(*string, true).empty());
    Lattice::Clipping::UIConvexHull all;
    Lattice::Clipping::SetConvexHullFromRectangle(PlinthRectangleT<float>(-500, -500, 500, 500), all);
    string->ResetClipping();
    string->ClipAgainstConvexHull(all, _Vector2<float>());
    EXPECT_EQ(AllVertices(*string, true).size(), AllVertices(*string, false).size());
}

// With no face there are no glyphs, so both the setup and the draw return false. That is why null
// can stand here for the layer to draw into.
TEST_F(BakedStringTest, ANullFaceGivesAStringThatDrawsNothing)
{
    Definition definition;
    BakedStringTTF string(nullptr, "text", definition, 0, c_noTransform);
    EXPECT_TRUE(string.GetGlyphs().empty());
    EXPECT_FALSE(string.SetupDrawInformation(ALIGN_LEFT, nullptr, nullptr));
    EXPECT_FALSE(string.Draw(_Vector3<float>(), _Vector2<float>(1, 1), 0.0f, ALIGN_LEFT, nullptr, nullptr, 0,
                             Colour::White, nullptr));
}

TEST_F(BakedStringTest, MalformedUtf8IsReadWithoutHangingOrOverrunning)
{
    // Covers bytes that can start no sequence, a three-byte and a two-byte sequence cut short, and
    // a bad byte inside a tag followed by a cut four-byte sequence. The first literal is split
    // because a and b are hex digits and would join the escape.
    const char* const texts[] = {("\xFF\xFE"
                                  "ab"),
                                 "a\xE2\x82", "\xC3", "<\xFF>x\xF0\x9F"};
    for (const char* text : texts)
    {
        Colourisation colourisation;
        // The copy is exactly as long as the text and its terminator, so a lead byte that
        // announces more bytes than follow must not carry the parser past the end.
        std::vector<char> copy(text, text + std::strlen(text) + 1);
        colourisation.ParseAndUpdateText(copy.data());
        // Stripping tags can only shorten the text, which is what makes editing it in place
        // possible.
        EXPECT_LE(std::strlen(copy.data()), std::strlen(text));
        auto string = Bake(text);
        // A code point takes at least one byte, so there can be no more glyphs than bytes, however
        // the bad ones are read.
        EXPECT_LE(string->GetGlyphs().size(), std::strlen(text));
        std::string line = text;
        std::string rest;
        float width = 0.0f;
        bool broke = false;
        int consumed = 0;
        BakedStringTTF::FitStringToWidth(m_face, line, rest, 20.0f, 0, 10.0f, width, broke, consumed);
        // None of these texts has a space or a newline for the fitter to drop, so the two parts
        // joined must match the start of the input byte for byte.
        EXPECT_EQ(line + rest, std::string(text).substr(0, line.size() + rest.size()));
    }
}

// ---------------------------------------------------------------------------------------------
// Line fitting

struct Fit
{
    std::string line;
    std::string rest;
    float width = 0.0f;
    bool broke = false;
    int consumed = 0;
};

TEST_F(BakedStringTest, LinesBreakAfterTheLastBreakThatFits)
{
    auto fit = [&](const char* text, float maxWidth)
    {
        Fit f;
        f.line = text;
        BakedStringTTF::FitStringToWidth(m_face, f.line, f.rest, 20.0f, 0, maxWidth, f.width, f.broke,
                                         f.consumed);
        return f;
    };
    const float word = Measure("abcd", 20.0f);
    const float all = Measure("abcd efgh", 20.0f);

    // Two four-letter words: the first line is the first word, the space is dropped.
    Fit f = fit("abcd efgh", all - 1.0f);
    EXPECT_EQ(f.line, "abcd");
    EXPECT_EQ(f.rest, "efgh");
    EXPECT_EQ(f.consumed, 5);
    EXPECT_FLOAT_EQ(f.width, word);
    EXPECT_FALSE(f.broke);

    // All of it fits.
    f = fit("abcd efgh", all);
    EXPECT_EQ(f.line, "abcd efgh");
    EXPECT_TRUE(f.rest.empty());
    EXPECT_FLOAT_EQ(f.width, all);
    EXPECT_EQ(f.consumed, 9);

    // A word wider than the line breaks inside and says so.
    f = fit("abcdefgh", word);
    EXPECT_EQ(f.line, "abcd");
    EXPECT_EQ(f.rest, "efgh");
    EXPECT_TRUE(f.broke);
    EXPECT_EQ(f.consumed, 4);

    // Not even the first glyph fits: the text stays whole.
    f = fit("Wide", 2.0f);
    EXPECT_EQ(f.line, "Wide");
    EXPECT_TRUE(f.rest.empty());

    // A hyphen allows a break after it.
    f = fit("well-known", Measure("well-know", 20.0f));
    EXPECT_EQ(f.line, "well-");
    EXPECT_EQ(f.rest, "known");
    EXPECT_FALSE(f.broke);

    // Newlines end a line at once; first on the line, one forms a line of its own.
    f = fit("ab\ncd", -1.0f);
    EXPECT_EQ(f.line, "ab");
    EXPECT_EQ(f.rest, "cd");
    EXPECT_EQ(f.consumed, 3);
    f = fit("\nab", -1.0f);
    EXPECT_EQ(f.line, "\n");
    EXPECT_EQ(f.rest, "ab");
    EXPECT_EQ(f.consumed, 1);
    EXPECT_EQ(f.width, 0.0f);
}

// The fitter hands out a lone newline as the text of a blank line, so baking one must give no
// quads.
TEST_F(BakedStringTest, ANewlineLineDrawsNothing)
{
    auto string = Bake("\n");
    for (const BakedStringTTF_Surface* surface : string->GetSurfaces())
        EXPECT_TRUE(surface->m_mesh.empty());
}

// ---------------------------------------------------------------------------------------------
// Fancy strings

TEST_F(BakedStringTest, FancyLayersFollowTheDefinition)
{
    FancyBakedStringDefinition definition;
    definition.m_pointSize = 20.0f;
    {
        // With only a point size set, the body is the single layer; every other layer has to be
        // asked for.
        FancyBakedString plain(m_face, "Abc", definition, 0, c_noTransform);
        int layers = 0;
        for (int i = 0; i < FancyBakedString::Layer_Count; ++i)
            layers += plain.GetLayer(FancyBakedString::Layer(i)) != nullptr ? 1 : 0;
        EXPECT_EQ(layers, 1);
        EXPECT_NE(plain.GetBody(), nullptr);
    }
    definition.m_shadowSize = 3.0f;
    // This style gives no shadow layer even though the shadow has a size, so the size alone does
    // not decide.
    definition.m_shadowStyle = 2;
    {
        FancyBakedString noShadow(m_face, "Abc", definition, 0, c_noTransform);
        EXPECT_EQ(noShadow.GetLayer(FancyBakedString::Layer_Shadow), nullptr);
    }
    // The body's alpha of 0x80 is set to show that it reaches the other layers too: the stroke
    // below is defined opaque but comes out at 128.
    definition.m_colour = Colour(0x80FFFFFFu);
    definition.m_strokeSize = 2.0f;
    definition.m_strokeColour = Colour(0xFF000000u);
    definition.m_shadowStyle = 1;
    definition.m_bevelSize = 2.0f;
    definition.m_innerGlowSize = 2.0f;
    definition.m_secondStrokeSize = 4.0f;
    FancyBakedString fancy(m_face, "Abc", definition, 0, c_noTransform);
    // Fatal on purpose, because the checks after it dereference the layers.
    for (int i = 0; i < FancyBakedString::Layer_Count; ++i)
        ASSERT_NE(fancy.GetLayer(FancyBakedString::Layer(i)), nullptr) << i;
    EXPECT_EQ(A(fancy.GetStrokeColour()), 128);
    EXPECT_EQ(fancy.GetLayer(FancyBakedString::Layer_Shadow)->GetEffect().m_type,
              uint32_t(FontCacheObjectTTF::EffectType_Stroke));
    EXPECT_EQ(fancy.GetLayer(FancyBakedString::Layer_Stroke)->GetEffect().m_type,
              uint32_t(FontCacheObjectTTF::EffectType_Stroke));
    for (const QUADCUSTOMVERTEX& v : AllVertices(*fancy.GetLayer(FancyBakedString::Layer_Stroke), false))
        EXPECT_EQ(v.a, 128.0f);
    // The opposite side of the bevel is lit from the opposite direction.
    const float a = fancy.GetLayer(FancyBakedString::Layer_BevelA)->GetEffect().m_values[2];
    const float b = fancy.GetLayer(FancyBakedString::Layer_BevelB)->GetEffect().m_values[2];
    EXPECT_NEAR(b - a, 3.14159f, 0.0001f);

    // Fading has to reach every layer, or a faded string would leave its outline or shadow behind.
    fancy.ApplyAlpha(0);
    for (int i = 0; i < FancyBakedString::Layer_Count; ++i)
        for (const QUADCUSTOMVERTEX& v : AllVertices(*fancy.GetLayer(FancyBakedString::Layer(i)), true))
            EXPECT_EQ(v.a, 0.0f) << "layer " << i;
}

TEST_F(BakedStringTest, MetallicGradientSplitsAtFractionsOfTheBodyHeight)
{
    FancyBakedStringDefinition definition;
    definition.m_pointSize = 40.0f;
    FancyBakedString fancy(m_face, "gypq", definition, 0, c_noTransform);
    // Copied before the gradient, so the expected lines come from the layout and not from what the
    // gradient does to the mesh.
    const PlinthRectangleT<int> b = fancy.GetBody()->GetBounds();
    fancy.ApplyMetallicGradient(Colour(0xFFFFFFFFu), Colour(0xFFFF0000u), Colour(0xFF00FF00u),
                                Colour(0xFF000000u));
    // The second and third colours sit just above and just below the middle, which makes a sharp
    // change between them. With bottom -10 and top 30, red lies at 10.4 and green at 9.6.
    const float red = float(b.bottom) + 0.51f * float(b.top - b.bottom);
    const float green = float(b.bottom) + 0.49f * float(b.top - b.bottom);
    size_t reds = 0;
    size_t greens = 0;
    for (const QUADCUSTOMVERTEX& v : AllVertices(*fancy.GetBody(), false))
    {
        // Pure red occurs only at its own stop; anywhere else it is mixed with a neighbouring
        // colour. The same goes for green below.
        if (v.r == 255.0f && v.g == 0.0f && v.b == 0.0f)
        {
            EXPECT_NEAR(v.y, red, 0.01f);
            ++reds;
        }
        if (v.r == 0.0f && v.g == 255.0f && v.b == 0.0f)
        {
            EXPECT_NEAR(v.y, green, 0.01f);
            ++greens;
        }
    }
    EXPECT_GT(reds, 0u);
    EXPECT_GT(greens, 0u);
}

TEST_F(BakedStringTest, TheDrawColourTintsOnlyTheBody)
{
    FancyBakedStringDefinition definition;
    definition.m_pointSize = 20.0f;
    definition.m_strokeSize = 2.0f;
    definition.m_strokeColour = Colour(0xFF0000FFu);
    FancyBakedString fancy(m_face, "Ab", definition, 0, c_noTransform);
    VertBatchBase batch(64, 64, 1000, 1, 0);
    // The layer count is set before the first layer is fetched from the batch.
    batch.SetNumLayers(1);
    ASSERT_TRUE(fancy.Draw(_Vector3<float>(), _Vector2<float>(1, 1), 0.0f, ALIGNMENT_TYPE(9),
                           batch.GetLayer(0), 0, Colour(0x80FF0000u), nullptr));
    // The stroke is added to the batch before the body, so its vertex count marks where the body
    // begins.
    const size_t strokeCount = AllVertices(*fancy.GetLayer(FancyBakedString::Layer_Stroke), true).size();
    ASSERT_EQ(batch.GetVertexCount(), int(strokeCount + AllVertices(*fancy.GetBody(), true).size()));
    for (int i = 0; i < batch.GetVertexCount(); ++i)
    {
        const VertBatchVertex& v = batch.GetVertices()[i];
        const bool stroke = size_t(i) < strokeCount; // drawn first
        // Red times the blue stroke would give black, so a blue of 255 shows that the tint left
        // the stroke's colour alone. The body becomes pure red.
        EXPECT_EQ(v.r, stroke ? 0.0f : 255.0f) << i;
        EXPECT_EQ(v.g, 0.0f) << i;
        EXPECT_EQ(v.b, stroke ? 255.0f : 0.0f) << i;
        // The draw alpha does apply to both layers. The tolerance lets in 128 and 129, since
        // rounding may go either way.
        EXPECT_NEAR(v.a, 128.5f, 0.6f) << i;
    }
}

// ---------------------------------------------------------------------------------------------
// String boxes

TEST_F(BakedStringTest, BoxShrinksOneSizeAtATimeUntilTheLinesFit)
{
    const char* text = "the quick brown fox jumps over the lazy dog";
    // Room for the first four words at 20, with 2 units to make up for the cut to a whole number.
    // The rest of the sentence then needs more than the one line that is left.
    const int width = int(Measure("the quick brown fox", 20.0f)) + 2;
    BakedStringBoxSettings settings;
    settings.m_face = m_face;
    settings.m_pointSize = 20.0f;
    settings.m_width = width;
    settings.m_height = 100;
    settings.m_maxLines = 2;
    BakedStringBox box(settings);
    box.SetText(text);
    std::vector<std::string> lines;
    std::vector<int> starts;
    BakedStringBox::FitStrings(m_face, 20.0f, text, 0, float(width), lines, starts);
    // Checks the premise first: if the text fitted at 20, the shrinking below would prove nothing.
    ASSERT_EQ(lines.size(), 3u) << "the text needs three lines at 20";

    box.Update();
    const float chosen = box.GetCurrentPointSize();
    EXPECT_LT(chosen, 20.0f);
    EXPECT_EQ(box.GetLines().size(), 2u);
    EXPECT_EQ(std::floor(chosen), chosen) << "steps of 1";
    // Every size above the chosen one still needed too many lines.
    for (float size = 20.0f; size > chosen; size -= 1.0f)
    {
        const bool broke = BakedStringBox::FitStrings(m_face, size, text, 0, float(width), lines, starts);
        EXPECT_TRUE(lines.size() > 2 || broke) << size;
    }
    // Line starts index the whole text's code points.
    EXPECT_EQ(box.GetLineStarts()[0], 0);
    // The text is plain ASCII, so a code point index is also a byte index and can be used with
    // substr.
    EXPECT_EQ(std::string(text).substr(size_t(box.GetLineStarts()[1]), box.GetLineTexts()[1].size()),
              box.GetLineTexts()[1]);
}

TEST_F(BakedStringTest, BoxWithAllowedSizesTriesThemLargestFirst)
{
    // Listed in rising order, although the box tries them from the largest down. The settings hold
    // a pointer to the list, so it must outlive the boxes made from them.
    const std::vector<float> allowed = {10.0f, 14.0f, 18.0f};
    BakedStringBoxSettings settings;
    settings.m_face = m_face;
    settings.m_pointSize = 20.0f;
    settings.m_height = 100;
    settings.m_allowedPointSizes = &allowed;

    // A word that fits at 14 but not at 18: the box stops at 14.
    settings.m_width = int(Measure("Shrinking", 14.0f)) + 1;
    // Makes sure 18 really fails, so that choosing 14 comes from the fit and not from the list.
    ASSERT_GT(Measure("Shrinking", 18.0f), float(settings.m_width));
    BakedStringBox fits(settings);
    fits.SetText("Shrinking");
    fits.Update();
    EXPECT_EQ(fits.GetCurrentPointSize(), 14.0f);

    // A word that never fits ends at the last allowed size, drawn overflowing.
    settings.m_width = 8;
    BakedStringBox never(settings);
    never.SetText("Shrinking");
    never.Update();
    EXPECT_EQ(never.GetCurrentPointSize(), 10.0f);
}

TEST_F(BakedStringTest, BoxShrinksForAWordWiderThanItAndNotWithFitToSizeDisabled)
{
    BakedStringBoxSettings settings;
    settings.m_face = m_face;
    settings.m_pointSize = 20.0f;
    // Wide enough at 16 only, so the box has to step through 20, 19, 18 and 17 first, since
    // breaking inside the word does not count as a fit.
    settings.m_width = int(Measure("Wonderful", 16.0f)) + 1;
    settings.m_height = 100;
    BakedStringBox box(settings);
    box.SetText("Wonderful");
    box.Update();
    EXPECT_EQ(box.GetCurrentPointSize(), 16.0f);
    EXPECT_EQ(box.GetLines().size(), 1u);

    BakedStringBox fixed(settings);
    // Without fitting the size stays at 20 and only the newline splits the text; the first line
    // stays whole although it is wider than the box.
    fixed.DisableFitToSize();
    fixed.SetText("Wonderful day\nsecond line");
    fixed.Update();
    EXPECT_EQ(fixed.GetCurrentPointSize(), 20.0f);
    ASSERT_EQ(fixed.GetLineTexts().size(), 2u);
    EXPECT_EQ(fixed.GetLineTexts()[0], "Wonderful day");
    EXPECT_EQ(fixed.GetLineTexts()[1], "second line");
}

TEST_F(BakedStringTest, BoxPlacesLinesByItsAlignment)
{
    BakedStringBoxSettings settings;
    settings.m_face = m_face;
    settings.m_pointSize = 20.0f;
    settings.m_width = 200;
    settings.m_height = 80;
    // Writes the alignment into the shared settings, where it stays after the call. A box built
    // straight from the settings takes the alignment of the last call to this.
    auto place = [&](uint32_t alignment, const char* text)
    {
        settings.m_alignment = FontAlignment::Type(alignment);
        auto box = std::make_unique<BakedStringBox>(settings);
        box->SetText(text);
        box->Update();
        return box;
    };
    {
        auto box = place(FontAlignment::VCentre, "Centre");
        // Refers into the line owned by the box, so it is valid only while the box lives and its
        // lines are not rebuilt.
        const PlinthRectangleT<int>& b = box->GetLines()[0]->GetBody()->GetBounds();
        const float baseline = box->GetLines()[0]->GetLineOffset().y;
        // The middle of the part above the baseline sits at the middle of the box.
        EXPECT_NEAR(baseline + float(b.top) * 0.5f, -40.0f, 1.0f);
    }
    {
        auto box = place(FontAlignment::Right, "Right");
        const PlinthRectangleT<int>& b = box->GetLines()[0]->GetBody()->GetBounds();
        EXPECT_EQ(box->GetLines()[0]->GetLineOffset().x, float(200 - (b.right - b.left)));
    }
    {
        auto narrow = place(FontAlignment::InputStyle, "ab");
        EXPECT_EQ(narrow->GetLines()[0]->GetLineOffset().x, 0.0f);
        // Takes the InputStyle alignment that the call above left in the settings.
        BakedStringBox wide(settings);
        wide.DisableFitToSize();
        wide.SetText("an input line much wider than its box is");
        wide.Update();
        ASSERT_EQ(wide.GetLines().size(), 1u);
        const PlinthRectangleT<int>& b = wide.GetLines()[0]->GetBody()->GetBounds();
        ASSERT_GT(b.right - b.left, 200);
        // A line that fits starts at the left, but one that is too wide is pushed left until its
        // end meets the right edge: 260 wide gives 200 - 260 = -60. The end of the input stays in
        // view.
        EXPECT_EQ(wide.GetLines()[0]->GetLineOffset().x, float(200 - (b.right - b.left)));
    }
    {
        // A single bottom-aligned line rests on the bottom; several read from the top down.
        auto one = place(FontAlignment::Bottom, "Bottom");
        // Descenders count as part of the line: with a bottom of -5 the baseline sits at -75, so
        // the lowest ink touches -80.
        EXPECT_EQ(one->GetLines()[0]->GetLineOffset().y +
                      float(one->GetLines()[0]->GetBody()->GetBounds().bottom),
                  -80.0f);
        auto two = place(FontAlignment::Bottom, "first\nlast");
        ASSERT_EQ(two->GetLines().size(), 2u);
        const FancyBakedString* last = two->GetLines()[1];
        EXPECT_EQ(last->GetLineOffset().y + float(last->GetBody()->GetBounds().bottom), -80.0f);
        // Heights grow upwards, so the first line must have the larger offset.
        EXPECT_GT(two->GetLines()[0]->GetLineOffset().y, last->GetLineOffset().y);
    }
    {
        // The same word twice gives both lines the same bounds, so the difference in offset is the
        // line spacing alone.
        auto top = place(FontAlignment::Top, "same\nsame");
        ASSERT_EQ(top->GetLines().size(), 2u);
        EXPECT_EQ(top->GetLines()[0]->GetLineOffset().y - top->GetLines()[1]->GetLineOffset().y,
                  float(top->GetCurrentVerticalSpacing()));
        EXPECT_LE(top->GetLines()[0]->GetLineOffset().y +
                      float(top->GetLines()[0]->GetBody()->GetBounds().top),
                  0.0f);
    }
}

TEST_F(BakedStringTest, ScrollingReplacesLinesWithoutRebuildingThem)
{
    BakedStringBoxSettings settings;
    settings.m_face = m_face;
    settings.m_pointSize = 20.0f;
    settings.m_width = 200;
    settings.m_height = 80;
    BakedStringBox box(settings);
    box.SetClipToBox(true);
    box.SetText("Scroll me");
    box.Update();
    // Clipping works on meshes that are already built and placed, so it comes after Update.
    box.RebuildClipping();
    const FancyBakedString* line = box.GetLines()[0];
    // A copy, because the offset of the same line object is about to change.
    const _Vector3<float> before = line->GetLineOffset();

    box.SetScrollPos(_Vector2<float>(-30.0f, 7.0f));
    // A scroll marks only the placement as out of date. RebuildMeshes then moves the existing
    // lines, and the comparison of pointers below shows that it made no new ones.
    EXPECT_FALSE(box.AreMeshesDirty());
    EXPECT_TRUE(box.AreAlignmentsDirty());
    box.RebuildMeshes();
    box.RebuildClipping();
    ASSERT_EQ(box.GetLines()[0], line) << "the line was not rebuilt";
    EXPECT_EQ(line->GetLineOffset().x, before.x - 30.0f);
    EXPECT_EQ(line->GetLineOffset().y, before.y + 7.0f);
    // Re-clipped to the box in the line's new place: nothing left of the box's left edge.
    for (const BakedStringTTF_Surface* surface : line->GetBody()->GetSurfaces())
        for (const QUADCUSTOMVERTEX& v : surface->GetDrawVertices())
            EXPECT_GE(v.x + line->GetLineOffset().x, -0.001f);
}

TEST_F(BakedStringTest, FitIntoVerticalBoundsLowersThePointSize)
{
    BakedStringBoxSettings settings;
    settings.m_face = m_face;
    settings.m_pointSize = 30.0f;
    settings.m_width = 400;
    settings.m_height = 50;
    settings.m_verticalSpacing = 2;
    BakedStringBox box(settings);
    box.SetText("one\ntwo");
    // Returns false because the text did not fit at 30 and the size had to be lowered.
    EXPECT_FALSE(box.FitIntoVerticalBounds());
    // Two lines fit when 2 x size + 2 < 50.
    EXPECT_EQ(box.GetPointSize(), 23.0f);
    // Only the size has changed so far; the lines are baked by a later update.
    EXPECT_TRUE(box.AreMeshesDirty());
}

// What a box shows after its words and style changed is what a box made for the last ones shows:
// the lines, layers, glyphs and meshes it keeps from earlier words carry nothing of them over (an
// outline dropped, a line fewer, a shorter word, a gradient taken away).
TEST_F(BakedStringTest, ABoxBakedAgainShowsWhatANewBoxShows)
{
    // One state of the box. A size of 0 for the stroke, shadow or bevel means the box goes without
    // it.
    struct Look
    {
        const char* text;
        float stroke;
        float shadow;
        bool metallic;
        float bevel;
    };
    const struct
    {
        const char* name;
        std::vector<Look> looks;
    } cases[] = {
        {"a counter growing and shrinking", {{"9", 2, 3, false, 0}, {"12345", 2, 3, false, 0}, {"7", 2, 3, false, 0}}},
        {"two lines, then one", {{"first line\nsecond", 0, 0, false, 0}, {"alone", 0, 0, false, 0}}},
        {"one line, then three", {{"alone", 1, 0, false, 0}, {"a\nb\nc", 1, 0, false, 0}}},
        {"the outline and shadow dropped", {{"Outlined", 3, 2, false, 0}, {"Plain", 0, 0, false, 0}}},
        {"the metallic body dropped", {{"Shiny", 0, 0, true, 0}, {"Flat", 0, 0, false, 0}}},
        {"a bevel added, then dropped", {{"Flat", 0, 0, false, 0}, {"Raised", 0, 0, false, 3}, {"Flat", 0, 0, false, 0}}},
    };
    // Sets every property each time, zeros included, so that a kept box is told to drop what an
    // earlier look had. The meshes are updated before they are clipped.
    auto style = [](BakedStringBox& box, const Look& look)
    {
        box.SetStroke(look.stroke, Colour::Black);
        box.SetShadow(look.shadow, Colour::Black, _Vector3<float>(2.0f, -2.0f, 0.0f), 0);
        // The two ways of colouring the body exclude each other: setting a plain colour must also
        // take an earlier metallic gradient away.
        if (look.metallic)
            box.SetMetallicGradient(Colour::White, Colour::Red, Colour::Green, Colour::Blue);
        else
            box.SetColour(Colour::White);
        box.SetBevel(look.bevel, 2.0f, 0.5f, 0.5f, Colour::White, Colour::Black);
        box.SetText(look.text);
        // Much narrower than the box's 300, so longer lines are really cut and the clipped
        // vertices are compared as well.
        box.SetClipRectangle(0, 0, 70, 100, true);
        box.Update();
        box.RebuildClipping();
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        BakedStringBoxSettings settings;
        settings.m_face = m_face;
        settings.m_pointSize = 20.0f;
        settings.m_width = 300;
        settings.m_height = 100;
        BakedStringBox kept(settings);
        // Each look is fully baked and clipped before the next, so leftovers from any of them
        // could reach the last one.
        for (const Look& look : c.looks)
            style(kept, look);
        BakedStringBox fresh(settings);
        style(fresh, c.looks.back());

        // Fatal, because the lines of both boxes are then read by the same index.
        ASSERT_EQ(kept.GetLines().size(), fresh.GetLines().size());
        for (size_t i = 0; i < fresh.GetLines().size(); ++i)
        {
            const FancyBakedString& a = *kept.GetLines()[i];
            const FancyBakedString& b = *fresh.GetLines()[i];
            EXPECT_EQ(a.GetLineOffset(), b.GetLineOffset()) << "line " << i;
            for (int layer = 0; layer < FancyBakedString::Layer_Count; ++layer)
            {
                const BakedStringTTF* x = a.GetLayer(FancyBakedString::Layer(layer));
                const BakedStringTTF* y = b.GetLayer(FancyBakedString::Layer(layer));
                // A layer must be there in both boxes or in neither; one kept by mistake from an
                // earlier look fails here.
                ASSERT_EQ(x != nullptr, y != nullptr) << "line " << i << " layer " << layer;
                if (y == nullptr)
                    continue;
                EXPECT_STREQ(x->GetText(), y->GetText());
                EXPECT_EQ(x->GetGlyphs().size(), y->GetGlyphs().size());
                EXPECT_EQ(x->GetBounds().left, y->GetBounds().left);
                EXPECT_EQ(x->GetBounds().right, y->GetBounds().right);
                EXPECT_EQ(x->GetBounds().top, y->GetBounds().top);
                EXPECT_EQ(x->GetBounds().bottom, y->GetBounds().bottom);
                ASSERT_EQ(x->GetSurfaces().size(), y->GetSurfaces().size()) << "line " << i << " layer " << layer;
                for (size_t k = 0; k < y->GetSurfaces().size(); ++k)
                {
                    // Compares the vertices that would be drawn, so leftovers in the clipped
                    // copies are found as well as those in the meshes.
                    const std::vector<QUADCUSTOMVERTEX>& p = x->GetSurfaces()[k]->GetDrawVertices();
                    const std::vector<QUADCUSTOMVERTEX>& q = y->GetSurfaces()[k]->GetDrawVertices();
                    ASSERT_EQ(p.size(), q.size()) << "line " << i << " layer " << layer;
                    // The sizes are known to match here, so one length serves both sides. Empty
                    // lists skip memcmp, whose pointers must be valid even for a length of zero.
                    // Comparing bytes covers every field of the vertex, with no tolerance.
                    EXPECT_TRUE(p.empty() || std::memcmp(p.data(), q.data(), p.size() * sizeof(QUADCUSTOMVERTEX)) == 0)
                        << "line " << i << " layer " << layer << " differs";
                }
            }
        }
    }
}
} // namespace
