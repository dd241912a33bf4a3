#pragma once

namespace Plinth
{
// Points the shell's display hooks at the display manager, so the frame step opens and closes
// frames on it. Called by the program and by tests before the host runs.
void InstallDisplayManagerHooks();
} // namespace Plinth
