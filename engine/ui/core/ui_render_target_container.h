#pragma once

#include "engine/core/matrix.h"
#include "engine/core/plinth_rectangle.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/weak_ptr.h"
#include "engine/render/render_target.h"
#include "engine/ui/core/ui_render_target_atlas.h"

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
    // A copy has its own picture to make: a place in a shared atlas is never handed on.
    UIRenderTargetContainer(const UIRenderTargetContainer& other);
    UIRenderTargetContainer& operator=(const UIRenderTargetContainer& other);
    ~UIRenderTargetContainer();

    // Empty without a texture. In an atlas, the atlas's texture, of which only GetAtlasPlace is this
    // container's.
    WeakPtr<Texture2DRenderTarget> GetRenderTarget() const { return WeakPtr<Texture2DRenderTarget>(m_texture); }
    // The manager's hand-over of a texture made for the current bounds; null drops the texture.
    void SetRenderTarget(const SmartPtr<Texture2DRenderTarget>& texture);

    // A container that may share an atlas asks the manager for a place in one before a texture of
    // its own (small pictures drawn often: then they draw together).
    void SetSharesAtlas(bool shares) { m_sharesAtlas = shares ? 1 : 0; }
    bool SharesAtlas() const { return m_sharesAtlas != 0; }
    // The manager's hand-over of a place, of the current bounds' size, in an atlas.
    void SetAtlasPlace(const SmartPtr<UIRenderTargetAtlas>& atlas, const PlinthRectangleT<int32_t>& place);
    bool IsInAtlas() const { return static_cast<bool>(m_atlas); }
    // The picture's pixels in the atlas texture; meaningful only while IsInAtlas.
    const PlinthRectangleT<int32_t>& GetAtlasPlace() const { return m_place; }
    // Clears the picture to the colour: the whole texture, or in an atlas only the picture's place.
    void ClearPicture(Colour colour);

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
    void DropTexture();

    SmartPtr<Texture2DRenderTarget> m_texture;
    SmartPtr<UIRenderTargetAtlas> m_atlas;
    PlinthRectangleT<int32_t> m_place;
    // In an atlas the texture's own flag is every picture's; each keeps its own.
    int32_t m_pictureDirty = 1;
    int32_t m_sharesAtlas = 0;
    PlinthRectangleT<int32_t> m_bounds;
    _Matrix44<float> m_modelMatrix = _Matrix44<float>::Identity;
    int32_t m_rendering = 0;
};
} // namespace Plinth
