#include "engine/platform/linux/overlay_panels.h"

#include "engine/platform/linux/gl_quad.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace Plinth
{
namespace Linux
{

namespace
{

struct Panel
{
    uint32_t m_id = 0;
    OverlayRect m_rect;
    OverlayClick m_click = nullptr;
    void* m_user = nullptr;
    // Set for a region: it is not drawn and takes only the touches it accepts.
    OverlayAccept m_accept = nullptr;
    OverlayMark m_mark = OverlayMark::Play;
    // Premultiplied RGBA, uploaded to the texture at the first draw that shows it.
    std::vector<uint8_t> m_picture;
    int m_pictureWidth = 0;
    int m_pictureHeight = 0;
    GLuint m_texture = 0;
    bool m_uploaded = false;
    // Below 0: no bar.
    float m_progress = -1.0f;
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

Panel* FindPanel(uint32_t id)
{
    for (Panel& panel : GetOverlay().m_panels)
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
// The squares each stroke of a close mark's cross is laid from.
constexpr int c_crossSteps = 12;
// The most a panel draws: its ground, a mark (a play mark's slabs, or a close mark's ground and
// cross) and a bar's ground, track and fill.
constexpr size_t c_verticesPerPanel = (1 + std::max(c_slabs, 1 + 2 * c_crossSteps) + 3) * 6;
constexpr GLubyte c_panelColour[4] = {20, 20, 26, 255};
constexpr GLubyte c_markColour[4] = {235, 235, 235, 255};
constexpr GLubyte c_closeColour[4] = {48, 48, 56, 255};
constexpr GLubyte c_trackColour[4] = {70, 70, 80, 255};
constexpr GLubyte c_barColour[4] = {235, 235, 235, 255};
// Pictures larger than this on a side are refused: they come from outside.
constexpr int c_largestPictureSide = 4096;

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
    GLuint m_pictureProgram = 0;
    std::vector<PanelVertex> m_vertices;
    // Textures of panels that went, deleted by the next draw, which has the context current.
    std::vector<GLuint> m_retiredTextures;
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

// A light triangle pointing right at the panel's centre, built from thin slabs.
void AddPlayMark(std::vector<PanelVertex>& vertices, const OverlayRect& rect, float scaleX, float scaleY,
                 int drawableWidth, int drawableHeight)
{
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

// A light cross on a grey square filling the panel, its strokes laid from squares along the
// diagonals.
void AddCloseMark(std::vector<PanelVertex>& vertices, const OverlayRect& rect, float scaleX, float scaleY,
                  int drawableWidth, int drawableHeight)
{
    AddRect(vertices, rect.m_x, rect.m_y, rect.m_width, rect.m_height, scaleX, scaleY, drawableWidth,
            drawableHeight, c_closeColour);
    const float side = std::min(rect.m_width, rect.m_height) * 0.5f;
    const float stroke = side / 6.0f;
    const float left = rect.m_x + (rect.m_width - side) * 0.5f;
    const float top = rect.m_y + (rect.m_height - side) * 0.5f;
    for (int i = 0; i < c_crossSteps; ++i)
    {
        const float along = (side - stroke) * static_cast<float>(i) / (c_crossSteps - 1);
        AddRect(vertices, left + along, top + along, stroke, stroke, scaleX, scaleY, drawableWidth, drawableHeight,
                c_markColour);
        AddRect(vertices, left + side - stroke - along, top + along, stroke, stroke, scaleX, scaleY, drawableWidth,
                drawableHeight, c_markColour);
    }
}

// A bar across the panel's foot on a dark rim, so it stands out of any picture: its track, and
// the share of it filled.
void AddProgress(std::vector<PanelVertex>& vertices, const OverlayRect& rect, float share, float scaleX,
                 float scaleY, int drawableWidth, int drawableHeight)
{
    const float margin = std::min(rect.m_width, rect.m_height) * 0.05f;
    const float height = std::max(std::min(rect.m_width, rect.m_height) * 0.025f, 2.0f);
    const float width = rect.m_width - 2.0f * margin;
    const float top = rect.m_y + rect.m_height - margin - height;
    const float rim = height * 0.5f;
    AddRect(vertices, rect.m_x + margin - rim, top - rim, width + 2.0f * rim, height + 2.0f * rim, scaleX, scaleY,
            drawableWidth, drawableHeight, c_panelColour);
    AddRect(vertices, rect.m_x + margin, top, width, height, scaleX, scaleY, drawableWidth, drawableHeight,
            c_trackColour);
    AddRect(vertices, rect.m_x + margin, top, width * std::min(share, 1.0f), height, scaleX, scaleY, drawableWidth,
            drawableHeight, c_barColour);
}

// The panel's ground, or with a picture the ground alone: the picture goes over it, the rest over
// the picture.
void AddGround(std::vector<PanelVertex>& vertices, const Panel& panel, float scaleX, float scaleY,
               int drawableWidth, int drawableHeight)
{
    const OverlayRect& rect = panel.m_rect;
    if (panel.m_mark != OverlayMark::Close)
        AddRect(vertices, rect.m_x, rect.m_y, rect.m_width, rect.m_height, scaleX, scaleY, drawableWidth,
                drawableHeight, c_panelColour);
}

void AddMarks(std::vector<PanelVertex>& vertices, const Panel& panel, float scaleX, float scaleY, int drawableWidth,
              int drawableHeight)
{
    const OverlayRect& rect = panel.m_rect;
    if (panel.m_mark == OverlayMark::Play)
        AddPlayMark(vertices, rect, scaleX, scaleY, drawableWidth, drawableHeight);
    else if (panel.m_mark == OverlayMark::Close)
        AddCloseMark(vertices, rect, scaleX, scaleY, drawableWidth, drawableHeight);
    if (panel.m_progress >= 0.0f)
        AddProgress(vertices, rect, panel.m_progress, scaleX, scaleY, drawableWidth, drawableHeight);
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

// Draws what is gathered and starts again; the vertices keep their room.
void Flush(GLuint program, std::vector<PanelVertex>& vertices, int drawableWidth, int drawableHeight)
{
    if (!vertices.empty())
        DrawVertices(program, vertices, drawableWidth, drawableHeight);
    vertices.clear();
}

// The panel's texture, uploaded at the first draw after its picture was set; 0 when it has no
// picture or the driver takes none that large.
GLuint PanelTexture(Panel& panel)
{
    if (panel.m_picture.empty())
        return 0;
    if (panel.m_uploaded)
        return panel.m_texture;
    panel.m_uploaded = true;
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    if (panel.m_pictureWidth > maxSide || panel.m_pictureHeight > maxSide)
    {
        if (panel.m_texture != 0)
            glDeleteTextures(1, &panel.m_texture);
        panel.m_texture = 0;
        return 0;
    }
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    if (panel.m_texture == 0)
        glGenTextures(1, &panel.m_texture);
    glBindTexture(GL_TEXTURE_2D, panel.m_texture);
    // Sides need not be powers of two: no mip levels, clamped edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, panel.m_pictureWidth, panel.m_pictureHeight, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, panel.m_picture.data());
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    return panel.m_texture;
}

// The picture as large as fits in the panel with its shape kept, centred, over what is drawn.
void DrawPicture(GLuint program, GLuint texture, const Panel& panel, float scaleX, float scaleY, int drawableWidth,
                 int drawableHeight)
{
    const OverlayRect& rect = panel.m_rect;
    const float fit = std::min(rect.m_width / static_cast<float>(panel.m_pictureWidth),
                               rect.m_height / static_cast<float>(panel.m_pictureHeight));
    const float width = static_cast<float>(panel.m_pictureWidth) * fit;
    const float height = static_cast<float>(panel.m_pictureHeight) * fit;
    const float left = (rect.m_x + (rect.m_width - width) * 0.5f) * scaleX;
    const float top = (rect.m_y + (rect.m_height - height) * 0.5f) * scaleY;
    const GLfloat x0 = 2.0f * left / static_cast<GLfloat>(drawableWidth) - 1.0f;
    const GLfloat x1 = 2.0f * (left + width * scaleX) / static_cast<GLfloat>(drawableWidth) - 1.0f;
    const GLfloat y0 = 1.0f - 2.0f * (top + height * scaleY) / static_cast<GLfloat>(drawableHeight);
    const GLfloat y1 = 1.0f - 2.0f * top / static_cast<GLfloat>(drawableHeight);
    const GLfloat positions[] = {x0, y0, x1, y0, x0, y1, x1, y1};
    // Texture row 0 is the picture's top row.
    static const GLfloat uvs[] = {0.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    GlQuad::SavedState saved;
    saved.Read();
    glBindTexture(GL_TEXTURE_2D, texture);
    GlQuad::DrawPremultipliedStrip(program, positions, uvs, drawableWidth, drawableHeight);
    saved.Restore();
}

void DeleteRetiredTextures(Drawing& drawing, bool contextCurrent)
{
    if (contextCurrent && !drawing.m_retiredTextures.empty())
        glDeleteTextures(static_cast<GLsizei>(drawing.m_retiredTextures.size()), drawing.m_retiredTextures.data());
    drawing.m_retiredTextures.clear();
}

} // namespace

namespace
{
uint32_t AddPanelEntry(const OverlayRect& rect, OverlayClick click, void* user, OverlayAccept accept)
{
    Overlay& overlay = GetOverlay();
    const uint32_t id = overlay.m_nextId++;
    if (overlay.m_nextId == 0)
        overlay.m_nextId = 1;
    Panel panel;
    panel.m_id = id;
    panel.m_rect = rect;
    panel.m_click = click;
    panel.m_user = user;
    panel.m_accept = accept;
    overlay.m_panels.push_back(std::move(panel));
    return id;
}
} // namespace

uint32_t ShowOverlayPanel(const OverlayRect& rect, OverlayClick click, void* user)
{
    const uint32_t id = AddPanelEntry(rect, click, user, nullptr);
    // The draw fills its vertices every frame; they grow here, not in a frame's draw.
    GetDrawing().m_vertices.reserve(GetOverlay().m_panels.size() * c_verticesPerPanel);
    return id;
}

uint32_t ShowOverlayRegion(const OverlayRect& rect, OverlayAccept accept, OverlayClick click, void* user)
{
    // A region that accepted nothing would never be hit; one that names no test takes every touch.
    return AddPanelEntry(rect, click, user, accept != nullptr ? accept : &AcceptEverything);
}

void MoveOverlayPanel(uint32_t id, const OverlayRect& rect)
{
    if (Panel* panel = FindPanel(id))
        panel->m_rect = rect;
}

void SetOverlayPanelMark(uint32_t id, OverlayMark mark)
{
    if (Panel* panel = FindPanel(id))
        panel->m_mark = mark;
}

bool SetOverlayPanelPicture(uint32_t id, const uint8_t* rgba, int width, int height)
{
    Panel* panel = FindPanel(id);
    if (panel == nullptr)
        return false;
    panel->m_uploaded = false;
    if (rgba == nullptr || width <= 0 || height <= 0)
    {
        panel->m_picture.clear();
        return true;
    }
    if (width > c_largestPictureSide || height > c_largestPictureSide)
        return false;
    panel->m_picture.assign(rgba, rgba + static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    panel->m_pictureWidth = width;
    panel->m_pictureHeight = height;
    return true;
}

void SetOverlayPanelProgress(uint32_t id, float share)
{
    if (Panel* panel = FindPanel(id))
        panel->m_progress = share < 0.0f ? -1.0f : std::min(share, 1.0f);
}

void RemoveOverlayPanel(uint32_t id)
{
    Overlay& overlay = GetOverlay();
    if (const Panel* panel = FindPanel(id); panel != nullptr && panel->m_texture != 0)
        GetDrawing().m_retiredTextures.push_back(panel->m_texture);
    overlay.m_panels.erase(std::remove_if(overlay.m_panels.begin(), overlay.m_panels.end(),
                                          [id](const Panel& panel) { return panel.m_id == id; }),
                           overlay.m_panels.end());
    for (OwnedTouch& touch : overlay.m_touches)
        if (touch.m_panelId == id)
            touch.m_panelId = 0;
}

bool GetOverlayPanelLook(uint32_t id, OverlayPanelLook& look)
{
    const Panel* panel = FindPanel(id);
    if (panel == nullptr)
        return false;
    look.m_mark = panel->m_mark;
    const bool pictured = !panel->m_picture.empty();
    look.m_pictureWidth = pictured ? panel->m_pictureWidth : 0;
    look.m_pictureHeight = pictured ? panel->m_pictureHeight : 0;
    look.m_progress = panel->m_progress;
    return true;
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
    if (drawing.m_pictureProgram == 0)
        drawing.m_pictureProgram = GlQuad::LinkProgram();
    if (drawing.m_program == 0 || drawing.m_pictureProgram == 0)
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
    if (contextCurrent && drawing.m_pictureProgram != 0)
        glDeleteProgram(drawing.m_pictureProgram);
    drawing.m_program = 0;
    drawing.m_pictureProgram = 0;
    // Pictures shown on are uploaded again in the next context.
    for (Panel& panel : GetOverlay().m_panels)
    {
        if (contextCurrent && panel.m_texture != 0)
            glDeleteTextures(1, &panel.m_texture);
        panel.m_texture = 0;
        panel.m_uploaded = false;
    }
    DeleteRetiredTextures(drawing, contextCurrent);
}

void DrawOverlayPanels(int drawableWidth, int drawableHeight, float viewWidth, float viewHeight)
{
    Overlay& overlay = GetOverlay();
    Drawing& drawing = GetDrawing();
    DeleteRetiredTextures(drawing, true);
    if (overlay.m_panels.empty() || drawableWidth <= 0 || drawableHeight <= 0 || viewWidth <= 0.0f ||
        viewHeight <= 0.0f)
        return;
    const float scaleX = static_cast<float>(drawableWidth) / viewWidth;
    const float scaleY = static_cast<float>(drawableHeight) / viewHeight;
    // Without prepared programs (a context that was never prepared) they are made for this draw.
    const GLuint program = drawing.m_program != 0 ? drawing.m_program : LinkPanelProgram();
    if (program == 0)
        return;
    GLuint pictureProgram = drawing.m_pictureProgram;
    drawing.m_vertices.clear();
    for (Panel& panel : overlay.m_panels)
    {
        if (panel.m_accept != nullptr)
            continue;
        AddGround(drawing.m_vertices, panel, scaleX, scaleY, drawableWidth, drawableHeight);
        if (const GLuint texture = PanelTexture(panel); texture != 0)
        {
            if (pictureProgram == 0)
                pictureProgram = GlQuad::LinkProgram();
            if (pictureProgram != 0)
            {
                Flush(program, drawing.m_vertices, drawableWidth, drawableHeight);
                DrawPicture(pictureProgram, texture, panel, scaleX, scaleY, drawableWidth, drawableHeight);
            }
        }
        AddMarks(drawing.m_vertices, panel, scaleX, scaleY, drawableWidth, drawableHeight);
    }
    Flush(program, drawing.m_vertices, drawableWidth, drawableHeight);
    if (program != drawing.m_program)
        glDeleteProgram(program);
    if (pictureProgram != drawing.m_pictureProgram)
        glDeleteProgram(pictureProgram);
}

} // namespace Linux
} // namespace Plinth
