#pragma once

#include <string>

namespace ScreenDump
{
// The canonical text of a screen file as the engine's reader reads it: header, byte order, version,
// the eight name lists, then every component packet with its property maps, animations, events,
// states and bindings, and the end word. Reading stops at the first packet that fails, as the
// engine's loader does. False when the file is damaged (refused header, missing component list,
// a failed packet, a component count the data cannot hold): `text` then holds what was read before
// the damage and `message` says what it was.
bool Dump(const std::string& bytes, std::string& text, std::string& message);
} // namespace ScreenDump
