// The program: the game object, run by the application shell.

#include "engine/shell/run_game.h"
#include "game/grave_runner_game.h"

#include <cstring>

int main(int argc, char** argv)
{
    // The developer options are the program's own; the shell is given the rest.
    int kept = 0;
    for (int i = 0; i < argc; ++i)
    {
        const bool on = i > 0 && std::strcmp(argv[i], "--demo-scene") == 0;
        const bool off = i > 0 && std::strcmp(argv[i], "--no-demo-scene") == 0;
        if (on || off)
        {
            SetDemonstration(on ? Demonstration::EngineScene : Demonstration::None);
            continue;
        }
        argv[kept++] = argv[i];
    }
    argv[kept] = nullptr;
    return Plinth::RunGame(ReturnsAnInstanceOfThisPlinthGame(), kept, argv);
}
