/*
 * Checks the XML reader and writer of entity trees on whole documents: text is loaded, the tree
 * inspected, then saved and compared with what went in. The fixture registers the entity types
 * before each test, because the loader finds builders by name. CountedEntity shows how many
 * entities a document leaves alive and how many blobs were delivered. Its counters belong to the
 * class and outlast a test, so tests destroy the trees they load and reset or compare the counts
 * they rely on.
 */
#include "engine/ui/core/entity_serializer_xml.h"

#include "engine/core/file.h"
#include "engine/core/file_manager.h"
#include "engine/core/file_system_memory.h"
#include "engine/core/string_hash.h"
#include "engine/ui/core/draw_layer.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/entity_unknown.h"
#include "engine/ui/core/scene_root.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tinyxml.h>
#include <vector>

namespace
{
using namespace Plinth;
using namespace Plinth::GameCore;
using Serialization::EntitySerializerXML;

// Counts its live instances and blob loads, so a refused document can be seen to leave nothing.
class CountedEntity : public GameCoreEntity
{
public:
    static UIComponentTypeInfo TypeInfo;
    // Goes up in the constructor and down in the destructor, so zero after a failed load means the
    // partial tree was freed.
    static int s_live;
    static int s_blobLoads;
    CountedEntity()
    {
        // The loader compares type infos when an id repeats, so the instance has to carry its own
        // and not that of its base.
        SetTypeInfo(&TypeInfo);
        ++s_live;
    }
    ~CountedEntity() override { --s_live; }
    // Counts the call and leaves the stream unread, which the loader accepts.
    void LoadCustomBlob(DataStreamReader&) override { ++s_blobLoads; }
};
int CountedEntity::s_live = 0;
int CountedEntity::s_blobLoads = 0;
// Supplies the builder for elements named CountedEntity. Without it they would load as
// EntityUnknown and both counters would stay at zero.
UIComponentTypeInfo CountedEntity::TypeInfo("CountedEntity", GenerateCustomTypeId(), 1, nullptr,
                                            &GameCoreEntity::TypeInfo,
                                            new Entities::EntityBuilder<CountedEntity>("CountedEntity"));

// Parses and reprints the text, so indentation and the spelling of empty elements do not matter in
// a comparison. The order of elements and attributes still does.
std::string Canonical(const std::string& text)
{
    TiXmlDocument document;
    document.Parse(text.c_str());
    EXPECT_FALSE(document.Error()) << document.ErrorDesc();
    TiXmlPrinter printer;
    document.Accept(&printer);
    return printer.Str();
}

// The caller owns the tree that comes back and has to destroy it.
GameCoreEntity* Load(const std::string& text)
{
    return EntitySerializerXML::LoadFromMemory(text.data(), text.size());
}

// Laid out in the writer's own order, with a fullPath on each entity, properties sorted by name,
// then event, blob and children, so that the saved text can match it. MysteryWidget is
// deliberately a type nobody registers.
const char* const c_bundle = R"xml(<SceneRoot id="$ROOT_Entity$" fullPath="$ROOT_Entity$">
  <property name="colour" data="255,0,0,128" type="colour" />
  <property name="title" data="Level One" type="string" />
  <event name="onLoad" value="PlaySound(start)" />
  <MysteryWidget id="widget" fullPath="$ROOT_Entity$.widget">
    <property name="enabled" data="False" type="bool" />
    <property name="speed" data="2.5" type="float" />
    <dataBlob>AQIDBAU=</dataBlob>
    <GameCoreEntity id="leaf" fullPath="$ROOT_Entity$.widget.leaf" />
  </MysteryWidget>
  <DrawLayer id="layer" fullPath="$ROOT_Entity$.layer">
    <property name="layerIndex" data="3" type="int" />
  </DrawLayer>
</SceneRoot>)xml";

class EntityXml : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Runs again for each test in the same process, so registration is repeated many times.
        RegisterEntityTypes();
        // The count is the class's, so every test starts it afresh, whichever ran before.
        CountedEntity::s_blobLoads = 0;
    }
};

TEST_F(EntityXml, BundleLoadsWithAPlaceholderAndSavesBackUnchanged)
{
    GameCoreEntity* root = Load(c_bundle);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->GetIsType(SceneRoot::TypeInfo));
    EXPECT_STREQ(root->GetId()._GetPtr(), "$ROOT_Entity$");
    GameCoreEntity* widget = root->GetChild(AsciiString("widget"));
    ASSERT_NE(widget, nullptr);
    auto* unknown = GameCoreEntity::TryCastTo<Entities::EntityUnknown>(widget);
    ASSERT_NE(unknown, nullptr);
    EXPECT_STREQ(unknown->GetUnknownType(), "MysteryWidget");
    // The text AQIDBAU= decodes to these five bytes, which the placeholder keeps so that it can
    // write them back.
    EXPECT_EQ(unknown->GetBlob(), (std::vector<unsigned char>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(widget->IsEnabled());
    EXPECT_EQ(widget->GetPropertyMap().GetProperty<float>(AsciiString("speed"))->GetValue(), 2.5f);
    EXPECT_EQ(static_cast<DrawLayer*>(root->GetChild(AsciiString("layer")))->GetLayerIndex(), 3);
    // The file lists red, green, blue, alpha; the packed value has alpha on top. So 255,0,0,128
    // gives 80 for alpha, FF for red and zeros for green and blue.
    EXPECT_EQ(root->GetPropertyMap().GetProperty<Colour>(AsciiString("colour"))->GetValue().PlatformColour(),
              0x80FF0000u);

    std::string saved;
    ASSERT_TRUE(EntitySerializerXML::SaveToString(root, saved));
    // Equality here covers what the checks above do not, such as the event text, the paths and the
    // leaf below the placeholder.
    EXPECT_EQ(Canonical(saved), Canonical(c_bundle));
    DestroyEntity(root);
}

TEST_F(EntityXml, SavesToAndLoadsFromTheFileLayer)
{
    FileManager* manager = FileManager::GetInstance();
    // The manager is one instance for the process. It is emptied here and again at the end, so
    // mounts do not carry over between tests.
    manager->ClearSystems();
    const unsigned int mount = StringHash("entityxml", 9);
    manager->AddSystem(new FileSystem_BasicMemFS(), mount, 1);

    GameCoreEntity* root = Load(c_bundle);
    ASSERT_NE(root, nullptr);
    {
        // The scope ends the writing File before another one opens the same path.
        File out("bundles/level.xml", 7, mount);
        ASSERT_TRUE(out.Open());
        EXPECT_TRUE(EntitySerializerXML::SaveToFile(root, out));
        EXPECT_TRUE(out.Close());
    }
    File in("bundles/level.xml", 0, mount);
    GameCoreEntity* loaded = EntitySerializerXML::LoadFromFile(in);
    ASSERT_NE(loaded, nullptr);
    std::string a, b;
    EntitySerializerXML::SaveToString(root, a);
    EntitySerializerXML::SaveToString(loaded, b);
    // Both texts come from the same writer, so they can be compared directly without Canonical.
    EXPECT_EQ(a, b);
    File missing("bundles/missing.xml", 0, mount);
    // A file that cannot be loaded gives null before any parsing.
    EXPECT_EQ(EntitySerializerXML::LoadFromFile(missing), nullptr);
    DestroyEntity(loaded);
    DestroyEntity(root);
    manager->ClearSystems();
}

TEST_F(EntityXml, ClonesOfLoadedPropertiesStillSave)
{
    GameCoreEntity* root = Load(R"xml(<GameCoreEntity id="t"><property name="extra" data="4" type="int" /></GameCoreEntity>)xml");
    ASSERT_NE(root, nullptr);
    GameCoreEntity* clone = root->Clone();
    ASSERT_NE(clone, nullptr);
    // The mark set on loading has to travel with the clone. Were it lost, the property would count
    // as unchanged and the writer would drop it.
    EXPECT_FALSE(clone->GetPropertyMap().GetProperty(AsciiString("extra"))->IsUnchangedSinceBackup());
    // The mark is the entry's own: an entry never loaded still counts as unchanged.
    EXPECT_TRUE(clone->GetEnabledEntry()->IsUnchangedSinceBackup());
    std::string saved;
    EntitySerializerXML::SaveToString(clone, saved);
    EXPECT_NE(saved.find("extra"), std::string::npos);
    DestroyEntity(clone);
    DestroyEntity(root);
}

TEST_F(EntityXml, StatedValuesAreWrittenBackEvenWhenInitial)
{
    // Both values equal those a new DrawLayer starts with, so only the mark from loading can cause
    // them to be written.
    const char* text = R"xml(<DrawLayer id="d" fullPath="d">
  <property name="enabled" data="True" type="bool" />
  <property name="layerIndex" data="-1" type="int" />
</DrawLayer>)xml";
    GameCoreEntity* layer = Load(text);
    ASSERT_NE(layer, nullptr);
    std::string saved;
    ASSERT_TRUE(EntitySerializerXML::SaveToString(layer, saved));
    EXPECT_EQ(Canonical(saved), Canonical(text));
    // Another layer built meanwhile has no entry from a file: nothing of it is written.
    GameCoreEntity* fresh = CreateEntity<DrawLayer>();
    fresh->SetId(AsciiString("f"));
    ASSERT_TRUE(EntitySerializerXML::SaveToString(fresh, saved));
    // The string is overwritten by each save, so this looks at the second layer alone.
    EXPECT_EQ(saved.find("property"), std::string::npos);
    DestroyEntity(fresh);
    DestroyEntity(layer);
}

TEST_F(EntityXml, InitialValuesWriteNoProperties)
{
    GameCoreEntity* layer = CreateEntity<DrawLayer>();
    layer->SetId(AsciiString("quiet"));
    std::string saved;
    ASSERT_TRUE(EntitySerializerXML::SaveToString(layer, saved));
    // A layer built in code has no loaded marks, so its element carries just the id and path.
    EXPECT_EQ(Canonical(saved), Canonical(R"xml(<DrawLayer id="quiet" fullPath="quiet" />)xml"));
    // Only the entries that changed are written; the entries set on load, changed or not, stay marked.
    layer->GetPropertyMap().GetProperty<int>(AsciiString("layerIndex"))->SetValue(2);
    ASSERT_TRUE(EntitySerializerXML::SaveToString(layer, saved));
    EXPECT_NE(saved.find("layerIndex"), std::string::npos);
    EXPECT_EQ(saved.find("enabled"), std::string::npos);
    DestroyEntity(layer);

    Entities::EntityUnknown* nameless = CreateEntity<Entities::EntityUnknown>();
    nameless->SetId(AsciiString("n"));
    // Blank but not empty: the writer has to look past the first character before it falls back to
    // the type name EntityUnknown.
    nameless->SetUnknownType(" \t");
    ASSERT_TRUE(EntitySerializerXML::SaveToString(nameless, saved));
    EXPECT_EQ(Canonical(saved), Canonical(R"xml(<EntityUnknown id="n" fullPath="n" />)xml"));
    DestroyEntity(nameless);
}

TEST_F(EntityXml, SameIdSiblingsMergeAndReservedNamesAreNotEntities)
{
    GameCoreEntity* root = Load(R"xml(<GameCoreEntity id="root">
  <DrawLayer id="same"><property name="layerIndex" data="1" type="int" /></DrawLayer>
  <DrawLayer id="same"><event name="onTap" value="Go" /><GameCoreEntity id="child" /></DrawLayer>
  <Property name="loose" data="7" type="nonsense" />
  <DATABLOB>AAEC</DATABLOB>
  <EVENT name="onTap" value="First" />
  <event name="onTap" value="Second" />
  <CountedEntity id="" />
</GameCoreEntity>)xml");
    ASSERT_NE(root, nullptr);
    // Eight elements make two children: the two DrawLayers merge into one, the CountedEntity is
    // the other, and the remaining five are data whatever their case.
    EXPECT_EQ(root->GetValidChildCount(), 2u);
    GameCoreEntity* same = root->GetChild(AsciiString("same"));
    ASSERT_NE(same, nullptr);
    // The index comes from the first of the merged elements and must survive the second, which
    // brings the event and the child.
    EXPECT_EQ(static_cast<DrawLayer*>(same)->GetLayerIndex(), 1);
    EXPECT_NE(same->GetChild(AsciiString("child")), nullptr);
    EXPECT_STREQ(same->GetEventMap()[GameCoreEntity::EventName("onTap")].GetEvent()->GetText()._GetPtr(), "Go");
    // The empty id was replaced by the type name.
    EXPECT_NE(root->GetChild(AsciiString("CountedEntity")), nullptr);
    auto* loose = root->GetPropertyMap().GetProperty<AsciiString>(AsciiString("loose"));
    ASSERT_NE(loose, nullptr);
    // The type nonsense is not recognised, so the property was created as a string.
    EXPECT_STREQ(loose->GetValue()._GetPtr(), "7");
    EXPECT_FALSE(loose->IsUnchangedSinceBackup());
    // EVENT and event name the same event here, and the later text replaces the earlier.
    EXPECT_STREQ(root->GetEventMap()[GameCoreEntity::EventName("onTap")].GetEvent()->GetText()._GetPtr(), "Second");
    // The only blob belongs to the root, which is a plain GameCoreEntity, so the counter does not
    // move.
    EXPECT_EQ(CountedEntity::s_blobLoads, 0);
    DestroyEntity(root);
}

// Far down a long row of siblings a repeated id still finds the sibling it names, also after a
// child's own children were loaded in between; another type under a used id refuses the document.
TEST_F(EntityXml, ARepeatedIdAmongManySiblingsMergesIntoTheOneItNames)
{
    // The root element is left open so that the text can be extended and closed in two different
    // ways below.
    std::string text = "<GameCoreEntity id=\"root\">";
    for (int i = 0; i < 3000; ++i)
        text += "<DrawLayer id=\"c" + std::to_string(i) + "\"><GameCoreEntity id=\"inner\"/></DrawLayer>";
    text += "<DrawLayer id=\"c7\"><property name=\"layerIndex\" data=\"7\" type=\"int\" /></DrawLayer>";
    text += "<DrawLayer id=\"c2999\"><GameCoreEntity id=\"late\"/></DrawLayer>";
    GameCoreEntity* root = Load(text + "</GameCoreEntity>");
    ASSERT_NE(root, nullptr);
    // The repeated c7 and c2999 add no children of their own, so the count stays at 3000.
    EXPECT_EQ(root->GetValidChildCount(), 3000u);
    GameCoreEntity* seventh = root->GetChild(AsciiString("c7"));
    ASSERT_NE(seventh, nullptr);
    EXPECT_EQ(static_cast<DrawLayer*>(seventh)->GetLayerIndex(), 7);
    // The second c7 element only set a property; the single child is the inner loaded with the
    // first.
    EXPECT_EQ(seventh->GetValidChildCount(), 1u);
    GameCoreEntity* last = root->GetChild(AsciiString("c2999"));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last, root->GetLastChild());
    // The two are inner from the loop and late from the repeated element.
    EXPECT_EQ(last->GetValidChildCount(), 2u);
    DestroyEntity(root);

    const int before = CountedEntity::s_live;
    // The id c5 already belongs to a DrawLayer, which is neither a CountedEntity nor derived from
    // one. The conflict is found before an entity is created.
    EXPECT_EQ(Load(text + "<CountedEntity id=\"c5\"/></GameCoreEntity>"), nullptr);
    EXPECT_EQ(CountedEntity::s_live, before);
}

// Saved, loaded again and saved again, a tree writes the same text.
void ExpectSavesAsTextThatLoadsBack(const GameCoreEntity* root)
{
    std::string first;
    ASSERT_TRUE(EntitySerializerXML::SaveToString(root, first));
    GameCoreEntity* again = Load(first);
    ASSERT_NE(again, nullptr) << first;
    std::string second;
    EXPECT_TRUE(EntitySerializerXML::SaveToString(again, second));
    // The texts are compared directly, so attribute order and indentation must also come out the
    // same.
    EXPECT_EQ(second, first);
    DestroyEntity(again);
}

// A pre-parsed file hands the loader a tree whose element names text cannot hold; an entity of
// such a type is refused as it is read, so everything the loader accepts saves as text it accepts.
TEST_F(EntityXml, WhatTheReaderAcceptsSavesAsTextItAcceptsAgain)
{
    struct Case
    {
        std::string type;
        bool loads;
    };
    // The accepted names use letters, digits and the marks _ - . : after a letter or underscore.
    // The bytes C3 A9 pass after the W but not in first place, and 7F is refused because it lies
    // below 128 and is no letter or digit.
    const Case cases[] = {
        {"Mystery_Widget-2.x:y", true}, {"_under", true},       {"W\xC3\xA9", true},   {"a\x01b", false},
        {"a{b", false},                 {"a b", false},         {"1abc", false},       {"\xC3\xA9W", false},
        {"a>b", false},                 {"a\"b", false},        {"a\x7F", false},      {"-a", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        // The elements are built by hand and handed straight to LoadEntityFromXML, since parsing
        // text would not produce such names.
        TiXmlElement root("GameCoreEntity");
        root.SetAttribute("id", "root");
        TiXmlElement child(c.type.c_str());
        // An id is an attribute value, which the printer can escape, so unlike a type name it may
        // hold such characters.
        child.SetAttribute("id", "odd\x01{id}");
        root.InsertEndChild(child);
        GameCoreEntity* loaded = EntitySerializerXML::LoadEntityFromXML(&root);
        // One refused child refuses the whole tree, so the root comes back as null too.
        EXPECT_EQ(loaded != nullptr, c.loads);
        if (loaded != nullptr)
            ExpectSavesAsTextThatLoadsBack(loaded);
        DestroyEntity(loaded);
        // As the root too.
        TiXmlElement alone(c.type.c_str());
        // This element has no id, so the entity takes the type name as its id.
        loaded = EntitySerializerXML::LoadEntityFromXML(&alone);
        EXPECT_EQ(loaded != nullptr, c.loads);
        DestroyEntity(loaded);
    }

    // The loader's fuzz seeds.
    const std::string source = __FILE__;
    // The seeds are found relative to this source file. If the directory is missing, the iterator
    // throws and the test fails.
    const std::filesystem::path seeds =
        std::filesystem::path(source.substr(0, source.find_last_of('/'))) / "fuzz" / "entity_serializer_xml_fuzz";
    int seen = 0;
    for (const auto& file : std::filesystem::directory_iterator(seeds))
    {
        SCOPED_TRACE(file.path().string());
        std::ifstream in(file.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        GameCoreEntity* loaded = Load(text.str());
        // Seeds may be refused; only those that load have to survive being saved and loaded.
        if (loaded != nullptr)
        {
            ExpectSavesAsTextThatLoadsBack(loaded);
            ++seen;
        }
        DestroyEntity(loaded);
    }
    // Without this an empty directory, or one whose seeds are all refused, would pass without
    // having checked anything.
    EXPECT_GT(seen, 0);
}

TEST_F(EntityXml, BlobsReachTheEntityOnceAndEmptyOnesNotAtAll)
{
    GameCoreEntity* root = Load(R"xml(<CountedEntity><dataBlob>AAEC</dataBlob><dataBlob>AAEC</dataBlob>
        <CountedEntity id="empty"><dataBlob></dataBlob></CountedEntity></CountedEntity>)xml");
    ASSERT_NE(root, nullptr);
    // The root has two blobs and uses only the first; the child's empty element yields no text and
    // so no call.
    EXPECT_EQ(CountedEntity::s_blobLoads, 1);
    DestroyEntity(root);
}

TEST_F(EntityXml, RefusedDocumentsCreateNothing)
{
    // Started from zero so that the checks below can compare absolute numbers.
    CountedEntity::s_live = 0;
    std::string deep;
    for (int i = 0; i < 100; ++i)
        deep += "<CountedEntity>";
    for (int i = 0; i < 100; ++i)
        deep += "</CountedEntity>";
    // Four characters over the bound is one whole Base64 group, so the length alone is the reason
    // to refuse. The child after the blob would show in the live count if anything were built.
    std::string hugeBlob = "<CountedEntity><dataBlob>" +
                           std::string(EntitySerializerXML::c_maxBlobTextLength + 4, 'A') +
                           "</dataBlob><CountedEntity /></CountedEntity>";
    // A slash or angle bracket inside a quoted attribute value does not end a tag. A nesting scan
    // that took it for an end would count too few of these 101 levels.
    std::string quotedDepth = "<CountedEntity a=\"" + std::string(200, '/') + ">\">";
    for (int i = 0; i < 100; ++i)
        quotedDepth += "<CountedEntity b='/>'>";
    const std::string documents[] = {
        deep,
        hugeBlob,
        quotedDepth,
        "",
        "not xml at all",
        "<CountedEntity><CountedEntity id=\"a\" /><DrawLayer id=\"a\" /></CountedEntity>",
        "<CountedEntity>",
    };
    for (const std::string& document : documents)
    {
        // The message is cut to 80 characters because some of these documents are very long.
        EXPECT_EQ(Load(document), nullptr) << document.substr(0, 80);
        // Most of these are refused before anything is built. The one with the id a used twice
        // fails after its root and first child exist, so it shows that they are destroyed.
        EXPECT_EQ(CountedEntity::s_live, 0) << document.substr(0, 80);
    }
    std::string shallow;
    // Exactly at the bound: 64 nested entities, the innermost with a property at level 65, which
    // the loader's extra level is there to admit.
    for (unsigned int i = 0; i < EntitySerializerXML::c_maxElementDepth; ++i)
        shallow += "<CountedEntity><property name=\"p\" data=\"1\" type=\"int\" />";
    for (unsigned int i = 0; i < EntitySerializerXML::c_maxElementDepth; ++i)
        shallow += "</CountedEntity>";
    GameCoreEntity* root = Load(shallow);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(CountedEntity::s_live, static_cast<int>(EntitySerializerXML::c_maxElementDepth));
    DestroyEntity(root);
    EXPECT_EQ(CountedEntity::s_live, 0);
}
} // namespace
