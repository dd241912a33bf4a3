/*
 * Carries play requests from game threads to the mixer thread and turns them into mixed sound.
 * Volume, pitch and pause travel in m_requested under m_requestLock, while seeks travel in
 * m_requestedFrame and m_syncVoice, guarded by m_seekWord. SoundEngine_UpdateState takes both over
 * into m_engine and the advancer, then copies m_engine back for readers. SoundEngine_Mix mixes
 * from that state without moving the position, and SoundEngine_Advance moves the volume ramp and
 * the position on. Attach ties the voice to a mixer and reports it to the tracking registry.
 */
#include "engine/audio/voice.h"

#include "engine/audio/audio_mixer_base.h"
#include "engine/core/interlocked.h"
#include "engine/core/thread.h"

#include <cmath>

namespace Plinth
{
namespace Audio
{
namespace
{
float ClampVolume(float volume)
{
    if (!(volume > 0.0f))
        return 0.0f;
    return volume > 1.0f ? 1.0f : volume;
}

// Zero, negative, infinite and NaN durations fail; the fades then set their end volume at once
// instead of dividing by them.
bool ValidSeconds(float seconds)
{
    return seconds > 0.0f && std::isfinite(seconds);
}
} // namespace

// A paused state consumes nothing and its ramp stands still too. Otherwise 480 frames at rate
// 48000 and a volumeRate of -0.5 per second lower the volume by 0.005, and at pitch 2 they consume
// 960 source frames.
unsigned Voice::VoiceState::Advance(unsigned frames, unsigned rate)
{
    if (paused)
        return 0;
    if (volumeRate != 0.0f && rate != 0)
    {
        volume += static_cast<float>(frames) * volumeRate / static_cast<float>(rate);
        // Within half a frame's change of the target counts as there: the float steps of a fade
        // would otherwise leave it a hair short and end it a block late.
        const float slack = 0.5f * std::fabs(volumeRate) / static_cast<float>(rate);
        if ((volumeRate < 0.0f && volume <= volumeTarget + slack) || (volumeRate > 0.0f && volume >= volumeTarget - slack))
        {
            // Landing exactly on the target matters: SoundEngine_Advance releases a faded voice
            // only at a volume of 0 or less.
            volume = volumeTarget;
            volumeRate = 0.0f;
        }
    }
    if (pitch >= 0.9999f && pitch <= 1.0001f)
        return frames;
    const double consumed = static_cast<double>(frames) * pitch;
    return consumed >= 4294967295.0 ? 0xFFFFFFFFu : consumed > 0 ? static_cast<unsigned>(consumed) : 0u;
}

Voice::Voice(const SmartPtr<SoundSource>& source) : m_source(source)
{
    if (m_source)
        m_advancer = m_source->CreateAdvancer();
}

Voice::~Voice()
{
    if (m_source && m_advancer != nullptr)
        m_source->DestroyAdvancer(m_advancer);
    if (m_reported)
        Tracking::MixerRegistry::GetInstance().ReportRemoveVoice(this);
}

void Voice::SetVolume(float volume)
{
    const float v = ClampVolume(volume);
    ScopedLock guard(m_requestLock);
    m_requested.volume = v;
    m_requested.volumeTarget = v;
    m_requested.volumeRate = 0.0f;
    m_volumeChanged = true;
}

// The ramp is stored as a change per second: from 1 to 0 over 2 seconds gives -0.5.
void Voice::SetVolume(float from, float to, float seconds)
{
    if (!ValidSeconds(seconds))
    {
        SetVolume(to);
        return;
    }
    const float start = ClampVolume(from);
    const float end = ClampVolume(to);
    ScopedLock guard(m_requestLock);
    m_requested.volume = start;
    m_requested.volumeTarget = end;
    m_requested.volumeRate = (end - start) / seconds;
    m_volumeChanged = true;
}

// The start volume is read under the same lock that stores the ramp; otherwise the mixer could
// write a newer volume in between.
void Voice::FadeVolume(float to, float seconds)
{
    if (!ValidSeconds(seconds))
    {
        SetVolume(to);
        return;
    }
    const float end = ClampVolume(to);
    ScopedLock guard(m_requestLock);
    // The requested state holds the engine's volume as of the last block (or a newer request),
    // which is what a fade starts from; the engine state itself belongs to the mixer thread.
    const float current = m_requested.volume;
    m_requested.volume = current;
    m_requested.volumeTarget = end;
    m_requested.volumeRate = (end - current) / seconds;
    m_volumeChanged = true;
}

// Octaves become a ratio by powers of two: 1 gives 2, -1 gives 0.5, and NaN counts as 0 octaves,
// giving 1.
void Voice::SetPitch(float octaves)
{
    // Beyond ten octaves either way the stepping or the frame counts would leave their ranges.
    float held = octaves == octaves ? octaves : 0.0f;
    held = held < -10.0f ? -10.0f : held > 10.0f ? 10.0f : held;
    const float pitch = std::exp2(held);
    ScopedLock guard(m_requestLock);
    m_requested.pitch = pitch;
    m_requested.pitchTarget = pitch;
    m_requested.pitchRate = 0.0f;
    m_pitchChanged = true;
}

void Voice::SetPaused(bool paused)
{
    ScopedLock guard(m_requestLock);
    m_requested.paused = paused;
}

void Voice::ResetRequests()
{
    m_releaseWhenSilent.store(false);
    ScopedLock guard(m_requestLock);
    // Everything a new voice starts with, taken over at the mixer's next block like any request.
    m_requested = VoiceState();
    m_volumeChanged = true;
    m_pitchChanged = true;
}

void Voice::SetReleaseWhenSilent(bool release)
{
    m_releaseWhenSilent.store(release);
}

Voice::VoiceState Voice::GetRequestedState() const
{
    ScopedLock guard(m_requestLock);
    return m_requested;
}

// Swapping in c_seekHeld makes the word a small spin lock around m_requestedFrame and m_syncVoice.
// The caller gets the word that was there and must store c_seekNone or c_seekRequested afterwards,
// or the next taker spins forever.
unsigned Voice::TakeSeekWord()
{
    for (;;)
    {
        const unsigned previous = Interlocked::Swap(&m_seekWord, c_seekHeld);
        if (previous != c_seekHeld)
            return previous;
        PThreadGenericThread::Yield(0, 0);
    }
}

// A seek not yet taken over is dropped, because the word goes back to c_seekNone; a SetTime made
// afterwards still counts.
void Voice::Restart()
{
    TakeSeekWord();
    m_syncVoice.Reset();
    m_requestedFrame = 0;
    {
        ScopedLock guard(m_requestLock);
        m_restartRequest = true;
    }
    m_lastKnownPosition.store(0);
    Interlocked::Store(&m_seekWord, c_seekNone);
}

// A second call before the mixer takes the first over replaces it. The frame and sync voice are
// written before the store that publishes them, and a negative frame counts as 0.
void Voice::SetTime(int frame, const SmartPtr<Voice>& sync)
{
    TakeSeekWord();
    m_requestedFrame = frame > 0 ? static_cast<unsigned>(frame) : 0u;
    if (sync)
        m_syncVoice = sync;
    else
        m_syncVoice.Reset();
    Interlocked::Store(&m_seekWord, c_seekRequested);
}

// At 44100 frames per second, 1.5 seconds is frame 66150. NaN becomes 0 and large values are held
// back, since converting a float outside the int range is undefined.
void Voice::SetTimeSeconds(float seconds, const SmartPtr<Voice>& sync)
{
    const float rate = m_source ? static_cast<float>(m_source->SampleRate()) : 0.0f;
    float frame = rate * seconds;
    if (!(frame == frame))
        frame = 0.0f;
    frame = frame > static_cast<float>(0x70000000) ? static_cast<float>(0x70000000)
            : frame < -static_cast<float>(0x70000000) ? -static_cast<float>(0x70000000)
                                                      : frame;
    SetTime(static_cast<int>(frame), sync);
}

float Voice::GetApproximateTimeSeconds() const
{
    const unsigned position = m_lastKnownPosition.load();
    if (position == 0xFFFFFFFFu)
        return -1.0f;
    const unsigned rate = m_source ? m_source->SampleRate() : 0;
    return rate == 0 ? 0.0f : static_cast<float>(position) / static_cast<float>(rate);
}

void Voice::ReplaceAdvancer()
{
    if (!m_source)
        return;
    // A restart is the common case (every replay of an effect): rewinding keeps the mixer thread
    // off the heap.
    if (m_advancer != nullptr && m_advancer->Rewind())
        return;
    if (m_advancer != nullptr)
        m_source->DestroyAdvancer(m_advancer);
    m_advancer = m_source->CreateAdvancer();
    // A fresh advancer has not been given the mixer that Attach passed to the old one.
    if (m_advancer != nullptr && m_mixer != nullptr)
        m_advancer->Attach(SmartPtr<AudioMixerBase>(m_mixer));
}

void Voice::SoundEngine_UpdateState()
{
    if (m_advancer != nullptr)
        m_advancer->UpdateState();

    bool changed = false;
    bool restart;
    {
        ScopedLock guard(m_requestLock);
        changed = m_engine.paused != m_requested.paused;
        m_engine.paused = m_requested.paused;
        // Volume and pitch are copied only when flagged. Otherwise m_requested still holds the
        // values of the last takeover, and copying those would pull a running fade back every
        // block.
        if (m_volumeChanged)
        {
            m_volumeChanged = false;
            m_engine.volume = m_requested.volume;
            m_engine.volumeTarget = m_requested.volumeTarget;
            m_engine.volumeRate = m_requested.volumeRate;
            changed = true;
        }
        if (m_pitchChanged)
        {
            m_pitchChanged = false;
            m_engine.pitch = m_requested.pitch;
            m_engine.pitchTarget = m_requested.pitchTarget;
            m_engine.pitchRate = m_requested.pitchRate;
            changed = true;
        }
        restart = m_restartRequest;
        m_restartRequest = false;
        // Readers on game threads see the progress of fades; requests made after this point set
        // their flags again and are taken over at the next block.
        m_requested = m_engine;
    }
    // A restart is applied before the seek, so Restart followed by SetTime ends at the sought
    // frame. Both run outside m_requestLock, so setters do not wait while an advancer is created.
    if (restart)
        ReplaceAdvancer();

    // Seeks count from the first frame, so the advancer goes back there and is then moved forward.
    // With a sync voice at frame 96000, a request for 4800 gives a target of 100800.
    if (TakeSeekWord() == c_seekRequested)
    {
        ReplaceAdvancer();
        uint64_t target = m_requestedFrame;
        const SmartPtr<Voice> sync = m_syncVoice.Lock();
        if (sync && sync->m_advancer != nullptr)
        {
            const unsigned position = sync->m_advancer->GetPosition();
            if (position != 0xFFFFFFFFu)
                target += position;
        }
        // The sum is taken in 64 bits and capped here, as two 32-bit frame numbers could overflow
        // together.
        if (target > 0x7FFFFFFFu)
            target = 0x7FFFFFFFu;
        if (target > 0 && m_advancer != nullptr)
            m_advancer->Advance(static_cast<unsigned>(target));
        m_syncVoice.Reset();
        m_requestedFrame = 0;
    }
    // Needed even when no seek was waiting, since TakeSeekWord left the word held.
    Interlocked::Store(&m_seekWord, c_seekNone);

    if (changed && m_reported)
    {
        Tracking::VoiceVolatileInfo info;
        FillOutVolatileTracking(info);
        Tracking::MixerRegistry::GetInstance().ReportState(this, info);
    }
    m_lastKnownPosition.store(m_advancer != nullptr ? m_advancer->GetPosition() : 0xFFFFFFFFu);
}

// Answers false when the source has ended, or when the voice is silent and was asked to release. A
// paused voice consumes nothing and counts as playing, though a silent one can be released even
// then.
bool Voice::SoundEngine_Advance(unsigned frames)
{
    if (frames == 0)
        return true;
    const unsigned rate = m_source ? m_source->SampleRate() : 0;
    const unsigned consumed = m_engine.Advance(frames, rate);
    bool playing = true;
    if (consumed > 0 && m_advancer != nullptr)
        playing = m_advancer->Advance(consumed);
    if (m_engine.volume <= 0.0f && m_releaseWhenSilent.load())
        return false;
    return playing;
}

void Voice::SoundEngine_Mix(AudioMixerBase& mixer, unsigned frames)
{
    if (!m_source || m_advancer == nullptr || m_engine.paused)
        return;
    // Nearly silent and not ramping: nothing is mixed, but SoundEngine_Advance still moves the
    // position on.
    if (m_engine.volume <= 0.01f && m_engine.volumeRate == 0.0f)
        return;
    const float rate = static_cast<float>(mixer.GetSampleRate());
    unsigned rampEnd = 0xFFFFFFFFu;
    if (m_engine.volumeRate != 0.0f && rate > 0.0f)
    {
        // Output frames left until the ramp meets its target: from 1 to 0 at -0.5 per second and
        // 48000 frames per second, that is 96000. A ramp already at or past its target counts as 0
        // and is ended just below.
        const float quotient = (m_engine.volumeTarget - m_engine.volume) / (m_engine.volumeRate / rate);
        rampEnd = !(quotient > 0.0f) ? 0u : quotient >= 4294967295.0f ? 0xFFFFFFFFu : static_cast<unsigned>(quotient);
        if (rampEnd <= 2)
        {
            m_engine.volume = m_engine.volumeTarget;
            m_engine.volumeRate = 0.0f;
            rampEnd = 0xFFFFFFFFu;
        }
    }
    // A ramp ending inside the block splits it, or it would run past its target: with rampEnd 300
    // of 1024 frames, 300 are ramped and 724 mixed at the target volume.
    if (rampEnd <= frames)
    {
        MixSegment(mixer, 0, rampEnd, m_engine.volume, m_engine.volumeRate, m_engine.pitch, m_engine.pitchRate);
        MixSegment(mixer, rampEnd, frames - rampEnd, m_engine.volumeTarget, 0.0f, m_engine.pitch, m_engine.pitchRate);
    }
    else
        MixSegment(mixer, 0, frames, m_engine.volume, m_engine.volumeRate, m_engine.pitch, m_engine.pitchRate);
}

void Voice::MixSegment(AudioMixerBase& mixer, unsigned start, unsigned frames, float volume, float volumeRate,
                       float pitch, float pitchRate)
{
    if (frames != 0)
        m_advancer->Mix(mixer, start, frames, volume, volumeRate, pitch, pitchRate);
}

void Voice::Attach(const SmartPtr<AudioMixerBase>& mixer)
{
    // Only a move to another mixer asks the old one to let go: a detach comes from the voice's own
    // mixer, which is already dropping it, and a request queued there now would undo a later
    // re-add of the voice.
    SmartPtr<AudioMixerBase> previous = m_mixerRef.Lock();
    if (previous && mixer && previous.GetPtr() != mixer.GetPtr())
        previous->RemoveVoice(this);
    if (!mixer && m_reported)
    {
        Tracking::MixerRegistry::GetInstance().ReportRemoveVoice(this);
        m_reported = false;
    }
    if (m_advancer != nullptr)
        m_advancer->Attach(mixer);
    m_mixer = mixer.GetPtr();
    // Set before the reports below, because FillOutVolatileTracking locks this reference to name
    // the mixer.
    if (mixer)
        m_mixerRef = mixer;
    else
        m_mixerRef.Reset();
    SetAttached(mixer.GetPtr() != nullptr);
    if (!mixer)
        return;

    // A sub-mixer played as a voice gets its own kind of record, naming the mixer it carries; a
    // voice without a source is reported as a plain one.
    SoundSource* source = m_source.GetPtr();
    if (source != nullptr && source->GetMixer() != nullptr)
    {
        Tracking::MixerStaticInfo info;
        info.name = source->GetName();
        info.attachTime = mixer->GetTime();
        info.loopFrame = source->LoopToFrame();
        info.streamed = source->IsStreamed();
        info.mixer = source->GetMixer();
        Tracking::MixerVolatileInfo state;
        FillOutVolatileTracking(state);
        Tracking::MixerRegistry::GetInstance().ReportNewMixerVoice(this, info, state);
    }
    else
    {
        Tracking::VoiceStaticInfo info;
        if (source != nullptr)
        {
            info.name = source->GetName();
            info.loopFrame = source->LoopToFrame();
            info.streamed = source->IsStreamed();
        }
        info.attachTime = mixer->GetTime();
        Tracking::VoiceVolatileInfo state;
        FillOutVolatileTracking(state);
        Tracking::MixerRegistry::GetInstance().ReportNewVoice(this, info, state);
    }
    m_reported = true;
}

void Voice::SetAttached(bool attached)
{
    m_attached.store(attached);
}

void Voice::FillOutVolatileTracking(Tracking::VoiceVolatileInfo& out) const
{
    out.mixer = m_mixerRef.Lock();
    out.volume = {0, m_engine.volume, m_engine.volumeTarget, m_engine.volumeRate};
    out.pitch = {0, m_engine.pitch, m_engine.pitchTarget, m_engine.pitchRate};
}

VoiceDirectional::VoiceDirectional(const SmartPtr<SoundSource>& source) : Voice(source) {}

// Writers fill the slot the counter does not select, then publish it by the increment: at counter
// 4 readers use slot 0, slot 1 is written, and 5 turns readers to slot 1. The lock keeps two
// writers from filling the same slot.
void VoiceDirectional::SetDirection(float angle, float gain)
{
    const float a = std::isfinite(angle) ? angle : ISoundAdvancer::c_undirected;
    const float g = !(gain > 0.0f) ? 0.0f : gain > 1.0f ? 1.0f : gain;
    ScopedLock guard(m_writerLock);
    Slot& slot = m_slots[~Interlocked::Load(&m_changeCounter) & 1u];
    slot.angle.store(a, std::memory_order_relaxed);
    slot.gain.store(g, std::memory_order_relaxed);
    Interlocked::Increment(&m_changeCounter);
}

// Takes no lock. An unchanged counter shows that angle and gain belong to one write; otherwise the
// slot may have been rewritten during the read, so the loop tries again.
void VoiceDirectional::GetDirection(float& angle, float& gain) const
{
    for (;;)
    {
        const unsigned before = Interlocked::Load(&m_changeCounter);
        const Slot& slot = m_slots[before & 1u];
        angle = slot.angle.load(std::memory_order_relaxed);
        gain = slot.gain.load(std::memory_order_relaxed);
        if (Interlocked::Load(&m_changeCounter) == before)
            return;
    }
}

void VoiceDirectional::MixSegment(AudioMixerBase& mixer, unsigned start, unsigned frames, float volume,
                                  float volumeRate, float pitch, float pitchRate)
{
    if (frames == 0 || GetAdvancer() == nullptr)
        return;
    float angle, gain;
    GetDirection(angle, gain);
    // The gain scales the rate as well as the volume, so a ramp still ends at the same frame, at
    // its target times the gain.
    GetAdvancer()->MixDirectional(mixer, start, frames, volume * gain, volumeRate * gain, pitch, pitchRate, angle);
}
} // namespace Audio
} // namespace Plinth
