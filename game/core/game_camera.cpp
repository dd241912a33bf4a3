/*
 * Converts between normalised touch, UI pixel and world positions, using the orthographic
 * rectangle, the zoom and the camera position. Both directions share one offset and one view
 * scale, so a position survives the round trip only while camera and screen size stay the same.
 */
#include "game/core/game_camera.h"

#include "engine/ui/core/user_interface_manager.h"

#include <cmath>

namespace
{
// The integer part of a float as a float, 0 for a value that is not a number.
float IntegerPart(float value)
{
    return value == value ? std::trunc(value) : 0.0f;
}
} // namespace

GameCamera::~GameCamera() = default;

// A zoom that is not a number fails the comparison and also gives 1.
float GameCamera::EffectiveZoom() const
{
    // Below 1 the offset's divisor, twice the zoom's integer part, would be 0.
    return m_zoom >= 1.0f ? m_zoom : 1.0f;
}

_Vector2<float> GameCamera::GetCameraOffset() const
{
    const float viewWidth = m_orthoRect.right - m_orthoRect.left;
    const float viewHeight = m_orthoRect.bottom - m_orthoRect.top;
    // Twice the whole zoom, so the divisions below give half the view: 480 wide at zoom 2 is 480 /
    // 4 = 120 units left of the position.
    const float z = 2.0f * std::fabs(IntegerPart(EffectiveZoom()));
    const _Vector3<float> position = GetPosition();
    return _Vector2<float>(position.x - viewWidth / z, position.y - viewHeight / z);
}

_Vector2<float> GameCamera::ViewScale() const
{
    const float zoom = EffectiveZoom();
    // The quotient is cut, not the zoom: 500 wide at zoom 1.5 spans 333 units.
    return _Vector2<float>(std::fabs(IntegerPart((m_orthoRect.right - m_orthoRect.left) / zoom)),
                           std::fabs(IntegerPart((m_orthoRect.bottom - m_orthoRect.top) / zoom)));
}

_Vector2<float> GameCamera::ConvertTouchToWorld(_Vector2<float> touch) const
{
    const _Vector2<float> s = ViewScale();
    const _Vector2<float> offset = GetCameraOffset();
    // Offset and scale both count y downwards, so the whole sum is negated, not the touch alone.
    return _Vector2<float>(offset.x + touch.x * s.x, -(offset.y + touch.y * s.y));
}

namespace
{
_Vector2<float> UIScreenSize()
{
    const Plinth::UserInterfaceManager* ui = Plinth::UserInterfaceManager::GetCurrent();
    if (ui == nullptr)
        return _Vector2<float>(1.0f, 1.0f);
    // Each axis falls back to 1 by itself, which keeps the callers' divisions defined.
    const float* size = ui->GetViewportSize();
    return _Vector2<float>(size[0] > 0.0f ? size[0] : 1.0f, size[1] > 0.0f ? size[1] : 1.0f);
}

const GameCamera* g_activeCamera = nullptr;
} // namespace

_Vector2<float> GameCamera::ConvertUIToWorld(_Vector2<float> ui) const
{
    const _Vector2<float> screen = UIScreenSize();
    return ConvertTouchToWorld(_Vector2<float>(ui.x / screen.x, ui.y / screen.y));
}

_Vector2<float> GameCamera::ConvertWorldToUI(_Vector2<float> world) const
{
    const _Vector2<float> screen = UIScreenSize();
    const _Vector2<float> s = ViewScale();
    const _Vector2<float> offset = GetCameraOffset();
    // A view narrower than one world unit has no inverse: it maps everything to the origin.
    const float nx = s.x != 0.0f ? (world.x - offset.x) / s.x : 0.0f;
    // World y is flipped back before the offset comes off, the reverse order of
    // ConvertTouchToWorld.
    const float ny = s.y != 0.0f ? (-world.y - offset.y) / s.y : 0.0f;
    return _Vector2<float>(nx * screen.x, ny * screen.y);
}

const GameCamera* GameCamera::GetActive()
{
    return g_activeCamera;
}

void GameCamera::SetActive(const GameCamera* camera)
{
    // Only the pointer is kept, and the destructor does not clear it: set another camera or null
    // before this one goes.
    g_activeCamera = camera;
}
