#pragma once

namespace Plinth
{
// What components take from instantiation definitions and styles: the loading hooks the manager
// and the components of ui/core call (ui_loading_hooks.h).
namespace UILoading
{
// Fills the loading hooks and makes the style library the one definitions resolve their styles
// through. Start-up calls it once; calling it again changes nothing.
void Install();
bool IsInstalled();
} // namespace UILoading
} // namespace Plinth
