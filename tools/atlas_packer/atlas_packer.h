#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Packs pictures into texture-atlas pages with the engine's own packing tree and writes the atlas
// file the engine reads (Plinth::TextureAtlas::Load) beside one Tex3 texture per page, written by
// the engine's Tex3 writer. Each image is keyed as the UI looks it up: by its name.
namespace AtlasPackerTool
{
using Bytes = std::vector<uint8_t>;

struct Image
{
    // The name the image is found under (the picture's file name without folder and extension).
    std::string name;
    // A picture file the engine's image reader takes (PNG, JPEG, TGA, GIF).
    Bytes file;
};

struct Output
{
    Bytes atlas;
    // One Tex3 file per page, and the file names the atlas gives them (beside the atlas file).
    std::vector<Bytes> pages;
    std::vector<std::string> pageNames;
};

// Packs the images into pages of pageSize x pageSize (8-bit RGBA) with the given padding. The pages
// are named "<baseName>_<page>.tex". False with a message when a picture does not decode, does not
// fit a page, or two images share a name.
bool Pack(const std::vector<Image>& images, unsigned pageSize, unsigned padding, const std::string& baseName,
          Output& output, std::string& error);

// The image name of a picture path: its file name without folders and extension.
std::string ImageNameOf(const std::string& path);
} // namespace AtlasPackerTool
