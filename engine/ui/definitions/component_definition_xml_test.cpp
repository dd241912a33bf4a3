/*
 * Tests how component definitions are read, linked to their bases, looked up and applied, mostly
 * through a real manager over fixture files on disk. The shared fixture installs the reader, adds
 * a folder that records each name it is asked for, and starts a manager; tests then load types by
 * name and inspect the result or the recorded names. A derived fixture adds property overrides
 * before the manager starts. The last tests stand apart from the fixture: one writes its own chain
 * of files, and the others parse XML straight from memory.
 */
#include "engine/ui/definitions/component_definition_xml.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/project_configuration_xml.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;

// Keeps the final slash, so "test_data" can be appended directly. If the path has no slash, rfind
// gives npos, npos + 1 wraps to 0 and the result is empty, which means the working directory.
std::string SourceFolder()
{
    std::string path = __FILE__;
    return path.substr(0, path.rfind('/') + 1);
}

// The folder of fixture files, counting every question asked of it.
class CountingFolder : public FileSystem_Direct
{
public:
    bool FileExists(const char* name) override
    {
        names.push_back(name);
        return FileSystem_Direct::FileExists(name);
    }
    IFile* OpenFile(const char* name, unsigned int mode) override
    {
        names.push_back(name);
        return FileSystem_Direct::OpenFile(name, mode);
    }
    unsigned int FileSize(const char* name) override
    {
        names.push_back(name);
        return FileSystem_Direct::FileSize(name);
    }
    bool GetFileData(const char* name, void** data, unsigned int* size, bool& owns) override
    {
        names.push_back(name);
        return FileSystem_Direct::GetFileData(name, data, size, owns);
    }
    // Public so that tests can clear it and compare its size; it has no lock, so only
    // single-threaded tests may use it.
    std::vector<std::string> names;
};

// A manager over the fixture project: root "ui" in test_data/, two fonts, the second the default.
class Definitions : public testing::Test
{
protected:
    // The order matters: the reader and the folder must be in place before Init, because start-up
    // already reads a definition from a file.
    void SetUp() override
    {
        ComponentDefinitionXml::Install();
        m_folder = new CountingFolder();
        m_folder->Initialise((SourceFolder() + "test_data").c_str(), true);
        FileManager::GetInstance()->AddSystem(m_folder, 0x6465660Au, 5);
        LatticeProjectConfiguration configuration;
        configuration.m_rootPath = "ui";
        configuration.m_fonts = {AsciiString("fonts/a.fnt"), AsciiString("fonts/b.fnt")};
        configuration.m_defaultFont = "fonts/b.fnt";
        // Derived fixtures change the configuration here, after the common values are set and
        // before the manager sees them.
        Configure(configuration);
        m_manager.Init(configuration, AsciiString("~default"));
    }
    void TearDown() override
    {
        // The manager goes first, while the folder it reads from is still registered.
        m_manager.Destroy();
        FileManager::GetInstance()->RemoveSystem(m_folder);
    }
    virtual void Configure(LatticeProjectConfiguration&) {}

    ComponentDefinition* Load(const char* type) { return m_manager.LoadComponentDefinitionXML(AsciiString(type)); }

    CountingFolder* m_folder = nullptr;
    UserInterfaceManager m_manager;
};

// Lists only what the definition itself declares, in file order; properties of its bases are not
// included.
std::vector<std::string> OwnNames(const ComponentDefinition& definition)
{
    std::vector<std::string> names;
    for (unsigned int i = 0; i < definition.GetPropertyDefinitionCount(); ++i)
        names.push_back(definition.GetPropertyDefinition(i)->GetName()._GetPtr());
    return names;
}

TEST_F(Definitions, ABaseLoadsFirstAndLookupsFollowTheChainNearestLastFirst)
{
    ComponentDefinition* panel = Load("Panel");
    ASSERT_TRUE(panel->IsLoaded());
    // Quad was not asked for directly, so finding it here shows that loading Panel brought it in.
    ComponentDefinition* quad = m_manager.GetDefinition(AsciiString("quad"));
    ASSERT_NE(quad, nullptr);
    EXPECT_TRUE(quad->IsLoaded());
    EXPECT_EQ(panel->GetParent(), quad);
    EXPECT_EQ(panel->GetXmlPath(), "ui/components/panel.xml");
    EXPECT_NE(std::find(m_folder->names.begin(), m_folder->names.end(), "ui/components/panel.xml"),
              m_folder->names.end());

    // id in any case, no name, no type, an unknown type, other elements: skipped. Element names
    // ignore case, and the second type names are accepted.
    EXPECT_EQ(OwnNames(*panel), (std::vector<std::string>{"tint", "beta", "beta", "shown"}));
    const PropertyDefinitionGeneric* beta = panel->FindPropertyDefinition(AsciiString("Beta"));
    ASSERT_NE(beta, nullptr);
    // Both declarations of "beta" are kept, as the list above shows, but a lookup starts from the
    // last one and so finds "2".
    EXPECT_EQ(beta->GetDefaultValueAsString(), "2") << "the later declaration wins";
    EXPECT_EQ(panel->GetPropertyType(AsciiString("shown")), UIPropertyType::UIPT_bool);

    const ComponentDefinition* owner = nullptr;
    const PropertyDefinitionGeneric* tint =
        static_cast<const ComponentDefinition*>(panel)->FindPropertyDefinition(AsciiString("TINT"), &owner);
    ASSERT_NE(tint, nullptr);
    EXPECT_EQ(owner, panel);
    EXPECT_EQ(tint->GetDefaultValueAsString(), Serialize(Colour(0xFF00FF00u)));
    // Cleared so that a lookup that fails to report an owner cannot pass on the earlier answer.
    owner = nullptr;
    ASSERT_NE(static_cast<const ComponentDefinition*>(panel)->FindPropertyDefinition(AsciiString("alpha"), &owner),
              nullptr);
    EXPECT_EQ(owner, quad);
    EXPECT_EQ(panel->GetPropertyType(AsciiString("nothing")), UIPropertyType::UIPT_Invalid);
    EXPECT_FALSE(panel->GetHasProperty(AsciiString("id")));
    // The search ends at the first property of that name. "tint" is a colour, so asking for an int
    // gives null instead of going on to the base.
    EXPECT_EQ(panel->FindPropertyDefinition<int>(AsciiString("tint")), nullptr) << "first match of another type";

    std::vector<std::string> walked;
    for (auto it = panel->BeginProperties(); it != panel->EndProperties(); ++it)
        walked.push_back((*it)->GetName()._GetPtr());
    // Each definition is walked from last to first, then its base. Panel's tint, beta, beta, shown
    // come out reversed, followed by Quad's tint and alpha; the hidden "tint" of the base still
    // appears in the walk.
    EXPECT_EQ(walked, (std::vector<std::string>{"shown", "beta", "beta", "tint", "tint", "alpha"}));

    struct Link
    {
        const char* name;
        const char* path;
        const char* property;
    };
    // The path is what stands before the property name in the target. "flat" names a property
    // alone, so its path is empty.
    const Link expected[] = {{"label", "button", "text"}, {"deep", "a.b", "c"}, {"flat", "", "text"}};
    std::vector<const PropertyAliasLink*> links;
    panel->GetAllPropertyAliasLinks(links);
    // Must stop the test on a mismatch, since the loop indexes the three expected entries by the
    // same counter.
    ASSERT_EQ(links.size(), 3u);
    for (size_t i = 0; i < links.size(); ++i)
    {
        EXPECT_STREQ(links[i]->propertyName.c_str(), expected[i].name);
        EXPECT_STREQ(links[i]->target.componentPath.c_str(), expected[i].path);
        EXPECT_STREQ(links[i]->target.propertyName.c_str(), expected[i].property);
    }
}

TEST_F(Definitions, DropDownItemsDecideTheDefault)
{
    ComponentDefinition* d = Load("DropDowns");
    struct Case
    {
        const char* name;
        std::string value;
        bool hasDefault;
        size_t items;
    };
    const Case cases[] = {
        {"kept", "b", true, 2},       // b matches B without regard to case
        {"replaced", "a", true, 2},   // not among the items: the first replaces it
        {"firstItem", "x", true, 2},  // no default: the first item
        {"plain", "", false, 0},      // no items, no default
        {"textual", Serialize(1.0f)._GetPtr(), true, 2}, // texts compared, so 2.0 does not match 2
        {"blankItems", "", false, 0}, // items without text are ignored
        // The project's default font wins over "default"; the fonts come before the items.
        {"font", "fonts/b.fnt", true, 3},
        // The easing names: "Linear" first, and the default when the property has none.
        {"easing", "Linear", true, 39},
        {"easingKept", "EaseInQuad", true, 39},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const PropertyDefinitionGeneric* p = d->FindPropertyDefinition(AsciiString(c.name));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::string(p->GetDefaultValueAsString()._GetPtr()), c.value);
        EXPECT_EQ(p->HasDefault(), c.hasDefault);
        // The cast is valid only for string properties, so the item count in a row is compared for
        // those alone; for other types only the value and the default flag are checked.
        if (p->GetType() == UIPropertyType::UIPT_string)
        {
            EXPECT_EQ(static_cast<const PropertyDefinition<AsciiString>*>(p)->GetDropDownValues().size(), c.items);
        }
    }
    const auto* font = d->FindPropertyDefinition<AsciiString>(AsciiString("font"));
    EXPECT_EQ(font->GetDropDownValues()[0], "fonts/a.fnt");
    // Index 2 is the property's own item, placed after the project's two fonts.
    EXPECT_EQ(font->GetDropDownValues()[2], "extra");
    const auto* easing = d->FindPropertyDefinition<AsciiString>(AsciiString("easing"));
    EXPECT_EQ(easing->GetDropDownValues().back(), "EaseInOutBounce");

    const PropertyDefinitionGeneric* meta = d->FindPropertyDefinition(AsciiString("meta"));
    EXPECT_STREQ(meta->m_category.c_str(), "c");
    EXPECT_STREQ(meta->m_description.c_str(), "d");
    EXPECT_STREQ(meta->m_editorParam.c_str(), "e");
    EXPECT_STREQ(meta->m_sortPriority.c_str(), "10");
    EXPECT_EQ(meta->m_min, 1.5f);
    EXPECT_EQ(meta->m_max, 2.0f);
    EXPECT_EQ(meta->m_increment, 0.5f);
    EXPECT_EQ(meta->m_backgroundColour.PlatformColour(), 0xFF000000u);
    EXPECT_FALSE(meta->m_editable);
    EXPECT_FALSE(meta->HasDefault());
    // The key is looked up as "META" although the property is found as "meta", so friendly names
    // ignore case too.
    auto friendly = d->GetFriendlyNames().Find(ComponentDefinition::PropertyName("META"));
    ASSERT_NE(friendly, d->GetFriendlyNames().end());
    EXPECT_EQ(friendly->second, "Meta");
}

TEST_F(Definitions, AMissingFileIsReadOnceAndLeavesAnEmptyLoadedDefinition)
{
    ComponentDefinition* missing = Load("Nowhere");
    EXPECT_TRUE(missing->IsLoaded());
    EXPECT_EQ(missing->GetPropertyDefinitionCount(), 0u);
    EXPECT_EQ(missing->GetParent(), nullptr);
    // The second load, spelled in another case, must leave this number unchanged: a type without a
    // file is remembered as loaded and empty, not searched for again.
    const size_t asked = m_folder->names.size();
    EXPECT_GT(asked, 0u);
    EXPECT_EQ(Load("NOWHERE"), missing);
    EXPECT_EQ(m_folder->names.size(), asked);
    // Registering a known name gives back the existing definition instead of replacing it.
    EXPECT_EQ(m_manager.RegisterComponentDefinition(AsciiString("nowhere")), missing);
}

TEST_F(Definitions, ATypeNameThatIsNotAPlainNameTouchesNoFile)
{
    // Start-up reads the plain "Component" type's definition for the root; nothing after it.
    for (const std::string& asked : m_folder->names)
        EXPECT_EQ(asked, "ui/components/component.xml");
    // Forgets the start-up read, so that any name recorded from here on comes from the loop below.
    m_folder->names.clear();
    // Covers dot names, both kinds of slash, an absolute path, names with a colon and one with a
    // line break. Each still yields a loaded, empty definition, but with no path.
    for (const char* name : {"..", ".", "../panel", "a/b", "a\\b", "/etc/passwd", "C:panel", "file:panel", "pa\nnel"})
    {
        SCOPED_TRACE(name);
        ComponentDefinition* d = Load(name);
        EXPECT_TRUE(d->IsLoaded());
        EXPECT_EQ(d->GetPropertyDefinitionCount(), 0u);
        EXPECT_TRUE(d->GetXmlPath().IsEmpty());
    }
    EXPECT_TRUE(m_folder->names.empty());
    // A dot inside a name is allowed; only the names "." and ".." are refused for their dots in
    // the list above.
    EXPECT_TRUE(ComponentDefinition::IsPlainTypeName(AsciiString("Panel.v2")));
}

TEST_F(Definitions, BaseChainsThatLoopBackEndWhereTheyWouldReenter)
{
    // Loading LoopA loads LoopB as its base, and LoopB in turn names LoopA, which is still being
    // read. That second link is left out, so the chain is LoopA, LoopB, end.
    ComponentDefinition* a = Load("LoopA");
    ComponentDefinition* b = m_manager.GetDefinition(AsciiString("LoopB"));
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(a->IsLoaded());
    EXPECT_TRUE(b->IsLoaded());
    EXPECT_EQ(a->GetParent(), b);
    EXPECT_EQ(b->GetParent(), nullptr);
    // The one link that was kept still works: "b" is found from LoopA through its parent.
    EXPECT_EQ(a->GetPropertyType(AsciiString("b")), UIPropertyType::UIPT_int);

    ComponentDefinition* self = Load("Self");
    EXPECT_EQ(self->GetParent(), nullptr);
    // Dropping the base does not drop the definition's own property.
    EXPECT_EQ(self->GetPropertyDefinitionCount(), 1u);
}

// The project overrides "alpha" on Panel, a property only its base Quad declares, and names types
// and properties no definition knows.
class OverriddenDefinitions : public Definitions
{
protected:
    void Configure(LatticeProjectConfiguration& configuration) override
    {
        const std::string xml = "<lattice><propertyOverrides>"
                                "<propertyOverride component=\"Panel\" name=\"ALPHA\" value=\"0.25\"/>"
                                "<propertyOverride component=\"Panel\" name=\"missing\" value=\"1\"/>"
                                "<propertyOverride component=\"NoSuchType\" name=\"alpha\" value=\"1\"/>"
                                "</propertyOverrides></lattice>";
        ASSERT_EQ(LatticeProjectConfigurationXml::LoadFromMemory(xml.data(), xml.size(), configuration), 0);
        // The configuration keeps all three overrides, including the two that name nothing known;
        // whether they apply is settled only when definitions load.
        ASSERT_EQ(configuration.m_propertyOverrides.size(), 3u);
    }
};

TEST_F(OverriddenDefinitions, AnOverrideOfABasePropertyChangesItForEveryDerivedType)
{
    // Panel does not declare "alpha", so the override lands on the one definition in its chain
    // that does. Quad and Card then see 0.25 as well, though neither was named.
    for (const char* type : {"Panel", "Quad", "Card"})
    {
        SCOPED_TRACE(type);
        const PropertyDefinitionGeneric* alpha = Load(type)->FindPropertyDefinition(AsciiString("alpha"));
        ASSERT_NE(alpha, nullptr);
        EXPECT_EQ(alpha->GetDefaultValueAsString(), Serialize(0.25f));
        EXPECT_TRUE(alpha->HasDefault());
    }
    // An override changes an existing property and does not create one.
    EXPECT_FALSE(Load("Panel")->GetHasProperty(AsciiString("missing")));
    EXPECT_EQ(Load("NoSuchType")->GetPropertyDefinitionCount(), 0u);

    Component* card = GameCore::CreateEntity<Component>();
    card->SetDefinition(Load("Card"));
    // The component's own property starts from the overridden default, so the change reaches
    // instances and not just the definition.
    EXPECT_EQ(card->GetPropertyMap().GetProperty<float>(AsciiString("alpha"))->GetValue(), 0.25f);
    EXPECT_EQ(card->GetPropertyMap().GetProperty<float>(AsciiString("corner"))->GetValue(), 0.0f);
    GameCore::DestroyEntity(card);
}

// Base definitions load while the definition naming them loads; a chain of files deeper than any
// type hierarchy is cut off instead of running the stack out.
TEST(ComponentDefinitionXml, AVeryDeepBaseChainIsCutOff)
{
    ComponentDefinitionXml::Install();
    // Has to be a writable array, because mkdtemp replaces the X characters in place.
    char folder[] = "/tmp/plinth-deep-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string components = std::string(folder) + "/ui/components/";
    std::filesystem::create_directories(components);
    constexpr int c_files = 200;
    for (int i = 0; i < c_files; ++i)
    {
        std::ofstream out(components + "deep" + std::to_string(i) + ".xml");
        // File i names file i + 1, so deep0 leads to deep1 and so on up to deep199, whose base
        // deep200 has no file.
        out << "<componentDefinition baseDefinition=\"deep" << i + 1 << "\">"
            << "<propertyDefinition name=\"p" << i << "\" type=\"int\"/></componentDefinition>";
    }
    auto* files = new FileSystem_Direct();
    files->Initialise(folder, true);
    FileManager::GetInstance()->AddSystem(files, 0x64656570u, 5);
    LatticeProjectConfiguration configuration;
    configuration.m_rootPath = "ui";
    {
        UserInterfaceManager manager;
        manager.Init(configuration, AsciiString("~default"));
        ComponentDefinition* top = manager.LoadComponentDefinitionXML(AsciiString("deep0"));
        int length = 0;
        // Counts the definitions linked from deep0, itself included. The bounds ask for at least
        // one base and fewer than 200 in all, without fixing the exact limit.
        for (const ComponentDefinition* d = top; d; d = d->GetParent())
            ++length;
        EXPECT_GT(length, 1);
        EXPECT_LT(length, c_files);
        // What was cut off loads when it is asked for itself.
        ComponentDefinition* later = manager.LoadComponentDefinitionXML(AsciiString("deep150"));
        EXPECT_TRUE(later->IsLoaded());
        // The count covers own properties only, so it is 1, for "p150", whatever bases were
        // linked.
        EXPECT_EQ(later->GetPropertyDefinitionCount(), 1u);
        manager.Destroy();
    }
    FileManager::GetInstance()->RemoveSystem(files);
    std::filesystem::remove_all(folder);
}

TEST(ComponentDefinitionXml, ReadingWithoutAManagerLeavesOutTheBase)
{
    const std::string xml = "<componentDefinition baseDefinition=\"Quad\">"
                            "<propertyDefinition name=\"w\" type=\"vector2\" default=\"1,2\"/>"
                            "<propertyDefinition name=\"r\" type=\"rotation\" default=\"0,0,90\"/>"
                            "</componentDefinition>";
    // No manager is running here, so the named base cannot be loaded; the two properties must be
    // read all the same.
    ComponentDefinition definition;
    ComponentDefinitionXml::LoadFromMemory(definition, xml.data(), xml.size());
    EXPECT_EQ(definition.GetParent(), nullptr);
    EXPECT_EQ(definition.GetPropertyDefinitionCount(), 2u);
    const auto* w = definition.FindPropertyDefinition<_Vector2<float>>(AsciiString("w"));
    ASSERT_NE(w, nullptr);
    // "1,2" is split in order, so y holds the second number.
    EXPECT_EQ(w->GetDefaultValue().y, 2.0f);

    ComponentDefinition wrongRoot;
    // Well-formed XML under another root: the load goes through, but the property inside is not
    // taken.
    const std::string other = "<definition><propertyDefinition name=\"w\" type=\"int\"/></definition>";
    ComponentDefinitionXml::LoadFromMemory(wrongRoot, other.data(), other.size());
    EXPECT_EQ(wrongRoot.GetPropertyDefinitionCount(), 0u);
}

// A reader that never called Install (a tool, a fuzzer) still frees the children it read: the
// address build's leak check fails here if they outlive the definition.
TEST(ComponentDefinitionXml, ChildTemplatesAndPrefabsReadWithoutInstallAreFreedWithTheDefinition)
{
    // The hook is static and earlier tests may have set it through Install. Clearing it makes sure
    // that the reading below is what registers it.
    ComponentDefinition::SetInstantiationDeleter(nullptr);
    const std::string xml = "<componentDefinition>"
                            "<component type=\"Quad\" id=\"a\"/>"
                            "<editorPrefabs><component type=\"Quad\" id=\"b\"/></editorPrefabs>"
                            "</componentDefinition>";
    {
        ComponentDefinition definition;
        ASSERT_TRUE(ComponentDefinitionXml::LoadFromMemory(definition, xml.data(), xml.size()));
        EXPECT_EQ(definition.GetChildTemplates().size(), 1u);
        EXPECT_EQ(definition.GetEditorPrefabs().size(), 1u);
    }
}
} // namespace
