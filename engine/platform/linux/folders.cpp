/*
 * Turns options and environment variables into three folder paths, and creates a folder with its
 * parents on request. ResolveFolders calls the helpers only for paths the options leave empty: an
 * absolute XDG variable comes first, then a folder under the home, which has fallbacks of its own.
 * Resolving makes no directory; that is left to EnsureFolder.
 */
#include "engine/platform/linux/folders.h"

#include "engine/platform/linux/options.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef PLINTH_DEFAULT_BUNDLE_PATH
#define PLINTH_DEFAULT_BUNDLE_PATH "content"
#endif

namespace Plinth
{
namespace Linux
{

namespace
{

const char c_applicationFolder[] = "grave-runner";

const char* ReadEnvironment(EnvironmentReader environment, const char* name)
{
    return environment != nullptr ? environment(name) : std::getenv(name);
}

std::string WithoutTrailingSlashes(std::string path)
{
    // The size check keeps the root, so "//" shrinks to "/" and stops, and back() is not called on
    // an empty string.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string HomeFolder(EnvironmentReader environment)
{
    const char* home = ReadEnvironment(environment, "HOME");
    if (home != nullptr && home[0] == '/')
        return WithoutTrailingSlashes(home);
    // No usable HOME (a service account, a stripped environment): the password database knows.
    if (const passwd* entry = getpwuid(getuid());
        entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/')
        return WithoutTrailingSlashes(entry->pw_dir);
    // Reached when neither HOME nor the password entry gives an absolute path, so callers still
    // get one.
    return "/tmp";
}

// The XDG base directories ignore relative values: they would move with the working folder.
std::string XdgFolder(EnvironmentReader environment, const char* variable, const char* fallbackUnderHome)
{
    const char* value = ReadEnvironment(environment, variable);
    if (value != nullptr && value[0] == '/')
        return WithoutTrailingSlashes(value);
    return HomeFolder(environment) + "/" + fallbackUnderHome;
}

} // namespace

Folders ResolveFolders(const Options& options, EnvironmentReader environment)
{
    Folders folders;
    folders.m_bundle = WithoutTrailingSlashes(options.m_bundlePath.empty() ? PLINTH_DEFAULT_BUNDLE_PATH
                                                                           : options.m_bundlePath);
    // A path from the options is used whole, with no application folder added;
    // XDG_DATA_HOME=/data/ gives /data/grave-runner.
    folders.m_documents =
        options.m_documentsPath.empty()
            ? XdgFolder(environment, "XDG_DATA_HOME", ".local/share") + "/" + c_applicationFolder
            : WithoutTrailingSlashes(options.m_documentsPath);
    folders.m_caches = options.m_cachesPath.empty()
                           ? XdgFolder(environment, "XDG_CACHE_HOME", ".cache") + "/" + c_applicationFolder
                           : WithoutTrailingSlashes(options.m_cachesPath);
    return folders;
}

bool EnsureFolder(const std::string& path)
{
    if (path.empty())
        return false;
    std::string partial;
    partial.reserve(path.size());
    size_t at = 0;
    // For "/a/b" the prefixes are "", "/a" and "/a/b"; the last one sets at to size + 1, which
    // ends the loop.
    while (at <= path.size())
    {
        size_t slash = path.find('/', at);
        if (slash == std::string::npos)
            slash = path.size();
        partial.assign(path, 0, slash);
        at = slash + 1;
        if (partial.empty())
            continue;
        // EEXIST is also what a regular file gives, so the stat at the end decides whether the
        // path is a directory.
        if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    struct stat info
    {
    };
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace Linux
} // namespace Plinth
