#pragma once

#include "engine/core/ascii_string.h"
#include "engine/ui/definitions/ui_style_library.h"

namespace Plinth
{
// The running interface's styles: the one style library, and the restyling of the components
// that use a style when it changes. Each operation holds the manager's style lock.
namespace ComponentStyles
{
UIStyleLibrary& GetLibrary();
// A null or blank path unloads the current set. A path that would leave its mount is refused
// like a missing file. Loading another set unloads the current one first; the users of the
// styles of both sets are restyled.
void LoadComponentStyleSet(const char* path);
void ReloadComponentStyle(const AsciiString& name);
// Every component below the root whose style chain (its loaded data, that data's style, the
// style's style...) names the style, by style name or id, is restyled.
void NotifyAllComponentsOfStyleReload(const AsciiString& name);
} // namespace ComponentStyles
} // namespace Plinth
