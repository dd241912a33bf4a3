#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Turns pictures into the engine's Tex3 texture files and back, through the engine's own image
// reader, Tex3 writer, Tex3 reader and PNG writer, so content is written exactly as the game reads
// it.
namespace TextureConverterTool
{
using Bytes = std::vector<uint8_t>;

// A PNG (or any picture the engine's image reader takes: JPEG, TGA, GIF) to a Tex3 file image
// holding its pixels as decoded: first row on top, the reader's pixel format.
bool ImageToTex3(const Bytes& image, Bytes& tex3, std::string& error);

// A Tex3 file image to a PNG of its first layer's top level, converted to 8 bits a channel with
// alpha. Formats without a converter to that (compressed ones) are refused.
bool Tex3ToPng(const Bytes& tex3, Bytes& png, std::string& error);

// A Tex3 file image resampled to the next power of two in each dimension by the engine's own
// scaler, as loading would resample it, with its image size kept: the game then loads it as it is.
// A texture already a power of two square comes back unchanged.
bool Tex3ToNextPow2(const Bytes& tex3, Bytes& out, std::string& error);

bool ReadFile(const std::string& path, Bytes& bytes, std::string& error);
// Replaces the file through a temporary file beside it and a rename, so an interrupted run leaves
// the old file or the new one.
bool WriteFile(const std::string& path, const Bytes& bytes, std::string& error);
} // namespace TextureConverterTool
