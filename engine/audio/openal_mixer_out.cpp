#include "engine/audio/openal_mixer_out.h"

#include "engine/core/weak_ptr.h"
#include "engine/platform/audio_session.h"

#include <AL/alext.h>

#include <ctime>
#include <mutex>

namespace Plinth
{
namespace Audio
{
namespace
{
const float c_outputAngles[2] = {-1.0471967f, 1.0471967f};

// The live output, for GameBecameActive; guarded so that the output cannot go while it is told.
std::mutex g_liveLock;
OpenALMixerOut* g_liveInstance = nullptr;

int64_t MonotonicNanoseconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000ll + now.tv_nsec;
}

// The thread sleeps in short steps so that a stop request is answered promptly.
void SleepUnlessExiting(const OpenALMixerOut& output, unsigned milliseconds)
{
    for (unsigned slept = 0; slept < milliseconds && !output.IsExitRequested(); slept += 10)
        PThreadGenericThread::Yield(0, 10000000u);
}
} // namespace

OpenALMixerOut::OpenALMixerOut(unsigned rate) : AudioMixerOut(true), m_rate(rate)
{
    {
        std::lock_guard<std::mutex> guard(g_liveLock);
        g_liveInstance = this;
    }
    AudioSession::Initialise(&OnAudioSessionInterruption, this);
    AudioSession::SetCategory(AudioSession::kAudioSessionCategory_AmbientSound);
    AudioSession::SetActive(true);
    SetupChannels(2, c_outputAngles, rate);
}

void OpenALMixerOut::OnFirstAddRef()
{
    // The thread takes brief references to its mixer during a block; started from the
    // constructor, one of them could be the first and, on release, the last. Started once the
    // creator holds its reference, they never are.
    if (!IsStarted())
        Start("Plinth - OpenALMixerOut Thread", ThreadPriority::Highest);
}

OpenALMixerOut::~OpenALMixerOut()
{
    {
        std::lock_guard<std::mutex> guard(g_liveLock);
        if (g_liveInstance == this)
            g_liveInstance = nullptr;
    }
    // Returns once no listener call is running, so none reaches this object afterwards.
    AudioSession::RemoveListener(this);
    StopThread();
    ReleaseMusic();
}

void OpenALMixerOut::DeleteSelf()
{
    // The mixer thread takes brief references to its mixer during a block. Until it has ended, one
    // of them may raise the count from 0 again and, on release, ask for the deletion once more:
    // only the first request deletes, and only after the thread is gone.
    if (m_deleting.exchange(true))
        return;
    if (IsStarted() && pthread_equal(pthread_self(), m_threadId.load()))
    {
        // The thread cannot wait for its own end: a detached helper does it. Should even that
        // thread not start, the output is left to the process's end rather than deleted under
        // its own running thread.
        pthread_t helper;
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        pthread_create(&helper, &attributes, &DeleteOnHelperThread, this);
        pthread_attr_destroy(&attributes);
        return;
    }
    StopThread();
    delete this;
}

void* OpenALMixerOut::DeleteOnHelperThread(void* self)
{
    OpenALMixerOut* output = static_cast<OpenALMixerOut*>(self);
    output->StopThread();
    delete output;
    return nullptr;
}

void OpenALMixerOut::StopThread()
{
    RequestExit();
    if (IsStarted())
        WaitForExit();
}

unsigned OpenALMixerOut::BlockFrames(unsigned rate)
{
    const unsigned frames = static_cast<unsigned>(static_cast<uint64_t>(rate) * 1764u / 44100u);
    return frames < c_maxBlockFrames ? frames : c_maxBlockFrames;
}

void OpenALMixerOut::StopOutput()
{
    m_outputStopped.store(true);
}

void OpenALMixerOut::ResumeOutput()
{
    m_outputStopped.store(false);
}

void OpenALMixerOut::OnAudioSessionInterruption(void* self, unsigned state)
{
    OpenALMixerOut* output = static_cast<OpenALMixerOut*>(self);
    if (output == nullptr)
        return;
    if (state == AudioSession::kAudioSessionBeginInterruption)
    {
        output->m_interruptionState.store(c_interruptionBegun);
        // Bounded: a thread that is gone or stuck must not hang the platform's thread with it.
        const int64_t deadline = MonotonicNanoseconds() + static_cast<int64_t>(c_interruptionWaitMilliseconds) * 1000000;
        while (output->m_interruptionState.load() == c_interruptionBegun && output->IsRunning() &&
               MonotonicNanoseconds() < deadline)
            PThreadGenericThread::Yield(0, 1000000u);
    }
    else if (state == AudioSession::kAudioSessionEndInterruption)
    {
        AudioSession::SetCategory(AudioSession::kAudioSessionCategory_AmbientSound);
        AudioSession::SetActive(true);
        output->m_interruptionState.store(c_resumeRequested);
    }
}

void OpenALMixerOut::Run()
{
    m_threadId.store(pthread_self());
    m_hasDevice.store(InitOpenAL());
    while (!IsExitRequested())
    {
        m_passes.fetch_add(1);
        unsigned state = m_interruptionState.load();
        const bool stopped = m_outputStopped.load();
        if (state == c_resumeRequested)
        {
            unsigned expected = c_resumeRequested;
            m_interruptionState.compare_exchange_strong(expected, c_running);
            state = c_running;
        }
        if (state == c_running)
        {
            if (stopped)
                DeactivateContext();
            else
                ActivateContext();
        }
        else if (state == c_interruptionBegun)
        {
            DeactivateContext();
            unsigned expected = c_interruptionBegun;
            m_interruptionState.compare_exchange_strong(expected, c_interrupted);
        }

        if (m_contextActive.load())
        {
            if (m_hasDevice.load())
            {
                while (!IsExitRequested())
                {
                    ClearProcessedBuffers();
                    if (m_freeCount == 0)
                        break;
                    QueueNextBuffer();
                }
            }
            else
                RunSilentBlocks();
        }
        else
            SleepUnlessExiting(*this, 500);
        PThreadGenericThread::Yield(0, 10000000u);
    }
    DestroyOpenAL();
}

bool OpenALMixerOut::InitOpenAL()
{
    alGetError();
    m_device = alcOpenDevice(nullptr);
    if (m_device == nullptr)
        return false;
    const ALCint attributes[] = {ALC_FREQUENCY, static_cast<ALCint>(m_rate), ALC_MONO_SOURCES, 0,
                                 ALC_STEREO_SOURCES, 1, 0};
    m_context = alcCreateContext(m_device, attributes);
    if (m_context == nullptr)
    {
        alcCloseDevice(m_device);
        m_device = nullptr;
        return false;
    }
    alcMakeContextCurrent(m_context);
    m_contextActive.store(true);
    alGenBuffers(c_bufferCount, m_buffers);
    alGetError();
    m_freeFirst = 0;
    m_freeCount = c_bufferCount;
    for (unsigned i = 0; i < c_bufferCount; ++i)
        m_freeBuffers[i] = m_buffers[i];
    alGenSources(1, &m_source);
    // The blocks are already mixed for the output's two channels: play them as they are rather
    // than placing the two channels again.
    if (alIsExtensionPresent("AL_SOFT_direct_channels"))
        alSourcei(m_source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    alGetError();
    for (unsigned i = 0; i < c_startBuffers; ++i)
        QueueNextBuffer();
    return true;
}

void OpenALMixerOut::DestroyOpenAL()
{
    if (m_device == nullptr)
        return;
    alSourceStop(m_source);
    alDeleteSources(1, &m_source);
    alDeleteBuffers(c_bufferCount, m_buffers);
    alGetError();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(m_context);
    alcCloseDevice(m_device);
    m_context = nullptr;
    m_device = nullptr;
    m_contextActive.store(false);
}

void OpenALMixerOut::MixBlock(unsigned frames)
{
    const bool other = AudioSession::OtherAudioIsPlaying();
    if (other != m_otherAudioPlaying.load())
    {
        m_otherAudioPlaying.store(other);
        if (const SmartPtr<Voice>& music = GetMusicMixerVoice())
            music->FadeVolume(other ? 0.0f : 1.0f, other ? 0.5f : 1.5f);
    }
    RunBlock(frames);
    m_blocksMixed.fetch_add(1);
}

void OpenALMixerOut::QueueNextBuffer()
{
    if (m_freeCount == 0)
        return;
    const ALuint buffer = m_freeBuffers[m_freeFirst];
    m_freeFirst = (m_freeFirst + 1) % c_bufferCount;
    --m_freeCount;
    const unsigned frames = BlockFrames(m_rate);
    MixBlock(frames);
    alBufferData(buffer, AL_FORMAT_STEREO16, GetChannels(), static_cast<ALsizei>(frames * 4),
                 static_cast<ALsizei>(m_rate));
    alGetError();
    ClearProcessedBuffers();
    alSourceQueueBuffers(m_source, 1, &buffer);
    alGetError();
    ALint state = 0;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    if (alGetError() == AL_NO_ERROR && state != AL_PLAYING)
    {
        // The source ran dry, perhaps only after the buffers were cleared above (a starved thread):
        // the blocks it played then still head its queue, and playing restarts a stopped source from
        // its head. All but the new block go back to the free queue first.
        ALint queued = 0;
        alGetSourcei(m_source, AL_BUFFERS_QUEUED, &queued);
        if (alGetError() == AL_NO_ERROR)
            UnqueueBuffers(queued - 1);
        alSourcePlay(m_source);
    }
    alGetError();
}

void OpenALMixerOut::ClearProcessedBuffers()
{
    ALint processed = 0;
    alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
    if (alGetError() != AL_NO_ERROR)
        processed = 0;
    UnqueueBuffers(processed);
}

void OpenALMixerOut::UnqueueBuffers(int count)
{
    while (count-- > 0 && m_freeCount < c_bufferCount)
    {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(m_source, 1, &buffer);
        if (alGetError() != AL_NO_ERROR)
            break;
        m_freeBuffers[(m_freeFirst + m_freeCount) % c_bufferCount] = buffer;
        ++m_freeCount;
    }
}

void OpenALMixerOut::ActivateContext()
{
    if (m_contextActive.load())
        return;
    m_contextActive.store(true);
    m_silentClockStart = -1;
    if (m_context != nullptr)
    {
        alcMakeContextCurrent(m_context);
        alcProcessContext(m_context);
    }
}

void OpenALMixerOut::DeactivateContext()
{
    if (!m_contextActive.load())
        return;
    m_contextActive.store(false);
    if (m_context != nullptr)
    {
        alcMakeContextCurrent(nullptr);
        alcSuspendContext(m_context);
    }
}

void OpenALMixerOut::RunSilentBlocks()
{
    const unsigned frames = BlockFrames(m_rate);
    if (frames == 0)
        return;
    const int64_t now = MonotonicNanoseconds();
    if (m_silentClockStart < 0)
    {
        m_silentClockStart = now;
        m_silentClockFrames = 0;
    }
    // Kept as far ahead of the clock as a device's queue would be at start, and never catching up
    // more than a full queue at once (after a stall a device would have skipped too).
    const uint64_t due = static_cast<uint64_t>(now - m_silentClockStart) * m_rate / 1000000000ull +
                         static_cast<uint64_t>(c_startBuffers) * frames;
    unsigned mixed = 0;
    while (m_silentClockFrames + frames <= due && mixed < c_bufferCount && !IsExitRequested())
    {
        MixBlock(frames);
        m_silentClockFrames += frames;
        ++mixed;
    }
    if (m_silentClockFrames + frames <= due)
        m_silentClockFrames = due - (due % frames);
}

void GameBecameActive()
{
    std::lock_guard<std::mutex> guard(g_liveLock);
    if (g_liveInstance != nullptr)
        g_liveInstance->RequestResume();
}

namespace
{
std::mutex g_outputLock;
WeakPtr<AudioMixerOut>& OutputReference()
{
    static WeakPtr<AudioMixerOut>* s_reference = new WeakPtr<AudioMixerOut>;
    return *s_reference;
}
} // namespace

SmartPtr<AudioMixerOut> GetAudioOutputMixer(unsigned rate)
{
    std::lock_guard<std::mutex> guard(g_outputLock);
    SmartPtr<AudioMixerOut> existing = OutputReference().Lock();
    if (existing)
        return existing;
    SmartPtr<AudioMixerOut> created(new OpenALMixerOut(rate));
    OutputReference() = created;
    return created;
}

SmartPtr<AudioMixerOut>& AudioMixerOut::SetDefaultOutputMixer(unsigned rate)
{
    static SmartPtr<AudioMixerOut> s_default;
    s_default = GetAudioOutputMixer(rate);
    return s_default;
}
} // namespace Audio
} // namespace Plinth
