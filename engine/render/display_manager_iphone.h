#pragma once

#include "engine/core/lf_queue.h"
#include "engine/render/display_manager.h"

namespace Plinth
{
// The OpenGL ES 2.0 display of the platform GL view: the only implementation, which
// DisplayManager::GetInstance makes. The engine uses that one instance; a separately constructed
// one (tests) keeps caches and a queue of its own but shares the GL context of the thread.
class DisplayManagerIphone : public DisplayManager
{
public:
    DisplayManagerIphone();
    // Pending render-thread calls are dropped unrun: at exit their targets may already be gone.
    ~DisplayManagerIphone() override;

    // The arguments exist for other platforms' windows; the GL view already exists here.
    void Init(void* platformHandle, const char* windowTitle, bool flag) override;
    void BeginFrame() override;
    void EndFrame() override;
    void SwapBuffers() override;

    void SetDrawColour(Colour colour) override;

    void SetDepthBuffer(bool enabled) override;
    void SetDepthBufferWrite(bool enabled) override;
    void SetDepthFunc(PlinthComparison comparison) override;
    // GL ES 2.0 has no fixed-function alpha test: these only keep the state, which the shader
    // programs read back to discard fragments themselves.
    void SetAlphaTest(bool enabled) override;
    void SetAlphaFunc(PlinthComparison comparison, unsigned reference) override;
    bool GetDepthBuffer() const override { return m_depthTest; }
    bool GetDepthBufferWrite() const override { return m_depthWrite; }
    PlinthComparison GetDepthFunc() const override { return m_depthFunc; }
    bool GetAlphaTest() const override { return m_alphaTest; }
    PlinthComparison GetAlphaFunc() const override { return m_alphaFunc; }
    unsigned GetAlphaRef() const override { return m_alphaRef; }
    // The alpha reference as the shaders compare it, 0 to 1.
    float GetAlphaRefValue() const { return m_alphaRefValue; }
    void SetCullMode(PlinthCullMode mode) override;
    PlinthCullMode GetCullMode() const override { return m_cullMode; }

    void SetSrcDestBlend(PlinthBlendMode src, PlinthBlendMode dest) override;
    void SetSrcDestBlend(PlinthBlendMode src, PlinthBlendMode dest, PlinthBlendMode srcAlpha,
                         PlinthBlendMode destAlpha) override;
    PlinthBlendMode GetSrcBlend() const override { return m_srcBlend; }
    PlinthBlendMode GetDestBlend() const override { return m_destBlend; }
    PlinthBlendMode GetSrcBlendAlpha() const override { return m_srcBlendAlpha; }
    PlinthBlendMode GetDestBlendAlpha() const override { return m_destBlendAlpha; }
    void SetAlphaBlend(bool enabled) override;
    bool GetAlphaBlend() const override { return m_blending; }

    void Destroy() override;
    void SetWindowSize(int top, int bottom, int left, int right) override;
    int GetDeviceDisplaySize() const override;

    // On the render thread the call runs at once; from any other thread it waits for the next
    // BeginFrame that opens a frame.
    void RunWithRenderContextAsync(const Delegate<void()>& call) override;
    // Render thread only: runs the queued calls in the order they were queued.
    void RunPendingAsyncCalls() override;

    void ClearDepthBuffer() override;
    void SetClearColour(Colour colour) override;
    bool ShouldUseHDFonts() override;

    unsigned GetPlatformWrapS() const override;
    unsigned GetPlatformWrapT() const override;
    unsigned TryGetHardwareRenderTarget() const override;
    void SetTextureWrapS(unsigned unit, TextureSamplerSettings::TEXTURE_WRAP_TYPES wrap) override;
    void SetTextureWrapT(unsigned unit, TextureSamplerSettings::TEXTURE_WRAP_TYPES wrap) override;

private:
    // The blend cache; zero (no factor) until Init sets the first real pair.
    PlinthBlendMode m_srcBlend = static_cast<PlinthBlendMode>(0);
    PlinthBlendMode m_destBlend = static_cast<PlinthBlendMode>(0);
    PlinthBlendMode m_srcBlendAlpha = static_cast<PlinthBlendMode>(0);
    PlinthBlendMode m_destBlendAlpha = static_cast<PlinthBlendMode>(0);

    // Filled by worker threads, drained by the render thread inside BeginFrame.
    LFQueue<Delegate<void()>> m_renderQueue;

    // What GL holds. One display exists, so these mirror the context's state; they are not
    // locked, since only the render thread touches them.
    bool m_blending = false;
    bool m_depthWrite = false;
    bool m_alphaTest = false;
    bool m_depthTest = false;
    PlinthCullMode m_cullMode = CULL_NONE;
    unsigned m_alphaRef = 0;
    float m_alphaRefValue = 0.0f;
    PlinthComparison m_alphaFunc = COMPARE_GREATER;
    PlinthComparison m_depthFunc = COMPARE_LESS_EQUAL;
    // -1 until IsRetinaDisplay has been asked once.
    int m_useHDFonts = -1;

    // Entry i is i / 255, so an 8-bit alpha reference needs no division.
    float m_alphaTable[256];
};
} // namespace Plinth
