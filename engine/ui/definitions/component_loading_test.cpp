// What components take from their loaded data and styles once they exist: restyling when styles
// and style sets change, resets, clones and the final load.

#include "engine/core/timing.h"
#include "engine/ui/core/component_visual.h"
#include "engine/ui/core/crud_script.h"
#include "engine/ui/definitions/component_instantiation_definition.h"
#include "engine/ui/definitions/component_styles.h"
#include "engine/ui/definitions/project_configuration_xml.h"
#include "engine/ui/definitions/ui_project_fixture.h"

#include <string>
#include <vector>

namespace
{
using namespace Plinth;

// Ids of the probes in the order their last step ran. The probes are built by the manager, which
// leaves a test no handle to pass them a log, so they share this one and SetUp empties it before
// every test.
std::vector<std::string> g_finished;

// A stand-in for the text components: it joins FinalLoad's list and logs its last step.
class TextProbe : public UIProjectFixture::StyledBox
{
public:
    // Names StyledBox as the base type, in line with baseDefinition in textprobe.xml, so a probe
    // has the fontSize property that the FinalLoad test sets.
    static UIComponentTypeInfo TypeInfo;
    // The probe adds itself to the list before handing on to Component, whose version is called by
    // its qualified name. The list holds plain pointers and owns nothing.
    void FinalLoad(int flags, std::vector<Component*>& texts) override
    {
        texts.push_back(this);
        Component::FinalLoad(flags, texts);
    }
    // Logs the Id and does not call the base version, so the log shows the order of the calls and
    // nothing else.
    void FinishFinalLoad(int) override { g_finished.push_back(GetId()._GetPtr()); }
};
UIComponentTypeInfo TextProbe::TypeInfo("TextProbe", GenerateCustomTypeId(), 1, nullptr,
                                        &UIProjectFixture::StyledBox::TypeInfo,
                                        new GameCore::Entities::EntityBuilder<TextProbe>("TextProbe"));

// Stores one value, at the default SKU, as if it had been read from a file. T is deduced from the
// argument, so strings must be passed as AsciiString: a bare literal would make T a character
// array. The new property is handed to the map and not deleted here.
template <typename T>
void SetLoaded(ComponentInstantiationDefinition& node, const char* name, const T& value)
{
    auto* property = new Lattice::LoadedProperty<T>(Lattice::LoadedPropertyGeneric::Name(name));
    property->SetValueAtSku(Lattice::GetDefaultSku(), value);
    node.m_properties.SetProperty(property);
}

// A missing property gives -12345, a number no test expects, so it fails the comparison visibly
// instead of crashing or passing for a default of 0.
int IntOf(Component* c, const char* name)
{
    const UIPropertyMapEntry<int>* entry = c->GetPropertyMap().GetProperty<int>(AsciiString(name));
    return entry ? entry->GetValue() : -12345;
}

// As IntOf, for properties declared as float; the entry is looked up by type as well as by name.
float FloatOf(Component* c, const char* name)
{
    const UIPropertyMapEntry<float>* entry = c->GetPropertyMap().GetProperty<float>(AsciiString(name));
    return entry ? entry->GetValue() : -12345.0f;
}

// Sets up a small project whose values differ by source, so that a number read back tells which
// layer it came from: the definition's default, a base style, a style set or the instance's own
// data.
class Loading : public UIProjectFixture::Project
{
protected:
    void SetUp() override
    {
        Project::SetUp();
        g_finished.clear();
        // These defaults are what a component shows when neither a style nor its own data sets a
        // value: alpha 1, shade 0, count 0 and fontSize 10.
        const char* declarations = "<propertyDefinition name=\"alpha\" type=\"float\" default=\"1\"/>"
                                   "<propertyDefinition name=\"shade\" type=\"int\" default=\"0\"/>"
                                   "<propertyDefinition name=\"count\" type=\"int\" default=\"0\"/>"
                                   "<propertyDefinition name=\"fontSize\" type=\"float\" default=\"10\"/>";
        Write("ui/components/styledbox.xml", std::string("<componentDefinition>") + declarations + "</componentDefinition>");
        Write("ui/components/textprobe.xml", "<componentDefinition baseDefinition=\"StyledBox\"/>");
        Write("ui/styles/Panel.uistyle", "<component type=\"StyledBox\" Id=\"Panel\"><property name=\"alpha\" "
                                         "value=\"0.5\"/><property name=\"shade\" value=\"11\"/></component>");
        // Button sets count alone and names Panel for the rest, so a component styled Button ends
        // up with count 2, shade 11 and alpha 0.5.
        Write("ui/styles/Button.uistyle", "<component type=\"StyledBox\" Id=\"Button\" style=\"Panel\">"
                                          "<property name=\"count\" value=\"2\"/></component>");
        // This Button names no parent style. Its shade of 44 competes with the 11 that the base
        // Button gets from Panel.
        Write("ui/sets/a.lss", "<styles><component type=\"StyledBox\" Id=\"Button\">"
                               "<property name=\"shade\" value=\"44\"/></component></styles>");
        // No base file defines Other, so a component styled Other has the defaults unless this set
        // is loaded.
        Write("ui/sets/b.lss", "<styles><component type=\"StyledBox\" Id=\"Other\">"
                               "<property name=\"shade\" value=\"55\"/></component></styles>");
        // Comes after the writes, so the definitions and styles are on disk by the time the
        // project starts.
        Start();
    }

    // A component under the root that keeps its loaded data, as clones of loaded components do.
    Component* Kept(const char* id, const char* style, float alpha = -1.0f)
    {
        ComponentInstantiationDefinition* data = ComponentInstantiationDefinition::New();
        data->SetTypeName(AsciiString("StyledBox"));
        data->m_id = AsciiString(id);
        if (style)
            data->m_style = AsciiString(style);
        // A negative alpha, the default argument, means the instance has no alpha of its own; 0
        // still counts as a value and is stored.
        if (alpha >= 0.0f)
            SetLoaded(*data, "alpha", alpha);
        // The data is used twice: creation reads the values and the style from it, then
        // SetLoadedData leaves it with the component, which deletes it from then on. The caller
        // must not delete it.
        Component* made = m_manager->CreateComponent_Internal(m_manager->GetRootComponent(), data);
        made->SetLoadedData(data);
        return made;
    }
};

// Three users of a style are compared over a reload: one with a value of its own, one that reaches
// the style through another, and one with no style at all.
TEST_F(Loading, AReloadedStyleKeepsInstanceValuesAndReturnsWhatItNoLongerSetsToTheDefault)
{
    // The instance's 0.9 wins over Panel's alpha of 0.5, while shade, which the instance leaves
    // out, comes from Panel as 11.
    Component* own = Kept("Own", "Panel", 0.9f);
    Component* chained = Kept("Chained", "Button");
    Component* unstyled = Kept("Unstyled", nullptr);
    EXPECT_FLOAT_EQ(FloatOf(own, "alpha"), 0.9f);
    EXPECT_EQ(IntOf(own, "shade"), 11);
    EXPECT_EQ(IntOf(chained, "shade"), 11);
    EXPECT_EQ(IntOf(chained, "count"), 2);
    // Set by hand on a component without a style. The reload must leave this 3 alone, as the last
    // check of the test confirms.
    unstyled->GetPropertyMap().GetProperty<int>(AsciiString("shade"))->SetValue(3);

    // The new Panel changes alpha and drops shade, which covers both a changed value and one that
    // has to go back to its default.
    Write("ui/styles/Panel.uistyle",
          "<component type=\"StyledBox\" Id=\"Panel\"><property name=\"alpha\" value=\"0.3\"/></component>");
    // Until the style is reloaded, its file is not read again.
    EXPECT_NE(m_manager->GetOrLoadStyle(AsciiString("Panel"))->TryGetProperty(AsciiString("shade")), nullptr);
    // The name is given in lower case although the style's Id is Panel, so the lookup must ignore
    // letter case.
    m_manager->ReloadComponentStyle(AsciiString("panel"));
    EXPECT_FLOAT_EQ(FloatOf(own, "alpha"), 0.9f);
    // Panel no longer sets shade, so the old 11 must not linger: the value returns to the
    // definition's default of 0.
    EXPECT_EQ(IntOf(own, "shade"), 0);
    // Through its chain: Button names Panel.
    EXPECT_FLOAT_EQ(FloatOf(chained, "alpha"), 0.3f);
    EXPECT_EQ(IntOf(chained, "shade"), 0);
    // Button's own count survives, since the reload of Panel reapplies the whole chain and not
    // just Panel's values.
    EXPECT_EQ(IntOf(chained, "count"), 2);
    EXPECT_EQ(IntOf(unstyled, "shade"), 3);
}

// Both files are rewritten before any message is sent. A reload that read more than the named
// style would show at once as count 7 instead of 2.
TEST_F(Loading, AChangedStyleFileReloadsThatStyleOnly)
{
    Component* own = Kept("Own", "Panel");
    Component* chained = Kept("Chained", "Button");
    EXPECT_EQ(IntOf(own, "shade"), 11);
    EXPECT_EQ(IntOf(chained, "count"), 2);
    Write("ui/styles/Panel.uistyle",
          "<component type=\"StyledBox\" Id=\"Panel\"><property name=\"shade\" value=\"12\"/></component>");
    Write("ui/styles/Button.uistyle", "<component type=\"StyledBox\" Id=\"Button\" style=\"Panel\">"
                                      "<property name=\"count\" value=\"7\"/></component>");

    // Another kind of file by the same name changes no style.
    m_manager->OnMessageAssetChanged(AsciiString("ui/styles/Panel.xml"));
    EXPECT_EQ(IntOf(own, "shade"), 11);
    // The changed style is read again, in whatever letter case the change names it, and reaches
    // the styles that name it; the other changed file waits for its own change message.
    m_manager->OnMessageAssetChanged(AsciiString("UI/Styles/PANEL.uistyle"));
    EXPECT_EQ(IntOf(own, "shade"), 12);
    EXPECT_EQ(IntOf(chained, "shade"), 12);
    EXPECT_EQ(IntOf(chained, "count"), 2);
    // Now Button's own message arrives, and the 7 that has been on disk since the start of the
    // test takes effect.
    m_manager->OnMessageAssetChanged(AsciiString("ui/styles/Button.uistyle"));
    EXPECT_EQ(IntOf(chained, "count"), 7);
}

// Ping and Pong name each other and Self names itself. Following such a chain must stop at a style
// already visited, or creating the component would not return.
TEST_F(Loading, StylesNamingEachOtherEndTheirChain)
{
    Write("ui/styles/Ping.uistyle", "<component type=\"StyledBox\" Id=\"Ping\" style=\"Pong\">"
                                    "<property name=\"count\" value=\"1\"/></component>");
    Write("ui/styles/Pong.uistyle", "<component type=\"StyledBox\" Id=\"Pong\" style=\"Ping\">"
                                    "<property name=\"shade\" value=\"2\"/></component>");
    Write("ui/styles/Self.uistyle", "<component type=\"StyledBox\" Id=\"Self\" style=\"Self\">"
                                    "<property name=\"count\" value=\"3\"/></component>");
    Component* ping = Kept("A", "Ping");
    Component* self = Kept("B", "Self");
    // One pass round the loop still collects both styles: count 1 from Ping and shade 2 from Pong.
    EXPECT_EQ(IntOf(ping, "count"), 1);
    EXPECT_EQ(IntOf(ping, "shade"), 2);
    EXPECT_EQ(IntOf(self, "count"), 3);
    // Finding the users of a reloaded style follows the same chains, so the loop has to end here
    // too.
    m_manager->ReloadComponentStyle(AsciiString("Pong"));
    EXPECT_EQ(IntOf(ping, "shade"), 2);
    // No style has this name and nothing is checked afterwards; the call just has to return.
    m_manager->NotifyAllComponentsOfStyleReload(AsciiString("NoSuchStyle"));
}

// Goes through the life of a style set in order: none, a.lss, the same again, b.lss, refused
// paths, and none again. Each step starts from the state the one before it left.
TEST_F(Loading, StyleSetsRestyleTheirUsersWhenLoadedReplacedAndUnloaded)
{
    Component* button = Kept("Btn", "Button");
    Component* other = Kept("Oth", "Other");
    EXPECT_EQ(IntOf(button, "shade"), 11);
    EXPECT_EQ(IntOf(other, "shade"), 0);

    // Button now resolves in three steps: shade 44 from the set, count 2 from the base Button, and
    // alpha 0.5 from Panel, which the base Button names.
    m_manager->LoadComponentStyleSet("ui/sets/a.lss");
    EXPECT_EQ(IntOf(button, "shade"), 44);
    // The set's style builds on the base one of its name.
    EXPECT_EQ(IntOf(button, "count"), 2);
    EXPECT_FLOAT_EQ(FloatOf(button, "alpha"), 0.5f);
    // The same set again changes nothing.
    button->GetPropertyMap().GetProperty<int>(AsciiString("shade"))->SetValue(99);
    // The path differs from the loaded one in letter case alone and counts as the same set. The 99
    // set by hand shows that no restyling took place, since that would have put 44 back.
    m_manager->LoadComponentStyleSet("UI/SETS/A.LSS");
    EXPECT_EQ(IntOf(button, "shade"), 99);

    // Another set: the first one goes, and what used it falls back to the base files.
    m_manager->LoadComponentStyleSet("ui/sets/b.lss");
    // Replacing the set does restyle, so the hand-set 99 gives way to Panel's 11.
    EXPECT_EQ(IntOf(button, "shade"), 11);
    EXPECT_EQ(IntOf(other, "shade"), 55);
    // The ~default. prefix asks for the base style. With a.lss gone, the plain name must lead to
    // the very same object.
    EXPECT_EQ(m_manager->GetLoadedStyle(AsciiString("Button")), m_manager->GetLoadedStyle(AsciiString("~default.Button")));
    // Other is the one style in b.lss; a count of 2 would mean that Button from a.lss was left
    // behind.
    EXPECT_EQ(ComponentStyles::GetLibrary().GetStyleSetIds().size(), 1u);

    // Paths that would leave the mount, and missing files, leave the set as it is.
    for (const char* path : {"../b.lss", "/ui/sets/a.lss", "C:ui/sets/a.lss", "file://ui/sets/a.lss",
                             "ui/../ui/sets/a.lss", "ui/sets/missing.lss"})
    {
        // The stored path and the restyled value are both checked, because a refused load must
        // neither forget the current set nor take its values away. The last path is well formed
        // but has no file behind it.
        m_manager->LoadComponentStyleSet(path);
        EXPECT_STREQ(ComponentStyles::GetLibrary().GetStyleSetPath()._GetPtr(), "ui/sets/b.lss") << path;
        EXPECT_EQ(IntOf(other, "shade"), 55) << path;
    }

    // From a script: carried out by the next update.
    m_manager->RequestLoadComponentStyleSet(AsciiString(" \t\r\n"));
    EXPECT_EQ(IntOf(other, "shade"), 55);
    EXPECT_TRUE(m_manager->IsComponentStyleSetLoadRequested());
    Timing::Update();
    m_manager->Update(0.016f);
    EXPECT_FALSE(m_manager->IsComponentStyleSetLoadRequested());
    // With no set loaded nothing defines Other, and shade drops from 55 to the default of 0.
    EXPECT_EQ(IntOf(other, "shade"), 0);
    EXPECT_TRUE(ComponentStyles::GetLibrary().GetStyleSetPath().IsEmpty());
    EXPECT_EQ(m_manager->GetLoadedStyle(AsciiString("Other")), nullptr);
}

// Fills the instance data by hand with one of each kind, creates a component from it, then deletes
// the data to show that the component can do without it.
TEST_F(Loading, LoadedEventsBindingsAndStatesReachTheComponent)
{
    ComponentInstantiationDefinition* data = ComponentInstantiationDefinition::New();
    data->SetTypeName(AsciiString("StyledBox"));
    data->m_id = AsciiString("Box");
    UIEventCommand::Params params;
    data->m_events[ComponentInstantiationDefinition::EventName("OnResetEvent")].push_back(
        UIEventCommand(AsciiString("PlaySound"), params));
    // An event the component does not have must be passed over without disturbing the one it does
    // have.
    data->m_events[ComponentInstantiationDefinition::EventName("NoSuchEvent")].push_back(
        UIEventCommand(AsciiString("PlaySound"), params));
    data->m_dataSourceBinding = SmartPtr<Lattice::DataSourceComponentBinding>(new Lattice::DataSourceComponentBinding());
    data->m_dataSourceBinding->SetBinding(AsciiString("count"), Lattice::DataSourcePath(AsciiString("menu"), {"n"}));
    // The map key and the name inside the state are set separately, and both have to say lit.
    Lattice::ComponentStateLoadedData& lit = data->m_states[ComponentInstantiationDefinition::DefaultName("lit")];
    lit.name = AsciiString("lit");
    auto* count = new Lattice::LoadedProperty<int>(Lattice::LoadedPropertyGeneric::Name("count"));
    count->SetValueAtSku(Lattice::GetDefaultSku(), 5);
    lit.properties.SetProperty(count);

    // Creation replaces the pointer in the data, so this reference keeps the first binding alive
    // for the comparisons below.
    const SmartPtr<Lattice::DataSourceComponentBinding> shared = data->m_dataSourceBinding;
    // Created without a parent, so the test itself destroys the box at the end.
    Component* box = m_manager->CreateComponent_Internal(nullptr, data);
    ASSERT_NE(box, nullptr);
    const Lattice::CRUDScript* script = box->GetEvent(AsciiString("OnResetEvent"))->GetScript();
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->NumCommands(), 1u);
    // A binding nobody owns yet becomes the component's own copy, and the data's too.
    ASSERT_TRUE(box->GetDataBindings());
    EXPECT_EQ(box->GetDataBindings()->GetOwner(), box);
    EXPECT_NE(box->GetDataBindings().GetPtr(), shared.GetPtr());
    EXPECT_EQ(data->m_dataSourceBinding.GetPtr(), box->GetDataBindings().GetPtr());
    EXPECT_EQ(shared->GetOwner(), nullptr);
    EXPECT_NE(box->GetDataBindings()->FindBinding(AsciiString("count")), nullptr);
    // Looked up as LIT although it was loaded as lit: state names ignore letter case.
    ASSERT_TRUE(box->GetState(AsciiString("LIT")));
    // SetLoadedData was not called here, so the test still owns the data. The state used below
    // must therefore live on in the component.
    delete data;

    // Before the component is loaded a state applies its values but restores nothing.
    box->GetPropertyMap().GetProperty<float>(AsciiString("alpha"))->SetValue(0.2f);
    // The state sets count to 5 and says nothing of alpha. Alpha stays at the hand-set 0.2;
    // restoring it would have given the default of 1.
    box->SetCurrentState(AsciiString("lit"));
    EXPECT_EQ(IntOf(box, "count"), 5);
    EXPECT_FLOAT_EQ(FloatOf(box, "alpha"), 0.2f);
    GameCore::DestroyEntity(box);
}

TEST_F(Loading, ResetReturnsTheSubtreeToItsInitialValues)
{
    Component* parent = m_manager->CreateComponent(nullptr, AsciiString("StyledBox"), AsciiString("P"));
    Component* child = m_manager->CreateComponent(parent, AsciiString("StyledBox"), AsciiString("C"));
    // Loading is finished for parent and child before any value is changed, so the initial values
    // that a reset returns to are the defaults.
    parent->FinishLoading(true);
    parent->GetPropertyMap().GetProperty<int>(AsciiString("count"))->SetValue(4);
    child->GetPropertyMap().GetProperty<int>(AsciiString("count"))->SetValue(6);
    EXPECT_TRUE(child->ResetProperty(AsciiString("COUNT")));
    EXPECT_EQ(IntOf(child, "count"), 0);
    // The result tells whether the property exists: true for COUNT in any letter case, false for
    // an unknown name.
    EXPECT_FALSE(child->ResetProperty(AsciiString("nothing")));
    // Set again because the reset above already brought the child back to 0; without this the
    // check after ResetComponent would pass even if the reset stopped at the parent.
    child->GetPropertyMap().GetProperty<int>(AsciiString("count"))->SetValue(6);
    parent->ResetComponent();
    EXPECT_EQ(IntOf(parent, "count"), 0);
    EXPECT_EQ(IntOf(child, "count"), 0);
    GameCore::DestroyEntity(parent);
}

class SavedLayers : public Loading
{
protected:
    // Adds a layer table in which number 3 is called HUD. The base project text must contain the
    // closing lattice tag: if rfind did not find it, insert would throw.
    std::string ProjectFile() const override
    {
        std::string project = Loading::ProjectFile();
        project.insert(project.rfind("</lattice>"),
                       "<layers><layer><name>HUD</name><number>3</number></layer></layers>");
        return project;
    }
};

// A layer number with a name in the project is saved as layerName and its number is dropped; a
// number without a name is kept as it is. Here 3 becomes HUD and 5 stays 5.
TEST_F(SavedLayers, SavingNamesANumberedLayerAndLeavesAnUnnamedNumberAlone)
{
    const struct
    {
        int number;
        bool renamed;
    } cases[] = {{3, true}, {5, false}};
    for (const auto& c : cases)
    {
        Component* made = Kept("Layered", nullptr);
        ComponentInstantiationDefinition* data = made->GetLoadedData();
        ASSERT_NE(data, nullptr);
        // The number goes into the loaded data as well as onto the component, so there is an old
        // entry for PrepareToSave to remove.
        SetLoaded(*data, "layer", c.number);
        made->SetDrawLayer(c.number);
        made->PrepareToSave();
        // One check for both cases: the number must be gone exactly when the layer was renamed.
        EXPECT_EQ(data->m_properties.GetProperty(AsciiString("layer")) == nullptr, c.renamed) << c.number;
        const auto* name = static_cast<const Lattice::LoadedProperty<AsciiString>*>(
            data->m_properties.GetProperty(AsciiString("layerName")));
        if (!c.renamed)
        {
            EXPECT_EQ(name, nullptr) << c.number;
            continue;
        }
        ASSERT_NE(name, nullptr);
        const AsciiString* value = name->GetNonDefaultValue(Lattice::GetCurrentSku());
        ASSERT_NE(value, nullptr);
        EXPECT_STREQ(value->_GetPtr(), "HUD");
    }
    // Without loaded data there is nothing to prepare.
    Component* bare = m_manager->CreateComponent(m_manager->GetRootComponent(), AsciiString("StyledBox"),
                                                 AsciiString("Bare"));
    // Layer 3 has a name, so the lack of loaded data is the one thing that stops the renaming.
    // PrepareToSave must not create data either.
    bare->SetDrawLayer(3);
    bare->PrepareToSave();
    EXPECT_EQ(bare->GetLoadedData(), nullptr);
}

TEST_F(Loading, AVisualTakesOnlyStyleablePropertiesFromStylesAndSavesTheAnchorsItHasNow)
{
    // Gives ComponentVisual a definition of its own, with a default width of 100 that differs from
    // the 7 in the style below.
    Write("ui/components/componentvisual.xml",
          "<componentDefinition><propertyDefinition name=\"width\" type=\"float\" default=\"100\"/>"
          "<propertyDefinition name=\"layoutMarginsLeft\" type=\"float\" default=\"0\"/>"
          "<propertyDefinition name=\"anchor\" type=\"string\"/>"
          "<propertyDefinition name=\"anchorValues\" type=\"vector4\" default=\"0,0,0,0\"/>"
          "</componentDefinition>");
    Write("ui/styles/Framed.uistyle", "<component type=\"ComponentVisual\" Id=\"Framed\">"
                                      "<property name=\"width\" value=\"7\"/>"
                                      "<property name=\"layoutMarginsLeft\" value=\"9\"/></component>");
    ComponentInstantiationDefinition* data = ComponentInstantiationDefinition::New();
    data->SetTypeName(AsciiString("ComponentVisual"));
    data->m_id = AsciiString("Framed");
    data->m_style = AsciiString("Framed");
    SetLoaded(*data, "anchor", AsciiString("Left"));
    SetLoaded(*data, "anchorValues", _Vector4<float>(1.0f, 2.0f, 3.0f, 4.0f));
    ComponentVisual* made = Component::TryCast<ComponentVisual>(
        m_manager->CreateComponent_Internal(m_manager->GetRootComponent(), data));
    ASSERT_NE(made, nullptr);
    made->SetLoadedData(data);
    // The style's width of 7 is ignored and the default stays, whereas the margin of 9 from the
    // same style is taken.
    EXPECT_EQ(made->GetWidth(), 100.0f);
    EXPECT_EQ(FloatOf(made, "layoutMarginsLeft"), 9.0f);
    EXPECT_EQ(made->GetAnchoring(), Lattice::Anchoring::Left);

    // Once loaded, a move recalculates the distances; saving writes them for every SKU.
    made->FinishLoading(false);
    // The move makes the loaded distances 1, 2, 3, 4 out of date, so saving them unchanged would
    // fail the checks below.
    made->SetPosition(_Vector3<float>(10.0f, 0.0f, 0.0f));
    made->PrepareToSave();
    // The cast is unchecked, so the null test and the type test that follow must come before the
    // value is read.
    const auto* saved = static_cast<const Lattice::LoadedProperty<_Vector4<float>>*>(
        data->m_properties.GetProperty(AsciiString("anchorValues")));
    ASSERT_NE(saved, nullptr);
    ASSERT_EQ(saved->GetType(), UIPropertyType::UIPT_Vector4);
    const _Vector4<float>& value = saved->GetValueAtSku(m_manager->GetDefaultSkuDefinition());
    EXPECT_EQ(value.x, 10.0f);
    // The new left position of 10 plus the width of 100.
    EXPECT_EQ(value.z, 110.0f);
    EXPECT_EQ(value.w, 100.0f);
}

// Clones a component that has loaded data, a child with data of its own and a current state, then
// destroys the clone to see that the source keeps what belongs to it.
TEST_F(Loading, AClonesLoadedDataIsItsOwnAndItsStatesAreSharedButNotCurrent)
{
    Component* source = Kept("Source", "Button", 0.7f);
    Component* inner = m_manager->CreateComponent(source, AsciiString("StyledBox"), AsciiString("Inner"));
    ComponentInstantiationDefinition* innerData = ComponentInstantiationDefinition::New();
    innerData->m_id = AsciiString("Inner");
    // The child was created without loaded data, so it is given some here and owns it from now on.
    // This lets the test see that cloning copies the data at every level of the tree.
    inner->SetLoadedData(innerData);
    Lattice::LoadedPropertyMap values;
    source->SetStateData(AsciiString("lit"), values);
    source->SetCurrentState(AsciiString("lit"));

    Component* clone = source->CloneComponent();
    ASSERT_NE(clone, nullptr);
    ASSERT_NE(clone->GetLoadedData(), nullptr);
    EXPECT_NE(clone->GetLoadedData(), source->GetLoadedData());
    EXPECT_STREQ(clone->GetLoadedData()->m_style.c_str(), "Button");
    EXPECT_STREQ(clone->GetId()._GetPtr(), "Source");
    EXPECT_FLOAT_EQ(FloatOf(clone, "alpha"), 0.7f);
    // The pointers are equal: source and clone use the same state object, so a change made to it
    // through one is seen by the other.
    EXPECT_EQ(clone->GetState(AsciiString("lit")).GetPtr(), source->GetState(AsciiString("lit")).GetPtr());
    EXPECT_FALSE(clone->GetCurrentState());
    Component* innerClone = clone->FindChildComponent(AsciiString("Inner"));
    ASSERT_NE(innerClone, nullptr);
    ASSERT_NE(innerClone->GetLoadedData(), nullptr);
    EXPECT_NE(innerClone->GetLoadedData(), innerData);
    // Each deletes its own data.
    GameCore::DestroyEntity(clone);
    // If the clone had shared the source's data, destroying it would have left this pointer
    // dangling.
    EXPECT_STREQ(source->GetLoadedData()->m_style.c_str(), "Button");
}

// Builds the same tree twice, once for the FinalLoad that takes no arguments and once for the one
// that takes flags and a list, because the two differ in whether hidden and disabled children are
// reached.
TEST_F(Loading, FinalLoadFinishesWhatTheFlagsReachAndTextsLargestFirst)
{
    auto build = [&](const char* id) {
        Component* top = m_manager->CreateComponent(nullptr, AsciiString("StyledBox"), AsciiString(id));
        Component* hidden = m_manager->CreateComponent(top, AsciiString("StyledBox"), AsciiString("Hidden"));
        Component* off = m_manager->CreateComponent(top, AsciiString("StyledBox"), AsciiString("Off"));
        hidden->SetVisible(false);
        off->SetIsEnabled(false);
        struct Text
        {
            const char* id;
            float size;
        };
        // Created in the order 8, 30, 12, which is neither rising nor falling, so the expected
        // large, middle, small cannot come from creation order or its reverse.
        for (const Text& t : {Text{"small", 8.0f}, Text{"large", 30.0f}, Text{"middle", 12.0f}})
        {
            Component* text = m_manager->CreateComponent(top, AsciiString("TextProbe"), AsciiString(t.id));
            text->GetPropertyMap().GetProperty<float>(AsciiString("fontSize"))->SetValue(t.size);
        }
        return top;
    };
    Component* all = build("All");
    all->FinalLoad();
    for (const char* id : {"Hidden", "Off", "small"})
        EXPECT_TRUE(all->FindChildComponent(AsciiString(id))->GetFinishedLoading()) << id;
    // The largest fontSize comes first: 30, then 12, then 8.
    EXPECT_EQ(g_finished, (std::vector<std::string>{"large", "middle", "small"}));

    Component* shown = build("Shown");
    std::vector<Component*> texts;
    // With the Recursive flag alone, hidden and disabled children are skipped. The caller supplies
    // the list, and the three visible probes add themselves to it.
    shown->FinalLoad(Lattice::LoadContentFlags::Recursive, texts);
    EXPECT_TRUE(shown->GetFinishedLoading());
    EXPECT_FALSE(shown->FindChildComponent(AsciiString("Hidden"))->GetFinishedLoading());
    EXPECT_FALSE(shown->FindChildComponent(AsciiString("Off"))->GetFinishedLoading());
    EXPECT_EQ(texts.size(), 3u);
    // Both trees were created without a parent, so the test has to destroy them itself.
    GameCore::DestroyEntity(all);
    GameCore::DestroyEntity(shown);
}
// TinyXML reads nested elements by recursion, so a file nested far past any real one would
// overflow the stack; every reader refuses it unparsed, names it and says why.
TEST_F(Loading, FilesNestedTooDeepForTheParserAreRefusedAndLogged)
{
    // Opens 200000 elements inside one another and closes them all again, so the text is well
    // formed and its depth is the one reason to refuse it.
    const auto deep = [](const char* element)
    {
        std::string text;
        for (int i = 0; i < 200000; ++i)
            text += std::string("<") + element + ">";
        for (int i = 0; i < 200000; ++i)
            text += std::string("</") + element + ">";
        return text;
    };
    Write("ui/deep/SkuLayout.xml", "<lattice>" + deep("x") + "</lattice>");
    Write("ui/components/deepbox.xml",
          "<componentDefinition>" + deep("propertyDefinition") + "</componentDefinition>");
    Write("ui/styles/Deep.uistyle",
          "<component type=\"StyledBox\" Id=\"Deep\">" + deep("component") + "</component>");
    Write("ui/sets/deep.lss", "<styles>" + deep("component") + "</styles>");

    // Capturing starts before the first load and ends after the fourth, so one log holds the
    // messages of all four readers.
    testing::internal::CaptureStderr();
    LatticeProjectConfiguration configuration;
    // The readers report refusal in different ways: -1 here, a null style, and for the style set
    // nothing but the log line.
    EXPECT_EQ(LatticeProjectConfigurationXml::LoadFromFile("ui/deep/SkuLayout.xml", configuration), -1);
    ComponentDefinition* definition = m_manager->LoadComponentDefinitionXML(AsciiString("DeepBox"));
    EXPECT_EQ(m_manager->GetOrLoadStyle(AsciiString("Deep")), nullptr);
    m_manager->LoadComponentStyleSet("ui/sets/deep.lss");
    const std::string log = testing::internal::GetCapturedStderr();

    ASSERT_NE(definition, nullptr);
    // A refused definition file still gives a definition object, but one with no properties, not
    // even those read before the limit was met.
    EXPECT_EQ(definition->GetPropertyDefinitionCount(), 0u);
    for (const char* line : {
             "UI: the project configuration ui/deep/SkuLayout.xml is refused: its elements nest deeper than "
             "256\n",
             "UI: the component definition ui/components/deepbox.xml is refused: its elements nest deeper "
             "than 256\n",
             "UI: the style file ui/styles/Deep.uistyle is refused: its elements nest deeper than 256\n",
             "UI: the style file ui/sets/deep.lss is refused: its elements nest deeper than 256\n",
         })
        EXPECT_NE(log.find(line), std::string::npos) << line << "in:\n" << log;
}
} // namespace
