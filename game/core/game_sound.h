#pragma once

#include <cstdint>

namespace Plinth
{
class PlinthSound;
class SoundManagerPAM;
} // namespace Plinth

// The game's effects through a fixed set of channels over the engine's sound manager: effects by
// number, a limit on copies of one effect, pausing with the game and stopping at a run's end. Main
// thread only.
class GameSound
{
public:
    static constexpr int c_channelCount = 32;
    static constexpr int c_effectCount = 185;
    static const char* const effects[c_effectCount];

    // Makes one engine sound per channel; the manager must outlive the front end.
    explicit GameSound(Plinth::SoundManagerPAM& manager);
    ~GameSound();
    GameSound(const GameSound&) = delete;
    GameSound& operator=(const GameSound&) = delete;

    // Null when effects are not ready, the number names no effect, maximum (> 0) copies already
    // play, or every channel is busy.
    Plinth::PlinthSound* PlayEffect(int effect, int maximum);
    Plinth::PlinthSound* PlayEffectRnd(int first, int last, int ignored);
    // One of the character's two hurt effects, the first of which the economy names.
    Plinth::PlinthSound* PlayHurtEffect(int firstEffect);

    // Frees the channels whose sound ended; a paused channel stays busy.
    void Update();
    void Pause();
    void Unpause();
    void KillAll();

    bool IsValid(const Plinth::PlinthSound* sound, int effect) const;
    bool IsPlaying(int effect) const;
    void Release(const Plinth::PlinthSound* sound, int effect);
    int GetFirstValid(const Plinth::PlinthSound* sound, int first, int last) const;

    static const char* GetMusicForLevel(int environment);
    // The song of the hero's bubble.
    static constexpr const char* c_invincibilityMusic = "sound/music_invincibility";

    // For tests and the run trace.
    int GetBusyCount() const;

private:
    struct Channel
    {
        Plinth::PlinthSound* sound = nullptr;
        int32_t effect = -1;
        bool free = true;
        bool paused = false;
    };

    Plinth::SoundManagerPAM& m_manager;
    Channel m_channels[c_channelCount];
};
