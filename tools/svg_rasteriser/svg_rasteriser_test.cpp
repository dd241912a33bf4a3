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
    // Stored blue, green, red, alpha; a half-opaque fill over transparent black moves the colour
    // halfway too.
    EXPECT_EQ(pixels[2], 255);
    EXPECT_EQ(pixels[3], 255);
    EXPECT_EQ(pixels[7 * 4 + 0], 127);
    EXPECT_EQ(pixels[7 * 4 + 3], 127);
    loader->UnlockLayers(data);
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
