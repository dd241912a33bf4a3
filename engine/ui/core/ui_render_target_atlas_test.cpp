#include "engine/ui/core/ui_render_target_atlas.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Plinth::PlinthRectangleT;
using Plinth::SmartPtr;
using Plinth::Texture2DRenderTarget;
using Plinth::UIRenderTargetAtlas;
using Place = PlinthRectangleT<int32_t>;

constexpr int32_t c_size = UIRenderTargetAtlas::c_size;
constexpr int32_t c_gap = UIRenderTargetAtlas::c_gap;

// Two places overlap when they share a texel, counting each one's gap to the right and above.
bool Overlap(const Place& a, const Place& b)
{
    return a.left < b.right + c_gap && b.left < a.right + c_gap && a.top < b.bottom + c_gap && b.top < a.bottom + c_gap;
}

TEST(UIRenderTargetAtlas, PlacesAreTheirSizeInsideTheTextureAndNeverOverlap)
{
    UIRenderTargetAtlas atlas{SmartPtr<Texture2DRenderTarget>()};
    struct Size
    {
        int32_t width, height;
    };
    // Texts of a screen: many of a few heights, some wide, one as wide as the texture allows.
    const Size sizes[] = {{92, 14}, {200, 24}, {60, 26}, {92, 14}, {c_size - c_gap, 40}, {100, 24}, {7, 3}, {300, 14}};
    std::vector<Place> places;
    for (int round = 0; round < 40; ++round)
    {
        for (const Size& size : sizes)
        {
            Place place;
            if (!atlas.Allocate(size.width, size.height, place))
                continue;
            EXPECT_EQ(place.right - place.left, size.width);
            EXPECT_EQ(place.bottom - place.top, size.height);
            EXPECT_GE(place.left, 0);
            EXPECT_GE(place.top, 0);
            EXPECT_LE(place.right, c_size);
            EXPECT_LE(place.bottom, c_size);
            for (const Place& other : places)
                ASSERT_FALSE(Overlap(place, other)) << place.left << "," << place.top;
            places.push_back(place);
        }
    }
    // It filled up: the rest were refused rather than laid over others.
    EXPECT_GT(places.size(), 100u);
    EXPECT_LT(places.size(), 40u * (sizeof(sizes) / sizeof(sizes[0])));
}

TEST(UIRenderTargetAtlas, RefusesWhatCannotFitAndReusesAnEmptiedShelf)
{
    UIRenderTargetAtlas atlas{SmartPtr<Texture2DRenderTarget>()};
    Place place;
    const Place refused[] = {{0, 0, 0, 10}, {0, 0, 10, 0}, {0, 0, c_size, 10}, {0, 0, 10, c_size}};
    for (const Place& size : refused)
        EXPECT_FALSE(atlas.Allocate(size.right, size.bottom, place)) << size.right << "x" << size.bottom;

    // Fill the texture with one height, then empty one shelf: only that shelf takes new pictures.
    std::vector<Place> places;
    while (atlas.Allocate(250, 30, place))
        places.push_back(place);
    ASSERT_GT(places.size(), 8u);
    const int32_t shelf = places[4].top;
    for (const Place& p : places)
        if (p.top == shelf)
            atlas.Release(p);
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_TRUE(atlas.Allocate(250, 30, place)) << i;
        EXPECT_EQ(place.top, shelf);
    }
    EXPECT_FALSE(atlas.Allocate(250, 30, place));

    // A shelf with a picture left on it keeps its room taken.
    atlas.Release(places[0]);
    EXPECT_FALSE(atlas.Allocate(250, 30, place));
}
} // namespace
