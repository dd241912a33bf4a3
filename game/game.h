#pragma once

#include "engine/shell/plinth_game.h"

// The game object. For now it only brings the engine up: it mounts the game's file systems, reads
// input and draws the engine's demo scene every frame; the game's own systems come later.
class Game : public Plinth::PlinthGame
{
public:
    Game();
    ~Game() override;

    void CreateFileSystems(const char* bundlePath, const char* documentsPath, const char* cachePath,
                           const char* fourthPath) override;
    using Plinth::PlinthGame::CreateFileSystems;

    void SystemInit(int argc, const char** argv) override;
    void GameInit(int argc, const char** argv) override;
    void Update(float dt) override;
    void Draw(float dt) override;
    void End() override;
    const char* SelfVersion() override;
};
