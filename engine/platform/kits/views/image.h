#pragma once

// A picture as the views kit's sheets take it: decoded from PNG bytes, or made from RGBA rows.
// It owns its pixels.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Plinth
{
namespace Kits
{
class Image
{
public:
    // Pictures with a longer side are refused: a header must not make us allocate gigabytes.
    static constexpr uint32_t c_maxSide = 16384;

    // Null unless the bytes start with the PNG signature and a well-formed header chunk (13 bytes,
    // sides 1 to c_maxSide, a bit depth the colour type allows) and then decode.
    static std::unique_ptr<Image> FromPngData(const uint8_t* bytes, size_t size);
    // Rows top first, width x 4 bytes each; null for an empty or oversized picture or too few bytes.
    static std::unique_ptr<Image> FromRGBA(const uint8_t* rgba, size_t size, int width, int height);

    // Only the signature and the header chunk, nothing decoded.
    static bool HasPngHeader(const uint8_t* bytes, size_t size, uint32_t* width = nullptr, uint32_t* height = nullptr);

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // RGBA rows, top first.
    const std::vector<uint8_t>& GetPixels() const { return m_pixels; }

private:
    Image() = default;

    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_pixels;
};
} // namespace Kits
} // namespace Plinth
