#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Packs frames drawn as SVG into one sprite sheet: a Tex3 texture of all the frames, packed with the
// engine's atlas packing tree and written by the engine's Tex3 writer, and the sheet file the game's
// sprite-frame cache reads (version 3), naming that texture and giving each frame its place.
namespace SpriteSheetPackerTool
{
using Bytes = std::vector<uint8_t>;

struct Drawing
{
    // The frame's name in the sheet, such as "btn_jump.png".
    std::string frameName;
    // An SVG document; its viewBox gives the frame's size in units.
    Bytes svg;
};

struct Output
{
    // The sheet file, "binaries/<name>.bin" in the content.
    Bytes sheet;
    // The texture, at the path the sheet names.
    Bytes texture;
    std::string texturePath;
};

// The texture is one page of pageSize x pageSize units of 8-bit RGBA pixels, each frame apart from
// the next by the padding (in units), every drawing rasterised at pixelsPerUnit. The sheet file
// places each frame by its pixels on the page and gives its size in units, so the game draws a
// frame alike whichever resolution the page is loaded at. With a scale of 2 or more every frame
// starts on a whole block of that many pixels, so a page shrunk by the scale keeps each frame's
// pixels to itself. False with a message when a drawing does not rasterise, the frames do not fit
// the page, or two frames share a name (names are compared as the game hashes them: in any letter
// case).
bool Pack(const std::vector<Drawing>& drawings, const std::string& sheetName, unsigned pageSize,
          unsigned padding, Output& output, std::string& error, unsigned pixelsPerUnit = 1);

// "art/btn_jump.svg" is the frame "btn_jump.png".
std::string FrameNameOf(const std::string& svgPath);

// "textures/<name>.tex" and "binaries/<name>.bin".
std::string TexturePathOf(const std::string& sheetName);
std::string SheetPathOf(const std::string& sheetName);
} // namespace SpriteSheetPackerTool
