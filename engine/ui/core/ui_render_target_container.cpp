#include "engine/ui/core/ui_render_target_container.h"

namespace Plinth
{
void UIRenderTargetContainer::SetRenderTargetBounds(const PlinthRectangleT<int32_t>& bounds)
{
    if (!(bounds == m_bounds))
        m_texture = SmartPtr<Texture2DRenderTarget>();
    m_bounds = bounds;
}

bool UIRenderTargetContainer::BeginRender()
{
    if (GetRenderTargetWidth() < 1 || GetRenderTargetHeight() < 1 || !m_texture)
        return false;
    const bool began = m_texture->BeginRender(_Vector3<float>(1.0f, 1.0f, 1.0f));
    m_rendering = began ? 1 : 0;
    return began;
}

void UIRenderTargetContainer::EndRender()
{
    if (!m_rendering || !m_texture)
        return;
    m_texture->EndRender();
    m_rendering = 0;
}

void UIRenderTargetContainer::SetDirty()
{
    if (m_texture && !m_texture->IsDirty())
        m_texture->SetDirty();
}

bool UIRenderTargetContainer::IsDirty() const
{
    return !m_texture || m_texture->IsDirty();
}
} // namespace Plinth
