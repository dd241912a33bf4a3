#pragma once

#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"

#include <cstdint>
#include <string>

namespace Plinth
{
class Texture;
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

// The game's art holds this many pixels per world unit (content/CMakeLists.txt rasterises it so).
constexpr int c_artPixelsPerUnit = 2;
// The factor the art is loaded shrunk by for a display that draws a world unit with this many
// pixels: the art halved, at one pixel a unit, for a display that draws no more than that (and for
// one that has not told its size yet); the full-size art for any denser one, which would magnify
// the halved art.
int ArtDownscaleFor(float pixelsPerUnit);
// The factor the game loads its art at, chosen at start-up for the display (ArtDownscaleFor); 2
// until then. Textures already loaded keep theirs.
int GetArtDownscale();
void SetArtDownscale(int factor);

// A texture through the texture manager at the art's downscale factor (the game's downscaling
// loader); null without a manager or when the file does not load.
Plinth::SmartPtr<Plinth::Texture> LoadArtTexture(const char* path);
// The 2D texture at the path as LoadArtTexture loads it; null as there, or when the file holds
// another kind of texture (a cube map, say).
Plinth::SmartPtr<Plinth::Texture2D> LoadTexture2D(const char* path);
// A texture's size in world units: the size of its picture, whatever resolution it was loaded at
// (the art's image size is its size at one pixel a unit); 0 for none.
float TextureWidthInUnits(const Plinth::Texture* texture);
float TextureHeightInUnits(const Plinth::Texture* texture);
template <typename T>
float TextureWidthInUnits(const Plinth::SmartPtr<T>& texture)
{
    return TextureWidthInUnits(texture.GetPtr());
}
template <typename T>
float TextureHeightInUnits(const Plinth::SmartPtr<T>& texture)
{
    return TextureHeightInUnits(texture.GetPtr());
}
