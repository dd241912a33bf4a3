#include "game/core/game_interfaces.h"

namespace
{
GameScreens s_noScreens;
GameScreens* s_screens = &s_noScreens;
GameProgress s_noProgress;
GameProgress* s_progress = &s_noProgress;
GameNetwork s_noNetwork;
GameNetwork* s_network = &s_noNetwork;
} // namespace

GameScreens& GetGameScreens()
{
    return *s_screens;
}

void SetGameScreens(GameScreens* screens)
{
    s_screens = screens != nullptr ? screens : &s_noScreens;
}

bool AreGameScreensInstalled()
{
    return s_screens != &s_noScreens;
}

void SetGameProgress(GameProgress* progress)
{
    s_progress = progress != nullptr ? progress : &s_noProgress;
}

GameProgress& GetGameProgress()
{
    return *s_progress;
}

bool IsGameProgressInstalled()
{
    return s_progress != &s_noProgress;
}

GameNetwork& GetGameNetwork()
{
    return *s_network;
}

void SetGameNetwork(GameNetwork* network)
{
    s_network = network != nullptr ? network : &s_noNetwork;
}

bool IsGameNetworkInstalled()
{
    return s_network != &s_noNetwork;
}
