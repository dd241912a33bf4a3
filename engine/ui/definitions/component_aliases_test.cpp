/*
 * Checks property aliases, by which a definition ties a property of a component to a property of
 * one of its children. Each test starts with a fresh owner, a child "Label" and a manager that
 * reads from test_data, then hands a named definition to SetDefinition and compares the values and
 * entry links on both sides. Changes made through the entries reach g_reports by way of
 * ReportingComponent, so a test that compares reports clears the vector right before the write it
 * is interested in.
 */
#include "engine/ui/core/component.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/ui/core/component_definition.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/component_definition_xml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using namespace Plinth::GameCore;

// Shared by all ReportingComponents and not cleared by the fixture, so it also holds reports from
// setup, wiring and earlier tests until a test empties it.
std::vector<std::string> g_reports;

// Logs every property change it is told of as "<id>.<property>".
class ReportingComponent : public Component
{
public:
    static UIComponentTypeInfo TypeInfo;
    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override
    {
        // The base class reacts first, so anything reported while it runs lands in g_reports ahead
        // of this component's own line.
        Component::OnPropertyChanged(entry);
        g_reports.push_back(std::string(GetId()._GetPtr()) + "." + entry->GetName().c_str());
    }
};
UIComponentTypeInfo ReportingComponent::TypeInfo("AliasReportingComponent", GenerateCustomTypeId(), 1, nullptr,
                                                 &Component::TypeInfo,
                                                 new Entities::EntityBuilder<ReportingComponent>("AliasReportingComponent"));

// An owner with a child Label whose "text" is "abc", and the fixture definitions of test_data/.
class Aliases : public testing::Test
{
protected:
    void SetUp() override
    {
        // The definition reader, the folder and the manager have to be ready in that order before
        // a test asks for a definition.
        ComponentDefinitionXml::Install();
        std::string folder = __FILE__;
        // Keeps the path up to and including the last slash: "a/b/x.cpp" gives "a/b/test_data".
        // Without a slash, npos + 1 wraps to 0 and the result is the relative "test_data".
        folder = folder.substr(0, folder.rfind('/') + 1) + "test_data";
        auto* files = new FileSystem_Direct();
        files->Initialise(folder.c_str(), true);
        m_files = files;
        FileManager::GetInstance()->AddSystem(files, 0x616C6961u, 5);
        LatticeProjectConfiguration configuration;
        configuration.m_rootPath = "ui";
        m_manager.Init(configuration, AsciiString("~default"));

        owner = CreateEntity<ReportingComponent>();
        owner->SetId(AsciiString("Owner"));
        label = CreateEntity<ReportingComponent>();
        label->SetId(AsciiString("Label"));
        // Set before any definition is applied, so "abc" is the child's own value and a test can
        // tell it from a definition's default.
        label->GetPropertyMap().SetProperty<AsciiString>(UIPropertyMap::Name("text"), AsciiString("abc"));
        owner->AddChild(label, HierarchyChangeReason::Insert);
    }
    void TearDown() override
    {
        // The label goes with its owner unless a test took it away first.
        if (owner)
            DestroyEntity(owner);
        else if (label)
            DestroyEntity(label);
        // Teardown runs against the order of SetUp: components first, then the manager, then the
        // file system it read from.
        m_manager.Destroy();
        FileManager::GetInstance()->RemoveSystem(m_files);
    }

    ComponentDefinition* Definition(const char* type)
    {
        return m_manager.LoadComponentDefinitionXML(AsciiString(type));
    }
    static std::string Text(Component* c, const char* name)
    {
        UIPropertyMapEntry<AsciiString>* entry = c->GetPropertyMap().GetProperty<AsciiString>(AsciiString(name));
        return entry ? entry->GetValue()._GetPtr() : "<none>";
    }
    // Returns the entry itself, for writing through it or comparing links by identity. It is null
    // when the component has no such string property, and the tests use it unchecked, so pass a
    // name that is known to exist.
    static UIPropertyMapEntry<AsciiString>* Entry(Component* c, const char* name)
    {
        return c->GetPropertyMap().GetProperty<AsciiString>(AsciiString(name));
    }

    IFileSystem* m_files = nullptr;
    UserInterfaceManager m_manager;
    // A test that destroys the owner must set this to null, because TearDown picks what to destroy
    // from it.
    ReportingComponent* owner = nullptr;
    ReportingComponent* label = nullptr;
};

TEST_F(Aliases, ACaptionTakesTheChildsTextOrGivesItsDefault)
{
    owner->SetDefinition(Definition("Captioned"));
    EXPECT_EQ(Text(owner, "caption"), "abc");
    EXPECT_EQ(Text(label, "text"), "abc");
    // The link runs from child to owner: the label's entry refers to the owner's, not the other
    // way round.
    EXPECT_EQ(Entry(label, "text")->GetReferencedEntry(), Entry(owner, "caption"));

    // A second pair is needed because the first is already wired. Its label also starts at "abc",
    // so "Hello" on both sides shows that the definition's default replaced the child's text.
    ReportingComponent* other = CreateEntity<ReportingComponent>();
    ReportingComponent* otherLabel = CreateEntity<ReportingComponent>();
    otherLabel->SetId(AsciiString("Label"));
    otherLabel->GetPropertyMap().SetProperty<AsciiString>(UIPropertyMap::Name("text"), AsciiString("abc"));
    other->AddChild(otherLabel, HierarchyChangeReason::Insert);
    other->SetDefinition(Definition("CaptionedDefault"));
    EXPECT_EQ(Text(other, "caption"), "Hello");
    EXPECT_EQ(Text(otherLabel, "text"), "Hello");
    DestroyEntity(other);
}

TEST_F(Aliases, WritesGoThroughBothWaysWithOneChangeReportEach)
{
    owner->SetDefinition(Definition("Captioned"));
    // Drops what setup and wiring reported, leaving just the reports of the next write.
    g_reports.clear();
    Entry(label, "text")->SetValue(AsciiString("x"));
    EXPECT_EQ(Text(owner, "caption"), "x");
    EXPECT_EQ(g_reports, (std::vector<std::string>{"Owner.caption", "Label.text"}));
    g_reports.clear();
    Entry(owner, "caption")->SetValue(AsciiString("y"));
    EXPECT_EQ(Text(label, "text"), "y");
    // The order is the same as for the write through the label: the owner reports first and the
    // label second, whichever side was written.
    EXPECT_EQ(g_reports, (std::vector<std::string>{"Owner.caption", "Label.text"}));
}

TEST_F(Aliases, TheFirstWiredAliasKeepsTheTargetAndBrokenTargetsAreSkipped)
{
    // Property definitions wire from the last declared, before component-level links: "late" wins,
    // "early" and "linked" stay independent with their defaults; "count" is an int, the text is a
    // string; a missing child, a target without a point and an undeclared link change nothing.
    owner->SetDefinition(Definition("Rivals"));
    EXPECT_EQ(Text(label, "text"), "L");
    EXPECT_EQ(Text(owner, "late"), "L");
    EXPECT_EQ(Text(owner, "early"), "E");
    EXPECT_EQ(Text(owner, "linked"), "K");
    // The link between an int and a string is refused without touching the int's own value.
    EXPECT_EQ(owner->GetPropertyMap().GetProperty<int>(AsciiString("count"))->GetValue(), 4);
    EXPECT_EQ(owner->GetPropertyMap().GetProperty(AsciiString("undeclared")), nullptr);
    // A write to the child shows which alias is really joined to it: "late" follows to "z" while
    // the other two keep their values.
    Entry(label, "text")->SetValue(AsciiString("z"));
    EXPECT_EQ(Text(owner, "late"), "z");
    EXPECT_EQ(Text(owner, "early"), "E");
    EXPECT_EQ(Text(owner, "linked"), "K");
}

TEST_F(Aliases, DestroyingTheOwnerLeavesTheChildItsLastValue)
{
    owner->SetDefinition(Definition("Captioned"));
    Entry(owner, "caption")->SetValue(AsciiString("last"));
    // Takes the label out of the owner's tree, so that destroying the owner does not destroy the
    // label too.
    label->DetachFromParent();
    DestroyEntity(owner);
    owner = nullptr;
    UIPropertyMapEntry<AsciiString>* text = Entry(label, "text");
    // The entry that the label referred to is gone with the owner, so the link must be cut, and
    // the last shared value must have stayed with the label.
    EXPECT_EQ(text->GetReferencedEntry(), nullptr);
    EXPECT_EQ(Text(label, "text"), "last");
    text->SetValue(AsciiString("alone"));
    EXPECT_EQ(Text(label, "text"), "alone");
}

TEST_F(Aliases, AClonesAliasesJoinItsOwnChildrenAndKeepTheClonedValues)
{
    owner->SetDefinition(Definition("CaptionedDefault"));
    // Differs from the definition's default "Hello", so the check on the clone can tell a copied
    // value from a default applied again.
    Entry(owner, "caption")->SetValue(AsciiString("cloned"));
    auto* clone = static_cast<ReportingComponent*>(owner->Clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetDefinition(), owner->GetDefinition());
    Component* clonedLabel = clone->FindChildComponent(AsciiString("Label"));
    ASSERT_NE(clonedLabel, nullptr);
    // The cloned label must refer to the clone's caption. A link copied as it stands would still
    // lead to the original owner.
    EXPECT_EQ(Entry(clonedLabel, "text")->GetReferencedEntry(), Entry(clone, "caption"));
    EXPECT_EQ(Text(clone, "caption"), "cloned") << "no definition default on a clone";
    Entry(clone, "caption")->SetValue(AsciiString("mine"));
    EXPECT_EQ(Text(clonedLabel, "text"), "mine");
    EXPECT_EQ(Text(label, "text"), "cloned");
    EXPECT_EQ(Text(owner, "caption"), "cloned");
    DestroyEntity(clone);
}

// A derived definition that declares a base's property again gives it its own default, whether or
// not it repeats the alias: the base's alias still links the child, starting from that default.
TEST_F(Aliases, ADerivedDeclarationsDefaultWinsOverItsBases)
{
    struct Case
    {
        const char* type;
        const char* caption;
    };
    for (const Case& c : {Case{"CaptionedDerived", "Bye"}, Case{"CaptionedPlain", "Hi"}})
    {
        SCOPED_TRACE(c.type);
        ReportingComponent* made = CreateEntity<ReportingComponent>();
        ReportingComponent* child = CreateEntity<ReportingComponent>();
        child->SetId(AsciiString("Label"));
        child->GetPropertyMap().SetProperty<AsciiString>(UIPropertyMap::Name("text"), AsciiString("abc"));
        made->AddChild(child, HierarchyChangeReason::Insert);
        made->SetDefinition(Definition(c.type));
        EXPECT_EQ(Text(made, "caption"), c.caption);
        EXPECT_EQ(Text(child, "text"), c.caption);
        // Equal defaults could also come from a one-time copy; a later write that reaches the
        // child proves the link is live.
        Entry(made, "caption")->SetValue(AsciiString("set"));
        EXPECT_EQ(Text(child, "text"), "set");
        DestroyEntity(made);
    }
}
} // namespace
