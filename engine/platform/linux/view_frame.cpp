#include "engine/platform/linux/view_frame.h"

#include "engine/platform/linux/gl_quad.h"

namespace Plinth
{
namespace Linux
{

// The view is raised only while a screen keyboard is up, so, as with the holding image, the copy
// and the program are made for each frame and deleted after it.
void DrawViewAtItsFrame(int drawableWidth, int drawableHeight, int offsetX, int offsetY)
{
    if ((offsetX == 0 && offsetY == 0) || drawableWidth <= 0 || drawableHeight <= 0)
        return;
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    if (drawableWidth > maxSide || drawableHeight > maxSide)
        return;
    const GLuint program = GlQuad::LinkProgram();
    if (program == 0)
        return;
    GlQuad::SavedState saved;
    saved.Read();
    GLfloat clearColour[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Colour only: a frame buffer without alpha cannot be copied into a texture with it.
    glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 0, 0, drawableWidth, drawableHeight, 0);

    glViewport(0, 0, drawableWidth, drawableHeight);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    // The copy's row 0 is the frame buffer's bottom row, as GL counts; y grows up in clip space.
    const GLfloat dx = 2.0f * static_cast<GLfloat>(offsetX) / static_cast<GLfloat>(drawableWidth);
    const GLfloat dy = -2.0f * static_cast<GLfloat>(offsetY) / static_cast<GLfloat>(drawableHeight);
    const GLfloat positions[] = {-1.0f + dx, -1.0f + dy, 1.0f + dx, -1.0f + dy,
                                 -1.0f + dx, 1.0f + dy,  1.0f + dx, 1.0f + dy};
    static const GLfloat uvs[] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "u_image"), 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(GlQuad::c_positionAttribute);
    glEnableVertexAttribArray(GlQuad::c_uvAttribute);
    glVertexAttribPointer(GlQuad::c_positionAttribute, 2, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(GlQuad::c_uvAttribute, 2, GL_FLOAT, GL_FALSE, 0, uvs);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    saved.Restore();
    glDeleteTextures(1, &texture);
    glDeleteProgram(program);
}

} // namespace Linux
} // namespace Plinth
