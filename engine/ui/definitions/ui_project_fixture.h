#pragma once

// A small UI project written to a per-process temporary folder and mounted for the running test:
// a project file, component definitions, styles and style sets, and compiled screens. Tests add
// the files they need before they start the manager.

#include "engine/core/file_manager.h"
#include "engine/core/test_temp_folder.h"
#include "engine/core/file_system_direct.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/component_definition_xml.h"
#include "engine/ui/definitions/component_loading.h"
#include "engine/ui/definitions/project_configuration_xml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace UIProjectFixture
{
using namespace Plinth;

// Takes every style value it is offered, as the visual components do for their own properties.
class StyledBox : public Component
{
public:
    static UIComponentTypeInfo TypeInfo;
    bool IsPropertyIncludedInStyle(const AsciiString&) const override { return true; }
};
inline UIComponentTypeInfo StyledBox::TypeInfo("StyledBox", GenerateCustomTypeId(), 1, nullptr, &Component::TypeInfo,
                                              new GameCore::Entities::EntityBuilder<StyledBox>("StyledBox"));

// The folder, mounted while the test runs, and a manager over "ui/SkuLayout.xml" once Start runs.
class Project : public testing::Test
{
protected:
    void SetUp() override
    {
        ComponentDefinitionXml::Install();
        LatticeProjectConfigurationXml::Install();
        UILoading::Install();
        m_folder = m_temp.Path().string();
        ASSERT_FALSE(m_folder.empty());
        Write("ui/SkuLayout.xml", ProjectFile());
    }
    void TearDown() override
    {
        if (m_manager)
            m_manager->Destroy();
        m_manager.reset();
        Unmount();
    }

    virtual std::string ProjectFile() const
    {
        return "<lattice><projectinfo><name>Fixture</name><rootPath>ui</rootPath><workspaceWidth>1024</workspaceWidth>"
               "<workspaceHeight>768</workspaceHeight></projectinfo><skulayout><skuDefinition>"
               "<name>~base</name><viewportWidth>1024</viewportWidth><viewportHeight>768</viewportHeight>"
               "</skuDefinition><skuDefinition><name>~tablet</name><fallback>~base</fallback>"
               "<viewportWidth>2048</viewportWidth><viewportHeight>1536</viewportHeight></skuDefinition>"
               "<primarySku>~base</primarySku></skulayout></lattice>";
    }

    void Write(const std::string& name, const std::string& text)
    {
        const std::filesystem::path path = std::filesystem::path(m_folder) / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out << text;
    }

    void Unmount()
    {
        if (m_mount)
            FileManager::GetInstance()->RemoveSystem(m_mount);
        m_mount = nullptr;
    }

    // Mounts the folder, or a file system the test made of it.
    void Mount(IFileSystem* files = nullptr)
    {
        if (files == nullptr)
        {
            auto* direct = new FileSystem_Direct();
            direct->Initialise(m_folder.c_str(), false);
            files = direct;
        }
        m_mount = files;
        FileManager::GetInstance()->AddSystem(files, 0x75696C64u, 5);
    }

    // Mounts (unless mounted already) and starts the manager. One manager runs at a time, so it
    // is made only now.
    void Start(IFileSystem* files = nullptr)
    {
        if (m_mount == nullptr)
            Mount(files);
        m_manager = std::make_unique<UserInterfaceManager>();
        ASSERT_EQ(m_manager->Init("ui/SkuLayout.xml", AsciiString("~base")), 0);
    }

    Testing::TempFolder m_temp{"plinth-ui-project"};
    std::string m_folder;
    IFileSystem* m_mount = nullptr;
    std::unique_ptr<UserInterfaceManager> m_manager;
};
} // namespace UIProjectFixture
