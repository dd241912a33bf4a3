#pragma once

#include "engine/core/colour.h"
#include "engine/core/matrix.h"
#include "engine/render/display_manager.h"
#include "engine/render/matrix_stack.h"

namespace Plinth
{
// The loading warm-up's draws: for the scope's life the depth test is off and the three matrices are
// identity, so a warm-up quad lands on the screen's axes whatever the frame's transform is; at its
// end the depth test, the blend, the draw colour and the matrices are as they were.
class WarmUpDrawState
{
public:
    WarmUpDrawState()
        : m_display(DisplayManager::GetInstance()), m_depth(m_display->GetDepthBuffer()),
          m_blending(m_display->GetAlphaBlend()),
          m_blend{m_display->GetSrcBlend(), m_display->GetDestBlend(), m_display->GetSrcBlendAlpha(),
                  m_display->GetDestBlendAlpha()},
          m_colour(m_display->GetDrawColour()), m_world(MatrixManager::m_instance.m_worldStack.GetCurrent()),
          m_view(MatrixManager::m_instance.m_viewStack.GetCurrent()),
          m_projection(MatrixManager::m_instance.m_projectionStack.GetCurrent())
    {
        m_display->SetDepthBuffer(false);
        SetMatrices(_Matrix44<float>::Identity, _Matrix44<float>::Identity, _Matrix44<float>::Identity);
    }
    ~WarmUpDrawState()
    {
        SetMatrices(m_world, m_view, m_projection);
        m_display->SetSrcDestBlend(m_blend[0], m_blend[1], m_blend[2], m_blend[3]);
        m_display->SetAlphaBlend(m_blending);
        m_display->SetDepthBuffer(m_depth);
        m_display->SetDrawColour(m_colour);
    }
    WarmUpDrawState(const WarmUpDrawState&) = delete;
    WarmUpDrawState& operator=(const WarmUpDrawState&) = delete;

private:
    static void SetMatrices(const _Matrix44<float>& world, const _Matrix44<float>& view,
                            const _Matrix44<float>& projection)
    {
        MatrixManager& matrices = MatrixManager::m_instance;
        matrices.m_worldStack.Set(world);
        matrices.m_viewStack.Set(view);
        matrices.m_projectionStack.Set(projection);
        matrices._UploadCurrentMatrices(false);
    }

    DisplayManager* m_display;
    bool m_depth;
    bool m_blending;
    DisplayManager::PlinthBlendMode m_blend[4];
    Colour m_colour;
    _Matrix44<float> m_world;
    _Matrix44<float> m_view;
    _Matrix44<float> m_projection;
};
} // namespace Plinth
