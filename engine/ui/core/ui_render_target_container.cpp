/*
 * Holds the picture that part of the user interface is drawn into, either as a texture of its own
 * or as a place in a shared atlas; m_atlas tells which. Replacing a picture goes through
 * DropTexture, which gives an atlas place back before anything new is stored. Drawing runs from
 * BeginRender to EndRender, and for an atlas picture only a bracket that really began ends with it
 * marked clean.
 */
#include "engine/ui/core/ui_render_target_container.h"

#include "engine/render/gl_calls.h"

#include <GLES2/gl2.h>

#include <algorithm>

namespace Plinth
{
UIRenderTargetContainer::UIRenderTargetContainer(const UIRenderTargetContainer& other)
    : m_bounds(other.m_bounds), m_modelMatrix(other.m_modelMatrix)
{
    m_sharesAtlas = other.m_sharesAtlas;
    // Two holders of one place would each release it, so a copy of an atlas picture starts with no
    // texture and dirty. A texture of its own is shared through the pointer.
    if (!other.m_atlas)
        m_texture = other.m_texture;
}

UIRenderTargetContainer& UIRenderTargetContainer::operator=(const UIRenderTargetContainer& other)
{
    if (this == &other)
        return *this;
    DropTexture();
    if (!other.m_atlas)
        m_texture = other.m_texture;
    m_bounds = other.m_bounds;
    m_modelMatrix = other.m_modelMatrix;
    m_sharesAtlas = other.m_sharesAtlas;
    m_rendering = 0;
    return *this;
}

UIRenderTargetContainer::~UIRenderTargetContainer()
{
    DropTexture();
}

void UIRenderTargetContainer::DropTexture()
{
    // The place goes back while m_atlas still points at the atlas that gave it.
    if (m_atlas)
        m_atlas->Release(m_place);
    m_atlas = SmartPtr<UIRenderTargetAtlas>();
    m_texture = SmartPtr<Texture2DRenderTarget>();
    m_pictureDirty = 1;
}

void UIRenderTargetContainer::SetRenderTarget(const SmartPtr<Texture2DRenderTarget>& texture)
{
    DropTexture();
    m_texture = texture;
}

void UIRenderTargetContainer::SetAtlasPlace(const SmartPtr<UIRenderTargetAtlas>& atlas,
                                            const PlinthRectangleT<int32_t>& place)
{
    DropTexture();
    // A null atlas leaves the container with no picture at all.
    if (!atlas)
        return;
    m_atlas = atlas;
    m_texture = atlas->GetTexture();
    m_place = place;
}

void UIRenderTargetContainer::SetRenderTargetBounds(const PlinthRectangleT<int32_t>& bounds)
{
    // Position counts as well as size: going from (0, 0, 20, 10) to (5, 0, 25, 10) drops the
    // picture though it stays 20 by 10.
    if (!(bounds == m_bounds))
        DropTexture();
    m_bounds = bounds;
}

bool UIRenderTargetContainer::BeginRender()
{
    if (GetRenderTargetWidth() < 1 || GetRenderTargetHeight() < 1 || !m_texture)
        return false;
    const bool began = m_texture->BeginRender(_Vector3<float>(1.0f, 1.0f, 1.0f));
    m_rendering = began ? 1 : 0;
    // Whatever is drawn for the bounds lands in the picture's place and is clipped to it.
    if (began && m_atlas)
        GL::Viewport(m_place.left, m_place.top, m_place.right - m_place.left, m_place.bottom - m_place.top);
    return began;
}

void UIRenderTargetContainer::EndRender()
{
    if (!m_rendering || !m_texture)
        return;
    m_texture->EndRender();
    m_rendering = 0;
    m_pictureDirty = 0;
}

void UIRenderTargetContainer::ClearPicture(Colour colour)
{
    if (!m_texture)
        return;
    if (!m_atlas)
    {
        m_texture->Clear(colour);
        return;
    }
    // A GL clear ignores the viewport but obeys the scissor box, so the box confines it to the
    // place. The box and the switch found here are put back afterwards.
    const GLboolean scissorOn = glIsEnabled(GL_SCISSOR_TEST);
    GLint box[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    GL::Enable(GL_SCISSOR_TEST);
    // With the texels of its gap, which a picture that stood here before may have drawn into.
    const int32_t right = std::min(m_place.right + UIRenderTargetAtlas::c_gap, UIRenderTargetAtlas::c_size);
    const int32_t bottom = std::min(m_place.bottom + UIRenderTargetAtlas::c_gap, UIRenderTargetAtlas::c_size);
    GL::Scissor(m_place.left, m_place.top, right - m_place.left, bottom - m_place.top);
    m_texture->Clear(colour);
    GL::Scissor(box[0], box[1], box[2], box[3]);
    if (scissorOn == GL_FALSE)
        GL::Disable(GL_SCISSOR_TEST);
}

void UIRenderTargetContainer::SetDirty()
{
    if (m_atlas)
    {
        m_pictureDirty = 1;
        return;
    }
    // Without a texture there is nothing to mark, as IsDirty already answers true.
    if (m_texture && !m_texture->IsDirty())
        m_texture->SetDirty();
}

bool UIRenderTargetContainer::IsDirty() const
{
    if (m_atlas)
        return m_pictureDirty != 0;
    return !m_texture || m_texture->IsDirty();
}
} // namespace Plinth
