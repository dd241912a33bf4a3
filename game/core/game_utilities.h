#pragma once

#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"

#include <cstdint>
#include <string>

namespace Plinth
{
class Texture2D;
}

// Whether the device has a tablet-class screen.
bool IsiPadResolution();
// The logical window size for the display: height 384 on a tablet and 320 otherwise, width
// following the display's aspect ratio (that of 480 by 320 before the display knows its size).
_Vector2<float> GetBestFitResolution();
// The same for a display of the given pixels (480 by 320's aspect while either is unknown).
_Vector2<float> GetBestFitResolution(bool tablet, int pixelWidth, int pixelHeight);
// Pixels of the main view per point of it, 1 without a view.
float GetNativeScale();
// The number on the application's icon.
void SetBadgeNumber(int number);

// "hh:mm:ss", or "hh:mm" with hoursAndMinutesOnly.
std::string ColonSeparateTime(int seconds, bool hoursAndMinutesOnly);
// The decimal digits with the separator before every group of three counted from the right.
std::string PrettifyInteger(uint64_t value, char separator);

// The 2D texture at the path through the texture manager; null without a manager, when the file
// does not load, or when it holds another kind of texture (a cube map, say).
Plinth::SmartPtr<Plinth::Texture2D> LoadTexture2D(const char* path);
