#pragma once

// The size of the game's logical window in points, which every screen position of the game is
// measured in: height 384 on tablets and 320 otherwise, width following the display's aspect.
// Start-up fills it before anything reads it; tests set it.
struct LogicalWindowSize
{
    float width;
    float height;
};

extern LogicalWindowSize g_logicalWindowSize;
