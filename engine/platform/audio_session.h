#pragma once

namespace Plinth
{
// The platform's audio session as the sound output sees it: interruptions (a call, an alarm) that
// take the audio device away, and whether another application's audio is playing.
namespace AudioSession
{
enum InterruptionState : unsigned
{
    kAudioSessionEndInterruption = 0,
    kAudioSessionBeginInterruption = 1,
};

enum Category : unsigned
{
    kAudioSessionCategory_AmbientSound = 0x616D6269, // 'ambi'
};

using InterruptionListener = void (*)(void* data, unsigned state);

// The listener may be called on a thread of the platform's.
void Initialise(InterruptionListener listener, void* data);
// Stops further calls of the listener installed with this data (another one stays); returns once
// no call of it is running.
void RemoveListener(void* data);
void SetCategory(Category category);
void SetActive(bool active);
bool OtherAudioIsPlaying();
} // namespace AudioSession
} // namespace Plinth
