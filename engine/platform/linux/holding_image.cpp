// The holding image over the GL view: a copy of its pixels and a textured quad over the whole
// drawable, drawn with a tiny program of its own.

#include "engine/platform/linux/holding_image.h"

#include "engine/platform/linux/gl_quad.h"

#include <GLES2/gl2.h>
#include <cstddef>
#include <vector>

namespace Plinth
{
namespace Linux
{

namespace
{

constexpr int c_maxSide = 16384;

struct HoldingImage
{
    bool m_shown = false;
    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_pixels;
};

HoldingImage& Image()
{
    static HoldingImage s_image;
    return s_image;
}

} // namespace

bool ShowHoldingImage(const uint8_t* rgba, int width, int height)
{
    HoldingImage& image = Image();
    if (rgba == nullptr || width <= 0 || height <= 0 || width > c_maxSide || height > c_maxSide)
        return false;
    image.m_pixels.assign(rgba, rgba + static_cast<size_t>(width) * static_cast<size_t>(height) * 4u);
    image.m_width = width;
    image.m_height = height;
    image.m_shown = true;
    return true;
}

void RemoveHoldingImage()
{
    HoldingImage& image = Image();
    image.m_shown = false;
    image.m_width = 0;
    image.m_height = 0;
    std::vector<uint8_t>().swap(image.m_pixels);
}

bool IsHoldingImageShown()
{
    return Image().m_shown;
}

// The image is only up for the few frames before the engine has started, so its program and
// texture are made for each drawing and deleted after it: nothing outlives the context it was
// made in, whichever host or run comes next.
void DrawHoldingImage(int drawableWidth, int drawableHeight)
{
    const HoldingImage& image = Image();
    if (!image.m_shown || drawableWidth <= 0 || drawableHeight <= 0)
        return;
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    if (image.m_width > maxSide || image.m_height > maxSide)
        return;
    const GLuint program = GlQuad::LinkProgram();
    if (program == 0)
        return;

    GlQuad::SavedState saved;
    saved.Read();

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Sides need not be powers of two: no mip levels, clamped edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Rows of four-byte pixels are always four-aligned, whatever unpack alignment is set.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.m_width, image.m_height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 image.m_pixels.data());

    // Texture row 0 is the picture's top row, so the top of the view takes the top v.
    static const GLfloat positions[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
    const HoldingImageRect r = HoldingImageFill(image.m_width, image.m_height, drawableWidth, drawableHeight);
    const GLfloat uvs[] = {r.uLeft, r.vBottom, r.uRight, r.vBottom, r.uLeft, r.vTop, r.uRight, r.vTop};
    // Premultiplied pixels over whatever the GL view holds.
    GlQuad::DrawPremultipliedStrip(program, positions, uvs, drawableWidth, drawableHeight);

    saved.Restore();
    glDeleteTextures(1, &texture);
    glDeleteProgram(program);
}

HoldingImageRect HoldingImageFill(int imageWidth, int imageHeight, int drawableWidth, int drawableHeight)
{
    HoldingImageRect whole{0.0f, 0.0f, 1.0f, 1.0f};
    if (imageWidth <= 0 || imageHeight <= 0 || drawableWidth <= 0 || drawableHeight <= 0)
        return whole;
    // The drawable's aspect over the image's: above 1 the image is too tall and loses rows, below
    // 1 too wide and loses columns.
    const double ratio = (static_cast<double>(drawableWidth) / drawableHeight) /
                         (static_cast<double>(imageWidth) / imageHeight);
    if (ratio > 1.0)
    {
        const float cut = static_cast<float>((1.0 - 1.0 / ratio) / 2.0);
        return {0.0f, cut, 1.0f, 1.0f - cut};
    }
    const float cut = static_cast<float>((1.0 - ratio) / 2.0);
    return {cut, 0.0f, 1.0f - cut, 1.0f};
}

} // namespace Linux
} // namespace Plinth
