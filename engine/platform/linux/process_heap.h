#pragma once

namespace Plinth
{
namespace Linux
{
// Keeps memory the process frees mapped instead of handing it back to the kernel at once. The GL
// driver allocates and frees its vertex uploads and the rasteriser's bins every frame; returned to
// the kernel at each free, those pages fault back in one by one on the next frame, which cost as
// much main-thread CPU as the drawing itself. The peak stays what the frames need; only the
// shrinking after a peak is given up. Called once, early, by the program's start.
void ConfigureProcessHeap();
} // namespace Linux
} // namespace Plinth
