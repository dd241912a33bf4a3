#pragma once

// For the tests and benchmarks of this folder only, included by one source file per program: a
// headless GL context that is also the main view, so the display manager asks it for
// the drawable size as it asks the real view.

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/thread.h"
#include "engine/platform/linux/frame_capture.h"
#include "engine/platform/linux/gl_test_context.h"
#include "engine/platform/main_view.h"
#include "engine/platform/plinth_view.h"

#include <GLES2/gl2.h>

#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace Plinth
{
class RenderTestContext : public PlinthView
{
public:
    RenderTestContext(int width, int height) : m_context(width, height)
    {
        if (m_context.IsValid() && GetMainView() == nullptr && m_context.MakeCurrent())
            SetMainView(this);
    }
    ~RenderTestContext() override
    {
        if (GetMainView() == this)
            SetMainView(nullptr);
    }
    RenderTestContext(const RenderTestContext&) = delete;
    RenderTestContext& operator=(const RenderTestContext&) = delete;

    bool IsValid() const { return m_context.IsValid() && GetMainView() == this; }
    bool Resize(int width, int height) { return m_context.Resize(width, height); }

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
};

namespace Testing
{
// One context per program, made on first use: every test of the program draws through the same GL
// context, the shell's main view. A test program holds the tests of many files, each drawing at its
// own size: asking for another size gives the same context with its drawable made that size, so
// the GL objects the engine's singletons made for an earlier file stay valid.
inline RenderTestContext& ProgramContext(int width, int height)
{
    static RenderTestContext s_context(width, height);
    // A test may have made a context of its own current in between.
    s_context.Resize(width, height);
    s_context.MakeCurrent();
    return s_context;
}

template <int Width, int Height>
RenderTestContext& SharedContext()
{
    return ProgramContext(Width, Height);
}

// Test programs live in a folder of the build tree as deep as their library's, so the build folder
// is the nearest folder above the running program that holds the build's cache, wherever the build
// was configured.
inline std::string BuildFolder()
{
    char path[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return std::string();
    std::string folder(path, static_cast<size_t>(length));
    for (size_t slash = folder.rfind('/'); slash != std::string::npos && slash > 0; slash = folder.rfind('/'))
    {
        folder.resize(slash);
        if (access((folder + "/CMakeCache.txt").c_str(), F_OK) == 0)
            return folder;
    }
    return std::string();
}

// The content build's output, where the shaders are as the engine loads them.
inline std::string BuiltContentFolder()
{
    return BuildFolder() + "/content/";
}

// The built content on a mount of its own; the caller removes the mount (FileManager::RemoveSystem).
inline FileSystem_Direct* MountBuiltContent(unsigned int mountId)
{
    FileSystem_Direct* content = new FileSystem_Direct();
    content->Initialise(BuiltContentFolder().c_str(), true);
    FileManager::GetInstance()->AddSystem(content, mountId, 1);
    return content;
}

// The calling thread owns the GL context for as long as this lives, as the shell's main thread
// does, so GL work runs at once instead of queueing for a render thread; the thread recorded
// before comes back afterwards.
class RenderThreadScope
{
public:
    RenderThreadScope() : m_saved(s_renderThreadID)
    {
        s_renderThreadID = AbstractGenericThread::GetCurrentThreadID();
    }
    ~RenderThreadScope() { s_renderThreadID = m_saved; }
    RenderThreadScope(const RenderThreadScope&) = delete;
    RenderThreadScope& operator=(const RenderThreadScope&) = delete;

private:
    ThreadID m_saved;
};

// The testdata folder beside a test's source: pass __FILE__, as this header's own path names the
// render folder whichever test includes it.
inline std::string TestDataFolder(const char* sourceFile)
{
    std::string folder = sourceFile;
    folder.resize(folder.rfind('/'));
    return folder + "/testdata/";
}

inline std::string GoldenPath(const char* sourceFile, const std::string& name, const char* subFolder = "")
{
    return TestDataFolder(sourceFile) + subFolder + name + ".png";
}

// Always the frame's size, so the pixel look-ups of a test stay in bounds even when GL fails the
// read; the golden comparison is what reports such a failure.
inline std::vector<uint8_t> ReadFrame(int width, int height)
{
    std::vector<uint8_t> rgba;
    Linux::ReadFrameBufferRGBA(width, height, rgba);
    return rgba;
}

// Row 0 is the bottom of the frame, as GL reads it.
inline std::array<uint8_t, 4> PixelAt(int x, int y)
{
    std::array<uint8_t, 4> pixel = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
}

// How a frame is held against its expected image.
struct FrameCheck
{
    int width = 0;
    int height = 0;
    // Per channel: the rasteriser and shader precision may move a value by a step or two.
    int tolerance = 3;
    // Under testdata/, ending in '/' when not empty.
    const char* subFolder = "";
    // For frames whose alpha follows blend factors that differ between paths drawing one image.
    bool colourOnly = false;
    // Lets PLINTH_UPDATE_GOLDENS=1 rewrite the golden image instead of comparing with it.
    bool updatable = false;
};

// Empty when every compared channel is within the tolerance; otherwise how many are not and the
// first of them, so a failure says where to look without opening the images.
inline std::string DescribeDifferences(const std::vector<uint8_t>& actual,
                                       const std::vector<uint8_t>& expected, const FrameCheck& check)
{
    size_t wrong = 0;
    size_t first = 0;
    for (size_t i = 0; i < actual.size(); ++i)
    {
        if ((!check.colourOnly || i % 4 != 3) &&
            std::abs(int(actual[i]) - int(expected[i])) > check.tolerance && wrong++ == 0)
            first = i;
    }
    if (wrong == 0)
        return std::string();
    return std::to_string(wrong) + " channels differ, first at pixel " + std::to_string(first / 4) +
           " channel " + std::to_string(first % 4) + ": " + std::to_string(actual[first]) + " against " +
           std::to_string(expected[first]);
}

// The frame goes to the working folder, beside the test log, where a failed run is looked at.
inline std::string WriteActual(const std::string& problem, const std::vector<uint8_t>& actual,
                               const std::string& actualName, const FrameCheck& check)
{
    const std::string written = actualName + "_actual.png";
    Linux::WritePngRGBA(written, actual.data(), check.width, check.height);
    return problem + "; wrote " + written;
}

// Empty when the frame matches the expected RGBA pixels; otherwise what differs, with the frame
// written as <actualName>_actual.png.
inline std::string CompareFrame(const std::vector<uint8_t>& expected, const std::string& actualName,
                                const FrameCheck& check)
{
    std::vector<uint8_t> actual;
    if (!Linux::ReadFrameBufferRGBA(check.width, check.height, actual) || actual.size() != expected.size())
        return "the frame could not be read back";
    const std::string problem = DescribeDifferences(actual, expected, check);
    return problem.empty() ? problem : WriteActual(problem, actual, actualName, check);
}

// Empty when the frame matches testdata/<subFolder><name>.png beside sourceFile; otherwise what
// differs, with the frame written as <actualName>_actual.png (the golden name when none is given).
inline std::string CompareWithGolden(const char* sourceFile, const std::string& name, const FrameCheck& check,
                                     const std::string& actualName = std::string())
{
    std::vector<uint8_t> actual;
    if (!Linux::ReadFrameBufferRGBA(check.width, check.height, actual))
        return "the frame could not be read back";
    const std::string goldenPath = GoldenPath(sourceFile, name, check.subFolder);
    const char* update = check.updatable ? std::getenv("PLINTH_UPDATE_GOLDENS") : nullptr;
    if (update != nullptr && std::string(update) == "1")
    {
        Linux::WritePngRGBA(goldenPath, actual.data(), check.width, check.height);
        return std::string();
    }
    std::vector<uint8_t> golden;
    int width = 0;
    int height = 0;
    std::string error;
    std::string problem;
    if (!Linux::ReadPngRGBA(goldenPath, golden, width, height, &error))
        problem = "no golden image " + goldenPath + ": " + error;
    else if (width != check.width || height != check.height || golden.size() != actual.size())
        problem = "the golden image " + goldenPath + " has another size";
    else
    {
        problem = DescribeDifferences(actual, golden, check);
        if (problem.empty())
            return problem;
        problem += " from " + goldenPath;
    }
    return WriteActual(problem, actual, actualName.empty() ? name : actualName, check);
}
} // namespace Testing
} // namespace Plinth
