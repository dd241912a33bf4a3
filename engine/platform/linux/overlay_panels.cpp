#include "engine/platform/linux/overlay_panels.h"

#include "engine/platform/linux/gl_quad.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace Plinth
{
namespace Linux
{

namespace
{

struct Panel
{
    uint32_t m_id;
    OverlayRect m_rect;
    OverlayClick m_click;
    void* m_user;
    // Set for a region: it is not drawn and takes only the touches it accepts.
    OverlayAccept m_accept = nullptr;
};

struct OwnedTouch
{
    uint64_t m_touchId;
    // 0 once its panel has gone: the touch is still swallowed, but clicks nothing.
    uint32_t m_panelId;
};

struct Overlay
{
    std::vector<Panel> m_panels;
    std::vector<OwnedTouch> m_touches;
    uint32_t m_nextId = 1;
};

Overlay& GetOverlay()
{
    static Overlay s_overlay;
    return s_overlay;
}

const Panel* FindPanel(uint32_t id)
{
    for (const Panel& panel : GetOverlay().m_panels)
        if (panel.m_id == id)
            return &panel;
    return nullptr;
}

bool AcceptEverything(void*, float, float)
{
    return true;
}

// The topmost panel under the point; 0 for none.
uint32_t PanelAt(float x, float y)
{
    const std::vector<Panel>& panels = GetOverlay().m_panels;
    for (auto it = panels.rbegin(); it != panels.rend(); ++it)
        if (it->m_rect.Contains(x, y) && (it->m_accept == nullptr || it->m_accept(it->m_user, x, y)))
            return it->m_id;
    return 0;
}

// The panels' rectangles as quads of two triangles each, in one draw: a scissored clear for each
// rectangle costs a software rasteriser more than the whole draw does.
struct PanelVertex
{
    GLfloat m_x;
    GLfloat m_y;
    // The bytes a clear to the panel's colours writes, so the quads show what clears would.
    GLubyte m_rgba[4];
};

constexpr int c_slabs = 16;
constexpr size_t c_verticesPerPanel = (1 + c_slabs) * 6;
constexpr GLubyte c_panelColour[4] = {20, 20, 26, 255};
constexpr GLubyte c_markColour[4] = {235, 235, 235, 255};

// The quad's attribute slots, whose enabled state GlQuad::SavedState puts back.
constexpr GLuint c_positionAttribute = GlQuad::c_positionAttribute;
constexpr GLuint c_colourAttribute = GlQuad::c_uvAttribute;

const char c_vertexShader[] = "attribute vec2 a_position;\n"
                              "attribute vec4 a_colour;\n"
                              "varying vec4 v_colour;\n"
                              "void main()\n"
                              "{\n"
                              "    v_colour = a_colour;\n"
                              "    gl_Position = vec4(a_position, 0.0, 1.0);\n"
                              "}\n";
const char c_fragmentShader[] = "precision mediump float;\n"
                                "varying vec4 v_colour;\n"
                                "void main()\n"
                                "{\n"
                                "    gl_FragColor = v_colour;\n"
                                "}\n";

struct Drawing
{
    GLuint m_program = 0;
    std::vector<PanelVertex> m_vertices;
};

Drawing& GetDrawing()
{
    static Drawing s_drawing;
    return s_drawing;
}

GLuint LinkPanelProgram()
{
    const GlQuad::Attribute attributes[] = {{c_positionAttribute, "a_position"}, {c_colourAttribute, "a_colour"}};
    return GlQuad::LinkProgram(c_vertexShader, c_fragmentShader, attributes, 2);
}

// A rectangle in view points as the whole pixels it covers (ends cut toward zero), two triangles
// in clip space over the given drawable.
void AddRect(std::vector<PanelVertex>& vertices, float x, float y, float width, float height, float scaleX,
             float scaleY, int drawableWidth, int drawableHeight, const GLubyte (&rgba)[4])
{
    const int left = static_cast<int>(x * scaleX);
    const int right = static_cast<int>((x + width) * scaleX);
    const int top = static_cast<int>(y * scaleY);
    const int bottom = static_cast<int>((y + height) * scaleY);
    if (right <= left || bottom <= top)
        return;
    // Edges fall on pixel boundaries, half a pixel from any centre, so rounding cannot move them.
    const GLfloat x0 = 2.0f * static_cast<GLfloat>(left) / static_cast<GLfloat>(drawableWidth) - 1.0f;
    const GLfloat x1 = 2.0f * static_cast<GLfloat>(right) / static_cast<GLfloat>(drawableWidth) - 1.0f;
    // GL counts rows from the bottom.
    const GLfloat y0 = 1.0f - 2.0f * static_cast<GLfloat>(bottom) / static_cast<GLfloat>(drawableHeight);
    const GLfloat y1 = 1.0f - 2.0f * static_cast<GLfloat>(top) / static_cast<GLfloat>(drawableHeight);
    const GLfloat corners[6][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x0, y1}, {x1, y0}, {x1, y1}};
    for (const auto& corner : corners)
        vertices.push_back(PanelVertex{corner[0], corner[1], {rgba[0], rgba[1], rgba[2], rgba[3]}});
}

// A dark panel and a light triangle pointing right at its centre, built from thin slabs.
void AddPanel(std::vector<PanelVertex>& vertices, const OverlayRect& rect, float scaleX, float scaleY,
              int drawableWidth, int drawableHeight)
{
    AddRect(vertices, rect.m_x, rect.m_y, rect.m_width, rect.m_height, scaleX, scaleY, drawableWidth,
            drawableHeight, c_panelColour);
    const float side = std::min(rect.m_width, rect.m_height) * 0.4f;
    const float left = rect.m_x + (rect.m_width - side * 0.87f) * 0.5f;
    const float top = rect.m_y + (rect.m_height - side) * 0.5f;
    for (int i = 0; i < c_slabs; ++i)
    {
        const float centre = (static_cast<float>(i) + 0.5f) / c_slabs;
        const float length = side * 0.87f * (1.0f - std::abs(centre - 0.5f) * 2.0f);
        AddRect(vertices, left, top + side * static_cast<float>(i) / c_slabs, length, side / c_slabs, scaleX,
                scaleY, drawableWidth, drawableHeight, c_markColour);
    }
}

// Draws the vertices with the program over the whole drawable, each quad over the ones before it,
// and puts back the GL state it changes.
void DrawVertices(GLuint program, const std::vector<PanelVertex>& vertices, int drawableWidth, int drawableHeight)
{
    GlQuad::SavedState saved;
    saved.Read();
    glUseProgram(program);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(c_positionAttribute);
    glEnableVertexAttribArray(c_colourAttribute);
    glVertexAttribPointer(c_positionAttribute, 2, GL_FLOAT, GL_FALSE, sizeof(PanelVertex), &vertices[0].m_x);
    glVertexAttribPointer(c_colourAttribute, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(PanelVertex),
                          vertices[0].m_rgba);
    glViewport(0, 0, drawableWidth, drawableHeight);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
    saved.Restore();
}

} // namespace

uint32_t ShowOverlayPanel(const OverlayRect& rect, OverlayClick click, void* user)
{
    Overlay& overlay = GetOverlay();
    const uint32_t id = overlay.m_nextId++;
    if (overlay.m_nextId == 0)
        overlay.m_nextId = 1;
    overlay.m_panels.push_back(Panel{id, rect, click, user});
    // The draw fills its vertices every frame; they grow here, not in a frame's draw.
    GetDrawing().m_vertices.reserve(overlay.m_panels.size() * c_verticesPerPanel);
    return id;
}

uint32_t ShowOverlayRegion(const OverlayRect& rect, OverlayAccept accept, OverlayClick click, void* user)
{
    Overlay& overlay = GetOverlay();
    const uint32_t id = overlay.m_nextId++;
    if (overlay.m_nextId == 0)
        overlay.m_nextId = 1;
    // A region that accepted nothing would never be hit; one that names no test takes every touch.
    overlay.m_panels.push_back(Panel{id, rect, click, user, accept != nullptr ? accept : &AcceptEverything});
    return id;
}

void MoveOverlayPanel(uint32_t id, const OverlayRect& rect)
{
    for (Panel& panel : GetOverlay().m_panels)
        if (panel.m_id == id)
            panel.m_rect = rect;
}

void RemoveOverlayPanel(uint32_t id)
{
    Overlay& overlay = GetOverlay();
    overlay.m_panels.erase(std::remove_if(overlay.m_panels.begin(), overlay.m_panels.end(),
                                          [id](const Panel& panel) { return panel.m_id == id; }),
                           overlay.m_panels.end());
    for (OwnedTouch& touch : overlay.m_touches)
        if (touch.m_panelId == id)
            touch.m_panelId = 0;
}

bool IsOverlayPanelShown(uint32_t id)
{
    return id != 0 && FindPanel(id) != nullptr;
}

int GetOverlayPanelCount()
{
    return static_cast<int>(GetOverlay().m_panels.size());
}

bool HandleOverlayTouch(uint64_t touchId, Touch::Phase phase, float x, float y)
{
    Overlay& overlay = GetOverlay();
    auto owned = std::find_if(overlay.m_touches.begin(), overlay.m_touches.end(),
                              [touchId](const OwnedTouch& touch) { return touch.m_touchId == touchId; });
    if (owned == overlay.m_touches.end())
    {
        if (phase != Touch::Began)
            return false;
        const uint32_t panel = PanelAt(x, y);
        if (panel == 0)
            return false;
        overlay.m_touches.push_back(OwnedTouch{touchId, panel});
        return true;
    }
    if (phase != Touch::Ended && phase != Touch::Cancelled)
        return true;
    const uint32_t panelId = owned->m_panelId;
    overlay.m_touches.erase(owned);
    if (phase == Touch::Ended && panelId != 0 && PanelAt(x, y) == panelId)
    {
        const Panel* panel = FindPanel(panelId);
        if (panel != nullptr && panel->m_click != nullptr)
            panel->m_click(panel->m_user);
    }
    return true;
}

bool PrepareOverlayPanels()
{
    Drawing& drawing = GetDrawing();
    if (drawing.m_program == 0)
        drawing.m_program = LinkPanelProgram();
    if (drawing.m_program == 0)
        return false;
    // The driver builds its code for a program and state at the first draw: a quad of no area in
    // the panels' state builds it now rather than in the frame a panel first shows.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
    {
        const std::vector<PanelVertex> empty(6, PanelVertex{0.0f, 0.0f, {0, 0, 0, 0}});
        DrawVertices(drawing.m_program, empty, 1, 1);
    }
    return true;
}

void ReleaseOverlayPanels(bool contextCurrent)
{
    Drawing& drawing = GetDrawing();
    if (contextCurrent && drawing.m_program != 0)
        glDeleteProgram(drawing.m_program);
    drawing.m_program = 0;
}

void DrawOverlayPanels(int drawableWidth, int drawableHeight, float viewWidth, float viewHeight)
{
    const Overlay& overlay = GetOverlay();
    if (overlay.m_panels.empty() || drawableWidth <= 0 || drawableHeight <= 0 || viewWidth <= 0.0f ||
        viewHeight <= 0.0f)
        return;
    Drawing& drawing = GetDrawing();
    const float scaleX = static_cast<float>(drawableWidth) / viewWidth;
    const float scaleY = static_cast<float>(drawableHeight) / viewHeight;
    drawing.m_vertices.clear();
    for (const Panel& panel : overlay.m_panels)
        if (panel.m_accept == nullptr)
            AddPanel(drawing.m_vertices, panel.m_rect, scaleX, scaleY, drawableWidth, drawableHeight);
    if (drawing.m_vertices.empty())
        return;
    // Without a prepared program (a context that was never prepared) one is made for this draw.
    const GLuint program = drawing.m_program != 0 ? drawing.m_program : LinkPanelProgram();
    if (program == 0)
        return;
    DrawVertices(program, drawing.m_vertices, drawableWidth, drawableHeight);
    if (program != drawing.m_program)
        glDeleteProgram(program);
}

} // namespace Linux
} // namespace Plinth
