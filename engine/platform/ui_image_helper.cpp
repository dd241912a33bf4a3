/*
 * Holds RGBA pictures that can be shown upright or turned a quarter, and renders pictures or views
 * into bitmaps with colour premultiplied by alpha. Both conversions take the same path: create a
 * context, draw into it, take a copy of its pixels, then release it. The copy comes from malloc
 * and belongs to the caller, who must release it with free. A null result means that nothing was
 * produced, and the size outputs are then left unwritten.
 */
#include "engine/platform/ui_image_helper.h"

#include "engine/core/type_info.h"
#include "engine/platform/linux/frame_capture.h"
#include "engine/platform/platform_log.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

PLINTH_SOURCE_FILE_TYPE_IDS()

namespace
{
// The decoder refuses larger pictures too; a bitmap beyond this is a corrupt size, not a picture.
constexpr int c_maxBitmapSide = 16384;

// Adding 127 rounds to the nearest value instead of down: channel 100 at alpha 129 gives 13027 /
// 255 = 51, where plain division would give 50. An alpha of 255 returns the channel unchanged.
uint8_t Premultiply(uint8_t channel, uint8_t alpha)
{
    return static_cast<uint8_t>((static_cast<unsigned>(channel) * alpha + 127u) / 255u);
}
} // namespace

// The byte count must match exactly, so a 2 by 3 picture needs 24 bytes. ShownPixel relies on
// this, as it does no range check of its own.
std::unique_ptr<PlinthImage> PlinthImage::Create(std::vector<uint8_t> rgba, int width, int height)
{
    if (width <= 0 || height <= 0 || width > c_maxBitmapSide || height > c_maxBitmapSide ||
        rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4u)
        return nullptr;
    return std::unique_ptr<PlinthImage>(
        new PlinthImage(std::make_shared<const std::vector<uint8_t>>(std::move(rgba)), width, height, Up));
}

std::unique_ptr<PlinthImage> PlinthImage::LoadFromFile(const std::string& path)
{
    std::vector<uint8_t> rgba;
    int width = 0;
    int height = 0;
    if (!Plinth::Linux::ReadPngRGBA(path, rgba, width, height))
        return nullptr;
    return Create(std::move(rgba), width, height);
}

// Shares the pixels instead of copying them; they are const, so neither image can change the
// other's. The given orientation replaces the current one and is not added to it.
std::unique_ptr<PlinthImage> PlinthImage::WithOrientation(Orientation orientation) const
{
    return std::unique_ptr<PlinthImage>(
        new PlinthImage(m_pixels, m_storedWidth, m_storedHeight, orientation));
}

PlinthImage::PlinthImage(std::shared_ptr<const std::vector<uint8_t>> pixels, int width, int height,
                         Orientation orientation)
    : m_pixels(std::move(pixels)), m_storedWidth(width), m_storedHeight(height), m_orientation(orientation)
{
}

// A quarter turn swaps the sides: a picture stored as 4 by 2 is shown as 2 by 4.
int PlinthImage::GetWidth() const
{
    return m_orientation == Up ? m_storedWidth : m_storedHeight;
}

int PlinthImage::GetHeight() const
{
    return m_orientation == Up ? m_storedHeight : m_storedWidth;
}

// Maps a shown position back to the stored one; the caller must stay within the shown width and
// height. For a picture stored as 4 by 2, Left takes shown (0, 0) from stored (3, 0), and Right
// takes it from stored (0, 1).
const uint8_t* PlinthImage::ShownPixel(int shownX, int shownY) const
{
    int storedX = shownX;
    int storedY = shownY;
    // A quarter turn counter-clockwise brings the stored right-hand column to the top.
    if (m_orientation == Left)
    {
        storedX = m_storedWidth - 1 - shownY;
        storedY = shownX;
    }
    else if (m_orientation == Right)
    {
        storedX = shownY;
        storedY = m_storedHeight - 1 - shownX;
    }
    return m_pixels->data() + (static_cast<size_t>(storedY) * static_cast<size_t>(m_storedWidth) + storedX) * 4u;
}

// Scales to the target size by picking one source pixel for each target pixel, without blending.
// Rows may be longer than width * 4 bytes; the extra bytes are not written.
void PlinthImage::DrawInto(uint8_t* bitmap, int width, int height, int bytesPerRow) const
{
    if (bitmap == nullptr || width <= 0 || height <= 0 || bytesPerRow < width * 4)
        return;
    const int shownWidth = GetWidth();
    const int shownHeight = GetHeight();
    for (int y = 0; y < height; ++y)
    {
        // Rounds down, so the result stays below shownHeight: with 4 shown rows drawn into 8, row
        // 5 reads row 2. The product is taken in 64 bits because the target size has no upper
        // limit here.
        const int shownY = static_cast<int>(static_cast<int64_t>(y) * shownHeight / height);
        uint8_t* row = bitmap + static_cast<size_t>(y) * static_cast<size_t>(bytesPerRow);
        for (int x = 0; x < width; ++x)
        {
            const int shownX = static_cast<int>(static_cast<int64_t>(x) * shownWidth / width);
            const uint8_t* from = ShownPixel(shownX, shownY);
            uint8_t* to = row + static_cast<size_t>(x) * 4u;
            const uint8_t alpha = from[3];
            to[0] = Premultiply(from[0], alpha);
            to[1] = Premultiply(from[1], alpha);
            to[2] = Premultiply(from[2], alpha);
            to[3] = alpha;
        }
    }
}

uint8_t* UIImageHelper::convertUIImageToBitmapRGBA8(const PlinthImage* image, int* width, int* height)
{
    if (image == nullptr)
        return nullptr;
    PlinthBitmapContext* context = newBitmapRGBA8ContextFromWidth(image->GetWidth(), image->GetHeight());
    if (context == nullptr)
        return nullptr;
    // The context's memory starts uninitialised, but it has exactly the shown size and no row
    // padding, so this fills every byte.
    image->DrawInto(context->m_data, context->m_width, context->m_height, context->m_bytesPerRow);
    uint8_t* data = getBitmapDataFromContext(context);
    if (data != nullptr)
    {
        if (width != nullptr)
            *width = context->m_width;
        if (height != nullptr)
            *height = context->m_height;
    }
    releaseContext(context);
    return data;
}

namespace
{
// 300 gives 512, 512 stays 512, and 0 gives 1. Growth stops at 32768, which keeps the doubling
// from overflowing and is still over the side limit, so the context refuses it.
int NextPowerOfTwo(int value)
{
    int power = 1;
    while (power < value && power < c_maxBitmapSide * 2)
        power *= 2;
    return power;
}

// The layer is drawn through its transform, so each bitmap pixel looks back through the inverse;
// a transform that flattens the layer leaves nothing to draw.
void RenderLayer(const PlinthDrawnView& view, PlinthBitmapContext& context)
{
    // Cleared first because pixels outside the layer are skipped below and must read as
    // transparent.
    std::memset(context.m_data, 0, static_cast<size_t>(context.m_height) * static_cast<size_t>(context.m_bytesPerRow));
    const PlinthAffineTransform t = view.GetLayerTransform();
    const float determinant = t.a * t.d - t.b * t.c;
    // Written as a negated comparison so that a NaN determinant also ends here, before the
    // divisions below.
    if (!(std::fabs(determinant) > 1e-12f) || !std::isfinite(determinant))
        return;
    const float boundsWidth = view.GetFrameWidth();
    const float boundsHeight = view.GetFrameHeight();
    for (int y = 0; y < context.m_height; ++y)
    {
        uint8_t* row = context.m_data + static_cast<size_t>(y) * static_cast<size_t>(context.m_bytesPerRow);
        for (int x = 0; x < context.m_width; ++x)
        {
            // The half samples at the pixel's centre. With a plain scale of 2 and no offset, pixel
            // 5 gives px = 5.5, a determinant of 4 and lx = 2 * 5.5 / 4 = 2.75.
            const float px = static_cast<float>(x) + 0.5f - t.tx;
            const float py = static_cast<float>(y) + 0.5f - t.ty;
            const float lx = (t.d * px - t.c * py) / determinant;
            const float ly = (-t.b * px + t.a * py) / determinant;
            // The far edges are excluded, and a NaN coordinate fails the test and is skipped too.
            if (!(lx >= 0.0f && ly >= 0.0f && lx < boundsWidth && ly < boundsHeight))
                continue;
            uint8_t rgba[4] = {};
            view.Sample(lx, ly, rgba);
            uint8_t* to = row + static_cast<size_t>(x) * 4u;
            to[0] = Premultiply(rgba[0], rgba[3]);
            to[1] = Premultiply(rgba[1], rgba[3]);
            to[2] = Premultiply(rgba[2], rgba[3]);
            to[3] = rgba[3];
        }
    }
}
} // namespace

uint8_t* UIImageHelper::convertUIViewToBitmapRGBA8(PlinthDrawnView* view, int* width, int* height)
{
    return convertUIViewToBitmapRGBA8(view, width, height, true);
}

uint8_t* UIImageHelper::convertUIViewToBitmapRGBA8(PlinthDrawnView* view, int* width, int* height, bool powTwo)
{
    if (view == nullptr)
        return nullptr;
    const float frameWidth = view->GetFrameWidth();
    const float frameHeight = view->GetFrameHeight();
    // Sides in whole points, as a bitmap context takes them; anything beyond a bitmap's reach is
    // refused by the context below.
    int bitmapWidth = frameWidth > 0.0f && frameWidth < 1e6f ? static_cast<int>(frameWidth) : 0;
    int bitmapHeight = frameHeight > 0.0f && frameHeight < 1e6f ? static_cast<int>(frameHeight) : 0;
    // The sides grow but the picture is not stretched: a 300 by 200 view with an identity
    // transform fills that corner of a 512 by 256 bitmap, the rest stays transparent, and the
    // caller is told 512 and 256.
    if (powTwo)
    {
        bitmapWidth = NextPowerOfTwo(bitmapWidth);
        bitmapHeight = NextPowerOfTwo(bitmapHeight);
    }
    PlinthBitmapContext* context = newBitmapRGBA8ContextFromWidth(bitmapWidth, bitmapHeight);
    if (context == nullptr)
        return nullptr;
    // A hidden view is shown just for the drawing. Nothing may return between here and the
    // restoring call, or the view would stay visible.
    const bool wasHidden = view->IsHidden();
    if (wasHidden)
        view->SetHidden(false);
    RenderLayer(*view, *context);
    if (wasHidden)
        view->SetHidden(true);
    uint8_t* data = getBitmapDataFromContext(context);
    if (data != nullptr)
    {
        if (width != nullptr)
            *width = context->m_width;
        if (height != nullptr)
            *height = context->m_height;
    }
    releaseContext(context);
    return data;
}

// Works once per context, since it frees the context's own pixels even when the copy could not be
// allocated. The context's sizes remain readable until it is released.
uint8_t* UIImageHelper::getBitmapDataFromContext(PlinthBitmapContext* context)
{
    if (context == nullptr || context->m_data == nullptr)
    {
        Plinth::PlatformLog("Error getting bitmap pixel data");
        return nullptr;
    }
    const size_t size = static_cast<size_t>(context->m_height) * static_cast<size_t>(context->m_bytesPerRow);
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(size));
    if (copy != nullptr)
        std::memcpy(copy, context->m_data, size);
    std::free(context->m_data);
    // Keeps releaseContext from freeing the same memory a second time.
    context->m_data = nullptr;
    return copy;
}

// The pixels are not cleared, so the caller must write all of them before they are read. A context
// made here has to be given back through releaseContext.
PlinthBitmapContext* UIImageHelper::newBitmapRGBA8ContextFromWidth(int width, int height)
{
    // No bitmap context can be made with an empty side.
    if (width <= 0 || height <= 0 || width > c_maxBitmapSide || height > c_maxBitmapSide)
    {
        Plinth::PlatformLog("Bitmap context not created");
        return nullptr;
    }
    uint8_t* data =
        static_cast<uint8_t*>(std::malloc(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u));
    if (data == nullptr)
    {
        Plinth::PlatformLog("Error allocating memory for bitmap");
        return nullptr;
    }
    PlinthBitmapContext* context = new PlinthBitmapContext;
    context->m_data = data;
    context->m_width = width;
    context->m_height = height;
    context->m_bytesPerRow = width * 4;
    return context;
}

void UIImageHelper::releaseContext(PlinthBitmapContext* context)
{
    if (context == nullptr)
        return;
    // The pixels came from malloc and the context from new, so each is released its own way. The
    // pointer is null once the data was taken, and free ignores null.
    std::free(context->m_data);
    delete context;
}
