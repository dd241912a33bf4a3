// svg-rasteriser <drawing.svg> <texture.tex>: one drawing to one Tex3 texture at one pixel per
// document unit.

#include "tools/svg_rasteriser/svg_rasteriser.h"
#include "tools/texture_converter/texture_converter.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: svg-rasteriser <drawing.svg> <texture.tex>\n");
        return 2;
    }
    std::string error;
    SvgRasteriserTool::Bytes svg;
    SvgRasteriserTool::Bytes tex3;
    if (!TextureConverterTool::ReadFile(argv[1], svg, error) ||
        !SvgRasteriserTool::SvgToTex3(svg, tex3, error) ||
        !TextureConverterTool::WriteFile(argv[2], tex3, error))
    {
        std::fprintf(stderr, "svg-rasteriser: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    return 0;
}
