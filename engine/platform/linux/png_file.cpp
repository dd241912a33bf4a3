/*
 * Writes and reads 8-bit RGBA pictures through libpng's simplified API, rows tightly packed and
 * top row first. Writing goes to a temporary name beside the target and is renamed into place, so
 * an earlier picture survives a failed write. Reading decodes into a local buffer and touches the
 * caller's pixels and sizes only once the whole picture has decoded.
 */
#include "engine/platform/linux/frame_capture.h"

#include <cstdio>
#include <png.h>

namespace Plinth
{
namespace Linux
{

namespace
{

// Pictures larger than this are refused on reading: a corrupt header must not make us allocate
// gigabytes.
constexpr png_uint_32 c_maxSide = 16384;

void SetError(std::string* error, const std::string& text)
{
    if (error != nullptr)
        *error = text;
}

} // namespace

bool WritePngRGBA(const std::string& path, const uint8_t* rgba, int width, int height, std::string* error)
{
    if (rgba == nullptr || width <= 0 || height <= 0 || static_cast<png_uint_32>(width) > c_maxSide ||
        static_cast<png_uint_32>(height) > c_maxSide)
    {
        SetError(error, path + ": no pixels to write");
        return false;
    }
    const std::string temporary = path + "tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
    {
        SetError(error, path + ": cannot be created");
        return false;
    }

    // libpng reports its failures by longjmp; everything the jump could skip over is plain data.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    const bool encoded = png_image_write_to_stdio(&image, file, 0, rgba, width * 4, nullptr) != 0;
    const std::string why = image.message;
    png_image_free(&image);
    // The close comes before the rename because buffered bytes may fail to reach the file only
    // here, so its result counts as part of the write.
    const bool closed = std::fclose(file) == 0;
    if (!encoded || !closed || std::rename(temporary.c_str(), path.c_str()) != 0)
    {
        std::remove(temporary.c_str());
        SetError(error, path + ": cannot be written" + (why.empty() ? std::string() : " (" + why + ")"));
        return false;
    }
    return true;
}

bool ReadPngRGBA(const std::string& path, std::vector<uint8_t>& rgba, int& width, int& height,
                 std::string* error)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
    {
        SetError(error, path + ": not a readable PNG file (" + image.message + ")");
        png_image_free(&image);
        return false;
    }
    // At the limit the RGBA buffer is 16384 * 16384 * 4 bytes, 1 GiB, which still fits a 32-bit
    // size.
    if (image.width == 0 || image.height == 0 || image.width > c_maxSide || image.height > c_maxSide)
    {
        SetError(error, path + ": picture size out of range");
        png_image_free(&image);
        return false;
    }
    // Set after the header is read, which fills in the file's own format, and before the buffer is
    // sized from it: a 3 x 2 picture takes 3 * 2 * 4 = 24 bytes whatever the file stores.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0)
    {
        SetError(error, path + ": cannot be decoded (" + image.message + ")");
        png_image_free(&image);
        return false;
    }
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    rgba.swap(pixels);
    png_image_free(&image);
    return true;
}

} // namespace Linux
} // namespace Plinth
