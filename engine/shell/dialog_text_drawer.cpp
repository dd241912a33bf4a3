#include "engine/shell/dialog_text_drawer.h"

#include "engine/core/ascii_string.h"
#include "engine/core/colour.h"
#include "engine/core/vector.h"
#include "engine/render/display_manager.h"
#include "engine/render/matrix_stack.h"
#include "engine/resources/baked_string.h"
#include "engine/resources/font_interface.h"

#include <GLES2/gl2.h>

namespace Plinth
{
namespace
{
float PointSize(Linux::DialogTextStyle style)
{
    switch (style)
    {
    case Linux::DialogTextStyle::Title:
        return 17.0f;
    case Linux::DialogTextStyle::Button:
        return 14.0f;
    case Linux::DialogTextStyle::Message:
        break;
    }
    return 13.0f;
}

// How far below a line's top its baseline sits, and the spacing of lines, as parts of the point
// size.
constexpr float c_baseline = 0.98f;
constexpr float c_lineSpacing = 1.3f;

FontCacheObjectTTF* Face()
{
    FontInterface* fonts = FontInterface::GetInstance();
    if (fonts == nullptr || !fonts->IsInitialized())
        return nullptr;
    FontCacheObjectTTF* face = fonts->LoadFontCacheObject(AsciiString(DialogTextDrawer::c_face));
    return face != nullptr && face->IsLoaded() ? face : nullptr;
}
} // namespace

bool DialogTextDrawer::IsReady()
{
    return Face() != nullptr;
}

float DialogTextDrawer::GetLineHeight(Linux::DialogTextStyle style)
{
    return PointSize(style) * c_lineSpacing;
}

float DialogTextDrawer::MeasureLine(const std::string& text, Linux::DialogTextStyle style)
{
    FontCacheObjectTTF* face = Face();
    if (face == nullptr || text.empty())
        return 0.0f;
    std::string line = text;
    std::string rest;
    float width = 0.0f;
    bool brokeInsideWord = false;
    int consumed = 0;
    const float pointSize = PointSize(style) * FontInterface::GetInstance()->GetPointScale();
    BakedStringTTF::FitStringToWidth(face, line, rest, pointSize, 0, -1.0f, width, brokeInsideWord, consumed);
    return width;
}

void DialogTextDrawer::Begin(int drawableWidth, int drawableHeight, float viewWidth, float viewHeight)
{
    if (m_drawing || viewWidth <= 0.0f || viewHeight <= 0.0f)
        return;
    m_drawing = true;
    // Held until End, as a frame holds it from BeginFrame to the swap: text built here uploads its
    // glyph pages under the fonts' lock, and those uploads take the display's lock, so the display's
    // must come first here too, or this and a game frame take the two in opposite orders.
    DisplayManager::EnterCriticalSection();
    m_viewHeight = viewHeight;
    m_density = static_cast<float>(drawableHeight) / viewHeight;
    if (m_density <= 0.0f)
        m_density = 1.0f;

    glGetIntegerv(GL_VIEWPORT, m_viewport);
    glViewport(0, 0, drawableWidth, drawableHeight);
    DisplayManager* display = DisplayManager::GetInstance();
    m_depthTest = display->GetDepthBuffer();
    m_cullMode = display->GetCullMode();
    display->SetDepthBuffer(false);
    display->SetCullMode(DisplayManager::CULL_NONE);
    FontInterface* fonts = FontInterface::GetInstance();
    m_verticalSign = fonts->GetVerticalSign();
    fonts->SetVerticalSign(1.0f);

    MatrixManager& matrices = MatrixManager::m_instance;
    m_projection = matrices.m_projectionStack.GetCurrent();
    m_view = matrices.m_viewStack.GetCurrent();
    m_world = matrices.m_worldStack.GetCurrent();
    matrices.m_viewStack.Set(_Matrix44<float>::Identity);
    matrices.m_worldStack.Set(_Matrix44<float>::Identity);
    // View points with y up from the bottom edge, the way baked strings stand.
    matrices.SetupOrtho(viewHeight, 0.0f, 0.0f, viewWidth, -1.0f, 1.0f, nullptr);
}

void DialogTextDrawer::DrawLine(const std::string& text, Linux::DialogTextStyle style, float centreX,
                                float top)
{
    FontCacheObjectTTF* face = Face();
    if (!m_drawing || face == nullptr || text.empty())
        return;
    // Baked for this frame only: holding strings between frames would outlive a font shutdown,
    // which drops the faces they point at, and the glyphs stay in the atlas for the next bake.
    BakedStringTTF::BakedStringTTFDefinition definition;
    definition.m_pointSize = PointSize(style) * m_density;
    definition.m_colour = Colour::White;
    BakedStringTTF line(face, text.c_str(), definition, 0, Delegate1<void, GlyphQuad&>());
    const float baseline = top + PointSize(style) * c_baseline;
    const float shrink = 1.0f / m_density;
    line.Draw(_Vector3<float>(centreX, m_viewHeight - baseline, 0.0f), _Vector2<float>(shrink, shrink), 0.0f,
              static_cast<ALIGNMENT_TYPE>(ALIGN_HCENTRE | ALIGN_BASELINE), nullptr, nullptr, 0, Colour::White,
              nullptr);
}

void DialogTextDrawer::End()
{
    if (!m_drawing)
        return;
    m_drawing = false;
    MatrixManager& matrices = MatrixManager::m_instance;
    matrices.m_projectionStack.Set(m_projection);
    matrices.m_viewStack.Set(m_view);
    matrices.m_worldStack.Set(m_world);
    matrices._UploadCurrentMatrices(false);
    FontInterface::GetInstance()->SetVerticalSign(m_verticalSign);
    DisplayManager* display = DisplayManager::GetInstance();
    display->SetCullMode(static_cast<DisplayManager::PlinthCullMode>(m_cullMode));
    display->SetDepthBuffer(m_depthTest);
    glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
    DisplayManager::LeaveCriticalSection();
}
} // namespace Plinth
