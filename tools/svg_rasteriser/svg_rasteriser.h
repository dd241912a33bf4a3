#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Turns SVG drawings into the engine's Tex3 texture files through the engine's own SVG parser,
// rasteriser and Tex3 writer: one pixel per document unit, exactly as the game would draw the file.
namespace SvgRasteriserTool
{
using Bytes = std::vector<uint8_t>;

// False, with the reason, when the bytes are not an SVG document or the drawing has no pixels.
bool SvgToTex3(const Bytes& svg, Bytes& tex3, std::string& error);
} // namespace SvgRasteriserTool
