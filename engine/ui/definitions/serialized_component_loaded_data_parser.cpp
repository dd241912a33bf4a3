/*
 * Turns the packets of one component into the members of a ComponentInstantiationDefinition.
 * Properties, animations, events, states and data bindings are handled apart, each filling its own
 * member of the definition. Most names go through DeserializeString, which takes ids from the
 * loader's tables where it can, and property and keyframe values go through ConvertValue. Sku
 * indexes are looked up in the loader, and whatever belongs to an unknown sku is skipped while the
 * rest goes on.
 */
#include "engine/ui/definitions/serialized_component_loaded_data_parser.h"

#include "engine/ui/core/data_source_path.h"

#include <cmath>

namespace Plinth
{
namespace Lattice
{
namespace Serialization
{
namespace
{
// The general form has no body, so using DeserializeString with a table that has no case below
// fails to compile instead of picking a wrong number.
template <typename Table>
constexpr unsigned int TableTypeOf();
template <>
constexpr unsigned int TableTypeOf<Internal::IDStringTableDefault>() { return StringTableId::Default; }
template <>
constexpr unsigned int TableTypeOf<Internal::PropertyNameTable>() { return StringTableId::PropertyName; }
template <>
constexpr unsigned int TableTypeOf<Internal::EventCommandNameTable>() { return StringTableId::EventCommand; }
template <>
constexpr unsigned int TableTypeOf<Internal::ComponentIdTable>() { return StringTableId::ComponentId; }
template <>
constexpr unsigned int TableTypeOf<Internal::AnimationNameTable>() { return StringTableId::AnimationName; }

// A string without text gives an empty one, so callers can pass the result on without a null
// check.
const char* TextOf(const SerializedPacketString& string)
{
    const char* text = string.c_str();
    return text ? text : "";
}

// One channel: truncated toward zero and held to a byte.
uint32_t Channel(float value)
{
    if (!(value > 0.0f))
        return 0; // NaN and everything not above zero
    // Tested before the cast, since converting infinity or a float too large for uint32_t is
    // undefined behaviour. So 254.9 gives 254 and 300 gives 255.
    if (value >= 255.0f)
        return 255;
    return static_cast<uint32_t>(value);
}

// P is the packet's type and V the one the definition keeps. Both are needed, as one P can lead to
// different results: three floats become a vector or a rotation. It has to be if constexpr,
// because a branch such as value.x does not compile when P is a float. Types without a case of
// their own pass through unchanged.
template <typename P, typename V>
V ConvertValue(const P& value)
{
    if constexpr (std::is_same_v<P, Boolean>)
        return SerializedComponentLoadedDataParser::Convert(value);
    else if constexpr (std::is_same_v<P, SerializedPacketString>)
        return SerializedComponentLoadedDataParser::Convert(value);
    else if constexpr (std::is_same_v<V, ComponentRotation>)
        return ComponentRotation(value.x, value.y, value.z);
    else if constexpr (std::is_same_v<V, Colour>)
        return SerializedComponentLoadedDataParser::ConvertColour(value);
    else
        return value;
}

// Adds to out without clearing it; a caller that wants to replace the list clears it first, as
// DeserializeEvents does. Commands and their parameters keep their file order.
void AppendCommands(const SerializedLoaderPacket& loader, const SerializedPacketEvent& event,
                    std::vector<UIEventCommand>& out)
{
    out.reserve(out.size() + event.m_commands.GetCount());
    for (const SerializedPacketEventCommand& command : event.m_commands)
    {
        UIEventCommand::Name name;
        SerializedComponentLoadedDataParser::DeserializeString(loader, command.m_command, name);
        UIEventCommand::Params params;
        params.reserve(command.m_parameters.GetCount());
        for (const SerializedPacketString& parameter : command.m_parameters)
        {
            UIEventCommand::Param param;
            SerializedComponentLoadedDataParser::DeserializeString(loader, parameter, param);
            params.push_back(param);
        }
        out.emplace_back(name.GetValue(), std::move(params));
    }
}
} // namespace

// A reference into this Table's own list takes the entry found there. If the list has no such
// entry, the string's text is used and the result is false. Inline text, or a reference to another
// table, goes by its text too but gives true. The callers in this file ignore the result and go on
// with the name they got.
template <typename Table>
bool SerializedComponentLoadedDataParser::DeserializeString(const SerializedLoaderPacket& loader,
                                                            const SerializedPacketString& string,
                                                            Internal::IDString<Table>& out)
{
    constexpr unsigned int table = TableTypeOf<Table>();
    if (string.IsReference() && string.GetTableType() == table)
    {
        // The loader's list of this table holds ids of exactly this type: no new interning.
        if (const Internal::IDStringAbstract* entry = loader.GetStringTableEntry(table, string.GetTableIndex()))
        {
            out = *static_cast<const Internal::IDString<Table>*>(entry);
            return true;
        }
        out = TextOf(string);
        return false;
    }
    out = TextOf(string);
    return true;
}

// The template's body is in this file, so other files can link only against the tables
// instantiated here. A new table needs an instantiation as well as a TableTypeOf case.
template bool SerializedComponentLoadedDataParser::DeserializeString(const SerializedLoaderPacket&,
                                                                     const SerializedPacketString&,
                                                                     Internal::IDString<Internal::IDStringTableDefault>&);
template bool SerializedComponentLoadedDataParser::DeserializeString(const SerializedLoaderPacket&,
                                                                     const SerializedPacketString&,
                                                                     Internal::IDString<Internal::PropertyNameTable>&);
template bool SerializedComponentLoadedDataParser::DeserializeString(const SerializedLoaderPacket&,
                                                                     const SerializedPacketString&,
                                                                     Internal::IDString<Internal::EventCommandNameTable>&);
template bool SerializedComponentLoadedDataParser::DeserializeString(const SerializedLoaderPacket&,
                                                                     const SerializedPacketString&,
                                                                     Internal::IDString<Internal::ComponentIdTable>&);
template bool SerializedComponentLoadedDataParser::DeserializeString(const SerializedLoaderPacket&,
                                                                     const SerializedPacketString&,
                                                                     Internal::IDString<Internal::AnimationNameTable>&);

AsciiString SerializedComponentLoadedDataParser::Convert(const SerializedPacketString& value)
{
    // Values are stored inline; a reference names a list entry, not a value.
    if (value.IsReference())
        return AsciiString();
    return AsciiString(TextOf(value));
}

// w is the top byte, then x, y and z: (255, 128, 0, 64) becomes 0x40FF8000. Channel holds each one
// to a byte first, so none spills into its neighbour.
Colour SerializedComponentLoadedDataParser::ConvertColour(const _Vector4<float>& value)
{
    const uint32_t argb = (Channel(value.w) << 24) | (Channel(value.x) << 16) | (Channel(value.y) << 8) | Channel(value.z);
    return Colour(argb);
}

// Compared while still unsigned, so a word like 0xFFFFFFFF fails the test rather than turning into
// a negative kind. The first word refused is c_kindCount itself.
UIAnimationLerp::UIAnimationLerp SerializedComponentLoadedDataParser::ConvertInterpolation(unsigned int word)
{
    if (word < static_cast<unsigned int>(UIAnimationLerp::c_kindCount))
        return static_cast<UIAnimationLerp::UIAnimationLerp>(word);
    return UIAnimationLerp::Invalid;
}

template <typename P, typename V>
void SerializedComponentLoadedDataParser::DeserializePropertyOfType(LoadedPropertyMap& map,
                                                                    const SerializedPacketString& name,
                                                                    const SerializedLoaderPacket& loader,
                                                                    const SerializedPacketPropertyMapEntry<P>& entry)
{
    // An entry without sku values adds no property at all. If it has values but their skus are all
    // unknown, the property is still set in the map, with no value given to it here.
    if (entry.m_skuValues.IsEmpty())
        return;
    LoadedPropertyGeneric::Name propertyName;
    DeserializeString(loader, name, propertyName);
    LoadedProperty<V>* property = new LoadedProperty<V>(propertyName);
    // The object is left to the map and not deleted here. The values below are added through the
    // same pointer while the map already holds it.
    map.SetProperty(property);
    for (const SerializedPacketSkuValue<P>& value : entry.m_skuValues)
    {
        const SkuDefinition* sku = loader.GetSkuAt(value.m_skuIndex);
        if (sku == nullptr)
            continue;
        property->SetValueAtSku(sku, ConvertValue<P, V>(value.m_value));
    }
}

template <typename P, typename V>
void SerializedComponentLoadedDataParser::DeserializePropertyMap(LoadedPropertyMap& map,
                                                                 const SerializedLoaderPacket& loader,
                                                                 const SerializedPacketPropertyMap<P>& typed)
{
    for (const SerializedPacketPropertyMapEntryPair<P>& pair : typed.m_body.m_entries)
        DeserializePropertyOfType<P, V>(map, pair.m_name, loader, pair.m_entry);
}

void SerializedComponentLoadedDataParser::DeserializePropertyMapContainer(LoadedPropertyMap& map,
                                                                          const SerializedLoaderPacket& loader,
                                                                          const SerializedPacketPropertyMapContainer& c)
{
    // The packet type does not settle the result type: rotations arrive as the same three floats
    // as m_vector3s, and colours as the same four as m_vector4s, so both arguments are spelled
    // out. A swapped pair could still compile and store the wrong type. An empty map adds nothing.
    DeserializePropertyMap<Boolean, bool>(map, loader, c.m_bools);
    DeserializePropertyMap<SerializedPacketString, AsciiString>(map, loader, c.m_strings);
    DeserializePropertyMap<_Vector3<float>, _Vector3<float>>(map, loader, c.m_vector3s);
    DeserializePropertyMap<_Vector2<float>, _Vector2<float>>(map, loader, c.m_vector2s);
    DeserializePropertyMap<float, float>(map, loader, c.m_floats);
    DeserializePropertyMap<_Vector3<float>, ComponentRotation>(map, loader, c.m_rotations);
    DeserializePropertyMap<int, int>(map, loader, c.m_ints);
    DeserializePropertyMap<unsigned int, unsigned int>(map, loader, c.m_uints);
    DeserializePropertyMap<_Vector4<float>, Colour>(map, loader, c.m_colours);
    DeserializePropertyMap<_Vector4<float>, _Vector4<float>>(map, loader, c.m_vector4s);
}

void SerializedComponentLoadedDataParser::DeserializePropertyMaps(ComponentInstantiationDefinition& definition,
                                                                  const SerializedLoaderPacket& loader,
                                                                  const SerializedPacketComponent& packet)
{
    // Adds to m_properties without clearing it, unlike DeserializeStates, which clears a state's
    // map first.
    DeserializePropertyMapContainer(definition.m_properties, loader, packet.m_body.m_properties);
}

void SerializedComponentLoadedDataParser::DeserializeAnimations(ComponentInstantiationDefinition& definition,
                                                                const SerializedLoaderPacket& loader,
                                                                const SerializedPacketComponent& packet)
{
    for (const SerializedPacketSkuAnimationMap& entry : packet.m_body.m_animations.m_body.m_entries)
    {
        ComponentInstantiationDefinition::AnimationName name;
        DeserializeString(loader, entry.m_name, name);
        if (name.GetValue().GetLength() == 0)
            continue;
        ComponentInstantiationDefinition::SkuAnimationMap& skus = definition.m_animations[name];
        // The name may already have an entry. Clearing it means a later entry with the same name
        // replaces the earlier one whole, not sku by sku.
        skus.clear();
        for (const SerializedPacketAnimation& record : entry.m_animations)
        {
            const SkuDefinition* sku = loader.GetSkuAt(record.m_skuIndex);
            if (sku == nullptr)
                continue;
            const ComponentInstantiationDefinition::DefaultName skuName(sku->GetName());
            ComponentInstantiationAnimation& animation = skus[skuName];
            // A fresh animation resets the slot, so if two records name the same sku the last one
            // wins and their tracks do not mix. It is built from m_componentDefinition, which must
            // have its final value by now. Name and sku are set afterwards, as this assignment
            // would overwrite them.
            animation = ComponentInstantiationAnimation(definition.m_componentDefinition);
            animation.name = name;
            animation.sku = skuName;
            DeserializeAnimation(animation, loader, record);
        }
    }
}

void SerializedComponentLoadedDataParser::DeserializeAnimation(ComponentInstantiationAnimation& animation,
                                                               const SerializedLoaderPacket& loader,
                                                               const SerializedPacketAnimation& record)
{
    animation.loop = record.m_loop;
    DeserializeString(loader, record.m_nextAnimation, animation.nextAnimation);
    animation.hasGhostFrame = static_cast<int>(record.m_hasGhostFrame);
    DeserializeAllAnimationTracks(animation, loader, record);
}

void SerializedComponentLoadedDataParser::DeserializeAllAnimationTracks(ComponentInstantiationAnimation& animation,
                                                                        const SerializedLoaderPacket& loader,
                                                                        const SerializedPacketAnimation& r)
{
    DeserializeAnimationTracks<Boolean, bool>(animation, loader, r.m_boolTracks);
    DeserializeAnimationTracks<SerializedPacketString, AsciiString>(animation, loader, r.m_stringTracks);
    DeserializeAnimationTracks<_Vector3<float>, _Vector3<float>>(animation, loader, r.m_vector3Tracks);
    DeserializeAnimationTracks<_Vector2<float>, _Vector2<float>>(animation, loader, r.m_vector2Tracks);
    DeserializeAnimationTracks<float, float>(animation, loader, r.m_floatTracks);
    DeserializeAnimationTracks<_Vector3<float>, ComponentRotation>(animation, loader, r.m_rotationTracks);
    DeserializeAnimationTracks<int, int>(animation, loader, r.m_intTracks);
    DeserializeAnimationTracks<unsigned int, unsigned int>(animation, loader, r.m_uintTracks);
    DeserializeAnimationTracks<_Vector4<float>, Colour>(animation, loader, r.m_colourTracks);
    DeserializeAnimationTracks<_Vector4<float>, _Vector4<float>>(animation, loader, r.m_vector4Tracks);
    DeserializeAnimationEventTrack(animation, loader, r);
}

template <typename P, typename V>
void SerializedComponentLoadedDataParser::DeserializeAnimationTracks(
    ComponentInstantiationAnimation& animation, const SerializedLoaderPacket& loader,
    const SerializedPacketArray<SerializedPacketAnimationTrack<P>>& tracks)
{
    for (const SerializedPacketAnimationTrack<P>& track : tracks)
    {
        // Tested before GetOrCreateTrack, so a track without keyframes leaves no empty track
        // behind.
        if (track.m_keyframes.IsEmpty())
            continue;
        ComponentInstantiationAnimation::PropertyName name;
        DeserializeString(loader, track.m_propertyName, name);
        ComponentInstantiationAnimation::KeyframeTrack<V>* target = animation.GetOrCreateTrack<V>(name.GetValue());
        // The ghost word is kept as the file gives it; only keyframe easings are checked, as the
        // playback looks those up.
        target->SetGhostInterpolation(static_cast<UIAnimationLerp::UIAnimationLerp>(static_cast<int>(track.m_ghostInterpolation)));
        target->keyframes.reserve(target->keyframes.size() + track.m_keyframes.GetCount());
        for (const SerializedPacketAnimationKeyframe<P>& keyframe : track.m_keyframes)
        {
            ComponentInstantiationAnimation::Keyframe<V> value(keyframe.m_time, ConvertValue<P, V>(keyframe.m_value),
                                                               UIAnimationLerp::Linear);
            // Replaces the Linear given to the constructor with the checked word, which may come
            // out as Invalid.
            value.SetInterpolation(ConvertInterpolation(keyframe.m_interpolation));
            // Only the word 1 makes a ghost; any other non-zero word does not.
            value.SetIsGhost(keyframe.m_ghost.GetWord() == 1);
            target->keyframes.push_back(value);
        }
    }
}

void SerializedComponentLoadedDataParser::DeserializeAnimationEventTrack(ComponentInstantiationAnimation& animation,
                                                                         const SerializedLoaderPacket& loader,
                                                                         const SerializedPacketAnimation& record)
{
    for (const SerializedPacketAnimationKeyframe<SerializedPacketEvent>& keyframe : record.m_eventTrack.m_keyframes)
    {
        // The event goes into the vector first and its commands are filled in place through
        // back(). A keyframe without commands still makes an event, as the one at 400 in
        // AnimatedFile does.
        animation.keyframeEvents.emplace_back(keyframe.m_time);
        AppendCommands(loader, keyframe.m_value, animation.keyframeEvents.back().commands);
    }
}

void SerializedComponentLoadedDataParser::DeserializeEvents(ComponentInstantiationDefinition& definition,
                                                            const SerializedLoaderPacket& loader,
                                                            const SerializedPacketComponent& packet)
{
    for (const SerializedPacketEvent& event : packet.m_body.m_events)
    {
        ComponentInstantiationDefinition::EventName name;
        DeserializeString(loader, event.m_name, name);
        if (name.GetValue().GetLength() == 0)
            continue;
        std::vector<UIEventCommand>& commands = definition.m_events[name];
        // Makes the last event of a name win; without it AppendCommands would join the commands of
        // both.
        commands.clear();
        AppendCommands(loader, event, commands);
    }
}

void SerializedComponentLoadedDataParser::DeserializeStates(ComponentInstantiationDefinition& definition,
                                                            const SerializedLoaderPacket& loader,
                                                            const SerializedPacketComponent& packet)
{
    for (const SerializedPacketComponentState& state : packet.m_body.m_states)
    {
        // State names are taken as text, with no lookup in the loader's tables, and an empty name
        // is not skipped, unlike for events and animations.
        const ComponentInstantiationDefinition::DefaultName name(TextOf(state.m_name));
        ComponentStateLoadedData& loaded = definition.m_states[name];
        loaded.name = name;
        loaded.location[0] = state.m_locationX;
        loaded.location[1] = state.m_locationY;
        // The slot may come from an earlier state of the same name. The location is overwritten
        // above, but old properties would stay beside the new ones.
        loaded.properties.Clear();
        DeserializePropertyMapContainer(loaded.properties, loader, state.m_properties);
    }
}

void SerializedComponentLoadedDataParser::DeserializeDataBindings(ComponentInstantiationDefinition& definition,
                                                                  const SerializedLoaderPacket&,
                                                                  const SerializedPacketComponent& packet)
{
    const auto& bindings = packet.m_body.m_dataSourceBindings;
    // Without bindings the member stays as it was and no empty object is made. Otherwise a new
    // object takes its place, so nothing of earlier bindings is carried over.
    if (bindings.IsEmpty())
        return;
    definition.m_dataSourceBinding = SmartPtr<DataSourceComponentBinding>(new DataSourceComponentBinding());
    // Both strings go by their text, so the loader is not needed. In RichFile that gives the
    // property "text" and the path parsed from "scores[0].name".
    for (const SerializedPacketDataSourceBinding& binding : bindings)
        definition.m_dataSourceBinding->SetBinding(AsciiString(TextOf(binding.m_propertyName)),
                                                   ::Plinth::Deserialize<DataSourcePath>(TextOf(binding.m_path)));
}
} // namespace Serialization
} // namespace Lattice
} // namespace Plinth
