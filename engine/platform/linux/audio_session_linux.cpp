/*
 * Keeps the state of the process's sound session in one place and can point OpenAL Soft at a WAV
 * file instead of a device. The category and the two flags are separate atomics, read and set
 * without a lock from any thread. The listener and its data form a pair, so they change and are
 * used together under one mutex.
 */
#include "engine/platform/linux/audio_session_linux.h"

#include "engine/platform/linux/folders.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

namespace Plinth
{
namespace LinuxAudioSession
{
namespace
{
struct Session
{
    // Held while the listener runs, so a listener being replaced is never called after it went.
    std::mutex listenerLock;
    InterruptionListener listener = nullptr;
    void* data = nullptr;
    std::atomic<unsigned> category{0};
    std::atomic<bool> active{false};
    std::atomic<bool> otherAudio{false};
};

Session& TheSession()
{
    static Session s_session;
    return s_session;
}
} // namespace

void SetInterruptionListener(InterruptionListener listener, void* data)
{
    Session& session = TheSession();
    std::lock_guard<std::mutex> guard(session.listenerLock);
    session.listener = listener;
    session.data = data;
}

void RemoveInterruptionListener(void* data)
{
    Session& session = TheSession();
    std::lock_guard<std::mutex> guard(session.listenerLock);
    // The data pointer identifies the owner: if A's listener was replaced by B's, a late removal
    // by A finds B's data here and leaves B installed.
    if (session.data == data)
    {
        session.listener = nullptr;
        session.data = nullptr;
    }
}

void SetCategory(unsigned category)
{
    TheSession().category.store(category);
}

unsigned GetCategory()
{
    return TheSession().category.load();
}

void SetActive(bool active)
{
    TheSession().active.store(active);
}

bool IsActive()
{
    return TheSession().active.load();
}

bool IsOtherAudioPlaying()
{
    return TheSession().otherAudio.load();
}

void RaiseInterruption(unsigned state)
{
    Session& session = TheSession();
    std::lock_guard<std::mutex> guard(session.listenerLock);
    // The lock is held during the call and std::mutex is not recursive, so a listener must not
    // install, remove or raise from inside itself.
    if (session.listener != nullptr)
        session.listener(session.data, state);
}

void SetOtherAudioPlaying(bool playing)
{
    TheSession().otherAudio.store(playing);
}
bool CanWriteRecording(const std::string& wavPath, std::string& error)
{
    // There is no O_TRUNC, so the check leaves an existing file's contents alone; a missing file
    // is created empty and stays.
    const int file = open(wavPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (file < 0)
    {
        error = std::strerror(errno);
        return false;
    }
    close(file);
    return true;
}

bool RecordOutputTo(const std::string& wavPath, const std::string& configFolder)
{
    if (wavPath.empty() || !Linux::EnsureFolder(configFolder))
        return false;
    const std::string config = configFolder + "/openal-wave.conf";
    std::ofstream out(config, std::ios::trunc);
    // The file holds the mixer's own samples: no dither, no limiter, no virtual surround.
    out << "[general]\ndrivers=wave\nchannels=stereo\nsample-type=int16\ndither=false\noutput-limiter=false\n"
           "hrtf=false\nstereo-mode=speakers\n[wave]\nfile="
        << wavPath << "\n";
    // Closing flushes the buffered text, so a full disk already shows in the stream state tested
    // next.
    out.close();
    if (!out)
        return false;
    // A backend named in the environment would win over the configuration's.
    unsetenv("ALSOFT_DRIVERS");
    // setenv copies the value, so the local string may go; the 1 replaces a value that is already
    // set.
    return setenv("ALSOFT_CONF", config.c_str(), 1) == 0;
}
} // namespace LinuxAudioSession
} // namespace Plinth
