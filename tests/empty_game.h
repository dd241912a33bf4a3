#pragma once

#include "engine/shell/plinth_game.h"

// A game that does no work of its own, so a frame costs only what the engine's frame step costs.
class EmptyGame : public Plinth::PlinthGame
{
public:
    void SystemInit(int, const char**) override {}
    void GameInit(int, const char**) override {}
};

// Registers one empty game for the program, as the program's main registers its game.
inline void RegisterEmptyGame()
{
    if (Plinth::PlinthGame::GetInstancePtr() == nullptr)
        Plinth::PlinthGame::SetInstance(new EmptyGame());
}
