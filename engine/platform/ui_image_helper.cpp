#include "engine/platform/ui_image_helper.h"

#include "engine/core/type_info.h"
#include "engine/platform/linux/frame_capture.h"
#include "engine/platform/platform_log.h"

#include <cstdlib>
#include <cstring>
#include <utility>

PLINTH_SOURCE_FILE_TYPE_IDS()

namespace
{
// The decoder refuses larger pictures too; a bitmap beyond this is a corrupt size, not a picture.
constexpr int c_maxBitmapSide = 16384;

uint8_t Premultiply(uint8_t channel, uint8_t alpha)
{
    return static_cast<uint8_t>((static_cast<unsigned>(channel) * alpha + 127u) / 255u);
}
} // namespace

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

int PlinthImage::GetWidth() const
{
    return m_orientation == Up ? m_storedWidth : m_storedHeight;
}

int PlinthImage::GetHeight() const
{
    return m_orientation == Up ? m_storedHeight : m_storedWidth;
}

void PlinthImage::DrawInto(uint8_t* bitmap, int width, int height, int bytesPerRow) const
{
    if (bitmap == nullptr || width <= 0 || height <= 0 || bytesPerRow < width * 4)
        return;
    const int shownWidth = GetWidth();
    const int shownHeight = GetHeight();
    const uint8_t* stored = m_pixels->data();
    for (int y = 0; y < height; ++y)
    {
        const int shownY = static_cast<int>(static_cast<int64_t>(y) * shownHeight / height);
        uint8_t* row = bitmap + static_cast<size_t>(y) * static_cast<size_t>(bytesPerRow);
        for (int x = 0; x < width; ++x)
        {
            const int shownX = static_cast<int>(static_cast<int64_t>(x) * shownWidth / width);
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
            const uint8_t* from =
                stored + (static_cast<size_t>(storedY) * static_cast<size_t>(m_storedWidth) + storedX) * 4u;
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
    context->m_data = nullptr;
    return copy;
}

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
    std::free(context->m_data);
    delete context;
}
