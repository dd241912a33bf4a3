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
                corners.push_back({x, y});
            }
        }
    }
    b.Tag("SKINMODIFIER").U32(uint32_t(vertices));
    const float width = quadsX * 0.25f;
    for (const auto& [x, y] : corners)
    {
        (void)y;
        const int bone = std::min(c_bones - 1, int(x / width * c_bones));
        b.U32(2).U32(uint32_t(1 + bone)).F(0.75f).U32(uint32_t(1 + (bone + 1) % c_bones)).F(0.25f);
    }
    b.Tag("BONES").F(float(c_bones));
    for (int i = 0; i < c_bones; ++i)
    {
        b.Str("bone" + std::to_string(i)).Str(i == 0 ? "-sceneroot-" : "bone" + std::to_string(i - 1));
        b.Fs({1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}).Fs({1, 0, 0, 0, 1, 0, 0, 0, 1, -0.1f * i, 0, 0});
    }
    return b.Trailer();
}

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
            const float angle = 0.01f * f * (i % 5);
            b.Fs({0, 0, std::sin(angle), std::cos(angle), 1, 1, 1, 0.1f, 0, 0});
        }
    }
    return b.Trailer();
}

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
        SmartPtr<AnimationPose> pose = binding->GetPose(frame++ % 100);
        pose->BuildRenderBones();
        benchmark::DoNotOptimize(pose->m_skinning.data());
    }
}
BENCHMARK(PoseFromCache)->Unit(benchmark::kMicrosecond);

// The same pose with every list on the general heap, for comparison.
void PoseFromHeap(benchmark::State& state)
{
    const SkinModelFile& model = *Shared().m_model;
    AnimationBinding* binding = Shared().m_binding;
    int frame = 0;
    for (auto _ : state)
    {
        const size_t count = model.m_bones.size();
        std::vector<AnimDataBone> bones(count);
        for (size_t i = 1; i < count; ++i)
            binding->m_animationData->m_bones[binding->m_boneMap[i]].m_track.GetBoneAtFrame(frame % 100, bones[i]);
        ++frame;
        std::vector<_Matrix44<float>> world(count, _Matrix44<float>::Identity);
        for (size_t i = 1; i < count; ++i)
        {
            const AnimDataBone& b = bones[i];
            const float x = b.m_rotation.x, y = b.m_rotation.y, z = b.m_rotation.z, w = b.m_rotation.w;
            world[i] = _Matrix44<float>(1 - 2 * y * y - 2 * z * z, 2 * x * y - 2 * z * w, 2 * x * z + 2 * y * w, 0,
                                        2 * x * y + 2 * z * w, 1 - 2 * x * x - 2 * z * z, 2 * y * z - 2 * x * w, 0,
                                        2 * x * z - 2 * y * w, 2 * y * z + 2 * x * w, 1 - 2 * x * x - 2 * y * y, 0,
                                        b.m_translation.x, b.m_translation.y, b.m_translation.z, 1);
        }
        for (size_t k = 1; k < model.m_boneOrder.size(); ++k)
        {
            const uint32_t bone = model.m_boneOrder[k];
            _Matrix44<float>::Mul44(world[bone], world[size_t(model.m_bones[bone].m_parentIndex)], world[bone]);
        }
        std::vector<_Matrix44<float>> skinning(count);
        for (size_t i = 0; i < count; ++i)
            _Matrix44<float>::Mul44(model.m_bones[i].m_skinningMatrix, world[i], skinning[i]);
        benchmark::DoNotOptimize(skinning.data());
    }
}
BENCHMARK(PoseFromHeap)->Unit(benchmark::kMicrosecond);

void CrowdPreparation(benchmark::State& state)
{
    // 5,000 vertices before merging (834 quads), 100 frames.
    const ChunkBytes model = GridModel(834, 1);
    const ChunkBytes animation = Animation(100);
    SmartPtr<AnimDataFile> file = AnimDataFile::LoadAnimDataFileFromMemory("walk.animdata", animation.Data(), animation.Size());
    for (auto _ : state)
    {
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
