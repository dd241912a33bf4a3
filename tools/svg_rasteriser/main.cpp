// svg-rasteriser [--scale <pixels per unit>] <drawing.svg> <texture.tex>: one drawing to one Tex3
// texture, at one pixel per document unit unless the scale says more.

#include "tools/svg_rasteriser/svg_rasteriser.h"
#include "tools/texture_converter/texture_converter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Exits with 2 for a bad command line, 1 when reading, converting or writing fails, and 0 on
// success.
int main(int argc, char** argv)
{
    unsigned scale = 1;
    int arg = 1;
    if (argc > 2 && std::strcmp(argv[1], "--scale") == 0)
    {
        char* end = nullptr;
        const unsigned long parsed = std::strtoul(argv[2], &end, 10);
        // Rejects text without digits, trailing characters such as "2x", and zero. The upper bound
        // is tested before narrowing to unsigned, so an overflowing number, which strtoul returns
        // as its largest value, is refused too.
        if (end == argv[2] || *end != '\0' || parsed == 0 || parsed > SvgRasteriserTool::MaxPixelsPerUnit())
        {
            std::fprintf(stderr, "svg-rasteriser: --scale is 1 to %u pixels per unit\n",
                         SvgRasteriserTool::MaxPixelsPerUnit());
            return 2;
        }
        scale = unsigned(parsed);
        arg = 3;
    }
    if (argc - arg != 2)
    {
        std::fprintf(stderr,
                     "usage: svg-rasteriser [--scale <pixels per unit>] <drawing.svg> <texture.tex>\n");
        return 2;
    }
    std::string error;
    SvgRasteriserTool::Bytes svg;
    SvgRasteriserTool::Bytes tex3;
    // The chain stops at the first failure, so the output path is not touched until a complete
    // texture is in memory.
    if (!TextureConverterTool::ReadFile(argv[arg], svg, error) ||
        !SvgRasteriserTool::SvgToTex3(svg, tex3, error, scale) ||
        !TextureConverterTool::WriteFile(argv[arg + 1], tex3, error))
    {
        std::fprintf(stderr, "svg-rasteriser: %s: %s\n", argv[arg], error.c_str());
        return 1;
    }
    return 0;
}
