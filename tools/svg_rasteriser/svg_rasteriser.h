#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Turns SVG drawings into the engine's Tex3 texture files through the engine's own SVG parser,
// rasteriser and Tex3 writer, exactly as the game would draw the file: at one pixel per document
// unit, or at a whole number of pixels per unit for displays that draw a unit with more pixels.
// The texture's image size is the drawing's size in units whatever the scale, which is how the game
// sizes what it draws.
namespace SvgRasteriserTool
{
using Bytes = std::vector<uint8_t>;

// The largest number of pixels per unit a drawing is rasterised at.
unsigned MaxPixelsPerUnit();

// False, with the reason, when the bytes are not an SVG document, the drawing has no pixels or the
// scale is not 1 to MaxPixelsPerUnit().
bool SvgToTex3(const Bytes& svg, Bytes& tex3, std::string& error, unsigned pixelsPerUnit = 1);
} // namespace SvgRasteriserTool
