#pragma once

#include "engine/core/matrix.h"
#include "engine/core/vector.h"

#include <cstdint>

// A current matrix with up to 32 saved ones beneath it. Draw code works on the current matrix and
// saves it around nested drawing.
class MatrixStack
{
public:
    static constexpr unsigned c_maxEntries = 32;

    MatrixStack() { Reset(); }

    // Top 0, entry 0 and the current matrix identity.
    void Reset();
    void Set(const _Matrix44<float>& matrix) { m_current = matrix; }
    const _Matrix44<float>& GetCurrent() const { return m_current; }

    // Saves the current matrix. All 32 entries in use refuses the push (false) and changes nothing, so a
    // runaway caller cannot write past the stack.
    bool Push();
    // Makes the last saved matrix current again; false with nothing saved, leaving the current matrix.
    bool Pop();
    unsigned GetTop() const { return m_top; }
    const _Matrix44<float>& GetEntry(unsigned index) const { return m_entries[index]; }

    // Each modification applies before the current matrix (current = m x current), so it acts in the
    // local space of what was set up before, the way nested drawing expects.
    void Multiply(const _Matrix44<float>& matrix);
    void Translate(float x, float y, float z);
    void Scale(float x, float y, float z);
    void RotateX(float radians);
    void RotateY(float radians);
    void RotateZ(float radians);

private:
    _Matrix44<float> m_entries[c_maxEntries];
    _Matrix44<float> m_current;
    uint8_t m_top;
};

// The render transform state: the four stacks whose current matrices the shader layer draws with.
// Render thread only.
class MatrixManager
{
public:
    // Where _UploadCurrentMatrices hands the current matrices: the shader layer fills these in when it
    // starts, and an empty slot drops its matrix, so the stacks work (and are tested) without GL.
    struct UploadHooks
    {
        void (*SetWorldMatrix)(const _Matrix44<float>*) = nullptr;
        void (*SetViewMatrix)(const _Matrix44<float>*) = nullptr;
        void (*SetTextureMatrix)(const _Matrix44<float>*) = nullptr;
        void (*SetProjectionMatrix)(const _Matrix44<float>*) = nullptr;
    };

    static MatrixManager m_instance;

    // Replaces the whole table (a default-constructed table removes every hook).
    static void SetUploadHooks(const UploadHooks& hooks);
    static const UploadHooks& GetUploadHooks();

    MatrixManager() { Init(); }
    virtual ~MatrixManager() = default;

    // Resets all four stacks.
    void Init();

    // From the sine and cosine of half the field of view. The matrix goes to out (when given) and
    // becomes the current projection; everything is uploaded.
    void SetupPerspective(float sine, float cosine, float aspect, float nearZ, float farZ,
                          _Matrix44<float>* out);
    // Maps the near plane to depth 0 and the far plane to 1. The matrix goes to out (when given) and
    // becomes the current projection; everything is uploaded.
    void SetupOrtho(float top, float bottom, float left, float right, float nearZ, float farZ,
                    _Matrix44<float>* out);
    // The look-at view goes to out (when given) and becomes the current view; nothing is uploaded.
    void SetupLookAt(const _Vector3<float>& eye, const _Vector3<float>& up, const _Vector3<float>& target,
                     _Matrix43<float>* out);

    // Hands world and texture to the shader layer, and view and projection too unless worldAndTextureOnly.
    void _UploadCurrentMatrices(bool worldAndTextureOnly);

    MatrixStack m_projectionStack;
    MatrixStack m_viewStack;
    MatrixStack m_worldStack;
    MatrixStack m_textureStack;
};
