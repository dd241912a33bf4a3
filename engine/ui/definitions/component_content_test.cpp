// The shipped component definitions against the built-in types: XML readers type properties only
// through these files, so a declaration that strays from the member it describes would change a
// component the moment it receives its definition.

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/ui/animation/modifiers/ui_modifier_interpolator.h"
#include "engine/ui/animation/modifiers/ui_modifier_periodic.h"
#include "engine/ui/animation/modifiers/ui_modifier_velocity_squish.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/component_definition.h"
#include "engine/ui/core/component_type_info.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/component_definition_xml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>

namespace
{
using namespace Plinth;

// Cuts this source file's path at "engine/ui/definitions/", so "/src/engine/ui/definitions/x.cpp"
// gives "/src/content". The cut depends on the file staying in that folder.
std::string ContentFolder()
{
    std::string path = __FILE__;
    return path.substr(0, path.rfind("engine/ui/definitions/")) + "content";
}

TEST(ComponentContent, EveryShippedDeclarationMatchesTheBuiltInProperty)
{
    ComponentDefinitionXml::Install();
    auto* files = new FileSystem_Direct();
    files->Initialise(ContentFolder().c_str(), true);
    FileManager::GetInstance()->AddSystem(files, 0x636F6E74u, 5);
    LatticeProjectConfiguration configuration;
    configuration.m_rootPath = "ui";
    UserInterfaceManager manager;
    manager.Init(configuration, AsciiString("~default"));

    std::set<std::string> checked;
    for (const auto& file : std::filesystem::directory_iterator(ContentFolder() + "/ui/components"))
    {
        // The file name without its extension serves as the type name, both for loading the
        // definition and for finding the builder.
        const std::string type = file.path().stem().string();
        SCOPED_TRACE(type);
        EXPECT_EQ(file.path().extension(), ".xml");
        ComponentDefinition* definition = manager.LoadComponentDefinitionXML(AsciiString(type.c_str()));
        ASSERT_TRUE(definition->IsLoaded());
        // "component" is the root of the definitions, so it alone may lack a parent.
        if (type != "component")
        {
            EXPECT_NE(definition->GetParent(), nullptr) << "every type builds on another";
        }
        const GameCore::Entities::IEntityBuilder* builder =
            Lattice::ComponentBuilderManager::GetInstance().GetBuilder(AsciiString(type.c_str()));
        ASSERT_NE(builder, nullptr) << "a definition of a type nothing builds";
        // Made by the builder directly and never given a definition here, so its values are those
        // set in code. A component that already had its definition would have the XML compared
        // with itself.
        GameCore::GameCoreEntity* prototype = builder->CreateEntity();
        ASSERT_NE(prototype, nullptr);
        for (unsigned int i = 0; i < definition->GetPropertyDefinitionCount(); ++i)
        {
            const PropertyDefinitionGeneric* declared = definition->GetPropertyDefinition(i);
            SCOPED_TRACE(declared->GetName()._GetPtr());
            const UIPropertyMapEntryGeneric* builtIn = prototype->GetPropertyMap().GetProperty(declared->GetName());
            ASSERT_NE(builtIn, nullptr) << "declared but not a property of the type";
            EXPECT_EQ(declared->GetType(), builtIn->GetType());
            // Comparing the serialized text lets one check cover every property type, and the
            // std::string copies make it a comparison of characters, not of pointers.
            EXPECT_EQ(std::string(declared->GetDefaultValueAsString()._GetPtr()),
                      std::string(builtIn->ToSerializedString()._GetPtr()));
        }
        GameCore::DestroyEntity(prototype);
        checked.insert(type);
    }
    // An empty folder would pass the loop without a single check, so two known types must have
    // been seen.
    EXPECT_EQ(checked.count("component"), 1u);
    EXPECT_EQ(checked.count("componentdatasource"), 1u);
    // Also guards the inner loop, which proves nothing for a definition that declares no
    // properties.
    EXPECT_GE(manager.LoadComponentDefinitionXML(AsciiString("Component"))->GetPropertyDefinitionCount(), 10u);
    // Screens name modifiers by type, and the screen compiler types their properties only through
    // these files: every modifier type ships one.
    for (const UIComponentTypeInfo* modifier :
         {&Lattice::UIModifier::TypeInfo, &Lattice::UIModifierGroup::TypeInfo, &Lattice::UIModifierSineWave::TypeInfo,
          &Lattice::UIModifierInterpolator::TypeInfo, &Lattice::UIModifierVelocitySquish::TypeInfo,
          &Lattice::UIModifierShake::TypeInfo, &Lattice::UIModifierRotate::TypeInfo})
    {
        std::string name = modifier->GetName().GetValue()._GetPtr();
        // The set holds file stems, which are expected in lower case, so the type name is lowered
        // before the lookup. The unsigned char parameter matters because tolower is undefined for
        // negative values other than EOF.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        EXPECT_EQ(checked.count(name), 1u) << name;
    }

    // The manager goes while its file system is still registered; the file system is taken out
    // afterwards.
    manager.Destroy();
    FileManager::GetInstance()->RemoveSystem(files);
}
} // namespace
