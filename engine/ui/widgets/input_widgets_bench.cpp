// The input widgets at the scale of a busy menu: three hundred push buttons and a hundred check
// boxes under one screen. A touch frame (a button pressed and released through its handlers, with
// the focus and the click on the way), a steady frame of the manager's update, which must not touch
// the heap, and one edit in a field limited to twenty characters.
#include "engine/core/timing.h"
#include "engine/platform/linux/heap_counter.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/builtin_components.h"
#include "engine/ui/widgets/component_button.h"
#include "engine/ui/widgets/component_button_toggle.h"
#include "engine/ui/widgets/component_text_input.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
using namespace Plinth;

// The vectors hold plain pointers to widgets made under the manager's root. Nothing here deletes
// them one by one, so they must not be used once the destructor has called Destroy on the manager.
class Menu
{
public:
    Menu()
    {
        // Runs before the first CreateComponent, because the widgets below are asked for by type
        // name.
        Lattice::InstallWidgets();
        manager.SetViewportSize(480.0f, 320.0f);
        manager.Init(LatticeProjectConfiguration(), AsciiString("~base"));
        Component* root = manager.GetRootComponent();
        for (int i = 0; i < 300; ++i)
        {
            Component* made = manager.CreateComponent(root, AsciiString("ComponentButton"),
                                                      AsciiString(("b" + std::to_string(i)).c_str()));
            made->SetInputEnabled(true);
            made->FinishLoading(true);
            // The cast is unchecked, so it holds only as long as the type name passed above is the
            // class named here.
            buttons.push_back(static_cast<ComponentButton*>(made));
        }
        for (int i = 0; i < 100; ++i)
        {
            Component* made = manager.CreateComponent(root, AsciiString("ComponentButtonToggle"),
                                                      AsciiString(("t" + std::to_string(i)).c_str()));
            made->SetInputEnabled(true);
            made->FinishLoading(true);
            toggles.push_back(static_cast<ComponentButtonToggle*>(made));
        }
        // Three frames pass before a benchmark sees the menu, which keeps work done only by the
        // first updates out of the timed loops.
        for (int i = 0; i < 3; ++i)
            Frame();
    }
    ~Menu()
    {
        // Destroy comes before the flush, so entities that the teardown queues are dealt with
        // here, while the manager member still exists.
        manager.Destroy();
        GameCore::Internal::FlushEntityDeleteQueue();
    }
    void Frame()
    {
        Timing::Update();
        manager.Update(1.0f / 60.0f);
    }

    UserInterfaceManager manager;
    std::vector<ComponentButton*> buttons;
    std::vector<ComponentButtonToggle*> toggles;
};

// Built on the first call and shared by the benchmarks below, so whatever state one of them leaves
// in the widgets is what the next one starts from.
Menu& SharedMenu()
{
    static Menu s_menu;
    return s_menu;
}

void BM_TouchFrameOnAButton(benchmark::State& state)
{
    Menu& menu = SharedMenu();
    const _Vector2<float> at(1.0f, 1.0f);
    size_t i = 0;
    for (auto _ : state)
    {
        // The index moves on between the two picks: round 1 presses button 0 and toggle 1, round
        // 100 button 99 and toggle 0. Round 301 is back at button 0 and toggle 1.
        ComponentButton* button = menu.buttons[i++ % menu.buttons.size()];
        ComponentButtonToggle* toggle = menu.toggles[i % menu.toggles.size()];
        bool handled = false;
        button->OnTouchDown(at, handled);
        button->OnTouchUp(at, handled);
        toggle->OnTouchDown(at, handled);
        toggle->OnTouchUp(at, handled);
        benchmark::DoNotOptimize(handled);
    }
}
BENCHMARK(BM_TouchFrameOnAButton);

void BM_SteadyFrame(benchmark::State& state)
{
    Menu& menu = SharedMenu();
    uint64_t allocations = 0;
    for (auto _ : state)
    {
        // Read directly around the frame, so allocations made by the benchmark loop itself stay
        // out of the sum. The average keeps fractions: 5 allocations over 1000 frames show as
        // 0.005.
        const uint64_t before = Linux::GetHeapAllocationCount();
        menu.Frame();
        allocations += Linux::GetHeapAllocationCount() - before;
    }
    state.counters["allocations per frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_SteadyFrame);

void BM_EditInALimitedField(benchmark::State& state)
{
    // The result is dropped; the call makes sure the widgets are installed and a manager has been
    // started before the field is created.
    SharedMenu();
    // Static because the benchmark library may enter this function several times while it settles
    // on an iteration count; one field serves them all.
    static ComponentTextInput* input = GameCore::CreateEntity<ComponentTextInput>();
    input->GetPropertyMap().GetProperty<bool>(AsciiString("charsLimitEnabled"))->SetValue(true);
    input->GetPropertyMap().GetProperty<int>(AsciiString("charsLimit"))->SetValue(20);
    // The texts are 43 and 27 characters long, so both go over the limit of 20. Alternating them
    // means no edit repeats the text set just before it.
    const std::string texts[2] = {"a name that runs past its twenty characters", "another name, also too long"};
    size_t i = 0;
    for (auto _ : state)
    {
        input->SetRealText(texts[i++ & 1]);
        benchmark::DoNotOptimize(input->GetFieldText().size());
    }
}
BENCHMARK(BM_EditInALimitedField);
} // namespace

