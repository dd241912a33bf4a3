#pragma once

#include <string>

// The program's screen trace ("--screen-trace FILE"): the file is made before the game starts, and
// once the engine is up the interface's announcements (screens shown and removed, triggers fired),
// the game's script callbacks and the game's state switches and fades are written to it as they
// happen. Without the option none of it is set up. Main thread only.
namespace RoadTrace
{
// Makes the file; false with the reason when it cannot be made.
bool Open(const std::string& path, std::string& error);
bool IsOpen();
// Listens to the interface and the script callbacks; before the game's start-up makes its
// interface. Nothing without an open trace.
void Install();
// Stops listening and closes the file.
void Close();
} // namespace RoadTrace
