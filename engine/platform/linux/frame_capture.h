#pragma once

// Frames as pictures: the bound frame buffer read back, and PNG files of 8-bit RGBA pixels. The
// host saves chosen frames with these; tests compare against golden images with them.

#include <cstdint>
#include <string>
#include <vector>

namespace Plinth
{
namespace Linux
{

// Reads the currently bound frame buffer's width x height pixels as RGBA rows, top row first (GL
// returns them bottom row first).
bool ReadFrameBufferRGBA(int width, int height, std::vector<uint8_t>& rgba);

// PNG files of 8-bit RGBA pixels, rows top first. The writer goes through a temporary file and a
// rename. Both return false with a message in error (when given).
bool WritePngRGBA(const std::string& path, const uint8_t* rgba, int width, int height,
                  std::string* error = nullptr);
bool ReadPngRGBA(const std::string& path, std::vector<uint8_t>& rgba, int& width, int& height,
                 std::string* error = nullptr);

} // namespace Linux
} // namespace Plinth
