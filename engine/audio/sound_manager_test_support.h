#pragma once

// Shared by the sound manager's tests on the test-driven output and on the device: the sounds it
// plays, synthesised into this process's own folder, and the mount that makes them its content.

#include "engine/audio/audio_test_support.h"
#include "engine/audio/sound_cache.h"
#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/string_hash.h"

#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>

namespace AudioTest
{
struct ContentSound
{
    const char* name;
    const char* recipe;
};

// Effects are "sound/<name>.ogg"; tracks are named with their folder ("music/a").
inline const ContentSound c_contentSounds[] = {
    {"sound/jump", "rate 22050\nframes 4410\nlayer\nwave square\nfreq 441\ngain 0.5\n"},
    {"sound/coin", "rate 22050\nframes 4410\nlayer\nwave square\nfreq 441\ngain 0.5\n"},
    {"sound/hit", "rate 22050\nframes 4410\nlayer\nwave square\nfreq 441\ngain 0.5\n"},
    {"sound/blip", "rate 22050\nframes 4410\nlayer\nwave square\nfreq 441\ngain 0.5\n"},
    {"sound/other", "rate 22050\nframes 4410\nlayer\nwave square\nfreq 441\ngain 0.5\n"},
    {"sound/marked", "rate 22050\nframes 4410\nlayer\nwave square\nfreq 441\ngain 0.5\n"},
    {"sound/long", "rate 44100\nframes 441000\nloop 0\nlayer\nwave sine\n"},
    // A held effect at the output's rate, so what it plays is its decoded samples unresampled.
    {"sound/chime",
     "rate 44100\nframes 6615\nlayer\nwave sine\nfreq 523\ngain 0.7\nenvelope 0.01 0 1 0.05\n"},
    {"music/a", "rate 48000\nchannels 2\nlength 40\nloop 48000\nlayer\nwave triangle\nfreq 220\n"},
    {"music/b", "rate 44100\nchannels 2\nlength 40\nlayer\nwave sine\nfreq 330\n"},
};

// The content folder of this process, with "sfx/info.txt" listing jump, coin and hit (no comma after
// the last). Each named sound (every one when none are named) is synthesised on first request.
inline std::string ContentFolder(std::initializer_list<const char*> names = {})
{
    static const std::string root = []
    {
        const std::string folder = ProcessFolder() + "/manager_content/";
        std::system(
            ("mkdir -p \"" + folder + "sound\" \"" + folder + "sfx\" \"" + folder + "music\"").c_str());
        std::ofstream(folder + "sfx/info.txt", std::ios::binary | std::ios::trunc) << "jump,coin,hit";
        return folder;
    }();
    for (const ContentSound& sound : c_contentSounds)
    {
        bool wanted = names.size() == 0;
        for (const char* name : names)
            wanted = wanted || std::strcmp(name, sound.name) == 0;
        const std::string path = root + sound.name + ".ogg";
        struct stat info;
        if (wanted && stat(path.c_str(), &info) != 0)
            MakeFixtureAt(path, sound.recipe);
    }
    return root;
}

// Mounts a content folder for the mount's life, with the sound cache emptied on both sides.
class ContentMount
{
public:
    explicit ContentMount(const std::string& folder)
    {
        Plinth::FileSystem_Direct* mount = new Plinth::FileSystem_Direct;
        mount->Initialise(folder.c_str(), true);
        FileManager::GetInstance()->AddSystem(mount, StringHash("audio_test", 10), 1);
        m_mount = mount;
        Plinth::SoundCache::GetInstance().UnloadAllSounds();
    }
    ~ContentMount()
    {
        FileManager::GetInstance()->RemoveSystem(m_mount);
        Plinth::SoundCache::GetInstance().UnloadAllSounds();
    }
    ContentMount(const ContentMount&) = delete;
    ContentMount& operator=(const ContentMount&) = delete;

private:
    Plinth::IFileSystem* m_mount = nullptr;
};
} // namespace AudioTest
