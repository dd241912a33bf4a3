// Loads arbitrary bytes as an entity file, as the bundle loader does, then writes the tree back
// out and loads that again.

#include "engine/ui/core/entity_serializer_xml.h"
#include "engine/ui/core/entity_system.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Plinth::GameCore;
    static const bool s_registered = (RegisterEntityTypes(), true);
    (void)s_registered;
    GameCoreEntity* root = Serialization::EntitySerializerXML::LoadFromMemory(reinterpret_cast<const char*>(data), size);
    if (root == nullptr)
        return 0;
    std::string text;
    if (Serialization::EntitySerializerXML::SaveToString(root, text))
    {
        GameCoreEntity* again = Serialization::EntitySerializerXML::LoadFromMemory(text.data(), text.size());
        DestroyEntity(again);
    }
    DestroyEntity(root);
    return 0;
}
