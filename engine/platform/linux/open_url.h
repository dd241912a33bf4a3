#pragma once

// Hands a URL to the desktop's opener (xdg-open), started directly with the URL as its only
// argument, never through a shell, so nothing in the URL is read as a command.

#include <string>

namespace Plinth
{
namespace Linux
{

// True for the schemes the opener is trusted with: "http", "https" and "mailto" (any case),
// followed by at least one character, with no blank or control character anywhere. Everything
// else ("file:", "javascript:", a bare path, an option-like "-x") is refused before any program
// runs.
bool IsOpenableUrl(const char* url);

// Starts the opener on the URL without waiting for it: the opener hands the URL on and may take
// a while, and the frame must not stall for it. True when the opener was started; false with a
// log line for a refused URL or a program that could not be started. Finished openers are reaped
// on later calls and by ReapUrlOpeners.
bool OpenUrl(const char* url);

// The program run by OpenUrl: "xdg-open" (searched on PATH) unless set; tests point it at a
// stand-in. An empty path restores the default.
void SetUrlOpenerProgram(const std::string& program);
// Collects openers that have exited; answers how many are still running.
int ReapUrlOpeners();

} // namespace Linux
} // namespace Plinth
