#pragma once

// A client over the scripted in-memory platform, as the client's tests, fuzz targets and benchmarks
// make one.

#include "online/client/client.h"
#include "online/client/platform/testing/scripted_platform.h"

namespace Aerie
{
namespace Testing
{
inline StrongPtr<Client> MakeScriptedClient(ScriptedPlatform* platform, const char* gameFamily)
{
    ClientSettings settings;
    settings.m_gameFamily = gameFamily;
    return StrongPtr<Client>::Adopt(CreateClient(settings, platform));
}
} // namespace Testing
} // namespace Aerie
