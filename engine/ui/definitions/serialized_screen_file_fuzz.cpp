// Reads arbitrary bytes as a screen file the way a loader walks one: header and name lists, the
// component list, each packet up to the first that fails, the end word; then touches every text the
// packets resolved, which must still point into the reader's lists. Then the same bytes are loaded
// again as a definition tree, as the manager loads a screen.

#include "engine/ui/definitions/component_instantiation_definition.h"
#include "engine/ui/definitions/serialized_packet_component.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
using namespace Plinth::Lattice::Serialization;

size_t Touch(const SerializedPacketString& string)
{
    const char* text = string.c_str();
    return text == nullptr ? 0 : std::strlen(text);
}

size_t Touch(const SerializedPacketComponent& component)
{
    size_t length = Touch(component.m_body.m_id) + Touch(component.m_body.m_style);
    for (const SerializedPacketEvent& event : component.m_body.m_events)
    {
        length += Touch(event.m_name);
        for (const SerializedPacketEventCommand& command : event.m_commands)
        {
            length += Touch(command.m_command);
            for (const SerializedPacketString& parameter : command.m_parameters)
                length += Touch(parameter);
        }
    }
    for (const SerializedPacketSkuAnimationMap& entry : component.m_body.m_animations.m_body.m_entries)
    {
        length += Touch(entry.m_name);
        for (const SerializedPacketAnimation& animation : entry.m_animations)
        {
            length += Touch(animation.m_nextAnimation);
            for (const auto& track : animation.m_floatTracks)
                length += Touch(track.m_propertyName) + track.m_keyframes.GetCount();
        }
    }
    for (const SerializedPacketComponentState& state : component.m_body.m_states)
        length += Touch(state.m_name);
    return length;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    // The first byte picks the order the reader starts in; the magic decides the rest.
    const unsigned int order = size > 0 && (data[0] & 1) ? Plinth::Endian::Little : Plinth::Endian::Big;
    SerializedScreenFileReader reader(data, static_cast<unsigned int>(size), order);
    SerializedLoaderPacket& loader = reader.GetLoaderPacket();
    if (!loader.LoadHeader(reader))
        return 0;
    loader.Init();
    size_t touched = Touch(loader.GetBody().m_screenVersion);
    if (!loader.ReadComponentListHeader(reader))
        return 0;
    for (unsigned int i = 0; i < loader.GetBody().m_componentCount; ++i)
    {
        SerializedPacketComponent component;
        if (!component.Read(reader))
            break;
        touched += Touch(component);
        loader.GetSkuAt(component.m_body.m_templateIndex);
        loader.GetTemplateName(component.m_body.m_templateIndex);
    }
    loader.ReadEndWord(reader);
    {
        SerializedScreenFileReader treeReader(data, static_cast<unsigned int>(size), order);
        Plinth::ComponentInstantiationDefinition* root = Plinth::ComponentInstantiationDefinition::NewScreen();
        root->LoadFromSerializedData(treeReader);
        Plinth::ComponentInstantiationDefinition* copy = root->CloneTree();
        touched += copy->GetChildCount();
        delete copy;
        delete root;
    }
    volatile size_t sink = touched;
    (void)sink;
    return 0;
}
