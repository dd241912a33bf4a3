#pragma once

#include "engine/core/boolean.h"
#include "engine/core/vector.h"
#include "engine/ui/definitions/serialized_packet_array.h"
#include "engine/ui/definitions/serialized_packet_event.h"
#include "engine/ui/definitions/serialized_packet_string.h"

namespace Plinth
{
namespace Lattice
{
namespace Serialization
{
class SerializedScreenFileReader;

// Tags of the animation packets. Only the record and keyframe tags are checked: they decide the
// layout of what follows.
constexpr unsigned int c_animationMapHeader = 0x5549414Du;     // "UIAM"
constexpr unsigned int c_animationMapBody = 0x55494142u;       // "UIAB"
constexpr unsigned int c_animationMapFooter = 0x55494D45u;     // "UIME"
constexpr unsigned int c_skuAnimationMapTag = 0x5553414Du;     // "USAM"
constexpr unsigned int c_animationRecordCurrent = 0x55495342u; // "UISB": with unsigned-integer tracks
constexpr unsigned int c_animationRecordOlder = 0x55495341u;   // "UISA": without them
constexpr unsigned int c_animationTrackTag = 0x55494154u;      // "UIAT"
constexpr unsigned int c_keyframeWithGhost = 0x55494B47u;      // "UIKG"
constexpr unsigned int c_keyframeWithoutGhost = 0x55494B46u;   // "UIKF"

template <typename T>
struct SerializedPacketAnimationKeyframe
{
    unsigned int m_tag = c_keyframeWithGhost;
    unsigned int m_time = 0;
    unsigned int m_interpolation = 0;
    Boolean m_ghost;
    T m_value{};
};

template <typename T>
struct SerializedPacketAnimationTrack
{
    unsigned int m_tag = c_animationTrackTag;
    SerializedPacketString m_propertyName;
    SerializedPacketArray<SerializedPacketAnimationKeyframe<T>> m_keyframes;
    unsigned int m_ghostInterpolation = 0;
};

// One SKU's version of one animation. The track arrays are in file order, which is not the order of
// the property type ids.
struct SerializedPacketAnimation
{
    unsigned int m_tag = c_animationRecordCurrent;
    unsigned int m_skuIndex = 0;
    unsigned int m_reserved = 0;
    int m_loop = 0;
    SerializedPacketString m_nextAnimation;
    unsigned int m_hasGhostFrame = 0;
    SerializedPacketArray<SerializedPacketAnimationTrack<Boolean>> m_boolTracks;
    SerializedPacketArray<SerializedPacketAnimationTrack<SerializedPacketString>> m_stringTracks;
    SerializedPacketArray<SerializedPacketAnimationTrack<_Vector3<float>>> m_vector3Tracks;
    SerializedPacketArray<SerializedPacketAnimationTrack<_Vector2<float>>> m_vector2Tracks;
    SerializedPacketArray<SerializedPacketAnimationTrack<float>> m_floatTracks;
    SerializedPacketArray<SerializedPacketAnimationTrack<_Vector3<float>>> m_rotationTracks;
    SerializedPacketArray<SerializedPacketAnimationTrack<int>> m_intTracks;
    SerializedPacketArray<SerializedPacketAnimationTrack<unsigned int>> m_uintTracks;
    SerializedPacketArray<SerializedPacketAnimationTrack<_Vector4<float>>> m_colourTracks;
    SerializedPacketArray<SerializedPacketAnimationTrack<_Vector4<float>>> m_vector4Tracks;
    SerializedPacketAnimationTrack<SerializedPacketEvent> m_eventTrack;
};

// One animation name with a record per SKU that has it.
struct SerializedPacketSkuAnimationMap
{
    unsigned int m_tag = c_skuAnimationMapTag;
    SerializedPacketString m_name;
    SerializedPacketArray<SerializedPacketAnimation> m_animations;
};

struct SerializedPacketAnimationMapHeader
{
    unsigned int m_tag = c_animationMapHeader;
};

struct SerializedPacketAnimationMapBody
{
    unsigned int m_tag = c_animationMapBody;
    SerializedPacketArray<SerializedPacketSkuAnimationMap> m_entries;
};

struct SerializedPacketAnimationMapFooter
{
    unsigned int m_tag = c_animationMapFooter;
};

struct SerializedPacketAnimationMap
{
    SerializedPacketAnimationMapHeader m_header;
    SerializedPacketAnimationMapBody m_body;
    SerializedPacketAnimationMapFooter m_footer;
};

template <typename T>
struct SerializedMinimumBytes<SerializedPacketAnimationTrack<T>>
{
    // Tag, name, keyframe count, ghost interpolation.
    static constexpr unsigned int value = 16;
};
template <>
struct SerializedMinimumBytes<SerializedPacketSkuAnimationMap>
{
    static constexpr unsigned int value = 12;
};

void Read(DataStreamReader& stream, SerializedPacketAnimationMapHeader& header);
void Read(DataStreamReader& stream, SerializedPacketAnimationMapFooter& footer);
void Read(SerializedScreenFileReader& reader, SerializedPacketAnimationMapBody& body);
void Read(SerializedScreenFileReader& reader, SerializedPacketAnimationMap& map);
void Read(SerializedScreenFileReader& reader, SerializedPacketArray<SerializedPacketSkuAnimationMap>& entries);
void Read(SerializedScreenFileReader& reader, SerializedPacketArray<SerializedPacketAnimation>& animations);
// An unknown record tag stops the record after its tag.
void Read(SerializedScreenFileReader& reader, SerializedPacketAnimation& animation);
// One track of any of the record's value types, or its event track.
template <typename T>
void Read(SerializedScreenFileReader& reader, SerializedPacketAnimationTrack<T>& track);
} // namespace Serialization
} // namespace Lattice
} // namespace Plinth
