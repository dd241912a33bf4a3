/*
 * Reads one component from a screen file: header, body and footer, each only if the part before it
 * succeeded. The body holds a property container, then animations, events, states and data source
 * bindings; a state carries a property container of its own. A false result reports a wrong
 * marker, not missing bytes, which show in the stream's overrun flag. Where that result is
 * dropped, for a single property map or a state, reading goes on just after the bad marker, so the
 * order of reads must match the file exactly.
 */
#include "engine/ui/definitions/serialized_packet_component.h"

namespace Plinth
{
namespace Lattice
{
namespace Serialization
{
namespace
{
template <typename T>
void ReadEntryValue(DataStreamReader& stream, T& value)
{
    ReadValue(stream, value);
}
// String property values are inline text, read with the plain reader.
void ReadEntryValue(DataStreamReader& stream, SerializedPacketString& value)
{
    ReadInternal(stream, value);
}

// The marker is stored unchecked, and both lists are read even when empty. A float entry with two
// SKU values and no value list takes nine words: marker, reserved word, value, count 2, two pairs
// of index and value, count 0.
template <typename T>
void ReadEntry(DataStreamReader& stream, SerializedPacketPropertyMapEntry<T>& entry)
{
    stream.ReadValue(entry.m_marker);
    stream.ReadValue(entry.m_reserved);
    ReadEntryValue(stream, entry.m_value);
    entry.m_skuValues.ReadHeader(stream);
    entry.m_skuValues.ReadElements(stream, [&stream](SerializedPacketSkuValue<T>& skuValue) {
        stream.ReadValue(skuValue.m_skuIndex);
        ReadEntryValue(stream, skuValue.m_value);
    });
    entry.m_valueList.ReadHeader(stream);
    entry.m_valueList.ReadElements(stream, [&stream](T& value) { ReadEntryValue(stream, value); });
}

template <typename T>
void ReadMap(SerializedScreenFileReader& reader, SerializedPacketPropertyMap<T>& map)
{
    // Neither result stops the container: a bad map header or body leaves the stream where its
    // marker ended, and the next map is read from there.
    map.m_header.Read(reader);
    map.m_body.Read(reader);
    // Read whatever the two results were, so a map takes at least three words: a wrong header
    // marker, a wrong or empty body marker, and this one.
    map.m_trailer = ReadWord(reader);
}
} // namespace

bool SerializedPacketPropertyMapHeader::Read(SerializedScreenFileReader& reader)
{
    m_marker = ReadWord(reader);
    if (m_marker != c_propertyMapHeaderMarker)
        return false;
    // Tested for equality, unlike the style check in the component body: a file of a higher
    // version has no extra word, and reading one would swallow m_reserved.
    if (reader.GetFileVersion() == c_screenFileVersionExtraWords)
        m_extraWord = ReadWord(reader);
    m_reserved = ReadWord(reader);
    return true;
}

template <typename T>
bool SerializedPacketPropertyMapBody<T>::Read(SerializedScreenFileReader& reader)
{
    m_marker = ReadWord(reader);
    if (m_marker == c_propertyMapBodyEmpty)
        return true;
    if (m_marker != c_propertyMapBodyEntries)
        return false;
    DataStreamReader& stream = reader.GetStream();
    m_entries.ReadHeader(stream);
    m_entries.ReadElements(stream, [&reader, &stream](SerializedPacketPropertyMapEntryPair<T>& pair) {
        // Qualified because the member Read hides the free overloads of that name.
        Serialization::Read(reader, pair.m_name);
        ReadEntry(stream, pair.m_entry);
    });
    return true;
}

template struct SerializedPacketPropertyMapBody<Boolean>;
template struct SerializedPacketPropertyMapBody<SerializedPacketString>;
template struct SerializedPacketPropertyMapBody<_Vector2<float>>;
template struct SerializedPacketPropertyMapBody<_Vector3<float>>;
template struct SerializedPacketPropertyMapBody<_Vector4<float>>;
template struct SerializedPacketPropertyMapBody<float>;
template struct SerializedPacketPropertyMapBody<int>;
template struct SerializedPacketPropertyMapBody<unsigned int>;

bool SerializedPacketPropertyMapContainer::Read(SerializedScreenFileReader& reader)
{
    m_marker = ReadWord(reader);
    if (m_marker == c_propertyContainerEmpty)
        return true;
    if (m_marker != c_propertyContainerFull && m_marker != c_propertyContainerNoUint)
        return false;
    ReadMap(reader, m_bools);
    ReadMap(reader, m_strings);
    ReadMap(reader, m_vector3s);
    ReadMap(reader, m_vector2s);
    ReadMap(reader, m_floats);
    ReadMap(reader, m_rotations);
    ReadMap(reader, m_ints);
    // Without the unsigned map the colours follow the integers directly, so reading it regardless
    // would take the colour map's words for its own.
    if (m_marker == c_propertyContainerFull)
        ReadMap(reader, m_uints);
    ReadMap(reader, m_colours);
    ReadMap(reader, m_vector4s);
    return true;
}

bool SerializedPacketComponentState::Read(SerializedScreenFileReader& reader)
{
    m_marker = ReadWord(reader);
    if (m_marker != c_componentStateMarker)
        return false;
    Serialization::Read(reader, m_name);
    // Stored as signed: the word 0xFFFFFFF6 becomes -10.
    m_locationX = static_cast<int>(ReadWord(reader));
    m_locationY = static_cast<int>(ReadWord(reader));
    return m_properties.Read(reader);
}

bool SerializedPacketComponentHeader::Read(SerializedScreenFileReader& reader)
{
    m_marker = ReadWord(reader);
    if (m_marker != c_componentHeaderMarker)
        return false;
    if (reader.GetFileVersion() == c_screenFileVersionExtraWords)
        m_extraWord = ReadWord(reader);
    Plinth::Read(reader.GetStream(), m_isTemplateChild);
    m_reserved = ReadWord(reader);
    return true;
}

bool SerializedPacketComponentBody::Read(SerializedScreenFileReader& reader)
{
    m_marker = ReadWord(reader);
    if (m_marker != c_componentBodyMarker)
        return false;
    Serialization::Read(reader, m_id);
    m_parentIndex = static_cast<int>(ReadWord(reader));
    m_templateIndex = ReadWord(reader);
    m_reserved = ReadWord(reader);
    Serialization::Read(reader, m_secondString);
    // Older files have no style string; there the property marker comes next and m_style is left
    // alone.
    if (reader.GetFileVersion() >= c_screenFileVersionStyle)
        Serialization::Read(reader, m_style);
    m_propertyMarker = ReadWord(reader);
    if (m_propertyMarker != c_componentPropertyMarker)
        return false;
    // An unknown container marker ends the body, because it does not tell where the animations
    // would begin.
    if (!m_properties.Read(reader))
        return false;
    // No result is taken from these four reads, so the body still returns true when a state inside
    // has a wrong marker; a stream that has slipped out of step may then show as a wrong footer
    // marker.
    Serialization::Read(reader, m_animations);
    Serialization::Read(reader, m_events);
    Serialization::Read(reader, m_states);
    Serialization::Read(reader, m_dataSourceBindings);
    return true;
}

bool SerializedPacketComponentFooter::Read(DataStreamReader& stream)
{
    stream.ReadValue(m_marker);
    return m_marker == c_componentFooterMarker;
}

// Short-circuiting stops at the first failing part, so no later part is read from a wrong
// position. Fields filled before the failure keep their values.
bool SerializedPacketComponent::Read(SerializedScreenFileReader& reader)
{
    return m_header.Read(reader) && m_body.Read(reader) && m_footer.Read(reader.GetStream());
}

// Both outer words are stored unchecked, and the two strings use the plain reader, as string
// property values do.
void Read(DataStreamReader& stream, SerializedPacketDataSourceBinding& binding)
{
    stream.ReadValue(binding.m_header);
    ReadInternal(stream, binding.m_propertyName);
    ReadInternal(stream, binding.m_path);
    stream.ReadValue(binding.m_footer);
}

// A state that fails still fills a slot and counts in GetCount, so m_marker is what tells it
// apart; only an overrun removes an element.
void Read(SerializedScreenFileReader& reader, SerializedPacketArray<SerializedPacketComponentState>& states)
{
    states.ReadHeader(reader.GetStream());
    // A state with a wrong marker has consumed only its marker; the array goes on from there.
    states.ReadElements(reader.GetStream(), [&reader](SerializedPacketComponentState& state) { state.Read(reader); });
}

void Read(SerializedScreenFileReader& reader, SerializedPacketArray<SerializedPacketDataSourceBinding>& bindings)
{
    DataStreamReader& stream = reader.GetStream();
    bindings.ReadHeader(stream);
    bindings.ReadElements(stream, [&stream](SerializedPacketDataSourceBinding& binding) { Read(stream, binding); });
}
} // namespace Serialization
} // namespace Lattice
} // namespace Plinth
