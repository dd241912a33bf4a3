/*
 * Passes each audio session call, arguments unchanged, to LinuxAudioSession and keeps no state of
 * its own, so callers can include the platform-neutral header without naming the Linux one.
 */
#include "engine/platform/audio_session.h"

#include "engine/platform/linux/audio_session_linux.h"

namespace Plinth
{
namespace AudioSession
{
void Initialise(InterruptionListener listener, void* data)
{
    LinuxAudioSession::SetInterruptionListener(listener, data);
}

void RemoveListener(void* data)
{
    LinuxAudioSession::RemoveInterruptionListener(data);
}

void SetCategory(Category category)
{
    LinuxAudioSession::SetCategory(category);
}

void SetActive(bool active)
{
    LinuxAudioSession::SetActive(active);
}

bool OtherAudioIsPlaying()
{
    return LinuxAudioSession::IsOtherAudioPlaying();
}
} // namespace AudioSession
} // namespace Plinth
