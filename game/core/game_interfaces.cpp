/*
 * Keeps one pointer for each of four interfaces, aimed at a plain base-class object until
 * something is installed, so the getters can dereference without a null check. A setter only swaps
 * the pointer: it neither copies nor deletes, and null aims it back at the default object. The
 * base-class methods defined here are what a caller reaches when no override is in place; they log
 * the call and, where a result is due, return zero, false or null.
 */
#include "game/core/game_interfaces.h"

#include "engine/platform/platform_log.h"

namespace
{
GameScreens s_noScreens;
// An address of a static object is a constant initialiser, so this pointer is already valid when
// another file's static constructors run.
GameScreens* s_screens = &s_noScreens;
GameProgress s_noProgress;
GameProgress* s_progress = &s_noProgress;
GameActors s_noActors;
GameActors* s_actors = &s_noActors;
GameNetwork s_noNetwork;
GameNetwork* s_network = &s_noNetwork;

void Unfilled(const char* entry)
{
    // The temporary string lives until the full expression ends, so the pointer from c_str() holds
    // for the whole call.
    Plinth::PlatformLog((std::string("Game screens: ") + entry + " is not there yet").c_str());
}
} // namespace

void GameScreens::RefreshEventPages()
{
    Unfilled("RefreshEventPages");
}

void GameScreens::ScrollToLatestEvent()
{
    Unfilled("ScrollToLatestEvent");
}

void GameScreens::UpdateRufusScreen()
{
    Unfilled("UpdateRufusScreen");
}

void GameScreens::SuppressMainMenuBack()
{
    Unfilled("SuppressMainMenuBack");
}

void GameScreens::BuyCharacter(int)
{
    Unfilled("BuyCharacter");
}

void GameScreens::UpdateWeaponList()
{
    Unfilled("UpdateWeaponList");
}

void GameScreens::OnShowMainMenu()
{
    Unfilled("OnShowMainMenu");
}

void GameScreens::SetTutorialToken(const char*, const std::string&)
{
    // Every ladder rebuild sets the tokens again: once in the log is enough.
    static bool s_logged = false;
    // The flag belongs to the function, not the object: one log line per process, even if several
    // objects reach this method.
    if (!s_logged)
        Unfilled("SetTutorialToken");
    s_logged = true;
}

int GameScreens::GetWeaponPrice(const char*)
{
    static bool s_logged = false;
    if (!s_logged)
        Unfilled("GetWeaponPrice");
    s_logged = true;
    return 0;
}

bool GameActors::SaveLevelState(Plinth::File*)
{
    Plinth::PlatformLog("Game actors: SaveLevelState is not there yet");
    return false;
}

bool GameActors::SaveActorState(Plinth::File*)
{
    Plinth::PlatformLog("Game actors: SaveActorState is not there yet");
    return false;
}

AchievementBanner* GameScreens::CreateAchievementBanner(const std::string&, int,
                                                       const Plinth::SmartPtr<Plinth::Texture2D>&)
{
    static bool s_logged = false;
    if (!s_logged)
        Unfilled("CreateAchievementBanner");
    s_logged = true;
    return nullptr;
}

GameActors& GetGameActors()
{
    return *s_actors;
}

void SetGameActors(GameActors* actors)
{
    s_actors = actors != nullptr ? actors : &s_noActors;
}

bool AreGameActorsInstalled()
{
    // Compares addresses, not types: a plain GameActors object handed to the setter also counts as
    // installed.
    return s_actors != &s_noActors;
}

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
