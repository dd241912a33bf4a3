/*
 * Reads event scripts by descending from an array of events to each event, its commands and their
 * strings, taking the fields strictly in file order. Header and footer words are stored but not
 * compared, so a wrong one does not stop the read.
 */
#include "engine/ui/definitions/serialized_packet_event.h"

#include "engine/ui/definitions/serialized_screen_file.h"

namespace Plinth
{
namespace Lattice
{
namespace Serialization
{
void Read(SerializedScreenFileReader& reader, SerializedPacketEventCommand& command)
{
    command.m_header = ReadWord(reader);
    Read(reader, command.m_command);
    Read(reader, command.m_parameters);
    // Must be consumed even if its content is of no interest: there is no length to skip by, and
    // the footer follows directly.
    Read(reader, command.m_secondList);
    command.m_footer = ReadWord(reader);
}

void Read(SerializedScreenFileReader& reader, SerializedPacketArray<SerializedPacketEventCommand>& commands)
{
    commands.ReadHeader(reader.GetStream());
    commands.ReadElements(reader.GetStream(),
                          [&reader](SerializedPacketEventCommand& command) { Read(reader, command); });
}

void Read(SerializedScreenFileReader& reader, SerializedPacketEvent& event)
{
    event.m_header = ReadWord(reader);
    Read(reader, event.m_name);
    Read(reader, event.m_commands);
    event.m_footer = ReadWord(reader);
}

void Read(SerializedScreenFileReader& reader, SerializedPacketArray<SerializedPacketEvent>& events)
{
    events.ReadHeader(reader.GetStream());
    events.ReadElements(reader.GetStream(), [&reader](SerializedPacketEvent& event) { Read(reader, event); });
}
} // namespace Serialization
} // namespace Lattice
} // namespace Plinth
