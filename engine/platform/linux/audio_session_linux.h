#pragma once

#include <string>

namespace Plinth
{
// The desktop's stand-in for a mobile audio session: nothing on Linux interrupts the game's sound
// or tells it that other audio plays, so by itself it raises no interruption and reports no other
// audio. Tests (and a host that learns of such events) drive it from any thread.
namespace LinuxAudioSession
{
using InterruptionListener = void (*)(void* data, unsigned state);

void SetInterruptionListener(InterruptionListener listener, void* data);
// Clears the listener when it was installed with this data; returns once no call of it runs.
void RemoveInterruptionListener(void* data);
void SetCategory(unsigned category);
unsigned GetCategory();
void SetActive(bool active);
bool IsActive();
bool IsOtherAudioPlaying();

// Delivers an interruption state to the listener on the calling thread, as the platform's own
// thread would.
void RaiseInterruption(unsigned state);
void SetOtherAudioPlaying(bool playing);

// Sends every sound device the process opens from now on to a WAV file instead (OpenAL Soft's wave
// output, set up through a configuration file written into `configFolder`), as the mixer made the
// samples. OpenAL Soft reads its configuration once, at the process's first OpenAL call, so this
// must come before it. False when the configuration cannot be written.
bool RecordOutputTo(const std::string& wavPath, const std::string& configFolder);
// Whether the WAV file can be written (it is created if need be), with the system's reason when
// not: the sound library only finds out once the output opens, and then only tells its own log.
bool CanWriteRecording(const std::string& wavPath, std::string& error);
} // namespace LinuxAudioSession
} // namespace Plinth
