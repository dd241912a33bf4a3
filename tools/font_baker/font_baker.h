#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Bakes a bitmap font from a TrueType or OpenType face through FreeType: the font file in the
// BMFont text form the engine's Plinth::Font reads (CR LF line ends), and its pages as Tex3 files
// written by the engine's Tex3 writer (8-bit RGBA, white with the glyph coverage as alpha).
namespace FontBakerTool
{
using Bytes = std::vector<uint8_t>;

struct Options
{
    // Pixel height of the em square.
    unsigned pixelSize = 32;
    unsigned pageSize = 256;
    // Empty pixels between packed glyphs, so filtering never reads a neighbour.
    unsigned padding = 2;
    // When above 0, every glyph is widened by a soft disc of this radius: an outline to draw
    // beneath the same font baked without one. Offsets grow by the radius, advances do not.
    unsigned outline = 0;
    // The code points to bake; those the face lacks are left out.
    std::vector<uint32_t> codePoints;
    // Prepended to each page's file name inside the font file: pages are found by that name on
    // the mounts, not beside the font file.
    std::string pageFolder;
};

struct Output
{
    std::string fontFile;
    std::vector<Bytes> pages;
    // The page files' own names ("<name>_<n>.tex"), without the page folder.
    std::vector<std::string> pageNames;
};

// False with a message when the face does not load, has none of the code points, or a glyph does
// not fit a page.
bool Bake(const Bytes& face, const std::string& name, const Options& options, Output& output,
          std::string& error);

// "32-126,160-255,8364" to code points; false on anything else.
bool ParseCodePoints(const std::string& text, std::vector<uint32_t>& codePoints);
} // namespace FontBakerTool
