/*
 * Holds a single unowned pointer to the installed host; the free functions below test it on each
 * call, so they also answer before installation and after removal. A host must be uninstalled
 * before it is destroyed.
 */
#include "game/run/level_host.h"

namespace
{
LevelHost* s_host = nullptr;
} // namespace

void SetLevelHost(LevelHost* host)
{
    s_host = host;
}

LevelHost* GetLevelHost()
{
    return s_host;
}

int LevelEnvironment()
{
    return s_host != nullptr ? s_host->GetEnvironment() : 0;
}

bool LevelIsTutorial()
{
    return s_host != nullptr && s_host->IsTutorial();
}

float LevelVelocity()
{
    return s_host != nullptr ? s_host->Velocity() : 0.0f;
}

_Vector2<float> LevelAllOffsets()
{
    return s_host != nullptr ? s_host->GetAllOffsets() : _Vector2<float>(0.0f, 0.0f);
}

_Vector2<float> LevelDrawOffsets()
{
    return s_host != nullptr ? s_host->GetDrawOffsets() : _Vector2<float>(0.0f, 0.0f);
}
