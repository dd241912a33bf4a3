#pragma once

namespace Plinth
{
// Hands the libraries below the shell what they reach upwards through their narrow interfaces:
// string tables get the right-to-left shaper and the device language, the image readers get the
// vector-image reader, the host's dialogs get the engine's font. Every interface left empty is
// logged by name. Called by the shell's start-up, before the game's own initialisation; calling it
// again changes nothing.
void RegisterEngineInterfaces();
} // namespace Plinth
