// The program's Tex3 output read back through the engine's reader chain: size, pixel format and
// pixels as the rasteriser drew them; refusals exit non-zero and leave no file.

#include "engine/core/test_temp_folder.h"
#include "engine/image/texture_loader.h"
#include "tools/svg_rasteriser/svg_rasteriser.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
using SvgRasteriserTool::Bytes;

const char c_drawing[] =
    "<svg viewBox=\"0 0 8 4\"><rect width=\"4\" height=\"4\" fill=\"#ff0000\"/>"
    "<rect x=\"4\" width=\"4\" height=\"4\" fill=\"#0000ff\" fill-opacity=\"0.5\"/></svg>";

int RunProgram(const std::string& arguments)
{
    return std::system((std::string(SVG_RASTERISER_PROGRAM) + " " + arguments + " 2>/dev/null").c_str());
}

TEST(SvgRasteriserTool, ProgramWritesATex3TheEngineReadsBack)
{
    Plinth::Testing::TempFolder folder("svg-rasteriser");
    const std::filesystem::path input = folder.Path() / "drawing.svg";
    const std::filesystem::path output = folder.Path() / "drawing.tex";
    std::ofstream(input) << c_drawing;
    ASSERT_EQ(RunProgram(input.string() + " " + output.string()), 0);

    std::ifstream in(output, std::ios::binary);
    const Bytes tex3((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(tex3.size(), 4u);
    EXPECT_EQ(std::string(tex3.begin(), tex3.begin() + 3), "TEX");
    EXPECT_EQ(tex3[3], 1);

    Plinth::SmartPtr<Plinth::TextureLoader> loader =
        Plinth::TextureLoader::CreateLoader(tex3.data(), uint32_t(tex3.size()));
    const Plinth::TextureSource::Data* data = loader->LockLayers();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->m_dataInfo.m_width, 8);
    EXPECT_EQ(data->m_dataInfo.m_height, 4);
    uint32_t size = 0;
    const uint8_t* pixels = data->GetLayer(0, 0, size);
    ASSERT_EQ(size, 8u * 4u * 4u);
    // Stored blue, green, red, alpha, with straight alpha as the engine's batches blend it: a
    // half-opaque fill keeps its whole colour.
    EXPECT_EQ(pixels[2], 255);
    EXPECT_EQ(pixels[3], 255);
    EXPECT_EQ(pixels[7 * 4 + 0], 255);
    EXPECT_EQ(pixels[7 * 4 + 2], 0);
    EXPECT_EQ(pixels[7 * 4 + 3], 127);
    loader->UnlockLayers(data);
}

// The textures hold straight alpha, as the engine's batches blend every texture: a translucent fill
// keeps its whole colour at any scale instead of being darkened by its own opacity.
TEST(SvgRasteriserTool, HalfOpaqueRedStaysRedWithHalfItsAlpha)
{
    const char drawing[] = "<svg viewBox=\"0 0 4 4\"><rect width=\"4\" height=\"4\" fill=\"#ff0000\" "
                           "fill-opacity=\"0.5\"/></svg>";
    const Bytes svg(drawing, drawing + sizeof(drawing) - 1);
    for (unsigned scale : {1u, 2u})
    {
        Bytes tex3;
        std::string error;
        ASSERT_TRUE(SvgRasteriserTool::SvgToTex3(svg, tex3, error, scale)) << error;
        Plinth::SmartPtr<Plinth::TextureLoader> loader =
            Plinth::TextureLoader::CreateLoader(tex3.data(), uint32_t(tex3.size()));
        const Plinth::TextureSource::Data* data = loader->LockLayers();
        ASSERT_NE(data, nullptr);
        uint32_t size = 0;
        const uint8_t* pixels = data->GetLayer(0, 0, size);
        ASSERT_EQ(size, 4u * 4u * 4u * scale * scale);
        for (uint32_t i = 0; i < size; i += 4)
        {
            // Stored blue, green, red, alpha.
            EXPECT_NEAR(pixels[i + 2], 255, 1) << "scale " << scale << " pixel " << i / 4;
            EXPECT_NEAR(pixels[i + 1], 0, 1) << "scale " << scale << " pixel " << i / 4;
            EXPECT_NEAR(pixels[i + 0], 0, 1) << "scale " << scale << " pixel " << i / 4;
            EXPECT_NEAR(pixels[i + 3], 128, 1) << "scale " << scale << " pixel " << i / 4;
        }
        loader->UnlockLayers(data);
    }
}

// At two pixels a unit the texture is twice as wide and high, its image size stays the drawing's
// size in units, and each two-by-two block averages to the pixel drawn at one pixel a unit once
// the straight colours are weighted by their coverage: halving the larger drawing so gives the
// drawing at the smaller size. The edges fall inside pixels (a third of a unit in), each pixel cut
// by one shape's edge; where two shapes' edges share a pixel the larger drawing is the truer, since
// it keeps them apart where one pixel blends them as if they overlapped.
TEST(SvgRasteriserTool, AtTwoPixelsAUnitItKeepsTheImageSizeAndHalvesToTheOnePixelDrawing)
{
    const char drawing[] = "<svg viewBox=\"0 0 8 4\"><rect x=\"0.33\" y=\"0.5\" width=\"4\" height=\"2.2\" "
                           "fill=\"#ff8000\"/><circle cx=\"6.6\" cy=\"2\" r=\"1.1\" fill=\"#2040c0\" "
                           "fill-opacity=\"0.7\"/></svg>";
    const Bytes svg(drawing, drawing + sizeof(drawing) - 1);
    Bytes one;
    Bytes two;
    std::string error;
    ASSERT_TRUE(SvgRasteriserTool::SvgToTex3(svg, one, error)) << error;
    ASSERT_TRUE(SvgRasteriserTool::SvgToTex3(svg, two, error, 2)) << error;
    Plinth::SmartPtr<Plinth::TextureLoader> small =
        Plinth::TextureLoader::CreateLoader(one.data(), uint32_t(one.size()));
    Plinth::SmartPtr<Plinth::TextureLoader> large =
        Plinth::TextureLoader::CreateLoader(two.data(), uint32_t(two.size()));
    const Plinth::TextureSource::Data* a = small->LockLayers();
    const Plinth::TextureSource::Data* b = large->LockLayers();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->m_dataInfo.m_width, 16);
    EXPECT_EQ(b->m_dataInfo.m_height, 8);
    EXPECT_EQ(b->m_dataInfo.m_imageWidth, 8u);
    EXPECT_EQ(b->m_dataInfo.m_imageHeight, 4u);
    EXPECT_EQ(a->m_dataInfo.m_imageWidth, 8u);
    uint32_t sizeA = 0;
    uint32_t sizeB = 0;
    const uint8_t* pa = a->GetLayer(0, 0, sizeA);
    const uint8_t* pb = b->GetLayer(0, 0, sizeB);
    ASSERT_EQ(sizeA, 8u * 4u * 4u);
    ASSERT_EQ(sizeB, 16u * 8u * 4u);
    int partial = 0;
    for (unsigned y = 0; y < 4; ++y)
    {
        for (unsigned x = 0; x < 8; ++x)
        {
            // Compared premultiplied, where a block's mean is exact and a faint pixel's colour,
            // divided back by a small alpha, carries no large rounding step.
            const uint8_t* single = pa + (y * 8 + x) * 4;
            for (unsigned c = 0; c < 4; ++c)
            {
                auto weighted = [c](const uint8_t* pixel)
                { return c == 3 ? int(pixel[3]) : (int(pixel[c]) * pixel[3] + 127) / 255; };
                int sum = 0;
                for (unsigned d = 0; d < 4; ++d)
                    sum += weighted(pb + ((2 * y + d / 2) * 16 + 2 * x + d % 2) * 4);
                const int one = weighted(single);
                EXPECT_NEAR((sum + 2) / 4, one, 2) << x << ", " << y << " byte " << c;
                partial += c == 3 && one > 0 && one < 255;
            }
        }
    }
    EXPECT_GT(partial, 4) << "the drawing's edges should cut pixels";
    small->UnlockLayers(a);
    large->UnlockLayers(b);

    Bytes none;
    EXPECT_FALSE(SvgRasteriserTool::SvgToTex3(svg, none, error, 0));
    EXPECT_FALSE(SvgRasteriserTool::SvgToTex3(svg, none, error, SvgRasteriserTool::MaxPixelsPerUnit() + 1));
    Plinth::Testing::TempFolder folder("svg-rasteriser");
    const std::filesystem::path input = folder.Path() / "drawing.svg";
    std::ofstream(input) << drawing;
    EXPECT_EQ(RunProgram("--scale 2 " + input.string() + " " + (folder.Path() / "two.tex").string()), 0);
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "two.tex"));
    EXPECT_NE(RunProgram("--scale 0 " + input.string() + " " + (folder.Path() / "zero.tex").string()), 0);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "zero.tex"));
}

TEST(SvgRasteriserTool, RefusesWhatIsNotADrawingAndWritesNothing)
{
    Plinth::Testing::TempFolder folder("svg-rasteriser");
    for (const char* text : {"<html/>", "not xml at all", "<svg viewBox=\"0 0 0 10\"/>"})
    {
        const std::filesystem::path input = folder.Path() / "bad.svg";
        const std::filesystem::path output = folder.Path() / "bad.tex";
        std::ofstream(input) << text;
        EXPECT_NE(RunProgram(input.string() + " " + output.string()), 0) << text;
        EXPECT_FALSE(std::filesystem::exists(output)) << text;

        Bytes tex3;
        std::string error;
        EXPECT_FALSE(SvgRasteriserTool::SvgToTex3(Bytes(text, text + std::char_traits<char>::length(text)),
                                                  tex3, error));
        EXPECT_FALSE(error.empty());
    }
    EXPECT_NE(RunProgram(""), 0) << "usage";
}
} // namespace
