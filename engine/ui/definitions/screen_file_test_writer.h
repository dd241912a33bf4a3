/*
 * Turns fixtures of packet objects into screen-file bytes and back. The builders fill a
 * ScreenFileFixture, WriteScreenFile hands it to a ScreenFileWriter, and the writer's Value
 * overloads walk the packets depth first, calling each other and Array for nested parts, all into
 * one output stream. Markers in the packets and the version given to the writer decide which
 * fields go out, so a marker must suit the data beside it. ReadScreenFileFixture goes the other
 * way through the engine's reader, which the filled fixture keeps alive.
 */
#pragma once

// Writes screen files from packet objects, the mirror of the engine's reader, so tests and fuzz seeds
// can build fixtures field by field (and damage them where a test needs it), and the screen compiler
// writes what it compiles. The engine itself only reads these files: nothing in the engine's
// libraries includes this header.

#include "engine/core/data_stream.h"
#include "engine/ui/definitions/serialized_packet_component.h"

#include <memory>
#include <string>
#include <vector>

namespace Plinth
{
namespace Lattice
{
namespace Serialization
{
namespace Testing
{
// Everything a screen file holds, in the shapes the reader fills.
struct ScreenFileFixture
{
    SerializedScreenFileHeader header;
    SerializedPacketString screenVersion;
    SerializedPacketArray<SerializedPacketString> nameLists[NameListCount];
    std::vector<SerializedPacketComponent> components;
    bool writeEndWord = true;
    // For a fixture read from a file: the reader whose name lists its resolved strings point into.
    std::shared_ptr<void> source;

    ScreenFileFixture() { header.m_version = c_screenFileCurrentVersion; }
};

// Call order is file order: nothing is patched afterwards, so each method must write its fields in
// the order the reader takes them. The constructor's version picks the layout of the nested
// packets, while Header goes by the version inside the header it is given; WriteScreenFile passes
// the same number for both.
class ScreenFileWriter
{
public:
    ScreenFileWriter(unsigned int endianness, unsigned int version) : m_out(endianness), m_version(version) {}

    void Word(unsigned int word) { m_out.WriteValue(word); }
    void Bytes(const void* data, unsigned int size) { m_out.WriteBytes(data, size); }

    // The stored word goes out as it is, not reduced to 0 or 1, so a fixture can carry an odd flag
    // word.
    void Value(const Boolean& value) { Word(value.GetWord()); }
    void Value(float value) { m_out.WriteValue(value); }
    void Value(int value) { m_out.WriteValue(value); }
    void Value(unsigned int value) { Word(value); }
    void Value(const _Vector2<float>& value)
    {
        Value(value.x);
        Value(value.y);
    }
    void Value(const _Vector3<float>& value)
    {
        Value(value.x);
        Value(value.y);
        Value(value.z);
    }
    void Value(const _Vector4<float>& value)
    {
        Value(value.x);
        Value(value.y);
        Value(value.z);
        Value(value.w);
    }
    void Value(const SerializedPacketString& value) { Serialization::Write(m_out, value); }
    void Value(const SerializedPacketEvent& event)
    {
        Word(event.m_header);
        Value(event.m_name);
        Array(event.m_commands);
        Word(event.m_footer);
    }
    void Value(const SerializedPacketEventCommand& command)
    {
        Word(command.m_header);
        Value(command.m_command);
        Array(command.m_parameters);
        Array(command.m_secondList);
        Word(command.m_footer);
    }
    template <typename T>
    void Value(const SerializedPacketSkuValue<T>& skuValue)
    {
        Word(skuValue.m_skuIndex);
        Value(skuValue.m_value);
    }
    template <typename T>
    void Value(const SerializedPacketPropertyMapEntryPair<T>& pair)
    {
        Value(pair.m_name);
        Word(pair.m_entry.m_marker);
        Word(pair.m_entry.m_reserved);
        Value(pair.m_entry.m_value);
        Array(pair.m_entry.m_skuValues);
        Array(pair.m_entry.m_valueList);
    }
    template <typename T>
    void Value(const SerializedPacketPropertyMap<T>& map)
    {
        Word(map.m_header.m_marker);
        // Any other marker stands alone, with no words after it. In the one version with extra
        // words, the extra word comes before the reserved one.
        if (map.m_header.m_marker == c_propertyMapHeaderMarker)
        {
            if (m_version == c_screenFileVersionExtraWords)
                Word(map.m_header.m_extraWord);
            Word(map.m_header.m_reserved);
        }
        Word(map.m_body.m_marker);
        // Pairs appended while the marker says something else are left out of the file without
        // notice, which is why AddEntry sets it.
        if (map.m_body.m_marker == c_propertyMapBodyEntries)
            Array(map.m_body.m_entries);
        Word(map.m_trailer);
    }
    void Value(const SerializedPacketPropertyMapContainer& container)
    {
        Word(container.m_marker);
        // With any marker but these two, the marker word is all that is written. A fixture that
        // fills maps must therefore set the marker too, as RichFile does.
        if (container.m_marker != c_propertyContainerFull && container.m_marker != c_propertyContainerNoUint)
            return;
        Value(container.m_bools);
        Value(container.m_strings);
        Value(container.m_vector3s);
        Value(container.m_vector2s);
        Value(container.m_floats);
        Value(container.m_rotations);
        Value(container.m_ints);
        // The shorter form has no uint map at all, not even an empty one, so the colours follow
        // the ints directly.
        if (container.m_marker == c_propertyContainerFull)
            Value(container.m_uints);
        Value(container.m_colours);
        Value(container.m_vector4s);
    }
    void Value(const SerializedPacketComponentState& state)
    {
        Word(state.m_marker);
        if (state.m_marker != c_componentStateMarker)
            return;
        Value(state.m_name);
        Value(state.m_locationX);
        Value(state.m_locationY);
        Value(state.m_properties);
    }
    void Value(const SerializedPacketDataSourceBinding& binding)
    {
        Word(binding.m_header);
        Value(binding.m_propertyName);
        Value(binding.m_path);
        Word(binding.m_footer);
    }
    template <typename T>
    void Value(const SerializedPacketAnimationKeyframe<T>& keyframe)
    {
        Word(keyframe.m_tag);
        // Any other tag ends the keyframe after one word. Of these two, only the form with a ghost
        // holds the ghost word, between the interpolation and the value.
        if (keyframe.m_tag != c_keyframeWithGhost && keyframe.m_tag != c_keyframeWithoutGhost)
            return;
        Word(keyframe.m_time);
        Word(keyframe.m_interpolation);
        if (keyframe.m_tag == c_keyframeWithGhost)
            Value(keyframe.m_ghost);
        Value(keyframe.m_value);
    }
    template <typename T>
    void Value(const SerializedPacketAnimationTrack<T>& track)
    {
        Word(track.m_tag);
        Value(track.m_propertyName);
        Array(track.m_keyframes);
        Word(track.m_ghostInterpolation);
    }
    void Value(const SerializedPacketAnimation& animation)
    {
        Word(animation.m_tag);
        if (animation.m_tag != c_animationRecordCurrent && animation.m_tag != c_animationRecordOlder)
            return;
        Word(animation.m_skuIndex);
        Word(animation.m_reserved);
        Value(animation.m_loop);
        Value(animation.m_nextAnimation);
        Word(animation.m_hasGhostFrame);
        Array(animation.m_boolTracks);
        Array(animation.m_stringTracks);
        Array(animation.m_vector3Tracks);
        Array(animation.m_vector2Tracks);
        Array(animation.m_floatTracks);
        Array(animation.m_rotationTracks);
        Array(animation.m_intTracks);
        // An older record has no list here, so uint tracks set in its packet are lost and the
        // colour tracks come right after the int tracks.
        if (animation.m_tag == c_animationRecordCurrent)
            Array(animation.m_uintTracks);
        Array(animation.m_colourTracks);
        Array(animation.m_vector4Tracks);
        Value(animation.m_eventTrack);
    }
    void Value(const SerializedPacketSkuAnimationMap& entry)
    {
        Word(entry.m_tag);
        Value(entry.m_name);
        Array(entry.m_animations);
    }
    void Value(const SerializedPacketAnimationMap& map)
    {
        Word(map.m_header.m_tag);
        Word(map.m_body.m_tag);
        Array(map.m_body.m_entries);
        Word(map.m_footer.m_tag);
    }
    void Value(const SerializedPacketComponent& component)
    {
        const SerializedPacketComponentHeader& header = component.m_header;
        Word(header.m_marker);
        // The extra word belongs to a single version, hence the equality test; the style further
        // down is present from its version onwards.
        if (m_version == c_screenFileVersionExtraWords)
            Word(header.m_extraWord);
        Value(header.m_isTemplateChild);
        Word(header.m_reserved);
        const SerializedPacketComponentBody& body = component.m_body;
        Word(body.m_marker);
        Value(body.m_id);
        Value(body.m_parentIndex);
        Word(body.m_templateIndex);
        Word(body.m_reserved);
        Value(body.m_secondString);
        if (m_version >= c_screenFileVersionStyle)
            Value(body.m_style);
        Word(body.m_propertyMarker);
        Value(body.m_properties);
        Value(body.m_animations);
        Array(body.m_events);
        Array(body.m_states);
        Array(body.m_dataSourceBindings);
        Word(component.m_footer.m_marker);
    }

    // An array is its element count in one word, then the elements back to back, so an empty one
    // is a single zero word. The Value overload is picked by element type, which lets nested
    // arrays work with no code of their own.
    template <typename T>
    void Array(const SerializedPacketArray<T>& array)
    {
        Word(array.GetCount());
        for (const T& element : array)
            Value(element);
    }

    void Header(const SerializedScreenFileHeader& header)
    {
        Word(header.m_magic);
        Word(header.m_version);
        Word(header.m_reserved);
        // The three words above are in every version. The identifier and the workspace size each
        // appear from their own version upwards, and below it they are not written even if the
        // fixture sets them.
        if (header.m_version >= c_screenFileVersionIdentifierBlock)
            Bytes(header.m_identifier, sizeof(header.m_identifier));
        if (header.m_version >= c_screenFileVersionWorkspace)
        {
            Value(header.m_workspaceWidth);
            Value(header.m_workspaceHeight);
        }
    }

    void File(const ScreenFileFixture& file)
    {
        Header(file.header);
        Word(c_screenFileBodyMarker);
        Value(file.screenVersion);
        // Below this version the lists from NameListSkus to NameListNames follow with no marker in
        // front. From it on, the marker comes first and then the whole array in index order.
        if (m_version < c_screenFileVersionEightNameLists)
        {
            for (unsigned int list = NameListSkus; list <= NameListNames; ++list)
                Array(file.nameLists[list]);
        }
        else
        {
            Word(c_screenFileStringTableMarker);
            for (const SerializedPacketArray<SerializedPacketString>& list : file.nameLists)
                Array(list);
        }
        Word(c_screenFileComponentListMarker);
        // The count comes from the vector, so it matches the packets that follow. For a wrong
        // count, change the bytes afterwards or write the parts by hand through Word.
        Word(static_cast<unsigned int>(file.components.size()));
        for (const SerializedPacketComponent& component : file.components)
            Value(component);
        if (file.writeEndWord)
            Word(c_screenFileEndWord);
    }

    std::string Result() const
    {
        // Built with an explicit length because the bytes can hold zeros: the word 7 is 00 00 00
        // 07 in big-endian.
        return std::string(reinterpret_cast<const char*>(m_out.GetData()), m_out.GetSize());
    }

private:
    DataStreamWriter m_out;
    unsigned int m_version;
};

// The file's bytes; big-endian unless asked otherwise.
inline std::string WriteScreenFile(const ScreenFileFixture& file, unsigned int endianness = Endian::Big)
{
    ScreenFileWriter writer(endianness, file.header.m_version);
    writer.File(file);
    return writer.Result();
}

// Builders for the strings fixtures use most.
inline SerializedPacketString Text(const char* text)
{
    SerializedPacketString string;
    string = text;
    return string;
}
inline SerializedPacketString Reference(unsigned int tableType, unsigned int index)
{
    SerializedPacketString string;
    string.SetReference(tableType, index);
    return string;
}
inline void AddNames(SerializedPacketArray<SerializedPacketString>& list, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        list.Append() = Text(name);
}
// A component packet that reads through: ids and maps empty, the given parent and template.
inline SerializedPacketComponent Component(int parentIndex, unsigned int templateIndex, const char* id = "")
{
    SerializedPacketComponent component;
    // A root has parent -1, as in AnimatedFile; other values are the parent's position in the
    // file's component list.
    component.m_body.m_parentIndex = parentIndex;
    component.m_body.m_templateIndex = templateIndex;
    component.m_body.m_id = Text(id);
    return component;
}
// A file with names in every list that fixtures refer into.
inline ScreenFileFixture Names(unsigned int version = c_screenFileCurrentVersion)
{
    ScreenFileFixture file;
    file.header.m_version = version;
    // Fixtures refer to these names by position: AnimatedFile uses animation name 0, "fadeIn", and
    // property name 0, "alpha"; RichFile uses component id 1, "button", and event command 0,
    // "OnTap". Add new names at the end of a list, or those references change meaning.
    AddNames(file.nameLists[NameListSkus], {"~base", "~iPad", "~iPhone5"});
    AddNames(file.nameLists[NameListTemplates], {"ComponentScreen", "ComponentVisual"});
    AddNames(file.nameLists[NameListPropertyNames], {"alpha", "position", "count"});
    AddNames(file.nameLists[NameListEventCommands], {"OnTap", "ShowScreen"});
    AddNames(file.nameLists[NameListComponentIds], {"root", "button"});
    AddNames(file.nameLists[NameListAnimationNames], {"fadeIn"});
    return file;
}

// Sets the marker of this map's body only. The container around the map has a marker of its own,
// which stays the caller's job.
template <typename T>
inline SerializedPacketPropertyMapEntryPair<T>& AddEntry(SerializedPacketPropertyMap<T>& map, SerializedPacketString name)
{
    map.m_body.m_marker = c_propertyMapBodyEntries;
    SerializedPacketPropertyMapEntryPair<T>& pair = map.m_body.m_entries.Append();
    pair.m_name = std::move(name);
    return pair;
}

// T is deduced from both the pair and the value, so the two must match exactly: an int literal
// does not compile for a float entry.
template <typename T>
inline void AddSkuValue(SerializedPacketPropertyMapEntryPair<T>& pair, unsigned int sku, T value)
{
    SerializedPacketSkuValue<T>& skuValue = pair.m_entry.m_skuValues.Append();
    skuValue.m_skuIndex = sku;
    skuValue.m_value = value;
}

// A root with one animation of two records, one of each layout: colour, uint and float tracks with
// both keyframe forms, and keyframe events.
inline ScreenFileFixture AnimatedFile()
{
    ScreenFileFixture file = Names();
    file.components.push_back(Component(-1, 0, "root"));
    SerializedPacketSkuAnimationMap& entry = file.components[0].m_body.m_animations.m_body.m_entries.Append();
    entry.m_name = Reference(StringTableId::AnimationName, 0);
    SerializedPacketAnimation& older = entry.m_animations.Append();
    older.m_tag = c_animationRecordOlder;
    older.m_skuIndex = 1;
    older.m_colourTracks.Append().m_propertyName = Text("tint");
    // The parser cuts 128.9 to 128 and 0.5 to 0, and takes w as alpha, so this colour loads as
    // 0xFF804000.
    older.m_colourTracks[0].m_keyframes.Append().m_value = _Vector4<float>(128.9f, 64.0f, 0.5f, 255.0f);
    SerializedPacketAnimation& current = entry.m_animations.Append();
    current.m_skuIndex = 0;
    current.m_loop = -1;
    current.m_nextAnimation = Text("idle");
    current.m_hasGhostFrame = 1;
    auto& mask = current.m_uintTracks.Append();
    mask.m_propertyName = Text("mask");
    mask.m_keyframes.Append().m_value = 7u;
    auto& alpha = current.m_floatTracks.Append();
    alpha.m_propertyName = Reference(StringTableId::PropertyName, 0);
    alpha.m_ghostInterpolation = 38;
    // Gives times 0, 100 and 200, interpolations 39, 38 and 37, and values 0, 0.5 and 1. The
    // middle keyframe has no ghost word in the file, and only the last one is a ghost.
    for (unsigned int i = 0; i < 3; ++i)
    {
        SerializedPacketAnimationKeyframe<float>& keyframe = alpha.m_keyframes.Append();
        keyframe.m_tag = i == 1 ? c_keyframeWithoutGhost : c_keyframeWithGhost;
        keyframe.m_time = i * 100;
        keyframe.m_interpolation = 39 - i;
        keyframe.m_ghost = i == 2;
        keyframe.m_value = 0.5f * static_cast<float>(i);
    }
    SerializedPacketAnimationKeyframe<SerializedPacketEvent>& event = current.m_eventTrack.m_keyframes.Append();
    event.m_time = 250;
    SerializedPacketEventCommand& play = event.m_value.m_commands.Append();
    play.m_command = Text("PlaySound");
    AddNames(play.m_parameters, {"click"});
    // A keyframe with no commands, which the parser turns into an event at 400 with an empty
    // command list.
    current.m_eventTrack.m_keyframes.Append().m_time = 400;
    return file;
}

// Every packet kind once, in a tree of three components.
inline ScreenFileFixture RichFile(unsigned int version)
{
    ScreenFileFixture file = AnimatedFile();
    // The data is the same whatever the version; the writer leaves out what the given one lacks,
    // such as the style, the identifier or the workspace size.
    file.header.m_version = version;
    file.header.m_workspaceWidth = 480;
    file.header.m_workspaceHeight = 320;
    file.header.m_identifier[5] = 0x5A;
    file.screenVersion = Text("1.4");
    SerializedPacketComponent& root = file.components[0];
    root.m_body.m_style = Text("~default.panel");
    root.m_body.m_properties.m_marker = c_propertyContainerFull;
    AddSkuValue(AddEntry(root.m_body.m_properties.m_vector3s, Text("scale")), 2, _Vector3<float>(1, 2, 3));
    AddSkuValue(AddEntry(root.m_body.m_properties.m_rotations, Text("rotation")), 0, _Vector3<float>(0, 0, 90));
    AddSkuValue(AddEntry(root.m_body.m_properties.m_vector4s, Text("margins")), 1, _Vector4<float>(1, 2, 3, 4));
    SerializedPacketComponent button = Component(0, 1, "");
    button.m_header.m_isTemplateChild = true;
    button.m_body.m_id = Reference(StringTableId::ComponentId, 1);
    SerializedPacketEvent& tap = button.m_body.m_events.Append();
    tap.m_name = Reference(StringTableId::EventCommand, 0);
    tap.m_commands.Append().m_command = Text("ShowScreen");
    AddNames(tap.m_commands[0].m_parameters, {"options", "true"});
    SerializedPacketComponentState& state = button.m_body.m_states.Append();
    state.m_name = Text("down");
    state.m_properties.m_marker = c_propertyContainerNoUint;
    SerializedPacketDataSourceBinding& binding = button.m_body.m_dataSourceBindings.Append();
    binding.m_propertyName = Text("text");
    binding.m_path = Text("scores[0].name");
    // root refers into file.components, and push_back may move the elements, so root must not be
    // used from here on.
    file.components.push_back(std::move(button));
    // Parent 1 is the button, so the tree is a chain: root, button, label.
    file.components.push_back(Component(1, 1, "label"));
    return file;
}

// Reads a whole file back into a fixture the way a loader walks it: header and lists, the component
// list, packets up to the first that fails, the end word. False when the header is refused or the
// list marker is wrong; `failedPacket` is then or otherwise true when a packet failed.
inline bool ReadScreenFileFixture(const std::string& bytes, ScreenFileFixture& file, bool* failedPacket = nullptr,
                                  bool* overrun = nullptr)
{
    // The reader is given a bare pointer and size, so the bytes are copied to live beside it.
    // bytes must stay declared before reader: members are built in that order, and the reader's
    // constructor uses the data of the copy.
    struct Source
    {
        explicit Source(const std::string& data)
            : bytes(data), reader(bytes.data(), static_cast<unsigned int>(bytes.size()))
        {
        }
        std::string bytes;
        SerializedScreenFileReader reader;
    };
    std::shared_ptr<Source> source = std::make_shared<Source>(bytes);
    // The void pointer hides the local type, yet a Source is still destroyed properly, as the
    // shared_ptr keeps the deleter it was made with.
    file.source = source;
    SerializedScreenFileReader& reader = source->reader;
    SerializedLoaderPacket& loader = reader.GetLoaderPacket();
    if (failedPacket != nullptr)
        *failedPacket = false;
    const bool read = loader.LoadHeader(reader) && loader.ReadComponentListHeader(reader);
    // The header, version string and lists are taken over even when read is false, so a caller can
    // see what the loader got before it stopped.
    file.header = loader.GetHeader();
    file.screenVersion = std::move(loader.GetBody().m_screenVersion);
    for (unsigned int list = 0; list < NameListCount; ++list)
        file.nameLists[list] = std::move(loader.GetBody().m_nameLists[list]);
    file.components.clear();
    if (read)
    {
        const unsigned int count = loader.GetBody().m_componentCount;
        for (unsigned int i = 0; i < count; ++i)
        {
            SerializedPacketComponent component;
            // The start of the next packet is not known after a failure, so the loop stops.
            // Packets read before it stay in the fixture, and the function still returns true.
            if (!component.Read(reader))
            {
                if (failedPacket != nullptr)
                    *failedPacket = true;
                break;
            }
            file.components.push_back(std::move(component));
        }
        // Runs after a failed packet too, from wherever the reader then stands.
        loader.ReadEndWord(reader);
    }
    // Asked last, so it covers the packets and the end word as well as the header.
    if (overrun != nullptr)
        *overrun = reader.GetStream().HasOverrun();
    return read;
}
} // namespace Testing
} // namespace Serialization
} // namespace Lattice
} // namespace Plinth
