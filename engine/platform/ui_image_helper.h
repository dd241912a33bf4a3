#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Pictures the platform shows and hands to the engine: a decoded image with the orientation it is
// shown in, the 8-bit RGBA bitmap context it is drawn into, and the helpers that turn one into a
// bitmap the engine can make a texture of. Main thread only.

// A decoded picture: 8-bit RGBA with straight alpha, rows top first, and how the stored pixels are
// turned when shown. Images share their pixels, so a turned copy costs no pixel copy.
class PlinthImage
{
public:
    enum Orientation
    {
        Up = 0,
        // Shown turned a quarter counter-clockwise.
        Left = 1,
        // Shown turned a quarter clockwise.
        Right = 2,
    };

    // Null when rgba does not hold width * height * 4 bytes or a side is not positive.
    static std::unique_ptr<PlinthImage> Create(std::vector<uint8_t> rgba, int width, int height);
    // The picture in a PNG file; null when the file cannot be read as one.
    static std::unique_ptr<PlinthImage> LoadFromFile(const std::string& path);
    // The same pixels shown with another orientation.
    std::unique_ptr<PlinthImage> WithOrientation(Orientation orientation) const;

    // The size as shown, in pixels: the stored sides swap when the picture is turned.
    int GetWidth() const;
    int GetHeight() const;
    Orientation GetOrientation() const { return m_orientation; }

    // Draws the picture as shown into a whole bitmap of width x height pixels (rows top first,
    // bytesPerRow apart), scaled to fill it by nearest pixel, alpha premultiplied as the bitmap
    // keeps it.
    void DrawInto(uint8_t* bitmap, int width, int height, int bytesPerRow) const;
    // The straight-alpha pixel shown at (x, y), both within the size as shown.
    const uint8_t* ShownPixel(int x, int y) const;

private:
    PlinthImage(std::shared_ptr<const std::vector<uint8_t>> pixels, int width, int height,
                Orientation orientation);

    std::shared_ptr<const std::vector<uint8_t>> m_pixels;
    int m_storedWidth;
    int m_storedHeight;
    Orientation m_orientation;
};

// An 8-bit RGBA bitmap with premultiplied alpha last, the one kind of context images are drawn
// into here. Owns its pixel block until the data is taken from it.
struct PlinthBitmapContext
{
    uint8_t* m_data = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_bytesPerRow = 0;
};

// A layer's affine transform as row vectors: a point (x, y) goes to (a x + c y + tx, b x + d y + ty).
struct PlinthAffineTransform
{
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, tx = 0.0f, ty = 0.0f;
};

// A view the platform layer draws itself rather than through GL (the splash view, a dialog's
// panel): a frame in points, hidden or not, its layer's transform, and its picture sampled at
// points of its own bounds (x right, y down from the top left).
class PlinthDrawnView
{
public:
    virtual ~PlinthDrawnView() = default;

    virtual float GetFrameWidth() const = 0;
    virtual float GetFrameHeight() const = 0;
    virtual bool IsHidden() const = 0;
    virtual void SetHidden(bool hidden) = 0;
    virtual PlinthAffineTransform GetLayerTransform() const { return {}; }
    // The straight-alpha colour at a point of the bounds; transparent where nothing is drawn.
    virtual void Sample(float x, float y, uint8_t rgba[4]) const = 0;
};

class UIImageHelper
{
public:
    // The view's layer drawn into a new bitmap of its frame size in points, each side rounded up
    // to a power of two when powTwo is set (the picture keeps the top-left corner), under the
    // layer's transform; a hidden view is shown for the drawing and hidden again. Sizes are stored
    // (where given) when data came back; null for no view or when no bitmap can be made. The
    // caller frees the result with free(). The short form rounds to powers of two.
    static uint8_t* convertUIViewToBitmapRGBA8(PlinthDrawnView* view, int* width, int* height, bool powTwo);
    static uint8_t* convertUIViewToBitmapRGBA8(PlinthDrawnView* view, int* width, int* height);
    // A new bitmap of the image's size as shown, with the image drawn into the whole of it; the
    // sizes are stored (where given) when data came back. Null for no image or when the bitmap
    // cannot be made. The caller frees the result with free().
    static uint8_t* convertUIImageToBitmapRGBA8(const PlinthImage* image, int* width, int* height);
    // Copies the context's pixels into a new block (the caller frees it with free()) and frees
    // the context's own block. Null, with a log line, when the context has no data.
    static uint8_t* getBitmapDataFromContext(PlinthBitmapContext* context);
    // A context of width x height pixels, width * 4 bytes a row. Null, with a log line, when its
    // block cannot be allocated or no context of that size can be made.
    static PlinthBitmapContext* newBitmapRGBA8ContextFromWidth(int width, int height);
    // Frees the context and whatever block it still owns.
    static void releaseContext(PlinthBitmapContext* context);
};
