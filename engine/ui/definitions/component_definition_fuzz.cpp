// Reads arbitrary bytes as a component definition, then walks and applies what was read.

#include "engine/ui/core/component.h"
#include "engine/ui/core/component_definition.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/definitions/component_definition_xml.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Plinth;
    ComponentDefinition definition;
    // The result is ignored on purpose of the walk below: refused bytes leave the definition
    // empty, and an empty definition has to survive the same steps.
    ComponentDefinitionXml::LoadFromMemory(definition, reinterpret_cast<const char*>(data), size);
    for (auto it = definition.BeginProperties(); it != definition.EndProperties(); ++it)
    {
        const PropertyDefinitionGeneric* property = *it;
        property->GetDefaultValueAsString();
        definition.GetPropertyType(property->GetName());
        // The caller owns the property created here, so it is deleted at once; otherwise memory
        // would grow from input to input.
        delete property->CreateLoadedProperty();
    }
    std::vector<const PropertyAliasLink*> links;
    definition.GetAllPropertyAliasLinks(links);
    Component* component = GameCore::CreateEntity<Component>();
    // Applying and then clearing exercises both changes. The component is destroyed before the
    // local definition goes out of scope.
    component->SetDefinition(&definition);
    component->SetDefinition(nullptr);
    GameCore::DestroyEntity(component);
    return 0;
}
