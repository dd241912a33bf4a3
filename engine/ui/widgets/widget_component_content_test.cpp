// The shipped definitions of the widget types against the built-in types: screen files type their
// properties only through these files, so a declaration that strays from the member it describes
// would change a widget the moment it receives its definition.

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/component_definition.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/property_definition.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/component_definition_xml.h"
#include "engine/ui/definitions/component_loading.h"
#include "engine/ui/widgets/builtin_components.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <filesystem>
#include <set>
#include <string>

namespace
{
using namespace Plinth;

std::string SourceFolder()
{
    const std::string path = __FILE__;
    return path.substr(0, path.rfind("engine/ui/widgets/")) + "content/ui/widget_components";
}

// Flags a type reads from its property map by name only when a screen sets them: declared for the
// screen files, absent from a fresh component.
bool IsReadOnlyWhenSet(const std::string& type, const std::string& property)
{
    struct Entry
    {
        const char* type;
        const char* property;
    };
    static const Entry c_entries[] = {
        {"componenttexture", "respectSpriteFrameSize"}, {"componenttexture", "useSpriteFrameOffset"},
        {"componentbuttontoggle", "drawNinePatch"},     {"componentbuttontoggle", "initStateVar"},
        {"componentbuttontoggle", "checkedTexture"},    {"componentbuttontoggle", "uncheckedTexture"},
        {"componentbuttonradio", "checkedTexture"},     {"componentbuttonradio", "uncheckedTexture"},
        {"componentswipiepage", "comment"},
    };
    for (const Entry& entry : c_entries)
    {
        if (type == entry.type && strcasecmp(property.c_str(), entry.property) == 0)
            return true;
    }
    return false;
}

TEST(WidgetComponentContent, EveryShippedDeclarationMatchesTheBuiltInProperty)
{
    ComponentDefinitionXml::Install();
    Lattice::InstallWidgets();
    // The built content holds these files beside the core ones they build on.
    auto* files = new FileSystem_Direct();
    files->Initialise(PLINTH_CONTENT_DIR, true);
    FileManager::GetInstance()->AddSystem(files, 0x77636F6Eu, 5);
    LatticeProjectConfiguration configuration;
    configuration.m_rootPath = "ui";
    UserInterfaceManager manager;
    manager.Init(configuration, AsciiString("~default"));

    std::set<std::string> checked;
    for (const auto& file : std::filesystem::directory_iterator(SourceFolder()))
    {
        const std::string type = file.path().stem().string();
        SCOPED_TRACE(type);
        EXPECT_EQ(file.path().extension(), ".xml");
        ComponentDefinition* definition = manager.LoadComponentDefinitionXML(AsciiString(type.c_str()));
        ASSERT_TRUE(definition->IsLoaded());
        EXPECT_NE(definition->GetParent(), nullptr) << "every type builds on another";
        const GameCore::Entities::IEntityBuilder* builder =
            Lattice::ComponentBuilderManager::GetInstance().GetBuilder(AsciiString(type.c_str()));
        ASSERT_NE(builder, nullptr) << "a definition of a type nothing builds";
        GameCore::GameCoreEntity* prototype = builder->CreateEntity();
        ASSERT_NE(prototype, nullptr);
        for (unsigned int i = 0; i < definition->GetPropertyDefinitionCount(); ++i)
        {
            const PropertyDefinitionGeneric* declared = definition->GetPropertyDefinition(i);
            SCOPED_TRACE(declared->GetName()._GetPtr());
            const UIPropertyMapEntryGeneric* builtIn = prototype->GetPropertyMap().GetProperty(declared->GetName());
            if (builtIn == nullptr && IsReadOnlyWhenSet(type, declared->GetName()._GetPtr()))
                continue;
            ASSERT_NE(builtIn, nullptr) << "declared but not a property of the type";
            EXPECT_EQ(declared->GetType(), builtIn->GetType());
            EXPECT_EQ(std::string(declared->GetDefaultValueAsString()._GetPtr()),
                      std::string(builtIn->ToSerializedString()._GetPtr()));
        }
        GameCore::DestroyEntity(prototype);
        checked.insert(type);
    }
    // The screen declares every property of its own.
    EXPECT_EQ(manager.LoadComponentDefinitionXML(AsciiString("ComponentScreen"))->GetPropertyDefinitionCount(), 17u);
    for (const char* type : {"componentscreen", "componentscreendialog", "componenttrigger", "componenttriggergroup",
                             "componentlazyloader"})
        EXPECT_EQ(checked.count(type), 1u) << type;

    manager.Destroy();
    FileManager::GetInstance()->RemoveSystem(files);
}

// A radio builds on the check box but shows its own pictures: its definition gives the two picture
// properties other defaults, which reach the state children, and a screen's value still wins.
TEST(WidgetComponentContent, ARadioShowsItsOwnPicturesUnlessTheScreenNamesOthers)
{
    ComponentDefinitionXml::Install();
    // The state children come from the definitions' child lists, which the loading side makes.
    UILoading::Install();
    Lattice::InstallWidgets();
    auto* files = new FileSystem_Direct();
    files->Initialise(PLINTH_CONTENT_DIR, true);
    FileManager::GetInstance()->AddSystem(files, 0x77636F6Eu, 5);
    LatticeProjectConfiguration configuration;
    configuration.m_rootPath = "ui";
    UserInterfaceManager manager;
    manager.Init(configuration, AsciiString("~default"));
    const auto picture = [](Component* owner, const char* child) -> std::string {
        Component* state = owner != nullptr ? owner->GetComponent(AsciiString(child)) : nullptr;
        if (state == nullptr)
            return "(no " + std::string(child) + ")";
        const auto* texture = state->GetPropertyMap().GetProperty<AsciiString>(AsciiString("texture"));
        return texture != nullptr ? texture->GetValue()._GetPtr() : "(no texture)";
    };
    struct Case
    {
        const char* type;
        const char* checked;
        const char* unchecked;
    };
    const Case cases[] = {{"ComponentButtonToggle", "textures/ui/check_on.tex", "textures/ui/check_off.tex"},
                          {"ComponentButtonRadio", "textures/ui/radio_on.tex", "textures/ui/radio_off.tex"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        Component* made = manager.CreateComponent(manager.GetRootComponent(), AsciiString(c.type), AsciiString("pictured"));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(picture(made, "enabledTexture"), c.checked);
        EXPECT_EQ(picture(made, "disabledTexture"), c.unchecked);
        auto* checked = made->GetPropertyMap().GetProperty<AsciiString>(AsciiString("checkedTexture"));
        ASSERT_NE(checked, nullptr);
        checked->SetValue(AsciiString("textures/ui/star.tex"));
        EXPECT_EQ(picture(made, "enabledTexture"), "textures/ui/star.tex");
        EXPECT_EQ(picture(made, "disabledTexture"), c.unchecked);
        GameCore::DestroyEntity(made);
    }
    manager.Destroy();
    FileManager::GetInstance()->RemoveSystem(files);
}
} // namespace
