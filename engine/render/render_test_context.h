#pragma once

// For the tests and benchmarks of this folder only, included by one source file per program: a
// headless GL context that is also the main view of the shell, so the display manager asks it for
// the drawable size as it asks the real view.

#include "engine/platform/linux/host.h"
#include "engine/platform/plinth_game.h"
#include "engine/platform/plinth_view.h"
#include "engine/platform/plinth_view_controller.h"

#include <cstdlib>
#include <string>
#include <vector>

// The renderer's test programs have no game; the shell only asks for one when a frame runs start-up.
Plinth::PlinthGame* ReturnsAnInstanceOfThisPlinthGame()
{
    return nullptr;
}

namespace Plinth
{
class RenderTestContext : public PlinthView
{
public:
    RenderTestContext(int width, int height) : m_context(width, height)
    {
        if (m_context.IsValid())
            m_controller.viewDidLoad(this);
    }

    bool IsValid() const
    {
        return m_context.IsValid() && PlinthViewController::mainInstance() == &m_controller;
    }

    int GetDrawableWidth() const override { return m_context.GetWidth(); }
    int GetDrawableHeight() const override { return m_context.GetHeight(); }
    float GetBoundsWidth() const override { return static_cast<float>(m_context.GetWidth()); }
    float GetBoundsHeight() const override { return static_cast<float>(m_context.GetHeight()); }
    int GetScreenModeWidth() const override { return m_context.GetWidth(); }
    int GetScreenModeHeight() const override { return m_context.GetHeight(); }
    bool CreateContext() override { return m_context.IsValid(); }
    bool HasContext() const override { return m_context.IsValid(); }
    bool MakeCurrent() override { return m_context.MakeCurrent(); }
    // The context stays current for as long as the test holds it.
    void ClearCurrent() override {}
    unsigned int GetFrameBuffer() const override { return m_context.GetFrameBuffer(); }

    // Empty when every pixel of the drawable is within one step per channel of the colour. On a
    // mismatch the frame is written as <name>_actual.png in the working folder, beside the test
    // log, and the answer says what differs.
    std::string CheckEveryPixel(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha,
                                const char* name) const
    {
        std::vector<uint8_t> rgba;
        if (!m_context.ReadPixels(rgba))
            return "the frame could not be read back";
        if (rgba.size() != static_cast<size_t>(m_context.GetWidth()) * m_context.GetHeight() * 4)
            return "the frame read back has the wrong size";
        const uint8_t expected[4] = {red, green, blue, alpha};
        size_t wrong = 0;
        size_t firstWrong = 0;
        for (size_t i = 0; i < rgba.size(); ++i)
        {
            if (std::abs(static_cast<int>(rgba[i]) - expected[i & 3]) > 1)
            {
                if (wrong++ == 0)
                    firstWrong = i & ~static_cast<size_t>(3);
            }
        }
        if (wrong == 0)
            return std::string();
        const std::string path = std::string(name) + "_actual.png";
        Linux::WritePngRGBA(path, rgba.data(), m_context.GetWidth(), m_context.GetHeight());
        return std::to_string(wrong) + " channels differ; first pixel (" + std::to_string(rgba[firstWrong]) +
               ", " + std::to_string(rgba[firstWrong + 1]) + ", " + std::to_string(rgba[firstWrong + 2]) +
               ", " + std::to_string(rgba[firstWrong + 3]) + "), wrote " + path;
    }

private:
    Linux::HeadlessGLContext m_context;
    PlinthViewController m_controller;
};
} // namespace Plinth
