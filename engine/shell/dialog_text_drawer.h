#pragma once

// The words of the host's dialogs, drawn in the game's own face through the engine's baked
// strings: the platform's presenter lays them out and asks for them here.

#include "engine/core/matrix.h"
#include "engine/platform/linux/dialog_presenter.h"

namespace Plinth
{
class DialogTextDrawer : public Linux::IDialogTextDrawer
{
public:
    // The game's text face; the game gives it its fallbacks for the scripts it lacks.
    static constexpr const char* c_face = "fontstruetype/absenderNumerals.ttf";

    bool IsReady() override;
    float GetLineHeight(Linux::DialogTextStyle style) override;
    float MeasureLine(const std::string& text, Linux::DialogTextStyle style) override;

    void Begin(int drawableWidth, int drawableHeight, float viewWidth, float viewHeight) override;
    void DrawLine(const std::string& text, Linux::DialogTextStyle style, float centreX, float top) override;
    void End() override;

private:
    float m_viewHeight = 0.0f;
    // Glyphs are baked at the drawable's density and drawn scaled down to view points, so the
    // words stay sharp on a dense screen.
    float m_density = 1.0f;
    bool m_drawing = false;
    // What Begin found, for End to put back.
    int m_viewport[4] = {};
    float m_verticalSign = 1.0f;
    bool m_depthTest = false;
    int m_cullMode = 0;
    _Matrix44<float> m_projection;
    _Matrix44<float> m_view;
    _Matrix44<float> m_world;
};
} // namespace Plinth
