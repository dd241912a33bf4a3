#pragma once

// Fills the game's economy interface with what this library answers: the hero statistics, the hurt
// sound and the hero's looks (the player cosmetics). The other entries stay as they are, so the
// game's registration calls it after the stand-in's Install. Main thread, at start-up or in tests.
void EconomyInstall();
