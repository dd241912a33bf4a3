// sprite-sheet-packer [--size <units>] [--padding <units>] [--scale <pixels per unit>] <content-folder>
//                     <sheet-name> <drawing.svg>...
// Writes <content-folder>/textures/<sheet-name>.tex and <content-folder>/binaries/<sheet-name>.bin.
// Each drawing is the frame of its file name with ".png" for ".svg" (a name already ending in
// ".jpg" or ".png" drops only the ".svg"). Files are replaced only when
// the whole sheet was packed, the sheet file last, so it never names a texture that was not written.
// The page is --size units square (256) and the drawings are rasterised at --scale pixels per unit
// (1), so the texture is size x scale pixels a side.

#include "tools/sprite_sheet_packer/sprite_sheet_packer.h"
#include "tools/texture_converter/texture_converter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{
bool ParseNumber(const char* text, unsigned& value)
{
    char* end = nullptr;
    const unsigned long parsed = std::strtoul(text, &end, 10);
    if (end == text || *end != '\0' || parsed > 65535)
        return false;
    value = unsigned(parsed);
    return true;
}

bool WriteInto(const std::string& folder, const std::string& relative,
               const SpriteSheetPackerTool::Bytes& bytes, std::string& error)
{
    const std::filesystem::path path = std::filesystem::path(folder) / relative;
    std::error_code made;
    std::filesystem::create_directories(path.parent_path(), made);
    return TextureConverterTool::WriteFile(path.string(), bytes, error);
}
} // namespace

int main(int argc, char** argv)
{
    unsigned size = 256;
    unsigned padding = 2;
    unsigned scale = 1;
    int arg = 1;
    for (; arg + 1 < argc && argv[arg][0] == '-'; arg += 2)
    {
        unsigned* target = std::strcmp(argv[arg], "--size") == 0      ? &size
                           : std::strcmp(argv[arg], "--padding") == 0 ? &padding
                           : std::strcmp(argv[arg], "--scale") == 0   ? &scale
                                                                      : nullptr;
        if (target == nullptr || !ParseNumber(argv[arg + 1], *target))
        {
            std::fprintf(stderr, "%s: bad option %s\n", argv[0], argv[arg]);
            return 2;
        }
    }
    if (argc - arg < 3)
    {
        std::fprintf(stderr,
                     "usage: %s [--size <units>] [--padding <units>] [--scale <pixels per unit>] "
                     "<content-folder> <sheet-name> <drawing.svg>...\n",
                     argv[0]);
        return 2;
    }
    const std::string folder = argv[arg];
    const std::string name = argv[arg + 1];
    std::string error;
    std::vector<SpriteSheetPackerTool::Drawing> drawings;
    for (int i = arg + 2; i < argc; ++i)
    {
        SpriteSheetPackerTool::Drawing drawing;
        drawing.frameName = SpriteSheetPackerTool::FrameNameOf(argv[i]);
        if (!TextureConverterTool::ReadFile(argv[i], drawing.svg, error))
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        drawings.push_back(std::move(drawing));
    }
    SpriteSheetPackerTool::Output output;
    if (!SpriteSheetPackerTool::Pack(drawings, name, size, padding, output, error, scale) ||
        !WriteInto(folder, output.texturePath, output.texture, error) ||
        !WriteInto(folder, SpriteSheetPackerTool::SheetPathOf(name), output.sheet, error))
    {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
        return 1;
    }
    return 0;
}
