#pragma once

#include "game/core/game.h"

// The program's game object: the game, plus what only the program brings. It fills the narrow
// interfaces of the game's foundations before start-up, plays the menu song until the main menu
// does, reads the game's texts, and draws the engine's demo scene over the game's frame, with a
// blip per touch, unless the developer option "--no-demo-scene" leaves the bare game frame.
class GraveRunnerGame : public Game
{
public:
    GraveRunnerGame() = default;
    ~GraveRunnerGame() override;

    void SystemInit(int argc, const char** argv) override;
    void GameInit(int argc, const char** argv) override;
    void Update(float dt) override;
    void Draw(float dt) override;
    void End() override;
};

// The demo scene in place of the (still empty) screens, on unless a developer option turns it off.
// Set before the shell starts the game.
void SetShowDemoScene(bool show);
