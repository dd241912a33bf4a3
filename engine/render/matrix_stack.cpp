/*
 * Implements the stack operations and the manager that feeds the shader layer. The projection
 * setups build a matrix, make it current on its stack and upload all four current matrices through
 * one shared hook table. The look-at setup only changes the view stack, so its result goes out
 * with the next full upload.
 */
#include "engine/render/matrix_stack.h"

// Entries above 0 keep old values. Push overwrites an entry before Pop can return it.
void MatrixStack::Reset()
{
    m_top = 0;
    m_entries[0] = _Matrix44<float>::Identity;
    m_current = _Matrix44<float>::Identity;
}

bool MatrixStack::Push()
{
    // m_top is both the number of saved matrices and the index of the next free entry, so 32 means
    // no slot is left.
    if (m_top >= c_maxEntries)
        return false;
    m_entries[m_top] = m_current;
    ++m_top;
    return true;
}

bool MatrixStack::Pop()
{
    if (m_top == 0)
        return false;
    --m_top;
    m_current = m_entries[m_top];
    return true;
}

void MatrixStack::Multiply(const _Matrix44<float>& matrix)
{
    // m_current is operand and output at once, so this relies on Mul44 allowing the output to
    // alias its second operand.
    _Matrix44<float>::Mul44(matrix, m_current, m_current);
}

// With a scale of 2 and x at 100, moving by 5 gives 100 + 5 * 2 = 110.
void MatrixStack::Translate(float x, float y, float z)
{
    // Only the translation row changes, so spare the full product.
    for (int j = 0; j < 4; ++j)
        m_current.m[12 + j] += x * m_current.m[j] + y * m_current.m[4 + j] + z * m_current.m[8 + j];
}

// Elements 12 to 15 stay as they are: scaling doesn't move the local origin.
void MatrixStack::Scale(float x, float y, float z)
{
    for (int j = 0; j < 4; ++j)
    {
        m_current.m[j] *= x;
        m_current.m[4 + j] *= y;
        m_current.m[8 + j] *= z;
    }
}

void MatrixStack::RotateX(float radians)
{
    Multiply(_Matrix44<float>::RotationX(radians));
}

void MatrixStack::RotateY(float radians)
{
    Multiply(_Matrix44<float>::RotationY(radians));
}

void MatrixStack::RotateZ(float radians)
{
    Multiply(_Matrix44<float>::RotationZ(radians));
}

namespace
{
MatrixManager::UploadHooks s_uploadHooks;
}

MatrixManager MatrixManager::m_instance;

void MatrixManager::SetUploadHooks(const UploadHooks& hooks)
{
    s_uploadHooks = hooks;
}

const MatrixManager::UploadHooks& MatrixManager::GetUploadHooks()
{
    return s_uploadHooks;
}

void MatrixManager::Init()
{
    m_projectionStack.Reset();
    m_viewStack.Reset();
    m_worldStack.Reset();
    m_textureStack.Reset();
}

void MatrixManager::SetupPerspective(float sine, float cosine, float aspect, float nearZ, float farZ,
                                     _Matrix44<float>* out)
{
    _Matrix44<float> local;
    _Matrix44<float>& projection = out ? *out : local;
    _Matrix44<float>::PerspectiveW(sine, cosine, aspect, nearZ, farZ, 1.0f, projection);
    m_projectionStack.Set(projection);
    _UploadCurrentMatrices(false);
}

void MatrixManager::SetupOrtho(float top, float bottom, float left, float right, float nearZ, float farZ,
                               _Matrix44<float>* out)
{
    _Matrix44<float> projection;
    // Opposite planes must differ, as each difference is a divisor. For left 0 and right 480, x =
    // 480 gives 480 * 2/480 - 1 = 1.
    projection.m[0] = 2.0f / (right - left);
    projection.m[12] = -(left + right) / (right - left);
    projection.m[5] = 2.0f / (top - bottom);
    projection.m[13] = -(top + bottom) / (top - bottom);
    projection.m[10] = 1.0f / (farZ - nearZ);
    // With near 2 and far 10, z = 2 gives 2/8 - 2/8 = 0 and z = 10 gives 10/8 - 2/8 = 1.
    projection.m[14] = nearZ / (nearZ - farZ);
    projection.m[15] = 1.0f;
    if (out)
        *out = projection;
    m_projectionStack.Set(projection);
    _UploadCurrentMatrices(false);
}

void MatrixManager::SetupLookAt(const _Vector3<float>& eye, const _Vector3<float>& up,
                                const _Vector3<float>& target, _Matrix43<float>* out)
{
    _Matrix43<float> view;
    _Matrix43<float>::LookAt43(eye, up, target, view);
    if (out)
        *out = view;
    _Matrix44<float> view44;
    _Matrix43<float>::Copy43To44(view, view44);
    m_viewStack.Set(view44);
}

void MatrixManager::_UploadCurrentMatrices(bool worldAndTextureOnly)
{
    // Hooks receive the address of the live current matrix, whose contents change with the next
    // stack operation.
    const UploadHooks& hooks = s_uploadHooks;
    if (!worldAndTextureOnly)
    {
        if (hooks.SetViewMatrix)
            hooks.SetViewMatrix(&m_viewStack.GetCurrent());
        if (hooks.SetProjectionMatrix)
            hooks.SetProjectionMatrix(&m_projectionStack.GetCurrent());
    }
    if (hooks.SetWorldMatrix)
        hooks.SetWorldMatrix(&m_worldStack.GetCurrent());
    if (hooks.SetTextureMatrix)
        hooks.SetTextureMatrix(&m_textureStack.GetCurrent());
}
