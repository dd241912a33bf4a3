/*
 * Checks the serialized component and animation packets by writing fixtures with the test writer,
 * reading the bytes back and comparing fields, stream positions or whole files. Most tests go
 * through RoundTrip, which itself requires a read without failure or overrun; those for damaged or
 * cut data call ReadScreenFileFixture, or a packet's own Read, to look at the flags directly.
 * Fixtures start from Names or one of the prepared files, since string references read back as
 * text only when the file carries the table they point into. The last two tests cover complete
 * files across versions, byte orders and cut lengths.
 */
#include "engine/ui/definitions/serialized_packet_component.h"

#include "engine/ui/definitions/screen_file_test_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace Plinth;
using namespace Plinth::Lattice::Serialization;
using namespace Plinth::Lattice::Serialization::Testing;

// Writes the file, reads it back and expects every packet to read through.
ScreenFileFixture RoundTrip(const ScreenFileFixture& file, unsigned int endianness = Endian::Big)
{
    ScreenFileFixture read;
    // Both flags start at the value the test rejects, so a reader that forgot to set them would
    // fail here instead of passing unnoticed.
    bool failed = true;
    bool overrun = true;
    EXPECT_TRUE(ReadScreenFileFixture(WriteScreenFile(file, endianness), read, &failed, &overrun));
    EXPECT_FALSE(failed);
    EXPECT_FALSE(overrun);
    // Checked with EXPECT, so the helper still returns after a mismatch; callers that index
    // components rely on the count and some assert it again themselves.
    EXPECT_EQ(read.components.size(), file.components.size());
    return read;
}

// Runs the same entries through both non-empty container markers, then measures a container
// without entries. The int map lies before the uint map on file and the colour map after it, so a
// reader that miscounted the maps would lose the tint.
TEST(SerializedPacketComponent, ContainersHoldNineOrTenMaps)
{
    for (unsigned int marker : {c_propertyContainerNoUint, c_propertyContainerFull})
    {
        ScreenFileFixture file = Names();
        file.components.push_back(Component(-1, 0, "root"));
        SerializedPacketPropertyMapContainer& properties = file.components[0].m_body.m_properties;
        properties.m_marker = marker;
        AddSkuValue(AddEntry(properties.m_ints, Reference(StringTableId::PropertyName, 2)), 0, -7);
        // Added under both markers on purpose: with c_propertyContainerNoUint the map is not part
        // of the file, so this entry must be gone after reading while the colours after it stay
        // intact.
        AddSkuValue(AddEntry(properties.m_uints, Text("mask")), 1, 0xF0F0F0F0u);
        AddSkuValue(AddEntry(properties.m_colours, Text("tint")), 0, _Vector4<float>(255, 128, 0, 255));
        ScreenFileFixture read = RoundTrip(file);
        ASSERT_EQ(read.components.size(), 1u);
        const SerializedPacketPropertyMapContainer& container = read.components[0].m_body.m_properties;
        EXPECT_EQ(container.m_marker, marker);
        ASSERT_EQ(container.m_ints.m_body.m_entries.GetCount(), 1u);
        EXPECT_EQ(container.m_ints.m_body.m_entries[0].m_entry.m_skuValues[0].m_value, -7);
        EXPECT_EQ(container.m_uints.m_body.m_entries.GetCount(), marker == c_propertyContainerFull ? 1u : 0u);
        ASSERT_EQ(container.m_colours.m_body.m_entries.GetCount(), 1u);
        EXPECT_STREQ(container.m_colours.m_body.m_entries[0].m_name.c_str(), "tint");
        EXPECT_EQ(container.m_colours.m_body.m_entries[0].m_entry.m_skuValues[0].m_value.y, 128.0f);
        // A map that got no entries keeps the empty body marker, which is a different word from
        // the one used for a body with entries.
        EXPECT_EQ(container.m_bools.m_body.m_marker, c_propertyMapBodyEmpty);
    }

    // Nine empty maps are nine headers, empty bodies and trailers: 148 bytes with the marker.
    SerializedPacketPropertyMapContainer nine;
    // The default marker is the empty container, so it has to be set for the nine maps to be
    // written at all.
    nine.m_marker = c_propertyContainerNoUint;
    ScreenFileWriter writer(Endian::Big, c_screenFileCurrentVersion);
    writer.Value(nine);
    const std::string bytes = writer.Result();
    // Each map takes four words: header marker, reserved word, body marker and trailer, so 4 + 9 *
    // 16 = 148. The extra header word is absent because the writer's version is not 0x01010801.
    EXPECT_EQ(bytes.size(), 4u + 9u * 16u);
    SerializedScreenFileReader reader(bytes.data(), static_cast<unsigned int>(bytes.size()));
    SerializedPacketPropertyMapContainer container;
    EXPECT_TRUE(container.Read(reader));
    // Being at the end shows that nothing was left over, and the overrun check below shows that
    // the reader did not ask for more than the 148 bytes.
    EXPECT_TRUE(reader.GetStream().IsAtEnd());
    EXPECT_FALSE(reader.GetStream().HasOverrun());
}

// An entry has three separate places for values: its own value, the list of SKU values and a plain
// value list. Each gets a different number here, so that mixing them up or reading them in another
// order shows.
TEST(SerializedPacketComponent, EntriesKeepEverySkuValueInOrderAndStringValuesStayPlain)
{
    ScreenFileFixture file = Names();
    file.components.push_back(Component(-1, 0, "root"));
    SerializedPacketPropertyMapContainer& properties = file.components[0].m_body.m_properties;
    properties.m_marker = c_propertyContainerFull;
    auto& alpha = AddEntry(properties.m_floats, Reference(StringTableId::PropertyName, 0));
    // The entry's own value differs from both SKU values, 0.25 and 0.75, so it cannot be mistaken
    // for one of them when read back.
    alpha.m_entry.m_value = 9.0f;
    alpha.m_entry.m_valueList.Append() = 1.5f;
    AddSkuValue(alpha, 0, 0.25f);
    AddSkuValue(alpha, 2, 0.75f);
    auto& caption = AddEntry(properties.m_strings, Text("caption"));
    // SKU index 1 is added before index 0, so finding "Play" first after reading proves that
    // values keep file order and are not sorted by index.
    AddSkuValue(caption, 1, Text("Play"));
    AddSkuValue(caption, 0, Reference(StringTableId::PropertyName, 0));
    auto& flag = AddEntry(properties.m_bools, Text("visible"));
    AddSkuValue(flag, 0, Boolean());
    // A Boolean keeps the word it was read from, so 2 must come back as 2 and not be reduced to 1;
    // writing a file back unchanged depends on it.
    flag.m_entry.m_skuValues[0].m_value.SetWord(2);

    ScreenFileFixture read = RoundTrip(file);
    const SerializedPacketPropertyMapContainer& container = read.components[0].m_body.m_properties;
    const auto& floats = container.m_floats.m_body.m_entries;
    ASSERT_EQ(floats.GetCount(), 1u);
    EXPECT_STREQ(floats[0].m_name.c_str(), "alpha");
    ASSERT_EQ(floats[0].m_entry.m_skuValues.GetCount(), 2u);
    EXPECT_EQ(floats[0].m_entry.m_skuValues[0].m_skuIndex, 0u);
    EXPECT_EQ(floats[0].m_entry.m_skuValues[1].m_skuIndex, 2u);
    EXPECT_EQ(floats[0].m_entry.m_skuValues[1].m_value, 0.75f);
    EXPECT_EQ(floats[0].m_entry.m_value, 9.0f);
    EXPECT_EQ(floats[0].m_entry.m_valueList[0], 1.5f);
    const auto& strings = container.m_strings.m_body.m_entries;
    ASSERT_EQ(strings[0].m_entry.m_skuValues.GetCount(), 2u);
    EXPECT_STREQ(strings[0].m_entry.m_skuValues[0].m_value.c_str(), "Play");
    // A reference among values is never resolved: the plain reader leaves it without text.
    EXPECT_EQ(strings[0].m_entry.m_skuValues[1].m_value.c_str(), nullptr);
    EXPECT_EQ(container.m_bools.m_body.m_entries[0].m_entry.m_skuValues[0].m_value.GetWord(), 2u);
}

// Reads the same component under four versions. The extra word and the style are set in each
// fixture, so what comes back depends only on whether that version puts them on file.
TEST(SerializedPacketComponent, VersionsAddExtraWordsAndTheStyle)
{
    struct Case
    {
        unsigned int version;
        const char* style; // what reads back
    };
    size_t sizes[3] = {};
    int at = 0;
    for (const Case& c : {Case{0x01010801u, ""}, Case{0x01010901u, ""}, Case{0x01010E01u, ""},
                          Case{0x01010F01u, "big"}})
    {
        ScreenFileFixture file = Names(c.version);
        file.components.push_back(Component(-1, 0, "root"));
        // Only 0x01010801 carries this word; under the other versions the reader must leave the
        // field at its default of 0.
        file.components[0].m_header.m_extraWord = 0x12345678u;
        file.components[0].m_body.m_style = Text("big");
        file.components[0].m_body.m_properties.m_marker = c_propertyContainerFull;
        ScreenFileFixture read = RoundTrip(file);
        ASSERT_EQ(read.components.size(), 1u) << std::hex << c.version;
        const SerializedPacketComponentBody& body = read.components[0].m_body;
        // A style that was not read has a null pointer for its text, and EXPECT_STREQ treats null
        // and an empty string as different, so null is mapped to the empty string first.
        EXPECT_STREQ(body.m_style.c_str() ? body.m_style.c_str() : "", c.style) << std::hex << c.version;
        EXPECT_EQ(read.components[0].m_header.m_extraWord, c.version == 0x01010801u ? 0x12345678u : 0u);
        // Only the three versions without a style are measured, because the text "big" would add
        // bytes that have nothing to do with the extra words. The index check keeps the writes
        // inside sizes.
        if (c.version < 0x01010F01u && at < 3)
        {
            ScreenFileWriter writer(Endian::Big, c.version);
            writer.Value(file.components[0]);
            sizes[at++] = writer.Result().size();
        }
    }
    // One extra word in the component header and in each of the ten map headers.
    EXPECT_EQ(sizes[0] - sizes[1], 11u * 4u);
    // Versions 0x01010901 and 0x01010E01 lay out a component the same way, so the 44 bytes above
    // come from the extra words alone.
    EXPECT_EQ(sizes[1], sizes[2]);
}

// Fills the three arrays at the end of a component body, which follow each other without lengths.
// A wrong size in one of them would shift the next, so the checks on later elements also cover the
// earlier ones.
TEST(SerializedPacketComponent, EventsStatesAndBindingsReadInOrder)
{
    ScreenFileFixture file = Names();
    file.components.push_back(Component(-1, 0, "root"));
    SerializedPacketComponentBody& body = file.components[0].m_body;
    SerializedPacketEvent& tap = body.m_events.Append();
    tap.m_name = Reference(StringTableId::EventCommand, 0);
    SerializedPacketEventCommand& show = tap.m_commands.Append();
    show.m_command = Reference(StringTableId::EventCommand, 1);
    AddNames(show.m_parameters, {"a", "b"});
    // Not checked by itself after reading, but it lies between the parameters and the footer of
    // the command, so the second command reads as "exit" only if this list was consumed.
    AddNames(show.m_secondList, {"ignored"});
    tap.m_commands.Append().m_command = Text("exit");

    SerializedPacketComponentState& broken = body.m_states.Append();
    // One more than the marker of a state, so the reader must stop after this word. The round trip
    // works only because the writer also puts out nothing else for such a state.
    broken.m_marker = 0x53504354u;
    SerializedPacketComponentState& pressed = body.m_states.Append();
    pressed.m_name = Text("pressed");
    pressed.m_locationX = -3;
    pressed.m_locationY = 40;
    pressed.m_properties.m_marker = c_propertyContainerNoUint;
    AddSkuValue(AddEntry(pressed.m_properties.m_floats, Text("alpha")), 0, 0.5f);

    SerializedPacketDataSourceBinding& score = body.m_dataSourceBindings.Append();
    score.m_propertyName = Text("text");
    score.m_path = Text("player.score");
    SerializedPacketDataSourceBinding& referenced = body.m_dataSourceBindings.Append();
    referenced.m_propertyName = Reference(StringTableId::PropertyName, 0);
    referenced.m_path = Text("player.name");

    // RoundTrip expects no failure here, so the state with the wrong marker must not fail the
    // component that holds it.
    ScreenFileFixture read = RoundTrip(file);
    const SerializedPacketComponentBody& got = read.components[0].m_body;
    ASSERT_EQ(got.m_events.GetCount(), 1u);
    EXPECT_STREQ(got.m_events[0].m_name.c_str(), "OnTap");
    ASSERT_EQ(got.m_events[0].m_commands.GetCount(), 2u);
    const SerializedPacketEventCommand& first = got.m_events[0].m_commands[0];
    EXPECT_STREQ(first.m_command.c_str(), "ShowScreen");
    ASSERT_EQ(first.m_parameters.GetCount(), 2u);
    EXPECT_STREQ(first.m_parameters[0].c_str(), "a");
    EXPECT_STREQ(first.m_parameters[1].c_str(), "b");
    EXPECT_STREQ(got.m_events[0].m_commands[1].m_command.c_str(), "exit");

    // The broken state consumed its marker only; the next state reads from the following word.
    ASSERT_EQ(got.m_states.GetCount(), 2u);
    EXPECT_EQ(got.m_states[0].m_marker, 0x53504354u);
    EXPECT_EQ(got.m_states[0].m_name.c_str(), nullptr);
    EXPECT_STREQ(got.m_states[1].m_name.c_str(), "pressed");
    EXPECT_EQ(got.m_states[1].m_locationX, -3);
    EXPECT_EQ(got.m_states[1].m_locationY, 40);
    EXPECT_EQ(got.m_states[1].m_properties.m_floats.m_body.m_entries.GetCount(), 1u);

    ASSERT_EQ(got.m_dataSourceBindings.GetCount(), 2u);
    EXPECT_STREQ(got.m_dataSourceBindings[0].m_path.c_str(), "player.score");
    // Binding strings are read plain: a reference binds a property without a name.
    EXPECT_EQ(got.m_dataSourceBindings[1].m_propertyName.c_str(), nullptr);
    // Reading this path correctly shows that the reference before it was consumed in full, all
    // four words, although it produced no text.
    EXPECT_STREQ(got.m_dataSourceBindings[1].m_path.c_str(), "player.name");
}

// Damages one checked marker at a time, then shows the opposite for markers inside a map, which
// are kept as read and do not fail the component.
TEST(SerializedPacketComponent, CheckedMarkersFailThePacket)
{
    struct Case
    {
        const char* what;
        void (*damage)(SerializedPacketComponent&);
    };
    // The lambdas capture nothing, so they convert to the plain function pointer in Case, and each
    // one changes a single marker of an otherwise valid component.
    const Case cases[] = {
        {"header marker", [](SerializedPacketComponent& c) { c.m_header.m_marker = 0x55494349u; }},
        {"body marker", [](SerializedPacketComponent& c) { c.m_body.m_marker = 0xCB980002u; }},
        {"property marker", [](SerializedPacketComponent& c) { c.m_body.m_propertyMarker = 0u; }},
        {"container marker", [](SerializedPacketComponent& c) { c.m_body.m_properties.m_marker = 0x53504D44u; }},
        {"footer", [](SerializedPacketComponent& c) { c.m_footer.m_marker = 0xCF980002u; }},
    };
    for (const Case& c : cases)
    {
        ScreenFileFixture file = Names();
        file.components.push_back(Component(-1, 0, "root"));
        file.components.push_back(Component(0, 1, "button"));
        file.components.push_back(Component(0, 1, "after"));
        // The middle component is damaged and the one after it stays valid, so a reader that
        // skipped the bad packet and went on would return more than the single component expected
        // below.
        c.damage(file.components[1]);
        ScreenFileFixture read;
        bool failed = false;
        // The call still returns true for a file with a bad component; the failure is reported
        // through the flag, with the components read before it kept.
        ASSERT_TRUE(ReadScreenFileFixture(WriteScreenFile(file), read, &failed)) << c.what;
        EXPECT_TRUE(failed) << c.what;
        // Nothing after a failed packet is trusted: it cannot be framed.
        ASSERT_EQ(read.components.size(), 1u) << c.what;
        EXPECT_STREQ(read.components[0].m_body.m_id.c_str(), "root");
    }

    // Unchecked markers inside a map do not stop the container: a bad map header reads no further
    // than its marker, and the next field is read from there.
    ScreenFileFixture file = Names();
    file.components.push_back(Component(-1, 0, "root"));
    SerializedPacketPropertyMapContainer& properties = file.components[0].m_body.m_properties;
    properties.m_marker = c_propertyContainerFull;
    properties.m_bools.m_header.m_marker = 0x0007AAA2u;
    // The trailer is changed as well, so the test covers a wrong word at both ends of the same
    // map.
    properties.m_bools.m_trailer = 0x12345678u;
    ScreenFileFixture read;
    bool failed = true;
    ASSERT_TRUE(ReadScreenFileFixture(WriteScreenFile(file), read, &failed));
    EXPECT_FALSE(failed);
    EXPECT_EQ(read.components[0].m_body.m_properties.m_bools.m_header.m_marker, 0x0007AAA2u);
}

// One animation name holds two records, the older layout first, so the second record also proves
// that the first was consumed to its exact end.
TEST(SerializedPacketAnimation, RecordsOfBothLayoutsReadTheirTracks)
{
    ScreenFileFixture read = RoundTrip(AnimatedFile());
    const auto& entries = read.components[0].m_body.m_animations.m_body.m_entries;
    ASSERT_EQ(entries.GetCount(), 1u);
    EXPECT_STREQ(entries[0].m_name.c_str(), "fadeIn");
    ASSERT_EQ(entries[0].m_animations.GetCount(), 2u);

    // The older record has no uint tracks on file: its colour tracks follow the int tracks.
    const SerializedPacketAnimation& older = entries[0].m_animations[0];
    EXPECT_EQ(older.m_tag, c_animationRecordOlder);
    EXPECT_EQ(older.m_skuIndex, 1u);
    EXPECT_EQ(older.m_uintTracks.GetCount(), 0u);
    ASSERT_EQ(older.m_colourTracks.GetCount(), 1u);
    EXPECT_STREQ(older.m_colourTracks[0].m_propertyName.c_str(), "tint");
    // The fraction survives because colour channels are held as floats in the packet; nothing
    // rounds them while reading.
    EXPECT_EQ(older.m_colourTracks[0].m_keyframes[0].m_value.x, 128.9f);

    const SerializedPacketAnimation& current = entries[0].m_animations[1];
    EXPECT_EQ(current.m_loop, -1);
    EXPECT_STREQ(current.m_nextAnimation.c_str(), "idle");
    EXPECT_EQ(current.m_hasGhostFrame, 1u);
    ASSERT_EQ(current.m_uintTracks.GetCount(), 1u);
    EXPECT_EQ(current.m_uintTracks[0].m_keyframes[0].m_value, 7u);
    const auto& alpha = current.m_floatTracks[0];
    EXPECT_STREQ(alpha.m_propertyName.c_str(), "alpha");
    EXPECT_EQ(alpha.m_ghostInterpolation, 38u);
    ASSERT_EQ(alpha.m_keyframes.GetCount(), 3u);
    EXPECT_EQ(alpha.m_keyframes[1].m_tag, c_keyframeWithoutGhost);
    // This keyframe has no ghost word on file, so the field stays 0, and the third keyframe still
    // reads correctly because the word was not skipped over either.
    EXPECT_EQ(alpha.m_keyframes[1].m_ghost.GetWord(), 0u);
    EXPECT_EQ(alpha.m_keyframes[1].m_value, 0.5f);
    EXPECT_EQ(alpha.m_keyframes[2].m_ghost.GetWord(), 1u);
    EXPECT_EQ(alpha.m_keyframes[2].m_time, 200u);
    EXPECT_EQ(alpha.m_keyframes[0].m_interpolation, 39u);
    ASSERT_EQ(current.m_eventTrack.m_keyframes.GetCount(), 2u);
    EXPECT_EQ(current.m_eventTrack.m_keyframes[0].m_time, 250u);
    EXPECT_STREQ(current.m_eventTrack.m_keyframes[0].m_value.m_commands[0].m_command.c_str(), "PlaySound");
    EXPECT_STREQ(current.m_eventTrack.m_keyframes[0].m_value.m_commands[0].m_parameters[0].c_str(), "click");
    // The second event keyframe has no commands, and an empty command list is a valid event.
    EXPECT_EQ(current.m_eventTrack.m_keyframes[1].m_value.m_commands.GetCount(), 0u);
}

// Checks how many bytes each keyframe tag stands for. A vector2 keyframe without the ghost word is
// tag, time, two floats and interpolation, 20 bytes; the ghost word makes it 24, and an unknown
// tag counts for its own 4 bytes only. The whole records are therefore 120, 124 and 104 bytes.
TEST(SerializedPacketAnimation, KeyframeTagsDecideTheirSize)
{
    struct Case
    {
        unsigned int tag;
        unsigned int recordBytes;
    };
    // Record words (24), ten track counts (40), a vector2 track of tag, name "pos", count, one keyframe
    // and ghost interpolation (20 + keyframe), the empty event track (16).
    for (const Case& c : {Case{c_keyframeWithoutGhost, 24 + 40 + 20 + 20 + 16},
                          Case{c_keyframeWithGhost, 24 + 40 + 20 + 24 + 16}, Case{0x55494B48u, 24 + 40 + 20 + 4 + 16}})
    {
        SerializedPacketAnimation record;
        auto& track = record.m_vector2Tracks.Append();
        track.m_propertyName = Text("pos");
        track.m_keyframes.Append().m_tag = c.tag;
        // Set for the unknown tag too, where neither writer nor reader handles them, so the checks
        // below can expect the defaults of 0 after reading.
        track.m_keyframes[0].m_value = _Vector2<float>(3.0f, -4.0f);
        track.m_keyframes[0].m_time = 16;
        ScreenFileWriter writer(Endian::Big, c_screenFileCurrentVersion);
        writer.Value(record);
        const std::string bytes = writer.Result();
        SerializedScreenFileReader reader(bytes.data(), static_cast<unsigned int>(bytes.size()));
        SerializedPacketAnimation read;
        Read(reader, read);
        // Position and written size are compared separately: a reader and a writer that were wrong
        // in the same way would still agree with each other but not with the counted size.
        EXPECT_EQ(reader.GetStream().GetPosition(), c.recordBytes) << std::hex << c.tag;
        EXPECT_EQ(bytes.size(), c.recordBytes) << std::hex << c.tag;
        ASSERT_EQ(read.m_vector2Tracks.GetCount(), 1u);
        const auto& keyframe = read.m_vector2Tracks[0].m_keyframes[0];
        EXPECT_EQ(keyframe.m_time, c.tag == 0x55494B48u ? 0u : 16u) << std::hex << c.tag;
        EXPECT_EQ(keyframe.m_value.y, c.tag == 0x55494B48u ? 0.0f : -4.0f) << std::hex << c.tag;
    }

    // An unknown record tag is all that is read of the record.
    const std::string bytes = std::string("\x55\x49\x53\x43", 4) + std::string(8, '\x01');
    SerializedScreenFileReader reader(bytes.data(), static_cast<unsigned int>(bytes.size()));
    SerializedPacketAnimation read;
    // Preset to a value other than the default, so that finding 5 afterwards proves the field was
    // not touched. Eight more bytes follow the tag, so the read stops because of the tag and not
    // for lack of data.
    read.m_loop = 5;
    Read(reader, read);
    EXPECT_EQ(read.m_tag, 0x55495343u);
    EXPECT_EQ(read.m_loop, 5);
    EXPECT_EQ(reader.GetStream().GetPosition(), 4u);
}

// Cuts a file in the middle of a keyframe and reads the track alone, then the whole file, to show
// that complete keyframes are kept while the component around them is rejected.
TEST(SerializedPacketAnimation, ACutInsideTheThirdKeyframeKeepsTwo)
{
    const std::string bytes = WriteScreenFile(AnimatedFile());
    // The float track starts with its tag and its name, a reference to property name 0.
    const std::string trackStart = std::string("UIATTAB\0\0\0\0\x02\0\0\0\x02\0\0\0\0", 20);
    // The 20 bytes are five words: track tag, reference marker, kind 2, table type 2 and index 0.
    // The length is given explicitly because the literal contains zero bytes and would otherwise
    // end at the first one.
    const size_t trackAt = bytes.find(trackStart);
    ASSERT_NE(trackAt, std::string::npos);
    // Keyframes follow the count: UIKG (20 bytes), UIKF (16), then the third; cut 10 bytes into it.
    const size_t thirdAt = trackAt + 20 + 4 + 20 + 16;
    ASSERT_EQ(bytes.substr(thirdAt, 4), "UIKG");

    // Ten bytes hold the tag, the time and half of the float value, so the cut falls inside a
    // field and not between two.
    const std::string cut = bytes.substr(0, thirdAt + 10);
    SerializedScreenFileReader reader(cut.data(), static_cast<unsigned int>(cut.size()));
    SerializedLoaderPacket& loader = reader.GetLoaderPacket();
    // Has to run before the track is read: the track name is a reference, and it becomes "alpha"
    // only with the string tables loaded here.
    ASSERT_TRUE(loader.LoadHeader(reader));
    // The bytes between the header and the track are read into a scratch buffer just to move the
    // stream forward to trackAt.
    std::string skipped(trackAt - reader.GetStream().GetPosition(), '\0');
    reader.GetStream().ReadBytes(skipped.data(), static_cast<unsigned int>(skipped.size()));
    ASSERT_EQ(reader.GetStream().GetPosition(), trackAt);
    SerializedPacketAnimationTrack<float> track;
    Read(reader, track);
    EXPECT_TRUE(reader.GetStream().HasOverrun());
    EXPECT_STREQ(track.m_propertyName.c_str(), "alpha");
    // The count stored in the file stays available as 3, while GetCount covers only the two
    // keyframes that were read completely.
    EXPECT_EQ(track.m_keyframes.GetCountAsRead(), 3u);
    ASSERT_EQ(track.m_keyframes.GetCount(), 2u);
    EXPECT_EQ(track.m_keyframes[1].m_time, 100u);

    // The whole packet fails at its footer, and no more components follow it than the whole file has.
    ScreenFileFixture read;
    bool failed = false;
    ASSERT_TRUE(ReadScreenFileFixture(cut, read, &failed));
    EXPECT_TRUE(failed);
    EXPECT_TRUE(read.components.empty());
}
// Compares bytes and not fields, so anything the reader drops or changes shows up as a difference,
// including words it does not check.
TEST(SerializedScreenFileRoundTrip, WhatIsReadWritesBackToTheSameBytes)
{
    for (unsigned int version : {0x01010801u, 0x01010A00u, 0x01010E01u, 0x01011000u, 0x01011101u})
    {
        for (unsigned int order : {static_cast<unsigned int>(Endian::Big), static_cast<unsigned int>(Endian::Little)})
        {
            const std::string bytes = WriteScreenFile(RichFile(version), order);
            ScreenFileFixture read = RoundTrip(RichFile(version), order);
            // References have to go out as table and index again even after they were resolved to
            // text, otherwise the rewritten file would differ from the first.
            EXPECT_EQ(WriteScreenFile(read, order), bytes) << std::hex << version << " " << order;
            // Asserted before the indexing below, which would run past the end of the vector if a
            // component were missing.
            ASSERT_EQ(read.components.size(), 3u);
            EXPECT_EQ(read.components[2].m_body.m_parentIndex, 1);
            EXPECT_EQ(read.components[1].m_header.m_isTemplateChild.GetWord(), 1u);
            // Component ids are references into list 7, which files before 0x01010B01 do not carry.
            const char* id = read.components[1].m_body.m_id.c_str();
            if (version >= c_screenFileVersionEightNameLists)
            {
                EXPECT_STREQ(id, "button") << std::hex << version;
            }
            else
            {
                EXPECT_EQ(id, nullptr) << std::hex << version;
            }
        }
    }
}

// Reads every prefix of a file, from no bytes to all of them, so each field is cut at each of its
// bytes at least once.
TEST(SerializedScreenFileRoundTrip, EveryTruncationReadsSafelyAndNeverGainsComponents)
{
    const std::string bytes = WriteScreenFile(RichFile(c_screenFileCurrentVersion));
    size_t wholeComponents = 0;
    for (size_t size = 0; size <= bytes.size(); ++size)
    {
        ScreenFileFixture read;
        bool failed = false;
        bool overrun = false;
        // The return value is not checked, since the prefixes are judged by the overrun flag and
        // the number of components.
        ReadScreenFileFixture(bytes.substr(0, size), read, &failed, &overrun);
        ASSERT_LE(read.components.size(), 3u) << size;
        // Only the end word may be missing from a file that still reads every component.
        if (size + 4 < bytes.size())
        {
            EXPECT_TRUE(overrun) << size;
        }
        // For a file of N bytes this holds for the sizes N - 4 to N, which gives the five counted
        // below; a sixth would mean that a component was accepted with part of it missing.
        if (read.components.size() == 3)
            ++wholeComponents;
    }
    EXPECT_EQ(wholeComponents, 5u); // the whole file and the four cuts inside its end word
}
} // namespace
