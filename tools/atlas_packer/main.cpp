// atlas-packer [--size <pixels>] [--padding <pixels>] <output-folder> <atlas-name> <picture>...
// Writes <output-folder>/<atlas-name>.atlas and its pages <atlas-name>_<n>.tex. Each picture is
// found in the atlas under its file name without extension. Files are replaced only when the whole
// atlas was packed.

#include "tools/atlas_packer/atlas_packer.h"
#include "tools/texture_converter/texture_converter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
} // namespace

int main(int argc, char** argv)
{
    unsigned size = 1024;
    unsigned padding = 1;
    int arg = 1;
    for (; arg + 1 < argc && argv[arg][0] == '-'; arg += 2)
    {
        unsigned* target = std::strcmp(argv[arg], "--size") == 0      ? &size
                           : std::strcmp(argv[arg], "--padding") == 0 ? &padding
                                                                      : nullptr;
        if (target == nullptr || !ParseNumber(argv[arg + 1], *target))
        {
            std::fprintf(stderr, "%s: bad option %s\n", argv[0], argv[arg]);
            return 2;
        }
    }
    if (argc - arg < 3)
    {
        std::fprintf(
            stderr,
            "usage: %s [--size <pixels>] [--padding <pixels>] <output-folder> <atlas-name> <picture>...\n",
            argv[0]);
        return 2;
    }
    const std::string folder = argv[arg];
    const std::string name = argv[arg + 1];
    std::string error;
    std::vector<AtlasPackerTool::Image> images;
    for (int i = arg + 2; i < argc; ++i)
    {
        AtlasPackerTool::Image image;
        image.name = AtlasPackerTool::ImageNameOf(argv[i]);
        if (!TextureConverterTool::ReadFile(argv[i], image.file, error))
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        images.push_back(std::move(image));
    }
    AtlasPackerTool::Output output;
    if (!AtlasPackerTool::Pack(images, size, padding, name, output, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    for (size_t i = 0; i < output.pages.size(); ++i)
    {
        if (!TextureConverterTool::WriteFile(folder + "/" + output.pageNames[i], output.pages[i], error))
        {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    // The atlas goes last, so it never names pages that were not written.
    if (!TextureConverterTool::WriteFile(folder + "/" + name + ".atlas", output.atlas, error))
    {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
