/*
 * Gives each test a freshly built user interface and helpers to put components in it and step it.
 * SetUp runs in dependency order: fonts, string tables written and then mounted, display size,
 * widget types, manager, and last the screen that Make attaches to by default. Tests then change
 * components by property name through Set, advance with Frame and read results with Get or Shown.
 * TearDown destroys the manager before it unmounts the tables, while the font mount stays for the
 * next test.
 */
#pragma once

// For the text widgets' tests: a running manager whose default font is a system DejaVu face, two
// small string tables compiled into a temporary folder ("Fixture", the project's default, and
// "Other"), each in English and French, and a screen to put texts on.

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/test_temp_folder.h"
#include "engine/core/timing.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/resources/font_interface.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/lattice_project_configuration.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/builtin_components.h"
#include "engine/ui/widgets/component_screen_widget.h"
#include "engine/ui/widgets/component_text.h"
#include "tools/string_table_compiler/string_table_compiler.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace Plinth
{
namespace TextTest
{
inline const char* const c_fontName = "dejavu/DejaVuSans.ttf";

// Fonts are mounted once for the process: the font interface keeps its faces.
inline void MountSystemFonts()
{
    // Static, so later tests in the process find the mount in place; TearDown removes only the
    // string tables.
    static FileSystem_Direct* s_fonts = nullptr;
    if (s_fonts == nullptr)
    {
        s_fonts = new FileSystem_Direct();
        s_fonts->Initialise("/usr/share/fonts/truetype/", true);
        FileManager::GetInstance()->AddSystem(s_fonts, 0x746674u, 7);
    }
    FontInterface* fonts = FontInterface::GetInstance();
    // Checked apart from the mount, since the font interface is a singleton that may already be
    // initialised.
    if (!fonts->IsInitialized())
        fonts->Initialize(1.0f, 1.0f, TextureAtlasTextureMode_AL88);
}

class TextFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MountSystemFonts();
        // A failed assertion leaves SetUp at once and the test body is skipped, but TearDown still
        // runs.
        ASSERT_TRUE(FontInterface::GetInstance()->GetFontExists(AsciiString(c_fontName)));
        // Both tables are on disk before their folder is mounted and before the manager's Init
        // names them in its configuration.
        WriteTable("Fixture", "@identity text-fixture\n@language en English English\n@language fr French Francais\n"
                              "GREETING\tHello\tBonjour\nONLY_HERE\tOnly here\tSeulement ici\n"
                              "TIMER_LEFT\t{0} left\t{0} restant\nTIMER_PARTS\t{0}d {1}h {2}m {3}s\t{0}j {1}h {2}m {3}s\n");
        WriteTable("Other", "@identity text-other\n@language en English English\n@language fr French Francais\n"
                            "OTHER_KEY\tOther text\tAutre texte\n");
        m_tables = new FileSystem_Direct();
        m_tables->Initialise(m_temp.Path().c_str(), true);
        FileManager::GetInstance()->AddSystem(m_tables, 0x747874u, 6);
        // The manager follows the display's viewport each update.
        DisplayManager::GetInstance()->Init(nullptr, "", false);
        DisplayManager::GetInstance()->SetWindowSize(0, 320, 0, 480);
        Lattice::InstallWidgets();
        LatticeProjectConfiguration configuration;
        configuration.m_defaultFont = AsciiString(c_fontName);
        configuration.m_stringTables = {AsciiString("Fixture"), AsciiString("Other")};
        configuration.m_defaultStringTable = AsciiString("Fixture");
        // The mapped names match the ones the tables declare in their @language lines, so "en"
        // leads to "English" and "fr" to "French".
        configuration.m_languageMappings[AsciiString("en")] = AsciiString("English");
        configuration.m_languageMappings[AsciiString("fr")] = AsciiString("French");
        manager = std::make_unique<UserInterfaceManager>();
        // Width then height, matching the window set above as 0 to 320 and 0 to 480.
        manager->SetViewportSize(480.0f, 320.0f);
        manager->SetScreenSafeZoneMargins(0.0f, 0.0f, 0.0f, 0.0f);
        manager->Init(configuration, AsciiString("~base"));
        ASSERT_NE(manager->GetStringTable(AsciiString("Fixture")), nullptr);
        Component* made = manager->CreateComponent(nullptr, AsciiString("ComponentScreen"), AsciiString("texts"));
        ASSERT_NE(made, nullptr);
        screen = static_cast<ComponentScreenWidget*>(made);
        screen->SetWorkspaceSize(_Vector2<float>(480.0f, 320.0f));
        manager->GetRootComponent()->AddChild(screen, GameCore::HierarchyChangeReason::Detach);
        screen->FinishLoading(true);
        screen->SetEnabled(true);
    }
    void TearDown() override
    {
        // Null when SetUp stopped before making the manager. Otherwise Destroy comes first, then
        // the object goes, and the flush deletes entities still queued before the table files are
        // unmounted.
        if (manager)
            manager->Destroy();
        manager.reset();
        GameCore::Internal::FlushEntityDeleteQueue();
        FileManager::GetInstance()->RemoveSystem(m_tables);
    }

    void WriteTable(const char* name, const std::string& source)
    {
        StringTableCompiler::Source parsed;
        std::string error;
        // A failed assertion here returns from WriteTable only; SetUp carries on, though the
        // failure is recorded and the test body will not run.
        ASSERT_TRUE(StringTableCompiler::ParseSource(source, parsed, error)) << error;
        ASSERT_TRUE(StringTableCompiler::WriteTable(parsed, m_temp.Path().string(),
                                                    std::string("stringtables/") + name + "_header.str", error))
            << error;
    }

    // A component made by type name, given its properties before it finishes loading, the way a
    // screen file makes it; under the screen unless told otherwise (null: outside any screen).
    template <typename T = ComponentText>
    T* Make(const char* type, const std::function<void(T&)>& configure = {}, Component* parent = nullptr,
            bool underScreen = true)
    {
        // Created without a parent, so that configure can set properties before the component is
        // attached and finishes loading.
        Component* made = manager->CreateComponent(nullptr, AsciiString(type), AsciiString("text"));
        EXPECT_NE(made, nullptr) << type;
        if (made == nullptr)
            return nullptr;
        // The cast is unchecked: the type name must create a T, and the line below also needs it
        // to be a ComponentVisual.
        T* component = static_cast<T*>(made);
        // Set before configure runs, so 200 by 40 is a default that configure can replace.
        static_cast<ComponentVisual*>(made)->SetSize(_Vector2<float>(200.0f, 40.0f));
        if (configure)
            configure(*component);
        // A given parent wins over underScreen, which matters only when parent is null.
        Component* holder = parent != nullptr ? parent : (underScreen ? screen : manager->GetRootComponent());
        holder->AddChild(component, GameCore::HierarchyChangeReason::Detach);
        component->FinishLoading(true);
        return component;
    }
    ComponentText* MakeText(const std::function<void(ComponentText&)>& configure = {})
    {
        return Make<ComponentText>("ComponentText", configure);
    }

    template <typename T>
    static void Set(Component& component, const char* name, const T& value)
    {
        // A missing property fails the test but returns from Set alone, so the caller's next lines
        // still run.
        UIPropertyMapEntry<T>* entry = component.GetPropertyMap().GetProperty<T>(AsciiString(name));
        ASSERT_NE(entry, nullptr) << name;
        entry->SetValue(value);
    }
    template <typename T>
    static T Get(Component& component, const char* name)
    {
        UIPropertyMapEntry<T>* entry = component.GetPropertyMap().GetProperty<T>(AsciiString(name));
        // Expects rather than asserts because the function returns a value; a missing property
        // gives T() and the test goes on.
        EXPECT_NE(entry, nullptr) << name;
        return entry != nullptr ? entry->GetValue() : T();
    }
    static std::string Shown(ComponentText& text) { return text.GetDisplayedString()._GetPtr(); }

    void Frame(float dt = 0.016f)
    {
        // The clock is updated before the manager, which receives dt as given rather than the time
        // that really passed.
        Timing::Update();
        manager->Update(dt);
    }

    // Declared before the manager, so it is destroyed after it. Each test has its own fixture
    // object and therefore its own folder.
    Testing::TempFolder m_temp;
    FileSystem_Direct* m_tables = nullptr;
    std::unique_ptr<UserInterfaceManager> manager;
    ComponentScreenWidget* screen = nullptr;
};
} // namespace TextTest
} // namespace Plinth
