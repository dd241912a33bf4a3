#pragma once

// The GL view where it stands in the window. The view is a drawable of the window's size, so a view
// raised out of a screen keyboard's way is shown by moving what it drew: up by as much as it was
// raised, with the window's black below it.

namespace Plinth
{
namespace Linux
{

// Moves the frame just drawn into the bound frame buffer by (offsetX, offsetY) pixels, y down, and
// fills what it leaves uncovered with black. Nothing happens for no offset. The GL state it
// changes is put back. Main thread, with the view's context current.
void DrawViewAtItsFrame(int drawableWidth, int drawableHeight, int offsetX, int offsetY);

} // namespace Linux
} // namespace Plinth
