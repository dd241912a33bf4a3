#pragma once

#include "engine/platform/plinth_game.h"

// A game that does no work of its own, so a frame costs only what the engine's frame step costs.
class EmptyGame : public Plinth::PlinthGame
{
public:
    void SystemInit(int, const char**) override {}
    void GameInit(int, const char**) override {}
};

// Included by exactly one source file of a program.
Plinth::PlinthGame* ReturnsAnInstanceOfThisPlinthGame()
{
    static EmptyGame* s_game = new EmptyGame();
    return s_game;
}
