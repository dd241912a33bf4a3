#include "engine/render/tri_clipper_tree.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

using Plinth::UVMeshClipperTree;
using Point = _Vector2<float>;
using Plane = UVMeshClipperTree::Plane;

// A grid mesh of side x side cells over the unit square, the shape of a detailed UV mesh.
struct Grid
{
    explicit Grid(int side)
    {
        for (int y = 0; y <= side; ++y)
        {
            for (int x = 0; x <= side; ++x)
            {
                points.push_back(Point(float(x) / side, float(y) / side));
            }
        }
        for (int y = 0; y < side; ++y)
        {
            for (int x = 0; x < side; ++x)
            {
                const uint16_t a = uint16_t(y * (side + 1) + x);
                const uint16_t b = uint16_t(a + 1);
                const uint16_t c = uint16_t(a + side + 1);
                const uint16_t d = uint16_t(c + 1);
                indices.insert(indices.end(), {a, b, d, a, d, c});
            }
        }
    }
    std::vector<Point> points;
    std::vector<uint16_t> indices;
};

struct Tree
{
    Tree()
        : pool(new Plinth::StlPoolAllocatorStructs::SharedData(512u, true)),
          tree(Plinth::StlPoolAllocator<Point, 512u>(pool),
               Plinth::StlPoolAllocator<unsigned short, 512u>(pool),
               Plinth::StlPoolAllocator<std::pair<const Point, unsigned short>, 512u>(pool))
    {
    }
    Plinth::StlPoolAllocatorStructs::SharedData* pool;
    UVMeshClipperTree tree;
};

std::vector<Plane> Crop(float uMin, float vMin, float uMax, float vMax)
{
    return {Plane(1, 0, uMin), Plane(0, -1, -vMax), Plane(-1, 0, -uMax), Plane(0, 1, vMin)};
}

// First request for a crop: four clips of the whole mesh. Each iteration needs a tree that has
// never seen the crop; building it (and tearing it down) is the mesh load's cost, not the crop's, so
// both stay outside the timed region.
void BM_FirstCrop(benchmark::State& state)
{
    const Grid grid(int(state.range(0)));
    const auto crop = Crop(0.13f, 0.21f, 0.77f, 0.69f);
    std::unique_ptr<Tree> t;
    for (auto _ : state)
    {
        state.PauseTiming();
        t.reset();
        t = std::make_unique<Tree>();
        t->tree.Init(grid.indices, grid.points, uint32_t(grid.indices.size() / 2));
        state.ResumeTiming();
        uint32_t count = 0;
        benchmark::DoNotOptimize(t->tree.GetIndices(crop.data(), 4, count));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(grid.indices.size() / 3));
}
BENCHMARK(BM_FirstCrop)->Arg(8)->Arg(32);

// A crop asked again, as every frame of a cropped sprite does, with many other crops cached.
void BM_CachedCrop(benchmark::State& state)
{
    const Grid grid(16);
    Tree t;
    t.tree.Init(grid.indices, grid.points, uint32_t(grid.indices.size() / 2));
    const int cached = int(state.range(0));
    uint32_t count = 0;
    for (int i = 0; i < cached; ++i)
    {
        const float s = float(i) / float(cached);
        const auto other = Crop(0.05f + 0.3f * s, 0.1f, 0.6f + 0.3f * s, 0.9f);
        t.tree.GetIndices(other.data(), 4, count);
    }
    const auto crop = Crop(0.13f, 0.21f, 0.77f, 0.69f);
    t.tree.GetIndices(crop.data(), 4, count);
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(t.tree.GetIndices(crop.data(), 4, count));
    }
}
BENCHMARK(BM_CachedCrop)->Arg(1)->Arg(16)->Arg(64);

} // namespace
