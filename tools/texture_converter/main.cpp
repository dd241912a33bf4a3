// texture-converter --to-tex3 <picture.png> <output.tex>
// texture-converter --to-png <input.tex> <output.png>
// texture-converter --next-pow2 <input.tex> <output.tex>
// Converts with the engine's own readers and writers; the output is replaced only when the whole
// conversion succeeded.

#include "tools/texture_converter/texture_converter.h"

#include <cstdio>
#include <cstring>
#include <string>

// Loads the whole input, converts it in memory and only then opens the output, so a failed
// conversion leaves an existing file alone. Exits with 2 for a bad command line and 1 for a
// failure in any later step.
int main(int argc, char** argv)
{
    // The count is tested first, so argv[1] is read only when it exists. At most one of the three
    // flags can be true.
    const bool toTex3 = argc == 4 && std::strcmp(argv[1], "--to-tex3") == 0;
    const bool toPng = argc == 4 && std::strcmp(argv[1], "--to-png") == 0;
    const bool toPow2 = argc == 4 && std::strcmp(argv[1], "--next-pow2") == 0;
    if (!toTex3 && !toPng && !toPow2)
    {
        std::fprintf(stderr,
                     "usage: %s --to-tex3 <picture.png> <output.tex>\n"
                     "       %s --to-png <input.tex> <output.png>\n"
                     "       %s --next-pow2 <input.tex> <output.tex>\n",
                     argv[0], argv[0], argv[0]);
        return 2;
    }
    std::string error;
    TextureConverterTool::Bytes input;
    TextureConverterTool::Bytes output;
    if (!TextureConverterTool::ReadFile(argv[2], input, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // With the usage check passed, neither of the first two flags being set means --next-pow2.
    const bool converted = toTex3  ? TextureConverterTool::ImageToTex3(input, output, error)
                           : toPng ? TextureConverterTool::Tex3ToPng(input, output, error)
                                   : TextureConverterTool::Tex3ToNextPow2(input, output, error);
    if (!converted)
    {
        // The converters know nothing of paths, so the input's name is added here; ReadFile and
        // WriteFile already put the path in their messages.
        std::fprintf(stderr, "%s: %s\n", argv[2], error.c_str());
        return 1;
    }
    if (!TextureConverterTool::WriteFile(argv[3], output, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
