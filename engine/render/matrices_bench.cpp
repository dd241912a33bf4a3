#include "engine/render/camera.h"
#include "engine/render/matrix_stack.h"

#include <benchmark/benchmark.h>

namespace
{
// The product every sprite batch and bone pays for.
void BM_Mul44(benchmark::State& state)
{
    _Matrix44<float> a = _Matrix44<float>::RotationZ(0.3f);
    const _Matrix44<float> b = _Matrix44<float>::Translation(1, 2, 3);
    _Matrix44<float> out;
    for (auto _ : state)
    {
        _Matrix44<float>::Mul44(a, b, out);
        benchmark::DoNotOptimize(out);
        a.m[0] = out.m[0] * 1e-3f;
    }
}
BENCHMARK(BM_Mul44);

// The nested-drawing pattern: save, move, scale, draw, restore.
void BM_StackPushModifyPop(benchmark::State& state)
{
    MatrixStack stack;
    for (auto _ : state)
    {
        stack.Push();
        stack.Translate(10, 20, 0);
        stack.Scale(2, 2, 1);
        benchmark::DoNotOptimize(stack.GetCurrent());
        stack.Pop();
    }
}
BENCHMARK(BM_StackPushModifyPop);

// An unchanged camera: copies only. Against it, the rebuild a change costs.
void BM_CameraSetup(benchmark::State& state)
{
    const bool rebuild = state.range(0) != 0;
    Plinth::PlinthCamera camera;
    camera.InitPerspective(1.0f, 1000.0f, 480.0f, 60.0f);
    camera.SetupCamera();
    for (auto _ : state)
    {
        if (rebuild)
            camera.m_dirty = true;
        camera.SetupCamera();
        benchmark::DoNotOptimize(MatrixManager::m_instance.m_projectionStack.GetCurrent());
    }
    state.SetLabel(rebuild ? "rebuilt every time" : "unchanged");
}
BENCHMARK(BM_CameraSetup)->Arg(0)->Arg(1);
} // namespace
