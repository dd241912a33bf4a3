// Components that keep their loaded data keep it in the shape of their tree, so that what is saved
// from the data is the tree as it now is; and the manager hears of every change under its root.

#include "engine/ui/animation/ui_component_animation.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/lattice_util.h"
#include "engine/ui/core/ui_scene.h"
#include "engine/ui/definitions/component_instantiation_definition.h"
#include "engine/ui/definitions/ui_project_fixture.h"

#include <functional>
#include <string>

namespace
{
using namespace Plinth;

// The ids of a data node's children, in order, joined by spaces.
std::string DataChildren(const Component* component)
{
    std::string ids;
    if (component->GetLoadedData() == nullptr)
        return "(no data)";
    for (const ComponentInstantiationDefinition* d = component->GetLoadedData()->GetFirstChild(); d;
         d = d->GetNextSibling())
        ids += (ids.empty() ? "" : " ") + std::string(d->m_id.c_str());
    return ids;
}

class LoadedDataTree : public UIProjectFixture::Project
{
protected:
    void SetUp() override
    {
        Project::SetUp();
        Write("ui/components/styledbox.xml", "<componentDefinition/>");
        Start();
    }

    // A component holding its own data node, as an editor holds a screen it has loaded.
    Component* Loaded(Component* parent, const char* id, bool screen = false)
    {
        ComponentInstantiationDefinition* data = ComponentInstantiationDefinition::New();
        data->SetTypeName(AsciiString("StyledBox"));
        data->m_isScreen = screen ? 1 : 0;
        data->m_id = AsciiString(id);
        Component* made = m_manager->CreateComponent_Internal(nullptr, data);
        if (made == nullptr)
        {
            delete data;
            return nullptr;
        }
        made->SetLoadedData(data);
        if (parent)
            parent->AddChild(made, GameCore::HierarchyChangeReason::Detach);
        return made;
    }
};

TEST_F(LoadedDataTree, AttachInsertMoveAndDetachKeepTheDataWhereTheComponentIs)
{
    Component* panel = Loaded(nullptr, "Panel");
    ASSERT_NE(panel, nullptr);
    Component* a = Loaded(panel, "A");
    Component* b = Loaded(panel, "B");
    Component* c = Loaded(panel, "C");
    Component* d = Loaded(nullptr, "D");
    Component* other = Loaded(panel, "Other");
    ASSERT_TRUE(a && b && c && d && other);
    EXPECT_EQ(DataChildren(panel), "A B C Other");

    struct Step
    {
        const char* what;
        std::function<void()> change;
        const char* panelData;
        const char* otherData;
    } steps[] = {
        {"insert D at 1", [&] { EXPECT_EQ(panel->InsertChildAt(d, 1), 1); }, "A D B C Other", ""},
        {"move C to the front", [&] { panel->MoveChildTo(c, 0); }, "C A D B Other", ""},
        {"move A to the end", [&] { panel->MoveChildTo(a, -1); }, "C D B Other A", ""},
        {"move C to the last index", [&] { panel->MoveChildTo(c, 4); }, "D B Other A C", ""},
        {"move to an index past the count: nothing", [&] { panel->MoveChildTo(d, 9); }, "D B Other A C", ""},
        {"detach B", [&] { b->DetachFromParent(); }, "D Other A C", ""},
        {"re-parent A under Other", [&] { other->AddChild(a, GameCore::HierarchyChangeReason::Detach); },
         "D Other C", "A"},
        {"insert C into Other past its count", [&] { EXPECT_EQ(other->InsertChildAt(c, 7), 1); }, "D Other",
         "A C"},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.change();
        EXPECT_EQ(DataChildren(panel), step.panelData);
        EXPECT_EQ(DataChildren(other), step.otherData);
    }
    EXPECT_EQ(b->GetLoadedData()->GetParent(), nullptr);

    // A child without data of its own leaves the data tree alone, and data under a parent without
    // data stays where it was.
    Component* plain = m_manager->CreateComponent(panel, AsciiString("StyledBox"), AsciiString("Plain"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(DataChildren(panel), "D Other");
    plain->AddChild(b, GameCore::HierarchyChangeReason::Detach);
    EXPECT_EQ(b->GetLoadedData()->GetParent(), nullptr);

    // Each data node goes with its own component, whichever dies first.
    GameCore::DestroyEntity(other);
    EXPECT_EQ(DataChildren(panel), "D");
    GameCore::DestroyEntity(panel);
}

TEST_F(LoadedDataTree, AScreensDataStaysInItsFileWhenTheScreenIsDetached)
{
    Component* holder = Loaded(nullptr, "Holder");
    Component* screen = Loaded(holder, "Nested", true);
    ASSERT_TRUE(holder && screen);
    screen->DetachFromParent();
    EXPECT_EQ(screen->GetParent(), nullptr);
    EXPECT_EQ(DataChildren(holder), "Nested");
    // Attached elsewhere, its data follows.
    Component* elsewhere = Loaded(nullptr, "Elsewhere");
    ASSERT_NE(elsewhere, nullptr);
    elsewhere->AddChild(screen, GameCore::HierarchyChangeReason::Detach);
    EXPECT_EQ(DataChildren(holder), "");
    EXPECT_EQ(DataChildren(elsewhere), "Nested");
    GameCore::DestroyEntity(elsewhere);
    GameCore::DestroyEntity(holder);
}

TEST_F(LoadedDataTree, TheManagerHearsOfChangesThatReachItsRootOnly)
{
    ASSERT_EQ(Lattice::GetSceneRoot(), m_manager->GetRootComponent());
    Component* loose = m_manager->CreateComponent(nullptr, AsciiString("StyledBox"), AsciiString("Loose"));
    ASSERT_NE(loose, nullptr);
    const uint64_t before = m_manager->GetSceneGraphChangeCount();
    Component* child = m_manager->CreateComponent(loose, AsciiString("StyledBox"), AsciiString("Child"));
    ASSERT_NE(child, nullptr);
    child->DetachFromParent();
    EXPECT_EQ(m_manager->GetSceneGraphChangeCount(), before);

    // Attach and detach under the root, directly and one level down: one notice each.
    m_manager->GetRootComponent()->AddChild(loose, GameCore::HierarchyChangeReason::Detach);
    EXPECT_EQ(m_manager->GetSceneGraphChangeCount(), before + 1);
    loose->AddChild(child, GameCore::HierarchyChangeReason::Detach);
    EXPECT_EQ(m_manager->GetSceneGraphChangeCount(), before + 2);
    child->DetachFromParent();
    EXPECT_EQ(m_manager->GetSceneGraphChangeCount(), before + 3);
    loose->DetachFromParent();
    EXPECT_EQ(m_manager->GetSceneGraphChangeCount(), before + 4);
    GameCore::DestroyEntity(child);
    GameCore::DestroyEntity(loose);
}
TEST_F(LoadedDataTree, GetOrCreateAnimationMakesOneOnceAndRecordsItInTheLoadedData)
{
    UIComponentAnimation::InstallFactory();
    Component* kept = Loaded(nullptr, "Kept");
    Component* plain = m_manager->CreateComponent(nullptr, AsciiString("StyledBox"), AsciiString("Plain"));
    ASSERT_TRUE(kept && plain);
    for (Component* component : {kept, plain})
    {
        SCOPED_TRACE(component->GetId()._GetPtr());
        EXPECT_FALSE(component->ContainsAnimation(AsciiString("Pulse")));
        UIAnimation* made = LatticeUtil::GetOrCreateAnimation(*component, AsciiString("Pulse"));
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(component->ContainsAnimation(AsciiString("Pulse")));
        // Asked again, the same animation, not a fresh one over it.
        EXPECT_EQ(LatticeUtil::GetOrCreateAnimation(*component, AsciiString("Pulse")), made);
    }
    // The data of the component that keeps it holds the name for the primary SKU, ready to save.
    const ComponentInstantiationDefinition::SkuAnimationMap* skus = nullptr;
    ASSERT_TRUE(kept->GetLoadedData()->FindSkuAnimationMap(AsciiString("Pulse"), &skus));
    ASSERT_NE(skus, nullptr);
    EXPECT_EQ(skus->size(), 1u);
    EXPECT_NE(skus->Find(ComponentInstantiationDefinition::DefaultName("~base")), skus->end());
    GameCore::DestroyEntity(kept);
    GameCore::DestroyEntity(plain);
}

// A component converted to another type takes over its place in the data tree, with its data
// renamed to the new type and the animations the file gave it.
TEST_F(LoadedDataTree, AConvertedComponentKeepsItsDataUnderTheNewTypeAndItsAnimations)
{
    UIComponentAnimation::InstallFactory();
    Component* panel = Loaded(nullptr, "Panel");
    ASSERT_NE(panel, nullptr);
    m_manager->GetRootComponent()->AddChild(panel, GameCore::HierarchyChangeReason::Detach);
    Component* a = Loaded(panel, "A");
    Component* x = Loaded(panel, "X");
    Component* b = Loaded(panel, "B");
    ASSERT_TRUE(a && x && b);
    ASSERT_NE(LatticeUtil::GetOrCreateAnimation(*x, AsciiString("Pulse")), nullptr);
    panel->FinishLoading(true);

    ComponentScreen* screen = Component::ConvertComponentToType<ComponentScreen>(x);
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(static_cast<Component*>(screen), x);
    EXPECT_TRUE(screen->ContainsAnimation(AsciiString("Pulse")));
    ASSERT_NE(screen->GetLoadedData(), nullptr);
    EXPECT_NE(screen->GetLoadedData(), x->GetLoadedData());
    EXPECT_STREQ(screen->GetLoadedData()->m_typeName.c_str(), "ComponentScreen");
    EXPECT_STREQ(screen->GetLoadedData()->m_id.c_str(), "X");

    // Once the old one is gone the panel's data lists the new one where the old one was.
    GameCore::Internal::FlushEntityDeleteQueue();
    EXPECT_EQ(DataChildren(panel), "A X B");
    EXPECT_EQ(screen->GetLoadedData()->GetParent(), panel->GetLoadedData());
    GameCore::DestroyEntity(panel);
}
} // namespace
