// Building components: templates per type, definitions' own children, trees from instantiation
// definitions, and what the manager starts with.

#include "engine/ui/core/component_screen.h"
#include "engine/ui/definitions/component_instantiation_definition.h"
#include "engine/ui/definitions/ui_project_fixture.h"

#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using UIProjectFixture::StyledBox;

// Shared by all probes. SetUp empties it for each test, and the order test empties it again just
// before the build it watches.
std::vector<std::string> g_log;

// Logs each change of "caption" with how many children it has and whether it is attached yet.
class OrderProbe : public Component
{
public:
    static UIComponentTypeInfo TypeInfo;
    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override
    {
        Component::OnPropertyChanged(entry);
        // Other properties are left out, so defaults and further properties cannot disturb the
        // expected log.
        if (entry->GetName().GetValue().EqualsI(AsciiString("caption")))
            g_log.push_back(std::string(GetId()._GetPtr()) + " caption with " +
                            std::to_string(GetChildren().size()) + (HasParent() ? " attached" : " detached"));
    }
    // Writes lines such as "P + A". The child's id is read as it joins, so the line also shows
    // that the id was set before the child was added.
    void OnChildAdded(Component* child) override
    {
        g_log.push_back(std::string(GetId()._GetPtr()) + " + " + child->GetId()._GetPtr());
    }
};
UIComponentTypeInfo OrderProbe::TypeInfo("OrderProbe", GenerateCustomTypeId(), 1, nullptr, &Component::TypeInfo,
                                         new GameCore::Entities::EntityBuilder<OrderProbe>("OrderProbe"));

// Without a caption the node gets no such property at all, which is different from an empty one: a
// probe built from it logs no caption change. The caller owns the result; nodes attached to a root
// go with that root.
ComponentInstantiationDefinition* Node(const char* type, const char* id, const char* caption = nullptr)
{
    ComponentInstantiationDefinition* node = ComponentInstantiationDefinition::New();
    node->SetTypeName(AsciiString(type));
    node->m_id = AsciiString(id);
    if (caption)
    {
        auto* property = new Lattice::LoadedProperty<AsciiString>(Lattice::LoadedPropertyGeneric::Name("caption"));
        property->SetValueAtSku(Lattice::GetDefaultSku(), AsciiString(caption));
        node->m_properties.SetProperty(property);
    }
    return node;
}

class Creation : public UIProjectFixture::Project
{
protected:
    // Only prepares files. Each test calls Start itself once they are in place.
    void SetUp() override
    {
        Project::SetUp();
        g_log.clear();
        // A type known only by its file, built by its base's builder.
        Write("ui/components/fancybox.xml", "<componentDefinition baseDefinition=\"StyledBox\">"
                                            "<propertyDefinition name=\"glow\" type=\"int\" default=\"7\"/>"
                                            "</componentDefinition>");
        // FancyBox, Labelled and Selfish all build on this definition, so "alpha" with its default
        // 1 reaches them through their base.
        Write("ui/components/styledbox.xml",
              "<componentDefinition><propertyDefinition name=\"alpha\" type=\"float\" default=\"1\"/>"
              "</componentDefinition>");
        // Every component of the type gets a child Label with its text.
        Write("ui/components/labelled.xml", "<componentDefinition baseDefinition=\"StyledBox\">"
                                            "<component type=\"StyledBox\" Id=\"Label\">"
                                            "<property name=\"alpha\" value=\"0.5\"/></component>"
                                            "</componentDefinition>");
        // A type whose own child is of the type itself.
        Write("ui/components/selfish.xml", "<componentDefinition baseDefinition=\"StyledBox\">"
                                           "<component type=\"Selfish\" Id=\"Again\"/></componentDefinition>");
        // The caption has no default here, so the captions in the log come from the nodes.
        Write("ui/components/orderprobe.xml",
              "<componentDefinition><propertyDefinition name=\"caption\" type=\"string\"/></componentDefinition>");
        // Gives the plain component a recognisable property, by which the root test can tell that
        // the root carries this definition.
        Write("ui/components/component.xml",
              "<componentDefinition><propertyDefinition name=\"rootMark\" type=\"int\" default=\"42\"/>"
              "</componentDefinition>");
    }
};

TEST_F(Creation, ATypeKnownByItsFileIsBuiltByItsBasesBuilderAndCarriesItsOwnDefinition)
{
    Start();
    Component* fancy = m_manager->CreateComponent(AsciiString("FancyBox"));
    ASSERT_NE(fancy, nullptr);
    // The class and the definition differ here: the type info is that of StyledBox, whose builder
    // made the object, while the definition is FancyBox's own.
    EXPECT_EQ(fancy->GetTypeInfo(), &StyledBox::TypeInfo);
    ASSERT_NE(fancy->GetDefinition(), nullptr);
    EXPECT_STREQ(fancy->GetDefinition()->GetName().c_str(), "FancyBox");
    ASSERT_NE(fancy->GetPropertyMap().GetProperty<int>(AsciiString("glow")), nullptr);
    // "glow" comes from the type's own file and "alpha" below from its base's, so both levels have
    // been applied.
    EXPECT_EQ(fancy->GetPropertyMap().GetProperty<int>(AsciiString("glow"))->GetValue(), 7);
    EXPECT_FLOAT_EQ(fancy->GetPropertyMap().GetProperty<float>(AsciiString("alpha"))->GetValue(), 1.0f);
    // Clones of one template, each its own entity; the template never joins the tree.
    Component* second = m_manager->CreateComponent(AsciiString("fancybox"));
    EXPECT_NE(second, fancy);
    // Differently cased spellings of a name must reach the same template; otherwise each spelling
    // would get its own.
    EXPECT_EQ(m_manager->GetCachedComponentTemplate(AsciiString("FANCYBOX")),
              m_manager->GetCachedComponentTemplate(AsciiString("FancyBox")));
    EXPECT_FALSE(m_manager->GetCachedComponentTemplate(AsciiString("FancyBox"))->HasParent());

    // Neither a builder nor a base with one: a plain component, and no template of its own.
    Component* unknown = m_manager->CreateComponent(AsciiString("NoSuchType"));
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->GetTypeInfo(), &Component::TypeInfo);
    // An unknown name must not leave a template behind, although a component was handed out for
    // it.
    EXPECT_EQ(m_manager->GetCachedComponentTemplate(AsciiString("NoSuchType")), nullptr);
    EXPECT_EQ(m_manager->GetBuilderForComponentType(AsciiString("NoSuchType")), nullptr);
    for (Component* c : {fancy, second, unknown})
        GameCore::DestroyEntity(c);
}

TEST_F(Creation, ADefinitionsOwnChildrenComeWithEveryComponentOfTheType)
{
    Start();
    Component* a = m_manager->CreateComponent(AsciiString("Labelled"));
    Component* b = m_manager->CreateComponent(AsciiString("Labelled"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    Component* labelA = a->FindChildComponent(AsciiString("Label"));
    Component* labelB = b->FindChildComponent(AsciiString("Label"));
    ASSERT_NE(labelA, nullptr);
    ASSERT_NE(labelB, nullptr);
    // Each component needs its own label; a shared one would carry changes from one component to
    // the other.
    EXPECT_NE(labelA, labelB);
    // Exactly one child: the label must not be added once by the template and again when the
    // template is cloned.
    EXPECT_EQ(a->GetChildren().size(), 1u);
    // 0.5 is the value given in the nested element and not the default 1 of StyledBox, so the
    // child's own properties were applied.
    EXPECT_FLOAT_EQ(labelA->GetPropertyMap().GetProperty<float>(AsciiString("alpha"))->GetValue(), 0.5f);
    // A change to one clone's child stays there.
    labelA->GetPropertyMap().GetProperty<float>(AsciiString("alpha"))->SetValue(0.25f);
    EXPECT_FLOAT_EQ(labelB->GetPropertyMap().GetProperty<float>(AsciiString("alpha"))->GetValue(), 0.5f);
    GameCore::DestroyEntity(a);
    GameCore::DestroyEntity(b);

    // A type listing itself as its own child ends: the inner one is a plain component.
    Component* selfish = m_manager->CreateComponent(AsciiString("Selfish"));
    ASSERT_NE(selfish, nullptr);
    Component* again = selfish->FindChildComponent(AsciiString("Again"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetTypeInfo(), &Component::TypeInfo);
    EXPECT_FALSE(again->HasChildren());
    GameCore::DestroyEntity(selfish);
}

TEST_F(Creation, ChildrenAreBuiltInOrderBeforeTheParentTakesItsValuesAndJoinsItsParent)
{
    Start();
    ComponentInstantiationDefinition* root = Node("OrderProbe", "P", "parent");
    root->AttachChildToEnd(Node("OrderProbe", "A", "a"));
    root->AttachChildToEnd(Node("OrderProbe", "B"));
    root->AttachChildToEnd(Node("OrderProbe", "C", "c"));
    Component* holder = m_manager->CreateComponent(nullptr, AsciiString("Component"), AsciiString("Holder"));
    ASSERT_NE(holder, nullptr);
    // Building the holder comes before the part under test, so the log starts empty here.
    g_log.clear();

    Component* made = m_manager->CreateComponent_Internal(holder, root);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetParent(), holder);
    // A takes its caption while it has no children and no parent, then joins P. B has no caption
    // and logs only its joining. P takes its caption last, with all three children in place but
    // before it joins the holder. A handler in the parent can therefore rely on its children being
    // there, but not on its own parent.
    const std::vector<std::string> expected = {
        "A caption with 0 detached", "P + A", "P + B", "C caption with 0 detached", "P + C",
        "P caption with 3 detached",
    };
    EXPECT_EQ(g_log, expected);
    std::vector<std::string> ids;
    // Walks the sibling links, which must agree with the order in which the children were
    // attached.
    for (Component* c = made->GetFirstChild(); c; c = c->GetNextSibling())
        ids.push_back(c->GetId()._GetPtr());
    EXPECT_EQ(ids, (std::vector<std::string>{"A", "B", "C"}));
    // The data was lent: nothing keeps it, and the caller still owns it.
    EXPECT_EQ(made->GetLoadedData(), nullptr);
    EXPECT_EQ(made->GetFirstChild()->GetLoadedData(), nullptr);
    EXPECT_FALSE(made->GetMadeFromPrefab());
    // Deleted while the components built from it still live, which is possible because they keep
    // no pointer to it.
    delete root;

    ComponentInstantiationDefinition* prefab = Node("OrderProbe", "Prefab");
    // Same kind of node as before; what sets the prefab mark is this call, not the data.
    Component* fromPrefab = m_manager->CreatePrefabComponent(nullptr, prefab);
    ASSERT_NE(fromPrefab, nullptr);
    EXPECT_TRUE(fromPrefab->GetMadeFromPrefab());
    delete prefab;
    GameCore::DestroyEntity(fromPrefab);
    // Takes the tree built under it along, so that tree is not destroyed separately.
    GameCore::DestroyEntity(holder);
}

TEST_F(Creation, ATreeDeeperThanAnyScreenStopsInsteadOfRunningTheStackOut)
{
    Start();
    ComponentInstantiationDefinition* root = Node("Component", "Level0");
    ComponentInstantiationDefinition* last = root;
    // Makes a single chain of 5000 nodes, one child each. It has to be longer than the manager's
    // limit, or the cut would never be reached.
    for (int i = 1; i < 5000; ++i)
    {
        ComponentInstantiationDefinition* next = Node("Component", "Level");
        last->AttachChildToEnd(next);
        last = next;
    }
    Component* made = m_manager->CreateComponent_Internal(nullptr, root);
    ASSERT_NE(made, nullptr);
    unsigned int depth = 0;
    for (Component* c = made; c; c = c->GetFirstChild())
        ++depth;
    // The root counts as level 0, so a limit of 3 would leave levels 0 to 3, which is four
    // components. The rest of the chain is dropped, and the part above it is still returned.
    EXPECT_EQ(depth, UserInterfaceManager::c_maxComponentTreeDepth + 1);
    GameCore::DestroyEntity(made);
    delete root;
}

TEST_F(Creation, AChildUnderALoadedParentIsFinishedAtOnceUnderAnUnloadedOneItWaits)
{
    Start();
    Component* loaded = m_manager->CreateComponent(nullptr, AsciiString("Component"), AsciiString("Loaded"));
    Component* waiting = m_manager->CreateComponent(nullptr, AsciiString("Component"), AsciiString("Waiting"));
    // Only this parent is finished, so the two children made below differ in nothing but the state
    // of their parent.
    loaded->FinishLoading(true);

    Component* now = m_manager->CreateComponent(loaded, AsciiString("Labelled"), AsciiString("Now"));
    Component* later = m_manager->CreateComponent(waiting, AsciiString("Labelled"), AsciiString("Later"));
    ASSERT_NE(now, nullptr);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(now->GetParent(), loaded);
    EXPECT_STREQ(now->GetId()._GetPtr(), "Now");
    EXPECT_TRUE(now->GetFinishedLoading());
    // Finishing must reach the child that came from the type's definition, not just the component
    // that was asked for.
    EXPECT_TRUE(now->FindChildComponent(AsciiString("Label"))->GetFinishedLoading());
    EXPECT_FALSE(later->GetFinishedLoading());
    EXPECT_FALSE(later->FindChildComponent(AsciiString("Label"))->GetFinishedLoading());
    // Finishing the parent later goes down the whole tree, to the label two levels below.
    waiting->FinishLoading(true);
    EXPECT_TRUE(later->FindChildComponent(AsciiString("Label"))->GetFinishedLoading());
    GameCore::DestroyEntity(loaded);
    GameCore::DestroyEntity(waiting);
}

TEST_F(Creation, AScreenTakesItsDefinitionsWorkspaceOrTheProjectsWhenEitherSideIsUnset)
{
    Start();
    struct Case
    {
        int width, height;
        float expectedWidth, expectedHeight;
    };
    // A side that is zero or negative counts as unset, and then both sides are replaced: 800 by -1
    // gives 1024 by 768, not 800 by 768. 1 by 1 is the smallest size that is kept.
    for (const Case& c : {Case{800, 600, 800.0f, 600.0f}, Case{0, 600, 1024.0f, 768.0f},
                          Case{800, -1, 1024.0f, 768.0f}, Case{1, 1, 1.0f, 1.0f}})
    {
        ComponentInstantiationDefinition* definition = Node("ComponentScreen", "Screen");
        definition->m_workspaceSize[0] = c.width;
        definition->m_workspaceSize[1] = c.height;
        // The cast gives null if the manager built something other than a screen, which the next
        // check catches.
        auto* screen = Component::TryCast<ComponentScreen>(m_manager->CreateComponent_Internal(nullptr, definition));
        ASSERT_NE(screen, nullptr) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(screen->GetWorkspaceSize().x, c.expectedWidth) << c.width << "x" << c.height;
        EXPECT_FLOAT_EQ(screen->GetWorkspaceSize().y, c.expectedHeight) << c.width << "x" << c.height;
        GameCore::DestroyEntity(screen);
        delete definition;
    }
}

TEST_F(Creation, TheRootIsAnInstanceOfThePlainComponentTemplate)
{
    Start();
    Component* root = m_manager->GetRootComponent();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->GetId()._GetPtr(), "$ROOT_Screen$");
    ASSERT_NE(root->GetDefinition(), nullptr);
    ASSERT_NE(root->GetPropertyMap().GetProperty<int>(AsciiString("rootMark")), nullptr);
    // 42 is the default declared in component.xml, so the root went through the same definition as
    // any plain component.
    EXPECT_EQ(root->GetPropertyMap().GetProperty<int>(AsciiString("rootMark"))->GetValue(), 42);
    EXPECT_TRUE(root->GetFirePropertyChangedEvent());
}
} // namespace
