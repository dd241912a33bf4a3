// The callbacks that hand one call to the manager's sounds, heat maps and debugger screen.
#include "engine/ui/widgets/ui_builtin_callbacks.h"

#include "engine/ui/core/property_types.h"
#include "engine/ui/core/user_interface_manager.h"

namespace Plinth
{
unsigned int UICallback_PlaySound::Call(Component*, const Params& params)
{
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (manager != nullptr && !params.empty())
        manager->PlaySound(params[0].GetValue());
    return 0;
}

unsigned int UICallback_StopSound::Call(Component*, const Params& params)
{
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    if (manager == nullptr || params.empty())
        return 0;
    const bool killAll = params.size() == 2 && Deserialize<bool>(params[1].GetValue()._GetPtr());
    manager->StopSound(params[0].GetValue(), killAll);
    return 0;
}

unsigned int UICallback_SetCurrentTouchHeatMap::Call(Component*, const AsciiString& name)
{
    if (UserInterfaceManager* manager = UserInterfaceManager::GetCurrent())
        manager->SetCurrentHeatMap(name);
    return 0;
}

// The manager writes only to the documents mount, under a plain file name.
unsigned int UICallback_SaveHeatMaps::Call(Component*)
{
    if (UserInterfaceManager* manager = UserInterfaceManager::GetCurrent())
        manager->SaveAllHeatMaps();
    return 0;
}

unsigned int UICallback_ActivateConsole::Call(Component*)
{
    if (UserInterfaceManager* manager = UserInterfaceManager::GetCurrent())
        manager->DisplayUIDebuggerScreen();
    return 0;
}
} // namespace Plinth
