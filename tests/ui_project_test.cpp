// A small UI project — project file, component definitions, styles, a style set and compiled
// screens — read from a mounted folder and from an archive made by the asset packer: components
// built from the screens, their styles and their states.

#include "engine/core/file.h"
#include "engine/core/file_system_zip.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/definitions/component_instantiation_definition.h"
#include "engine/ui/definitions/serialized_screen_file.h"
#include "engine/ui/definitions/ui_project_fixture.h"
#include "tools/asset_packer/asset_packer.h"
#include "tools/screen_compiler/screen_compiler.h"

#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using UIProjectFixture::StyledBox;

// Packing and mounting must use the same password, and it cannot be empty because PackFolder
// refuses that.
constexpr char c_password[] = "fixture-password";

// The parameter of the suite: where the project is read from once its screens are compiled.
enum class Source
{
    Folder,
    Archive,
};

// A takes no style, B takes one and overrides its alpha, and C asks for the base style by its
// "~default." name. B has both states but the screen has only "dim", so a switch to "lit" finds
// nothing to apply on the screen itself.
const char* const c_lobby = R"(<screen Id="Lobby" version="1.0">
  <workspace><width>0</width><height>600</height></workspace>
  <states><state name="dim"><property name="layer" value="3"/></state></states>
  <component type="FancyBox" Id="A"/>
  <component type="StyledBox" Id="B" style="Button">
    <property name="alpha" value="0.9"/>
    <states>
      <state name="lit"><property name="count" value="5"/></state>
      <state name="dim"><property name="alpha" value="0.1"/></state>
    </states>
  </component>
  <component type="StyledBox" Id="C" style="~default.Button"/>
</screen>)";

const char* const c_sized = R"(<screen Id="Sized" version="1.0">
  <workspace><width>800</width><height>600</height></workspace>
</screen>)";

// A property that is missing, or is not an int, gives a number no test expects, so the check fails
// with a readable value instead of reading through null.
int IntOf(Component* c, const char* name)
{
    const UIPropertyMapEntry<int>* entry = c->GetPropertyMap().GetProperty<int>(AsciiString(name));
    return entry ? entry->GetValue() : -12345;
}

float FloatOf(Component* c, const char* name)
{
    const UIPropertyMapEntry<float>* entry = c->GetPropertyMap().GetProperty<float>(AsciiString(name));
    return entry ? entry->GetValue() : -12345.0f;
}

// Every test runs against the same project twice, from the folder and from the archive. SetUp
// writes the sources, compiles the screens from the mounted folder in both cases, and only then
// swaps in the archive if asked, so the archive holds the compiled screens too.
class UIProject : public UIProjectFixture::Project, public testing::WithParamInterface<Source>
{
protected:
    void SetUp() override
    {
        Project::SetUp();
        Write("ui/components/component.xml",
              "<componentDefinition><propertyDefinition name=\"enabled\" type=\"bool\" default=\"True\"/>"
              "<propertyDefinition name=\"layer\" type=\"int\" default=\"-1\"/></componentDefinition>");
        // The screen type inherits "layer" and "enabled" from Component, which lets the Lobby's
        // own "dim" state set its layer.
        Write("ui/components/componentscreen.xml", "<componentDefinition baseDefinition=\"Component\"/>");
        Write("ui/components/styledbox.xml",
              "<componentDefinition baseDefinition=\"Component\">"
              "<propertyDefinition name=\"alpha\" type=\"float\" default=\"1\"/>"
              "<propertyDefinition name=\"shade\" type=\"int\" default=\"0\"/>"
              "<propertyDefinition name=\"count\" type=\"int\" default=\"0\"/></componentDefinition>");
        Write("ui/components/fancybox.xml", "<componentDefinition baseDefinition=\"StyledBox\">"
                                            "<propertyDefinition name=\"glow\" type=\"int\" default=\"7\"/>"
                                            "</componentDefinition>");
        Write("ui/styles/Panel.uistyle", "<component type=\"StyledBox\" Id=\"Panel\"><property name=\"alpha\" "
                                         "value=\"0.5\"/><property name=\"shade\" value=\"11\"/></component>");
        // Button gives only the count and leaves alpha and shade to Panel, so a component styled
        // as Button shows whether the chain is followed: count 2 from the first link, alpha 0.5
        // and shade 11 from the second.
        Write("ui/styles/Button.uistyle", "<component type=\"StyledBox\" Id=\"Button\" style=\"Panel\">"
                                          "<property name=\"count\" value=\"2\"/></component>");
        // No style name: the set's Button builds on the base Button.
        Write("ui/sets/night.lss", "<styles><component type=\"StyledBox\" Id=\"Button\">"
                                   "<property name=\"shade\" value=\"44\"/></component></styles>");

        // Screens compile against a project of their own, as the content build does.
        Mount();
        {
            // Destroyed before Start, so nothing this manager loaded can stand in for what the
            // tests' manager has to read by itself.
            UserInterfaceManager compiler;
            ASSERT_EQ(compiler.Init("ui/SkuLayout.xml", AsciiString("~base")), 0);
            for (const auto& [name, source] : {std::pair{"Lobby", c_lobby}, std::pair{"Sized", c_sized}})
            {
                std::string bytes;
                std::string message;
                ASSERT_TRUE(ScreenCompiler::Compile(source, bytes, message)) << name << ": " << message;
                Write(std::string("ui/screens/") + name + ".uiscreen", bytes);
            }
            compiler.Destroy();
        }
        if (GetParam() == Source::Archive)
        {
            Unmount();
            const std::string archive = m_folder + ".zip";
            // Remembered before packing, so TearDown removes the archive even if a later step of
            // SetUp fails. It lies beside the folder and not in it, so it is never packed into
            // itself.
            m_archive = archive;
            std::string error;
            ASSERT_TRUE(AssetPacker::PackFolder(m_folder, archive, c_password, &error)) << error;
            // Nothing of the project may come from the folder now.
            std::filesystem::remove_all(std::filesystem::path(m_folder) / "ui");
            auto* zip = new FileSystem_Zip();
            ASSERT_TRUE(zip->Initialise(archive.c_str(), "", c_password));
            Mount(zip);
        }
        Start();
    }
    void TearDown() override
    {
        // Each definition that Read made is the fixture's to delete, whether or not it loaded. The
        // archive goes last, after the base has taken down the project that was read from it.
        for (ComponentInstantiationDefinition* d : m_definitions)
            delete d;
        Project::TearDown();
        if (!m_archive.empty())
            std::filesystem::remove(m_archive);
    }

    // Loads a compiled screen through the mounted file system, so the same path serves the folder
    // and the archive. The file's bytes live only until this returns, so the load is completed
    // here.
    ComponentInstantiationDefinition* Read(const char* name)
    {
        const std::string path = std::string("ui/screens/") + name + ".uiscreen";
        File file(path.c_str(), FileOpenMode::Read, 0);
        if (!file.Load())
            return nullptr;
        Lattice::Serialization::SerializedScreenFileReader reader(file.Data(), file.Size());
        ComponentInstantiationDefinition* root = ComponentInstantiationDefinition::NewScreen();
        // Kept before loading, so a definition that fails to load is deleted as well. It is a list
        // because a test may build several screens, or the same one twice.
        m_definitions.push_back(root);
        return root->LoadFromSerializedData(reader) ? root : nullptr;
    }

    // Makes the screen under the manager's root. Each call reads the file anew and builds a
    // separate tree, which is how one test compares the Lobby before and after a style set is
    // loaded.
    ComponentScreen* Build(const char* name)
    {
        ComponentInstantiationDefinition* definition = Read(name);
        if (definition == nullptr)
            return nullptr;
        Component* made = m_manager->CreateComponent_Internal(m_manager->GetRootComponent(), definition);
        return Component::TryCast<ComponentScreen>(made);
    }

    std::vector<ComponentInstantiationDefinition*> m_definitions;
    std::string m_archive;
};

TEST_P(UIProject, ACompiledScreenBuildsItsTreeInOrderWithItsTypesAndWorkspace)
{
    ComponentScreen* lobby = Build("Lobby");
    ASSERT_NE(lobby, nullptr);
    EXPECT_EQ(lobby->GetParent(), m_manager->GetRootComponent());
    std::vector<std::string> ids;
    for (Component* c = lobby->GetFirstChild(); c; c = c->GetNextSibling())
        ids.push_back(c->GetId()._GetPtr());
    EXPECT_EQ(ids, (std::vector<std::string>{"A", "B", "C"}));
    // A type known by its file alone: its base's builder, its own definition.
    Component* a = lobby->FindChildComponent(AsciiString("A"));
    // No class is registered for FancyBox here, so the object is a StyledBox, while its definition
    // keeps the file's name and brings the extra "glow" with its default of 7.
    EXPECT_EQ(a->GetTypeInfo(), &StyledBox::TypeInfo);
    EXPECT_STREQ(a->GetDefinition()->GetName().c_str(), "FancyBox");
    EXPECT_EQ(IntOf(a, "glow"), 7);
    // A workspace the file leaves at 0 is the project's.
    EXPECT_FLOAT_EQ(lobby->GetWorkspaceSize().x, 1024.0f);
    // The Lobby does give a height of 600, yet 768 is expected: a width of 0 hands both sizes to
    // the project. The Sized screen, with neither at 0, keeps its own 800 x 600.
    EXPECT_FLOAT_EQ(lobby->GetWorkspaceSize().y, 768.0f);
    ComponentScreen* sized = Build("Sized");
    ASSERT_NE(sized, nullptr);
    EXPECT_FLOAT_EQ(sized->GetWorkspaceSize().x, 800.0f);
    EXPECT_FLOAT_EQ(sized->GetWorkspaceSize().y, 600.0f);

    // The screen is loaded: a component made under it now is finished at once.
    lobby->FinishLoading(true);
    Component* late = m_manager->CreateComponent(lobby, AsciiString("FancyBox"), AsciiString("Late"));
    ASSERT_NE(late, nullptr);
    EXPECT_TRUE(late->GetFinishedLoading());
}

TEST_P(UIProject, InstanceValuesWinOverTheStyleChainAndASetOverridesTheBaseFile)
{
    ComponentScreen* plain = Build("Lobby");
    ASSERT_NE(plain, nullptr);
    Component* b = plain->FindChildComponent(AsciiString("B"));
    Component* c = plain->FindChildComponent(AsciiString("C"));
    // B: its own alpha, Button's count, Panel's shade (through Button).
    EXPECT_FLOAT_EQ(FloatOf(b, "alpha"), 0.9f);
    EXPECT_EQ(IntOf(b, "count"), 2);
    EXPECT_EQ(IntOf(b, "shade"), 11);
    // C sets nothing itself, so its alpha comes by way of the base Button from Panel, where B's
    // own 0.9 hid it.
    EXPECT_FLOAT_EQ(FloatOf(c, "alpha"), 0.5f);

    // The set is loaded before the second Lobby is built, and the checks below look at the new
    // tree only. From here "Button" names the set's style and "~default.Button" still the base
    // one, so the two lookups must differ.
    m_manager->LoadComponentStyleSet("ui/sets/night.lss");
    ASSERT_NE(m_manager->GetLoadedStyle(AsciiString("Button")), nullptr);
    EXPECT_NE(m_manager->GetLoadedStyle(AsciiString("Button")), m_manager->GetLoadedStyle(AsciiString("~default.Button")));
    ComponentScreen* night = Build("Lobby");
    ASSERT_NE(night, nullptr);
    b = night->FindChildComponent(AsciiString("B"));
    c = night->FindChildComponent(AsciiString("C"));
    // The set's Button, which builds on the base Button and so on Panel.
    EXPECT_EQ(IntOf(b, "shade"), 44);
    // The set's Button has no count, so the 2 shows that it adds to the base Button rather than
    // replacing it.
    EXPECT_EQ(IntOf(b, "count"), 2);
    EXPECT_FLOAT_EQ(FloatOf(b, "alpha"), 0.9f);
    // "~default." never reaches the set.
    EXPECT_EQ(IntOf(c, "shade"), 11);
}

TEST_P(UIProject, StatesSwitchValuesAndReturnToTheInitialOnes)
{
    ComponentScreen* lobby = Build("Lobby");
    ASSERT_NE(lobby, nullptr);
    lobby->FinishLoading(true);
    Component* a = lobby->FindChildComponent(AsciiString("A"));
    Component* b = lobby->FindChildComponent(AsciiString("B"));
    // Disabled by a direct call and not by a state, so the checks below can tell a switch between
    // states, which leaves this alone, from "~default", which undoes it.
    lobby->SetIsEnabled(false);

    lobby->SetCurrentState(AsciiString("lit"));
    EXPECT_EQ(IntOf(b, "count"), 5);
    // "lit" names only the count, so alpha keeps its instance value.
    EXPECT_FLOAT_EQ(FloatOf(b, "alpha"), 0.9f);
    // A → B: what only A set returns, then B applies; the screen's own state leaves it disabled.
    lobby->SetCurrentState(AsciiString("dim"));
    // "dim" does not mention the count, so it falls back from 5 to the 2 of the Button style, not
    // to the definition's default of 0.
    EXPECT_EQ(IntOf(b, "count"), 2);
    EXPECT_FLOAT_EQ(FloatOf(b, "alpha"), 0.1f);
    EXPECT_EQ(IntOf(lobby, "layer"), 3);
    EXPECT_FALSE(lobby->GetEnabledEntry()->GetValue());
    // A state nobody has changes nothing but still reaches every descendant.
    lobby->SetCurrentState(AsciiString("nowhere"));
    // An unknown name does not undo the state before it: the 0.1 is still the one "dim" set.
    EXPECT_FLOAT_EQ(FloatOf(b, "alpha"), 0.1f);
    EXPECT_STREQ(a->GetCurrentStateName()._GetPtr(), "nowhere");
    // Written in capitals to show that the reserved name is matched without regard to case.
    lobby->SetCurrentState(AsciiString("~DEFAULT"));
    EXPECT_FLOAT_EQ(FloatOf(b, "alpha"), 0.9f);
    EXPECT_EQ(IntOf(b, "count"), 2);
    // No style or instance value sets the screen's layer, so its initial value is the -1 of
    // component.xml.
    EXPECT_EQ(IntOf(lobby, "layer"), -1);
    // "~default" restores every value, the screen's enabled included.
    EXPECT_TRUE(lobby->GetEnabledEntry()->GetValue());
}

INSTANTIATE_TEST_SUITE_P(Mounts, UIProject, testing::Values(Source::Folder, Source::Archive),
                         [](const testing::TestParamInfo<Source>& info) {
                             // Names the runs by source in place of the default index. Test names
                             // take only letters, digits and underscores, so keep to those when
                             // adding a source.
                             return info.param == Source::Folder ? std::string("Folder") : std::string("Archive");
                         });
} // namespace
