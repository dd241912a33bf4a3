#pragma once

struct GameActorsInterface;

// Fills the hero's entries of the actor interface (its weapon, hearts, fuel, run facts, the level's
// requests of it and its drawing), each answering for the game's current player and, without
// one, as the foundations answer with no hero. Called by the actors' install.
void PlayerInstall(GameActorsInterface& table);
