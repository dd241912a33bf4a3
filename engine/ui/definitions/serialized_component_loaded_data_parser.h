#pragma once

#include "engine/core/colour.h"
#include "engine/ui/core/component_rotation.h"
#include "engine/ui/definitions/component_instantiation_definition.h"
#include "engine/ui/definitions/serialized_packet_component.h"

namespace Plinth
{
namespace Lattice
{
namespace Serialization
{
// Turns the contents of one component packet into the loaded data of its definition. Stateless;
// every operation completes, whatever the packet holds.
class SerializedComponentLoadedDataParser
{
public:
    // The interned id a packet string names. False only when a reference into the id's own table
    // names no entry (the string's own text is then interned).
    template <typename Table>
    static bool DeserializeString(const SerializedLoaderPacket& loader, const SerializedPacketString& string,
                                  Internal::IDString<Table>& out);

    static void DeserializePropertyMaps(ComponentInstantiationDefinition& definition, const SerializedLoaderPacket& loader,
                                        const SerializedPacketComponent& packet);
    static void DeserializePropertyMapContainer(LoadedPropertyMap& map, const SerializedLoaderPacket& loader,
                                                const SerializedPacketPropertyMapContainer& container);
    template <typename P, typename V>
    static void DeserializePropertyMap(LoadedPropertyMap& map, const SerializedLoaderPacket& loader,
                                       const SerializedPacketPropertyMap<P>& typed);
    template <typename P, typename V>
    static void DeserializePropertyOfType(LoadedPropertyMap& map, const SerializedPacketString& name,
                                          const SerializedLoaderPacket& loader,
                                          const SerializedPacketPropertyMapEntry<P>& entry);

    static void DeserializeAnimations(ComponentInstantiationDefinition& definition, const SerializedLoaderPacket& loader,
                                      const SerializedPacketComponent& packet);
    static void DeserializeAnimation(ComponentInstantiationAnimation& animation, const SerializedLoaderPacket& loader,
                                     const SerializedPacketAnimation& record);
    static void DeserializeAllAnimationTracks(ComponentInstantiationAnimation& animation,
                                              const SerializedLoaderPacket& loader, const SerializedPacketAnimation& record);
    template <typename P, typename V>
    static void DeserializeAnimationTracks(ComponentInstantiationAnimation& animation, const SerializedLoaderPacket& loader,
                                           const SerializedPacketArray<SerializedPacketAnimationTrack<P>>& tracks);
    static void DeserializeAnimationEventTrack(ComponentInstantiationAnimation& animation,
                                               const SerializedLoaderPacket& loader, const SerializedPacketAnimation& record);

    static void DeserializeEvents(ComponentInstantiationDefinition& definition, const SerializedLoaderPacket& loader,
                                  const SerializedPacketComponent& packet);
    static void DeserializeStates(ComponentInstantiationDefinition& definition, const SerializedLoaderPacket& loader,
                                  const SerializedPacketComponent& packet);
    static void DeserializeDataBindings(ComponentInstantiationDefinition& definition, const SerializedLoaderPacket& loader,
                                        const SerializedPacketComponent& packet);

    // The loaded value of a file value. Colour channels are held to 0..255 (NaN gives 0), so a
    // damaged file cannot wrap a channel round.
    static bool Convert(const Boolean& value) { return value.GetWord() == 1; }
    static AsciiString Convert(const SerializedPacketString& value);
    static Colour ConvertColour(const _Vector4<float>& value);
    // The easing a file word names; 39 and above are no easing.
    static UIAnimationLerp::UIAnimationLerp ConvertInterpolation(unsigned int word);
};
} // namespace Serialization
} // namespace Lattice
} // namespace Plinth
