#pragma once

namespace Plinth
{
// Hands the string tables, which sit below this library, the Arabic shaper they run over the texts of
// right-to-left languages. Call once at start-up before the first string table is loaded.
void InstallTextHooks();
} // namespace Plinth
