#pragma once

// What the host draws over the GL view with (the holding image, the raised view): a program that
// draws a textured quad, with attribute 0 the position and 1 the texture coordinate, and the GL
// state such a drawing changes. Main thread, with the view's context current.

#include <GLES2/gl2.h>

namespace Plinth
{
namespace Linux
{
namespace GlQuad
{

constexpr GLuint c_positionAttribute = 0;
constexpr GLuint c_uvAttribute = 1;

// The program, or 0 when it cannot be made; its sampler is "u_image". The caller deletes it.
GLuint LinkProgram();

// An attribute's name in a shader and the index it is bound to.
struct Attribute
{
    GLuint m_index;
    const char* m_name;
};
// Any other program the host draws with, from its two shaders' sources, or 0 when it cannot be
// made. The caller deletes it.
GLuint LinkProgram(const char* vertexSource, const char* fragmentSource, const Attribute* attributes,
                   int attributeCount);

// Draws the bound texture's premultiplied pixels over the bound frame buffer with the program, as
// a strip of four corners (positions in clip space, texture coordinates beside them), blending on
// and the tests that could cut it off. The caller reads and restores the state around it.
void DrawPremultipliedStrip(GLuint program, const GLfloat (&positions)[8], const GLfloat (&uvs)[8], int drawableWidth,
                            int drawableHeight);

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

} // namespace GlQuad
} // namespace Linux
} // namespace Plinth
