// The per-frame costs of animation: one easing call of each of the 39 kinds, and a scene of 500
// components each playing a looping animation of three tracks (float, vector3, colour), updated
// and applied the way the UI update does it. The scene row carries the allocations a frame makes,
// as the Linux host counts them; steady playback should make none.

#include "engine/platform/linux/heap_counter.h"
#include "engine/ui/animation/ui_animation_lerp.h"
#include "engine/ui/animation/ui_component_animation.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/user_interface_manager.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
using namespace Plinth;

template <typename T>
void Track(UIComponentAnimation& animation, const char* property, const T& from, const T& to, uint32_t length)
{
    UIAnimationTrack<T>& track = animation.GetOrCreateAnimationTrack<T>(AsciiString(property));
    track.GetData().AddKeyFrame(UIValueKeyFrame<T>(0, from, UIAnimationLerp::EaseInOutQuad));
    track.GetData().AddKeyFrame(UIValueKeyFrame<T>(length, to, UIAnimationLerp::Linear));
    animation.GetData().KeyframeAdded(length);
}
} // namespace

static void BM_LerpFactorAllKinds(benchmark::State& state)
{
    float x = 0.0f;
    float sum = 0.0f;
    for (auto _ : state)
    {
        for (int kind = 0; kind < UIAnimationLerp::c_kindCount; ++kind)
            sum += UIAnimationLerp::LerpFactor(static_cast<UIAnimationLerp::UIAnimationLerp>(kind), x);
        x += 0.001f;
        if (x > 1.0f)
            x = 0.0f;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * UIAnimationLerp::c_kindCount);
}
BENCHMARK(BM_LerpFactorAllKinds);

static void BM_FiveHundredAnimatedComponents(benchmark::State& state)
{
    UIComponentAnimation::InstallFactory();
    UserInterfaceManager* manager = new UserInterfaceManager();
    Component* screen = GameCore::CreateEntity<Component>();
    screen->SetId(AsciiString("screen"));
    std::vector<Component*> components;
    for (int i = 0; i < 500; ++i)
    {
        Component* c = GameCore::CreateEntity<Component>();
        screen->AddChild(c, GameCore::HierarchyChangeReason::Insert);
        c->GetPropertyMap().SetProperty<float>(UIPropertyMap::Name("alpha"), 1.0f);
        c->GetPropertyMap().SetProperty<_Vector3<float>>(UIPropertyMap::Name("position"), _Vector3<float>());
        c->GetPropertyMap().SetProperty<Colour>(UIPropertyMap::Name("colour"), Colour(0xFFFFFFFFu));
        UIComponentAnimation* animation = UIComponentAnimation::FromAnimation(
            c->AddAnimation(Component::AnimationName("Pulse"), -1, AsciiString()));
        const uint32_t length = 700 + static_cast<uint32_t>(i % 7) * 100;
        Track<float>(*animation, "alpha", 0.0f, 1.0f, length);
        Track<_Vector3<float>>(*animation, "position", _Vector3<float>(0, 0, 0), _Vector3<float>(100, 50, 0), length);
        Track<Colour>(*animation, "colour", Colour(0xFF000000u), Colour(0xFFFFFFFFu), length);
        c->PlayAnimation(AsciiString("Pulse"), false);
        components.push_back(c);
    }
    // A few frames first: each track finds and caches its property on its first apply.
    for (int frame = 0; frame < 3; ++frame)
    {
        for (Component* c : components)
            c->UpdateAnimations(1.0f / 60.0f);
    }
    const uint64_t before = Linux::GetHeapAllocationCount();
    for (auto _ : state)
    {
        for (Component* c : components)
            c->UpdateAnimations(1.0f / 60.0f);
    }
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(Linux::GetHeapAllocationCount() - before), benchmark::Counter::kAvgIterations);
    GameCore::DestroyEntity(screen);
    delete manager;
}
BENCHMARK(BM_FiveHundredAnimatedComponents)->Unit(benchmark::kMicrosecond);
