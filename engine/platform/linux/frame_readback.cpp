#include "engine/platform/linux/frame_capture.h"

#include <GLES2/gl2.h>
#include <cstring>

namespace Plinth
{
namespace Linux
{

bool ReadFrameBufferRGBA(int width, int height, std::vector<uint8_t>& rgba)
{
    if (width <= 0 || height <= 0)
        return false;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    rgba.resize(rowBytes * static_cast<size_t>(height));
    // Rows of 4-byte pixels are always 4-aligned, but the pack alignment is someone else's state.
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Errors left by earlier calls are not ours; bounded, since without a context some drivers
    // report an error on every call.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i)
    {
    }
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    const bool read = glGetError() == GL_NO_ERROR;
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    if (!read)
        return false;

    // GL's first row is the bottom one; pictures start at the top.
    std::vector<uint8_t> row(rowBytes);
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
    {
        uint8_t* a = rgba.data() + static_cast<size_t>(top) * rowBytes;
        uint8_t* b = rgba.data() + static_cast<size_t>(bottom) * rowBytes;
        std::memcpy(row.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, row.data(), rowBytes);
    }
    return true;
}

} // namespace Linux
} // namespace Plinth
