#include "engine/platform/linux/overlay_panels.h"

#include <GLES2/gl2.h>

#include <algorithm>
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

// The topmost panel under the point; 0 for none.
uint32_t PanelAt(float x, float y)
{
    const std::vector<Panel>& panels = GetOverlay().m_panels;
    for (auto it = panels.rbegin(); it != panels.rend(); ++it)
        if (it->m_rect.Contains(x, y))
            return it->m_id;
    return 0;
}

void ClearPixels(float x, float y, float width, float height, float scaleX, float scaleY, int drawableHeight,
                 float r, float g, float b)
{
    const int left = static_cast<int>(x * scaleX);
    const int right = static_cast<int>((x + width) * scaleX);
    const int top = static_cast<int>(y * scaleY);
    const int bottom = static_cast<int>((y + height) * scaleY);
    if (right <= left || bottom <= top)
        return;
    // GL counts rows from the bottom.
    glScissor(left, drawableHeight - bottom, right - left, bottom - top);
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

// A dark panel and a light triangle pointing right at its centre, built from thin slabs.
void DrawPanel(const OverlayRect& rect, float scaleX, float scaleY, int drawableHeight)
{
    ClearPixels(rect.m_x, rect.m_y, rect.m_width, rect.m_height, scaleX, scaleY, drawableHeight, 0.08f, 0.08f,
                0.10f);
    const float side = std::min(rect.m_width, rect.m_height) * 0.4f;
    const float left = rect.m_x + (rect.m_width - side * 0.87f) * 0.5f;
    const float top = rect.m_y + (rect.m_height - side) * 0.5f;
    constexpr int c_slabs = 16;
    for (int i = 0; i < c_slabs; ++i)
    {
        const float centre = (static_cast<float>(i) + 0.5f) / c_slabs;
        const float length = side * 0.87f * (1.0f - std::abs(centre - 0.5f) * 2.0f);
        ClearPixels(left, top + side * static_cast<float>(i) / c_slabs, length, side / c_slabs, scaleX, scaleY,
                    drawableHeight, 0.92f, 0.92f, 0.92f);
    }
}

} // namespace

uint32_t ShowOverlayPanel(const OverlayRect& rect, OverlayClick click, void* user)
{
    Overlay& overlay = GetOverlay();
    const uint32_t id = overlay.m_nextId++;
    if (overlay.m_nextId == 0)
        overlay.m_nextId = 1;
    overlay.m_panels.push_back(Panel{id, rect, click, user});
    return id;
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

void DrawOverlayPanels(int drawableWidth, int drawableHeight, float viewWidth, float viewHeight)
{
    const Overlay& overlay = GetOverlay();
    if (overlay.m_panels.empty() || drawableWidth <= 0 || drawableHeight <= 0 || viewWidth <= 0.0f ||
        viewHeight <= 0.0f)
        return;
    // The renderer caches GL state; what is changed here is put back so its caches stay true.
    GLfloat clearColour[4] = {};
    GLint scissorBox[4] = {};
    const GLboolean scissorOn = glIsEnabled(GL_SCISSOR_TEST);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
    glEnable(GL_SCISSOR_TEST);
    const float scaleX = static_cast<float>(drawableWidth) / viewWidth;
    const float scaleY = static_cast<float>(drawableHeight) / viewHeight;
    for (const Panel& panel : overlay.m_panels)
        DrawPanel(panel.m_rect, scaleX, scaleY, drawableHeight);
    glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    if (scissorOn == GL_FALSE)
        glDisable(GL_SCISSOR_TEST);
}

} // namespace Linux
} // namespace Plinth
