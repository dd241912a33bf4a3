// The controller device's share of every frame: four pads with sticks attached, each sending its
// fourteen buttons and six axes, and one action bound to a button and one to a stick, as a game's
// bindings file would.

#include "engine/core/string_hash.h"
#include "engine/platform/input_device_controller_linux.h"
#include "engine/platform/input_event.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{
unsigned int Hash(const char* name)
{
    return StringHash(name, static_cast<int>(std::strlen(name)));
}

unsigned int s_calls = 0;

bool Count(Plinth::InputEvent*)
{
    ++s_calls;
    return true;
}

void BM_FourPadsPerFrame(benchmark::State& state)
{
    Plinth::Linux::GamePads& pads = Plinth::Linux::GamePads::Get();
    pads.Reset();
    pads.SetSupported(true);
    for (int32_t id = 0; id < 4; ++id)
    {
        Plinth::Linux::PadEvent attach;
        attach.m_type = Plinth::Linux::PadEvent::Attached;
        attach.m_pad = id;
        attach.m_sticksAndTriggers = true;
        attach.m_name = "Pad";
        pads.Handle(attach);
    }
    Plinth::InputDeviceControllerLinux device;
    device.Init();
    Plinth::SmartPtr<Plinth::InputActionMapper> jump(new Plinth::InputActionMapper(
        Plinth::InputActionMapper::Callback(&Count), Hash("Jump"), Hash("xml/Input.txt")));
    Plinth::SmartPtr<Plinth::InputActionMapper> steer(new Plinth::InputActionMapper(
        Plinth::InputActionMapper::Callback(&Count), Hash("Steer"), Hash("xml/Input.txt")));
    device.AddAction(Plinth::InputKey::Gamepad_A, Plinth::InputEventBits::Pressed, jump.GetPtr());
    device.AddAction(Plinth::InputKey::Gamepad_LeftStickX, Plinth::InputEventBits::Move, steer.GetPtr());
    for (auto _ : state)
        device.Update(1.0f / 60.0f);
    benchmark::DoNotOptimize(s_calls);
    pads.Reset();
}
BENCHMARK(BM_FourPadsPerFrame);
} // namespace
