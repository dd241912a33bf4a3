#pragma once

#include "engine/core/matrix.h"
#include "engine/core/vector.h"
// The rectangle type is shared with the texture code above this library; the header stands alone.
#include "engine/core/plinth_rectangle.h"

namespace Plinth
{
// Turns a position, a target, an up vector and a lens into the view and projection matrices of the
// matrix manager. The matrices are rebuilt only after a change; otherwise setting the camera up
// costs only copies. Render thread only.
class PlinthCamera
{
public:
    enum ProjectionType : int
    {
        PROJECTION_PERSPECTIVE = 0,
        PROJECTION_ORTHOGRAPHIC = 1,
    };

    PlinthCamera() = default;
    virtual ~PlinthCamera() = default;

    virtual _Matrix44<float> GetViewMatrix() const;
    virtual _Matrix44<float> GetProjectionMatrix() const { return m_projectionMatrix; }
    // Make this camera's matrices current and upload them; the world matrix is reset afterwards.
    virtual void SetupPerspective();
    virtual void SetupOrtho();
    // An orthographic camera takes the display's viewport as its rectangle.
    virtual void Init(float nearZ, float farZ, float viewWidth, float viewHeight, ProjectionType type);
    virtual void InitPerspective(float nearZ, float farZ, float viewWidth, float viewHeight);
    virtual void InitOrtho(float nearZ, float farZ, const PlinthRectangleT<float>& rectangle);
    virtual void Spare() {}
    // The setup of the camera's projection type; any other type leaves the current matrices alone.
    virtual void SetupCamera();
    virtual float GetAspectRatio() const { return m_viewWidth / m_viewHeight; }
    virtual int GetViewWidth() const;
    virtual int GetViewHeight() const;
    virtual void SetTarget(const _Vector3<float>& target);
    virtual _Vector3<float> GetTarget() const { return m_target; }
    virtual void SetPosition(const _Vector3<float>& position);
    virtual _Vector3<float> GetPosition() const { return m_position; }
    virtual void SetUp(const _Vector3<float>& up);
    virtual _Vector3<float> GetUp() const { return m_up; }

    _Matrix43<float> m_viewMatrix = _Matrix43<float>::Identity;
    _Matrix44<float> m_projectionMatrix = _Matrix44<float>::Identity;
    // The inverse of the view with its translation zeroed: turns view-space directions (billboards,
    // sky lookups) back into world space.
    _Matrix44<float> m_inverseViewRotation;
    _Vector3<float> m_position{0.0f, 0.0f, 1.0f};
    _Vector3<float> m_target{0.0f, 0.0f, 0.0f};
    _Vector3<float> m_up{0.0f, 1.0f, 0.0f};
    // Added to position and target when the view is built, so a shake moves the camera without
    // disturbing where it is meant to be.
    _Vector3<float> m_offset;
    bool m_dirty = true;
    // The rectangle the stored orthographic projection was built from (left, top, right, bottom).
    float m_lastOrthoRect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float m_viewWidth = 0.0f;
    float m_viewHeight = 0.0f;
    PlinthRectangleT<float> m_orthoRect;
    float m_near = 1.0f;
    float m_far = 1000.0f;
    float m_zoom = 1.0f;
    ProjectionType m_projectionType = PROJECTION_ORTHOGRAPHIC;

private:
    void _BuildView();
    void _RestoreStoredMatrices() const;
    void _UpdateInverseViewRotation();
};
} // namespace Plinth
