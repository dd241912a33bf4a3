#pragma once

#include "engine/core/boolean.h"
#include "engine/core/vector.h"
#include "engine/ui/definitions/serialized_packet_animation.h"
#include "engine/ui/definitions/serialized_packet_array.h"
#include "engine/ui/definitions/serialized_packet_string.h"
#include "engine/ui/definitions/serialized_screen_file.h"

namespace Plinth
{
namespace Lattice
{
namespace Serialization
{
// Markers of the component packets. Those the reader checks are noted where they are read; the
// others are what a writer writes.
constexpr unsigned int c_componentHeaderMarker = 0x55494348u;  // "UICH"
constexpr unsigned int c_componentBodyMarker = 0xCB980001u;
constexpr unsigned int c_componentPropertyMarker = 0xCB980B91u;
constexpr unsigned int c_componentFooterMarker = 0xCF980001u;
constexpr unsigned int c_propertyContainerFull = 0x53504D46u;     // "SPMF": ten maps
constexpr unsigned int c_propertyContainerNoUint = 0x53504D43u;   // "SPMC": all but the uint map
constexpr unsigned int c_propertyContainerEmpty = 0x53504D45u;    // "SPME"
constexpr unsigned int c_propertyMapHeaderMarker = 0x0007AAA1u;
constexpr unsigned int c_propertyMapBodyEmpty = 0x0007BBBEu;
constexpr unsigned int c_propertyMapBodyEntries = 0x0007BBB1u;
constexpr unsigned int c_propertyMapTrailer = 0x0007FFF1u;
constexpr unsigned int c_propertyMapEntryMarker = 0x0007DEE1u;
constexpr unsigned int c_componentStateMarker = 0x53504353u;      // "SPCS"
constexpr unsigned int c_dataSourceBindingHeader = 0x44534248u;   // "DSBH"
// The only version whose component header and map headers carry an extra word.
constexpr unsigned int c_screenFileVersionExtraWords = 0x01010801u;

template <typename T>
struct SerializedPacketSkuValue
{
    unsigned int m_skuIndex = 0;
    T m_value{};
};

template <typename T>
struct SerializedPacketPropertyMapEntry
{
    unsigned int m_marker = c_propertyMapEntryMarker;
    unsigned int m_reserved = 0xFFFFFFFFu;
    T m_value{};
    SerializedPacketArray<SerializedPacketSkuValue<T>> m_skuValues;
    SerializedPacketArray<T> m_valueList;
};

template <typename T>
struct SerializedPacketPropertyMapEntryPair
{
    SerializedPacketString m_name;
    SerializedPacketPropertyMapEntry<T> m_entry;
};

struct SerializedPacketPropertyMapHeader
{
    unsigned int m_marker = c_propertyMapHeaderMarker;
    unsigned int m_extraWord = 0;
    unsigned int m_reserved = 0;

    bool Read(SerializedScreenFileReader& reader);
};

template <typename T>
struct SerializedPacketPropertyMapBody
{
    unsigned int m_marker = c_propertyMapBodyEmpty;
    SerializedPacketArray<SerializedPacketPropertyMapEntryPair<T>> m_entries;

    bool Read(SerializedScreenFileReader& reader);
};

template <typename T>
struct SerializedPacketPropertyMap
{
    SerializedPacketPropertyMapHeader m_header;
    SerializedPacketPropertyMapBody<T> m_body;
    unsigned int m_trailer = c_propertyMapTrailer;
};

// The ten typed maps in file order; a property's value type is the map that holds it.
struct SerializedPacketPropertyMapContainer
{
    unsigned int m_marker = c_propertyContainerEmpty;
    SerializedPacketPropertyMap<Boolean> m_bools;
    SerializedPacketPropertyMap<SerializedPacketString> m_strings;
    SerializedPacketPropertyMap<_Vector3<float>> m_vector3s;
    SerializedPacketPropertyMap<_Vector2<float>> m_vector2s;
    SerializedPacketPropertyMap<float> m_floats;
    SerializedPacketPropertyMap<_Vector3<float>> m_rotations;
    SerializedPacketPropertyMap<int> m_ints;
    SerializedPacketPropertyMap<unsigned int> m_uints;
    SerializedPacketPropertyMap<_Vector4<float>> m_colours;
    SerializedPacketPropertyMap<_Vector4<float>> m_vector4s;

    // Fails only on an unknown container marker.
    bool Read(SerializedScreenFileReader& reader);
};

struct SerializedPacketComponentState
{
    unsigned int m_marker = c_componentStateMarker;
    SerializedPacketString m_name;
    int m_locationX = 0;
    int m_locationY = 0;
    SerializedPacketPropertyMapContainer m_properties;

    // A wrong marker consumes only the marker.
    bool Read(SerializedScreenFileReader& reader);
};

struct SerializedPacketDataSourceBinding
{
    unsigned int m_header = c_dataSourceBindingHeader;
    SerializedPacketString m_propertyName;
    SerializedPacketString m_path;
    unsigned int m_footer = 0;
};

struct SerializedPacketComponentHeader
{
    unsigned int m_marker = c_componentHeaderMarker;
    unsigned int m_extraWord = 0;
    Boolean m_isTemplateChild;
    unsigned int m_reserved = 0;

    bool Read(SerializedScreenFileReader& reader);
};

struct SerializedPacketComponentBody
{
    unsigned int m_marker = c_componentBodyMarker;
    SerializedPacketString m_id;
    int m_parentIndex = -1;
    unsigned int m_templateIndex = 0xFFFFFFFFu;
    unsigned int m_reserved = 0xFFFFFFFFu;
    SerializedPacketString m_secondString;
    SerializedPacketString m_style;
    unsigned int m_propertyMarker = c_componentPropertyMarker;
    SerializedPacketPropertyMapContainer m_properties;
    SerializedPacketAnimationMap m_animations;
    SerializedPacketArray<SerializedPacketEvent> m_events;
    SerializedPacketArray<SerializedPacketComponentState> m_states;
    SerializedPacketArray<SerializedPacketDataSourceBinding> m_dataSourceBindings;

    bool Read(SerializedScreenFileReader& reader);
};

struct SerializedPacketComponentFooter
{
    unsigned int m_marker = c_componentFooterMarker;

    bool Read(DataStreamReader& stream);
};

// One component of the file. Read fails at the first wrong checked marker; the format has no
// lengths, so whatever follows a failed packet cannot be framed.
struct SerializedPacketComponent
{
    SerializedPacketComponentHeader m_header;
    SerializedPacketComponentBody m_body;
    SerializedPacketComponentFooter m_footer;

    bool Read(SerializedScreenFileReader& reader);
};

template <typename T>
struct SerializedMinimumBytes<SerializedPacketSkuValue<T>>
{
    static constexpr unsigned int value = 4 + SerializedMinimumBytes<T>::value;
};
template <typename T>
struct SerializedMinimumBytes<SerializedPacketPropertyMapEntryPair<T>>
{
    // Name, marker, reserved word, value and the two counts.
    static constexpr unsigned int value = 4 + 8 + SerializedMinimumBytes<T>::value + 8;
};
template <>
struct SerializedMinimumBytes<SerializedPacketDataSourceBinding>
{
    static constexpr unsigned int value = 16;
};

void Read(DataStreamReader& stream, SerializedPacketDataSourceBinding& binding);
void Read(SerializedScreenFileReader& reader, SerializedPacketArray<SerializedPacketComponentState>& states);
void Read(SerializedScreenFileReader& reader, SerializedPacketArray<SerializedPacketDataSourceBinding>& bindings);
} // namespace Serialization
} // namespace Lattice
} // namespace Plinth
