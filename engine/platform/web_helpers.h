#pragma once

// Services that leave the game for the system: opening a URL (browser, mail) and composing a
// mail through a "mailto:" URL; and the launch-time start of crash reporting. The embedded video
// player belongs with the video component.

#include <string>

namespace Plinth
{
namespace Web
{
// Hands the URL (UTF-8) to the system to open; the application usually leaves the foreground.
// Only http, https and mailto URLs are handed on; anything else answers false.
bool OpenUrl(const char* url);
} // namespace Web

namespace Email
{
// Opens "mailto:" + address + "?subject=" + subject + "&body=" + body, subject and body encoded
// as query values (a blank becomes "%20"); the address is taken as it stands. Answers what
// OpenUrl answered.
bool ComposeEmail(const char* address, const char* subject, const char* body);
} // namespace Email

// The start of crash reporting at launch, once per process: with no crash-report client on Linux,
// the host's own crash handler writes each crash into "crashes/" under the caches folder, naming
// the build's version and the developer's e-mail and user name from the bundle's "tweaks.xml".
class CrashReportStartup
{
public:
    static void StartCrashReporting();
    // The "value" of the top-level elements named "email" and "username" (any case); false when the
    // file is missing or not XML.
    static bool ReadTweaks(const char* path, std::string& email, std::string& userName);
};
} // namespace Plinth
