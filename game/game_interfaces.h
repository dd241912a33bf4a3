#pragma once

// Fills the narrow interfaces through which the game's foundations (game/core) ask the actors, the
// screens and the economy, and logs each entry left empty by name. Called once at start-up, before
// anything below asks; calling it again changes nothing.
void RegisterGameInterfaces();
