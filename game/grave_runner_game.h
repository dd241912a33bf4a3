#pragma once

#include "game/flow/game.h"

// The program's game object: the game, plus what only the program brings. It fills the narrow
// interfaces of the game's foundations before start-up, plays the menu song until the main menu
// does, reads the game's texts, and plays classic runs one after another (ClassicRuns) until the
// main menu exists. Developer options show a demonstration over the game's frame instead: the
// interface's menu "DemoMenu" ("--ui-demo"), the engine's demo scene with a blip per touch
// ("--demo-scene"), or nothing ("--no-demo-scene").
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
    // The screens' own component types, made by name in the program's screen files.
    void RegisterLatticeComponentBuilders() override;
};

// What the program shows in place of the (still empty) screens. Set before the shell starts the game.
enum class Demonstration
{
    // Splash, title, main menu, runs started from its play screen and back to the menu.
    Road,
    ClassicRuns,
    UserInterface,
    EngineScene,
    None,
};
void SetDemonstration(Demonstration demonstration);
