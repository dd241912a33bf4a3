#pragma once

#include <string>

namespace Plinth
{
class ComponentInstantiationDefinition;
class IFileSystem;
} // namespace Plinth

namespace ScreenCompiler
{
// Compiles a screen's XML source against the running user-interface manager's project (its SKUs and
// component definitions). What the engine's reader would skip silently fails here with the line:
// a property the type does not declare, a SKU the project does not define, a type without a
// definition file, an element the reader does not know or the reader's own failure. The output is a
// file of the current version in the given byte order (big-endian unless asked).
bool Compile(const std::string& source, std::string& bytes, std::string& message, bool littleEndian = false);

// Mounts the UI project found in `folder` so that "SkuLayout.xml" and the component definitions under
// the project's root path resolve as the game resolves them. The folder is either the content source's
// UI folder (the one holding SkuLayout.xml beside "components/", "widget_components/" and
// "game_components/", which the content build merges into "<root path>/components/") or a staged
// content folder (SkuLayout.xml at its top, the definitions under "<root path>/components/"). Returns
// the mounted file system for the caller to remove, or null with a message when the folder holds no
// SkuLayout.xml.
Plinth::IFileSystem* MountProject(const std::string& folder, std::string& message);

// The definition tree as a file's bytes.
std::string Write(const Plinth::ComponentInstantiationDefinition& root, bool littleEndian = false);
} // namespace ScreenCompiler
