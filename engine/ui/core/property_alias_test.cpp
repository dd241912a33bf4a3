#include "engine/ui/core/component.h"

#include "engine/core/timing.h"

#include "engine/ui/core/entity_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using namespace Plinth::GameCore;

std::vector<std::string> g_reports;

// Logs every property change it is told of as "<id>.<property>".
class ReportingComponent : public Component
{
public:
    static UIComponentTypeInfo TypeInfo;
    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override
    {
        Component::OnPropertyChanged(entry);
        g_reports.push_back(std::string(GetId()._GetPtr()) + "." + entry->GetName().c_str());
    }
};
UIComponentTypeInfo ReportingComponent::TypeInfo("ReportingComponent", GenerateCustomTypeId(), 1, nullptr,
                                                 &Component::TypeInfo,
                                                 new Entities::EntityBuilder<ReportingComponent>("ReportingComponent"));

// Three components, each with an int property "v": A mirrors B, B mirrors C.
class AliasChain : public testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* id : {"A", "B", "C"})
        {
            ReportingComponent* c = CreateEntity<ReportingComponent>();
            c->SetId(AsciiString(id));
            UIPropertyMapEntry<int>* entry = nullptr;
            c->GetPropertyMap().SetProperty<int>(UIPropertyMap::Name("v"), 0, &entry);
            components.push_back(c);
            entries.push_back(entry);
        }
        EXPECT_TRUE(entries[0]->SetReference(components[1], entries[1]));
        EXPECT_TRUE(entries[1]->SetReference(components[2], entries[2]));
        g_reports.clear();
    }
    void TearDown() override
    {
        for (ReportingComponent* c : components)
        {
            if (c)
                DestroyEntity(c);
        }
    }

    std::vector<ReportingComponent*> components;
    std::vector<UIPropertyMapEntry<int>*> entries;
};

TEST_F(AliasChain, AWriteLandsOnTheRootThenTravelsDownTheReferrers)
{
    entries[0]->SetValue(5);
    EXPECT_EQ(g_reports, (std::vector<std::string>{"C.v", "B.v", "A.v"}));
    for (UIPropertyMapEntry<int>* e : entries)
        EXPECT_EQ(e->GetValue(), 5);

    // Equal to the root: nothing stored there and no report, but a referrer whose copy differs
    // still catches up.
    g_reports.clear();
    entries[1]->SetValueSilently(1);
    entries[0]->SetValue(5);
    EXPECT_EQ(g_reports, (std::vector<std::string>{"B.v"}));

    // Reads go up to the root, whose modifier wins.
    while (Timing::GetCurrentFrameCount() < 2)
        Timing::Update();
    entries[2]->InitPropertyModifier()->SetValue(42);
    EXPECT_EQ(entries[0]->GetValue(), 42);
    EXPECT_EQ(entries[0]->GetUnmodifiedValue(), 42);
    EXPECT_EQ(entries[2]->GetUnmodifiedValue(), 5);
}

TEST_F(AliasChain, ALinkThatWouldCloseARingIsRefused)
{
    EXPECT_FALSE(entries[2]->SetReference(components[0], entries[0]));
    EXPECT_FALSE(entries[2]->SetReference(components[2], entries[2]));
    EXPECT_EQ(entries[2]->GetReferencedEntry(), nullptr);
    // The component form refuses too, before any value moves.
    entries[0]->SetValue(3);
    Component::AliasProperty<int>(components[2], entries[2], components[0], entries[0],
                                  Lattice::AliasPropertyAction::CopyFromTarget);
    EXPECT_EQ(entries[2]->GetReferencedEntry(), nullptr);
    entries[2]->SetValue(4);
    EXPECT_EQ(entries[0]->GetValue(), 4);
}

TEST_F(AliasChain, DestroyingALinkInTheMiddleLeavesBothEndsIndependent)
{
    entries[0]->SetValue(7);
    DestroyEntity(components[1]);
    components[1] = nullptr;
    EXPECT_EQ(entries[0]->GetReferencedEntry(), nullptr);
    EXPECT_EQ(entries[0]->GetValue(), 7);
    EXPECT_TRUE(entries[2]->GetReferrers()->empty());
    g_reports.clear();
    entries[2]->SetValue(8);
    EXPECT_EQ(entries[0]->GetValue(), 7);
    entries[0]->SetValue(9);
    EXPECT_EQ(entries[2]->GetValue(), 8);
    EXPECT_EQ(g_reports, (std::vector<std::string>{"C.v", "A.v"}));
}

TEST_F(AliasChain, UnlinkingFreesTheReferrersAliasStorageAndClonesCarryNoLinks)
{
    entries[2]->SetValue(6);
    entries[2]->BackupValue();
    std::unique_ptr<UIPropertyMapEntryGeneric> clone(entries[0]->CloneEntry());
    auto* typed = static_cast<UIPropertyMapEntry<int>*>(clone.get());
    EXPECT_EQ(typed->GetValue(), 6);
    EXPECT_EQ(typed->GetBackupValue(), 6) << "the backup of the chain's root";
    EXPECT_EQ(typed->GetReferencedEntry(), nullptr);

    EXPECT_GT(entries[0]->GetMemoryAllocationsSize(), 0u);
    entries[0]->ClearReference();
    EXPECT_EQ(entries[0]->GetMemoryAllocationsSize(), 0u);
    EXPECT_EQ(entries[0]->GetValue(), 6);
    // Restoring follows the chain to the root's backup.
    entries[2]->SetValue(1);
    entries[1]->RestoreBackupValue();
    EXPECT_EQ(entries[2]->GetValue(), 6);
}

TEST(PropertyAliases, TheCoreOperationCopiesByItsActionAndTheFirstAliasWins)
{
    Component* own = CreateEntity<Component>();
    Component* target = CreateEntity<Component>();
    Component* other = CreateEntity<Component>();
    UIPropertyMapEntry<AsciiString>* o = nullptr;
    UIPropertyMapEntry<AsciiString>* t = nullptr;
    UIPropertyMapEntry<AsciiString>* x = nullptr;
    own->GetPropertyMap().SetProperty<AsciiString>(UIPropertyMap::Name("text"), AsciiString("own"), &o);
    target->GetPropertyMap().SetProperty<AsciiString>(UIPropertyMap::Name("text"), AsciiString("target"), &t);
    other->GetPropertyMap().SetProperty<AsciiString>(UIPropertyMap::Name("text"), AsciiString("other"), &x);

    own->AliasProperty<AsciiString>(AsciiString("TEXT"), target, AsciiString("text"));
    EXPECT_EQ(t->GetValue(), "own") << "CopyToTarget";
    EXPECT_EQ(o->GetReferencedEntry(), t);
    own->AliasProperty<AsciiString>(AsciiString("text"), other, AsciiString("text"));
    EXPECT_EQ(o->GetReferencedEntry(), t);
    EXPECT_EQ(x->GetValue(), "other");
    // A property of another type, or none, changes nothing.
    own->AliasProperty(UIPropertyType::UIPT_int, AsciiString("text"), other, AsciiString("text"));
    own->AliasProperty(99, AsciiString("text"), other, AsciiString("text"));
    EXPECT_EQ(x->GetReferrers(), nullptr);

    // The same-name form: other's "text" mirrors target's and takes its value.
    other->AliasProperty<AsciiString>(target, t);
    EXPECT_EQ(x->GetReferencedEntry(), t);
    EXPECT_EQ(x->GetValue(), "own");

    DestroyEntity(own);
    DestroyEntity(other);
    DestroyEntity(target);
}
} // namespace
