#include "engine/ui/core/ui_scene.h"

namespace Plinth
{
namespace Lattice
{
namespace
{
// Main-thread state: the tree is changed only on the main thread, or on a worker building a detached
// screen that never reaches the root while it is built.
Component* s_sceneRoot = nullptr;
int s_restrictedModification = 0;
} // namespace

Component* GetSceneRoot()
{
    return s_sceneRoot;
}

void SetSceneRoot(Component* root)
{
    s_sceneRoot = root;
}

bool IsRestrictedModification()
{
    return s_restrictedModification == 1;
}

void SetRestrictedModification(bool restricted)
{
    s_restrictedModification = restricted ? 1 : 0;
}
} // namespace Lattice
} // namespace Plinth
