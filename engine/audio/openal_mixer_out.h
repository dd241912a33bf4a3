#pragma once

#include "engine/audio/audio_mixer_out.h"
#include "engine/core/thread.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>
#include <cstdint>

namespace Plinth
{
namespace Audio
{
// The output mixer over OpenAL: its thread mixes stereo 16-bit blocks of at most 1764 frames and
// keeps OpenAL's queue of five buffers filled, and it follows the platform's audio session (yields
// to other applications' music, stops during interruptions).
class OpenALMixerOut : public AudioMixerOut, public PThreadGenericThread
{
public:
    static constexpr unsigned c_bufferCount = 5;
    static constexpr unsigned c_startBuffers = 3;
    static constexpr unsigned c_maxBlockFrames = 1764;
    // How long the session's interruption listener waits for the mixer thread to let the device
    // go: a pass takes at most about 510 ms, so a thread that has not answered by then is gone or
    // stuck, and the platform's thread must not hang on it.
    static constexpr unsigned c_interruptionWaitMilliseconds = 2000;

    enum InterruptionState : unsigned
    {
        c_running = 0,
        c_interruptionBegun = 1,
        c_interrupted = 2,
        c_resumeRequested = 3,
    };

    // The thread starts when the output is first held through a SmartPtr.
    explicit OpenALMixerOut(unsigned rate);
    ~OpenALMixerOut() override;

    void StopOutput() override;
    void ResumeOutput() override;
    void Run() override;
    void DeleteSelf() override;
    void OnFirstAddRef() override;

    static void OnAudioSessionInterruption(void* self, unsigned state);
    static unsigned BlockFrames(unsigned rate);

    // Read from any thread.
    unsigned GetInterruptionState() const { return m_interruptionState.load(); }
    void RequestResume() { m_interruptionState.store(c_resumeRequested); }
    bool IsContextActive() const { return m_contextActive.load(); }
    bool HasDevice() const { return m_hasDevice.load(); }
    bool IsOutputStopped() const { return m_outputStopped.load(); }
    bool IsOtherAudioPlaying() const { return m_otherAudioPlaying.load(); }
    unsigned GetBlocksMixed() const { return m_blocksMixed.load(); }
    unsigned GetPasses() const { return m_passes.load(); }

private:
    void StopThread();
    static void* DeleteOnHelperThread(void* self);
    bool InitOpenAL();
    void DestroyOpenAL();
    void QueueNextBuffer();
    void ClearProcessedBuffers();
    // Takes the first `count` buffers off the source's queue into the free queue.
    void UnqueueBuffers(int count);
    void ActivateContext();
    void DeactivateContext();
    // Checks the session's other-audio state and mixes one block.
    void MixBlock(unsigned frames);
    // Without a device the block cycle still runs, at the pace a device would take the blocks.
    void RunSilentBlocks();

    unsigned m_rate;
    ALCdevice* m_device = nullptr;
    ALCcontext* m_context = nullptr;
    ALuint m_buffers[c_bufferCount] = {};
    ALuint m_source = 0;
    ALuint m_freeBuffers[c_bufferCount] = {};
    unsigned m_freeFirst = 0;
    unsigned m_freeCount = 0;
    std::atomic<bool> m_otherAudioPlaying{false};
    std::atomic<bool> m_outputStopped{false};
    std::atomic<unsigned> m_interruptionState{c_running};
    std::atomic<bool> m_contextActive{false};
    std::atomic<bool> m_hasDevice{false};
    std::atomic<unsigned> m_blocksMixed{0};
    std::atomic<unsigned> m_passes{0};
    uint64_t m_silentClockFrames = 0;
    int64_t m_silentClockStart = -1;
    std::atomic<pthread_t> m_threadId{};
    std::atomic<bool> m_deleting{false};
};

// The application became active again: resume an output that an interruption stopped, without
// waiting for the interruption's end. Does nothing when no output exists.
void GameBecameActive();
} // namespace Audio
} // namespace Plinth
