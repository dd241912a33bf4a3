// Bitmap fonts: the font-file parser (CR LF and LF-only files, counts, values that set nothing, page
// names that would leave their mount), measuring and line fitting, colour tags, clipping, and a
// paragraph drawn on the headless host through the 2D system and through page strips against one
// golden image (testdata/bitmap_font_paragraph_*.png; a mismatch writes <name>_actual.png).

#include "engine/resources/bitmap_font.h"

#include "engine/core/file.h"
#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/file_system_memory.h"
#include "engine/core/string_hash.h"
#include "engine/core/test_temp_folder.h"
#include "engine/core/thread.h"
#include "engine/image/memory_block_texture_source.h"
#include "engine/image/texture_writer.h"
#include "engine/platform/linux/frame_capture.h"
#include "engine/platform/main_view.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/render_test_context.h"
#include "engine/render/shader_manager.h"
#include "engine/render/simple2d_system.h"
#include "engine/render/texture.h"
#include "engine/render/texture_atlas.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace
{
using Plinth::DisplayManager;
using Plinth::Font;
using Plinth::Simple2DSystem;
using Plinth::SmartPtr;

constexpr int c_width = 128;
constexpr int c_height = 64;

constexpr auto& Context = Plinth::Testing::SharedContext<c_width, c_height>;
constexpr Plinth::Testing::FrameCheck c_check{.width = c_width, .height = c_height, .tolerance = 3};
using Plinth::Testing::BuiltContentFolder;
using Plinth::Testing::CompareWithGolden;

Plinth::Utf8StringIterator Text(const Plinth::Utf8StringProxy& proxy)
{
    Plinth::Utf8StringIterator iterator;
    iterator.Init(proxy);
    return iterator;
}

// Parses a font file given with "\n" line ends, after turning them into CR LF (the format's own) or
// leaving them as they are.
void ParseText(Font& font, std::string text, bool crlf)
{
    if (crlf)
    {
        std::string converted;
        for (char c : text)
        {
            if (c == '\n')
                converted += '\r';
            converted += c;
        }
        text = converted;
    }
    font.Parse(text.data(), text.size());
}

// ---------------------------------------------------------------------------------------------
// The fixture font: line height 8, an 8-pixel line drawn at scale 8 maps one font pixel to one output
// pixel. Letters are 4 x 6 blocks advancing 5, a space advances 3, "-" is a 4 x 2 bar, "T" and "L"
// are shaped so that a turned or mirrored texture shows, and U+4E00 / U+3002 stand in for CJK text.
struct FixtureGlyph
{
    int id, x, y, width, height, xoffset, yoffset, xadvance;
};

std::vector<FixtureGlyph> FixtureGlyphs()
{
    std::vector<FixtureGlyph> glyphs;
    for (int c = 'a'; c <= 'z'; ++c)
        glyphs.push_back({c, 0, 0, 4, 6, 0, 1, 5});
    glyphs.push_back({' ', 0, 0, 0, 0, 0, 0, 3});
    glyphs.push_back({'-', 0, 0, 4, 2, 0, 3, 5});
    glyphs.push_back({'T', 8, 0, 5, 6, 0, 1, 6});
    glyphs.push_back({'L', 16, 0, 4, 6, 0, 1, 5});
    glyphs.push_back({0x4E00, 0, 0, 6, 6, 0, 1, 7});
    glyphs.push_back({0x3002, 0, 0, 2, 2, 0, 4, 3});
    return glyphs;
}

std::string FixtureFontText(const std::string& pageName)
{
    const std::vector<FixtureGlyph> glyphs = FixtureGlyphs();
    std::string text = "info face=\"Fixture\" size=8 bold=0 padding=0,0,0,0 spacing=1,1\n"
                       "common lineHeight=8 base=7 scaleW=32 scaleH=32 pages=1 packed=0\n"
                       "page id=0 file=\"" +
                       pageName + "\"\nchars count=" + std::to_string(glyphs.size()) + "\n";
    for (const FixtureGlyph& g : glyphs)
        text += "char id=" + std::to_string(g.id) + " x=" + std::to_string(g.x) +
                " y=" + std::to_string(g.y) + " width=" + std::to_string(g.width) +
                " height=" + std::to_string(g.height) + " xoffset=" + std::to_string(g.xoffset) +
                " yoffset=" + std::to_string(g.yoffset) + " xadvance=" + std::to_string(g.xadvance) +
                " page=0 chnl=15\n";
    return text;
}

// The page: a 4 x 6 white block at (0, 0), a T at (8, 0) and an L at (16, 0); transparent elsewhere.
std::vector<uint8_t> FixturePagePixels()
{
    std::vector<uint8_t> rgba(32 * 32 * 4, 0);
    auto set = [&](int x, int y)
    {
        uint8_t* p = &rgba[(size_t(y) * 32 + x) * 4];
        p[0] = p[1] = p[2] = p[3] = 255;
    };
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x)
            set(x, y);
    for (int x = 8; x < 13; ++x)
        set(x, 0), set(x, 1);
    for (int y = 2; y < 6; ++y)
        set(10, y);
    for (int y = 0; y < 6; ++y)
        set(16, y);
    for (int x = 17; x < 20; ++x)
        set(x, 5);
    return rgba;
}

std::vector<uint8_t> Tex3Of(const std::vector<uint8_t>& rgba, unsigned side)
{
    Plinth::TextureInfo::DataInfo info;
    info.m_pixelFormat = Plinth::GetTextureAtlasPixelFormat(Plinth::TextureAtlasTextureMode_ABGR8888);
    info.m_width = uint16_t(side);
    info.m_height = uint16_t(side);
    info.m_imageWidth = side;
    info.m_imageHeight = side;
    SmartPtr<Plinth::TextureSource> source(
        new Plinth::MemoryBlockTextureSource(info, rgba.data(), uint32_t(rgba.size()), true, "page"));
    Plinth::FileSystem_BasicMemFS scratch;
    Plinth::File file("page", Plinth::FileOpenMode::Write | Plinth::FileOpenMode::Truncate);
    EXPECT_TRUE(file.Open(&scratch));
    EXPECT_TRUE(Plinth::TextureWriter::WriteTex3Format(file, source));
    EXPECT_TRUE(file.Close());
    const uint8_t* bytes = static_cast<const uint8_t*>(scratch.GetContiguousFileData("page"));
    return std::vector<uint8_t>(bytes, bytes + scratch.FileSize("page"));
}

void PutFile(Plinth::FileSystem_BasicMemFS& fs, const std::string& name, const void* bytes, size_t size)
{
    void* buffer = fs.CreateFile(name.c_str(), int(size));
    ASSERT_NE(buffer, nullptr) << name;
    std::memcpy(buffer, bytes, size);
}

// A memory mount holding the fixture font and its page for the length of a test.
class FontFiles
{
public:
    FontFiles()
    {
        const std::string font = FixtureFontText("fonts/fixture_0.png");
        PutFile(*m_fs, "fonts/fixture.fnt", font.data(), font.size());
        const std::vector<uint8_t> page = Tex3Of(FixturePagePixels(), 32);
        PutFile(*m_fs, "fonts/fixture_0.tex", page.data(), page.size());
        FileManager::GetInstance()->AddSystem(m_fs, StringHash("bitmap-font-test", 16), 10);
    }
    // The file manager owns and deletes the mount.
    ~FontFiles() { FileManager::GetInstance()->RemoveSystem(m_fs); }

    Plinth::FileSystem_BasicMemFS* m_fs = new Plinth::FileSystem_BasicMemFS();
};

// ---------------------------------------------------------------------------------------------
// Parsing

TEST(BitmapFontParse, GlyphValuesAreNormalisedWithCrLfAndLfLineEnds)
{
    const std::string text =
        "info face=\"Chinese Rocks\" size=32 padding=0,0,0,0\n"
        "common lineHeight=32 base=24 scaleW=256 scaleH=128 pages=2 packed=0\n"
        "page id=0 file=\"chineserocks_0.png\"\n"
        "page id=1 file=\"glyphs\"\n"
        "chars count=2\n"
        "char id=65 x=10 y=20 width=8 height=16 xoffset=1 yoffset=2 xadvance=9 page=0 chnl=15\n"
        "char id=300 x=0 y=0 width=4 height=4 xoffset=-2 yoffset=0 xadvance=5 page=1\n"
        "kernings count=1\n"
        "kerning first=65 second=300 amount=-3\n";
    for (bool crlf : {true, false})
    {
        SCOPED_TRACE(crlf ? "CR LF" : "LF only");
        Font font;
        ParseText(font, text, crlf);
        ASSERT_EQ(font.GetGlyphCount(), 2);
        ASSERT_EQ(font.GetFilledGlyphCount(), 2);
        EXPECT_EQ(font.GetScaleW(), 256);
        EXPECT_EQ(font.GetScaleH(), 128);
        EXPECT_FLOAT_EQ(font.GetLineHeight(), 32.0f);
        EXPECT_FLOAT_EQ(font.GetBase(), 0.75f);
        const Plinth::CharTemplate* a = font.GetCharTemplate('A');
        ASSERT_NE(a, nullptr);
        EXPECT_FLOAT_EQ(a->x, 0.0390625f);
        EXPECT_FLOAT_EQ(a->y, 0.15625f);
        EXPECT_FLOAT_EQ(a->width, 0.25f);
        EXPECT_FLOAT_EQ(a->height, 0.5f);
        EXPECT_FLOAT_EQ(a->xoffset, 0.03125f);
        EXPECT_FLOAT_EQ(a->yoffset, 0.0625f);
        EXPECT_FLOAT_EQ(a->xadvance, 0.28125f);
        EXPECT_EQ(a->page, 0);
        // Above 255 the glyph is found by search rather than through the direct table.
        const Plinth::CharTemplate* wide = font.GetCharTemplate(300);
        ASSERT_NE(wide, nullptr);
        EXPECT_FLOAT_EQ(wide->xoffset, -2.0f / 32.0f);
        EXPECT_EQ(wide->page, 1);
        EXPECT_EQ(font.GetCharTemplate('B'), nullptr);
        EXPECT_EQ(font.GetCharTemplate(0), nullptr);

        ASSERT_EQ(font.GetPageCount(), 2);
        EXPECT_STREQ(font.GetPage(0).m_fileName, "chineserocks_0.tex");
        EXPECT_STREQ(font.GetPage(1).m_fileName, "glyphs");
        ASSERT_EQ(font.GetKerningCount(), 1);
        EXPECT_EQ(font.GetKernings()[0].first, 65);
        EXPECT_EQ(font.GetKernings()[0].second, 300);
        EXPECT_EQ(font.GetKernings()[0].amount, -3);
    }
}

TEST(BitmapFontParse, DamagedAndOutOfOrderLinesLoadWhatTheyCan)
{
    const std::string text = "char id=66 x=1 xadvance=4\n" // before its count: skipped
                             "common lineHeight=10 scaleW=zz scaleH=64 pages=1\n"
                             "page file=\"a.png\"\n"
                             "page file=\"b.png\"\n" // beyond the page count
                             "chars count=2\n"
                             "char id=67 x=1,5 y=8 xadvance=4 unknown=9\n" // "1,5" sets nothing
                             "char xadvance=5\n"                           // no id: stays 0
                             "char id=68 xadvance=6\n"                     // beyond the glyph count
                             "chars count=50\n"                            // the array is allocated once
                             "kerning first=1 second=2 amount=3\n"         // before its count
                             "bogus line without pairs\n"
                             "\n"
                             "char id=69 xadvance=7"; // no line end at all
    for (bool crlf : {true, false})
    {
        SCOPED_TRACE(crlf ? "CR LF" : "LF only");
        Font font;
        ParseText(font, text, crlf);
        EXPECT_EQ(font.GetScaleW(), 0);
        EXPECT_EQ(font.GetScaleH(), 64);
        ASSERT_EQ(font.GetGlyphCount(), 2);
        EXPECT_EQ(font.GetFilledGlyphCount(), 2);
        EXPECT_EQ(font.GetCharTemplate('B'), nullptr);
        EXPECT_EQ(font.GetCharTemplate('D'), nullptr);
        EXPECT_EQ(font.GetCharTemplate('E'), nullptr);
        const Plinth::CharTemplate* c = font.GetCharTemplate('C');
        ASSERT_NE(c, nullptr);
        EXPECT_FLOAT_EQ(c->x, 0.0f);
        EXPECT_FLOAT_EQ(c->y, 8.0f / 64.0f);
        EXPECT_FLOAT_EQ(c->xadvance, 0.4f);
        EXPECT_EQ(font.GetGlyphs()[1].id, 0);
        EXPECT_FLOAT_EQ(font.GetGlyphs()[1].xadvance, 0.5f);
        ASSERT_EQ(font.GetPageCount(), 1);
        EXPECT_STREQ(font.GetPage(0).m_fileName, "a.tex");
        EXPECT_EQ(font.GetKerningCount(), 0);
    }
}

TEST(BitmapFontParse, CountsBeyondTheFileAndEmptyTextAllocateNothing)
{
    Font empty;
    empty.Parse("", 0);
    EXPECT_EQ(empty.GetGlyphCount(), 0);
    EXPECT_EQ(empty.GetCharTemplate('a'), nullptr);

    Font huge;
    ParseText(huge, "common pages=2000000000\nchars count=2147483647\nkernings count=-5\n", false);
    EXPECT_EQ(huge.GetPageCount(), 0);
    EXPECT_EQ(huge.GetGlyphCount(), 0);
    EXPECT_EQ(huge.GetKerningCount(), 0);
}

TEST(BitmapFontParse, PageNamesThatWouldLeaveTheirMountAreRefused)
{
    struct Case
    {
        const char* quoted;
        const char* expected; // null: refused
    };
    const Case cases[] = {
        {"fonts/page_0.png", "fonts/page_0.tex"},
        {"page", "page"},
        {"/etc/passwd", nullptr},
        {"\\\\server\\share\\page", nullptr},
        {"C:\\fonts\\page", nullptr},
        {"http://host/page", nullptr},
        {"", nullptr},
        // The full stop ends the name, so ".." cannot survive it.
        {"../page.png", ".tex"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.quoted);
        Font font;
        ParseText(font, std::string("common pages=1\npage id=0 file=\"") + c.quoted + "\"\n", true);
        ASSERT_EQ(font.GetPageCount(), 1);
        if (c.expected == nullptr)
            EXPECT_EQ(font.GetPage(0).m_fileName, nullptr);
        else
            EXPECT_STREQ(font.GetPage(0).m_fileName, c.expected);
    }
}

TEST(BitmapFontLoad, AbsolutePageNamesDoNotReachFilesOutsideTheMounts)
{
    Plinth::Testing::TempFolder folder("bitmap-font-outside");
    const std::vector<uint8_t> page = Tex3Of(FixturePagePixels(), 32);
    const std::string outside = (folder.Path() / "outside").string();
    std::ofstream(outside, std::ios::binary).write(reinterpret_cast<const char*>(page.data()), page.size());
    // A folder mount at the file system's root would serve the absolute name if it were passed on.
    Plinth::FileSystem_Direct* root = new Plinth::FileSystem_Direct();
    root->Initialise("/", true);
    FileManager::GetInstance()->AddSystem(root, StringHash("root", 4), 3);

    Plinth::FileSystem_BasicMemFS* fs = new Plinth::FileSystem_BasicMemFS();
    const std::string text = "common lineHeight=8 scaleW=32 scaleH=32 pages=2\r\npage id=0 file=\"" +
                             outside + "\"\r\npage id=1 file=\"inside\"\r\n";
    PutFile(*fs, "evil.fnt", text.data(), text.size());
    PutFile(*fs, "inside", page.data(), page.size());
    FileManager::GetInstance()->AddSystem(fs, StringHash("evil", 4), 10);
    {
        Font font;
        ASSERT_TRUE(font.Load("evil.fnt"));
        ASSERT_EQ(font.GetPageCount(), 2);
        EXPECT_EQ(font.GetPage(0).m_fileName, nullptr);
        EXPECT_FALSE(font.GetPage(0).m_texture);
        EXPECT_TRUE(font.GetPage(1).m_texture);
        EXPECT_FALSE(Font().Load("missing.fnt"));
    }
    FileManager::GetInstance()->RemoveSystem(fs);
    FileManager::GetInstance()->RemoveSystem(root);
}

// ---------------------------------------------------------------------------------------------
// Measuring and line fitting (no GL needed)

Font& FixtureMetrics()
{
    static Font s_font;
    static bool s_parsed = false;
    if (!s_parsed)
    {
        ParseText(s_font, FixtureFontText("fixture_0.png"), true);
        s_parsed = true;
    }
    return s_font;
}

TEST(BitmapFontMeasure, MeasuresTheFirstLineCountingEveryCharacterWithAGlyph)
{
    Font& font = FixtureMetrics();
    EXPECT_FLOAT_EQ(font.MeasureString(Text("ab\ncd")), 10.0f / 8.0f);
    EXPECT_FLOAT_EQ(font.MeasureString(Text("a b")), 13.0f / 8.0f);
    // Characters without a glyph add nothing; tag characters with glyphs count.
    EXPECT_FLOAT_EQ(font.MeasureString(Text("a!?")), 5.0f / 8.0f);
    EXPECT_FLOAT_EQ(font.MeasureString(Text("<font>")), 20.0f / 8.0f);
    EXPECT_FLOAT_EQ(font.MeasureString(Text("")), 0.0f);
}

TEST(BitmapFontMeasure, LineLengthStopsBeforeTheWordThatDoesNotFitAndJustifies)
{
    Font& font = FixtureMetrics();
    // "aaa bbb": 15 + 3 + 15 pixels = 33; in a box of 30 the line is "aaa".
    float spacing = -1.0f;
    EXPECT_FLOAT_EQ(font.GetLineLength(Text("aaa bbb"), 30.0f / 8.0f, nullptr), 15.0f / 8.0f);
    EXPECT_FLOAT_EQ(font.GetLineLength(Text("aaa bbb"), 40.0f / 8.0f, &spacing), 33.0f / 8.0f);
    EXPECT_FLOAT_EQ(spacing, 0.0f) << "a line that ends the text is not spread";
    // 15 of 19 fills more than three quarters: three letters weigh 1 each.
    EXPECT_FLOAT_EQ(font.GetLineLength(Text("aaa bbb"), 19.0f / 8.0f, &spacing), 19.0f / 8.0f);
    EXPECT_FLOAT_EQ(spacing, (4.0f / 8.0f) / 3.0f);
    // 15 of 30 does not: no spacing, the plain length.
    EXPECT_FLOAT_EQ(font.GetLineLength(Text("aaa bbb"), 30.0f / 8.0f, &spacing), 15.0f / 8.0f);
    EXPECT_FLOAT_EQ(spacing, 0.0f);
    // Colour tags are not drawn, so they do not lengthen a line being aligned.
    EXPECT_FLOAT_EQ(font.GetLineLength(Text("a<font color=ff0000>b</font>c"), 100.0f, nullptr), 15.0f / 8.0f);
    // Without a width, the whole first line.
    EXPECT_FLOAT_EQ(font.GetLineLength(Text("aaa bbb\nc"), 0.0f, nullptr), 33.0f / 8.0f);
}

// ---------------------------------------------------------------------------------------------
// Drawing on the headless host

_Matrix44<float> PixelMatrix()
{
    _Matrix44<float> matrix = _Matrix44<float>::Identity;
    matrix.m[0] = 2.0f / c_width;
    matrix.m[5] = 2.0f / c_height;
    matrix.m[10] = 1.0f / 1001.0f;
    matrix.m[12] = -1.0f;
    matrix.m[13] = -1.0f;
    matrix.m[14] = 1.0f / 1001.0f;
    return matrix;
}

struct Quad
{
    float left, top, width, height, uLeft, uRight, vTop, vBottom, rotation;
    uint32_t argb;
};

class BitmapFontDrawing : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_content = Plinth::Testing::MountBuiltContent(0xC1u);
    }
    static void TearDownTestSuite()
    {
        FileManager::GetInstance()->RemoveSystem(s_content);
        s_content = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        Plinth::s_renderThreadID = Plinth::AbstractGenericThread::GetCurrentThreadID();
        DisplayManager::GetInstance()->Init(nullptr, "", false);
        ASSERT_NE(Plinth::GLES2ShaderManager::GetInstance()->GetProgram(3), nullptr)
            << "content folder " << BuiltContentFolder();
        const int sizes[] = {2000};
        System()->_Init(1, sizes);
        ASSERT_TRUE(m_font.Load("fonts/fixture.fnt"));
        ASSERT_TRUE(m_font.GetPage(0).m_texture);
        MatrixManager::m_instance.Init();
        MatrixManager::m_instance.m_projectionStack.Set(PixelMatrix());
        MatrixManager::m_instance._UploadCurrentMatrices(false);
        DisplayManager* display = DisplayManager::GetInstance();
        display->SetClearColour(Colour(0xFF000000u));
        display->SetCullMode(DisplayManager::CULL_NONE);
        display->BeginFrame();
        display->SetDepthBuffer(false);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    void TearDown() override
    {
        if (System()->IsInFrame())
            System()->_EndFrame(true, Plinth::DepthRange::Full);
        DisplayManager::GetInstance()->EndFrame();
        DisplayManager::GetInstance()->SwapBuffers();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    static Simple2DSystem* System() { return Simple2DSystem::GetInstance(); }

    static void StartFrame()
    {
        System()->_StartFrame();
        System()->m_groups[0].m_matrix = PixelMatrix();
        System()->m_currentGroup = 0;
    }

    // What one DrawString queued, read from the 2D system's quad pool before the frame ends.
    std::vector<Quad> Queue(const char* text, float x, float y, float boxWidth, float boxHeight = 0.0f,
                            uint32_t flags = 0, Colour colour = Colour(0xFFFFFFFFu),
                            const Plinth::PlinthRectangleT<float>* clip = nullptr, float rotation = 0.0f,
                            float scale = 8.0f)
    {
        StartFrame();
        m_font.DrawString(Text(text), _Vector3<float>(x, y, 0.0f), colour, scale,
                          _Vector2<float>(boxWidth, boxHeight), flags, 1.0f, clip, rotation);
        std::vector<Quad> quads;
        for (int i = 0; i < System()->m_quadPoolUsed; ++i)
        {
            const Simple2DSystem::QuadDrawingCache& q = System()->m_quadPool[i];
            // Entries keep the colour with its bytes reversed.
            const uint32_t c = q.m_colour;
            const uint32_t argb =
                ((c & 0xFF) << 24) | ((c >> 8 & 0xFF) << 16) | ((c >> 16 & 0xFF) << 8) | (c >> 24);
            quads.push_back({q.m_x - q.m_width * 0.5f, q.m_y + q.m_height * 0.5f, q.m_width, q.m_height,
                             q.m_uLeft, q.m_uRight, q.m_vTop, q.m_vBottom, q.m_rotation, argb});
        }
        System()->_EndFrame(true, Plinth::DepthRange::Full);
        return quads;
    }

    static Plinth::FileSystem_Direct* s_content;
    FontFiles m_files;
    Font m_font;
};

Plinth::FileSystem_Direct* BitmapFontDrawing::s_content = nullptr;

// The lines a drawing produced: the letters of each line, top line first, read back from where
// the glyphs were queued (every fixture letter is 6 high with its top 1 below the pen).
std::vector<std::string> LinesOf(const std::vector<Quad>& quads, const char* text, float y)
{
    std::vector<std::string> lines;
    size_t quad = 0;
    for (const char* c = text; *c != '\0' && quad < quads.size(); ++c)
    {
        if (*c == ' ' || *c == '\n')
            continue;
        const int line = int(std::lround((y - 1.0f - quads[quad].top) / 8.0f));
        if (line < 0)
            return {"glyph above the first line"};
        if (size_t(line) >= lines.size())
            lines.resize(size_t(line) + 1);
        lines[size_t(line)] += *c;
        ++quad;
    }
    return lines;
}

TEST_F(BitmapFontDrawing, LineBreakTable)
{
    struct Case
    {
        const char* text;
        float boxWidth;
        std::vector<std::string> lines;
    };
    // Widths in output pixels at one pixel per font pixel; letters advance 5, spaces 3.
    const std::vector<Case> cases = {
        {"aaa bbb", 40, {"aaabbb"}},
        {"aaa bbb", 32, {"aaa", "bbb"}},
        {"aa bb cc dd", 36, {"aabbcc", "dd"}},
        {"aaa\nbbb", 100, {"aaa", "bbb"}},
        {"aaa\n\nbbb", 100, {"aaa", "", "bbb"}},
        // A word wider than the whole box overflows and is never split; the word-fit test does not
        // even move it to a line of its own, as no line could hold it.
        {"aaaaaaaaaa bb", 20, {"aaaaaaaaaa", "bb"}},
        {"bb aaaaaaaaaa", 20, {"bbaaaaaaaaaa"}},
        // Breaks fall after a hyphen, not before it.
        {"aaa-bbb", 25, {"aaa-", "bbb"}},
        {"aaaa-b", 22, {"aaaa-", "b"}},
        // Between CJK ideographs, but never before the ideographic full stop.
        {"\xE4\xB8\x80\xE4\xB8\x80\xE4\xB8\x80", 15, {"aa", "a"}},
        {"\xE4\xB8\x80\xE4\xB8\x80\xE3\x80\x82", 15, {"a", "aa"}},
        // No width: no wrapping at all.
        {"aaa bbb ccc ddd eee fff", 0, {"aaabbbcccdddeeefff"}},
        // Tags are not counted when fitting words.
        {"aa <font color=ff0000>bb</font> cc", 28, {"aabb", "cc"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.boxWidth));
        // CJK stand-ins draw as letters in the line listing.
        std::string letters;
        for (const char* p = c.text; *p != '\0';)
        {
            if ((unsigned char)*p >= 0x80)
            {
                letters += 'a';
                p += 3;
                continue;
            }
            if (*p == '<')
            {
                while (*p != '\0' && *p != '>')
                    ++p;
                if (*p == '>')
                    ++p;
                continue;
            }
            letters += *p++;
        }
        const std::vector<Quad> quads = Queue(c.text, 0.0f, 60.0f, c.boxWidth);
        EXPECT_EQ(LinesOf(quads, letters.c_str(), 60.0f), c.lines);
    }
}

TEST_F(BitmapFontDrawing, ColourTagsChangeTheColourAndAreNotDrawn)
{
    const std::vector<Quad> red = Queue("a<font color=ff0000>b</font>c", 0, 60, 0, 0, 0, Colour(0x80FFFFFFu));
    ASSERT_EQ(red.size(), 3u);
    EXPECT_EQ(red[0].argb, 0x80FFFFFFu);
    EXPECT_EQ(red[1].argb, 0x80FF0000u) << "six digits keep the call's alpha";
    EXPECT_EQ(red[2].argb, 0x80FFFFFFu);
    // The pen moves only for the drawn letters.
    EXPECT_FLOAT_EQ(red[1].left - red[0].left, 5.0f);
    EXPECT_FLOAT_EQ(red[2].left - red[1].left, 5.0f);

    struct Case
    {
        const char* text;
        uint32_t expected;
    };
    const Case cases[] = {
        {"<font color=80ff0000>a", 0x80FF0000u},
        {"<FONT COLOR=12345678ABcdef01>a", 0xABCDEF01u},
        {"<font color=>a", 0xC0000000u},
        {"<font color=#00ff00>a", 0xC000FF00u},
        // Seven digits or more are the whole value, alpha included.
        {"<font color=#0x00ff00>a", 0x0000FF00u},
        {"<font color=ff></font>", 0xC00000FFu},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::vector<Quad> quads = Queue(c.text, 0, 60, 0, 0, 0, Colour(0xC0FFFFFFu));
        ASSERT_FALSE(quads.empty());
        EXPECT_EQ(quads[0].argb, c.expected);
    }
    // After a tag the next character is drawn even when it opens another tag.
    EXPECT_EQ(Queue("<font color=ff></font>", 0, 60, 0).size(), 4u) << "the letters f, o, n, t";
}

TEST_F(BitmapFontDrawing, AlignmentClippingAndRotationPlaceGlyphs)
{
    // Centred in a box of 100 at scale 10: a line 4 line-heights long starts 3 font units (30 output
    // units) right of the position.
    Font wide;
    ParseText(wide,
              "common lineHeight=10 base=8 scaleW=32 scaleH=32 pages=1\npage file=\"fonts/fixture_0.tex\"\n"
              "chars count=1\nchar id=119 x=0 y=0 width=10 height=6 xoffset=0 yoffset=0 xadvance=20\n",
              true);
    wide.LoadPageTextures();
    StartFrame();
    wide.DrawString(Text("ww"), _Vector3<float>(5.0f, 50.0f, 0.0f), Colour(0xFFFFFFFFu), 10.0f,
                    _Vector2<float>(100.0f, 0.0f), Font::ALIGN_CENTRE, 1.0f, nullptr, 0.0f);
    ASSERT_EQ(System()->m_quadPoolUsed, 2);
    EXPECT_FLOAT_EQ(System()->m_quadPool[0].m_x - System()->m_quadPool[0].m_width * 0.5f, 5.0f + 30.0f);
    System()->_EndFrame(true, Plinth::DepthRange::Full);

    // Flags 15 and an empty box centre the text on the position both ways: "aa" is 10 wide and
    // its line 8 high.
    const std::vector<Quad> centred = Queue("aa", 64, 32, 0, 0, 15);
    ASSERT_EQ(centred.size(), 2u);
    EXPECT_FLOAT_EQ(centred[0].left, 59.0f);
    EXPECT_FLOAT_EQ(centred[0].top, 32.0f + 4.0f - 1.0f);
    // Right alignment and bottom alignment in a box: the line ends at the box's right edge and the
    // text sits on its bottom (the box hangs below the position).
    const std::vector<Quad> right = Queue("aa", 0, 60, 40, 24, Font::ALIGN_RIGHT | Font::VALIGN_ON);
    ASSERT_EQ(right.size(), 2u);
    EXPECT_FLOAT_EQ(right[1].left + 5.0f, 40.0f);
    EXPECT_FLOAT_EQ(right[0].top, 60.0f - 24.0f + 8.0f - 1.0f);
    // Justified: the first line of "aaa bbb" in 32 is spread to the whole width.
    const std::vector<Quad> justified =
        Queue("aaa bbb", 0, 60, 19, 0, Font::ALIGN_LEFT_JUSTIFIABLE | Font::JUSTIFY);
    ASSERT_EQ(justified.size(), 6u);
    EXPECT_NEAR(justified[2].left + 5.0f + 4.0f / 3.0f, 19.0f, 1e-4f);

    // Clipping: the first glyph lies wholly left of the rectangle and is dropped, the second is
    // trimmed on its left with its texture, the third keeps its place.
    const Plinth::PlinthRectangleT<float> clip(7.0f, 100.0f, 100.0f, 0.0f);
    const std::vector<Quad> clipped = Queue("aaa", 0, 60, 0, 0, 0, Colour(0xFFFFFFFFu), &clip);
    ASSERT_EQ(clipped.size(), 2u);
    EXPECT_FLOAT_EQ(clipped[0].left, 7.0f);
    EXPECT_FLOAT_EQ(clipped[0].width, 2.0f);
    EXPECT_FLOAT_EQ(clipped[0].uLeft, 2.0f / 32.0f);
    EXPECT_FLOAT_EQ(clipped[0].uRight, 4.0f / 32.0f);
    EXPECT_FLOAT_EQ(clipped[1].left, 10.0f);
    EXPECT_FLOAT_EQ(clipped[1].width, 4.0f);
    // Trimmed at the top, the texture's top moves down with it.
    const Plinth::PlinthRectangleT<float> top(0.0f, 57.0f, 100.0f, 0.0f);
    const std::vector<Quad> trimmed = Queue("a", 0, 60, 0, 0, 0, Colour(0xFFFFFFFFu), &top);
    ASSERT_EQ(trimmed.size(), 1u);
    EXPECT_FLOAT_EQ(trimmed[0].top, 57.0f);
    EXPECT_FLOAT_EQ(trimmed[0].height, 4.0f);
    EXPECT_FLOAT_EQ(trimmed[0].vTop, 2.0f / 32.0f);

    // A quarter turn: each glyph's corner turns about the text's origin, the sprite about its centre.
    const std::vector<Quad> turned = Queue("aa", 64, 32, 0, 0, 0, Colour(0xFFFFFFFFu), nullptr, 90.0f);
    ASSERT_EQ(turned.size(), 2u);
    EXPECT_FLOAT_EQ(turned[0].rotation, 90.0f);
    EXPECT_NEAR(turned[1].left - turned[0].left, 0.0f, 0.05f);
    EXPECT_NEAR(turned[1].top - turned[0].top, 5.0f, 0.05f);
}

// One paragraph with wrapping and colour tags, left aligned, and a centred second block, drawn once
// through the 2D system and once as page strips. The two goldens hold the same layout, colours and
// glyph placement; they differ only inside the T and L glyphs, whose cells lie away from the page's
// origin and which the 2D system's sprite route samples a little softer than a plain strip does.
void DrawParagraph(Font& font)
{
    const char* paragraph = "the <font color=ff4040>red</font> word wraps-here and <font color=8040ff40>"
                            "green</font> fades\nTL TL";
    font.DrawString(Text(paragraph), _Vector3<float>(4.0f, 60.0f, 0.0f), Colour(0xFFFFFFFFu), 8.0f,
                    _Vector2<float>(64.0f, 0.0f), 0, 1.0f, nullptr, 0.0f);
    // Box and lines chosen so both centred lines start on whole pixels.
    font.DrawString(Text("ab <font color=4080ff>cd</font>\nefg"), _Vector3<float>(72.0f, 60.0f, 0.0f),
                    Colour(0xFFFFFF00u), 8.0f, _Vector2<float>(53.0f, 0.0f), Font::ALIGN_CENTRE, 1.0f,
                    nullptr, 0.0f);
}

TEST_F(BitmapFontDrawing, ParagraphMatchesTheGoldenInAndOutOfA2DFrame)
{
    // Glyph sprites are compared as plain quads: the 2D system's texture-mesh route for pages that
    // carry a mesh is the renderer's own concern and does not sample a glyph texel for texel.
    Simple2DSystem::debug_DisableTextureMesh = true;
    StartFrame();
    DrawParagraph(m_font);
    System()->_EndFrame(true, Plinth::DepthRange::Full);
    Simple2DSystem::debug_DisableTextureMesh = false;
    EXPECT_EQ(CompareWithGolden(__FILE__, "bitmap_font_paragraph_2d", c_check), "");

    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_FALSE(System()->IsInFrame());
    const _Matrix44<float> world = _Matrix44<float>::Translation(3.0f, 4.0f, 0.0f);
    MatrixManager::m_instance.m_worldStack.Set(world);
    DrawParagraph(m_font);
    EXPECT_EQ(CompareWithGolden(__FILE__, "bitmap_font_paragraph_strips", c_check), "");
    EXPECT_EQ(std::memcmp(&MatrixManager::m_instance.m_worldStack.GetCurrent(), &world, sizeof(world)), 0)
        << "the world matrix is restored";
}

TEST_F(BitmapFontDrawing, MoreThan256GlyphsOnOnePageDrawOutsideA2DFrame)
{
    // 300 letters in 15 lines of 20 at scale 4 (a line 4 pixels high, letters 2 x 3 advancing 2.5), all
    // on the fixture's one page, so its strip holds 1800 vertices.
    std::string text;
    for (int line = 0; line < 15; ++line)
    {
        text += std::string(20, 'a');
        text += '\n';
    }
    ASSERT_FALSE(System()->IsInFrame());
    m_font.DrawString(Text(text.c_str()), _Vector3<float>(0.0f, 64.0f, 0.0f), Colour(0xFFFFFFFFu), 4.0f,
                      _Vector2<float>(0.0f, 0.0f), 0, 1.0f, nullptr, 0.0f);
    EXPECT_GE(m_font.GetPageVertexCapacity(0), size_t(300 * Font::c_verticesPerGlyph));
    // The last glyph drawn (line 15, column 20) is where the strip's end lies: its pixels are lit.
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(Plinth::Linux::ReadFrameBufferRGBA(c_width, c_height, rgba));
    auto lit = [&](int x, int yFromTop) { return rgba[(size_t(yFromTop) * c_width + x) * 4] > 200; };
    // Scale 4: letters advance 2.5 and are 2 x 3; line 15 has its top at 64 - 14*4 - 0.5.
    EXPECT_TRUE(lit(int(19 * 2.5f) + 1, 14 * 4 + 2));
    EXPECT_TRUE(lit(1, 2));
    EXPECT_FALSE(lit(int(20 * 2.5f) + 2, 14 * 4 + 2));
}
} // namespace
