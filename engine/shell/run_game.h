#pragma once

namespace Plinth
{
class PlinthGame;

// The program's whole start: registers the game, makes the application delegate and the view
// controller and runs them in the platform host until the game quits. The game is the shell's from
// here on; it is deleted when the application terminates. Returns the process's exit status.
int RunGame(PlinthGame* game, int argc, char** argv);
} // namespace Plinth
