#pragma once

// The holding image: a picture standing over the GL view, as an image view laid over it does on
// the platform.

#include <cstdint>

namespace Plinth
{
namespace Linux
{

// While one is shown, both hosts draw it after every Draw over the whole drawable, keeping its
// proportions (what lies beyond the drawable's shape is cut off, evenly on both sides), under a
// dialog if one is up. The pixels are 8-bit RGBA with premultiplied alpha, rows top first,
// width * height * 4 bytes, and are copied. False, with nothing shown, for no pixels or a side
// outside 1..16384. Main thread only.
bool ShowHoldingImage(const uint8_t* rgba, int width, int height);
void RemoveHoldingImage();
bool IsHoldingImageShown();
// Draws it into the bound frame buffer with the view's context current; the GL state it changes
// is put back, so the renderer's state caches stay true. Nothing happens while none is shown.
void DrawHoldingImage(int drawableWidth, int drawableHeight);

// The part of an image that fills a drawable of another shape without distorting it: the
// texture rectangle (left u, top v, right u, bottom v), centred, the whole image when either size
// is not positive.
struct HoldingImageRect
{
    float uLeft, vTop, uRight, vBottom;
};
HoldingImageRect HoldingImageFill(int imageWidth, int imageHeight, int drawableWidth, int drawableHeight);

} // namespace Linux
} // namespace Plinth
