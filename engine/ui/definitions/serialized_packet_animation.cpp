/*
 * Reads an animation map from a screen file into packet structs, going down from map to named
 * entry, to SKU record, to track, to keyframe. Fields are read in file order, and an array's
 * header read must come before its element read, which relies on the count. Nothing here returns a
 * result: tags are stored, only record and keyframe tags change what is read next, and missing
 * bytes show as the stream's overrun flag. Arrays read after an overrun come out empty, since
 * their loops test that flag before the first element.
 */
#include "engine/ui/definitions/serialized_packet_animation.h"

#include "engine/ui/definitions/serialized_screen_file.h"

namespace Plinth
{
namespace Lattice
{
namespace Serialization
{
namespace
{
// Strings and events go to the non-template overloads below, which win overload resolution; they
// must stay declared before ReadKeyframe to be found there.
template <typename T>
void ReadKeyframeValue(SerializedScreenFileReader& reader, T& value)
{
    ReadValue(reader.GetStream(), value);
}
// Keyframe strings are values: the plain reader, as for property values.
void ReadKeyframeValue(SerializedScreenFileReader& reader, SerializedPacketString& value)
{
    ReadInternal(reader.GetStream(), value);
}
void ReadKeyframeValue(SerializedScreenFileReader& reader, SerializedPacketEvent& value)
{
    Read(reader, value);
}

template <typename T>
void ReadKeyframe(SerializedScreenFileReader& reader, SerializedPacketAnimationKeyframe<T>& keyframe)
{
    keyframe.m_tag = ReadWord(reader);
    // An unknown tag leaves the layout in doubt, so only that word is used up and the next
    // keyframe starts right after it. This keyframe stays in the array with its other fields at
    // their defaults.
    if (keyframe.m_tag != c_keyframeWithGhost && keyframe.m_tag != c_keyframeWithoutGhost)
        return;
    keyframe.m_time = ReadWord(reader);
    keyframe.m_interpolation = ReadWord(reader);
    if (keyframe.m_tag == c_keyframeWithGhost)
        Plinth::Read(reader.GetStream(), keyframe.m_ghost);
    ReadKeyframeValue(reader, keyframe.m_value);
}

} // namespace

template <typename T>
void Read(SerializedScreenFileReader& reader, SerializedPacketAnimationTrack<T>& track)
{
    DataStreamReader& stream = reader.GetStream();
    track.m_tag = ReadWord(reader);
    Read(reader, track.m_propertyName);
    track.m_keyframes.ReadHeader(stream);
    track.m_keyframes.ReadElements(
        stream, [&reader](SerializedPacketAnimationKeyframe<T>& keyframe) { ReadKeyframe(reader, keyframe); });
    // Follows the keyframes, so even a track without any has tag, name, count and this word: the
    // 16 bytes given as its minimum.
    track.m_ghostInterpolation = ReadWord(reader);
}

// The template's body is only in this source file, so a track type read from elsewhere needs its
// line here. Rotation tracks share the _Vector3 instance, colour tracks the _Vector4 one.
template void Read(SerializedScreenFileReader&, SerializedPacketAnimationTrack<Boolean>&);
template void Read(SerializedScreenFileReader&, SerializedPacketAnimationTrack<SerializedPacketString>&);
template void Read(SerializedScreenFileReader&, SerializedPacketAnimationTrack<_Vector2<float>>&);
template void Read(SerializedScreenFileReader&, SerializedPacketAnimationTrack<_Vector3<float>>&);
template void Read(SerializedScreenFileReader&, SerializedPacketAnimationTrack<_Vector4<float>>&);
template void Read(SerializedScreenFileReader&, SerializedPacketAnimationTrack<float>&);
template void Read(SerializedScreenFileReader&, SerializedPacketAnimationTrack<int>&);
template void Read(SerializedScreenFileReader&, SerializedPacketAnimationTrack<unsigned int>&);
template void Read(SerializedScreenFileReader&, SerializedPacketAnimationTrack<SerializedPacketEvent>&);

namespace
{
template <typename T>
void ReadTracks(SerializedScreenFileReader& reader, SerializedPacketArray<SerializedPacketAnimationTrack<T>>& tracks)
{
    tracks.ReadHeader(reader.GetStream());
    tracks.ReadElements(reader.GetStream(),
                        [&reader](SerializedPacketAnimationTrack<T>& track) { Read(reader, track); });
}
} // namespace

void Read(DataStreamReader& stream, SerializedPacketAnimationMapHeader& header)
{
    stream.ReadValue(header.m_tag);
}

void Read(DataStreamReader& stream, SerializedPacketAnimationMapFooter& footer)
{
    stream.ReadValue(footer.m_tag);
}

void Read(SerializedScreenFileReader& reader, SerializedPacketAnimationMapBody& body)
{
    body.m_tag = ReadWord(reader);
    Read(reader, body.m_entries);
}

void Read(SerializedScreenFileReader& reader, SerializedPacketAnimationMap& map)
{
    Read(reader.GetStream(), map.m_header);
    Read(reader, map.m_body);
    Read(reader.GetStream(), map.m_footer);
}

void Read(SerializedScreenFileReader& reader, SerializedPacketArray<SerializedPacketSkuAnimationMap>& entries)
{
    entries.ReadHeader(reader.GetStream());
    entries.ReadElements(reader.GetStream(), [&reader](SerializedPacketSkuAnimationMap& entry) {
        entry.m_tag = ReadWord(reader);
        Read(reader, entry.m_name);
        Read(reader, entry.m_animations);
    });
}

void Read(SerializedScreenFileReader& reader, SerializedPacketArray<SerializedPacketAnimation>& animations)
{
    animations.ReadHeader(reader.GetStream());
    animations.ReadElements(reader.GetStream(),
                            [&reader](SerializedPacketAnimation& animation) { Read(reader, animation); });
}

void Read(SerializedScreenFileReader& reader, SerializedPacketAnimation& animation)
{
    animation.m_tag = ReadWord(reader);
    // A record stopped here still takes a slot in its array, with empty tracks, so users of the
    // array can tell it only by m_tag.
    if (animation.m_tag != c_animationRecordCurrent && animation.m_tag != c_animationRecordOlder)
        return;
    animation.m_skuIndex = ReadWord(reader);
    animation.m_reserved = ReadWord(reader);
    animation.m_loop = static_cast<int>(ReadWord(reader));
    Read(reader, animation.m_nextAnimation);
    animation.m_hasGhostFrame = ReadWord(reader);
    ReadTracks(reader, animation.m_boolTracks);
    ReadTracks(reader, animation.m_stringTracks);
    ReadTracks(reader, animation.m_vector3Tracks);
    ReadTracks(reader, animation.m_vector2Tracks);
    ReadTracks(reader, animation.m_floatTracks);
    ReadTracks(reader, animation.m_rotationTracks);
    ReadTracks(reader, animation.m_intTracks);
    // In an older record the colour tracks' count stands at this point; reading unsigned tracks
    // would take that count for theirs and shift what follows.
    if (animation.m_tag == c_animationRecordCurrent)
        ReadTracks(reader, animation.m_uintTracks);
    ReadTracks(reader, animation.m_colourTracks);
    ReadTracks(reader, animation.m_vector4Tracks);
    // A single track with no count before it, so it does not go through ReadTracks.
    Read(reader, animation.m_eventTrack);
}
} // namespace Serialization
} // namespace Lattice
} // namespace Plinth
