#pragma once

class GameContext;

// The actors as a whole, for the game's start-up and shutdown and the level's drawing.

// Every actor class's static content, which the game loads at start-up once the tuning is read.
void LoadActorContent();
// After the game state's exit: what is still alive is cleared, the classes' content released, the
// heaps destroyed and the manager taken down.
void ShutdownActors();
// What the level draws after its own batch: projectiles, homing missiles, beams, then the hero's
// shells.
void DrawShotsAndTrails(GameContext& game);
