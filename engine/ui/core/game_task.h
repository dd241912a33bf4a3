#pragma once

namespace Plinth
{
class ComponentScreen;
class UserInterfaceManager;

namespace GameCore
{
// A piece of game logic that screens bind to by name. The screens tell it when they attach and
// detach, the user-interface manager gives it one call a frame for each top-level screen bound to
// it, and it names the manager whose draw queue takes the screens it owns.
class IGameTask
{
public:
    virtual ~IGameTask() = default;

    virtual void OnScreenAttached(ComponentScreen* screen) = 0;
    virtual void OnScreenDetached(ComponentScreen* screen) = 0;
    // Once per manager update, after the scene update, for the top-level screen bound to the task.
    virtual void UpdateForScreen(ComponentScreen* screen, float dt) = 0;
    // The manager whose draw queue receives the task's screens; null leaves them with the manager
    // they live in.
    virtual UserInterfaceManager* GetUserInterfaceManager() { return nullptr; }
};
} // namespace GameCore
} // namespace Plinth
