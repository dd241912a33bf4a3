#pragma once

#include "engine/core/matrix.h"
#include "engine/core/plinth_rectangle.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/weak_ptr.h"
#include "engine/render/render_target.h"

#include <cstdint>

namespace Plinth
{
// The texture part of the user interface is rendered into, with the target's pixel bounds and the
// model matrix that places the rendered content. The user-interface manager makes the texture
// lazily (SetRenderTarget) and brackets the drawing with BeginRender and EndRender; a change of
// bounds drops the texture so that nothing is ever drawn into one of the old size.
class UIRenderTargetContainer
{
public:
    UIRenderTargetContainer() = default;

    // Empty without a texture.
    WeakPtr<Texture2DRenderTarget> GetRenderTarget() const { return WeakPtr<Texture2DRenderTarget>(m_texture); }
    // The manager's hand-over of a texture made for the current bounds; null drops the texture.
    void SetRenderTarget(const SmartPtr<Texture2DRenderTarget>& texture) { m_texture = texture; }

    void SetRenderTargetBounds(const PlinthRectangleT<int32_t>& bounds);
    const PlinthRectangleT<int32_t>& GetRenderTargetBounds() const { return m_bounds; }
    int32_t GetRenderTargetWidth() const { return m_bounds.right - m_bounds.left; }
    int32_t GetRenderTargetHeight() const { return m_bounds.bottom - m_bounds.top; }

    void SetRenderTargetModelMatrix(const _Matrix44<float>& matrix) { m_modelMatrix = matrix; }
    const _Matrix44<float>& GetRenderTargetModelMatrix() const { return m_modelMatrix; }

    bool IsValid() const { return GetRenderTargetWidth() > 0 && GetRenderTargetHeight() > 0; }
    bool HasTexture() const { return static_cast<bool>(m_texture); }

    // False, and the rendering flag unchanged, without a texture or with an empty size.
    bool BeginRender();
    // Only after a successful BeginRender.
    void EndRender();
    bool IsRendering() const { return m_rendering != 0; }

    void SetDirty();
    // A container without texture always needs drawing.
    bool IsDirty() const;

private:
    SmartPtr<Texture2DRenderTarget> m_texture;
    PlinthRectangleT<int32_t> m_bounds;
    _Matrix44<float> m_modelMatrix = _Matrix44<float>::Identity;
    int32_t m_rendering = 0;
};
} // namespace Plinth
