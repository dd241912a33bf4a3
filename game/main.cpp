// The program: the game object, run by the application shell.

#include "engine/shell/run_game.h"
#include "game/game.h"

int main(int argc, char** argv)
{
    return Plinth::RunGame(new Game(), argc, argv);
}
