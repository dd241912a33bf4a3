/*
 * Setters and the Init functions only store values and raise m_dirty; the matrix work waits until
 * SetupPerspective or SetupOrtho runs. A dirty camera goes through _BuildView, then gets its
 * projection from the shared MatrixManager and keeps copies of both matrices. A camera without
 * changes puts those copies back on the manager's stacks and uploads them. Both paths end by
 * resetting the world stack. The fields are public, so code that writes m_zoom or m_offset
 * directly has to set m_dirty as well for the change to be sure of reaching the matrices.
 */
#include "engine/render/camera.h"

#include "engine/core/maths.h"
#include "engine/render/display_manager.h"
#include "engine/render/matrix_stack.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace Plinth
{
namespace
{
// Float to int without the undefined behaviour of an out-of-range conversion.
int _TruncateToInt(float value)
{
    // The comparison is negated so that NaN, which fails every ordered comparison, enters this
    // branch and becomes 0 instead of reaching the cast.
    if (!(value > static_cast<float>(std::numeric_limits<int>::min())))
        return std::isnan(value) ? 0 : std::numeric_limits<int>::min();
    // As a float the largest int rounds up to 2147483648, which no int can hold. The strict test
    // keeps that value away from the cast; the largest float that passes is 2147483520.
    if (!(value < static_cast<float>(std::numeric_limits<int>::max())))
        return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

// 182 units of the 16-bit angle per degree: the view height stands for the field of view in degrees.
unsigned short _AngleIndex(float height)
{
    // A height of 60 gives 10920 units, about 59.98 degrees of a 65536-unit circle.
    const double units = std::trunc(static_cast<double>(height) * 182.0);
    // A zoom of 0 makes the caller's height infinite or NaN, and fmod of either has no usable
    // result.
    if (!std::isfinite(units))
        return 0;
    // fmod keeps the sign, so the value goes through a signed integer first: converting a negative
    // double straight to unsigned is undefined. From there it wraps as an angle should: -182
    // becomes 65354, and 72800 (400 degrees) becomes 7264.
    return static_cast<unsigned short>(static_cast<int64_t>(std::fmod(units, 65536.0)));
}
} // namespace

// Widens the stored 4x3 matrix to 4x4. The restore and inverse helpers both read the view through
// this virtual method, so an override changes what they work on too.
_Matrix44<float> PlinthCamera::GetViewMatrix() const
{
    _Matrix44<float> view;
    _Matrix43<float>::Copy43To44(m_viewMatrix, view);
    return view;
}

void PlinthCamera::SetupPerspective()
{
    MatrixManager& matrices = MatrixManager::m_instance;
    if (m_dirty)
    {
        _BuildView();
        // Zoom narrows the field of view: height 60 at zoom 2 becomes 30 degrees, or 5460 units.
        // The aspect ratio stays the same because both sides are divided.
        const float width = m_viewWidth / m_zoom;
        const float height = m_viewHeight / m_zoom;
        const unsigned short angle = _AngleIndex(height);
        matrices.SetupPerspective(Math::SinIdx(angle), Math::CosIdx(angle), width / height, m_near, m_far,
                                  nullptr);
        // No output matrix was passed, so the result is read back from the projection stack. It
        // has to be kept here for later calls that take the restore path.
        m_projectionMatrix = matrices.m_projectionStack.GetCurrent();
        _UpdateInverseViewRotation();
        m_dirty = false;
    }
    else
    {
        _RestoreStoredMatrices();
    }
    matrices.m_worldStack.Reset();
}

void PlinthCamera::SetupOrtho()
{
    MatrixManager& matrices = MatrixManager::m_instance;
    const float width = m_orthoRect.right - m_orthoRect.left;
    const float height = m_orthoRect.bottom - m_orthoRect.top;
    // Only the size is compared, because the projection is centred and a rectangle that merely
    // moves would give the same matrix.
    if (!m_dirty && width == m_lastOrthoRect[2] - m_lastOrthoRect[0] &&
        height == m_lastOrthoRect[3] - m_lastOrthoRect[1])
    {
        _RestoreStoredMatrices();
        m_lastOrthoRect[0] = m_orthoRect.left;
        m_lastOrthoRect[1] = m_orthoRect.top;
        m_lastOrthoRect[2] = m_orthoRect.right;
        m_lastOrthoRect[3] = m_orthoRect.bottom;
    }
    else
    {
        _BuildView();
        const float zoomed[4] = {m_orthoRect.left / m_zoom, m_orthoRect.top / m_zoom,
                                 m_orthoRect.right / m_zoom, m_orthoRect.bottom / m_zoom};
        // A rectangle of 0, 0, 480, 320 at zoom 2 gives w = 240 and h = 160, so the call below
        // receives 80, -80, -120 and 120.
        const float w = zoomed[2] - zoomed[0];
        const float h = zoomed[3] - zoomed[1];
        // Centred on the view axis: the rectangle gives the size of the volume, not its place.
        matrices.SetupOrtho(h / 2.0f, -h / 2.0f, -w / 2.0f, w / 2.0f, -m_near, -m_far, &m_projectionMatrix);
        // Reads m_viewMatrix, so it must come after _BuildView.
        _UpdateInverseViewRotation();
        m_dirty = false;
        for (int i = 0; i < 4; ++i)
            m_lastOrthoRect[i] = zoomed[i];
    }
    matrices.m_worldStack.Reset();
}

// For an orthographic camera the view size is stored here because InitOrtho does not touch it; it
// feeds the size getters and the aspect ratio, while the volume comes from the viewport as it is
// at this moment. A type that matches neither case changes nothing.
void PlinthCamera::Init(float nearZ, float farZ, float viewWidth, float viewHeight, ProjectionType type)
{
    if (type == PROJECTION_ORTHOGRAPHIC)
    {
        m_viewWidth = viewWidth;
        m_viewHeight = viewHeight;
        const DisplayManager::Viewport viewport = DisplayManager::GetInstance()->GetViewport();
        InitOrtho(nearZ, farZ,
                  PlinthRectangleT<float>(static_cast<float>(viewport.x0), static_cast<float>(viewport.y0),
                                          static_cast<float>(viewport.x1), static_cast<float>(viewport.y1)));
    }
    else if (type == PROJECTION_PERSPECTIVE)
    {
        InitPerspective(nearZ, farZ, viewWidth, viewHeight);
    }
}

// The view height is the field of view in degrees, and the width counts only through its ratio to
// it: 80 by 60 gives 4/3. Position, target and up vector keep their values.
void PlinthCamera::InitPerspective(float nearZ, float farZ, float viewWidth, float viewHeight)
{
    m_near = nearZ;
    m_far = farZ;
    m_viewWidth = viewWidth;
    m_viewHeight = viewHeight;
    m_offset = _Vector3<float>::Zero;
    m_orthoRect = PlinthRectangleT<float>();
    m_zoom = 1.0f;
    m_projectionType = PROJECTION_PERSPECTIVE;
    m_dirty = true;
}

void PlinthCamera::InitOrtho(float nearZ, float farZ, const PlinthRectangleT<float>& rectangle)
{
    m_offset = _Vector3<float>::Zero;
    m_zoom = 1.0f;
    m_projectionType = PROJECTION_ORTHOGRAPHIC;
    m_dirty = true;
    m_orthoRect = rectangle;
    m_near = nearZ;
    m_far = farZ;
}

void PlinthCamera::SetupCamera()
{
    if (m_projectionType == PROJECTION_PERSPECTIVE)
        SetupPerspective();
    else if (m_projectionType == PROJECTION_ORTHOGRAPHIC)
        SetupOrtho();
}

int PlinthCamera::GetViewWidth() const
{
    return _TruncateToInt(m_viewWidth);
}

int PlinthCamera::GetViewHeight() const
{
    return _TruncateToInt(m_viewHeight);
}

// Like the other two setters, this marks the camera dirty even when the value is unchanged, so the
// next setup rebuilds.
void PlinthCamera::SetTarget(const _Vector3<float>& target)
{
    m_target = target;
    m_dirty = true;
}

void PlinthCamera::SetPosition(const _Vector3<float>& position)
{
    m_position = position;
    m_dirty = true;
}

void PlinthCamera::SetUp(const _Vector3<float>& up)
{
    m_up = up;
    m_dirty = true;
}

void PlinthCamera::_BuildView()
{
    MatrixManager& matrices = MatrixManager::m_instance;
    // The offset goes on both points, which shifts the eye without turning it. The up vector is a
    // direction and takes no offset.
    matrices.SetupLookAt(m_position + m_offset, m_up, m_target + m_offset, nullptr);
    _Matrix43<float>::Copy44To43(matrices.m_viewStack.GetCurrent(), m_viewMatrix);
}

// Both stacks must hold this camera's matrices before the upload, which works on the current ones.
void PlinthCamera::_RestoreStoredMatrices() const
{
    MatrixManager& matrices = MatrixManager::m_instance;
    matrices.m_viewStack.Set(GetViewMatrix());
    matrices.m_projectionStack.Set(m_projectionMatrix);
    matrices._UploadCurrentMatrices(false);
}

void PlinthCamera::_UpdateInverseViewRotation()
{
    const _Matrix44<float> view = GetViewMatrix();
    // A degenerate look-at (up along the line of sight) is singular; its rows are still the best
    // rotation there is, and the transpose inverts a rotation.
    if (!_Matrix44<float>::Inverse(view, m_inverseViewRotation))
    {
        _Matrix44<float>::Transpose(view, m_inverseViewRotation);
        // The transpose moves the view's translation from elements 12 to 14 into 3, 7 and 11,
        // where it would disturb the fourth component of a transformed vector.
        m_inverseViewRotation.m[3] = 0.0f;
        m_inverseViewRotation.m[7] = 0.0f;
        m_inverseViewRotation.m[11] = 0.0f;
    }
    // After a successful inverse these hold a translation, which must not be added to directions.
    m_inverseViewRotation.m[12] = 0.0f;
    m_inverseViewRotation.m[13] = 0.0f;
    m_inverseViewRotation.m[14] = 0.0f;
}
} // namespace Plinth
