#pragma once

#include "engine/core/vector.h"

#include <cstdint>
#include <string>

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
