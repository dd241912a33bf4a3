#pragma once

// Hands the actors to the game's foundations: fills GameActorsInterface with the manager, the
// factory and the classes that exist, keeping what other libraries already put in the table.
// Main thread, at start-up (the game's registration) or in tests.
void ActorsInstall();

// Every actor class's static content, which the game loads at start-up once the tuning is read.
void LoadActorContent();
// After the game state's exit: what is still alive is cleared, the classes' content released, the
// heaps destroyed and the manager taken down.
void ShutdownActors();
