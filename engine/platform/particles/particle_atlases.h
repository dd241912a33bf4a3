#pragma once

#include "engine/platform/particles/particle_kit.h"
#include "engine/platform/particles/ptc_format.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace Plinth::Particles
{
// Draws one procedural particle image, `pixels` x `pixels`, as white RGBA with the shape in alpha.
void DrawParticleImage(const Ptc::Image& image, int pixels, std::vector<uint8_t>& rgba);

// Where the kit keeps its particle images: a registry of the distinct images the loaded emitters use
// (counted, so an image nobody uses any more gives its rectangle back) and their places in the
// atlases, with the queue of atlas changes the client replays.
class AtlasLayout
{
public:
    struct Placement
    {
        int atlas = -1; // -1: not placed
        float u0 = 0.0f, v0 = 0.0f, u1 = 0.0f, v1 = 0.0f;
    };

    // The id of the image with these settings, its use counted; placed at once when a layout exists.
    int Acquire(const Ptc::Image& image);
    void AddUse(int id);
    void Release(int id);
    const Placement& PlacementOf(int id) const { return m_images[static_cast<size_t>(id)].placement; }

    void SetStartingScale(float scale);
    // Replaces the layout; false for sizes, step or scale step out of range (nothing changes then).
    bool Create(int width, int height, int step, float scaleStep);
    // Forgets the layout: queued changes other than deletes are dropped, every atlas is deleted.
    void Clear();
    // False when the queue is empty. A load change's pixels live in `pixels` until the next call; a
    // file image's change names its file instead, in text the layout keeps until the next call.
    bool NextChange(MagicAtlasChangeRecord& change, std::vector<uint8_t>& pixels);

    float Scale() const { return m_scale; }

private:
    struct Rect
    {
        int x = 0, y = 0, w = 0, h = 0;
    };
    struct Image
    {
        Ptc::Image image;
        int uses = 0;
        Placement placement;
        int atlasSlot = -1; // index into m_atlases
        Rect cell;          // the space it takes, the gap included
        Rect rect;          // the pixels it covers
    };
    struct Shelf
    {
        int y = 0, height = 0, x = 0;
    };
    struct Atlas
    {
        int index = 0;
        int nextShelfY = 0;
        std::vector<Shelf> shelves;
        std::vector<Rect> freeCells;
    };
    struct Change
    {
        int type = 0;
        int atlas = 0;
        Rect rect;
        Ptc::Image image;
    };

    int PixelsOf(const Ptc::Image& image, float scale) const;
    Rect CellFor(int pixels) const;
    static bool Fit(Atlas& atlas, const Rect& cell, int width, int height, Rect& at);
    // Places one image, opening atlases as needed; with `queue` false it only counts atlases.
    void Place(int id, std::vector<Atlas>& atlases, float scale, bool queue);
    void Unplace(int id);

    std::vector<Image> m_images;
    std::vector<Atlas> m_atlases;
    std::deque<Change> m_changes;
    int m_width = 0; // 0: no layout
    int m_height = 0;
    int m_step = 1;
    float m_startingScale = 1.0f;
    float m_scale = 1.0f;
    int m_nextAtlasIndex = 0;
    std::string m_changeFile;
};
} // namespace Plinth::Particles
