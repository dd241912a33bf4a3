#pragma once

// The holding image: a picture standing over the GL view, as an image view laid over it does on
// the platform.

#include <cstdint>

namespace Plinth
{
namespace Linux
{

// While one is shown, both hosts draw it after every Draw, stretched over the whole drawable,
// under a dialog if one is up. The pixels are 8-bit RGBA with premultiplied alpha, rows top first,
// width * height * 4 bytes, and are copied. False, with nothing shown, for no pixels or a side
// outside 1..16384. Main thread only.
bool ShowHoldingImage(const uint8_t* rgba, int width, int height);
void RemoveHoldingImage();
bool IsHoldingImageShown();
// Draws it into the bound frame buffer with the view's context current; the GL state it changes
// is put back, so the renderer's state caches stay true. Nothing happens while none is shown.
void DrawHoldingImage(int drawableWidth, int drawableHeight);

} // namespace Linux
} // namespace Plinth
