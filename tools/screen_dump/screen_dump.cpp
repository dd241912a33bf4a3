/*
 * Turns the bytes of a screen file into indented plain text in two ways. The packet dump reads
 * header, name lists, components and end word in file order through one reader, and prints each
 * part once it has been read, so the text up to the damage survives a failure. The tree dump has
 * the engine load the same bytes into a definition tree and walks that depth first. Both return
 * whether the file was whole and set a message when it was not. Packet entries print as stored,
 * while the tree sorts properties and tracks by name, so trees loaded in different orders can
 * still match.
 */
#include "tools/screen_dump/screen_dump.h"

#include "engine/ui/definitions/component_instantiation_definition.h"
#include "engine/ui/definitions/serialized_packet_component.h"

#include <cstdio>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>
#include <string>

namespace ScreenDump
{
namespace
{
using namespace Plinth;
using namespace Plinth::Lattice::Serialization;

// Labels for the name lists, looked up by list index in Dump, so their order must match the order
// of the lists. If NameListCount grows without a new label here, the array still compiles but ends
// in a null pointer, which Dump would then append to a string.
const char* const c_listNames[NameListCount] = {"skus",  "templates", "names",  "ids",
                                                "properties", "events", "component ids", "animations"};

// Zero-padded to eight digits, so 0x1a prints as 0x0000001a and words line up. That is ten
// characters and a terminator, which fits the buffer.
std::string Hex(unsigned int word)
{
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "0x%08x", word);
    return buffer;
}

// Nine significant digits are enough to tell any two finite floats apart, so different values
// never print alike: 0.1f gives 0.100000001, while 1.0f gives just 1.
std::string Number(float value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%.9g", static_cast<double>(value));
    return buffer;
}

// Escapes everything outside printable ASCII, so a string can neither break its output line nor
// end its quotes early. A null pointer prints as "", the same as an empty string.
std::string Quoted(const char* text)
{
    std::string out = "\"";
    for (const char* at = text; at != nullptr && *at != '\0'; ++at)
    {
        // As an unsigned char, byte 0xE9 is 233 and prints as \xe9. A negative char would widen to
        // a negative int and print as ffffffe9.
        const unsigned char c = static_cast<unsigned char>(*at);
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += static_cast<char>(c);
        }
        else if (c < 0x20 || c >= 0x7F)
        {
            // Holds a backslash, an x, two digits and the terminator; a newline becomes \x0a.
            char buffer[8];
            std::snprintf(buffer, sizeof(buffer), "\\x%02x", c);
            out += buffer;
        }
        else
        {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// Inline text quoted; a reference as its table and index, with the text it resolved to or "?".
std::string Str(const SerializedPacketString& string)
{
    if (!string.IsReference())
        return Quoted(string.c_str());
    std::string out = "@" + std::to_string(string.GetTableType()) + ":" + std::to_string(string.GetTableIndex());
    // A resolved reference prints like @2:17="Title", an unresolved one like @2:17=?. The table
    // and index stay in both, so a reference that leads nowhere can still be traced.
    return out + (string.GetResolvedEntry() != nullptr ? "=" + Quoted(string.c_str()) : "=?");
}

// The Value overloads let the Map and Tracks templates print any property type with one call; a
// new type needs an overload here. They must stand before Printer, because for built-in types such
// as float a template finds only the functions declared ahead of it. This one prints the stored
// word rather than true or false, so a word other than 0 or 1 stays visible.
std::string Value(const Boolean& value)
{
    return std::to_string(value.GetWord());
}
std::string Value(float value)
{
    return Number(value);
}
std::string Value(int value)
{
    return std::to_string(value);
}
std::string Value(unsigned int value)
{
    return std::to_string(value);
}
std::string Value(const _Vector2<float>& value)
{
    return "(" + Number(value.x) + ", " + Number(value.y) + ")";
}
std::string Value(const _Vector3<float>& value)
{
    return "(" + Number(value.x) + ", " + Number(value.y) + ", " + Number(value.z) + ")";
}
std::string Value(const _Vector4<float>& value)
{
    return "(" + Number(value.x) + ", " + Number(value.y) + ", " + Number(value.z) + ", " + Number(value.w) + ")";
}
std::string Value(const SerializedPacketString& value)
{
    return Str(value);
}

// Appends the packet dump to one string. Depth is passed into each call instead of being kept, so
// the methods can be called in any nesting and an early return leaves no indentation to undo.
class Printer
{
public:
    explicit Printer(std::string& text) : m_text(text) {}

    // Indents by two spaces a level, so depth 3 starts at column six. The depth must not be
    // negative: the cast to size_t would turn it into a huge count.
    void Line(int depth, const std::string& line)
    {
        m_text.append(static_cast<size_t>(depth) * 2, ' ');
        m_text += line;
        m_text += '\n';
    }

    // Prints the whole list on one line with its count first, so an empty list still shows, as in
    // "names skus (0):".
    void Strings(int depth, const std::string& what, const SerializedPacketArray<SerializedPacketString>& strings)
    {
        std::string line = what + " (" + std::to_string(strings.GetCount()) + "):";
        for (const SerializedPacketString& string : strings)
            line += " " + Str(string);
        Line(depth, line);
    }

    // Gives each command its own line: the command, its parameters, then the second list after a
    // bar, as in "Play" "click" | "slow".
    void Commands(int depth, const SerializedPacketArray<SerializedPacketEventCommand>& commands)
    {
        for (const SerializedPacketEventCommand& command : commands)
        {
            std::string line = Str(command.m_command);
            for (const SerializedPacketString& parameter : command.m_parameters)
                line += " " + Str(parameter);
            // The bar appears only when the second list has entries, so a line without one means
            // that list is empty and not that it was left out.
            if (command.m_secondList.GetCount() > 0)
            {
                line += " |";
                for (const SerializedPacketString& extra : command.m_secondList)
                    line += " " + Str(extra);
            }
            Line(depth, line);
        }
    }

    // Prints one typed map of a container, one line per property. An empty map with the usual
    // markers adds no line at all, which keeps containers with few properties short.
    template <typename T>
    void Map(int depth, const char* type, const SerializedPacketPropertyMap<T>& map)
    {
        // Markers are shown only where they are not what a writer writes.
        if (map.m_header.m_marker != c_propertyMapHeaderMarker || map.m_trailer != c_propertyMapTrailer ||
            (map.m_body.m_marker != c_propertyMapBodyEmpty && map.m_body.m_marker != c_propertyMapBodyEntries))
        {
            Line(depth, std::string(type) + " map: header " + Hex(map.m_header.m_marker) + " body " +
                            Hex(map.m_body.m_marker) + " trailer " + Hex(map.m_trailer));
        }
        for (const SerializedPacketPropertyMapEntryPair<T>& pair : map.m_body.m_entries)
        {
            const SerializedPacketPropertyMapEntry<T>& entry = pair.m_entry;
            std::string line = std::string(type) + " " + Str(pair.m_name) + ": value " + Value(entry.m_value);
            // The list part is left out when empty, so most of the line is the name and its single
            // value.
            if (entry.m_valueList.GetCount() > 0)
            {
                line += ", list";
                for (const T& value : entry.m_valueList)
                    line += " " + Value(value);
            }
            Line(depth, line);
            // Values for single SKUs go one level below their property. The SKU is shown as the
            // stored index; the tree dump shows SKU names instead.
            for (const SerializedPacketSkuValue<T>& skuValue : entry.m_skuValues)
                Line(depth + 1, "sku " + std::to_string(skuValue.m_skuIndex) + ": " + Value(skuValue.m_value));
        }
    }

    // The marker decides which maps follow the heading: SPMF has ten, SPMC the same without the
    // uint map, and SPME none, so it returns after its heading.
    void Container(int depth, const std::string& what, const SerializedPacketPropertyMapContainer& container)
    {
        const char* kind = container.m_marker == c_propertyContainerFull     ? "SPMF"
                           : container.m_marker == c_propertyContainerNoUint ? "SPMC"
                                                                             : "SPME";
        Line(depth, what + ": " + kind);
        if (container.m_marker == c_propertyContainerEmpty)
            return;
        Map(depth + 1, "bool", container.m_bools);
        Map(depth + 1, "string", container.m_strings);
        Map(depth + 1, "vector3", container.m_vector3s);
        Map(depth + 1, "vector2", container.m_vector2s);
        Map(depth + 1, "float", container.m_floats);
        Map(depth + 1, "rotation", container.m_rotations);
        Map(depth + 1, "int", container.m_ints);
        if (container.m_marker == c_propertyContainerFull)
            Map(depth + 1, "uint", container.m_uints);
        Map(depth + 1, "colour", container.m_colours);
        Map(depth + 1, "vector4", container.m_vector4s);
    }

    // Builds the opening of a keyframe line, such as "UIKG 250 ms lerp 1 ghost 0", and leaves the
    // caller to add the payload, which differs between tracks and events. For an unknown tag it
    // prints the tag itself and hands back an empty line, so callers must test for that before
    // adding anything.
    template <typename T>
    void Keyframe(int depth, const SerializedPacketAnimationKeyframe<T>& keyframe, std::string& line)
    {
        if (keyframe.m_tag == c_keyframeWithGhost)
            line = "UIKG";
        else if (keyframe.m_tag == c_keyframeWithoutGhost)
            line = "UIKF";
        else
        {
            Line(depth, "keyframe tag " + Hex(keyframe.m_tag));
            line.clear();
            return;
        }
        line += " " + std::to_string(keyframe.m_time) + " ms lerp " + std::to_string(keyframe.m_interpolation);
        // Only one of the two tags comes with a ghost word. Leaving it out for the other keeps a
        // missing word from looking like a stored 0.
        if (keyframe.m_tag == c_keyframeWithGhost)
            line += " ghost " + std::to_string(keyframe.m_ghost.GetWord());
    }

    // Prints a heading for each track, even one with no keyframes, and the keyframes one level
    // below it.
    template <typename T>
    void Tracks(int depth, const char* type, const SerializedPacketArray<SerializedPacketAnimationTrack<T>>& tracks)
    {
        for (const SerializedPacketAnimationTrack<T>& track : tracks)
        {
            Line(depth, std::string(type) + " track " + Str(track.m_propertyName) + " ghost lerp " +
                            std::to_string(track.m_ghostInterpolation));
            for (const SerializedPacketAnimationKeyframe<T>& keyframe : track.m_keyframes)
            {
                std::string line;
                Keyframe(depth + 1, keyframe, line);
                // An empty line means Keyframe has already reported a bad tag. The value is then
                // skipped and the loop goes on with the next keyframe.
                if (!line.empty())
                    Line(depth + 1, line + ": " + Value(keyframe.m_value));
            }
        }
    }

    void Animation(int depth, const SerializedPacketAnimation& animation)
    {
        // With neither known tag the other fields have no agreed meaning, so the record is reduced
        // to its tag and the caller goes on to the next one.
        if (animation.m_tag != c_animationRecordCurrent && animation.m_tag != c_animationRecordOlder)
        {
            Line(depth, "record tag " + Hex(animation.m_tag));
            return;
        }
        Line(depth, std::string(animation.m_tag == c_animationRecordCurrent ? "UISB" : "UISA") + " sku " +
                        std::to_string(animation.m_skuIndex) + " loop " + std::to_string(animation.m_loop) +
                        " next " + Str(animation.m_nextAnimation) + " ghost frame " +
                        std::to_string(animation.m_hasGhostFrame) + " reserved " + Hex(animation.m_reserved));
        Tracks(depth + 1, "bool", animation.m_boolTracks);
        Tracks(depth + 1, "string", animation.m_stringTracks);
        Tracks(depth + 1, "vector3", animation.m_vector3Tracks);
        Tracks(depth + 1, "vector2", animation.m_vector2Tracks);
        Tracks(depth + 1, "float", animation.m_floatTracks);
        Tracks(depth + 1, "rotation", animation.m_rotationTracks);
        Tracks(depth + 1, "int", animation.m_intTracks);
        Tracks(depth + 1, "uint", animation.m_uintTracks);
        Tracks(depth + 1, "colour", animation.m_colourTracks);
        Tracks(depth + 1, "vector4", animation.m_vector4Tracks);
        // Event keyframes carry a name and commands instead of a value, so they cannot go through
        // Tracks. They share Keyframe with it, and with that the rule about empty lines.
        for (const SerializedPacketAnimationKeyframe<SerializedPacketEvent>& keyframe :
             animation.m_eventTrack.m_keyframes)
        {
            std::string line;
            Keyframe(depth + 1, keyframe, line);
            if (line.empty())
                continue;
            Line(depth + 1, "event " + line + " " + Str(keyframe.m_value.m_name));
            Commands(depth + 2, keyframe.m_value.m_commands);
        }
    }

    // Prints one component at the left margin whatever its place in the hierarchy; nesting shows
    // only through the parent index. The version tells which optional fields the packet has, and
    // the loader supplies the template names.
    void Component(unsigned int index, const SerializedPacketComponent& component, unsigned int version,
                   const SerializedLoaderPacket& loader)
    {
        const SerializedPacketComponentHeader& header = component.m_header;
        const SerializedPacketComponentBody& body = component.m_body;
        Line(0, "component " + std::to_string(index));
        std::string line = "template child " + std::to_string(header.m_isTemplateChild.GetWord()) + " reserved " +
                           Hex(header.m_reserved);
        // Tested for equality because the extra word is shown for this one version only, while the
        // style string further down is shown for its version and all later ones.
        if (version == c_screenFileVersionExtraWords)
            line += " extra " + Hex(header.m_extraWord);
        Line(1, line);
        Line(1, "id " + Str(body.m_id));
        Line(1, "parent " + std::to_string(body.m_parentIndex));
        // The packet holds only an index into the template names. An index without a name prints
        // as "template 40 ?" and does not stop the dump.
        const auto* type = loader.GetTemplateName(body.m_templateIndex);
        Line(1, "template " + std::to_string(body.m_templateIndex) + (type ? " " + Quoted(type->c_str()) : " ?"));
        Line(1, "reserved " + Hex(body.m_reserved) + " second " + Str(body.m_secondString));
        if (version >= c_screenFileVersionStyle)
            Line(1, "style " + Str(body.m_style));
        Container(1, "properties", body.m_properties);
        const auto& entries = body.m_animations.m_body.m_entries;
        Line(1, "animations (" + std::to_string(entries.GetCount()) + ")");
        for (const SerializedPacketSkuAnimationMap& entry : entries)
        {
            Line(2, Str(entry.m_name) + " (" + std::to_string(entry.m_animations.GetCount()) + ")");
            for (const SerializedPacketAnimation& animation : entry.m_animations)
                Animation(3, animation);
        }
        Line(1, "events (" + std::to_string(body.m_events.GetCount()) + ")");
        for (const SerializedPacketEvent& event : body.m_events)
        {
            Line(2, Str(event.m_name));
            Commands(3, event.m_commands);
        }
        Line(1, "states (" + std::to_string(body.m_states.GetCount()) + ")");
        for (const SerializedPacketComponentState& state : body.m_states)
        {
            // A state with the wrong marker shows the marker alone, and the states after it are
            // still printed.
            if (state.m_marker != c_componentStateMarker)
            {
                Line(2, "state marker " + Hex(state.m_marker));
                continue;
            }
            // The state's name and location become the heading of its container, which puts its
            // properties at depth 3.
            Container(2, Str(state.m_name) + " at (" + std::to_string(state.m_locationX) + ", " +
                             std::to_string(state.m_locationY) + ")",
                      state.m_properties);
        }
        Line(1, "bindings (" + std::to_string(body.m_dataSourceBindings.GetCount()) + ")");
        for (const SerializedPacketDataSourceBinding& binding : body.m_dataSourceBindings)
            Line(2, Str(binding.m_propertyName) + " <- " + Str(binding.m_path));
    }

private:
    // Belongs to the caller and must outlive the printer. What has been appended stays there when
    // a later read fails.
    std::string& m_text;
};

// Joins four bytes, highest first, whatever the byte order of the machine: 00 00 01 02 gives
// 0x00000102. The caller must make sure that at + 4 does not pass the end of the string.
unsigned int BigWordAt(const std::string& bytes, size_t at)
{
    unsigned int word = 0;
    for (size_t i = 0; i < 4; ++i)
        word = (word << 8) | static_cast<unsigned char>(bytes[at + i]);
    return word;
}

// Why a header was refused, told from its first words (the reader leaves nothing of a refused one).
std::string RefusedHeader(const std::string& bytes)
{
    // The two words read below, magic and version, take eight bytes, so this check covers both
    // BigWordAt calls.
    if (bytes.size() < 8)
        return "too short for a screen file header";
    const unsigned int magic = BigWordAt(bytes, 0);
    if (magic != c_screenFileMagic && magic != c_screenFileMagicSwapped)
        return "not a screen file (magic " + Hex(magic) + ")";
    unsigned int version = BigWordAt(bytes, 4);
    // The version can be judged only once the magic has told the byte order. In a swapped file the
    // bytes 12 00 00 00 are first read as 0x12000000, and the swap makes that 0x00000012.
    if (magic == c_screenFileMagicSwapped)
        version = __builtin_bswap32(version);
    if (version < c_screenFileOldestVersion || version > c_screenFileCurrentVersion)
        return "unsupported version " + Hex(version);
    // Reached by elimination: size, magic and version were all acceptable, so the refusal came
    // from something later in the header.
    return "the body header is damaged (body or string-table marker)";
}
} // namespace

// Returns false with a message at the first part that cannot be read, leaving in text all that was
// printed before it. The reads share one stream position, so they have to stay in file order.
bool Dump(const std::string& bytes, std::string& text, std::string& message)
{
    text.clear();
    message.clear();
    // The reader takes its size as a 32-bit number. Without this check a string of 0x100000001
    // bytes would be passed on as one byte long.
    if (bytes.size() > 0xFFFFFFFFu)
    {
        message = "too large for a screen file";
        return false;
    }
    SerializedScreenFileReader reader(bytes.data(), static_cast<unsigned int>(bytes.size()));
    SerializedLoaderPacket& loader = reader.GetLoaderPacket();
    // Nothing has been printed yet, so a refused header leaves the text empty and gives only the
    // message.
    if (!loader.LoadHeader(reader))
    {
        message = RefusedHeader(bytes);
        return false;
    }
    Printer out(text);
    const SerializedScreenFileHeader& header = loader.GetHeader();
    const unsigned int version = header.m_version;
    out.Line(0, "screen file");
    out.Line(1, std::string("byte order ") +
                    (reader.GetStream().GetEndianness() == Endian::Big ? "big-endian" : "little-endian"));
    out.Line(1, "version " + Hex(version));
    out.Line(1, "reserved " + Hex(header.m_reserved));
    // Fields that came with a later version are printed only from that version on, so an older
    // file does not seem to hold values it never stored.
    if (version >= c_screenFileVersionIdentifierBlock)
    {
        std::string identifier;
        for (uint8_t byte : header.m_identifier)
        {
            char buffer[4];
            std::snprintf(buffer, sizeof(buffer), "%02x", byte);
            identifier += buffer;
        }
        out.Line(1, "identifier " + identifier);
    }
    if (version >= c_screenFileVersionWorkspace)
        out.Line(1, "workspace " + std::to_string(header.m_workspaceWidth) + " x " +
                        std::to_string(header.m_workspaceHeight));
    const SerializedScreenFileBody& body = loader.GetBody();
    out.Line(1, "screen version " + Str(body.m_screenVersion));
    for (unsigned int list = 0; list < NameListCount; ++list)
        out.Strings(1, std::string("names ") + c_listNames[list], body.m_nameLists[list]);

    // The name lists are already in the text when this fails. The stream's overrun flag then tells
    // a file that stops too soon from one that goes on with the wrong marker.
    if (!loader.ReadComponentListHeader(reader))
    {
        message = reader.GetStream().HasOverrun() ? "the file ends inside its name lists"
                                                  : "the component list marker is missing";
        return false;
    }
    out.Line(1, "components " + std::to_string(body.m_componentCountAsRead));
    // Loops over the usable count, which can be lower than the count stored in the file. The line
    // above prints the stored one, and the difference is reported after the loop.
    for (unsigned int i = 0; i < body.m_componentCount; ++i)
    {
        // A new packet for each pass, so nothing from the previous component can show up in this
        // one. It is printed only after a complete read, so a damaged component adds no partial
        // text.
        SerializedPacketComponent component;
        if (!component.Read(reader))
        {
            message = "component packet " + std::to_string(i) +
                      (reader.GetStream().HasOverrun() ? " is cut short" : " is damaged");
            return false;
        }
        out.Component(i, component, version, loader);
    }
    // Comes after the loop so that the components which are there get printed first. With a stored
    // count of 50 and a usable count of 12, twelve are shown and then the dump fails.
    if (body.m_componentCountAsRead > body.m_componentCount)
    {
        message = "the file holds fewer components than its count of " + std::to_string(body.m_componentCountAsRead);
        return false;
    }
    // Must be taken before the end word is read, since that moves the stream. With 10 bytes left,
    // the output is the end word and "trailing bytes 6".
    const unsigned int remaining = reader.GetStream().GetRemaining();
    loader.ReadEndWord(reader);
    if (remaining < 4)
        out.Line(0, "end word missing");
    else
        out.Line(0, "end word " + Hex(loader.GetEndWord()));
    if (remaining > 4)
        out.Line(0, "trailing bytes " + std::to_string(remaining - 4));
    // A missing end word or trailing bytes are noted in the text but do not count as damage.
    return true;
}
} // namespace ScreenDump

namespace ScreenDump
{
namespace
{
using namespace Plinth;

// A value's SKU key may be null; it prints as "(null)" so that its line still shows.
const char* SkuText(const SkuDefinition* sku) { return sku ? sku->GetName()._GetPtr() : "(null)"; }

void Line(std::string& out, int depth, const std::string& text)
{
    out.append(static_cast<size_t>(depth) * 2, ' ');
    out += text;
    out += '\n';
}

// Prints the property if its values are of type T and returns whether they were. The static_cast
// relies entirely on the type check before it, so the two must name the same T. Each line pairs
// one SKU with its value.
template <typename T>
bool DumpTyped(const Lattice::LoadedPropertyGeneric& property, std::string& out, int depth)
{
    if (property.GetType() != UIPropertyType::GetPropertyTypeId<T>())
        return false;
    const auto& typed = static_cast<const Lattice::LoadedProperty<T>&>(property);
    for (const auto& pair : typed.GetValues())
        Line(out, depth, std::string("[") + SkuText(pair.first) + "] " + Serialize(pair.second)._GetPtr());
    return true;
}

// By name: the binary form keeps properties in value-type order, the XML form in document order.
void DumpProperties(const Lattice::LoadedPropertyMap& map, std::string& out, int depth)
{
    // Each property is first written to a string of its own, heading and values together, so that
    // sorting moves whole blocks and the values stay under their heading.
    std::vector<std::pair<std::string, std::string>> parts;
    for (auto it = map.Begin(); it != map.End(); ++it)
    {
        const Lattice::LoadedPropertyGeneric& property = *it->second;
        std::string text;
        Line(text, depth, std::string("property ") + property.GetName().c_str() + " type " +
                              std::to_string(property.GetType()));
        // Tries one type after another, and the || stops at the first match. A property of a type
        // not listed here keeps its heading but gets no value lines, so a new property type has to
        // be added to this chain.
        DumpTyped<bool>(property, text, depth + 1) || DumpTyped<AsciiString>(property, text, depth + 1) ||
            DumpTyped<_Vector3<float>>(property, text, depth + 1) || DumpTyped<_Vector2<float>>(property, text, depth + 1) ||
            DumpTyped<float>(property, text, depth + 1) || DumpTyped<ComponentRotation>(property, text, depth + 1) ||
            DumpTyped<int>(property, text, depth + 1) || DumpTyped<Colour>(property, text, depth + 1) ||
            DumpTyped<_Vector4<float>>(property, text, depth + 1) || DumpTyped<unsigned int>(property, text, depth + 1);
        parts.emplace_back(property.GetName().c_str(), text);
    }
    // Sorts by name first and by the written text when names are equal, so the result does not
    // depend on the order in the map.
    std::sort(parts.begin(), parts.end());
    for (const auto& part : parts)
        out += part.second;
}

void DumpCommands(const std::vector<UIEventCommand>& commands, std::string& out, int depth)
{
    for (const UIEventCommand& command : commands)
    {
        std::string line = std::string("command ") + command.GetName().c_str();
        for (const auto& param : command.GetParams())
            line += std::string(" \"") + param.c_str() + "\"";
        Line(out, depth, line);
    }
}

// Prints one SKU's form of an animation: its settings, then tracks, then keyframe events. An
// animation with forms for three SKUs comes through here three times.
void DumpAnimation(const ComponentInstantiationAnimation& animation, std::string& out, int depth)
{
    Line(out, depth, std::string("sku ") + animation.sku.c_str() + " loop " + std::to_string(animation.loop) +
                         " next \"" + animation.nextAnimation.c_str() + "\" ghostFrame " +
                         std::to_string(animation.hasGhostFrame));
    // Tracks by name, for the same reason as properties.
    std::vector<std::pair<std::string, ComponentInstantiationAnimation::KeyframeTrackGeneric*>> tracks;
    for (const auto& entry : animation.tracks)
        tracks.emplace_back(entry.second->propertyName.c_str(), entry.second);
    // Compares names only. The default comparison of pairs would settle equal names by pointer
    // address, which can differ from run to run.
    std::sort(tracks.begin(), tracks.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : tracks)
    {
        ComponentInstantiationAnimation::KeyframeTrackGeneric* track = entry.second;
        Line(out, depth + 1, std::string("track ") + track->propertyName.c_str() + " type " +
                                 std::to_string(track->propertyType) + " ghostInterpolation " +
                                 std::to_string(static_cast<int>(track->GetGhostInterpolation())));
        for (unsigned int i = 0; i < track->GetNumKeyframes(); ++i)
        {
            ComponentInstantiationAnimation::GenericKeyFrameType* keyframe = track->GetKeyframe(i);
            Line(out, depth + 2, "at " + std::to_string(keyframe->time.GetTimeMillis()) + " " +
                                     std::to_string(static_cast<int>(keyframe->GetInterpolation())) +
                                     (keyframe->IsGhost() ? " ghost" : " ") + keyframe->Serialize()._GetPtr());
        }
    }
    for (const auto& event : animation.keyframeEvents)
    {
        Line(out, depth + 1, "event at " + std::to_string(event.time.GetTimeMillis()));
        DumpCommands(event.commands, out, depth + 2);
    }
}

// Prints a definition's own contents one level in, then calls itself for each child at that same
// level, so indentation follows the parent and child links. States, animations and events keep the
// order of their containers.
void DumpNode(const ComponentInstantiationDefinition& d, std::string& out, int depth)
{
    Line(out, depth, std::string("definition ") + d.m_typeName.c_str() + " id \"" + d.m_id.c_str() + "\" style \"" +
                         d.m_style.c_str() + "\" version \"" + d.m_version.c_str() + "\" screen " +
                         std::to_string(d.m_isScreen) + " templateChild " + std::to_string(d.m_isTemplateChild) +
                         " workspace " + std::to_string(d.GetWorkspaceSize()[0]) + "x" +
                         std::to_string(d.GetWorkspaceSize()[1]));
    DumpProperties(d.m_properties, out, depth + 1);
    for (const auto& state : d.m_states)
    {
        Line(out, depth + 1, std::string("state ") + state.second.name.c_str() + " at " +
                                 std::to_string(state.second.location[0]) + "," + std::to_string(state.second.location[1]));
        DumpProperties(state.second.properties, out, depth + 2);
    }
    for (const auto& animation : d.m_animations)
    {
        Line(out, depth + 1, std::string("animation ") + animation.first.c_str());
        for (const auto& sku : animation.second)
            DumpAnimation(sku.second, out, depth + 2);
    }
    for (const auto& event : d.m_events)
    {
        Line(out, depth + 1, std::string("event ") + event.first.c_str());
        DumpCommands(event.second, out, depth + 2);
    }
    // The binding object is optional, and a definition without one prints no binding lines.
    if (d.m_dataSourceBinding.GetPtr())
    {
        for (const auto& binding : d.m_dataSourceBinding->GetBindings())
            Line(out, depth + 1, std::string("binding ") + binding.first._GetPtr() + " " +
                                     Serialize(binding.second)._GetPtr());
    }
    // Children form a linked list, reached through the first child and followed by sibling until
    // null, so they print in the order of that list.
    for (const ComponentInstantiationDefinition* c = d.GetFirstChild(); c; c = c->GetNextSibling())
        DumpNode(*c, out, depth + 1);
}
} // namespace

// Works on any built definition, whatever it was loaded from, and starts it at the left margin.
std::string DumpDefinitionTree(const Plinth::ComponentInstantiationDefinition& root)
{
    std::string out;
    DumpNode(root, out, 0);
    return out;
}

// Loading needs the engine's component definitions and SKUs, so main installs the definitions and
// initialises the user interface manager before this call. The tree is freed on return, which is
// before main destroys the manager.
bool DumpTree(const std::string& bytes, std::string& text, std::string& message)
{
    Plinth::Lattice::Serialization::SerializedScreenFileReader reader(bytes.data(),
                                                                      static_cast<unsigned int>(bytes.size()));
    std::unique_ptr<Plinth::ComponentInstantiationDefinition> root(Plinth::ComponentInstantiationDefinition::NewScreen());
    const bool whole = root->LoadFromSerializedData(reader);
    // Written before the result is looked at, so a damaged file still yields the part of the tree
    // that was built. The message is set only on failure.
    text = DumpDefinitionTree(*root);
    if (!whole)
        message = "the file is damaged; the tree holds what was read before the damage";
    return whole;
}
} // namespace ScreenDump
