#pragma once

namespace Plinth
{
class PlinthGame;

// The program's whole start: registers the game, makes the application delegate and the view
// controller and runs them in the platform host until the game quits. The game is the shell's from
// here on; it is deleted when the application terminates. Returns the process's exit status.
// programUsage, when given, lists the program's own options after the host's in the usage text.
int RunGame(PlinthGame* game, int argc, char** argv, const char* programUsage = nullptr);
} // namespace Plinth
