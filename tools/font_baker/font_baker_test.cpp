// The baker's output read back through the engine: the font file by Plinth::Font::Load with its
// pages through the texture loader, each glyph's metrics as FreeType gives them and its coverage
// on its page where the font file says.

#include "tools/font_baker/font_baker.h"
#include "tools/texture_converter/texture_converter.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/string_hash.h"
#include "engine/core/test_temp_folder.h"
#include "engine/image/texture_source.h"
#include "engine/resources/bitmap_font.h"
#include "engine/image/texture_loader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace Plinth;

namespace
{
// Both tests read this installed system font, one by handing the path to the baker program and one
// by loading the bytes, so neither can pass on a machine without it.
const char c_face[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Alpha of the page's pixel (R, G, B, A rows) at page coordinates.
unsigned AlphaAt(const TextureSource::Data& page, unsigned x, unsigned y)
{
    // GetLayer reports the layer's size here, but nothing compares the index with it, so callers
    // must pass coordinates inside the page. On a page 128 pixels wide, x 5 and y 2 give (2 * 128
    // + 5) * 4 + 3 = 1047, the alpha byte of that pixel.
    uint32_t size = 0;
    const uint8_t* pixels = page.GetLayer(0, 0, size);
    return pixels[(size_t(y) * page.m_dataInfo.m_width + x) * 4 + 3];
}

class FontBakerProgram : public ::testing::Test
{
protected:

    Testing::TempFolder m_folder{"font-baker"};
};

TEST_F(FontBakerProgram, BakedFontLoadsThroughTheEngineWithItsPages)
{
    // A small page forces several pages; an outline widens every inked glyph by twice its radius.
    for (unsigned outline : {0u, 2u})
    {
        // Names the outline in a failure message, since both passes run the same checks.
        SCOPED_TRACE("outline " + std::to_string(outline));
        const std::string name = "baked" + std::to_string(outline);
        // The range 32-126 holds 95 code points and 233 adds one, which makes the 96 glyphs
        // expected below. The page folder "fonts/" matches where the files land under the mounted
        // root, so the page names in the font file resolve.
        const std::string command = std::string(FONT_BAKER_PROGRAM) + " --size 20 --page 128 --outline " +
                                    std::to_string(outline) + " --chars 32-126,233 --page-folder fonts/ " +
                                    c_face + " " + (m_folder.Path() / "fonts").string() + " " + name;
        // The folder has to exist before the program runs, as its main has no step that creates
        // one.
        std::filesystem::create_directories(m_folder.Path() / "fonts");
        // The program returns 1 or 2 on failure. An assertion is used because the rest of the test
        // needs the files it writes.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;

        std::string error;
        FontBakerTool::Bytes text;
        ASSERT_TRUE(TextureConverterTool::ReadFile((m_folder.Path() / "fonts" / (name + ".fnt")).string(),
                                                   text, error));
        // The format's own line ends, every line.
        size_t lineFeeds = 0;
        for (size_t i = 0; i < text.size(); ++i)
        {
            if (text[i] == '\n')
            {
                ++lineFeeds;
                ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "line feed at " << i;
            }
        }
        // One line for each of the 96 glyphs and at least one header line must come to more than
        // 96.
        EXPECT_GT(lineFeeds, 96u);

        FileSystem_Direct* folder = new FileSystem_Direct();
        folder->Initialise(m_folder.Path().string().c_str(), true);
        // The mount root is the temporary folder itself, so "fonts/baked0.fnt" is found as a
        // relative path. The 15 is the length of the hashed text.
        FileManager::GetInstance()->AddSystem(folder, StringHash("font-baker-test", 15), 5);
        {
            // The inner scope destroys the font, the page and its lock before the file system they
            // were loaded through is removed.
            Font font;
            ASSERT_TRUE(font.Load(("fonts/" + name + ".fnt").c_str()));
            EXPECT_EQ(font.GetGlyphCount(), 96);
            EXPECT_EQ(font.GetFilledGlyphCount(), 96);
            // With a single page the loop below would not show that page numbers and names advance
            // together.
            ASSERT_GT(font.GetPageCount(), 1);
            EXPECT_EQ(font.GetScaleW(), 128);
            for (int32_t i = 0; i < font.GetPageCount(); ++i)
            {
                EXPECT_STREQ(font.GetPage(i).m_fileName,
                             ("fonts/" + name + "_" + std::to_string(i) + ".tex").c_str());
                EXPECT_TRUE(font.GetPage(i).m_texture);
            }
            // Line height is in pixels and so exceeds the 20 pixel em, while the base is checked
            // as a fraction between 0.5 and 1.
            EXPECT_GT(font.GetLineHeight(), 20.0f);
            EXPECT_GT(font.GetBase(), 0.5f);
            EXPECT_LT(font.GetBase(), 1.0f);
            ASSERT_NE(font.GetCharTemplate(233), nullptr);
            ASSERT_NE(font.GetCharTemplate(' '), nullptr);
            EXPECT_GT(font.GetCharTemplate(' ')->xadvance, 0.0f);
            // Outlines leave advances alone, so the two fonts lay text out alike.
            EXPECT_NEAR(font.MeasureString(
                            []
                            {
                                // The proxy is static because the iterator initialised from it is
                                // used after the lambda has returned.
                                static Utf8StringProxy proxy("Hello");
                                Utf8StringIterator it;
                                it.Init(proxy);
                                return it;
                            }()),
                        0.0f + font.GetCharTemplate('H')->xadvance + font.GetCharTemplate('e')->xadvance +
                            2 * font.GetCharTemplate('l')->xadvance + font.GetCharTemplate('o')->xadvance,
                        1e-5f);

            // "I" is a solid bar: the middle of its cell on its page is fully inked.
            const CharTemplate* bar = font.GetCharTemplate('I');
            ASSERT_NE(bar, nullptr);
            const float lineHeight = font.GetLineHeight();
            // Glyph sizes are stored as fractions of the line height. Multiplying gives pixels
            // again, and adding 0.5 before the cast rounds to the nearest, so 3.9999 becomes 4 and
            // not 3.
            const unsigned width = unsigned(bar->width * lineHeight + 0.5f);
            const unsigned height = unsigned(bar->height * lineHeight + 0.5f);
            // An outline adds its radius on both sides, so with radius 2 the bar must be at least
            // 6 pixels wide.
            EXPECT_GE(width, 2u + 2 * outline);
            SmartPtr<TextureSource> page(
                TextureLoader::CreateLoader(font.GetPage(bar->page).m_fileName, nullptr));
            ASSERT_TRUE(page);
            // The lock stays in scope while the pixels are read, because the page data is reached
            // through it.
            TextureSource::AutoLock lock(page);
            ASSERT_TRUE(lock);
            // Positions are fractions of the 128 pixel page, unlike the sizes above: 0.25 gives
            // 32.5, which the cast cuts to 32.
            const unsigned left = unsigned(bar->x * 128.0f + 0.5f);
            const unsigned top = unsigned(bar->y * 128.0f + 0.5f);
            EXPECT_EQ(AlphaAt(*lock.GetData(), left + width / 2, top + height / 2), 255u);
            // Cells are padded: the pixel left of the cell is empty.
            EXPECT_EQ(AlphaAt(*lock.GetData(), left - 1, top + height / 2), 0u);
        }
        // The next pass mounts a new file system under the same hash, so this one has to go first.
        FileManager::GetInstance()->RemoveSystem(folder);
    }
}

TEST(FontBakerTool, RefusesWhatItCannotBake)
{
    FontBakerTool::Options options;
    FontBakerTool::Output output;
    std::string error;
    ASSERT_TRUE(FontBakerTool::ParseCodePoints("65-67,32", options.codePoints));
    // The result comes back in ascending order, although 32 was written after the range.
    EXPECT_EQ(options.codePoints, (std::vector<uint32_t>{32, 65, 66, 67}));
    EXPECT_FALSE(FontBakerTool::ParseCodePoints("70-65", options.codePoints));
    EXPECT_FALSE(FontBakerTool::ParseCodePoints("a", options.codePoints));
    // Three arbitrary bytes cannot be a font, and the message is checked too, so that a failure
    // for another reason does not pass.
    EXPECT_FALSE(FontBakerTool::Bake({1, 2, 3}, "x", options, output, error));
    EXPECT_NE(error.find("not a face"), std::string::npos) << error;

    FontBakerTool::Bytes face;
    ASSERT_TRUE(TextureConverterTool::ReadFile(c_face, face, error)) << error;
    // U+E000 is the first private use code point. The case rests on the face having no glyph
    // there, which leaves nothing to bake.
    options.codePoints = {0xE000};
    EXPECT_FALSE(FontBakerTool::Bake(face, "x", options, output, error));
    EXPECT_NE(error.find("none of the code points"), std::string::npos) << error;
    // At an em of 200 pixels a "W" is far wider than a 64 pixel page, so no packing could place
    // it.
    options.codePoints = {'W'};
    options.pixelSize = 200;
    options.pageSize = 64;
    EXPECT_FALSE(FontBakerTool::Bake(face, "x", options, output, error));
    EXPECT_NE(error.find("does not fit"), std::string::npos) << error;
}
} // namespace
