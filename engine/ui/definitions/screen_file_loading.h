#pragma once

namespace Plinth
{
class ComponentInstantiationDefinition;
struct UILoadingHooks;

// The manager's screen loading reads screen files through the loading interface; the readers live
// here, over the serialized screen-file reader.
namespace ScreenFileLoading
{
// The screen file at the mount-relative path, read as a new screen definition; null when it does not
// open or does not read.
ComponentInstantiationDefinition* ReadScreenFile(const char* path);
// Fills the screen-file entries of the table the loading library installs.
void Install(UILoadingHooks& hooks);
} // namespace ScreenFileLoading
} // namespace Plinth
