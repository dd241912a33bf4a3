// The holding image over the GL view: a copy of its pixels and a textured quad over the whole
// drawable, drawn with a tiny program of its own.

#include "engine/platform/linux/holding_image.h"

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

const char c_vertexShader[] = "attribute vec2 a_position;\n"
                              "attribute vec2 a_uv;\n"
                              "varying vec2 v_uv;\n"
                              "void main()\n"
                              "{\n"
                              "    v_uv = a_uv;\n"
                              "    gl_Position = vec4(a_position, 0.0, 1.0);\n"
                              "}\n";
const char c_fragmentShader[] = "precision mediump float;\n"
                                "uniform sampler2D u_image;\n"
                                "varying vec2 v_uv;\n"
                                "void main()\n"
                                "{\n"
                                "    gl_FragColor = texture2D(u_image, v_uv);\n"
                                "}\n";
constexpr GLuint c_positionAttribute = 0;
constexpr GLuint c_uvAttribute = 1;

GLuint CompileShader(GLenum type, const char* source)
{
    const GLuint shader = glCreateShader(type);
    if (shader == 0)
        return 0;
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE)
    {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint LinkProgram()
{
    const GLuint vertex = CompileShader(GL_VERTEX_SHADER, c_vertexShader);
    const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, c_fragmentShader);
    GLuint program = 0;
    if (vertex != 0 && fragment != 0)
        program = glCreateProgram();
    if (program != 0)
    {
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glBindAttribLocation(program, c_positionAttribute, "a_position");
        glBindAttribLocation(program, c_uvAttribute, "a_uv");
        glLinkProgram(program);
        GLint linked = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE)
        {
            glDeleteProgram(program);
            program = 0;
        }
    }
    // A program keeps its shaders alive while attached; these names are no longer needed.
    if (vertex != 0)
        glDeleteShader(vertex);
    if (fragment != 0)
        glDeleteShader(fragment);
    return program;
}

// What the quad changes, read before and put back after.
struct SavedState
{
    GLint m_program = 0;
    GLint m_activeTexture = GL_TEXTURE0;
    GLint m_texture = 0;
    GLint m_arrayBuffer = 0;
    GLint m_viewport[4] = {};
    GLint m_blendFactors[4] = {GL_ONE, GL_ZERO, GL_ONE, GL_ZERO};
    GLint m_attributeEnabled[2] = {};
    GLboolean m_blend = GL_FALSE;
    GLboolean m_depthTest = GL_FALSE;
    GLboolean m_cullFace = GL_FALSE;
    GLboolean m_scissorTest = GL_FALSE;
    GLboolean m_stencilTest = GL_FALSE;

    void Read()
    {
        glGetIntegerv(GL_CURRENT_PROGRAM, &m_program);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &m_activeTexture);
        glActiveTexture(GL_TEXTURE0);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &m_texture);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &m_arrayBuffer);
        glGetIntegerv(GL_VIEWPORT, m_viewport);
        glGetIntegerv(GL_BLEND_SRC_RGB, &m_blendFactors[0]);
        glGetIntegerv(GL_BLEND_DST_RGB, &m_blendFactors[1]);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &m_blendFactors[2]);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &m_blendFactors[3]);
        glGetVertexAttribiv(c_positionAttribute, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &m_attributeEnabled[0]);
        glGetVertexAttribiv(c_uvAttribute, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &m_attributeEnabled[1]);
        m_blend = glIsEnabled(GL_BLEND);
        m_depthTest = glIsEnabled(GL_DEPTH_TEST);
        m_cullFace = glIsEnabled(GL_CULL_FACE);
        m_scissorTest = glIsEnabled(GL_SCISSOR_TEST);
        m_stencilTest = glIsEnabled(GL_STENCIL_TEST);
    }

    static void Enable(GLenum capability, GLboolean on)
    {
        if (on == GL_TRUE)
            glEnable(capability);
        else
            glDisable(capability);
    }

    void Restore() const
    {
        glUseProgram(static_cast<GLuint>(m_program));
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(m_texture));
        glActiveTexture(static_cast<GLenum>(m_activeTexture));
        glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(m_arrayBuffer));
        glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
        glBlendFuncSeparate(static_cast<GLenum>(m_blendFactors[0]), static_cast<GLenum>(m_blendFactors[1]),
                            static_cast<GLenum>(m_blendFactors[2]), static_cast<GLenum>(m_blendFactors[3]));
        if (m_attributeEnabled[0] == GL_FALSE)
            glDisableVertexAttribArray(c_positionAttribute);
        if (m_attributeEnabled[1] == GL_FALSE)
            glDisableVertexAttribArray(c_uvAttribute);
        Enable(GL_BLEND, m_blend);
        Enable(GL_DEPTH_TEST, m_depthTest);
        Enable(GL_CULL_FACE, m_cullFace);
        Enable(GL_SCISSOR_TEST, m_scissorTest);
        Enable(GL_STENCIL_TEST, m_stencilTest);
    }
};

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
    const GLuint program = LinkProgram();
    if (program == 0)
        return;

    SavedState saved;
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

    // Texture row 0 is the picture's top row, so the top of the view takes v = 0.
    static const GLfloat positions[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
    static const GLfloat uvs[] = {0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "u_image"), 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(c_positionAttribute);
    glEnableVertexAttribArray(c_uvAttribute);
    glVertexAttribPointer(c_positionAttribute, 2, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(c_uvAttribute, 2, GL_FLOAT, GL_FALSE, 0, uvs);
    glViewport(0, 0, drawableWidth, drawableHeight);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    // Premultiplied pixels over whatever the GL view holds.
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    saved.Restore();
    glDeleteTextures(1, &texture);
    glDeleteProgram(program);
}

} // namespace Linux
} // namespace Plinth
