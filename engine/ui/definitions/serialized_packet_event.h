#pragma once

#include "engine/ui/definitions/serialized_packet_array.h"
#include "engine/ui/definitions/serialized_packet_string.h"

namespace Plinth
{
namespace Lattice
{
namespace Serialization
{
class SerializedScreenFileReader;

// What writers put around events and their commands; the reader does not check them.
constexpr unsigned int c_eventHeader = 0x45565448u;         // "EVTH"
constexpr unsigned int c_eventFooter = 0x45565446u;         // "EVTF"
constexpr unsigned int c_eventCommandHeader = 0x55494543u;  // "UIEC"
constexpr unsigned int c_eventCommandFooter = 0x55494546u;  // "UIEF"

// One line of an event script: the command's name and its parameters.
struct SerializedPacketEventCommand
{
    unsigned int m_header = c_eventCommandHeader;
    SerializedPacketString m_command;
    SerializedPacketArray<SerializedPacketString> m_parameters;
    SerializedPacketArray<SerializedPacketString> m_secondList;
    unsigned int m_footer = c_eventCommandFooter;
};

// A named event script of a component, or the commands of an animation's keyframe event.
struct SerializedPacketEvent
{
    unsigned int m_header = c_eventHeader;
    SerializedPacketString m_name;
    SerializedPacketArray<SerializedPacketEventCommand> m_commands;
    unsigned int m_footer = c_eventFooter;
};

template <>
struct SerializedMinimumBytes<SerializedPacketEventCommand>
{
    static constexpr unsigned int value = 20;
};
template <>
struct SerializedMinimumBytes<SerializedPacketEvent>
{
    static constexpr unsigned int value = 16;
};

void Read(SerializedScreenFileReader& reader, SerializedPacketEventCommand& command);
void Read(SerializedScreenFileReader& reader, SerializedPacketArray<SerializedPacketEventCommand>& commands);
void Read(SerializedScreenFileReader& reader, SerializedPacketEvent& event);
void Read(SerializedScreenFileReader& reader, SerializedPacketArray<SerializedPacketEvent>& events);
} // namespace Serialization
} // namespace Lattice
} // namespace Plinth
