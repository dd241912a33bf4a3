/*
 * Builds component trees from packed screen files and from XML text, then checks their properties,
 * animations, states, bindings, child order, saved state and styles. The packed path runs from a
 * ScreenFileFixture through WriteScreenFile to bytes, and through SerializedScreenFileReader into
 * a new screen definition; the XML path runs from a TiXmlDocument into LoadFromXml. Both run
 * against the manager that the fixture starts, which supplies the SKUs, their fallbacks and the
 * component definitions. The saved-state listener and the installed style library are set through
 * static calls, so they outlive a test unless they are cleared again.
 */
#include "engine/ui/definitions/component_instantiation_definition.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/ui/core/component_definition.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/component_definition_xml.h"
#include "engine/ui/definitions/screen_file_test_writer.h"
#include "engine/ui/definitions/serialized_component_loaded_data_parser.h"
#include "engine/ui/definitions/ui_style_library.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace
{
using namespace Plinth;
using namespace Plinth::Lattice::Serialization;
using namespace Plinth::Lattice::Serialization::Testing;

// Cuts __FILE__ after its last slash and keeps the slash, so "a/b/test.cpp" gives "a/b/". With no
// slash, rfind returns npos, npos + 1 wraps to 0 and the result is empty, which leaves "test_data"
// relative to the working directory.
std::string SourceFolder()
{
    std::string path = __FILE__;
    return path.substr(0, path.rfind('/') + 1);
}

// RecordSavedState is a free function with no fixture to write to, so its record lives at
// namespace scope and carries over between tests until SetUp clears it. The tests compare the
// pointers and do not follow them.
std::vector<ComponentInstantiationDefinition*> s_notified;
void RecordSavedState(ComponentInstantiationDefinition* screen) { s_notified.push_back(screen); }

// A running manager over the fixture project "instdefs": "~base" (primary) ← "~iPad" ← "~iPhone5",
// and "~loop", whose fallback is itself.
class InstantiationDefinitions : public testing::Test
{
protected:
    void SetUp() override
    {
        ComponentDefinitionXml::Install();
        m_folder = new FileSystem_Direct();
        m_folder->Initialise((SourceFolder() + "test_data").c_str(), true);
        FileManager::GetInstance()->AddSystem(m_folder, 0x69646566u, 5);
        LatticeProjectConfiguration configuration;
        configuration.m_rootPath = "instdefs";
        configuration.SetSkuDefinition(new SkuDefinition(AsciiString("~base"), AsciiString("~default"), 480, 320));
        configuration.SetSkuDefinition(new SkuDefinition(AsciiString("~iPad"), AsciiString("~base"), 1024, 768));
        configuration.SetSkuDefinition(new SkuDefinition(AsciiString("~iPhone5"), AsciiString("~iPad"), 568, 320));
        configuration.SetSkuDefinition(new SkuDefinition(AsciiString("~loop"), AsciiString("~loop"), 1, 1));
        // Makes "~iPhone5" the current SKU. An animation look-up that names no SKU therefore
        // starts there and falls back to "~iPad" and then "~base".
        m_manager.Init(configuration, AsciiString("~iPhone5"));
        // Clearing the list and installing the listener come after Init, so a test starts with an
        // empty record and sees nothing that was raised while the manager started.
        s_notified.clear();
        ComponentInstantiationDefinition::SetSavedStateListener(&RecordSavedState);
    }
    void TearDown() override
    {
        // The listener goes first, so nothing raised while the manager is destroyed reaches
        // s_notified. The folder is removed last, once the manager is gone.
        ComponentInstantiationDefinition::SetSavedStateListener(nullptr);
        m_manager.Destroy();
        FileManager::GetInstance()->RemoveSystem(m_folder);
    }

    const SkuDefinition* Sku(const char* name) { return m_manager.TryGetSkuDefinition(AsciiString(name)); }

    // The tree a file's bytes load into; null when nothing at all was read.
    std::unique_ptr<ComponentInstantiationDefinition> Load(const std::string& bytes, bool* complete = nullptr)
    {
        SerializedScreenFileReader reader(bytes.data(), static_cast<unsigned int>(bytes.size()));
        // The load starts from a new screen, so a file that is refused leaves the new screen's own
        // values in place, such as the type "ComponentScreen".
        std::unique_ptr<ComponentInstantiationDefinition> root(ComponentInstantiationDefinition::NewScreen());
        const bool ok = root->LoadFromSerializedData(reader);
        if (complete)
            *complete = ok;
        // The definition is returned even when the load answered false, which lets a test look at
        // the part of the tree read before the failure. The outcome itself is reported through
        // complete alone.
        return root;
    }
    std::unique_ptr<ComponentInstantiationDefinition> Load(const ScreenFileFixture& file, bool* complete = nullptr)
    {
        return Load(WriteScreenFile(file), complete);
    }

    // The screen flag picks the starting object: NewScreen already has the type "ComponentScreen",
    // while New has an empty type. That decides whether an element without a type attribute can
    // load. The definition comes back after a failed load too, with the result in ok.
    std::unique_ptr<ComponentInstantiationDefinition> FromXml(const char* text, bool* ok = nullptr,
                                                              bool screen = false)
    {
        TiXmlDocument document;
        document.Parse(text);
        std::unique_ptr<ComponentInstantiationDefinition> definition(
            screen ? ComponentInstantiationDefinition::NewScreen() : ComponentInstantiationDefinition::New());
        const bool loaded = definition->LoadFromXml(document.FirstChildElement(), false);
        if (ok)
            *ok = loaded;
        return definition;
    }

    FileSystem_Direct* m_folder = nullptr;
    UserInterfaceManager m_manager;
};

// T must be the stored type itself: the type id is compared first because the static_cast checks
// nothing. A property that is absent and one of another type both give null, so asking for an int
// where a float is stored looks the same as no property.
template <typename T>
const Lattice::LoadedProperty<T>* Property(const ComponentInstantiationDefinition& d, const char* name)
{
    const Lattice::LoadedPropertyGeneric* p = d.TryGetProperty(AsciiString(name));
    if (p == nullptr || p->GetType() != UIPropertyType::GetPropertyTypeId<T>())
        return nullptr;
    return static_cast<const Lattice::LoadedProperty<T>*>(p);
}

// Lists direct children in sibling order, so comparing the result checks the order as well as the
// set of children.
std::vector<std::string> ChildIds(const ComponentInstantiationDefinition& d)
{
    std::vector<std::string> ids;
    for (const ComponentInstantiationDefinition* c = d.GetFirstChild(); c; c = c->GetNextSibling())
        ids.push_back(c->m_id.c_str());
    return ids;
}

// Counts the definition itself and its descendants, so a lone root gives 1. It recurses once per
// level, which suits shallow trees; the 200000-level tree further down is measured with a loop
// instead.
unsigned int CountTree(const ComponentInstantiationDefinition& d)
{
    unsigned int count = 1;
    for (const ComponentInstantiationDefinition* c = d.GetFirstChild(); c; c = c->GetNextSibling())
        count += CountTree(*c);
    return count;
}

// Loaded data.

TEST_F(InstantiationDefinitions, PropertyValuesConvertPerSkuAndTheLaterValueOfOneSkuWins)
{
    ScreenFileFixture file = Names();
    file.components.push_back(Testing::Component(-1, 0, "root"));
    SerializedPacketPropertyMapContainer& maps = file.components[0].m_body.m_properties;
    maps.m_marker = c_propertyContainerFull;
    auto& alpha = AddEntry(maps.m_floats, Reference(StringTableId::PropertyName, 0));
    // The number is an index into the file's SKU list, where 0 is "~base", 1 is "~iPad" and 2 is
    // "~iPhone5". Of the four values added to alpha two remain: 0.75 replaces 0.25 at index 0, 0.5
    // stays at index 1, and index 9 is dropped.
    AddSkuValue(alpha, 0, 0.25f);
    AddSkuValue(alpha, 1, 0.5f);
    AddSkuValue(alpha, 0, 0.75f);
    AddSkuValue(alpha, 9, 1.0f); // outside the file's SKU list: dropped
    AddSkuValue(AddEntry(maps.m_bools, Text("two")), 0, Boolean());
    maps.m_bools.m_body.m_entries[0].m_entry.m_skuValues[0].m_value = Boolean(true);
    AddSkuValue(AddEntry(maps.m_strings, Text("text")), 0, Text("inline"));
    AddSkuValue(AddEntry(maps.m_strings, Text("ref")), 0, Reference(StringTableId::Default, 0));
    AddSkuValue(AddEntry(maps.m_rotations, Text("rotation")), 0, _Vector3<float>(1, 2, 3));
    AddSkuValue(AddEntry(maps.m_uints, Text("mask")), 2, 7u);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Channels come in the order red, green, blue, alpha and are packed as ARGB. 128.9 truncates
    // to 0x80, 64 is 0x40, 0.5 truncates to 0 and 255 is 0xFF, which gives 0xFF804000.
    AddSkuValue(AddEntry(maps.m_colours, Text("tint")), 0, _Vector4<float>(128.9f, 64.0f, 0.5f, 255.0f));
    // Out-of-range channels are clamped before packing: -3 becomes 0, 1e30 becomes 255, NaN
    // becomes 0 and 300 becomes 255, which gives 0xFF00FF00. Converting such floats straight to an
    // integer would be undefined behaviour.
    AddSkuValue(AddEntry(maps.m_colours, Text("wild")), 0, _Vector4<float>(-3.0f, 1e30f, nan, 300.0f));
    AddEntry(maps.m_ints, Text("empty")); // no SKU values: no property
    const std::string bytes = WriteScreenFile(file);
    bool complete = false;
    auto root = Load(bytes, &complete);
    ASSERT_TRUE(complete);
    EXPECT_EQ(std::string(root->m_id.c_str()), "root");
    // The file stores the name as a reference into its property name table, and the look-up
    // ignores case.
    const auto* a = Property<float>(*root, "ALPHA");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetValues().size(), 2u);
    EXPECT_EQ(a->GetValueAtSku(Sku("~base")), 0.75f);
    EXPECT_EQ(a->GetValueAtSku(Sku("~iPad")), 0.5f);
    EXPECT_EQ(Property<AsciiString>(*root, "text")->GetValueAtSku(Sku("~base")), AsciiString("inline"));
    EXPECT_EQ(Property<AsciiString>(*root, "ref")->GetValueAtSku(Sku("~base")), AsciiString(""));
    const ComponentRotation r = Property<ComponentRotation>(*root, "rotation")->GetValueAtSku(Sku("~base"));
    EXPECT_EQ(r.z, 3.0f);
    EXPECT_EQ(Property<unsigned int>(*root, "mask")->GetValueAtSku(Sku("~iPhone5")), 7u);
    EXPECT_EQ(Property<Colour>(*root, "tint")->GetValueAtSku(Sku("~base")).PlatformColour(), 0xFF804000u);
    EXPECT_EQ(Property<Colour>(*root, "wild")->GetValueAtSku(Sku("~base")).PlatformColour(), 0xFF00FF00u);
    EXPECT_EQ(root->TryGetProperty(AsciiString("empty")), nullptr);
    EXPECT_TRUE(Property<bool>(*root, "two")->GetValueAtSku(Sku("~base")));
}

TEST_F(InstantiationDefinitions, ABooleanWordOtherThanOneLoadsAsFalse)
{
    for (unsigned int word : {0u, 1u, 2u, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(word);
        ScreenFileFixture file = Names();
        file.components.push_back(Testing::Component(-1, 0, "root"));
        auto& maps = file.components[0].m_body.m_properties;
        maps.m_marker = c_propertyContainerFull;
        AddSkuValue(AddEntry(maps.m_bools, Text("flag")), 0, Boolean(true));
        std::string bytes = WriteScreenFile(file);
        // The SKU values after the name: count 1, index 0, then the word 1, which is replaced.
        const size_t name = bytes.find("flag");
        ASSERT_NE(name, std::string::npos);
        // The pattern is three four-byte words, and its length is passed explicitly because a
        // plain literal would end at the first zero byte. Adding 4 steps over the count, so at
        // points to the SKU index and at + 4 to the boolean word. The search starts at the name so
        // that an equal run of bytes earlier in the file is not matched.
        const size_t at = bytes.find(std::string("\0\0\0\x01\0\0\0\0\0\0\0\x01", 12), name) + 4;
        ASSERT_NE(at, std::string::npos);
        // Writes the word with its highest byte first, as the file stores it: i = 0 shifts by 24
        // and i = 3 shifts by 0, so the word 2 becomes the bytes 0, 0, 0, 2.
        for (unsigned int i = 0; i < 4; ++i)
            bytes[at + 4 + i] = static_cast<char>(word >> (24 - 8 * i));
        auto root = Load(bytes);
        const auto* flag = Property<bool>(*root, "flag");
        ASSERT_NE(flag, nullptr);
        // The property must exist for each of the four words; its value alone depends on the word.
        // The usual reading of a nonzero word as true does not apply here: 2 and 0xFFFFFFFF load
        // as false.
        EXPECT_EQ(flag->GetValueAtSku(Sku("~base")), word == 1);
    }
}

TEST_F(InstantiationDefinitions, ColourChannelsTruncateAndClamp)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // In the second row 255.9 truncates to 255, 256 clamps to 255, -0.5 becomes 0 and alpha is 0,
    // giving 0x00FFFF00. In the third row NaN and -1e30 become 0 and 1e30 becomes 255, so blue
    // alone is set.
    struct Case
    {
        _Vector4<float> value;
        uint32_t argb;
    } cases[] = {
        {{128.9f, 64.0f, 0.5f, 255.0f}, 0xFF804000u},
        {{255.9f, 256.0f, -0.5f, 0.0f}, 0x00FFFF00u},
        {{nan, -1e30f, 1e30f, nan}, 0x000000FFu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SerializedComponentLoadedDataParser::ConvertColour(c.value).PlatformColour(), c.argb);
}

TEST_F(InstantiationDefinitions, AnimationRecordsBecomeAnimationsPerSku)
{
    ScreenFileFixture file = AnimatedFile();
    // A second record for SKU 0 replaces the first entirely; a record of an unknown index is dropped.
    SerializedPacketSkuAnimationMap& entry = file.components[0].m_body.m_animations.m_body.m_entries[0];
    // This record differs from the first one in loop count, tracks and events, so a merge of the
    // two would show up in the checks below.
    SerializedPacketAnimation replacement;
    replacement.m_skuIndex = 0;
    replacement.m_loop = 3;
    auto& count = replacement.m_intTracks.Append();
    count.m_propertyName = Text("count");
    count.m_keyframes.Append().m_value = 5;
    entry.m_animations.Append() = std::move(replacement);
    entry.m_animations.Append().m_skuIndex = 7;
    auto root = Load(file);
    const ComponentInstantiationDefinition::SkuAnimationMap* skus = nullptr;
    ASSERT_TRUE(root->FindSkuAnimationMap(AsciiString("FADEIN"), &skus));
    // Two SKUs remain, "~base" and "~iPad", although the entry now holds four records: the second
    // record for index 0 takes the place of the first, and index 7 names no SKU of the file.
    ASSERT_EQ(skus->size(), 2u);
    ComponentInstantiationAnimation* base = nullptr;
    ASSERT_TRUE(root->FindAnimation(AsciiString("fadeIn"), AsciiString("~base"), &base));
    // The first record had loop -1, an alpha track and two event keyframes. One track and no
    // events here show that nothing of it was carried over.
    EXPECT_EQ(base->loop, 3);
    EXPECT_EQ(base->tracks.size(), 1u);
    EXPECT_EQ(base->keyframeEvents.size(), 0u);
    ComponentInstantiationAnimation* ipad = nullptr;
    ASSERT_TRUE(root->FindAnimation(AsciiString("fadein"), AsciiString("~ipad"), &ipad));
    auto* tint = static_cast<ComponentInstantiationAnimation::KeyframeTrack<Colour>*>(
        ipad->tracks.Find(ComponentInstantiationAnimation::PropertyName("tint"))->second);
    // The cast above checks nothing, so the track's own type tag is asserted before a keyframe
    // value is read as a colour.
    ASSERT_EQ(tint->propertyType, UIPropertyType::UIPT_colour);
    EXPECT_EQ(tint->keyframes[0].value.PlatformColour(), 0xFF804000u);
}

TEST_F(InstantiationDefinitions, KeyframesKeepFileOrderAndEasingsAbove38BecomeInvalid)
{
    ScreenFileFixture file = AnimatedFile();
    // Drop the record for SKU 1 so the one for SKU 0 is what is looked at.
    auto root = Load(file);
    ComponentInstantiationAnimation* animation = nullptr;
    ASSERT_TRUE(root->FindAnimation(AsciiString("fadeIn"), AsciiString("~base"), &animation));
    EXPECT_EQ(animation->loop, -1);
    EXPECT_EQ(std::string(animation->nextAnimation.c_str()), "idle");
    EXPECT_EQ(animation->hasGhostFrame, 1);
    auto* alpha = static_cast<ComponentInstantiationAnimation::KeyframeTrack<float>*>(
        animation->tracks.Find(ComponentInstantiationAnimation::PropertyName("alpha"))->second);
    ASSERT_EQ(alpha->keyframes.size(), 3u);
    // Valid easings run from 0 to 38, so 39 is the first word that turns into Invalid. The
    // keyframes carry 39, 38 and 37 in file order, which also shows that they were not reordered
    // by easing.
    EXPECT_EQ(alpha->keyframes[0].GetInterpolation(), UIAnimationLerp::Invalid); // 39
    EXPECT_EQ(static_cast<int>(alpha->keyframes[1].GetInterpolation()), 38);
    EXPECT_EQ(static_cast<int>(alpha->keyframes[2].GetInterpolation()), 37);
    EXPECT_FALSE(alpha->keyframes[1].IsGhost());
    EXPECT_TRUE(alpha->keyframes[2].IsGhost());
    EXPECT_EQ(alpha->keyframes[2].time.GetTimeMillis(), 200u);
    EXPECT_EQ(static_cast<int>(alpha->GetGhostInterpolation()), 38);
    ASSERT_EQ(animation->keyframeEvents.size(), 2u);
    EXPECT_EQ(animation->keyframeEvents[0].time.GetTimeMillis(), 250u);
    ASSERT_EQ(animation->keyframeEvents[0].commands.size(), 1u);
    EXPECT_EQ(std::string(animation->keyframeEvents[0].commands[0].GetName().c_str()), "PlaySound");
    EXPECT_EQ(std::string(animation->keyframeEvents[0].commands[0].GetParams()[0].c_str()), "click");
    EXPECT_TRUE(animation->keyframeEvents[1].commands.empty()); // an event keyframe with no commands
    // Checks the conversion on both sides of the limit: 0 and 38 pass through unchanged, while 39,
    // 40 and 0xFFFFFFFF become -1, the numeric value of Invalid.
    for (unsigned int word : {0u, 38u, 39u, 40u, 0xFFFFFFFFu})
        EXPECT_EQ(static_cast<int>(SerializedComponentLoadedDataParser::ConvertInterpolation(word)),
                  word < 39 ? static_cast<int>(word) : -1);
}

TEST_F(InstantiationDefinitions, EventsStatesAndBindingsLoadAndRepeatsReplace)
{
    ScreenFileFixture file = RichFile(c_screenFileCurrentVersion);
    SerializedPacketComponent& button = file.components[1];
    // State names are compared without regard to case, so "DOWN" replaces the button's existing
    // state instead of adding a second one. The negative coordinate shows that locations are
    // signed.
    SerializedPacketComponentState& again = button.m_body.m_states.Append();
    again.m_name = Text("DOWN");
    again.m_locationX = -4;
    again.m_locationY = 9;
    // An event without a name is dropped together with its commands. The load goes on, and the
    // button keeps its one named event with its single command.
    SerializedPacketEvent& unnamed = button.m_body.m_events.Append();
    unnamed.m_commands.Append().m_command = Text("Lost");
    auto root = Load(file);
    ASSERT_EQ(root->GetChildCount(), 1u);
    const ComponentInstantiationDefinition* loaded = root->GetFirstChild();
    EXPECT_EQ(std::string(loaded->m_id.c_str()), "button");
    EXPECT_EQ(loaded->m_isTemplateChild, 1);
    ASSERT_EQ(loaded->m_events.size(), 1u);
    const auto& commands = loaded->m_events.begin()->second;
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(std::string(commands[0].GetName().c_str()), "ShowScreen");
    ASSERT_EQ(commands[0].GetParams().size(), 2u);
    ASSERT_EQ(loaded->m_states.size(), 1u);
    const Lattice::ComponentStateLoadedData* down = loaded->GetState(AsciiString("Down"));
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->location[0], -4);
    EXPECT_EQ(down->location[1], 9);
    ASSERT_NE(loaded->m_dataSourceBinding.GetPtr(), nullptr);
    EXPECT_NE(loaded->m_dataSourceBinding->FindBinding(AsciiString("text")), nullptr);
    // The binding belongs to the button alone. A definition whose packet has no bindings keeps a
    // null pointer rather than an empty binding object.
    EXPECT_EQ(root->m_dataSourceBinding.GetPtr(), nullptr);
    EXPECT_EQ(std::string(root->m_style.c_str()), "~default.panel");
    EXPECT_EQ(std::string(root->m_version.c_str()), "1.4");
    EXPECT_EQ(root->GetWorkspaceSize()[0], 480);
    EXPECT_EQ(root->GetWorkspaceSize()[1], 320);
    ASSERT_EQ(loaded->GetChildCount(), 1u);
    EXPECT_EQ(std::string(loaded->GetFirstChild()->m_id.c_str()), "label");
    EXPECT_EQ(std::string(loaded->m_typeName.c_str()), "ComponentVisual");
    EXPECT_NE(loaded->m_componentDefinition, nullptr);
}

// The tree.

TEST_F(InstantiationDefinitions, ParentLinksBuildTheTreeAndBadLinksAreRefused)
{
    // parents[i] is the parent index stored in packet i, with -1 for a root. In {-1, 0, 9, 2}
    // packet 1 hangs under the root, packet 2 names a parent beyond the four packets, and packet 3
    // is lost along with packet 2, its parent. In {-1, 2, 1, 0} packets 1 and 2 name each other
    // and are never reached from the root, so c3 is the one child.
    struct Case
    {
        const char* name;
        std::vector<int> parents;
        std::vector<std::string> rootChildren;
        // Counts what can be reached from the root, root included. In {-1, -1, 1} the second root
        // is dropped and takes its child with it, leaving 1; in {1, 0} the parent of packet 0 is
        // ignored, so root and c1 give 2.
        unsigned int treeSize;
    } cases[] = {
        {"a single packet is the root", {-1}, {}, 1},
        {"siblings keep file order", {-1, 0, 0, 0}, {"c1", "c2", "c3"}, 4},
        {"a parent beyond the count", {-1, 0, 9, 2}, {"c1"}, 2},
        {"a packet naming itself", {-1, 1, 0}, {"c2"}, 2},
        {"a cycle of two", {-1, 2, 1, 0}, {"c3"}, 2},
        {"the root under a child is still the root", {1, 0}, {"c1"}, 2},
        {"a second root is dropped", {-1, -1, 1}, {}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScreenFileFixture file = Names();
        for (size_t i = 0; i < c.parents.size(); ++i)
        {
            const std::string id = i == 0 ? "root" : "c" + std::to_string(i);
            file.components.push_back(Testing::Component(c.parents[i], 1, id.c_str()));
        }
        auto root = Load(file);
        EXPECT_EQ(std::string(root->m_id.c_str()), "root");
        // The new screen started as "ComponentScreen"; the root packet's own type replaces that.
        EXPECT_EQ(std::string(root->m_typeName.c_str()), "ComponentVisual");
        EXPECT_EQ(ChildIds(*root), c.rootChildren);
        EXPECT_EQ(CountTree(*root), c.treeSize);
    }
}

TEST_F(InstantiationDefinitions, ReadingStopsAtTheFirstFailedPacket)
{
    ScreenFileFixture file = Names();
    file.components.push_back(Testing::Component(-1, 0, "root"));
    file.components.push_back(Testing::Component(0, 1, "kept"));
    file.components.push_back(Testing::Component(0, 9, "no template")); // read through, left out
    file.components.push_back(Testing::Component(0, 1, "after refused"));
    file.components.push_back(Testing::Component(0, 1, "broken"));
    file.components.back().m_footer.m_marker = 0x12345678u; // unframed: nothing after it is read
    file.components.push_back(Testing::Component(0, 1, "never read"));
    // Starts as true so that the false below has to come from the load.
    bool complete = true;
    auto root = Load(file, &complete);
    EXPECT_FALSE(complete);
    // A refused packet and a failed one act differently. The packet without a template is skipped
    // and the next one still loads; the packet with the wrong footer marker ends the reading and
    // is itself left out. What was read before it stays in the tree.
    EXPECT_EQ(ChildIds(*root), (std::vector<std::string>{"kept", "after refused"}));
    for (const ComponentInstantiationDefinition* c = root->GetFirstChild(); c; c = c->GetNextSibling())
        EXPECT_NE(c->m_typeName.GetValue().GetLength(), 0u);
}

TEST_F(InstantiationDefinitions, RefusedFilesLeaveTheNewScreenAsItWas)
{
    ScreenFileFixture empty = Names();
    std::string wrongList = WriteScreenFile(Names());
    auto root = Load(std::string("nonsense"));
    EXPECT_EQ(std::string(root->m_typeName.c_str()), "ComponentScreen");
    EXPECT_EQ(root->GetChildCount(), 0u);
    // This file is well formed but has no components, so there is no root packet to replace the
    // new screen's type.
    auto none = Load(empty);
    EXPECT_EQ(std::string(none->m_typeName.c_str()), "ComponentScreen");
    // A reader whose header was read before loads nothing.
    const std::string bytes = WriteScreenFile(RichFile(c_screenFileCurrentVersion));
    SerializedScreenFileReader reader(bytes.data(), static_cast<unsigned int>(bytes.size()));
    // Reading the header moves the reader past it. LoadFromSerializedData expects to read the
    // header itself, so it has to be given a fresh reader.
    ASSERT_TRUE(reader.GetLoaderPacket().LoadHeader(reader));
    std::unique_ptr<ComponentInstantiationDefinition> late(ComponentInstantiationDefinition::NewScreen());
    EXPECT_FALSE(late->LoadFromSerializedData(reader));
    EXPECT_EQ(late->GetChildCount(), 0u);
}

TEST_F(InstantiationDefinitions, EveryTruncationLoadsWithoutACrashAndNoMoreComponents)
{
    const std::string bytes = WriteScreenFile(RichFile(c_screenFileCurrentVersion));
    const unsigned int whole = CountTree(*Load(bytes));
    // Pins the size of the full tree at root, button and label; without it a load that went wrong
    // on the whole file would weaken the bound used in the loop.
    ASSERT_EQ(whole, 3u);
    for (size_t size = 0; size < bytes.size(); ++size)
    {
        // Each cut is a new string of exactly size bytes, starting with the empty one, so the
        // reader is told the shortened length and has no valid bytes beyond it. A cut file may
        // still yield part of the tree, which is why the count is bounded rather than fixed.
        auto root = Load(bytes.substr(0, size));
        ASSERT_LE(CountTree(*root), whole) << size;
    }
}

TEST_F(InstantiationDefinitions, DeepTreesAreFreedAndDeepXmlFails)
{
    // Each packet the child of the one before: freeing the tree must not recurse once per level.
    ScreenFileFixture file = Names();
    // Packet i names i - 1 as its parent, so packet 0 gets -1 and becomes the root, and the rest
    // form one chain with a single child per level.
    for (int i = 0; i < 200000; ++i)
        file.components.push_back(Testing::Component(i - 1, 1));
    auto root = Load(file);
    unsigned int depth = 0;
    // Follows first children in a loop, because a recursive count would itself need 200000 stack
    // frames.
    for (const ComponentInstantiationDefinition* d = root.get(); d; d = d->GetFirstChild())
        ++depth;
    EXPECT_EQ(depth, 200000u);
    // Frees the chain at a known point in the test; a destructor that called itself for each level
    // could exhaust the stack here.
    root.reset();

    auto nested = [](int levels) {
        std::string xml;
        for (int i = 0; i < levels; ++i)
            xml += "<component type='Widget'>";
        for (int i = 0; i < levels; ++i)
            xml += "</component>";
        return xml;
    };
    bool ok = false;
    // 200 nested elements load and 300 fail, so the nesting limit for XML lies between the two.
    // The test does not pin the exact number. Packed files have no such limit at this depth, as
    // the chain above shows.
    FromXml(nested(200).c_str(), &ok);
    EXPECT_TRUE(ok);
    FromXml(nested(300).c_str(), &ok);
    EXPECT_FALSE(ok);
}

// Look-ups.

TEST_F(InstantiationDefinitions, AnimationLookUpFollowsFallbacksButNeverReachesTheDefaultSku)
{
    std::unique_ptr<ComponentInstantiationDefinition> d(ComponentInstantiationDefinition::New());
    d->AddAnimation(AsciiString("show"), AsciiString("~iPad"))->loop = 1;
    d->AddAnimation(AsciiString("hide"), AsciiString("~default"))->loop = 2;
    d->AddAnimation(AsciiString("hide"), AsciiString("~loop"))->loop = 3;
    // "show" on "~iPhone5" has no entry of its own and finds the one of its fallback "~iPad", loop
    // 1. "hide" on "~iPad" goes on to "~base" and stops there, although "~default" has an entry;
    // asking for "~default" by name does find it. "show" on "~loop" must end without a result even
    // though that SKU falls back to itself.
    struct Case
    {
        const char* animation;
        const char* sku;
        int loop; // -9: not found
    } cases[] = {
        {"show", "~iPad", 1},    {"SHOW", "~iPhone5", 1}, {"show", "~base", -9}, {"show", "~loop", -9},
        {"hide", "~base", -9},   {"hide", "~iPad", -9},   {"hide", "~loop", 3},  {"hide", "~default", 2},
        {"missing", "~iPad", -9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.animation) + " " + c.sku);
        ComponentInstantiationAnimation* found = nullptr;
        const bool ok = d->TryGetAnimation(AsciiString(c.animation), &found, Sku(c.sku));
        EXPECT_EQ(ok, c.loop != -9);
        EXPECT_EQ(found ? found->loop : -9, c.loop);
    }
    ComponentInstantiationAnimation* found = nullptr;
    // An explicit null SKU finds nothing. It differs from leaving the argument out, which searches
    // from the current SKU.
    EXPECT_FALSE(d->TryGetAnimation(AsciiString("show"), &found, nullptr));
    // The current SKU is "~iPhone5".
    EXPECT_TRUE(d->TryGetAnimation(AsciiString("show"), &found));
    // Adding one that exists creates nothing and answers for the current SKU.
    EXPECT_EQ(d->AddAnimation(AsciiString("show"), AsciiString("~ipad")), found);
    // This pair exists already, so nothing is added and the answer is a look-up for "~iPhone5".
    // Its chain of "~iPad" and "~base" has no "hide", hence null: the result of AddAnimation can
    // be null even though the requested entry exists.
    EXPECT_EQ(d->AddAnimation(AsciiString("hide"), AsciiString("~loop")), nullptr);
}

TEST_F(InstantiationDefinitions, SetUnsavedNotifiesEachEnclosingScreenOnce)
{
    // The tree is outer (screen), panel, inner (screen), leaf, one below the other. The panel lies
    // between the two screens to show that a definition that is not a screen is passed over.
    std::unique_ptr<ComponentInstantiationDefinition> outer(ComponentInstantiationDefinition::New());
    outer->m_isScreen = 1;
    ComponentInstantiationDefinition* panel = ComponentInstantiationDefinition::New();
    ComponentInstantiationDefinition* inner = ComponentInstantiationDefinition::New();
    inner->m_isScreen = 1;
    ComponentInstantiationDefinition* leaf = ComponentInstantiationDefinition::New();
    outer->AttachChildToEnd(panel);
    panel->AttachChildToEnd(inner);
    inner->AttachChildToEnd(leaf);
    leaf->SetUnsaved();
    // The walk goes upwards from the leaf, so the nearest screen is told first and the outermost
    // last.
    EXPECT_EQ(s_notified, (std::vector<ComponentInstantiationDefinition*>{inner, outer.get()}));
    EXPECT_FALSE(inner->IsSaved());
    EXPECT_FALSE(outer->IsSaved());
    s_notified.clear();
    // Both screens are already unsaved, so a repeated call changes no state and raises no
    // notification.
    leaf->SetUnsaved();
    EXPECT_TRUE(s_notified.empty());
    // Saving reaches the nearest enclosing screen and stops there, unlike SetUnsaved, which climbs
    // to the top. The outer screen therefore stays unsaved.
    leaf->SetSaved();
    EXPECT_EQ(s_notified, (std::vector<ComponentInstantiationDefinition*>{inner}));
    EXPECT_TRUE(inner->IsSaved());
    EXPECT_FALSE(outer->IsSaved());
}

TEST_F(InstantiationDefinitions, CloneTreeKeepsChildOrderAndSharesTheBinding)
{
    std::unique_ptr<ComponentInstantiationDefinition> d(ComponentInstantiationDefinition::New());
    d->m_dataSourceBinding = SmartPtr<Lattice::DataSourceComponentBinding>(new Lattice::DataSourceComponentBinding());
    d->AddAnimation(AsciiString("show"), AsciiString("~base"));
    for (const char* id : {"a", "b", "c"})
    {
        ComponentInstantiationDefinition* child = ComponentInstantiationDefinition::New();
        child->m_id = id;
        d->AttachChildToEnd(child);
    }
    ComponentInstantiationDefinition* first = ComponentInstantiationDefinition::New();
    first->m_id = "first";
    d->AttachChildToBeginning(first);
    std::unique_ptr<ComponentInstantiationDefinition> copy(d->CloneTree());
    EXPECT_EQ(ChildIds(*copy), (std::vector<std::string>{"first", "a", "b", "c"}));
    // The clone points to the same binding object, so a change made through one tree is seen in
    // the other. The child definitions, by contrast, are rebuilt for the copy.
    EXPECT_EQ(copy->m_dataSourceBinding.GetPtr(), d->m_dataSourceBinding.GetPtr());
    EXPECT_EQ(copy->m_animations.size(), 1u);
    // Detaching keeps both neighbours linked.
    ComponentInstantiationDefinition* a = first->GetNextSibling();
    // Removes a node from the middle of the list, between "first" and "b", so the links on both
    // sides have to be joined again.
    a->DetachFromParent();
    EXPECT_EQ(ChildIds(*d), (std::vector<std::string>{"first", "b", "c"}));
    // After detaching, the parent no longer frees this definition, so whoever detached it has to
    // delete it.
    delete a;
    // A definition cannot become its own descendant.
    d->GetFirstChild()->AttachChildToEnd(d.get());
    EXPECT_EQ(d->GetParent(), nullptr);
}

// The XML form.

TEST_F(InstantiationDefinitions, DefinitionElementNamesAndTypes)
{
    // The same element can pass or fail depending on the starting object: "component" without a
    // type fails on a plain definition but passes on a screen, which has its type already. Element
    // names are matched with their case, so "Screen" fails, also as a child. The "widget" row
    // keeps an empty type despite its type attribute, since an unknown element name is refused
    // before the attributes are taken.
    struct Case
    {
        const char* xml;
        bool screenDefinition;
        bool ok;
        const char* type;
    } cases[] = {
        {"<screen Id='menu'/>", true, true, "ComponentScreen"},
        {"<screen Id='menu'/>", false, true, "ComponentScreen"},
        {"<component Id='x'/>", false, false, ""},
        {"<component Id='x'/>", true, true, "ComponentScreen"},
        {"<Screen Id='menu'/>", true, false, "ComponentScreen"},
        {"<screen><Screen/></screen>", true, false, "ComponentScreen"},
        {"<editorPrefab type='Widget'/>", false, true, "Widget"},
        {"<widget type='Widget'/>", false, false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.xml);
        bool ok = false;
        auto d = FromXml(c.xml, &ok, c.screenDefinition);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(std::string(d->m_typeName.c_str()), c.type);
    }
}

TEST_F(InstantiationDefinitions, XmlPropertiesAreTypedBySkuAndDropDowns)
{
    bool ok = false;
    auto d = FromXml(R"(<component type="Widget" Id="w" style="panel">
        <property name="ID" value="renamed"/>
        <property name="alpha" value="0.5"><v sku="~iPad" value="0.25"/><v sku="~nowhere" value="9"/></property>
        <property name="align" value="Up"><v sku="~iPad" value="right"/><v sku="~iPhone5" value="Up"/></property>
        <property name="text"><v sku="~iPad" value="~skipped"/></property>
        <property name="undeclared" value="3"/>
        <property name="tint" value="0xFF102030"/>
      </component>)", &ok);
    ASSERT_TRUE(ok);
    // A property called "ID", in any casing, sets the definition's id and so overrides the Id
    // attribute read from the element.
    EXPECT_EQ(std::string(d->m_id.c_str()), "renamed");
    EXPECT_EQ(std::string(d->m_style.c_str()), "panel");
    EXPECT_EQ(Property<float>(*d, "alpha")->GetValueAtSku(Sku("~base")), 0.5f);
    EXPECT_EQ(Property<float>(*d, "alpha")->GetValueAtSku(Sku("~iPad")), 0.25f);
    // "~base" and "~iPad" remain; the value for "~nowhere" is dropped because the manager knows no
    // such SKU, and the load still succeeds.
    EXPECT_EQ(Property<float>(*d, "alpha")->GetValues().size(), 2u);
    const auto* align = Property<AsciiString>(*d, "align");
    EXPECT_EQ(align->GetValueAtSku(Sku("~base")), AsciiString("Up"));
    // Override values are matched to the declared options without regard to case and stored in the
    // declared spelling, so "right" becomes "Right". "Up" matches none: as the primary value it is
    // kept as written, but as the "~iPhone5" override it turns into "Left".
    EXPECT_EQ(align->GetValueAtSku(Sku("~iPad")), AsciiString("Right"));
    EXPECT_EQ(align->GetValueAtSku(Sku("~iPhone5")), AsciiString("Left"));
    EXPECT_EQ(d->TryGetProperty(AsciiString("text")), nullptr);
    EXPECT_EQ(d->TryGetProperty(AsciiString("undeclared")), nullptr);
    EXPECT_EQ(Property<Colour>(*d, "tint")->GetValueAtSku(Sku("~base")).PlatformColour(), 0xFF102030u);

    // Leaving out a required name, SKU, value or type fails the whole load. XML is stricter than
    // the packed form here: an unnamed event fails instead of being dropped, and two states whose
    // names differ by case fail instead of the later one replacing the earlier.
    const char* failing[] = {
        "<component type='Widget'><property value='1'/></component>",
        "<component type='Widget'><property name='alpha'><v value='1'/></property></component>",
        "<component type='Widget'><property name='alpha'><v sku='' value='1'/></property></component>",
        "<component type='Widget'><property name='alpha'><v sku='~iPad'/></property></component>",
        "<component type='Widget'><animation/></component>",
        "<component type='Widget'><skuAnims name=''/></component>",
        "<component type='Widget'><event/></component>",
        "<component type='Widget'><states><state/></states></component>",
        "<component type='Widget'><states><state name='a'/><STATE name='A'/></states></component>",
        "<component type='Widget'><component/></component>",
    };
    for (const char* xml : failing)
    {
        SCOPED_TRACE(xml);
        // FromXml writes ok on each call, so a result left from the previous text cannot pass for
        // this one.
        FromXml(xml, &ok);
        EXPECT_FALSE(ok);
    }
}

TEST_F(InstantiationDefinitions, XmlChildrenStatesAnimationsEventsWorkspaceAndBindings)
{
    bool ok = false;
    auto d = FromXml(R"(<screen Id="menu" version="2.1">
        <workspace><width>800</width><height>600</height></workspace>
        <WORKSPACE><width>10</width></WORKSPACE>
        <component type="Widget" Id="first"/>
        <component type="Widget" Id="second">
          <states><state name="down" location="3,4"><property name="alpha" value="0.1"/></state><other/></states>
          <DataSourceBindings><property name="text" path="scores[0].name"/><Property name="alpha"/></DataSourceBindings>
          <datasourcebindings><Property name="count" path="total"/></datasourcebindings>
        </component>
        <animation name="Show"><keyframe time="0"><keyframeValue property="alpha" value="1"/></keyframe></animation>
        <skuAnims name="show">
          <sku name="~iPad"><keyframe time="0"><keyframeValue property="alpha" value="1"/></keyframe></sku>
          <sku name="~iPhone5" reference="~iPad"/>
          <sku name="~nowhere"/>
        </skuAnims>
        <event name="OnShow"><command name="PlaySound"><parameter value="click"/><parameter/></command><Command name="lost"/></event>
        <unknown/>
      </screen>)", &ok, true);
    ASSERT_TRUE(ok);
    EXPECT_EQ(std::string(d->m_version.c_str()), "2.1");
    // The second workspace element, spelled in capitals and holding a width of 10, does not
    // disturb the size read from the first.
    EXPECT_EQ(d->GetWorkspaceSize()[0], 800);
    EXPECT_EQ(d->GetWorkspaceSize()[1], 600);
    EXPECT_EQ(ChildIds(*d), (std::vector<std::string>{"first", "second"}));
    const ComponentInstantiationDefinition* second = d->GetLastChild();
    const Lattice::ComponentStateLoadedData* down = second->GetState(AsciiString("DOWN"));
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->location[0], 3);
    EXPECT_EQ(down->location[1], 4);
    EXPECT_EQ(down->properties.GetSize(), 1u);
    ASSERT_NE(second->m_dataSourceBinding.GetPtr(), nullptr);
    // The two binding lists end up in one binding object: the three property elements between them
    // leave two bindings.
    EXPECT_EQ(second->m_dataSourceBinding->GetBindings().size(), 2u);
    const ComponentInstantiationDefinition::SkuAnimationMap* skus = nullptr;
    ASSERT_TRUE(d->FindSkuAnimationMap(AsciiString("SHOW"), &skus));
    // The map holds "~iPad" alone. The plain animation of the same name leaves no entry in it,
    // "~iPhone5" is just a reference to "~iPad" and gets none of its own, and "~nowhere" is not a
    // known SKU.
    ASSERT_EQ(skus->size(), 1u);
    EXPECT_EQ(std::string(skus->begin()->first.c_str()), "~iPad");
    ComponentInstantiationAnimation* animation = nullptr;
    EXPECT_TRUE(d->TryGetAnimation(AsciiString("show"), &animation)); // ~iPhone5 falls back to ~iPad
    ASSERT_EQ(d->m_events.size(), 1u);
    const auto& commands = d->m_events.begin()->second;
    // "Command" with a capital is not taken as a command, so "lost" is left out without failing
    // the load.
    ASSERT_EQ(commands.size(), 1u);
    // A parameter element without a value still takes its place in the list, so the positions of
    // the parameters after it would not shift.
    ASSERT_EQ(commands[0].GetParams().size(), 2u);
    EXPECT_EQ(std::string(commands[0].GetParams()[1].c_str()), "");
}

TEST_F(InstantiationDefinitions, ComponentDefinitionsCarryTheirChildTemplatesAndPrefabs)
{
    ComponentDefinition* holder = m_manager.LoadComponentDefinitionXML(AsciiString("Holder"));
    ASSERT_NE(holder, nullptr);
    ASSERT_EQ(holder->GetChildTemplates().size(), 2u);
    const ComponentInstantiationDefinition* caption = holder->GetChildTemplates()[0];
    EXPECT_EQ(std::string(caption->m_id.c_str()), "caption");
    EXPECT_EQ(caption->m_isTemplateChild, 1);
    // The child's type is resolved to the very object the manager keeps, and the manager finds it
    // under a name in different casing.
    EXPECT_EQ(caption->m_componentDefinition, m_manager.GetDefinition(AsciiString("widget")));
    EXPECT_NE(Property<AsciiString>(*caption, "text"), nullptr);
    // A child without type fails to load and is kept as read.
    EXPECT_EQ(holder->GetChildTemplates()[1]->m_typeName.GetValue().GetLength(), 0u);
    ASSERT_EQ(holder->GetEditorPrefabs().size(), 1u);
    EXPECT_EQ(std::string(holder->GetEditorPrefabs()[0]->m_id.c_str()), "prefab");
    // Prefabs are loaded like child templates but are not marked as template children.
    EXPECT_EQ(holder->GetEditorPrefabs()[0]->m_isTemplateChild, 0);
}
} // namespace

namespace
{
TEST_F(InstantiationDefinitions, StylesResolveThroughTheSetThenTheStyleFiles)
{
    UIStyleLibrary styles;
    // GetStyle works through the installed library, and this one is a local object, so it has to
    // be uninstalled before the test ends.
    UIStyleLibrary::Install(&styles);
    std::unique_ptr<ComponentInstantiationDefinition> d(ComponentInstantiationDefinition::New());
    d->m_style = "panel";
    // No style set is loaded yet, so "panel" is resolved straight to its style file. The pointer
    // is kept to tell that definition apart from the set's entry below.
    const ComponentInstantiationDefinition* file = d->GetStyle();
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Property<float>(*file, "alpha")->GetValueAtSku(Sku("~base")), 0.5f);
    EXPECT_EQ(styles.GetOrLoadStyle(AsciiString("~default.panel")), file);
    EXPECT_EQ(styles.GetOrLoadStyle(AsciiString("broken")), nullptr);
    EXPECT_EQ(styles.GetOrLoadStyle(AsciiString("missing")), nullptr);

    ASSERT_TRUE(styles.LoadComponentStyleSet("instdefs/sets/main.lss"));
    // Loading the same set again under different casing answers false, as does a path that does
    // not exist. Neither attempt disturbs the loaded set, which still has its two entries.
    EXPECT_FALSE(styles.LoadComponentStyleSet("INSTDEFS/sets/main.lss"));
    EXPECT_FALSE(styles.LoadComponentStyleSet("instdefs/sets/missing.lss"));
    EXPECT_EQ(styles.GetStyleSetSize(), 2u);
    const ComponentInstantiationDefinition* entry = styles.GetOrLoadStyle(AsciiString("PANEL"));
    ASSERT_NE(entry, nullptr);
    EXPECT_NE(entry, file);
    // The set's "panel" entry is itself styled by the file of that name. The "~default." prefix
    // takes the look-up past the set; a plain "Panel" would find this same entry again.
    EXPECT_EQ(std::string(entry->m_style.c_str()), "~default.Panel");
    EXPECT_EQ(entry->GetStyle(), file);
    const ComponentInstantiationDefinition* button = styles.GetOrLoadStyle(AsciiString("button"));
    ASSERT_NE(button, nullptr);
    EXPECT_NE(Property<int>(*button, "count"), nullptr); // the later entry of the same id
    EXPECT_EQ(styles.GetOrLoadStyle(AsciiString("~default.panel")), file);
    // A blank path counts as a successful load and leaves no set in force. "panel" then resolves
    // to the file's definition again, and to the same pointer as before.
    EXPECT_TRUE(styles.LoadComponentStyleSet("  "));
    EXPECT_EQ(styles.GetOrLoadStyle(AsciiString("panel")), file);
    UIStyleLibrary::Install(nullptr);
    // Without an installed library a style name resolves to null, even though this style was found
    // earlier.
    EXPECT_EQ(d->GetStyle(), nullptr);
}

TEST_F(InstantiationDefinitions, StyleNamesThatLeaveTheStylesFolderLoadNothing)
{
    for (const char* name : {"../styles/panel", "/etc/passwd", "c:panel", "file://panel", "a/../../panel", "",
                             "~default.../x", "tab\tname"})
    {
        SCOPED_TRACE(name);
        // IsPlainStyleName judges the part after the "~default." prefix, which is nine characters
        // long, so "~default.../x" is passed on as "../x". GetOrLoadStyle gets the full name and
        // has to strip the prefix itself before it applies the same rule.
        EXPECT_FALSE(UIStyleLibrary::IsPlainStyleName(AsciiString(name[0] == '~' ? name + 9 : name)));
        UIStyleLibrary styles;
        EXPECT_EQ(styles.GetOrLoadStyle(AsciiString(name)), nullptr);
    }
    EXPECT_TRUE(UIStyleLibrary::IsPlainStyleName(AsciiString("panel")));
    // A slash between folder and file and a dot inside a name are accepted, so neither character
    // is a reason for refusal by itself.
    EXPECT_TRUE(UIStyleLibrary::IsPlainStyleName(AsciiString("menus/panel.v2")));
}
} // namespace
