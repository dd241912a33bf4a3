#pragma once

// Hands the actors to the game's foundations: fills GameActorsInterface with the manager, the
// factory and the classes that exist, keeping what other libraries already put in the table.
// Main thread, at start-up (the game's registration) or in tests.
void ActorsInstall();
