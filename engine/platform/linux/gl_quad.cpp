// The textured quad the Linux host draws over the GL view with: a tiny program of its own.

#include "engine/platform/linux/gl_quad.h"

namespace Plinth
{
namespace Linux
{
namespace GlQuad
{

namespace
{
// Positions pass through without a matrix, so callers supply clip-space corners, -1 to 1 across
// the viewport.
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

// Gives 0 on failure with the shader object already deleted, so the caller only has to clean up
// shaders that compiled.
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
} // namespace

// The names here must match the attributes declared in the vertex shader above, and the indices
// are the ones the draw call feeds.
GLuint LinkProgram()
{
    const Attribute attributes[] = {{c_positionAttribute, "a_position"}, {c_uvAttribute, "a_uv"}};
    return LinkProgram(c_vertexShader, c_fragmentShader, attributes, 2);
}

void DrawPremultipliedStrip(GLuint program, const GLfloat (&positions)[8], const GLfloat (&uvs)[8], int drawableWidth,
                            int drawableHeight)
{
    glUseProgram(program);
    // The sampler reads texture unit 0, so the image must be bound there, whichever unit is
    // active.
    glUniform1i(glGetUniformLocation(program, "u_image"), 0);
    // With no buffer bound, the pointers below are taken as addresses in client memory; with one
    // bound, they would be read as offsets into it.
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
    glEnable(GL_BLEND);
    // The colour is already multiplied by alpha, so it is added unscaled: 0.5 at alpha 0.5 over
    // 0.2 gives 0.5 + 0.2 * 0.5 = 0.6.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Four strip corners make two triangles sharing the middle two, so the corners must zigzag
    // rather than run around the edge. With culling off, their winding does not matter.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

// Both shaders are compiled before either result is checked, and every failure falls through to
// the shared clean-up at the end, so no path leaves a shader behind.
GLuint LinkProgram(const char* vertexSource, const char* fragmentSource, const Attribute* attributes,
                   int attributeCount)
{
    const GLuint vertex = CompileShader(GL_VERTEX_SHADER, vertexSource);
    const GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, fragmentSource);
    GLuint program = 0;
    if (vertex != 0 && fragment != 0)
        program = glCreateProgram();
    if (program != 0)
    {
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        // Attribute indices take effect only at the next link, so they must be bound before
        // glLinkProgram.
        for (int i = 0; i < attributeCount; ++i)
            glBindAttribLocation(program, attributes[i].m_index, attributes[i].m_name);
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

} // namespace GlQuad
} // namespace Linux
} // namespace Plinth
