#pragma once

// A GL context for tests of any library: an OpenGL ES 2.0 context with a 24-bit depth buffer on
// an EGL pbuffer of Mesa's surfaceless platform (an off-screen frame buffer object when the
// platform offers no pbuffer), current from construction while it lives.

#include <cstdint>
#include <string>
#include <vector>

namespace Plinth
{
namespace Linux
{

class HeadlessGLContext
{
public:
    HeadlessGLContext(int width, int height);
    ~HeadlessGLContext();
    HeadlessGLContext(const HeadlessGLContext&) = delete;
    HeadlessGLContext& operator=(const HeadlessGLContext&) = delete;

    bool IsValid() const;
    // Why IsValid answers false.
    const std::string& GetError() const;
    int GetWidth() const;
    int GetHeight() const;
    bool MakeCurrent();
    // Gives the drawable another size, keeping the context and what was made in it, and leaves it
    // current; false if the context is not valid or the size cannot be made.
    bool Resize(int width, int height);
    // The frame buffer to draw into: 0 on a pbuffer.
    unsigned int GetFrameBuffer() const;
    // The whole drawable as RGBA rows, top row first.
    bool ReadPixels(std::vector<uint8_t>& rgba) const;

    struct State;

private:
    State* m_state;
};

} // namespace Linux
} // namespace Plinth
