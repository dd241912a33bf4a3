#pragma once

// The program's command line, its name and version, and the bundle's launch image entry.

#include <cstdint>
#include <string>
#include <vector>

namespace Plinth
{
namespace Linux
{

// Command-line options. Parsed by ParseOptions; ApplicationMain does both.
struct FrameSave
{
    uint64_t m_frame = 0; // 0-based: frame 0 is the first frame the loop runs
    std::string m_path;
};

struct Options
{
    bool m_help = false;
    bool m_version = false;
    bool m_headless = false;             // --headless; also chosen when there is no display
    uint64_t m_frameLimit = 0;           // --frames N: run N frames, then terminate; 0 = until terminated
    double m_frameInterval = 0;          // --frame-interval S: fixed clock step in seconds; 0 = real clock
    bool m_stats = false;                // --stats: per-frame CPU time of Update and Draw on stdout
    std::string m_timelinePath;          // --timeline FILE
    std::vector<FrameSave> m_saveFrames; // --save-frame N:PATH, repeatable
    std::string m_bundlePath;            // --bundle DIR; empty = the built content folder
    std::string m_documentsPath;         // --documents DIR; empty = $XDG_DATA_HOME/grave-runner
    std::string m_cachesPath;            // --caches DIR; empty = $XDG_CACHE_HOME/grave-runner
    int m_layoutWidth = 480;             // --layout 480x320 | 568x320 | 1024x768, in points
    int m_layoutHeight = 320;
    // --launch-notification JSON: launch as if the user opened this remote notification.
    std::string m_launchNotificationJson;
    // --audio-wav FILE: the sound output is written to this WAV file instead of a sound device.
    std::string m_audioWavPath;
    // --dns-resolver IPV4:PORT: every DNS query of the run goes to this resolver.
    std::string m_dnsResolverAddress;
    uint16_t m_dnsResolverPort = 0;
    // --reachable: the network counts as reachable whatever the machine says.
    bool m_reachable = false;
};

// False with a one-line message in error for an unknown option, a missing or malformed value, or
// a value out of range. Both "--name value" and "--name=value" are accepted.
bool ParseOptions(int argc, const char* const* argv, Options& options, std::string& error);
// The text --help prints.
const char* GetUsageText();
// The program's name and version, as --version prints it ("grave-runner 0.1.0").
const char* GetVersionText();
// The version alone ("0.1.0"); the bundle version handed to the game.
const char* GetBundleVersion();

// The bundle's launch image entry ("UILaunchImageFile"): the base name, "Default", of the PNG files
// at the top of the bundle folder that stand over the GL view until the engine has started.
const char* GetLaunchImageFile();

} // namespace Linux
} // namespace Plinth
