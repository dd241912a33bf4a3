/*
 * Builds the mixer chain that sounds play through and drives effects and songs on it. Effects go
 * through one mixer voice on the output, with their data from the shared SoundCache. Songs play
 * inside a music sub-mixer on the output's music mixer and are loaded outside that cache, either
 * when they start or ahead of time by SongPrepare. Song volume is the product of the track volume,
 * the music volume and c_volumeScale, set on the sub-mixer's voice. InitialiseWithOutput has to
 * run first; until then the calls that need the output or its voices do nothing or return zero.
 */
#include "engine/audio/sound_manager.h"

#include "engine/audio/pam_audio_controller.h"
#include "engine/audio/sound_cache.h"
#include "engine/audio/static_sound_source.h"
#include "engine/core/file.h"
#include "engine/core/job.h"
#include "engine/core/work_group.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace Plinth
{
namespace
{
// A null pointer, which a failed load gives, yields a default TrackInfo, so callers need no check
// of their own.
SoundManager::TrackInfo InfoOf(const SmartPtr<ISoundDataSourceCache>& data)
{
    SoundManager::TrackInfo info;
    if (data)
    {
        info.sampleRate = data->SampleRate();
        info.lengthInFrames = data->LengthInFrames();
        info.loopFrame = data->LoopToFrame();
    }
    return info;
}

// Clamps to 0..1. The test is written as "not above zero" so that NaN also becomes 0: 1.5 gives 1,
// -0.2 gives 0.
float Unit(float value)
{
    return !(value > 0.0f) ? 0.0f : value > 1.0f ? 1.0f : value;
}

// "%s.ogg" in the 512-byte path buffer; empty when the name does not fit.
std::string TrackPath(const char* name)
{
    char path[SoundCache::c_pathCapacity];
    // snprintf returns the length the full path needs, even when it cuts it. A name of 507
    // characters gives 511 and fits with the terminator; one of 508 gives 512 and is refused, so a
    // shortened path cannot open another file.
    const int written = std::snprintf(path, sizeof(path), "%s.ogg", name);
    return written >= 0 && static_cast<unsigned>(written) < sizeof(path) ? std::string(path) : std::string();
}

// Decodes one listed effect into the sound cache, which takes loads from any thread.
class EffectLoadJob : public Job
{
public:
    // The job owns a copy of the name, so it does not depend on the list's text while it waits in
    // the queue.
    explicit EffectLoadJob(std::string name) : m_name(std::move(name)) {}
    // The returned pointer is dropped on purpose, since the cache keeps the data. Passing false
    // matters, because a streamed request would not be cached.
    void Begin() override { SoundCache::GetInstance().GetSound(m_name.c_str(), false); }
    const std::string& GetName() const { return m_name; }

private:
    std::string m_name;
};
} // namespace

SoundManager& SoundManager::GetInstance()
{
    return SoundManagerPAM::GetInstance();
}

SoundManager::~SoundManager()
{
    ReleaseAll();
}

// The list keeps the sound until Release or ReleaseAll deletes it, so the caller must not delete
// it.
PlinthSound* SoundManager::CreateNewSound()
{
    PlinthSound* sound = new PlinthSoundPAM;
    m_sounds.AddTail(sound);
    return sound;
}

// Unlinks the sound before deleting it, so the list does not hold a dangling pointer. The cast
// relies on sounds coming from CreateNewSound, which makes PlinthSoundPAM objects. Null is
// ignored.
void SoundManager::Release(PlinthSound* sound)
{
    if (sound == nullptr)
        return;
    m_sounds.Remove(sound);
    static_cast<PlinthSoundPAM*>(sound)->Destroy();
    delete sound;
}

void SoundManager::ReleaseAll()
{
    // Release takes the head out of the list itself, so the loop asks for a new head each time and
    // ends when none is left.
    while (!m_sounds.IsEmpty())
        Release(m_sounds.GetHead()->value);
    m_sounds.Clear();
}

SoundManagerPAM& SoundManagerPAM::GetInstance()
{
    static SoundManagerPAM s_instance;
    return s_instance;
}

SoundManagerPAM::SoundManagerPAM() = default;

SoundManagerPAM::~SoundManagerPAM()
{
    Destroy();
}

bool SoundManagerPAM::InitialiseInternal(const char*, unsigned sampleRate)
{
    return InitialiseWithOutput(Audio::AudioMixerOut::SetDefaultOutputMixer(sampleRate));
}

// Returns false only for a null output. A missing effect list still counts as success, with no
// effects prepared.
bool SoundManagerPAM::InitialiseWithOutput(const SmartPtr<Audio::AudioMixerOut>& output)
{
    m_output = output;
    if (!m_output)
        return false;
    // Set before the jobs below are queued, so the effects are loaded with the output's rate
    // already known to the cache.
    SoundCache::GetInstance().SetOutputRate(m_output->GetSampleRate());
    m_sfxMixer = Audio::AudioMixer::Create("SFX Mixer");
    m_musicSubMixer = Audio::AudioMixer::Create("Music Sub Mixer");
    m_sfxVoice = m_output->AddSound(SmartPtr<Audio::SoundSource>(m_sfxMixer));
    // Music hangs one level deeper than effects: sub-mixer, then the output's music mixer, then
    // the output. That level lets SongPlay_Internal swap whole sub-mixers for a crossfade.
    m_musicSubMixerVoice = m_output->GetMusicMixer()->AddSound(SmartPtr<Audio::SoundSource>(m_musicSubMixer));
    m_sfxVoice->SetVolume(c_volumeScale);
    m_musicSubMixerVoice->SetVolume(c_volumeScale);

    // Every run of bytes that ends with a comma names one effect, taken exactly as written.
    File list("sfx/info.txt", 0, 0u);
    if (!list.Load())
        return true;
    // Decoding the effects is most of the audio's start-up: the workers decode them side by side,
    // and this thread takes each one that no worker has started yet. Their voices are made here, in
    // the list's order, once each is in the cache.
    std::vector<SmartPtr<EffectLoadJob>> loads;
    const char* text = static_cast<const char*>(list.Data());
    const unsigned size = list.Size();
    unsigned start = 0;
    // Text after the last comma is dropped, and spaces or line breaks stay in the name. "a,b,c"
    // gives "a" and "b", while "a,,b," gives "a", an empty name and "b".
    for (unsigned i = 0; i < size; ++i)
    {
        if (text[i] != ',')
            continue;
        loads.push_back(SmartPtr<EffectLoadJob>(new EffectLoadJob(std::string(text + start, i - start))));
        start = i + 1;
    }
    WorkGroup* workers = WorkGroup::GetInstance();
    // Without worker threads nothing is queued, and the loop below does the decoding on this
    // thread.
    if (workers != nullptr && workers->GetNumberOfWorkerThreads() != 0)
    {
        for (const SmartPtr<EffectLoadJob>& load : loads)
            workers->QueueJob(SmartPtr<Job>(load.GetPtr()));
    }
    for (const SmartPtr<EffectLoadJob>& load : loads)
    {
        // PrepareEffect may run only after its job is done, so that it finds the data in the cache
        // instead of loading it again.
        load->WaitUntilDone();
        PlinthSoundPAM::PrepareEffect(load->GetName().c_str(), c_preparedVoices);
    }
    return true;
}

// Drops the chain, the prepared songs and the spare sub-mixers, then deletes the sounds and
// releases the shared effects. With m_output empty, SongPrepare and SongPlay_Internal return
// early, so a late call does nothing.
void SoundManagerPAM::Destroy()
{
    m_output.Clear();
    m_sfxMixer.Clear();
    m_musicSubMixer.Clear();
    m_sfxVoice.Clear();
    m_musicSubMixerVoice.Clear();
    m_songVoice.Clear();
    for (PreparedSong& prepared : m_preparedSongs)
        prepared = PreparedSong();
    for (unsigned i = 0; i < c_preparedSongs; ++i)
    {
        m_spareSubMixers[i].Clear();
        m_spareSubMixerVoices[i].Clear();
    }
    ReleaseAll();
    PlinthSoundPAM::ReleaseEffects();
}

void SoundManagerPAM::PreLoadSound(const char* name, bool streamed)
{
    // A streamed sound is only marked and not loaded here. The mark makes later requests for that
    // name streamed, even when they do not ask for it.
    if (streamed)
        SoundCache::GetInstance().MarkAsStreamed(name);
    else
        SoundCache::GetInstance().GetSound(name, false);
}

void SoundManagerPAM::UnloadSound(const char* name)
{
    // Releases the prepared effects of all names, not just this one, before the cache lets go of
    // its data.
    PlinthSoundPAM::ReleaseEffects();
    SoundCache::GetInstance().UnloadSound(name);
}

void SoundManagerPAM::UnloadAllSounds()
{
    PlinthSoundPAM::ReleaseEffects();
    SoundCache::GetInstance().UnloadAllSounds();
}

void SoundManagerPAM::SFXPauseAll()
{
    // Pausing the effects mixer's one voice holds all effects at once and leaves their own pause
    // states alone.
    if (m_sfxVoice)
        m_sfxVoice->SetPaused(true);
}

void SoundManagerPAM::SFXUnpauseAll()
{
    if (m_sfxVoice)
        m_sfxVoice->SetPaused(false);
}

SoundManager::TrackInfo SoundManagerPAM::GetSoundTrackInfo(const char* name)
{
    // Asks for a streamed source, so a query for the format does not put a decoded sound into the
    // cache.
    return InfoOf(SoundCache::GetInstance().GetSound(name, true));
}

SoundManager::TrackInfo SoundManagerPAM::GetSongTrackInfo(const char* name)
{
    const std::string path = name != nullptr ? TrackPath(name) : std::string();
    if (path.empty())
        return TrackInfo();
    // Opens the song just for this answer, at the rate SongPlay_Internal would use, and lets it go
    // afterwards. An empty name or one that does not fit has already returned the defaults.
    return InfoOf(PAMAudioController::LoadSound(path.c_str(), true, false, MusicRate()));
}

unsigned SoundManagerPAM::MusicRate() const
{
    if (!m_output)
        return 0;
    // The music mixer takes the output's rate at the output's first block; until then the
    // output's own rate is the one it will have.
    const unsigned rate = m_output->GetMusicMixer() ? m_output->GetMusicMixer()->GetSampleRate() : 0;
    return rate != 0 ? rate : m_output->GetSampleRate();
}

void SoundManagerPAM::SFXPlay(const char* name, unsigned, PlinthSound* sound, unsigned char, float pitchOctaves)
{
    // A caller's sound is loaded again and played, and stays under the caller's control. Without
    // one, a sound on the stack starts the effect.
    if (sound != nullptr)
    {
        PlinthSoundPAM* pam = static_cast<PlinthSoundPAM*>(sound);
        pam->Load(name);
        pam->SetPitch(pitchOctaves);
        pam->Play();
        return;
    }
    PlinthSoundPAM temporary;
    temporary.Load(name);
    temporary.SetPitch(pitchOctaves);
    temporary.Play();
    // The temporary is destroyed when this function returns, so it gives up its handles first,
    // after Play has used them.
    temporary.AbandonHandles();
}

void SoundManagerPAM::SetSFXVolume(float volume)
{
    m_sfxVolume = volume;
    if (m_sfxVoice)
        m_sfxVoice->SetVolume(volume * c_volumeScale);
}

void SoundManagerPAM::SetMusicVolume(float volume)
{
    m_musicVolume = volume;
    // With a track volume of 0.5 and a music volume of 0.8 the voice gets 0.4 times c_volumeScale.
    // Both factors are stored, so changing one keeps the other.
    if (m_musicSubMixerVoice)
        m_musicSubMixerVoice->SetVolume(m_trackVolume * volume * c_volumeScale);
}

void SoundManagerPAM::SongSetCurrentTrackVolume(float volume)
{
    m_trackVolume = Unit(volume);
    if (m_musicSubMixerVoice)
        m_musicSubMixerVoice->SetVolume(m_trackVolume * m_musicVolume * c_volumeScale);
}

float SoundManagerPAM::SongGetApproximatePosition()
{
    return m_songVoice ? m_songVoice->GetApproximateTimeSeconds() : 0.0f;
}

bool SoundManagerPAM::SongIsPlaying()
{
    // SongStop leaves m_songVoice set, so holding a voice does not prove that it plays. The
    // attached test tells the two apart.
    return m_songVoice && m_songVoice->IsAttached() && !m_songVoice->IsPaused();
}

void SoundManagerPAM::BeginInterruption()
{
    if (m_output)
        m_output->StopOutput();
}

void SoundManagerPAM::EndInterruption()
{
    if (m_output)
        m_output->ResumeOutput();
}

void SoundManagerPAM::SongStop()
{
    // Empties the sub-mixer but keeps it and its voice for the next song. Music still fading out
    // sits in the same sub-mixer, so it stops too.
    if (m_musicSubMixer)
        m_musicSubMixer->RemoveAllVoices();
}

void SoundManagerPAM::SongResume()
{
    if (m_musicSubMixerVoice)
        m_musicSubMixerVoice->SetPaused(false);
}

SmartPtr<ISoundDataSourceCache> SoundManagerPAM::GetSound(const char* name, bool streamed)
{
    return SoundCache::GetInstance().GetSound(name, streamed);
}

// Opens a song and builds its voice ahead of time, so that SongPlay_Internal need not load it. It
// also keeps enough spare sub-mixers for the prepared songs.
void SoundManagerPAM::SongPrepare(const char* name)
{
    if (!m_output || name == nullptr || name[0] == '\0')
        return;
    const unsigned rate = MusicRate();
    PreparedSong* slot = nullptr;
    // With all slots taken and orders 5, 3 and 4, the choice moves from 5 to 3 and stays there.
    // Once a free slot is chosen, nothing replaces it. A song already prepared at this rate clears
    // the choice, which skips the load but still reaches the spare count below. A song prepared at
    // another rate does not match.
    for (PreparedSong& prepared : m_preparedSongs)
    {
        if (prepared.voice && prepared.rate == rate && std::strcmp(prepared.name._GetPtr(), name) == 0)
        {
            slot = nullptr;
            break;
        }
        // The first free slot, else the one prepared longest ago.
        if (slot == nullptr || (slot->voice && (!prepared.voice || prepared.order < slot->order)))
            slot = &prepared;
    }
    const std::string path = slot != nullptr ? TrackPath(name) : std::string();
    SmartPtr<ISoundDataSourceCache> data;
    if (!path.empty())
        data = PAMAudioController::LoadSound(path.c_str(), true, false, rate);
    // The slot changes only after a successful load, so a missing file does not cost the older
    // song its place.
    if (data)
    {
        slot->name = AsciiString(name);
        slot->rate = rate;
        slot->order = ++m_preparedCount;
        slot->voice = SmartPtr<Audio::Voice>(
            new Audio::Voice(SmartPtr<Audio::SoundSource>(new Audio::StaticSoundSource(data, slot->name))));
    }

    unsigned songs = 0;
    // Counts the prepared songs, then takes off the spares that exist: two songs and one spare
    // leave one to make. The test for songs above zero keeps the unsigned count from wrapping when
    // there are more spares than songs.
    for (const PreparedSong& prepared : m_preparedSongs)
        songs += prepared.voice ? 1u : 0u;
    for (unsigned i = 0; i < c_preparedSongs; ++i)
        songs -= m_spareSubMixers[i] && songs > 0 ? 1u : 0u;
    for (unsigned i = 0; i < c_preparedSongs && songs > 0; ++i)
    {
        if (m_spareSubMixers[i])
            continue;
        m_spareSubMixers[i] = Audio::AudioMixer::Create("Music Sub Mixer");
        // This voice is not on any mixer yet; TakeSubMixer adds it when a crossfade needs it.
        m_spareSubMixerVoices[i] =
            SmartPtr<Audio::Voice>(new Audio::Voice(SmartPtr<Audio::SoundSource>(m_spareSubMixers[i])));
        --songs;
    }
}

SmartPtr<Audio::Voice> SoundManagerPAM::TakePreparedSong(const char* name)
{
    SmartPtr<Audio::Voice> voice;
    if (name == nullptr || name[0] == '\0')
        return voice;
    const unsigned rate = MusicRate();
    for (PreparedSong& prepared : m_preparedSongs)
    {
        if (prepared.voice && prepared.rate == rate && std::strcmp(prepared.name._GetPtr(), name) == 0)
        {
            voice = prepared.voice;
            // Clearing the voice frees the slot, so a prepared song is handed out once. The name
            // and rate left behind are ignored while the voice is empty.
            prepared.voice.Clear();
            break;
        }
    }
    return voice;
}

// Returns a mixer with its matching voice, already added to the music mixer, from the spares or
// newly made. The caller must have checked m_output.
void SoundManagerPAM::TakeSubMixer(SmartPtr<Audio::AudioMixer>& mixer, SmartPtr<Audio::Voice>& voice)
{
    for (unsigned i = 0; i < c_preparedSongs; ++i)
    {
        if (!m_spareSubMixers[i])
            continue;
        mixer = m_spareSubMixers[i];
        voice = m_spareSubMixerVoices[i];
        m_spareSubMixers[i].Clear();
        m_spareSubMixerVoices[i].Clear();
        m_output->GetMusicMixer()->AddVoice(voice);
        return;
    }
    mixer = Audio::AudioMixer::Create("Music Sub Mixer");
    voice = m_output->GetMusicMixer()->AddSound(SmartPtr<Audio::SoundSource>(mixer));
}

void SoundManagerPAM::SongPlay_Internal(const char* name, float fadeSeconds, bool switchTrack, float startSeconds,
                                        float trackVolume)
{
    if (!m_output || !m_musicSubMixer)
        return;
    // Finding or loading the song comes before the lock, so file work does not hold up the mixer
    // thread. If there is no song, the code below still ends the old music.
    SmartPtr<Audio::Voice> prepared = TakePreparedSong(name);
    SmartPtr<Audio::SoundSource> source;
    const std::string path =
        !prepared && name != nullptr && name[0] != '\0' ? TrackPath(name) : std::string();
    if (!path.empty())
    {
        SmartPtr<ISoundDataSourceCache> data = PAMAudioController::LoadSound(path.c_str(), true, false, MusicRate());
        if (data)
            source = SmartPtr<Audio::SoundSource>(new Audio::StaticSoundSource(data, AsciiString(name)));
    }
    // The song's voice: the prepared one, else one made now for the new source.
    const auto addSong = [&]()
    {
        if (!prepared)
            return m_musicSubMixer->AddSound(source);
        m_musicSubMixer->AddVoice(prepared);
        return prepared;
    };

    // The mixer thread never sees a half-rebuilt music chain.
    ScopedLock guard(m_output->GetOutputLock());
    // Zero, negative and NaN fades all take this path, which cuts the old music at once and reuses
    // the sub-mixer.
    if (!(fadeSeconds > 0.0f))
    {
        m_musicSubMixer->RemoveAllVoices();
        m_musicSubMixerVoice->SetPaused(false);
        m_trackVolume = trackVolume;
        if (!source && !prepared)
            return;
        SmartPtr<Audio::Voice> song = addSong();
        m_musicSubMixerVoice->SetVolume(m_musicVolume * m_trackVolume * c_volumeScale);
        // On a track switch the old song's voice serves as the time reference, so m_songVoice may
        // be replaced only afterwards. With no earlier song, startSeconds applies.
        if (switchTrack && m_songVoice)
            song->SetTime(0, m_songVoice);
        else if (startSeconds > 0.0f)
            song->SetTimeSeconds(startSeconds, SmartPtr<Audio::Voice>());
        m_songVoice = song;
        return;
    }

    // The old music fades out inside the new sub-mixer until it is silent and released.
    const float oldTrackVolume = m_trackVolume;
    // Leaves out m_musicVolume and c_volumeScale, because the voice of the new sub-mixer around it
    // applies them; they would otherwise count twice.
    m_musicSubMixerVoice->SetVolume(oldTrackVolume, 0.0f, fadeSeconds);
    m_musicSubMixerVoice->SetReleaseWhenSilent(true);
    m_trackVolume = trackVolume;
    SmartPtr<Audio::AudioMixer> next;
    SmartPtr<Audio::Voice> nextVoice;
    TakeSubMixer(next, nextVoice);
    // The old voice moves from the music mixer into the new sub-mixer, with m_musicSubMixerVoice
    // holding it in between, so the members may be overwritten only after that. If an earlier fade
    // is still running inside the old sub-mixer, it moves along and fades with it.
    m_output->GetMusicMixer()->RemoveVoice(m_musicSubMixerVoice);
    next->AddVoice(m_musicSubMixerVoice);
    m_musicSubMixer = next;
    m_musicSubMixerVoice = nextVoice;
    m_musicSubMixerVoice->SetVolume(m_musicVolume * m_trackVolume * c_volumeScale);
    if (!source && !prepared)
        return;
    SmartPtr<Audio::Voice> song = addSong();
    // Only the fade from 0 to 1 sits on the song's own voice, over the same time as the old
    // music's fade. The track and music volumes are on the sub-mixer's voice.
    song->SetVolume(0.0f, 1.0f, fadeSeconds);
    if (switchTrack)
    {
        if (m_songVoice)
            song->SetTime(0, m_songVoice);
    }
    else if (startSeconds > 0.0f)
        song->SetTimeSeconds(startSeconds, SmartPtr<Audio::Voice>());
    m_songVoice = song;
}
} // namespace Plinth
