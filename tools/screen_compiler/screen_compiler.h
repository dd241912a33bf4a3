#pragma once

#include <string>

namespace Plinth
{
class ComponentInstantiationDefinition;
}

namespace ScreenCompiler
{
// Compiles a screen's XML source against the running user-interface manager's project (its SKUs and
// component definitions). What the engine's reader would skip silently fails here with the line:
// a property the type does not declare, a SKU the project does not define, a type without a
// definition file, an element the reader does not know or the reader's own failure. The output is a
// file of the current version in the given byte order (big-endian unless asked).
bool Compile(const std::string& source, std::string& bytes, std::string& message, bool littleEndian = false);

// The definition tree as a file's bytes.
std::string Write(const Plinth::ComponentInstantiationDefinition& root, bool littleEndian = false);
} // namespace ScreenCompiler
