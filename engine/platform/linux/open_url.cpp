/*
 * Vets a URL, then starts a separate program on it and returns at once. Each child started goes
 * into a process-wide list, and every later OpenUrl call first reaps those that have exited, so
 * they do not pile up as zombies. The list and the program name are statics without a lock, so
 * callers must not overlap.
 */
#include "engine/platform/linux/open_url.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace Plinth
{
namespace Linux
{

namespace
{

std::string s_program;
std::vector<pid_t> s_running;

const char* const c_schemes[] = {"http", "https", "mailto"};

} // namespace

bool IsOpenableUrl(const char* url)
{
    if (url == nullptr)
        return false;
    const char* colon = std::strchr(url, ':');
    if (colon == nullptr || colon[1] == '\0')
        return false;
    const size_t schemeLength = static_cast<size_t>(colon - url);
    bool known = false;
    // Without the equal-length test "htt:x" would pass, since its three letters begin "http".
    for (const char* scheme : c_schemes)
        known = known || (std::strlen(scheme) == schemeLength && strncasecmp(url, scheme, schemeLength) == 0);
    if (!known)
        return false;
    for (const char* p = url; *p != '\0'; ++p)
    {
        // Where char is signed, UTF-8 bytes would be negative and be refused as blanks without
        // this cast.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c <= 0x20 || c == 0x7f)
            return false;
    }
    return true;
}

void SetUrlOpenerProgram(const std::string& program)
{
    s_program = program;
}

int ReapUrlOpeners()
{
    // The index moves only past a kept entry, because erasing shifts the next one into its place.
    for (size_t i = 0; i < s_running.size();)
    {
        int status = 0;
        const pid_t done = waitpid(s_running[i], &status, WNOHANG);
        // ECHILD means there is no such child left to wait for, so the entry could never finish. A
        // result of 0 means still running.
        if (done == s_running[i] || (done < 0 && errno == ECHILD))
            s_running.erase(s_running.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    return static_cast<int>(s_running.size());
}

bool OpenUrl(const char* url)
{
    ReapUrlOpeners();
    if (!IsOpenableUrl(url))
    {
        std::fprintf(stderr, "grave-runner: refused to open a URL that is not http, https or mailto\n");
        return false;
    }
    const std::string program = s_program.empty() ? std::string("xdg-open") : s_program;
    char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(url), nullptr};
    pid_t child = 0;
    // A bare name is searched on PATH; a path from a setting is run as it stands.
    const int result = program.find('/') == std::string::npos
                           ? posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ)
                           : posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ);
    // posix_spawn returns the error number itself, so the log uses result and not errno.
    if (result != 0)
    {
        std::fprintf(stderr, "grave-runner: could not start %s: %s\n", program.c_str(),
                     std::strerror(result));
        return false;
    }
    s_running.push_back(child);
    return true;
}

} // namespace Linux
} // namespace Plinth
