// font-baker [--size <pixels>] [--page <pixels>] [--padding <pixels>] [--outline <pixels>]
//            [--chars <ranges>] [--page-folder <prefix>] <face.ttf> <output-folder> <name>
// Writes <output-folder>/<name>.fnt and its pages <name>_<n>.tex. The font file names each page as
// <prefix><name>_<n>.tex, the name the game's texture manager finds it under. Code points default
// to 32-126,160-255.

#include "tools/font_baker/font_baker.h"
#include "tools/texture_converter/texture_converter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
// Accepts a decimal number up to 65535 and leaves value untouched on failure, so a default stays
// in place. Input too large for strtoul comes back as its maximum, and "-5" wraps to a huge
// number; the limit refuses both.
bool ParseNumber(const char* text, unsigned& value)
{
    char* end = nullptr;
    const unsigned long parsed = std::strtoul(text, &end, 10);
    // For empty text end stays at the start, and for "12px" it stops at the "p"; both are refused.
    if (end == text || *end != '\0' || parsed > 65535)
        return false;
    value = unsigned(parsed);
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    FontBakerTool::Options options;
    std::string chars = "32-126,160-255";
    int arg = 1;
    // Options are taken in pairs, up to the first argument without a leading "-". A lone trailing
    // "--size" has no value after it, so the loop leaves it and the count check below prints the
    // usage.
    for (; arg + 1 < argc && argv[arg][0] == '-'; arg += 2)
    {
        const char* option = argv[arg];
        const char* value = argv[arg + 1];
        bool good = true;
        if (std::strcmp(option, "--size") == 0)
            good = ParseNumber(value, options.pixelSize);
        else if (std::strcmp(option, "--page") == 0)
            good = ParseNumber(value, options.pageSize);
        else if (std::strcmp(option, "--padding") == 0)
            good = ParseNumber(value, options.padding);
        else if (std::strcmp(option, "--outline") == 0)
            good = ParseNumber(value, options.outline);
        else if (std::strcmp(option, "--chars") == 0)
            chars = value;
        else if (std::strcmp(option, "--page-folder") == 0)
            options.pageFolder = value;
        else
            good = false;
        // Exit code 2 marks a bad command line, while 1 is kept for failures to read, bake or
        // write.
        if (!good)
        {
            std::fprintf(stderr, "%s: bad option %s\n", argv[0], option);
            return 2;
        }
    }
    if (argc - arg != 3)
    {
        std::fprintf(
            stderr,
            "usage: %s [--size <pixels>] [--page <pixels>] [--padding <pixels>] [--outline <pixels>] "
            "[--chars <ranges>] [--page-folder <prefix>] <face.ttf> <output-folder> <name>\n",
            argv[0]);
        return 2;
    }
    // Parsed after the loop, so the default ranges and those given by --chars go through the same
    // check, and the last --chars wins.
    if (!FontBakerTool::ParseCodePoints(chars, options.codePoints))
    {
        std::fprintf(stderr, "%s: bad code point ranges %s\n", argv[0], chars.c_str());
        return 2;
    }
    const std::string folder = argv[arg + 1];
    const std::string name = argv[arg + 2];
    std::string error;
    FontBakerTool::Bytes face;
    if (!TextureConverterTool::ReadFile(argv[arg], face, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    FontBakerTool::Output output;
    // Baking happens wholly in memory, so a refused face stops the program before it writes a
    // file.
    if (!FontBakerTool::Bake(face, name, options, output, error))
    {
        std::fprintf(stderr, "%s: %s\n", argv[arg], error.c_str());
        return 1;
    }
    // Names and pages are matched by index. The first failed write ends the program and leaves the
    // pages already written in place.
    for (size_t i = 0; i < output.pages.size(); ++i)
    {
        if (!TextureConverterTool::WriteFile(folder + "/" + output.pageNames[i], output.pages[i], error))
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    // The font file goes last, so it never names pages that were not written.
    const FontBakerTool::Bytes fontFile(output.fontFile.begin(), output.fontFile.end());
    if (!TextureConverterTool::WriteFile(folder + "/" + name + ".fnt", fontFile, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
