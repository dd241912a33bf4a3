/*
 * Checks the compiler against the engine's own readers, using the repository's content and small
 * sources written inline. Most comparisons go through text: a compiled file is loaded again and
 * dumped, and the dump must equal that of the tree read from the XML or a stored copy. Tests of
 * the ScreenCompilerTest fixture share its way of mounting the source folder and starting a
 * manager, while the last test mounts two layouts itself and compares the compiled bytes. Manager
 * and mount are process-wide, so each user takes them down before the next begins.
 */
#include "tools/screen_compiler/screen_compiler.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/component_definition_xml.h"
#include "engine/ui/definitions/component_instantiation_definition.h"
#include "engine/ui/definitions/component_loading.h"
#include "engine/ui/definitions/project_configuration_xml.h"
#include "engine/ui/definitions/serialized_screen_file.h"
#include "tools/screen_dump/screen_dump.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

namespace
{
using namespace Plinth;

// Cuts three parts off this source's own path and keeps the final slash:
// "/work/tools/screen_compiler/screen_compiler_test.cpp" gives "/work/". If the compiler was given
// a path relative to the repository, the last search finds no slash, npos + 1 is 0 and the result
// is empty, so the content paths then depend on the working directory.
std::string RepositoryFolder()
{
    std::string path = __FILE__;
    path = path.substr(0, path.rfind('/'));      // tools/screen_compiler
    path = path.substr(0, path.rfind('/'));      // tools
    return path.substr(0, path.rfind('/') + 1);  // the repository
}

// A missing file gives an empty string, which is why a test that relies on the content asserts
// that it is not empty.
std::string ReadAll(const std::string& path)
{
    std::ifstream input(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
}

// The content pack's UI project, staged the way the compiler stages the source folder: the
// definitions of all three source folders together, as the engine reads them.
class ScreenCompilerTest : public testing::Test
{
protected:
    // The mount comes before Init, because Init looks up "SkuLayout.xml" through the FileManager.
    void SetUp() override
    {
        ComponentDefinitionXml::Install();
        LatticeProjectConfigurationXml::Install();
        std::string message;
        m_folder = ScreenCompiler::MountProject(RepositoryFolder() + "content/ui", message);
        ASSERT_NE(m_folder, nullptr) << message;
        ASSERT_EQ(m_manager.Init("SkuLayout.xml", AsciiString("~iPhone5")), 0);
    }
    void TearDown() override
    {
        // The manager goes first, while the files it was started from are still mounted.
        m_manager.Destroy();
        FileManager::GetInstance()->RemoveSystem(m_folder);
    }

    // Builds the expected text from the engine's XML reader alone, without Checker or
    // PacketBuilder, so that a mistake in either shows up as a difference.
    std::string XmlTree(const std::string& source)
    {
        TiXmlDocument document;
        document.Parse(source.c_str());
        std::unique_ptr<ComponentInstantiationDefinition> root(ComponentInstantiationDefinition::NewScreen());
        EXPECT_TRUE(root->LoadFromXml(document.FirstChildElement(), false));
        return ScreenDump::DumpDefinitionTree(*root);
    }

    IFileSystem* m_folder = nullptr;
    UserInterfaceManager m_manager;
};

// Puts the less common cases in one small screen: a nested screen, a state with a location,
// keyframes out of time order (0, 100, 50), a ghost keyframe, tracks of several types and an empty
// parameter. With the root it holds four components, a number the truncation test relies on.
const char c_fixture[] = R"(<screen Id="fixture">
  <component type="Component" Id="a"><property name="layer" value="1"/></component>
  <component type="ComponentScreen" Id="nested">
    <component type="Component" Id="b">
      <states><state name="s1"/><state name="s2" location="5,6"><property name="isPickable" value="true"/></state></states>
      <animation name="Pulse" loop="forever" hasGhostFrame="1">
        <keyframe timeMillis="0"><ghostKeyframe property="layerOffset" interpolation="EaseOutBounce"/></keyframe>
        <keyframe timeMillis="100"><keyframeValue property="layerOffset" value="~~GHOST~~"/></keyframe>
        <keyframe timeMillis="50"><keyframeValue property="layerName" value="x y"/><keyframeValue property="visible" value="false"/></keyframe>
      </animation>
      <event name="OnTap"><command name="ShowScreen"><parameter value="options"/><parameter/></command></event>
    </component>
  </component>
</screen>)";

TEST_F(ScreenCompilerTest, CompiledFilesLoadTheTreeTheXmlReaderBuildsInBothByteOrders)
{
    const std::string demo = ReadAll(RepositoryFolder() + "content/ui/screens/Demo.screen.xml");
    ASSERT_FALSE(demo.empty());
    for (const std::string& source : {demo, std::string(c_fixture)})
    {
        const std::string expected = XmlTree(source);
        for (bool little : {false, true})
        {
            std::string bytes;
            std::string message;
            ASSERT_TRUE(ScreenCompiler::Compile(source, bytes, message, little)) << message;
            // The file's opening mark is four bytes long and follows the byte order, so one form
            // is the other reversed.
            EXPECT_EQ(bytes.substr(0, 4), little ? std::string("FSIU") : std::string("UISF"));
            std::string text;
            ASSERT_TRUE(ScreenDump::DumpTree(bytes, text, message)) << message;
            EXPECT_EQ(text, expected);
            // Reads the same bytes a second way, packet by packet; here it is enough that the dump
            // succeeds.
            std::string packets;
            EXPECT_TRUE(ScreenDump::Dump(bytes, packets, message)) << message;
        }
    }
}

// The test above compares two results of the same build, so a change that shifts both alike would
// pass it. The stored text pins the result itself. A mismatch prints the whole new dump, and an
// intended change to the screen or the dump format needs the stored file updated too.
TEST_F(ScreenCompilerTest, TheFirstContentScreenMatchesItsGoldenDump)
{
    const std::string demo = ReadAll(RepositoryFolder() + "content/ui/screens/Demo.screen.xml");
    std::string bytes;
    std::string message;
    ASSERT_TRUE(ScreenCompiler::Compile(demo, bytes, message)) << message;
    std::string text;
    ASSERT_TRUE(ScreenDump::DumpTree(bytes, text, message));
    const std::string golden = ReadAll(RepositoryFolder() + "tools/screen_compiler/test_data/demo.tree.txt");
    EXPECT_EQ(text, golden) << text;
}

TEST_F(ScreenCompilerTest, EveryTruncationOfACompiledScreenLoadsNoMoreComponents)
{
    std::string bytes;
    std::string message;
    ASSERT_TRUE(ScreenCompiler::Compile(c_fixture, bytes, message)) << message;
    // Loads the data and counts the components in the resulting tree, the root included, so even
    // empty data counts as 1.
    auto count = [](const std::string& data) {
        Lattice::Serialization::SerializedScreenFileReader reader(data.data(), static_cast<unsigned int>(data.size()));
        std::unique_ptr<ComponentInstantiationDefinition> root(ComponentInstantiationDefinition::NewScreen());
        // The result is left aside on purpose: a file cut short may well fail to load, and what
        // matters is what the tree holds afterwards.
        root->LoadFromSerializedData(reader);
        unsigned int n = 0;
        std::vector<const ComponentInstantiationDefinition*> stack{root.get()};
        while (!stack.empty())
        {
            const ComponentInstantiationDefinition* d = stack.back();
            stack.pop_back();
            ++n;
            for (const ComponentInstantiationDefinition* c = d->GetFirstChild(); c; c = c->GetNextSibling())
                stack.push_back(c);
        }
        return n;
    };
    const unsigned int whole = count(bytes);
    // The root, "a", "nested" and "b".
    EXPECT_EQ(whole, 4u);
    // Tries each proper prefix, from no bytes to all but the last. The first one that yields more
    // than four components stops the test and prints its length.
    for (size_t size = 0; size < bytes.size(); ++size)
        ASSERT_LE(count(bytes.substr(0, size)), whole) << size;
}

TEST_F(ScreenCompilerTest, WhatTheEngineWouldSkipFailsWithItsLine)
{
    // Line breaks are placed in the sources so that the faulty element falls on the line its
    // message names. Two states called "a" and "A" count as the same name to the engine's reader,
    // which is the case that gets past Checker and fails at the load.
    struct Case
    {
        const char* source;
        const char* message;
    } cases[] = {
        {"<screen>\n<component type='Component'>\n<property name='colour' value='1'/></component></screen>",
         "line 3: the type declares no property \"colour\""},
        {"<screen>\n<component type='Component'><property name='layer'>\n<v sku='~tv' value='1'/></property></component></screen>",
         "line 3: the project defines no SKU \"~tv\""},
        {"<screen>\n\n<component type='Gadget'/></screen>", "line 3: the project defines no type \"Gadget\""},
        {"<screen>\n<component type='Component'>\n<skuAnims name='a'><sku name='~old'/></skuAnims></component></screen>",
         "line 3: the project defines no SKU \"~old\""},
        {"<screen>\n<widget/></screen>", "line 2: unknown element \"widget\""},
        {"<screen>\n<component Id='x'/></screen>", "line 2: a component without a type"},
        {"<screen>\n<states><state name='a'/><state name='A'/></states></screen>", "line 1: the screen does not load"},
        {"<component type='Component'/>", "the source must be one \"screen\" element"},
        {"<screen>", "line "},
        {"<screen version='2'><component type='ComponentScreen' Id='inner' version='3'/></screen>",
         "the screen \"inner\" has its own version"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        std::string bytes;
        std::string message;
        EXPECT_FALSE(ScreenCompiler::Compile(c.source, bytes, message));
        // Compares only as much of the message as the case gives. For the unclosed "<screen>" that
        // is just "line ", which leaves the row and the XML parser's own wording open.
        EXPECT_EQ(message.substr(0, std::string(c.message).size()), c.message) << message;
    }
}

// Reaches 200000 levels against a limit of 256. The message must match in full, which shows that
// the source was turned away by the nesting check and not by a later step.
TEST_F(ScreenCompilerTest, ASourceNestedTooDeepForTheParserIsRefusedUnread)
{
    std::string source = "<screen>";
    for (int i = 0; i < 200000; ++i)
        source += "<component type='Component'>";
    for (int i = 0; i < 200000; ++i)
        source += "</component>";
    source += "</screen>";
    std::string bytes;
    std::string message;
    EXPECT_FALSE(ScreenCompiler::Compile(source, bytes, message));
    EXPECT_EQ(message, "the screen's elements nest deeper than 256");
    // Compile assigns its output only on success, so the string is still as it was declared.
    EXPECT_TRUE(bytes.empty());
}
// Components made one node at a time, each keeping a copy of its node as an editor keeps a loaded
// screen's data: attaching them builds the data tree again.
Component* BuildKeepingData(UserInterfaceManager& manager, Component* parent,
                            const ComponentInstantiationDefinition& node)
{
    // The copy is used twice: the component is created from it, and then keeps it as its loaded
    // data.
    ComponentInstantiationDefinition* data = node.CloneNode();
    Component* made = manager.CreateComponent_Internal(nullptr, data);
    if (made == nullptr)
    {
        // No component came of it, so the copy is still owned here.
        delete data;
        return nullptr;
    }
    made->SetLoadedData(data);
    // Each component is attached before its own children are made, so the data tree grows from the
    // top down.
    if (parent)
        parent->AddChild(made, GameCore::HierarchyChangeReason::Detach);
    for (const ComponentInstantiationDefinition* child = node.GetFirstChild(); child; child = child->GetNextSibling())
        BuildKeepingData(manager, made, *child);
    return made;
}

// "id(children...)" of a definition tree.
std::string Shape(const ComponentInstantiationDefinition& node)
{
    // Leaves give their bare id, and a space stands between siblings but not after the last: a
    // node B with the children C and D gives "B(C D)".
    std::string text = node.m_id.c_str();
    if (node.GetFirstChild() == nullptr)
        return text;
    text += "(";
    for (const ComponentInstantiationDefinition* child = node.GetFirstChild(); child; child = child->GetNextSibling())
        text += Shape(*child) + (child->GetNextSibling() ? " " : "");
    return text + ")";
}

TEST_F(ScreenCompilerTest, AComponentMovedInALoadedScreenIsSavedWhereItNowIs)
{
    UILoading::Install();
    TiXmlDocument document;
    document.Parse("<screen Id='Menu'><component type='Component' Id='A'/><component type='Component' Id='B'>"
                   "<component type='Component' Id='C'/><component type='Component' Id='D'/></component></screen>");
    std::unique_ptr<ComponentInstantiationDefinition> source(ComponentInstantiationDefinition::NewScreen());
    ASSERT_TRUE(source->LoadFromXml(document.FirstChildElement(), false));
    Component* screen = BuildKeepingData(m_manager, nullptr, *source);
    ASSERT_NE(screen, nullptr);
    // Confirms the starting tree, so that a failure at the end can be laid to the moves and not to
    // the building.
    ASSERT_EQ(Shape(*screen->GetLoadedData()), "Menu(A B(C D))");

    Component* a = screen->FindChildComponent(AsciiString("A"));
    Component* b = screen->FindChildComponent(AsciiString("B"));
    ASSERT_TRUE(a && b);
    Component* c = b->FindChildComponent(AsciiString("C"));
    ASSERT_NE(c, nullptr);
    // Takes C from B to A, then puts B in front of A. Menu(A B(C D)) becomes Menu(A(C) B(D)) and
    // then Menu(B(D) A(C)), which covers both a change of parent and a change of order.
    a->AddChild(c, GameCore::HierarchyChangeReason::Detach);
    screen->MoveChildTo(b, 0);

    // Writes the component's kept data directly, without XML or Compile, so the file shows whether
    // that data followed the moves.
    const std::string bytes = ScreenCompiler::Write(*screen->GetLoadedData());
    Lattice::Serialization::SerializedScreenFileReader reader(bytes.data(), static_cast<unsigned int>(bytes.size()));
    std::unique_ptr<ComponentInstantiationDefinition> reloaded(ComponentInstantiationDefinition::NewScreen());
    ASSERT_TRUE(reloaded->LoadFromSerializedData(reader));
    EXPECT_EQ(Shape(*reloaded), "Menu(B(D) A(C))");
    // The screen has to go while the manager that made it is still running; TearDown destroys the
    // manager after this.
    GameCore::DestroyEntity(screen);
}

// Every content screen compiled against a project folder, by file name; empty on a mount or
// manager failure, with the reason in `message`.
std::map<std::string, std::string> CompileContentScreens(const std::string& folder, std::string& message)
{
    std::map<std::string, std::string> compiled;
    ComponentDefinitionXml::Install();
    LatticeProjectConfigurationXml::Install();
    IFileSystem* mounted = ScreenCompiler::MountProject(folder, message);
    if (mounted == nullptr)
        return compiled;
    UserInterfaceManager manager;
    if (manager.Init("SkuLayout.xml", AsciiString("~default")) == 0)
    {
        // The screens are read from the repository's source folder whatever `folder` is, so two
        // calls differ only in the project they compile against.
        for (const auto& entry : std::filesystem::directory_iterator(RepositoryFolder() + "content/ui/screens"))
        {
            std::string bytes;
            std::string failure;
            // A failure is noted and the loop goes on. The screen still gets its entry, with empty
            // bytes, so the caller must look at `message` as well as at the map.
            if (!ScreenCompiler::Compile(ReadAll(entry.path()), bytes, failure))
                message += entry.path().filename().string() + ": " + failure + "\n";
            compiled[entry.path().filename().string()] = bytes;
        }
        manager.Destroy();
    }
    else
        message = "the manager does not start";
    // Reached whether or not the manager started, so a failed start leaves no mount behind for the
    // next call.
    FileManager::GetInstance()->RemoveSystem(mounted);
    return compiled;
}

TEST(ScreenCompilerProject, TheSourceUiFolderAndAStagedFolderCompileEveryScreenAlike)
{
    const std::string source = RepositoryFolder() + "content/ui";
    std::string message;
    const std::map<std::string, std::string> fromSource = CompileContentScreens(source, message);
    ASSERT_FALSE(fromSource.empty()) << message;
    // An empty message means that no screen failed, so the comparison below is not between two
    // sets of empty outputs.
    EXPECT_EQ(message, "");

    // Staged as the content build stages it: the project at the top, the definitions of all three
    // source folders together under the root path.
    namespace fs = std::filesystem;
    const fs::path staged = fs::path(testing::TempDir()) / "screen_compiler_staged";
    // Clears what an interrupted run may have left, since `copy_file` throws when its target
    // already exists.
    fs::remove_all(staged);
    // The folder name must match the root path the project gives. There is no "components" at the
    // top, so MountProject takes this for a staged folder and reads it straight from disk, while
    // the source folder is staged in memory.
    fs::create_directories(staged / "ui/components");
    fs::copy_file(source + "/SkuLayout.xml", staged / "SkuLayout.xml");
    // A source folder that is absent is passed over.
    for (const char* from : {"components", "widget_components", "game_components"})
        if (fs::is_directory(source + "/" + from))
            for (const auto& entry : fs::directory_iterator(source + "/" + from))
                fs::copy_file(entry.path(), staged / "ui/components" / entry.path().filename());
    message.clear();
    // Comparing the maps covers both the file names and each compiled byte.
    EXPECT_EQ(CompileContentScreens(staged.string(), message), fromSource);
    EXPECT_EQ(message, "");
    fs::remove_all(staged);

    message.clear();
    // A folder without the project file is refused before anything is mounted, so there is nothing
    // to remove here.
    EXPECT_EQ(ScreenCompiler::MountProject(RepositoryFolder() + "content/ui/screens", message), nullptr);
    EXPECT_NE(message.find("no SkuLayout.xml"), std::string::npos) << message;
}
} // namespace
