// Reads arbitrary bytes as the XML form of an instantiation definition, against a project with
// SKUs and a typed component definition, then looks up and copies what was read.

#include "engine/core/binary_xml.h"
#include "engine/ui/core/component_definition.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/component_definition_xml.h"
#include "engine/ui/definitions/component_instantiation_definition.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace
{
using namespace Plinth;

// Declares properties of many types, one of them a string limited to listed items, so that values
// in the input can meet different typed parsers.
const char c_widget[] = R"(<componentDefinition>
  <propertyDefinition name="alpha" type="float"/>
  <propertyDefinition name="visible" type="bool"/>
  <propertyDefinition name="text" type="string"/>
  <propertyDefinition name="align" type="string"><item>Left</item><item>Right</item></propertyDefinition>
  <propertyDefinition name="tint" type="colour"/>
  <propertyDefinition name="count" type="int"/>
  <propertyDefinition name="mask" type="uint"/>
  <propertyDefinition name="position" type="vector3"/>
  <propertyDefinition name="size" type="vector2"/>
  <propertyDefinition name="margins" type="vector4"/>
  <propertyDefinition name="rotation" type="rotation"/>
</componentDefinition>)";

UserInterfaceManager& Manager()
{
    // Built on the first call and kept for the whole run, so all inputs share one manager and
    // whatever state it gathers.
    static UserInterfaceManager* manager = [] {
        ComponentDefinitionXml::Install();
        LatticeProjectConfiguration configuration;
        configuration.SetSkuDefinition(new SkuDefinition(AsciiString("~base"), AsciiString("~default"), 480, 320));
        configuration.SetSkuDefinition(new SkuDefinition(AsciiString("~iPad"), AsciiString("~base"), 1024, 768));
        configuration.SetSkuDefinition(new SkuDefinition(AsciiString("~loop"), AsciiString("~loop"), 1, 1));
        UserInterfaceManager* m = new UserInterfaceManager();
        m->Init(configuration, AsciiString("~iPad"));
        ComponentDefinition* widget = m->LoadComponentDefinitionXML(AsciiString("Widget"));
        // The length leaves out the array's terminating zero, which is not part of the XML.
        ComponentDefinitionXml::LoadFromMemory(*widget, c_widget, sizeof(c_widget) - 1);
        return m;
    }();
    return *manager;
}

// The results are dropped, as running the lookups over every node is the purpose.
void Walk(ComponentInstantiationDefinition& definition)
{
    for (auto& entry : definition.m_animations)
    {
        ComponentInstantiationAnimation* animation = nullptr;
        definition.TryGetAnimation(entry.first.GetValue(), &animation);
    }
    definition.GetStyle();
    for (ComponentInstantiationDefinition* c = definition.GetFirstChild(); c; c = c->GetNextSibling())
        Walk(*c);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Comes first because NewScreen looks up its template through the current manager.
    Manager();
    TiXmlDocument document;
    ParseXmlText(document, reinterpret_cast<const char*>(data), size);
    const TiXmlElement* root = document.FirstChildElement();
    // The parser's result is not checked; input that yields no root element ends here.
    if (root == nullptr)
        return 0;
    // Loads the same element twice, into a plain definition as a template child and into a screen
    // as an ordinary one.
    for (bool screen : {false, true})
    {
        std::unique_ptr<ComponentInstantiationDefinition> definition(
            screen ? ComponentInstantiationDefinition::NewScreen() : ComponentInstantiationDefinition::New());
        // The result is ignored on purpose of coverage: a definition filled only in part is walked
        // and copied as well.
        definition->LoadFromXml(root, !screen);
        Walk(*definition);
        // Declared after the original, so the copy is destroyed first and the original is then
        // freed without it.
        std::unique_ptr<ComponentInstantiationDefinition> copy(definition->CloneTree());
        Walk(*copy);
    }
    return 0;
}
