#pragma once

#include <string>

namespace Plinth
{
class ComponentInstantiationDefinition;
}

namespace ScreenDump
{
// The canonical text of a screen file as the engine's reader reads it: header, byte order, version,
// the eight name lists, then every component packet with its property maps, animations, events,
// states and bindings, and the end word. Reading stops at the first packet that fails, as the
// engine's loader does. False when the file is damaged (refused header, missing component list,
// a failed packet, a component count the data cannot hold): `text` then holds what was read before
// the damage and `message` says what it was.
bool Dump(const std::string& bytes, std::string& text, std::string& message);

// The canonical text of a definition tree: each definition's type, id, style, version, flags and
// workspace, its properties with their values per SKU, states, animations per SKU with their
// tracks and keyframe events, events and bindings, then its children. Two trees that load the
// same screen give the same text, whichever form they were read from.
std::string DumpDefinitionTree(const Plinth::ComponentInstantiationDefinition& root);

// The definition tree the engine builds from the file, dumped; false when the file is damaged.
bool DumpTree(const std::string& bytes, std::string& text, std::string& message);
} // namespace ScreenDump
