#include "game/core/game_camera.h"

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

float GameCamera::EffectiveZoom() const
{
    // Below 1 the offset's divisor, twice the zoom's integer part, would be 0.
    return m_zoom >= 1.0f ? m_zoom : 1.0f;
}

_Vector2<float> GameCamera::GetCameraOffset() const
{
    const float viewWidth = m_orthoRect.right - m_orthoRect.left;
    const float viewHeight = m_orthoRect.bottom - m_orthoRect.top;
    const float z = 2.0f * std::fabs(IntegerPart(EffectiveZoom()));
    const _Vector3<float> position = GetPosition();
    return _Vector2<float>(position.x - viewWidth / z, position.y - viewHeight / z);
}

_Vector2<float> GameCamera::ConvertTouchToWorld(_Vector2<float> touch) const
{
    const float zoom = EffectiveZoom();
    const float sx = std::fabs(IntegerPart((m_orthoRect.right - m_orthoRect.left) / zoom));
    const float sy = std::fabs(IntegerPart((m_orthoRect.bottom - m_orthoRect.top) / zoom));
    const _Vector2<float> offset = GetCameraOffset();
    return _Vector2<float>(offset.x + touch.x * sx, -(offset.y + touch.y * sy));
}
