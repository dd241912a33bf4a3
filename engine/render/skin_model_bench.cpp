// Loading and preparing skinned models, posing 64 bones and preparing crowds: the work a bundle
// job does on a worker for every character it loads.

#include "engine/render/animation.h"
#include "engine/render/model_test_bytes.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using Plinth::Testing::ChunkBytes;

// The loader puts a scene root bone in front of the bones it reads, so a model built with these 64
// holds 65.
constexpr int c_bones = 64;

// A grid of quads (six vertices each, four shared after merging), each vertex on two of 64 bones
// chained one under the other.
ChunkBytes GridModel(int quadsX, int quadsY)
{
    ChunkBytes b;
    b.Tag("CorvaneMesh").Tag("Version").F(2.0f).Tag("Name").Str("grid");
    const int vertices = quadsX * quadsY * 6;
    b.Tag("verts").F(float(vertices)).F(0);
    std::vector<std::pair<float, float>> corners;
    for (int i = 0; i < quadsX; ++i)
    {
        for (int j = 0; j < quadsY; ++j)
        {
            const float x0 = i * 0.25f, x1 = (i + 1) * 0.25f, y0 = j * 0.25f, y1 = (j + 1) * 0.25f;
            for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}})
            {
                b.Vertex(x, y, 0, 1.0f, x, y);
                // Skin data follows the vertices as its own chunk, so the corners are kept to give
                // both chunks the same vertices in the same order.
                corners.push_back({x, y});
            }
        }
    }
    // This count has to equal the one under "verts", or the loader refuses the model.
    b.Tag("SKINMODIFIER").U32(uint32_t(vertices));
    const float width = quadsX * 0.25f;
    for (const auto& [x, y] : corners)
    {
        (void)y;
        // Bones are spread evenly along x. With 10 quads the width is 2.5, so x = 0.25 gives 6.4
        // and bone 6, while the right edge gives 64 and needs the clamp to 63.
        const int bone = std::min(c_bones - 1, int(x / width * c_bones));
        // Bone numbers are shifted by one because slot 0 is the loader's scene root: bone 6 is
        // written as 7 and 8. After bone 63 the second influence wraps to the first bone, written
        // as 1. The weights add up to 1.
        b.U32(2).U32(uint32_t(1 + bone)).F(0.75f).U32(uint32_t(1 + (bone + 1) % c_bones)).F(0.25f);
    }
    b.Tag("BONES").F(float(c_bones));
    for (int i = 0; i < c_bones; ++i)
    {
        // Each parent is listed before its child, so the loader can order the whole chain in one
        // pass.
        b.Str("bone" + std::to_string(i)).Str(i == 0 ? "-sceneroot-" : "bone" + std::to_string(i - 1));
        b.Fs({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}).Fs({1, 0, 0, 0, 1, 0, 0, 0, 1, -0.1f * i, 0, 0});
    }
    return b.Trailer();
}

// Names and parents are formed exactly as in GridModel, followed by one record of ten floats for
// each bone in each frame: 100 frames make 6,400 records.
ChunkBytes Animation(int frames)
{
    ChunkBytes b;
    b.Tag("CorvaneAnimData").Tag("Version").F(1.0f).Tag("Bones").U32(c_bones).U32(0);
    for (int i = 0; i < c_bones; ++i)
        b.Str("bone" + std::to_string(i)).Str(i == 0 ? "-sceneroot-" : "bone" + std::to_string(i - 1));
    b.Tag("FrameCount").U32(uint32_t(frames));
    for (int f = 0; f < frames; ++f)
    {
        for (int i = 0; i < c_bones; ++i)
        {
            // Every fifth bone keeps an angle of zero and the others turn at four different rates.
            // In frame 50, bone 3 gets 0.01 * 50 * 3 = 1.5.
            const float angle = 0.01f * f * (i % 5);
            b.Fs({0, 0, std::sin(angle), std::cos(angle), 1, 1, 1, 0.1f, 0, 0});
        }
    }
    return b.Trailer();
}

// The bytes are built once, outside the loop, so only loading is timed. Passing true takes the
// path that merges vertices, and the model's release at the end of each pass is timed too.
void LoadAndPrepare(benchmark::State& state)
{
    // 58 x 58 quads are 20,184 vertices; twice the quads along x doubles them.
    const ChunkBytes bytes = GridModel(int(58 * state.range(0)), 58);
    for (auto _ : state)
    {
        SmartPtr<SkinModelFile> model =
            SkinModelFile::LoadSkinModelFileFromMemory("grid", bytes.Data(), bytes.Size(), true, 24);
        benchmark::DoNotOptimize(model.GetPtr());
    }
    state.counters["vertices"] = 58.0 * 58.0 * 6.0 * double(state.range(0));
}
BENCHMARK(LoadAndPrepare)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// m_binding is a plain pointer, and a SkinModelFile deletes the bindings it holds when it is
// destroyed, so m_model has to be kept for as long as the binding is used.
struct Fixture
{
    Fixture()
    {
        const ChunkBytes model = GridModel(10, 10);
        m_model = SkinModelFile::LoadSkinModelFileFromMemory("grid", model.Data(), model.Size(), true, 24);
        const ChunkBytes animation = Animation(100);
        m_file = AnimDataFile::LoadAnimDataFileFromMemory("idle.animdata", animation.Data(), animation.Size());
        m_binding = m_model->AddAnimationFromAnimDataFile(m_file.GetPtr(), false);
    }
    SmartPtr<SkinModelFile> m_model;
    SmartPtr<AnimDataFile> m_file;
    AnimationBinding* m_binding = nullptr;
};

// The static is built on the first call and kept, so repeated runs of a benchmark share one
// fixture. PoseFromCache calls this before its loop, which keeps the loading out of the timing.
Fixture& Shared()
{
    static Fixture s_fixture;
    return s_fixture;
}

void PoseFromCache(benchmark::State& state)
{
    AnimationBinding* binding = Shared().m_binding;
    int frame = 0;
    for (auto _ : state)
    {
        // The divisor matches the 100 frames the fixture builds, so the same frames come round
        // again after 100 passes.
        SmartPtr<AnimationPose> pose = binding->GetPose(frame++ % 100);
        pose->BuildRenderBones();
        benchmark::DoNotOptimize(pose->m_skinning.data());
    }
}
BENCHMARK(PoseFromCache)->Unit(benchmark::kMicrosecond);

// What a pose takes and gives back, from the pose cache's pools and from the general heap: the
// pose object, its bone list and three matrix lists for 65 bones.
void PoseStorageFromCache(benchmark::State& state)
{
    AnimationPoseCache* cache = AnimationPoseCache::GetInstance();
    for (auto _ : state)
    {
        // This is raw memory: no AnimationPose is constructed in it, so it is handed back by hand,
        // while the vectors return theirs at the end of the pass.
        void* pose = cache->m_posePool.Allocate(sizeof(AnimationPose));
        std::vector<AnimDataBone, PosePoolAllocator<AnimDataBone>> bones(65, PosePoolAllocator<AnimDataBone>(&cache->m_bonePool));
        AnimationPose::MatrixList world(65, PosePoolAllocator<_Matrix44<float>>(&cache->m_matrixPool));
        AnimationPose::MatrixList skinning(65, PosePoolAllocator<_Matrix44<float>>(&cache->m_matrixPool));
        AnimationPose::MatrixList palette(24, PosePoolAllocator<_Matrix44<float>>(&cache->m_matrixPool));
        benchmark::DoNotOptimize(pose);
        benchmark::DoNotOptimize(palette.data());
        cache->m_posePool.Free(pose);
    }
}
BENCHMARK(PoseStorageFromCache)->Unit(benchmark::kNanosecond);

// Sizes and element types match PoseStorageFromCache, so the two results differ by their
// allocators and not by the work of filling the lists.
void PoseStorageFromHeap(benchmark::State& state)
{
    for (auto _ : state)
    {
        void* pose = ::operator new(sizeof(AnimationPose));
        std::vector<AnimDataBone> bones(65);
        std::vector<_Matrix44<float>> world(65);
        std::vector<_Matrix44<float>> skinning(65);
        std::vector<_Matrix44<float>> palette(24);
        benchmark::DoNotOptimize(pose);
        benchmark::DoNotOptimize(palette.data());
        ::operator delete(pose);
    }
}
BENCHMARK(PoseStorageFromHeap)->Unit(benchmark::kNanosecond);

void CrowdPreparation(benchmark::State& state)
{
    // 5,000 vertices before merging (834 quads), 100 frames.
    const ChunkBytes model = GridModel(834, 1);
    const ChunkBytes animation = Animation(100);
    SmartPtr<AnimDataFile> file = AnimDataFile::LoadAnimDataFileFromMemory("walk.animdata", animation.Data(), animation.Size());
    for (auto _ : state)
    {
        // A model prepares itself for crowds only once, so each pass needs a fresh one. Loading it
        // and binding the animation happen with the clock stopped.
        state.PauseTiming();
        SmartPtr<SkinModelFile> figure = SkinModelFile::LoadSkinModelFileFromMemory("grid", model.Data(), model.Size(), true, 24);
        figure->AddAnimationFromAnimDataFile(file.GetPtr(), false);
        state.ResumeTiming();
        figure->PrepareForCrowdRendering();
        benchmark::DoNotOptimize(figure.GetPtr());
    }
}
BENCHMARK(CrowdPreparation)->Unit(benchmark::kMillisecond);
} // namespace
