/*
 * The test fills compressed blocks with repeatable bytes, decodes them once in software and once
 * through the GL driver, and compares the two images channel by channel. GLDecodeReference owns
 * the headless context and the one shader program, and its IsValid has to succeed before the other
 * methods are used, because it makes the context current and builds the program. Its Draw uploads
 * the blocks as a texture, draws them over the whole frame and returns the pixels. Formats whose
 * extension the driver lacks are passed over, and the test is skipped when there is no context or
 * no format could be compared.
 */
#include "engine/image/texture_compression.h"
#include "engine/platform/linux/gl_test_context.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The software block decoders checked against what the GL driver decodes from the same blocks.

using namespace Plinth;
using namespace Plinth::TextureCompression;

namespace
{
using Bytes = std::vector<uint8_t>;
} // namespace

namespace
{
// Draws a texture 1:1 into the headless context and reads it back, so what GL decodes can be set
// beside the software decoders.
class GLDecodeReference
{
public:
    GLDecodeReference(int width, int height) : m_context(width, height), m_width(width), m_height(height) {}

    // The order matters: BuildProgram issues GL calls, so it may run only once the context exists
    // and is current.
    bool IsValid() { return m_context.IsValid() && m_context.MakeCurrent() && BuildProgram(); }

    bool HasExtension(const char* name) const
    {
        const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        if (extensions == nullptr)
            return false;
        // A space at both ends lets the search match whole names, including the first and last in
        // the list. Without it, a longer name that merely begins with the wanted one would count
        // as a match.
        const std::string list = std::string(" ") + extensions + " ";
        return list.find(std::string(" ") + name + " ") != std::string::npos;
    }

    bool HasAlpha() const
    {
        GLint bits = 0;
        // This asks about the frame buffer bound at the moment, so the test calls it after Draw,
        // which leaves the context's own frame buffer bound.
        glGetIntegerv(GL_ALPHA_BITS, &bits);
        return bits >= 8;
    }

    // RGBA rows, top row first; empty when GL refused the upload.
    std::vector<uint8_t> Draw(GLenum format, const Bytes& data)
    {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // The initial minifying filter reads mip levels, and with only level 0 uploaded the
        // texture would be incomplete and not sample its image. Nearest sampling also keeps
        // neighbouring texels from blending into the result.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Errors left by earlier calls are drained first, so the check after the upload reports on
        // the upload alone.
        while (glGetError() != GL_NO_ERROR)
        {
        }
        glCompressedTexImage2D(GL_TEXTURE_2D, 0, format, m_width, m_height, 0, GLsizei(data.size()),
                               data.data());
        std::vector<uint8_t> rgba;
        if (glGetError() == GL_NO_ERROR)
        {
            glBindFramebuffer(GL_FRAMEBUFFER, m_context.GetFrameBuffer());
            glViewport(0, 0, m_width, m_height);
            // Blending would mix the decoded colours with the grey clear colour.
            glDisable(GL_BLEND);
            glClearColor(0.5f, 0.5f, 0.5f, 0.5f);
            glClear(GL_COLOR_BUFFER_BIT);
            glUseProgram(m_program);
            // The strip covers the whole viewport, so pixel centres fall on texel centres: at
            // width 32 the first pixel has x = -1 + 1/32, giving u = 1/64, the middle of texel 0.
            // The array is read from client memory during the draw call and must live until then.
            const GLfloat quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
            glEnableVertexAttribArray(0);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
            glFinish();
            if (!m_context.ReadPixels(rgba))
                rgba.clear();
        }
        glDeleteTextures(1, &texture);
        return rgba;
    }

private:
    bool BuildProgram()
    {
        if (m_program != 0)
            return true;
        // Texture row 0 is the image's top row, drawn at the top of the frame.
        const char* vertex = "attribute vec2 position; varying vec2 uv;\n"
                             "void main() { uv = vec2(position.x * 0.5 + 0.5, 0.5 - position.y * 0.5);\n"
                             "gl_Position = vec4(position, 0.0, 1.0); }\n";
        // The sampler uniform is never set and keeps its initial value 0, meaning texture unit 0.
        const char* fragment = "precision mediump float; varying vec2 uv; uniform sampler2D image;\n"
                               "void main() { gl_FragColor = texture2D(image, uv); }\n";
        GLuint shaders[2] = {glCreateShader(GL_VERTEX_SHADER), glCreateShader(GL_FRAGMENT_SHADER)};
        const char* sources[2] = {vertex, fragment};
        m_program = glCreateProgram();
        for (unsigned i = 0; i < 2; ++i)
        {
            glShaderSource(shaders[i], 1, &sources[i], nullptr);
            glCompileShader(shaders[i]);
            glAttachShader(m_program, shaders[i]);
        }
        // A bound location takes effect at the next link, so this must come before glLinkProgram.
        // Draw feeds the positions through index 0.
        glBindAttribLocation(m_program, 0, "position");
        glLinkProgram(m_program);
        GLint linked = 0;
        glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
        return linked != 0;
    }

    Linux::HeadlessGLContext m_context;
    int m_width;
    int m_height;
    GLuint m_program = 0;
};

// Deterministic bytes that cover every mode; ETC1 differential blocks whose second colour would
// leave 0 to 31 are invalid data and turned into individual blocks.
Bytes PseudoRandomBlocks(size_t size, bool etc)
{
    Bytes bytes(size);
    uint32_t state = 12345;
    for (uint8_t& b : bytes)
    {
        state = state * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short cycles, so the byte is taken from
        // bits 16 to 23.
        b = uint8_t(state >> 16);
    }
    for (size_t i = 0; etc && i + 8 <= size; i += 8)
    {
        // Bit 1 of the fourth byte marks a differential block; individual blocks are left as they
        // are.
        if ((bytes[i + 3] & 2) == 0)
            continue;
        for (unsigned c = 0; c < 3; ++c)
        {
            const int base = bytes[i + c] >> 3;
            // The low three bits are a signed offset from -4 to 3: 7 gives 3 - 4 = -1. A byte of
            // 0xF9 has base 31 and offset 1, and the sum 32 clears the flag.
            const int offset = int(bytes[i + c] & 3) - int(bytes[i + c] & 4);
            if (base + offset < 0 || base + offset > 31)
                bytes[i + 3] &= uint8_t(~2);
        }
    }
    return bytes;
}
} // namespace

TEST(TextureCompressionTest, AgreesWithWhatGLDecodes)
{
    constexpr int c_size = 32;
    GLDecodeReference gl(c_size, c_size);
    if (!gl.IsValid())
        GTEST_SKIP() << "no headless GL context";
    struct Case
    {
        const char* name;
        const char* extension;
        GLenum format;
        int variant; // 0 for ETC1
        bool alpha;
    };
    // Both DXT1 rows get identical blocks, since the generator restarts from the same seed, and
    // differ only in whether alpha is decoded or taken as opaque.
    const Case cases[] = {
        {"DXT1 RGB", "GL_EXT_texture_compression_s3tc", GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 1, false},
        {"DXT1 RGBA", "GL_EXT_texture_compression_s3tc", GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 1, true},
        {"DXT3", "GL_EXT_texture_compression_s3tc", GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 3, true},
        {"DXT5", "GL_EXT_texture_compression_s3tc", GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 5, true},
        {"ETC1", "GL_OES_compressed_ETC1_RGB8_texture", GL_ETC1_RGB8_OES, 0, false},
    };
    unsigned compared = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (!gl.HasExtension(c.extension))
            continue;
        const bool etc = c.variant == 0;
        // There are 8 x 8 blocks of 4 x 4 pixels: 512 bytes at 8 bytes a block for DXT1 and ETC1,
        // 1024 at 16 for DXT3 and DXT5.
        const Bytes blocks =
            PseudoRandomBlocks(size_t(c_size / 4) * (c_size / 4) * (c.variant == 1 || etc ? 8 : 16), etc);
        Bytes software(size_t(c_size) * c_size * 4);
        if (etc)
        {
            Bytes rgb(size_t(c_size) * c_size * 3);
            ASSERT_TRUE(ETC::Decompress(blocks.data(), c_size, c_size, uint32_t(blocks.size()), rgb.data()));
            for (size_t i = 0; i < size_t(c_size) * c_size; ++i)
            {
                software[i * 4 + 0] = rgb[i * 3 + 0];
                software[i * 4 + 1] = rgb[i * 3 + 1];
                software[i * 4 + 2] = rgb[i * 3 + 2];
                software[i * 4 + 3] = 255;
            }
        }
        else
        {
            Bytes bgra(software.size());
            ASSERT_TRUE(DXTC::Decompress(blocks.data(), c_size, c_size, uint32_t(blocks.size()), c.variant,
                                         bgra.data()));
            for (size_t i = 0; i < size_t(c_size) * c_size; ++i)
            {
                // The software decoder writes blue first, while the pixels read back have red
                // first, so the two are swapped.
                software[i * 4 + 0] = bgra[i * 4 + 2];
                software[i * 4 + 1] = bgra[i * 4 + 1];
                software[i * 4 + 2] = bgra[i * 4 + 0];
                software[i * 4 + 3] = c.alpha ? bgra[i * 4 + 3] : 255;
            }
        }
        const std::vector<uint8_t> drawn = gl.Draw(c.format, blocks);
        // Draw reports failure with an empty result; stopping here also keeps the loop below
        // within both buffers.
        ASSERT_EQ(drawn.size(), software.size()) << "GL refused the upload";
        const bool checkAlpha = gl.HasAlpha();
        size_t wrong = 0;
        for (size_t i = 0; i < drawn.size(); ++i)
        {
            if ((i & 3) == 3 && !checkAlpha)
                continue;
            // The published formats leave the rounding of interpolated values to the decoder:
            // llvmpipe's fixed-point blends differ from truncation by a step for the colour
            // thirds and halves and by up to two for the DXT5 alpha sevenths.
            const int tolerance = (i & 3) == 3 ? 2 : 1;
            // The counter rises only for values beyond the tolerance, and it counts them all while
            // only the first five are printed.
            if (std::abs(int(drawn[i]) - int(software[i])) > tolerance && wrong++ < 5)
                ADD_FAILURE() << "pixel " << i / 4 << " channel " << i % 4 << ": GL " << int(drawn[i])
                              << ", software " << int(software[i]);
        }
        EXPECT_EQ(wrong, 0u);
        ++compared;
    }
    RecordProperty("formats_compared", int(compared));
    if (compared == 0)
        GTEST_SKIP() << "GL exposes none of the compressed formats";
}
