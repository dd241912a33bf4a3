/*
 * Draws the built-in particle shapes as RGBA pixels and packs the images in use into atlases.
 * Acquire and Release count uses per image, while Create drops the present atlases, picks one
 * scale for the images in use and places them again. Placing and removing only append to the
 * m_changes queue; NextChange hands the entries out in order and draws a shape's pixels at that
 * moment. Use counts survive Create and Clear, so images can be acquired before an atlas exists.
 */
#include "engine/platform/particles/particle_atlases.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Plinth::Particles
{
namespace
{
constexpr int MinAtlasSide = 16;
constexpr int MaxAtlasSide = 4096;
constexpr int MaxStep = 256;
// Enough candidates to go from any sensible starting scale to the smallest useful one.
constexpr int MaxScaleCandidates = 16;

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// 1 inside, 0 outside, a linear edge `soft` wide (at least one pixel) ending at `edge`.
float Edge(float distance, float edge, float soft)
{
    // With edge 1 and soft 0.25, distance 0.75 gives 1, 0.875 gives 0.5 and 1 gives 0. soft is a
    // divisor, so callers must keep it above zero.
    return Clamp01((edge - distance) / soft);
}

float ShapeAlpha(const Ptc::Image& image, float x, float y, float pixel)
{
    const float p = image.parameter;
    const float d = std::sqrt(x * x + y * y);
    switch (image.shape)
    {
    case Ptc::ImageShape::SoftDisc:
        return Edge(d, 1.0f, std::max(p, pixel));
    case Ptc::ImageShape::Ring:
    {
        // The band's outer rim touches radius 1. With p = 0.2 and small pixels, half is 0.1: alpha
        // peaks at d = 0.9 and falls to 0 at 0.8 and 1.
        const float half = std::max(p, 2.0f * pixel) * 0.5f;
        return Edge(std::fabs(d - (1.0f - half)), half, std::max(half, pixel));
    }
    case Ptc::ImageShape::Star:
    {
        // Counts points around the circle, so each whole number is a tip and the first lies along
        // +x. Halfway between tips wave is 0 and the radius shrinks to p; floor keeps the fraction
        // positive for the negative angles of atan2.
        const float turn = std::atan2(y, x) / (2.0f * 3.14159265f) * static_cast<float>(image.points);
        const float wave = std::fabs((turn - std::floor(turn)) * 2.0f - 1.0f); // 1 at a tip
        const float radius = p + (1.0f - p) * wave;
        return Edge(d, radius, pixel);
    }
    case Ptc::ImageShape::Spark:
    {
        const float width = std::max(p, pixel) * 0.5f;
        const float ax = std::fabs(x), ay = std::fabs(y);
        // An arm narrows and fades towards its end at ax = 1; the pixel minimum keeps the divisor
        // from reaching zero there.
        const float horizontal = Clamp01(1.0f - ay / (width * std::max(1.0f - ax, pixel))) * (1.0f - ax);
        const float vertical = Clamp01(1.0f - ax / (width * std::max(1.0f - ay, pixel))) * (1.0f - ay);
        const float core = Edge(d, 0.25f, 0.25f);
        return Clamp01(std::max(std::max(horizontal, vertical), core));
    }
    case Ptc::ImageShape::Square:
        return Edge(std::max(std::fabs(x), std::fabs(y)), 1.0f, std::max(p, pixel));
    case Ptc::ImageShape::File:
        // Drawn by the client from its file, never by the kit.
        return 0.0f;
    }
    return 0.0f;
}
} // namespace

void DrawParticleImage(const Ptc::Image& image, int pixels, std::vector<uint8_t>& rgba)
{
    const size_t side = static_cast<size_t>(std::max(pixels, 1));
    // Colour stays white everywhere; the shape is written to the alpha byte alone.
    rgba.assign(side * side * 4, 255);
    const float pixel = 2.0f / static_cast<float>(side); // one pixel in the shape's -1..1 square
    for (size_t row = 0; row < side; ++row)
    {
        for (size_t column = 0; column < side; ++column)
        {
            // Samples pixel centres, with y pointing up while rows run down. For side 4, pixel is
            // 0.5, so the first pixel is sampled at x = -0.75, y = 0.75.
            const float x = (static_cast<float>(column) + 0.5f) * pixel - 1.0f;
            const float y = 1.0f - (static_cast<float>(row) + 0.5f) * pixel;
            const float alpha = ShapeAlpha(image, x, y, pixel);
            rgba[(row * side + column) * 4 + 3] = static_cast<uint8_t>(std::lround(alpha * 255.0f));
        }
    }
}

int AtlasLayout::Acquire(const Ptc::Image& image)
{
    // Released images stay in m_images, because an id is an index into it; acquiring an equal
    // image again returns its old id.
    int id = -1;
    for (size_t i = 0; i < m_images.size(); ++i)
    {
        const Ptc::Image& known = m_images[i].image;
        if (known.shape == image.shape && known.points == image.points && known.size == image.size &&
            known.parameter == image.parameter && known.file == image.file)
        {
            id = static_cast<int>(i);
            break;
        }
    }
    if (id < 0)
    {
        id = static_cast<int>(m_images.size());
        m_images.push_back(Image{image, 0, {}, -1, {}, {}});
    }
    AddUse(id);
    return id;
}

void AtlasLayout::AddUse(int id)
{
    Image& entry = m_images[static_cast<size_t>(id)];
    // Before Create the width is 0 and only the count grows; Create places such images later. The
    // width check also matters to PixelsOf, whose clamp needs an upper limit of at least 1.
    if (entry.uses++ == 0 && m_width > 0 && entry.atlasSlot < 0)
    {
        Place(id, m_atlases, m_scale, true);
    }
}

void AtlasLayout::Release(int id)
{
    Image& entry = m_images[static_cast<size_t>(id)];
    // A release without a matching use is ignored, so the count cannot drop below zero.
    if (entry.uses > 0 && --entry.uses == 0)
    {
        Unplace(id);
    }
}

void AtlasLayout::SetStartingScale(float scale)
{
    // Takes effect at the next Create; images already placed keep their size. A value out of range
    // leaves the previous one in force.
    if (std::isfinite(scale) && scale > 0.0f && scale <= 16.0f)
    {
        m_startingScale = scale;
    }
}

int AtlasLayout::PixelsOf(const Ptc::Image& image, float scale) const
{
    const long pixels = std::lround(static_cast<double>(image.size) * scale);
    return static_cast<int>(std::clamp<long>(pixels, 1, std::min(m_width, m_height)));
}

AtlasLayout::Rect AtlasLayout::CellFor(int pixels) const
{
    // One pixel of gap, then up to the step; an image as large as the atlas takes all of it.
    auto side = [this](int wanted, int limit)
    {
        // Rounds up to a multiple of m_step. With step 16, a 63 pixel image needs 64 and gets 64,
        // while a 64 pixel image needs 65 and gets 80.
        const int rounded = (wanted + m_step - 1) / m_step * m_step;
        return std::min(rounded, limit);
    };
    return Rect{0, 0, side(pixels + 1, m_width), side(pixels + 1, m_height)};
}

bool AtlasLayout::Fit(Atlas& atlas, const Rect& cell, int width, int height, Rect& at)
{
    for (size_t i = 0; i < atlas.freeCells.size(); ++i)
    {
        const Rect& free = atlas.freeCells[i];
        if (free.w >= cell.w && free.h >= cell.h)
        {
            // The freed cell is handed over whole, even to a smaller image, so it returns at its
            // full size when that image is released.
            at = free;
            atlas.freeCells.erase(atlas.freeCells.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    Shelf* best = nullptr;
    for (Shelf& shelf : atlas.shelves)
    {
        // Picks the lowest shelf that is tall enough and has room left, which saves the taller
        // ones for larger images.
        if (shelf.height >= cell.h && shelf.x + cell.w <= width && (!best || shelf.height < best->height))
        {
            best = &shelf;
        }
    }
    if (!best)
    {
        if (atlas.nextShelfY + cell.h > height)
        {
            return false;
        }
        atlas.shelves.push_back(Shelf{atlas.nextShelfY, cell.h, 0});
        atlas.nextShelfY += cell.h;
        best = &atlas.shelves.back();
    }
    at = Rect{best->x, best->y, cell.w, cell.h};
    best->x += cell.w;
    return true;
}

void AtlasLayout::Place(int id, std::vector<Atlas>& atlases, float scale, bool queue)
{
    Image& entry = m_images[static_cast<size_t>(id)];
    const int pixels = PixelsOf(entry.image, scale);
    const Rect cell = CellFor(pixels);
    Rect at;
    size_t slot = 0;
    // Every cell fits an empty atlas, so at most one new atlas is opened.
    for (; slot < atlases.size(); ++slot)
    {
        if (Fit(atlases[slot], cell, m_width, m_height, at))
        {
            break;
        }
    }
    if (slot == atlases.size())
    {
        atlases.push_back(Atlas{});
        Fit(atlases.back(), cell, m_width, m_height, at);
        if (queue)
        {
            // The index names the atlas to the client and comes from a running counter, whereas
            // the slot is just its position in m_atlases. Create is queued ahead of the first Load
            // into that atlas.
            atlases.back().index = m_nextAtlasIndex++;
            m_changes.push_back(
                Change{MagicAtlasChange_Create, atlases.back().index, {0, 0, m_width, m_height}, {}});
        }
    }
    // A trial run stops here: it has filled the scratch atlases but leaves the entry and the queue
    // untouched.
    if (!queue)
    {
        return;
    }
    entry.atlasSlot = static_cast<int>(slot);
    entry.cell = at;
    entry.rect = Rect{at.x, at.y, pixels, pixels};
    const float w = static_cast<float>(m_width), h = static_cast<float>(m_height);
    entry.placement =
        Placement{atlases[slot].index, static_cast<float>(at.x) / w, static_cast<float>(at.y) / h,
                  static_cast<float>(at.x + pixels) / w, static_cast<float>(at.y + pixels) / h};
    m_changes.push_back(Change{MagicAtlasChange_Load, atlases[slot].index, entry.rect, entry.image});
}

void AtlasLayout::Unplace(int id)
{
    Image& entry = m_images[static_cast<size_t>(id)];
    if (entry.atlasSlot < 0)
    {
        return;
    }
    Atlas& atlas = m_atlases[static_cast<size_t>(entry.atlasSlot)];
    // Queued behind the image's Load, and ahead of any Load that reuses the cell.
    m_changes.push_back(Change{MagicAtlasChange_Clean, atlas.index, entry.rect, {}});
    atlas.freeCells.push_back(entry.cell);
    entry.atlasSlot = -1;
    entry.placement = Placement{};
}

bool AtlasLayout::Create(int width, int height, int step, float scaleStep)
{
    if (width < MinAtlasSide || width > MaxAtlasSide || height < MinAtlasSide || height > MaxAtlasSide ||
        step < 1 || step > MaxStep || !std::isfinite(scaleStep) || scaleStep < 0.0f)
    {
        return false;
    }
    // Reached only with valid arguments, so a refused call leaves the present layout as it was.
    for (const Atlas& atlas : m_atlases)
    {
        m_changes.push_back(Change{MagicAtlasChange_Delete, atlas.index, {}, {}});
    }
    m_atlases.clear();
    m_width = width;
    m_height = height;
    m_step = step;

    // Largest first packs shelves tightly; ties by id keep the layout reproducible.
    std::vector<int> used;
    for (size_t i = 0; i < m_images.size(); ++i)
    {
        m_images[i].atlasSlot = -1;
        m_images[i].placement = Placement{};
        if (m_images[i].uses > 0)
        {
            used.push_back(static_cast<int>(i));
        }
    }
    std::stable_sort(used.begin(), used.end(),
                     [this](int a, int b)
                     { return m_images[size_t(a)].image.size > m_images[size_t(b)].image.size; });

    float scale = m_startingScale;
    // Lowers the scale until everything fits one atlas. From 1 with scaleStep 0.25 it tries 1,
    // 0.75, 0.5 and 0.25, then stops because the next would be 0; the images may then spread over
    // several atlases.
    for (int candidate = 1; candidate < MaxScaleCandidates; ++candidate)
    {
        std::vector<Atlas> trial;
        for (int id : used)
        {
            Place(id, trial, scale, false);
        }
        const float next = scale - scaleStep;
        if (trial.size() <= 1 || scaleStep <= 0.0f || !(next > 0.0f))
        {
            break;
        }
        scale = next;
    }
    m_scale = scale;
    for (int id : used)
    {
        Place(id, m_atlases, m_scale, true);
    }
    return true;
}

void AtlasLayout::Clear()
{
    // Pending Deletes must stay: they name atlases that an earlier Create already removed from
    // m_atlases, so the loop below would not queue them again.
    std::erase_if(m_changes, [](const Change& c) { return c.type != MagicAtlasChange_Delete; });
    for (const Atlas& atlas : m_atlases)
    {
        m_changes.push_back(Change{MagicAtlasChange_Delete, atlas.index, {}, {}});
    }
    m_atlases.clear();
    for (Image& entry : m_images)
    {
        entry.atlasSlot = -1;
        entry.placement = Placement{};
    }
    m_width = 0;
    m_height = 0;
}

bool AtlasLayout::NextChange(MagicAtlasChangeRecord& change, std::vector<uint8_t>& pixels)
{
    pixels.clear();
    if (m_changes.empty())
    {
        return false;
    }
    const Change next = m_changes.front();
    m_changes.pop_front();
    change = MagicAtlasChangeRecord{};
    change.type = next.type;
    change.atlas = next.atlas;
    change.x = next.rect.x;
    change.y = next.rect.y;
    change.width = next.rect.w;
    change.height = next.rect.h;
    m_changeFile.clear();
    if (next.type == MagicAtlasChange_Load && next.image.shape == Ptc::ImageShape::File)
    {
        // The client decodes the file into the rectangle itself.
        m_changeFile = next.image.file;
        // Points into m_changeFile, so the name holds only until the next call.
        change.file = m_changeFile.c_str();
    }
    else if (next.type == MagicAtlasChange_Load)
    {
        DrawParticleImage(next.image, next.rect.w, pixels);
        // Points into the caller's vector, which must stay unchanged while the record is in use.
        change.pixels = pixels.data();
        change.length = static_cast<unsigned int>(pixels.size());
    }
    return true;
}
} // namespace Plinth::Particles
